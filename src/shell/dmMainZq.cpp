/*
 * Holds the program's main data module: a single global TdtmMainZq that opens the main database
 * and the import connection, installs the schema into an empty database, and keeps in-memory
 * tables of parameters and dated unit rows. Connection settings come from the configuration file:
 * a Firebird server when GDBPath is set, otherwise a SQLite file in the data folder.
 * CreateMainDataModule replaces any earlier module and runs OpenMainDatabase, which connects,
 * loads PARAMS, runs the first-start wizard when PARAMS is empty, and then runs the period
 * statements and opens the views. Any failure there is recorded as a stop message and detail
 * instead of being thrown. RepointBufferAlias later moves the import connection between the main
 * and buffer databases.
 */
#include "shell/dmMainZq.h"

#include "common/Profile.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/InstallationPaths.h"
#include "platform/base/SharedFolder.h"
#include "platform/data/SchemaInstaller.h"
#include "shell/Configuration.h"
#include "shell/DatabaseUpgrade.h"
#include "shell/ReportDates.h"
#include "shell/dmMainZqTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellar {

namespace {

const QString kParamsSql = QStringLiteral("select * from PARAMS");
const QString kWomDopSql = QStringLiteral("select * from WomDOP where ID_Wom = :IDWom");

TdtmMainZq *g_module = nullptr;

// The computer's own section, named by its adapter address, is read before the common one, so a
// per-computer value overrides the shared value. Joint installations read their own common section
// instead. With no config file, or no non-empty value, the result is empty.
QString readSetting(const AppConfig &config, const QString &key)
{
    if (config.ConfigFileName.isEmpty())
        return {};
    TProfile profile;
    profile.setFileName(config.ConfigFileName);
    profile.setEntry(key);
    for (const QString &section :
         {config.AdapterAddress, config.JointInstallation ? kJointCommonSection : kCommonSection}) {
        if (section.isEmpty())
            continue;
        profile.setSection(section);
        const QString value = profile.text();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Rows of a dated table valid over the whole span [start, end]; identifiers > 0 restrict to that
// unit. Table and column names are our own texts, the values are bound.
void fillValidOverSpan(MemTable &target, const QString &table, const QString &fromColumn,
                       const QString &toColumn, int idWom, int idZq, const QDate &start, const QDate &end)
{
    // A row qualifies only when its range covers the whole span. A row valid from day 1 to day 100
    // is kept for the span 10 to 50, but dropped for the span 10 to 120.
    QString sql = QStringLiteral("select * from %1 where (%2 <= :DPOCZ) and (%3 >= :DKON)")
                      .arg(table, fromColumn, toColumn);
    // An identifier of 0 or below adds no filter, and each parameter is bound only when its clause
    // was added.
    if (idWom > 0)
        sql += QStringLiteral(" and ID_Wom = :IDWom");
    if (idZq > 0)
        sql += QStringLiteral(" and ID_Zq = :IDZq");
    sql += QStringLiteral(" order by WK, PK, GK, GT");
    SqlQuery q(mainDatabase(), sql);
    q.setParam(QStringLiteral("DPOCZ"), start);
    q.setParam(QStringLiteral("DKON"), end);
    if (idWom > 0)
        q.setParam(QStringLiteral("IDWom"), idWom);
    if (idZq > 0)
        q.setParam(QStringLiteral("IDZq"), idZq);
    q.exec();
    // The target is opened if needed before fillFromQuery writes into it.
    if (!target.isActive())
        target.open();
    fillFromQuery(target, q);
}

} // namespace

QString keyFieldOf(const QString &table)
{
    // Linear search of the fixed list; a table not listed falls back to IDD.
    for (const auto &[name, field] : generatedKeyFields()) {
        if (name == table)
            return field;
    }
    return QStringLiteral("IDD");
}

const QList<std::pair<QString, QString>> &generatedKeyFields()
{
    // Built once on the first call and shared by every later call.
    static const QList<std::pair<QString, QString>> fields = {
        {QStringLiteral("SPRAWOZD"), QStringLiteral("IDSPRAW")},
        {QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW")},
        {QStringLiteral("ADRESAT"), QStringLiteral("IDTF")},
        {QStringLiteral("S_BILANSPOZ"), QStringLiteral("ID_S_BILPOZ")},
        {QStringLiteral("S_CZESCIB"), QStringLiteral("CZB_ID")},
        {QStringLiteral("CONF"), QStringLiteral("IDPAR")},
        {QStringLiteral("ZDARZEN"), QStringLiteral("ID_ZD")},
        {QStringLiteral("ZOBACZ"), QStringLiteral("AUTO_")},
        {QStringLiteral("ZADANIA"), QStringLiteral("KEY_")},
        {QStringLiteral("OPTION"), QStringLiteral("KEY_")},
        {QStringLiteral("SPRAWPLAN"), QStringLiteral("PODTYP")},
        {QStringLiteral("ZqSPRAWPLAN"), QStringLiteral("PODTYP")},
        {QStringLiteral("BLEDY"), QStringLiteral("IDBL")},
        {QStringLiteral("ZqBLEDY"), QStringLiteral("IDBL")},
        {QStringLiteral("KONTR"), QStringLiteral("IDKONTR")},
        {QStringLiteral("ZqKONTR"), QStringLiteral("IDKONTR")},
        {QStringLiteral("BILPOZ"), QStringLiteral("ID_BILPOZ")},
        {QStringLiteral("ZqBILPOZ"), QStringLiteral("ID_BILPOZ")},
    };
    return fields;
}

std::pair<QString, QString> serverLogin(const AppConfig &config)
{
    // User and password fall back to the defaults separately, so a configured user with no
    // configured password gets the default password.
    QString user = readSetting(config, kServerUserKey);
    QString password = readSetting(config, kServerPasswordKey);
    if (user.isEmpty())
        user = ServerLoginDefaults::user();
    if (password.isEmpty())
        password = ServerLoginDefaults::password();
    return {user, password};
}

int serverAnswerTimeout(const AppConfig &config)
{
    bool ok = false;
    // Surrounding spaces are dropped. Text that is not a number, zero, or a negative value gives
    // the default, so " 30 " gives 30 and "0" gives the default.
    const int seconds = readSetting(config, kServerTimeoutKey).trimmed().toInt(&ok);
    return ok && seconds > 0 ? seconds : kServerTimeoutDefaultSeconds;
}

QString tablePassword(const AppConfig &config)
{
    const QString password = readSetting(config, kTablePasswordKey);
    return password.isEmpty() ? ServerLoginDefaults::tablePassword() : password;
}

namespace {

ConnectionSettings serverSettings(const AppConfig &config, const QString &gdbPath, const QString &key)
{
    const auto [user, password] = serverLogin(config);
    ConnectionSettings settings = ConnectionSettings::firebird(gdbPath, user, password);
    settings.answerTimeoutSeconds = serverAnswerTimeout(config);
    settings.configKey = key;
    return settings;
}

} // namespace

QString MissingBufferKeyText(const AppConfig &config)
{
    // Only a server installation without a buffer path gets a message. Local installations, and
    // those with GDBBuforPath set, get an empty text, which RepointBufferAlias takes as no
    // problem.
    if (config.GDBPath.trimmed().isEmpty() || !config.GDBBuforPath.trimmed().isEmpty())
        return {};
    // The profile serves only to name the resolved config file in the message.
    TProfile configFile;
    configFile.setFileName(config.ConfigFileName);
    return QStringLiteral("Plik konfiguracji %1 nie podaje bazy bufora na serwerze: brak klucza GDBBuforPath "
                          "w sekcji [%2] tego komputera. Bez tej bazy nie można wczytać otrzymanych "
                          "sprawozdań; wpisz ten klucz obok klucza GDBPath (baza bufora to osobna baza na "
                          "serwerze).")
        .arg(configFile.resolvedFileName(), config.AdapterAddress);
}

ConnectionSettings mainConnectionSettings(const AppConfig &config)
{
    // The same GDBPath test as DetectBackEnd, so the connection kind and m_serverBackEnd agree;
    // configKey names the setting the path came from.
    if (!config.GDBPath.trimmed().isEmpty())
        return serverSettings(config, config.GDBPath, QStringLiteral("GDBPath"));
    return ConnectionSettings::sqlite(QDir(config.PathData).filePath(kLocalDatabaseFileName));
}

ConnectionSettings bufferConnectionSettings(const AppConfig &config)
{
    // On the server the buffer is a separate database at GDBBuforPath; locally it is a file of the
    // same name in the buffer folder.
    if (!config.GDBPath.trimmed().isEmpty())
        return serverSettings(config, config.GDBBuforPath, QStringLiteral("GDBBuforPath"));
    return ConnectionSettings::sqlite(QDir(config.PathBufor).filePath(kLocalDatabaseFileName));
}

QString findInstallationDataDir(const AppConfig &config)
{
    // An installed data folder wins. Only without one are the hand-kept "data" folders tried, and
    // only a folder holding the schema file counts.
    const QString installed = installationDataDir(config.ProgramFolder);
    if (!installed.isEmpty())
        return installed;
    // A "data" folder kept by hand in the program folder or the main folder.
    for (const QString &folder : {config.ProgramFolder, config.PathMain}) {
        if (folder.isEmpty())
            continue;
        const QString dir = QDir(folder).filePath(QStringLiteral("data"));
        if (QFileInfo::exists(SchemaInstaller::schemaFile(dir)))
            return dir;
    }
    return {};
}

TdtmMainZq::TdtmMainZq(QObject *parent)
    : QObject(parent), m_params(QStringLiteral("rxqrParams")), m_womDop(QStringLiteral("rxqrWomDop")),
      m_womWyk(QStringLiteral("rxqrS_WomWyk")), m_zqDop(QStringLiteral("rxqrZqDop"))
{
    defineFields(m_params, layouts::Params);
    defineFields(m_womDop, layouts::WomDop);
    defineFields(m_womWyk, layouts::S_WomWyk);
    defineFields(m_zqDop, layouts::ZqDop);
    // Created after the field definitions because the period object is built on m_params.
    m_period = std::make_unique<CurrentPeriod>(m_params, this);
}

TdtmMainZq::~TdtmMainZq() = default;

void TdtmMainZq::DetectBackEnd()
{
    m_serverBackEnd = !appConfig().GDBPath.trimmed().isEmpty();
}

void TdtmMainZq::fail(const QString &stop, const QString &detail)
{
    m_stopMessage = stop;
    m_failureDetail = detail;
}

QString TdtmMainZq::schemaSourceDir() const
{
    // A data folder set on the module overrides the search. Either way the folder must hold the
    // schema file, or a DatabaseError stops the caller.
    const QString dataDir =
        installationDataDir.isEmpty() ? findInstallationDataDir(appConfig()) : installationDataDir;
    if (dataDir.isEmpty() || !QFileInfo::exists(SchemaInstaller::schemaFile(dataDir))) {
        throw DatabaseError(
            QStringLiteral("Brak plików instalacyjnych bazy danych (data/schema/pellar.sql)."),
            QStringLiteral("installation data folder not found: \"%1\"").arg(dataDir));
    }
    return dataDir;
}

void TdtmMainZq::ensureSchema(const QSqlDatabase &db)
{
    // Only an empty database gets the schema; one that already has tables is left as it is.
    if (!SchemaInstaller::isEmpty(db))
        return;
    SchemaInstaller(db).install(schemaSourceDir());
}

void TdtmMainZq::connectDatabases()
{
    const AppConfig &config = appConfig();
    if (!m_serverBackEnd) {
        // Only a local database needs the data folder up front; a server path is left for the
        // connection itself to reject.
        if (config.PathData.isEmpty() || !QFileInfo(config.PathData).isDir()) {
            throw DatabaseError(QStringLiteral("Brak folderu danych %1.").arg(config.PathData),
                                QStringLiteral("data folder missing: \"%1\"").arg(config.PathData));
        }
    }
    const ConnectionSettings settings = mainConnectionSettings(config);
    // A local database file is created by the connection: without the schema to fill it, none is
    // made, and one that could not be filled is removed, so that no empty file is taken for a
    // database at the next start.
    const bool newLocalFile = !m_serverBackEnd && !QFileInfo::exists(settings.sqlitePath);
    if (newLocalFile)
        schemaSourceDir();
    try {
        ensureSchema(openConnection(kMainConnection, settings));
    } catch (...) {
        if (newLocalFile) {
            closeMainConnections();
            QFile::remove(settings.sqlitePath);
            QFile::remove(settings.sqlitePath + QStringLiteral("-journal"));
        }
        throw;
    }
    // The import connection starts on the main database with the same settings; RepointBufferAlias
    // may move it later.
    openConnection(kImportConnection, settings);
    m_importOnBuffer = false;
}

bool TdtmMainZq::OpenMainDatabase()
{
    m_stopMessage.clear();
    m_failureDetail.clear();
    m_failureReason.clear();
    // The failure texts of an earlier attempt are cleared first, so a successful reopen reports
    // none.
    m_tablePassword = tablePassword(appConfig());
    // Existing connections are closed so that the back end can change between calls.
    closeMainConnections();
    DetectBackEnd();
    m_loginRefused = false;
    try {
        connectDatabases();
        ReloadParams();
    } catch (const std::exception &e) {
        if (const auto *db = dynamic_cast<const DatabaseError *>(&e))
            m_failureReason = db->operatorMessage();
        // Set only in the connection stage, so a later failure leaves it false.
        m_loginRefused = dynamic_cast<const LoginRefusedError *>(&e) != nullptr;
        fail(kDatabaseOpenError, QString::fromStdString(e.what()));
        return false;
    }
    // CheckFirstStart records its own stop message, so nothing more is set here.
    if (!CheckFirstStart())
        return false;
    try {
        RunPeriodStatements();
        RunReportKindColumnStatements();
        openPeriodViews();
    } catch (const std::exception &e) {
        if (const auto *db = dynamic_cast<const DatabaseError *>(&e))
            m_failureReason = db->operatorMessage();
        fail(kDatabaseOpenError, QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

void TdtmMainZq::openPeriodViews()
{
    m_period->open();
    m_period->ChooseCurrentPeriod();
    m_period->OpenReportList();
}

bool TdtmMainZq::CheckFirstStart()
{
    // A loaded PARAMS row means the database was set up already.
    if (m_params.isActive() && !m_params.isEmpty())
        return true;
    if (appConfig().JointInstallation) {
        // The sibling program initialises a shared database.
        fail(kJointInstallationFirstStart, QString());
        return false;
    }
    try {
        m_period->open();
        // A missing wizard callback counts the same as a cancelled first start.
        if (!runStartWizard || !runStartWizard()) {
            fail(kFirstStartNotCompleted, QStringLiteral("first-start wizard cancelled"));
            return false;
        }
        // Reloaded so that the rows the wizard wrote are seen by the steps that follow in
        // OpenMainDatabase.
        ReloadParams();
    } catch (const std::exception &e) {
        fail(kFirstStartNotCompleted, QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

void TdtmMainZq::RunPeriodStatements()
{
    runPeriodKeyStatements(mainDatabase());
}

bool TdtmMainZq::RunReportKindColumnStatements()
{
    return addReportListKindColumns(mainDatabase());
}

void TdtmMainZq::ProtectKeyFields(MemTable &table, const QString &tableName) const
{
    const QString key = keyFieldOf(tableName);
    // A table without its key field is left unchanged.
    if (table.findField(key).isValid())
        table.setFieldReadOnly(key, true);
}

void TdtmMainZq::ReloadParams()
{
    if (!m_params.isActive())
        m_params.open();
    SqlQuery q(mainDatabase(), kParamsSql);
    q.exec();
    fillFromQuery(m_params, q);
}

void TdtmMainZq::ReloadWomDop()
{
    if (!m_womDop.isActive())
        m_womDop.open();
    SqlQuery q(mainDatabase(), kWomDopSql);
    // With PARAMS empty the parameter is null, and a comparison with null matches no WomDOP rows.
    q.setParam(QStringLiteral("IDWom"),
               m_params.isEmpty() ? QVariant() : m_params.fieldByName(QStringLiteral("IDWOM")).value());
    q.exec();
    fillFromQuery(m_womDop, q);
}

MemTable &TdtmMainZq::OpenLocalUnitDictionary(int idWom, const QDate &start, const QDate &end)
{
    // idZq 0 leaves the unit unrestricted; the same member table is refilled and returned on each
    // call.
    fillValidOverSpan(m_womWyk, QStringLiteral("S_WomWYK"), QStringLiteral("DATA_ROZ"),
                      QStringLiteral("DATA_ZAK"), idWom, 0, start, end);
    return m_womWyk;
}

MemTable &TdtmMainZq::OpenBudgetUnitHistory(int idWom, int idZq, const QDate &start, const QDate &end)
{
    // Both identifiers filter only when they are positive.
    fillValidOverSpan(m_zqDop, QStringLiteral("ZqDOP"), QStringLiteral("DPOCZ"), QStringLiteral("DKON"),
                      idWom, idZq, start, end);
    return m_zqDop;
}

void TdtmMainZq::RepointBufferAlias(bool toBuffer)
{
    const AppConfig &config = appConfig();
    if (!toBuffer) {
        repointImportConnection(mainConnectionSettings(config));
        m_importOnBuffer = false;
        return;
    }
    // Checked before anything moves, so a misconfigured buffer leaves the import connection where
    // it was.
    if (const QString missing = MissingBufferKeyText(config); !missing.isEmpty())
        throw DatabaseError(missing, QStringLiteral("GDBBuforPath not set"));
    const ConnectionSettings settings = bufferConnectionSettings(config);
    if (settings.backend == Backend::Sqlite) {
        // A local buffer folder is created if needed; if that fails, nothing is repointed.
        if (config.PathBufor.isEmpty() || !makeSharedPath(config.PathBufor)) {
            throw DatabaseError(QStringLiteral("Nie można utworzyć folderu bufora %1.").arg(config.PathBufor),
                                QStringLiteral("buffer folder: \"%1\"").arg(config.PathBufor));
        }
    }
    try {
        ensureSchema(repointImportConnection(settings));
    } catch (...) {
        // DBi_Zq is never left without a database: back on the main data.
        try {
            // An error here is dropped, so the caller sees the original failure, which is
            // rethrown.
            repointImportConnection(mainConnectionSettings(config));
        } catch (const DatabaseError &) {
        }
        throw;
    }
    // Set only once the buffer has a schema, so the flag follows a successful move.
    m_importOnBuffer = true;
}

QDateTime TdtmMainZq::DefaultReportDateOf(const QString &year, const QString &code) const
{
    return pellar::DefaultReportDateOf(year, code);
}

bool CreateMainDataModule(const std::function<bool()> &runStartWizard, QString *stopMessage)
{
    // The busy cursor stays for the whole open, until this function returns.
    CursorGuard hourglass;
    // Any earlier module and its connections are released first, so at most one module exists.
    FreeMainDataModule();
    try {
        g_module = new TdtmMainZq;
    } catch (const std::exception &) {
        if (stopMessage)
            *stopMessage = kDatabaseOpenError;
        return false;
    }
    g_module->runStartWizard = runStartWizard;
    // On failure the module is kept, so its stop message can be read here and mainDataModuleExists
    // stays true until FreeMainDataModule.
    if (g_module->OpenMainDatabase())
        return true;
    if (stopMessage)
        *stopMessage = g_module->stopMessage();
    return false;
}

TdtmMainZq &dtmMainZq()
{
    // Calling this before a module exists breaks its precondition; Q_ASSERT checks that only in
    // debug builds.
    Q_ASSERT(g_module);
    return *g_module;
}

bool mainDataModuleExists()
{
    return g_module != nullptr;
}

void FreeMainDataModule()
{
    delete g_module;
    g_module = nullptr;
    // Connections are closed even when no module existed, so no open connection outlives the
    // module.
    closeMainConnections();
}

} // namespace pellar
