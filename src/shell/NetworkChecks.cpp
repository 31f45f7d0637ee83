/*
 * Checks at start-up that this computer's folders agree with the settings kept in the database's
 * CONF table. run checks the data folder first and stops when that fails, then the buffer and temp
 * folders. The data folder has one shared row per database, which is created when missing and,
 * after a warning window and a question, may be imposed or taken over. The buffer and temp folders
 * have one row per computer, keyed by its adapter address in OPIS, and a folder shared with
 * another computer is reported. stopMessage carries the text to show when the program is to end.
 */
#include "shell/NetworkChecks.h"

#include "platform/base/Dialogs.h"
#include "platform/base/IniFile.h"
#include "platform/data/SqlQuery.h"

#include <QList>

#include <algorithm>

namespace pellar {

namespace {

struct ConfRow
{
    qint64 id = 0;
    QString opis;
    QString parStr;
};

// The rows of one Kod in the table's key order, read whole before any of them is written.
QList<ConfRow> rowsOf(const QSqlDatabase &db, const QString &kod)
{
    // Ordered by IDPAR, so when several rows share a Kod, first() is the one with the lowest key.
    SqlQuery q(db, QStringLiteral("SELECT IDPAR, OPIS, PARSTR FROM CONF WHERE KOD = :KOD ORDER BY IDPAR"));
    q.setParam(QStringLiteral("KOD"), kod);
    q.exec();
    QList<ConfRow> rows;
    while (q.next())
        rows.append({q.int64(QStringLiteral("IDPAR")), q.string(QStringLiteral("OPIS")),
                     q.string(QStringLiteral("PARSTR"))});
    return rows;
}

void insertRow(const QSqlDatabase &db, const QString &kod, const QString &opis, const QString &parStr)
{
    insertReturningKey(
        db, QStringLiteral("CONF"), QStringLiteral("IDPAR"),
        {{QStringLiteral("KOD"), kod}, {QStringLiteral("OPIS"), opis}, {QStringLiteral("PARSTR"), parStr}});
}

void updateRow(const QSqlDatabase &db, qint64 id, const QString &kod, const QString &opis,
               const QString &parStr)
{
    SqlQuery q(db, QStringLiteral(
                       "UPDATE CONF SET KOD = :KOD, OPIS = :OPIS, PARSTR = :PARSTR WHERE IDPAR = :IDPAR"));
    q.setParam(QStringLiteral("KOD"), kod);
    q.setParam(QStringLiteral("OPIS"), opis);
    q.setParam(QStringLiteral("PARSTR"), parStr);
    q.setParam(QStringLiteral("IDPAR"), id);
    q.exec();
}

bool sameFolder(const QString &a, const QString &b)
{
    // Folders are compared ignoring case only: "C:/Data" equals "c:/data", but a trailing
    // separator makes them differ.
    return a.toUpper() == b.toUpper();
}

// A warning box with Yes and No; true only on Yes.
bool askWarning(const QString &text, const QString &id)
{
    return dialogs().show(Message{id, MessageKind::Warning, QString(), text, Buttons::YesNo}) == Answer::Yes;
}

bool noAdapterAddress(const QString &address)
{
    // Either value counts as no address, and the per-computer rows and the ini section are then
    // left alone.
    return address.isEmpty() || address == QLatin1String("000000000000");
}

} // namespace

NetworkChecks::NetworkChecks(const QSqlDatabase &db, const AppConfig &config, NetWarningWindow window)
    : m_db(db), m_config(config), m_window(std::move(window))
{
}

bool NetworkChecks::CheckDataFolderSetting(QString *stopMessage)
{
    // stopMessage must not be null; it is cleared so that it holds text only for a stop that needs
    // a message.
    stopMessage->clear();
    // The first computer to start sets the database's folder.
    if (rowsOf(m_db, kDataFolderRowKod).isEmpty())
        insertRow(m_db, kDataFolderRowKod, kDataFolderRowOpis, m_config.PathData);
    // Read again after a possible insert, so that the stored row and its IDPAR are used.
    const QList<ConfRow> rows = rowsOf(m_db, kDataFolderRowKod);
    if (rows.isEmpty()) {
        *stopMessage = kNetworkSettingsError;
        return false;
    }
    const ConfRow row = rows.first();
    if (sameFolder(row.parStr, m_config.PathData))
        return true;

    const NetWarningChoice choice =
        m_window ? m_window(row.parStr, m_config.PathData) : NetWarningChoice::EndProgram;
    switch (choice) {
    case NetWarningChoice::Closed:
        // Closing the window goes on with the two folders left different.
        return true;
    case NetWarningChoice::EndProgram:
        return false;
    case NetWarningChoice::TakeDatabaseFolder: {
        if (!askWarning(kTakeDatabaseFolderQuestion, QStringLiteral("network.takeDatabaseFolder")))
            return false;
        // Telling the operator the folder takes effect at the next start would be untrue when it
        // could not be written: say why and stop without that promise.
        if (noAdapterAddress(m_config.AdapterAddress)) {
            showError(kNoComputerSectionError, QStringLiteral("network.noComputerSection"));
            return false;
        }
        // Writes the database's folder as PathData into this computer's section of the config
        // file, named by its adapter address, then stops with a message.
        IniFile ini(m_config.ConfigFileName);
        if (m_config.ConfigFileName.isEmpty() ||
            !ini.writeString(m_config.AdapterAddress, QStringLiteral("PathData"), row.parStr)) {
            showError(kComputerSectionWriteError.arg(ini.errorString()).trimmed(),
                      QStringLiteral("network.computerSectionWrite"));
            return false;
        }
        *stopMessage = kDataFolderTakenStop;
        return false;
    }
    case NetWarningChoice::ImposeComputerFolder:
        if (!askWarning(kImposeComputerFolderQuestion, QStringLiteral("network.imposeComputerFolder")))
            return false;
        // Overwrites the shared row with this computer's folder and goes on.
        updateRow(m_db, row.id, kDataFolderRowKod, kDataFolderRowOpis, m_config.PathData);
        return true;
    }
    // Reached only by a choice outside the enum's values.
    return true;
}

void NetworkChecks::checkOwnFolder(const QString &kod, const QString &folder, const QString &clashPrefix)
{
    const QString address = m_config.AdapterAddress;
    if (noAdapterAddress(address))
        return;
    const QList<ConfRow> rows = rowsOf(m_db, kod);
    const auto own =
        std::find_if(rows.begin(), rows.end(), [&](const ConfRow &r) { return r.opis == address; });
    if (own == rows.end())
        insertRow(m_db, kod, address, folder);
    else if (!sameFolder(own->parStr, folder))
        updateRow(m_db, own->id, kod, address, folder);

    // The rows were read before the insert or update, so this checks the other computers' rows as
    // stored; each one using the same folder gives its own error.
    for (const ConfRow &r : rows) {
        if (r.opis != address && sameFolder(r.parStr, folder))
            showError(clashPrefix + r.opis + kClashSuffix, QStringLiteral("network.folderClash"));
    }
}

void NetworkChecks::CheckBufferFolderSetting()
{
    checkOwnFolder(kBufferFolderRowKod, m_config.PathBufor, kBufferClashPrefix);
}

void NetworkChecks::CheckTempFolderSetting()
{
    checkOwnFolder(kTempFolderRowKod, m_config.PathTemp, kTempClashPrefix);
}

bool NetworkChecks::run(QString *stopMessage)
{
    // A data-folder stop skips the buffer and temp checks.
    if (!CheckDataFolderSetting(stopMessage))
        return false;
    CheckBufferFolderSetting();
    CheckTempFolderSetting();
    return true;
}

} // namespace pellar
