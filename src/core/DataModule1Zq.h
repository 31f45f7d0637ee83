#pragma once

// The validation module: checks one stored report against the rules of ZqS_Bledy/ZqS_BledyPl
// that apply to its kind, unit type and period end, by calling the rule functions of the
// scripts "definicjaZq.pas" and "definicjaVardoZq.pas"; writes ZqBLEDY and the error counters
// of the header. It also runs the special functions of "specjalneZq.pas". The scripts reach the
// components below by their names (WstawBledy, Test, SystemTable, Tabela_Wyniki, F2, ...).

#include "core/DataModule1ZqObjects.h"
#include "platform/data/MemTable.h"
#include "platform/data/Money.h"
#include "platform/script/ScriptEngine.h"
#include "shell/ValidationOutcome.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <map>
#include <memory>
#include <stdexcept>

namespace pellar {

class ProgressSink;
class Transaction;

inline const QString kValidationAcquireFailed =
    QStringLiteral("Niepowodzenie przy dostępie do obsługi błędów!");
inline const QString kValidationReleaseFailed =
    QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu obsługi błędów");
inline const QString kScriptCompileFailed = QStringLiteral("Wystapil blad w kompilacji funkcji!");
inline const QString kScriptCompileFailedTitle = QStringLiteral("Blad!");
// A rule that failed while running; the engine's sentence with its line follows on the next line.
inline const QString kRuleFailedPrefix = QStringLiteral("Błąd wykonania funkcji ");
inline const QString kSpecialFunctionsNeedAdministrator =
    QStringLiteral("Funkcje specjalne może wykonywać tylko użytkownik z uprawnieniem \"Administrator\".");

/// The rule scripts and the special-functions script in the program folder.
inline const QString kRuleScriptFile = QStringLiteral("definicjaZq.pas");
inline const QString kVardoRuleScriptFile = QStringLiteral("definicjaVardoZq.pas");
inline const QString kSpecialScriptFile = QStringLiteral("specjalneZq.pas");

/// A rule script file that cannot be read; the check did nothing.
class RuleScriptFileError : public std::runtime_error
{
public:
    explicit RuleScriptFileError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

/// The parts of a per-row rule's result "left#right#operator#source".
struct RuleResultParts
{
    Money left;
    Money right;
    QString op;
    QString source;
};
RuleResultParts SplitRuleResult(const QString &text);

/// True for the kinds whose rules run once per report row (F, N, P, U, Z, PRBN, PRBZ).
bool IsCheckedRowByRow(const QString &kind);

/// A file of the installation by exact name, else by name without regard to case; empty when none.
QString findInstallationFile(const QString &folder, const QString &fileName);

class TDataModule1Zq : public QObject
{
    Q_OBJECT
public:
    explicit TDataModule1Zq(QObject *parent = nullptr);
    ~TDataModule1Zq() override;

    // Set by the caller before each check.
    QString ReportYear;
    QString ReportPeriod;
    ProgressSink *ProgressBar = nullptr;
    bool ScriptsCompiled = false;
    /// Runs inside the check's transaction just before the counters are written (the report
    /// window's version check); what it throws undoes the check's error rows and counters. That
    /// transaction is opened only once the rules have run: no message of theirs waits with it.
    std::function<void(int idSpraw)> BeforeCounters;

    /// Checks one report. idZq/idWom 0: the unit of the current context. ErrorsFound when a rule
    /// found an error or a start/end hook answered "BLAD"; NotChecked when a rule could not be run
    /// (the others still run and are written) or the rule scripts do not compile (then the
    /// report's error rows and counters stay as they were). The error rows and counters of one
    /// check are written in one transaction: a check that throws leaves the previous ones whole.
    /// Database failures throw DatabaseError; an unreadable script file RuleScriptFileError.
    ValidationOutcome ValidateReport(int idSpraw, const QString &kind, int idZq, int idWom,
                                     const QString &scriptPath, const QString &checker, const QString &unitType);

    /// The database of the reports checked: their stored rows are read, their error rows and
    /// counters written and the report-side rule queries run there (the import buffer while its
    /// staged reports are checked). Empty: stored rows from DB_Zq, the rest on DBi_Zq.
    void setReportConnection(const QString &connectionName);
    const QString &reportConnection() const { return m_reportConnection; }
    /// Where the error rows and counters are written.
    QSqlDatabase reportWriteDatabase() const;

    /// Binds a data source (D2, W2, F2, N2, P2, U2, Z2, Rb30..Rb33, PRBN, PRBZ, PRBZF, BILJ, ...).
    void setDataSource(const QString &name, MemTable *table);
    MemTable *dataSource(const QString &name) const;
    /// The data source a kind is checked over ("F" -> "F2", "PRBN" -> "PRBN").
    static QString dataSourceOfKind(const QString &kind);
    /// Loads the stored rows of a report (qrBl_<kind>) and binds the kind's data source to them.
    void BindStoredRows(const QString &kind, int idSpraw);

    /// The special functions valid for the current period and unit type (rxqrBledyFunSpec).
    void OpenSpecialFunctionList();
    MemTable &rxqrBledyFunSpec() { return m_funSpec; }
    /// Runs the function named in Funkcja of the current list row; needs the right "Administrator".
    bool RunSpecialFunction(const QString &scriptPath);

    MemTable &SystemTable() { return m_systemTable; }
    MemTable &Tabela_Wyniki() { return m_wyniki; }
    TBlady &BledyOnline() { return m_bledyOnline; }
    RuleQuery &query(const QString &name);
    ScriptEngine &RAI2Fm1() { return m_fm1; }
    ScriptEngine &RAI2Fm2() { return m_fm2; }
    ScriptEngine &RAI2Fm3() { return m_fm3; }

private:
    struct Rule
    {
        QString typSpr, pole, poleOpis, funkcja, wyrazenie, tresc, zrodlo, przekaz, typ;
        int kolejn = 0;
    };

    void defineTables();
    void defineQueries();
    void registerComponents(ScriptEngine &engine);
    bool compileScripts(const QString &scriptPath);
    void showCompileFailure(const QString &cause);
    void showRuleFailure(const QString &rule, const QString &cause);
    void fillSystemTable(int idSpraw, int idZq, int idWom, const QString &unitType, const QDate &lastDay);
    QList<Rule> readRules(const QString &kind, const QString &unitType, const QDate &periodEnd);
    bool checkSetBased(int idSpraw, const QString &kind, const QList<Rule> &rules, const QString &checker);
    bool checkPerRow(int idSpraw, const QString &kind, const QList<Rule> &rules, const QString &checker);
    bool runRecordRules(int idSpraw, const QList<Rule> &rules, const QString &checker);
    bool runHook(const QString &name);
    /// Keeps an error row the check found; they are written together at its end.
    void insertError(const Rule &rule, const QVariantMap &values, const QString &checker);
    /// Whether the check has found an error row with these values already.
    bool foundAlready(const QVariantMap &match) const;
    /// Writes the error rows found in one transaction of its own, and the counters where they
    /// changed (writeCounters, finishCheck).
    void writeResults(int idSpraw, const QString &kind);
    /// What a check has written of the report: its counters and error rows (their contents,
    /// without the time and key of each), as stored now.
    QStringList writtenState(int idSpraw, const QVariantList &counters = {});
    /// After the check's error rows: true when they or the counters differ from `before`; then
    /// the caller's gate runs (BeforeCounters) and the counters are written where they changed.
    bool writeCounters(int idSpraw, const QString &kind, const QStringList &before);
    /// Commits the check's transaction when it wrote something, else rolls it back (when it is
    /// the outermost one: a check inside another's transaction leaves that to its owner).
    void finishCheck(Transaction &transaction, int idSpraw, const QString &kind, const QStringList &before);
    void addToCounter(const QString &counter, int by);
    QVariant systemTableParam(const QString &name);
    QVariant memMainParam(const QString &name) const;
    void step();

    ScriptEngine m_fm1, m_fm2, m_fm3;
    bool m_compileFailed = false;
    QString m_compileError;     // why the rule scripts did not compile: the file, the line, the cause
    bool m_errorsFound = false; // of the check under way
    QList<QVariantMap> m_found; // its error rows, as WstawBlad takes them
    MemTable m_systemTable{QStringLiteral("SystemTable")};
    MemTable m_wyniki{QStringLiteral("Tabela_Wyniki")};
    MemTable m_funSpec{QStringLiteral("rxqrBledyFunSpec")};
    TBlady m_bledyOnline;
    std::map<QString, std::unique_ptr<RuleQuery>> m_queries; // by lower-case name
    QHash<QString, QPointer<MemTable>> m_sources;            // by lower-case name
    std::map<QString, std::unique_ptr<MemTable>> m_stored;   // rows loaded by BindStoredRows
    QPointer<MemTable> m_rowTable;                           // the data set of a per-row check
    QString m_reportConnection;                              // empty: the usual connections
    QHash<QString, QString> m_reportSide;                    // query (lower-case) -> its usual connection

};

/// Acquires the shared module (created on first use) and adds a holder; false after showing the
/// failure.
bool CreateValidationModule();
/// Drops a holder and frees the module with the last one.
bool FreeValidationModule();
/// The shared module (nullptr when nobody holds it) and its holders.
TDataModule1Zq *DataModule1Zq();
int ValidationModuleHolders();

} // namespace pellar
