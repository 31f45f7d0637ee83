#pragma once

// The print module: the data sets every report template reads by name, their preparation for the
// report in work (the current header of CurrentReportStore), the remarks of a report's rows, the
// CSV export of a printed report and the report function ROUNDPL. It holds no window; the form
// shows the prepared report (ReportPreviewDialog::showReport).

#include "core/dmDrukZqQuery.h"
#include "platform/data/MemTable.h"

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace pellar {

class ReportEngine;
class TAppException;

// Messages of the module.
inline const QString kPrintAcquireFailed =
    QStringLiteral("Niepowodzenie przy dostępie do wydruków sprawozdań!");
inline const QString kPrintReleaseFailed =
    QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu wydruku sprawozdań");
inline const QString kRemarksFilterNotOn = QStringLiteral(
    "Błąd filtrowania uwag do pozycji sprawozdania.\r\nUWAGA - filtrowanie nie zostało włączone.");
inline const QString kRemarksFilterOff = QStringLiteral(
    "Błąd filtrowania uwag do pozycji sprawozdania.\r\nUWAGA - filtrowanie zostało wyłączone.");
inline const QString kRemarksCloseFailed = QStringLiteral("Błąd zamknięcia danych (UwagiBlob)");
inline const QString kCsvDialogTitle = QStringLiteral("Eksport sprawozdania do formatu CSV...");

/// Creates the module unless it exists; a failure shows kPrintAcquireFailed and gives false.
bool CreatePrintModule();
/// Frees it; a failure shows kPrintReleaseFailed and gives false.
bool FreePrintModule();
/// The module while a report form is open, else nullptr.
class TdtmDrukZq;
TdtmDrukZq *dtmDrukZq();

/// Registers ROUNDPL with its description for the template editor (the engine evaluates it).
void RegisterRoundPL();
bool IsRoundPLRegistered();
/// "ROUNDPL(<Liczba>)/Zwraca liczbe zaokraglona zgodnie z polskim zwyczajem" in "Matematyczne".
QString RoundPLDescription();
QString RoundPLCategory();
/// True when the value is unassigned or null.
bool IsVariantEmpty(const QVariant &value);

class TdtmDrukZq : public QObject
{
    Q_OBJECT
public:
    explicit TdtmDrukZq(QObject *parent = nullptr);
    ~TdtmDrukZq() override;

    /// The record filters callers hand to UwagiBlobInitOpen, by the key they match on.
    enum class RemarksFilter
    {
        RB3x,
        RB50,
        RBZZ
    };

    /// The row table (or, for Rb-30 to Rb-33, the kind) of the last preparation.
    const QString &KindTable() const { return m_kindTable; }

    // --- data sets by name -------------------------------------------------------------------
    /// Every query and section table of the module, for the templates to bind by name.
    void registerDataSets(ReportEngine &engine);
    TdrukQuery *query(const QString &name) const;
    /// A section table "fr" + kind + letter + number, or frBil; nullptr when there is none.
    MemTable *memTable(const QString &name) const;
    TdrukQuery &qrUwagi() { return *query(QStringLiteral("qrUwagi")); }
    TdrukQuery &qrBledy() { return *query(QStringLiteral("qrBledy")); }

    // --- preparations ------------------------------------------------------------------------
    bool PrepareD2Print();
    bool PrepareW2Print();
    bool PrepareRB30Print() { return prepareRb3xPrint(QStringLiteral("RB30")); }
    bool PrepareRB31Print() { return prepareRb3xPrint(QStringLiteral("RB31")); }
    bool PrepareRB32Print() { return prepareRb3xPrint(QStringLiteral("RB32")); }
    bool PrepareRB33Print() { return prepareRb3xPrint(QStringLiteral("RB33")); }
    void ReleaseRB30Print() { releaseRb3xPrint(QStringLiteral("RB30")); }
    void ReleaseRB31Print() { releaseRb3xPrint(QStringLiteral("RB31")); }
    void ReleaseRB32Print() { releaseRb3xPrint(QStringLiteral("RB32")); }
    void ReleaseRB33Print() { releaseRb3xPrint(QStringLiteral("RB33")); }
    /// The remarks of the one-table kinds.
    bool PrepareRemarksQuery();
    /// The kind's tables (P, U, F, Z, N, PRBN, PRBZ) filtered to the report in work.
    bool FilterTablesToReport(const QString &kind);
    /// Assets and liabilities of the balance sheet in work, and frBil pairing them row by row.
    bool PrepareBalancePrint();
    /// The error rows of the report in work, ordered by field (the error list's printout).
    bool OpenErrorsQuery();

    // --- remarks filter ----------------------------------------------------------------------
    /// Rows whose remark is empty are left out of the query's records; failures go to the log.
    void UwagiBlobInitOpen(TdrukQuery &query, RemarksFilter filter);
    void UwagiBlobCloseFree();
    bool hasRemarksCopy() const { return bool(m_remarksCopy); }

    // --- CSV ---------------------------------------------------------------------------------
    /// Asks for a file name; the answer empty means cancelled.
    using SaveFileAsker =
        std::function<QString(const QString &title, const QString &proposedName, const QString &filter)>;
    void setSaveFileAsker(SaveFileAsker asker) { m_askSaveFile = std::move(asker); }
    /// The proposed name for the current period of MemMain (base "Rb-27S" or "Rb-28S").
    static QString CsvFileName(const QString &baseName, const QString &year2, const QString &period);
    /// Loads the CSV template, prepares and writes the chosen file; the print template is loaded
    /// back whatever happened. False when cancelled or when the template or the report fails.
    bool ExportReportToCsv(ReportEngine &report, const QString &templateFolder, const QString &printTemplate,
                           const QString &csvTemplate, const QString &baseName);

    /// Where remarks-filter failures are logged and shown (the program's exception component).
    void setExceptionHandler(TAppException *handler) { m_exceptionHandler = handler; }

    /// The Rb-3x sections of a kind in the order they are filled: letter and number.
    static QList<std::pair<QString, QString>> Rb3xSections(const QString &kind);

private:
    struct CurrentHeader
    {
        int IDSPRAW = 0;
        QString TYPSPR;
    };
    bool currentHeader(CurrentHeader *header) const;
    void addQuery(const QString &name);
    void defineRb3xTables();
    void defineBalanceTable();
    bool prepareIncomeExpenditure(const QString &table, const QString &sumName, const QString &rowsName,
                                  const QString &divisionName, const QString &groupName);
    bool prepareRb3xPrint(const QString &kind);
    void releaseRb3xPrint(const QString &kind);
    void setRemarks(const QStringList &lines, int idSpraw);
    void logError(const QString &message, const QString &procedure);
    void reportOpenFailure(const QString &text);
    bool serverBackend() const;

    QString m_kindTable;
    std::map<QString, std::unique_ptr<TdrukQuery>> m_queries; // by upper-case name
    std::map<QString, std::unique_ptr<MemTable>> m_memTables; // by upper-case name
    QStringList m_queryNames, m_memTableNames;                // as the templates write them
    std::unique_ptr<TdrukQuery> m_remarksCopy;
    QSet<QString> m_remarkKeys;
    SaveFileAsker m_askSaveFile;
    TAppException *m_exceptionHandler = nullptr;
};

} // namespace pellar
