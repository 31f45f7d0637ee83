#include "shell/StartupDiagnosis.h"

#include "common/Profile.h"
#include "platform/base/IniFile.h"
#include "platform/data/SqliteWait.h"
#include "shell/Configuration.h"
#include "shell/dmMainZq.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <unistd.h>

namespace pellar {

namespace {

// Whether this user may create and change files in the folder: the permission bits alone do not
// tell (the owner, groups and root differ).
bool writableFolder(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

bool writableFile(const QString &file)
{
    return ::access(QFile::encodeName(file).constData(), R_OK | W_OK) == 0;
}

// An empty file is an empty database; anything else starts with the format's header.
bool looksLikeDatabase(const QString &file)
{
    QFile f(file);
    if (f.size() == 0)
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString folderProblem(const QString &what, const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists()) {
        return QStringLiteral("%1 %2 nie istnieje. Jeśli leży na dysku sieciowym, sprawdź, czy dysk jest "
                              "podłączony; jeśli katalog przeniesiono, wskaż jego nowe miejsce.")
            .arg(what, QDir::toNativeSeparators(folder));
    }
    if (!info.isDir())
        return QStringLiteral("%1 %2 nie jest katalogiem.").arg(what, folder);
    if (!writableFolder(folder))
        return QStringLiteral("%1 %2 nie pozwala na zapis (brak uprawnień).").arg(what, folder);
    return {};
}

enum class ReadOutcome
{
    Read,
    Damaged,
    Busy,
    Undecided
};

// Only a page that is not what the format says is damage. A lock held by another workstation, or
// the journal of a write that was cut off (a read-only reader may not roll it back), is not: the
// program's own read-write open waits for the lock or rolls the journal back.
ReadOutcome outcomeOf(const QSqlError &error)
{
    if (!error.isValid())
        return ReadOutcome::Read;
    constexpr int kBusy = 5, kLocked = 6, kCorrupt = 11, kNotADatabase = 26;
    const int primary = error.nativeErrorCode().toInt() & 0xff;
    if (primary == kCorrupt || primary == kNotADatabase)
        return ReadOutcome::Damaged;
    // Still held after the whole wait: another program writes and does not let go.
    if (primary == kBusy || primary == kLocked)
        return ReadOutcome::Busy;
    return ReadOutcome::Undecided;
}

// The tables a file holds, read without writing to it, and whether the program's own tables the
// start reads first (PARAMS, CONF, OKRESD) read to their last row (the name in damagedTable when
// one does not).
ReadOutcome readTableNames(const QString &file, QStringList &tables, QString &damagedTable)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("startup-probe-%1").arg(counter.fetchAndAddRelaxed(1));
    ReadOutcome outcome = ReadOutcome::Undecided;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // The program's own wait: another workstation's long write is not damage.
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
            while (q.isActive() && q.next())
                tables << q.value(0).toString();
            outcome = outcomeOf(q.lastError());
            const auto has = [&](const QString &table) {
                return tables.contains(table, Qt::CaseInsensitive);
            };
            for (const QString &table :
                 {QStringLiteral("PARAMS"), QStringLiteral("CONF"), QStringLiteral("OKRESD")}) {
                if (outcome != ReadOutcome::Read || !has(table))
                    continue;
                QSqlQuery rows(db);
                rows.setForwardOnly(true);
                rows.exec(QStringLiteral("SELECT * FROM %1").arg(table));
                while (rows.isActive() && rows.next()) {
                }
                outcome = outcomeOf(rows.lastError());
                if (outcome == ReadOutcome::Damaged)
                    damagedTable = table;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return outcome;
}

DatabaseProblem databaseFileProblem(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return {};
    if (!info.isFile())
        return {QStringLiteral("%1 nie jest plikiem bazy danych.").arg(file)};
    if (!writableFile(file))
        return {
            QStringLiteral("Plik bazy danych %1 nie pozwala na odczyt i zapis (brak uprawnień).").arg(file)};
    if (!looksLikeDatabase(file))
        return {QStringLiteral("Plik %1 nie jest bazą danych programu.").arg(file)};
    if (info.size() == 0)
        return {};
    // Before the program opens it: a damaged file would be taken for an empty one and get our
    // tables, a foreign one would fail at its first query.
    QStringList tables;
    QString damagedTable;
    switch (readTableNames(file, tables, damagedTable)) {
    case ReadOutcome::Damaged:
        if (!damagedTable.isEmpty())
            return {QStringLiteral("Plik bazy danych %1 jest uszkodzony: nie można odczytać tabeli %2.")
                        .arg(file, damagedTable),
                    kDamagedDatabaseHint};
        return {QStringLiteral("Plik bazy danych %1 jest uszkodzony: nie można odczytać spisu jego tabel.")
                    .arg(file),
                kDamagedDatabaseHint};
    case ReadOutcome::Busy:
        return {QStringLiteral(
                    "Plik bazy danych %1 jest zajęty: inny program zapisuje w nim dane i nie zwolnił go "
                    "w czasie oczekiwania.")
                    .arg(file),
                kBusyDatabaseHint};
    case ReadOutcome::Undecided:
        return {};
    case ReadOutcome::Read:
        break;
    }
    const auto has = [&](const char *table) { return tables.contains(QLatin1String(table), Qt::CaseInsensitive); };
    if (!tables.isEmpty() && !(has("PARAMS") && has("CONF"))) {
        tables.sort(Qt::CaseInsensitive);
        return {QStringLiteral("Plik %1 nie jest bazą danych programu: zawiera tabele innego programu (%2).")
                    .arg(file, tables.mid(0, 3).join(QStringLiteral(", ")))};
    }
    return {};
}

// The configuration file as the program reads it, for a message that sends the operator there.
QString configFilePath(const AppConfig &config)
{
    TProfile configFile;
    configFile.setFileName(config.ConfigFileName);
    return configFile.resolvedFileName();
}

} // namespace

DatabaseProblem DatabaseOpenProblem(const AppConfig &config)
{
    TProfile winIni;
    const QString winIniPath = winIni.resolvedFileName();
    if (config.ConfigFileName.isEmpty()) {
        if (!QFileInfo::exists(winIniPath))
            return {
                QStringLiteral("Brak pliku %1, który wskazuje plik konfiguracji programu.").arg(winIniPath)};
        const QString key = configurationKey(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        return {
            QStringLiteral("Plik %1 nie wskazuje pliku konfiguracji programu (sekcja [Halbrin], klucz %2).")
                .arg(winIniPath, key)};
    }
    const QString configPath = configFilePath(config);
    if (!QFileInfo::exists(configPath))
        return {QStringLiteral("Plik konfiguracji %1, wskazany w pliku %2, nie istnieje.")
                    .arg(configPath, winIniPath)};
    if (!config.GDBPath.trimmed().isEmpty())
        return {};
    if (config.PathData.isEmpty())
        return {
            QStringLiteral("Plik konfiguracji %1 nie podaje katalogu danych (PathData).").arg(configPath)};
    const struct
    {
        QString what;
        QString folder;
    } folders[] = {{QStringLiteral("Katalog danych"), config.PathData},
                   {QStringLiteral("Katalog bufora"), config.PathBufor}};
    for (const auto &[what, folder] : folders) {
        if (folder.isEmpty())
            continue;
        DatabaseProblem problem{folderProblem(what, folder)};
        if (problem.isEmpty())
            problem = databaseFileProblem(QDir(folder).filePath(kLocalDatabaseFileName));
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

QString ServerDatabaseHint(const AppConfig &config)
{
    return QStringLiteral("Bazę danych na serwerze wskazuje klucz GDBPath (bazę bufora – klucz GDBBuforPath) w "
                          "sekcji [%1] tego komputera w pliku konfiguracji %2; program pellar-setup go nie "
                          "zapisuje. Sprawdź ten klucz, czy baza istnieje na serwerze i czy serwer bazy danych "
                          "działa.")
        .arg(config.AdapterAddress, configFilePath(config));
}

QString ServerLoginHint(const AppConfig &config)
{
    return QStringLiteral("Użytkownika i hasło serwera podają klucze GDBUser i GDBPassword w sekcji [%1] tego "
                          "komputera (albo we wspólnej sekcji) w pliku konfiguracji %2; bez nich program "
                          "loguje się jako SYSDBA z hasłem domyślnym programu. Wpisz tam użytkownika, którego "
                          "administrator serwera utworzył dla programu, i jego hasło.")
        .arg(config.AdapterAddress, configFilePath(config));
}

QString ExposedPasswordText(const AppConfig &config)
{
    if (config.ConfigFileName.isEmpty())
        return {};
    const QString path = configFilePath(config);
    if (!(QFile::permissions(path) & QFileDevice::ReadOther) || !IniFile(path).holdsPassword())
        return {};
    return QStringLiteral("Plik konfiguracji %1 zawiera hasło do bazy danych, a odczytać go może każdy "
                          "użytkownik tego komputera. Udostępnij go tylko grupie użytkowników programu, np.: "
                          "chgrp <grupa> \"%1\"; chmod 660 \"%1\"")
        .arg(path);
}

QString StopWithReason(const QString &stop, const DatabaseProblem &problem)
{
    if (problem.isEmpty())
        return stop;
    return stop + QLatin1Char('\n') + problem.reason + QLatin1Char('\n') + problem.hint;
}

QString StopWithReason(const QString &stop, const QString &reason)
{
    return StopWithReason(stop, DatabaseProblem{reason});
}

} // namespace pellar
