#include "shell/FolderHelpers.h"

#include "platform/data/RowLock.h"
#include "platform/data/Transaction.h"
#include "shell/AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace pellar {

namespace {

QString canonicalFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    return QFileInfo(path).canonicalFilePath();
}

// Folders that must never be emptied by mistake: a wrong setting would wipe them.
bool isProtectedFolder(const QString &canonical)
{
    if (canonical.isEmpty() || QDir(canonical).isRoot())
        return true;
    const AppConfig &config = appConfig();
    const QString guarded[] = {QDir::homePath(), config.PathMain, config.ProgramFolder, config.PathData,
                               QCoreApplication::applicationDirPath()};
    for (const QString &folder : guarded) {
        const QString other = canonicalFolder(folder);
        if (!other.isEmpty() && other == canonical)
            return true;
    }
    return false;
}

QString failureText(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Nieznany błąd bazy danych.") : text;
}

// SQLite takes the write lock up front, so that a reader upgrading later cannot deadlock.
bool beginTransaction(QSqlDatabase &db)
{
    if (db.driverName() == QLatin1String("QSQLITE")) {
        QSqlQuery begin(db);
        return begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    // The server's transaction waits for a held row only as long as every write does.
    return beginServerTransaction(db, nullptr);
}

} // namespace

QString AddBackslash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

bool ClearFolder(const QString &folder)
{
    const QString canonical = canonicalFolder(folder);
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir() || isProtectedFolder(canonical))
        return false;
    QDir dir(canonical);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        QFile::remove(entry.absoluteFilePath()); // a file that will not go is left in place
    return true;
}

QString ProvinceChar(const QString &provinceCode)
{
    bool ok = false;
    const int code = provinceCode.trimmed().toInt(&ok);
    if (!ok)
        return {};
    const int value = (code - 2) / 2;
    if (value < 0 || value > 35)
        return {};
    if (value <= 9)
        return QString(QLatin1Char(char('0' + value)));
    return QString(QLatin1Char(char('A' + value - 10)));
}

QString ArchivePassword(const QString &archivePath)
{
    QString name = archivePath;
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    name = name.toUpper();
    if (name.size() <= 6 || name.startsWith(QLatin1Char('M')) || name.startsWith(QLatin1String("PRB_")))
        return {};
    // Year digit, period, province and the unit's codes: positions 2 to 7 of the name.
    quint32 value = 7331;
    for (int i = 1; i <= 6; ++i)
        value = (value * 37 + name.at(i).unicode() * (i + 11)) % 999983;
    value = (value * 17 + 4051) % 999983;
    return QLatin1Char('K') + QString::number(value);
}

bool ExecInTransaction(QSqlDatabase db, const std::function<bool(QString &errorText)> &work,
                       QString *errorText)
{
    QString failure;
    auto fail = [&](const QString &text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    if (!db.isOpen())
        return fail(QStringLiteral("Brak połączenia z bazą danych."));

    // A refused begin means the caller's transaction is running: join it and leave it to the caller.
    const bool own = !Transaction::isActive(db) && beginTransaction(db);
    if (!work(failure)) {
        if (own)
            db.rollback();
        return fail(failure.isEmpty() ? QStringLiteral("Nieznany błąd bazy danych.") : failure);
    }
    if (own && !db.commit()) {
        const QString text = failureText(db.lastError());
        db.rollback();
        return fail(text);
    }
    if (errorText)
        errorText->clear();
    return true;
}

bool ExecInTransaction(QSqlDatabase db, QSqlQuery &query, QString *errorText)
{
    return ExecInTransaction(
        db,
        [&query](QString &failure) {
            if (query.exec())
                return true;
            failure = failureText(query.lastError());
            return false;
        },
        errorText);
}

} // namespace pellar
