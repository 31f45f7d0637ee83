#pragma once

#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "shell/AppConfig.h"
#include "shell/DatabaseUpgradeRestructure.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellar {

/// The database version this program brings every database to, and the date it is stamped with.
inline const QString kCurrentDatabaseVersion = QStringLiteral("3.0");
inline const QDate kCurrentDatabaseVersionDate = QDate(2004, 7, 7);

/// Rows of CONF that hold versions.
inline const QString kVersionRowKod = QStringLiteral("WerVd");
inline const QString kVersionRowOpis = QStringLiteral("Wersja bazy Vardo");
inline const QString kSiblingVersionRowKod = QStringLiteral("WerP");

/// Start-up stops of the version check and the upgrade.
inline const QString kNewerDatabaseError = QStringLiteral(
    "BŁĄD!!! Baza była aktualizowana nowszą wersją programu (version.dll). Wersja tego programu jest starsza "
    "niż wersja bazy danych w systemie. Musisz zaktualizować oprogramowanie na tym komputerze do najnowszej "
    "wersji systemu Harlomix.");
inline const QString kJointInstallationUpgradeStop =
    QStringLiteral("Program został zainstalowany wspólnie z programem i bazą Ostrev. W celu poprawnej "
                   "aktualizacji bazy danych "
                   "należy jako pierwszy uruchomić program <Ostrev>");
inline const QString kUpgradeRestartNotice = QStringLiteral(
    "Program dokonał aktualizacji bazy danych. Zmiany będą widoczne w aplikacji po ponownym uruchomieniu. ");
inline const QString kUpgradeWaitText =
    QStringLiteral("Czekaj! Program aktualizuje informacje w bazie danych!");
/// Our own text when a step that may not fail does fail; %1 is the version the database kept.
inline const QString kUpgradeFailed =
    QStringLiteral("Aktualizacja bazy danych nie powiodła się. Baza danych pozostała w wersji %1.");
/// When the version itself cannot be read: %1 says why.
inline const QString kVersionUnreadable =
    QStringLiteral("Aktualizacja bazy danych nie powiodła się: nie można odczytać wersji bazy danych (%1).");

/// Our own text when the buffer database cannot be brought to the structure of the main one.
inline const QString kBufferUpgradeFailed =
    QStringLiteral("Nie udało się dostosować bazy bufora do nowej struktury bazy danych. Program zostanie zamknięty.");

/// Database versions compare as texts, character by character ("3.0.1" is above "3.0").
int compareVersions(const QString &a, const QString &b);

/// The version row of this program.
struct DatabaseVersion
{
    QString version;
    QDate date;
};

/// Finds the row WerVd of CONF; when it is missing, creates it from the sibling's row WerP
/// (its version and date; empty when that is missing too). Throws DatabaseError.
DatabaseVersion locateDatabaseVersion(const QSqlDatabase &db);

/// Writes version and date into the CONF row of the given Kod. Throws DatabaseError.
QString SetDatabaseVersion(const QSqlDatabase &db, const QString &version, const QDate &date,
                           const QString &kod = kVersionRowKod);

/// Statements the main data module runs at every start while opening the database: the periods
/// of OKRES missing in OKRESD are copied and the period keys OpZam filled. Throws DatabaseError;
/// a failure ends start-up like any failure to open the database.
void runPeriodKeyStatements(const QSqlDatabase &db);

/// Also at every start: adds RODZSPR and KONS to ZqSPRAWAKT and marks the reports of units "J".
/// Returns false (changing nothing) when the columns are there already or the change fails;
/// the caller ignores that.
bool addReportListKindColumns(const QSqlDatabase &db);

/// What start-up does after the version check and the upgrade.
struct UpgradeOutcome
{
    bool goOn = true;
    QString stopMessage; ///< for FatalStop when !goOn
    QString version;     ///< database version after the upgrade (TMainForm.DatabaseVersion)
    QDate versionDate;   ///< its date
    QString failureLog;  ///< the driver's text of each failed step (passed over or not), for except.log
};

/// The version check and upgrade of the shared database (start-up, after the network checks).
/// Each version step runs whole or not at all: on SQLite in one transaction; on Firebird the
/// structure changes are committed first and taken back again when the rest of the step fails.
/// The version row is written at the end of each step, so a failed upgrade resumes where it stopped.
class DatabaseUpgrade
{
public:
    DatabaseUpgrade(const QSqlDatabase &db, const AppConfig &config);

    /// Rebuilds the units and plans of every period (the register module's RebuildPeriodUnitLists
    /// between its acquire and release); throws when it cannot. Not set: skipped.
    void setRebuildPeriodUnitLists(std::function<void()> rebuild) { m_rebuild = std::move(rebuild); }
    /// Fields of MemMain (WK, PK, GK, GT, PT) for the groups of units the upgrade registers.
    /// Not set: the codes of PARAMS.
    void setMemMainFields(SqlQuery::FieldSource memMain) { m_memMain = std::move(memMain); }
    /// The wait window around the oldest step.
    void setWaitWindow(std::function<void(const QString &)> show, std::function<void()> hide)
    {
        m_showWait = std::move(show);
        m_hideWait = std::move(hide);
    }
    /// Local back end: the buffer database, brought to the same structure at every start through
    /// DBi_Zq, which is pointed back at main afterwards. Not set: the buffer step is skipped.
    void setBufferDatabase(const ConnectionSettings &buffer, const ConnectionSettings &main)
    {
        m_buffer = buffer;
        m_main = main;
    }
    /// The installation's data folder (schema/, seed/): the checking rules that changed are brought
    /// to its seed of ZqS_Bledy. Not set: that step is skipped.
    void setInstallationDataDir(const QString &dataDir) { m_dataDir = dataDir; }
    /// Called with the name of each step before it runs ("2.6.5/14" and the like). For tests: an
    /// exception thrown from it fails the step like a failing statement: a DatabaseError in a
    /// guarded step is passed over, anything else stops the upgrade.
    void setStepObserver(std::function<void(const QString &)> observer) { m_observer = std::move(observer); }

    /// Start-up step 8: locates or creates WerVd, refuses a newer database, upgrades an older one.
    UpgradeOutcome checkAndUpgrade();

    /// Brings the database from the given version to the current one.
    UpgradeOutcome UpgradeDatabase(const QString &fromVersion);

    /// Adds PAR4 "0" to the position rows of open 2004 reports of a kind and warns about them;
    /// true when the database holds 2004 reports of the kind.
    bool FillPar4OfOpenReports(const QString &kind);

private:
    // Runs a step unless alreadyDone says that what it makes is there (the one failure a step
    // expects, tested for first). A step the database refuses is passed over, its reason kept for
    // except.log, and the next one runs; a lost connection passes on (the threshold is taken back
    // and the start stops). False when the step had nothing to do or was refused.
    bool guarded(const QString &step, const std::function<bool()> &alreadyDone, const std::function<void()> &work);
    void observe(const QString &step);
    void structure(const QString &sql);
    bool addColumns(const QString &step, const QString &table, const QList<NewColumn> &columns,
                    bool siblingTable = false);
    void dropIndex(const QString &step, const QString &index);
    void createIndex(const QString &step, const QString &index, const QString &tableAndColumns);
    void runThreshold(const QString &below, const QString &reached,
                      const std::function<void()> &structureSteps, const std::function<void()> &dataSteps);
    void undoStructure();

    void stepBelow261();
    void stepBelow265Structure();
    void stepBelow265Data();
    void stepBelow270Structure();
    void stepBelow270Data();
    void stepBelow271Data();
    void rebuildBelow271();
    void stepBelow273Structure();
    void stepBelow273Data();
    void stepBelow275Structure();
    void stepBelow275Data();
    void stepBelow301Structure();
    void stepBelow301Data();
    UpgradeOutcome upgradeDatabase(const QString &fromVersion);
    void stamp();
    void bufferStructure();
    bool clearLostIncomeOfOpenReports(const QString &headerTable, const QString &rowTable, bool warn);
    bool fillPar4(const QString &kind, bool sibling, bool warn);

    QSqlDatabase m_db;
    Backend m_backend;
    const AppConfig &m_config;
    QString m_version;
    bool m_registerColumnsAdded = false;
    QString m_currentStep;
    QStringList m_undo;
    QStringList m_passedOver; // except.log lines of the steps passed over
    std::function<void()> m_rebuild;
    SqlQuery::FieldSource m_memMain;
    std::function<void(const QString &)> m_showWait;
    std::function<void()> m_hideWait;
    std::function<void(const QString &)> m_observer;
    std::optional<ConnectionSettings> m_buffer;
    std::optional<ConnectionSettings> m_main;
    std::optional<QString> m_dataDir;
};

} // namespace pellar
