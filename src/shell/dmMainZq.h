#pragma once

// The main data module: the two connections to the shared database, the back end in use, the
// PARAMS row, the first-start check, the statements run at every start, the current period and
// unit (CurrentPeriod) and the dictionary queries of the register. One instance lives from
// start-up to exit; every module reads it through dtmMainZq().

#include "platform/data/Database.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "shell/AppConfig.h"
#include "shell/CurrentPeriod.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace pellar {

/// Start-up stops this module reports (start-up shows them through its fatal stop).
inline const QString kDatabaseOpenError =
    QStringLiteral("Błąd otwarcia podstawowych tabel bazy danych systemu.");
inline const QString kJointInstallationFirstStart =
    QStringLiteral("Przed pierwszym uruchomieniem programu <Pellar> należy zainicjalizować bazę z użyciem "
                   "programu <Ostrev>.");
inline const QString kFirstStartNotCompleted =
    QStringLiteral("Czynności związane z pierwszym uruchomieniem programu nie zostały ukończone z sukcesem. "
                   "Trzeba będzie je "
                   "powtórzyć przy ponownym uruchomieniu programu.");

/// The local database file in the data folder and in the buffer folder.
inline const QString kLocalDatabaseFileName = QStringLiteral("Pellar.sqlite");

/// Keys of the shared configuration (computer section, else the common one) that hold the login
/// of the server back end and the password of the local tables; missing keys fall back to
/// ServerLoginDefaults. The values are never logged or shown.
inline const QString kServerUserKey = QStringLiteral("GDBUser");
inline const QString kServerPasswordKey = QStringLiteral("GDBPassword");
inline const QString kTablePasswordKey = QStringLiteral("TablePassword");
/// Seconds the opening of the server connection waits for the server to answer at all; a key
/// missing or not a positive number gives the default.
inline const QString kServerTimeoutKey = QStringLiteral("GDBTimeout");
inline constexpr int kServerTimeoutDefaultSeconds = 5;

/// The key column the database generates for a table (exact table name): never written by the
/// program. "IDD" for every table not named otherwise.
QString keyFieldOf(const QString &table);
/// The tables with a key column other than "IDD", in the order they are matched.
const QList<std::pair<QString, QString>> &generatedKeyFields();

/// The login of the server back end from the configuration file named in config.
std::pair<QString, QString> serverLogin(const AppConfig &config);
/// The server's answer timeout from the configuration file named in config.
int serverAnswerTimeout(const AppConfig &config);
/// The password of the local tables from the configuration file named in config. A SQLite file
/// takes no password; the value is kept for whatever hands it on with the tables.
QString tablePassword(const AppConfig &config);
/// The settings of the main database: PathData + "/Pellar.sqlite", or the server's GDBPath.
ConnectionSettings mainConnectionSettings(const AppConfig &config);
/// The settings of the buffer: PathBufor + "/Pellar.sqlite", or the server's GDBBuforPath.
ConnectionSettings bufferConnectionSettings(const AppConfig &config);
/// On the server back end without GDBBuforPath: what is missing and where it goes (the import
/// cannot work without the buffer's database). Empty otherwise.
QString MissingBufferKeyText(const AppConfig &config);
/// The folder with schema/pellar.sql and seed/ that a new database is created from: the
/// installation's data folder found from the program folder (installationDataDir), else "data"
/// in the program folder or in PathMain.
QString findInstallationDataDir(const AppConfig &config);

class TdtmMainZq : public QObject
{
    Q_OBJECT
public:
    explicit TdtmMainZq(QObject *parent = nullptr);
    ~TdtmMainZq() override;

    /// The first-start wizard, set by start-up: true when it wrote the PARAMS row.
    std::function<bool()> runStartWizard;
    /// Where a new database takes its schema from; empty: findInstallationDataDir.
    QString installationDataDir;

    /// Connects DB_Zq and DBi_Zq to the database of appConfig() (creating the schema in a database
    /// without one), runs the first-start check and the every-start statements and chooses the
    /// current period. False when start-up must stop with stopMessage().
    bool OpenMainDatabase();
    /// True when PARAMS has its row or the wizard wrote it; false (with stopMessage()) otherwise.
    bool CheckFirstStart();
    /// The stop text when OpenMainDatabase or CheckFirstStart returned false.
    const QString &stopMessage() const { return m_stopMessage; }
    /// The technical reason of the last failure, for except.log (never a password).
    const QString &failureDetail() const { return m_failureDetail; }
    /// The database layer's sentence for the operator when opening failed on it (else empty).
    const QString &failureReason() const { return m_failureReason; }
    /// Whether the server refused the user or the password (the way out is the login keys).
    bool loginRefused() const { return m_loginRefused; }

    void DetectBackEnd();
    bool IsServerBackEnd() const { return m_serverBackEnd; }

    /// Points DBi_Zq at the buffer (created with the schema when missing) or back at the main data.
    /// Throws DatabaseError (naming the key when the server's buffer is not configured).
    void RepointBufferAlias(bool toBuffer);
    bool isImportOnBuffer() const { return m_importOnBuffer; }

    /// The periods of OKRES copied into OKRESD, the period keys filled (every start).
    /// Throws DatabaseError.
    void RunPeriodStatements();
    /// The kind columns of ZqSPRAWAKT added and filled (every start); false, changing nothing,
    /// when they exist already. Failures are ignored.
    bool RunReportKindColumnStatements();

    /// Marks the key column the database generates for tableName (keyFieldOf) read-only in a
    /// memory table loaded from it, so that no form writes it; a table without that column is
    /// left alone. Every module calls it after loading a table.
    void ProtectKeyFields(MemTable &table, const QString &tableName) const;
    /// The password of the local tables, handed on by the exchange with the buffer's tables.
    const QString &TablePassword() const { return m_tablePassword; }

    /// The PARAMS row (empty before the first start).
    MemTable &rxqrParams() { return m_params; }
    void ReloadParams();
    /// The address data of the local-government unit of PARAMS.
    MemTable &rxqrWomDop() { return m_womDop; }
    void ReloadWomDop();

    /// Local-government units valid over the whole span; idWom > 0 keeps only that one.
    MemTable &OpenLocalUnitDictionary(int idWom, const QDate &start, const QDate &end);
    MemTable &rxqrS_WomWyk() { return m_womWyk; }
    /// Register rows valid over the whole span; identifiers > 0 restrict to that unit.
    MemTable &OpenBudgetUnitHistory(int idWom, int idZq, const QDate &start, const QDate &end);
    MemTable &rxqrZqDop() { return m_zqDop; }

    // The current period and unit.
    CurrentPeriod &period() { return *m_period; }
    MemTable &MemMain() { return m_period->MemMain(); }
    MemTable &memTemp() { return m_period->memTemp(); }
    /// The selected unit's register row valid at the end of the current period.
    MemTable &OpenZqDopAkt() { return m_period->OpenZqDopAkt(); }
    SqlQuery::FieldSource memMainSource() { return m_period->memMainSource(); }
    void ReopenPeriodViews() { m_period->ReopenPeriodViews(); }
    bool IsKindDueInPeriod(const QString &kind, const QString &period = {})
    {
        return m_period->IsKindDueInPeriod(kind, period);
    }
    bool OpenKindsDueQuery(const QString &period = {}) { return m_period->OpenKindsDueQuery(period); }
    bool CanApproveEmptyReport(const QString &kind) { return m_period->CanApproveEmptyReport(kind); }
    QDateTime DefaultReportDate() const { return m_period->DefaultReportDate(); }
    QDateTime DefaultReportDateOf(const QString &year, const QString &code) const;
    QString CheckReportDate(const QDateTime &date) const { return m_period->CheckReportDate(date); }
    bool IsYear2004OrLater() const { return m_period->IsYear2004OrLater(); }

private:
    void connectDatabases();
    void ensureSchema(const QSqlDatabase &db);
    /// The folder a new database's schema comes from; throws DatabaseError when there is none.
    QString schemaSourceDir() const;
    void openPeriodViews();
    void fail(const QString &stop, const QString &detail);

    bool m_serverBackEnd = false;
    bool m_importOnBuffer = false;
    QString m_stopMessage;
    QString m_failureDetail;
    QString m_failureReason;
    bool m_loginRefused = false;
    QString m_tablePassword;
    MemTable m_params;
    MemTable m_womDop;
    MemTable m_womWyk;
    MemTable m_zqDop;
    std::unique_ptr<CurrentPeriod> m_period;
};

/// Creates the main data module and opens the database. False when start-up must stop with
/// *stopMessage (the module then stays, for failureDetail()). runStartWizard is set on the module
/// before the database opens.
bool CreateMainDataModule(const std::function<bool()> &runStartWizard, QString *stopMessage);
/// The module; only valid between CreateMainDataModule and FreeMainDataModule.
TdtmMainZq &dtmMainZq();
bool mainDataModuleExists();
/// Frees the module and closes both connections.
void FreeMainDataModule();

} // namespace pellar
