/*
 * Imports a received exchange file. It recognises the file by its name. A ZIP archive is copied to
 * a numbered backup and extracted into a private folder. A single dBASE file is instead copied,
 * with its same-dispatch siblings, into a private folder of its own. Either folder becomes
 * dbfFolder for staging. The buffer is then emptied, classed by its first report and listed for
 * the operator, with kind names and unit names looked up in the main database. EmptyBufferTables
 * first compares the two connections and skips its deletions when both reach the same database.
 */
#include "exchange/dmUnArchZq.h"

#include "exchange/ExchangeLayouts.h"
#include "platform/base/Dialogs.h"
#include "platform/base/DiskFull.h"
#include "platform/base/SharedFolder.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/exchange/ZipArchive.h"
#include "shell/FolderHelpers.h"
#include "shell/PeriodHelpers.h"
#include "shell/dmMainZq.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellar {

// The QString is kept beside the std::string given to runtime_error, so message() returns the text
// unchanged while what() carries its converted copy.
ImportError::ImportError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

const QString kUnpackFailed =
    QStringLiteral("Rozpakowanie pliku do katalogu tymczasowego się nie powiodło! Prawdopodobnie uszkodzony plik \"ZIP\"");
const QString kBufferIsMain =
    QStringLiteral("Bufor importu wskazuje na główną bazę danych programu. Wczytanie pliku usunęłoby dane z bazy - "
                   "wczytywanie przerwano. Sprawdź ustawienia bufora.");
const QString kNoPasswordQuestion = QStringLiteral(
    "Rozpakowany plik nie jest chroniony hasłem wygenerowanym przez program \"Harlomix\". Istnieje duże "
    "prawdopodobieństwo, że plik zawiera niepoprawne dane lub dane, których program nie potrafi zinterpretować. "
    "Czy kontynuować proces rozpakowywania");

QString FindFileNoCase(const QString &folder, const QString &name)
{
    // An empty folder or name finds nothing rather than falling back to the current directory.
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const QDir dir(folder);
    // The exact name is tried first; the case-insensitive scan below runs only when it is absent.
    if (QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    // Only plain files are scanned, and the first case-insensitive match in entryList order wins.
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

TdtmUnArchZq::TdtmUnArchZq(const QSqlDatabase &main, const QSqlDatabase &buffer, const ArchivePlace &place)
    : m_main(main), m_buffer(buffer), m_place(place)
{
    // The default callbacks do nothing, or answer false, when no main data module exists; callers
    // may replace these members after construction.
    SetCurrentPeriod = [](const QString &year, const QString &period) {
        if (mainDataModuleExists())
            dtmMainZq().period().SetCurrentPeriod(year, period);
    };
    SelectImportUnit = [](const QString &year, const QString &period, int idZq) {
        return mainDataModuleExists() && dtmMainZq().period().SelectImportUnit(year, period, idZq);
    };
}

TdtmUnArchZq::~TdtmUnArchZq() = default;

void TdtmUnArchZq::setFolders(const QString &tempFolder, const QString &archiveCopyFolder)
{
    m_tempFolder = tempFolder;
    m_archiveCopyFolder = archiveCopyFolder;
}

bool TdtmUnArchZq::Recognize(const QString &fileName)
{
    // The whole record is reset so that no field of an earlier file survives a recognition that
    // sets fewer fields.
    wczytPlik = TWczytywanyPlik();
    wczytPlik.FileName = fileName;
    const bool ok = RecognizeImportFile(wczytPlik, m_main);
    ImportYear = wczytPlik.Year;
    ImportPeriod = wczytPlik.Period;
    // This class is set ahead of staging; DetermineArchiveClass later resets it to 0 and
    // recomputes it from the buffer.
    if (wczytPlik.Kind == 4)
        ArchiveClass = 3;
    return ok;
}

bool TdtmUnArchZq::BackupArchiveCopy(const QString &fileName, const QString &sourcePath, QString *copyPath)
{
    const QString upper = QFileInfo(fileName).fileName().toUpper();
    const int at = upper.indexOf(QLatin1String(".ZIP"));
    // A name without ".ZIP" anywhere is not copied, yet counts as success.
    if (at < 0)
        return true;
    const QString stem = upper.left(at);
    const QString folder = m_archiveCopyFolder;
    // A missing folder is created; an empty folder setting counts as a failure to create it.
    if (!QDir(folder).exists() && (folder.isEmpty() || !makeSharedPath(folder))) {
        showError(QStringLiteral("Nie udało się założyć katalogu na pliki archiwalne - (") + folder +
                      QStringLiteral(")."),
                  QStringLiteral("import.backup.folder"));
        return false;
    }
    // The search runs down from 99, and the copy takes the highest existing number plus one. With
    // STEM.Z03 and STEM.Z07 present the copy is STEM.Z08; with none it is STEM.Z01; with STEM.Z99
    // present it is STEM.Z100, because the width 2 is only a minimum.
    int next = 1;
    for (int n = 99; n >= 1; --n) {
        if (!FindFileNoCase(folder, stem + QStringLiteral(".Z%1").arg(n, 2, 10, QLatin1Char('0'))).isEmpty()) {
            next = n + 1;
            break;
        }
    }
    const QString target = QDir(folder).filePath(stem + QStringLiteral(".Z%1").arg(next, 2, 10, QLatin1Char('0')));
    // The copy replaces an older one of that name (the Z100 copy is rewritten every time); it is
    // written beside it and renamed over it.
    if (!copySharedFile(sourcePath, target)) {
        // Lack of room gets its own message; any other copy failure gets the generic one.
        if (lacksRoom(folder, QFileInfo(sourcePath).size())) {
            showError(diskFullMessage(folder), QStringLiteral("import.backup.diskFull"));
            return false;
        }
        showError(QStringLiteral("Nie udało się wykonać kopii pliku - \"") + target +
                      QStringLiteral("\". Plik nie zostanie rozpakowany."),
                  QStringLiteral("import.backup.copy"));
        return false;
    }
    showInformation(QStringLiteral("Wykonano kopię pliku. Plik otrzymał nazwę - \"") + target + QStringLiteral("\""),
                    QStringLiteral("import.backup.done"));
    // copyPath is written only when the copy succeeded.
    if (copyPath)
        *copyPath = target;
    return true;
}

bool TdtmUnArchZq::UnpackArchive(const QString &folder, const QString &fileName)
{
    // The earlier folder is released first, so every failure below leaves dbfFolder empty.
    m_extracted.reset();
    m_copied.reset();
    m_dbfFolder.clear();
    const QString name = QFileInfo(fileName).fileName().toUpper();
    const QString path = FindFileNoCase(folder, QFileInfo(fileName).fileName());
    if (path.isEmpty()) {
        showError(kUnpackFailed, QStringLiteral("import.unpack.failed"));
        return false;
    }
    const QFileInfo source(path);
    const UnfinishedCopy current{source.absoluteFilePath(), source.size(), source.lastModified(), QString()};
    // The backup is skipped only when the same path, with unchanged size and modification time,
    // was copied before and that copy still exists.
    const bool copied = m_unfinishedCopy.source == current.source && m_unfinishedCopy.size == current.size &&
                        m_unfinishedCopy.modified == current.modified &&
                        QFileInfo::exists(m_unfinishedCopy.copy);
    if (!copied) {
        m_unfinishedCopy = current;
        // The record is cleared only if the backup itself fails. Later failures, including a
        // declined question, keep it, so retrying the unchanged file reuses the copy.
        if (!BackupArchiveCopy(name, path, &m_unfinishedCopy.copy)) {
            m_unfinishedCopy = UnfinishedCopy();
            return false;
        }
    }
    ZipReader reader;
    auto extracted = std::make_unique<ExtractedFolder>();
    const QString parent = m_tempFolder.isEmpty() ? QDir::tempPath() : m_tempFolder;
    // The result is not checked; a parent that cannot be made shows up as an extraction failure.
    makeSharedPath(parent);
    bool ok = reader.open(path);
    if (ok) {
        // Basic-report archives always travel encrypted, every entry; one open entry is enough
        // for anybody to have replaced that table.
        if (!reader.areAllEntriesEncrypted() && name.startsWith(QLatin1Char('R'))) {
            const Message question{QStringLiteral("import.unpack.nopassword"), MessageKind::Warning, QString(),
                                   kNoPasswordQuestion, Buttons::YesNo};
            if (dialogs().show(question) != Answer::Yes)
                return false;
        }
        // A password is passed only when some entry is encrypted, and it is derived from the
        // upper-cased file name.
        ok = reader.extractAll(parent, reader.isAnyEntryEncrypted() ? ArchivePassword(name) : QString(), *extracted);
    }
    if (!ok) {
        // Running out of room is reported apart from a damaged archive, whose reader error is
        // appended to the message.
        if (reader.failedForRoom())
            showError(diskFullMessage(parent), QStringLiteral("import.unpack.diskFull"));
        else
            showError(kUnpackFailed + QStringLiteral("\r\n") + reader.errorString(), QStringLiteral("import.unpack.failed"));
        return false;
    }
    // The extraction folder is owned by the module only after a full success.
    m_extracted = std::move(extracted);
    m_dbfFolder = m_extracted->path();
    m_unfinishedCopy = UnfinishedCopy();
    return true;
}

QString TdtmUnArchZq::UnpackedListFile() const
{
    // Only the bare file name is returned; an empty dbfFolder or a missing list file gives an
    // empty string.
    const QString path = FindFileNoCase(m_dbfFolder, MemberFileName(wczytPlik.FileName, QStringLiteral("X")));
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

namespace {

// The part of an exchange file's stem that all files of one dispatch share.
QString sharedBase(const QString &fileName)
{
    // "PRBN0412.DBF" gives "0412", "PRBZE0412.DBF" gives "0412" and "A0412.DBF" gives "0412". PRBN
    // is tested first because it also starts with PRB.
    const QString stem = QFileInfo(fileName).fileName().section(QLatin1Char('.'), 0, 0).toUpper();
    if (stem.startsWith(QLatin1String("PRBN")))
        return stem.mid(4);
    if (stem.startsWith(QLatin1String("PRB")))
        return stem.mid(5);
    return stem.mid(1);
}

} // namespace

bool TdtmUnArchZq::TakeSingleFile(const QString &folder, const QString &fileName)
{
    m_extracted.reset();
    m_copied.reset();
    m_dbfFolder.clear();
    // The parent folder is chosen the same way as for unpacking.
    const QString parent = m_tempFolder.isEmpty() ? QDir::tempPath() : m_tempFolder;
    makeSharedPath(parent);
    auto copy = std::make_unique<PrivateFolder>(QDir(parent).filePath(QStringLiteral("import-XXXXXX")));
    // isValid is false when the private folder could not be made under the parent.
    if (!copy->isValid()) {
        showError(QStringLiteral("Nie udało się założyć katalogu tymczasowego - (") + parent + QStringLiteral(")."),
                  QStringLiteral("import.copy.folder"));
        return false;
    }
    // The chosen file, its memo file and the tables of the same dispatch beside it; the source
    // folder (a diskette, a shared folder) is only read.
    const QString base = sharedBase(fileName);
    bool found = false;
    // Only DBF and DBT files with the chosen file's base are copied. Choosing A0412.DBF also takes
    // B0412.DBF and A0412.DBT, but not A0413.DBF.
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files)) {
        const QString suffix = info.suffix().toUpper();
        if ((suffix != QLatin1String("DBF") && suffix != QLatin1String("DBT")) || sharedBase(info.fileName()) != base)
            continue;
        // A symbolic link, or any failed copy, stops the whole step with dbfFolder left empty.
        if (info.isSymLink() || !QFile::copy(info.filePath(), QDir(copy->path()).filePath(info.fileName()))) {
            showError(QStringLiteral("Nie udało się skopiować pliku - \"") + info.filePath() + QStringLiteral("\"."),
                      QStringLiteral("import.copy.file"));
            return false;
        }
        // The chosen file counts as found only if it was among those copied, so a chosen file that
        // is not DBF or DBT ends in "not found".
        if (info.fileName().compare(QFileInfo(fileName).fileName(), Qt::CaseInsensitive) == 0)
            found = true;
    }
    if (!found) {
        showError(QStringLiteral("Nie znaleziono pliku - \"") + fileName + QStringLiteral("\"."),
                  QStringLiteral("import.copy.file"));
        return false;
    }
    m_copied = std::move(copy);
    m_dbfFolder = m_copied->path();
    return true;
}

QString TdtmUnArchZq::ReportKindFromFileLetter(const QString &fileName)
{
    // "PRBZE01.DBF" gives "PRBZ", "PRBZF01.DBF" gives "PRBZF", and any other PRB name gives an
    // empty kind.
    const QString n = QFileInfo(fileName).fileName().toUpper();
    if (n.isEmpty())
        return {};
    if (n.startsWith(QLatin1String("PRB"))) {
        if (n.startsWith(QLatin1String("PRBN")))
            return QStringLiteral("PRBN");
        if (n.startsWith(QLatin1String("PRBZE")))
            return QStringLiteral("PRBZ");
        for (const char *k : {"PRBZF", "PRBZK", "PRBZP"})
            if (n.startsWith(QLatin1String(k)))
                return QLatin1String(k);
        return {};
    }
    // Other names are keyed by their first letter: "B0412.ZIP" gives "RB30", while an unlisted
    // letter gives the empty default of value().
    static const QHash<QChar, QString> kinds = {
        {'A', "ZPW"}, {'B', "RB30"}, {'C', "RB33"}, {'D', "D"},    {'E', "RB50"}, {'F', "F"},
        {'G', "RB31"}, {'K', "ZKZ"}, {'L', "RBZZ"}, {'N', "N"},    {'O', "BILJ"}, {'P', "P"},
        {'S', "RB32"}, {'U', "U"},   {'W', "W"},    {'Z', "Z"},
    };
    return kinds.value(n.at(0));
}

namespace {

QString canonicalDatabaseName(const QSqlDatabase &db)
{
    const QString name = db.databaseName();
    // canonicalFilePath is empty for a name that is not an existing file, such as a server
    // database name, so the raw name is compared instead.
    const QString canonical = QFileInfo(name).canonicalFilePath();
    return canonical.isEmpty() ? name : canonical;
}

QString hostOf(const QSqlDatabase &db)
{
    const QString host = db.hostName().trimmed().toLower();
    return host.isEmpty() || host == QLatin1String("127.0.0.1") ? QStringLiteral("localhost") : host;
}

} // namespace

bool TdtmUnArchZq::BufferIsMainDatabase() const
{
    // Sharing one connection name means sharing one handle, whatever the settings say.
    if (m_buffer.connectionName() == m_main.connectionName())
        return true;
    if (m_buffer.driverName() != m_main.driverName())
        return false;
    const QString name = canonicalDatabaseName(m_buffer);
    // An empty or in-memory name is never treated as the main database.
    if (name.isEmpty() || name == QLatin1String(":memory:"))
        return false;
    // The name, the host and the port must all match.
    return name == canonicalDatabaseName(m_main) && hostOf(m_buffer) == hostOf(m_main) && m_buffer.port() == m_main.port();
}

bool TdtmUnArchZq::RefuseMainAsBuffer()
{
    // True means the import must stop; the message is shown only in that case.
    if (!BufferIsMainDatabase())
        return false;
    showError(kBufferIsMain, QStringLiteral("import.buffer.main"));
    return true;
}

void TdtmUnArchZq::EmptyBufferTables()
{
    // Never the main database's tables, whatever connection the module was given.
    if (BufferIsMainDatabase())
        return;
    static const char *tables[] = {"ZqSPRAWOZD", "ZqSPRAWPLAN", "ZqSPRAWAKT", "ZqBLEDY", "ZqOBS",   "ZqDOP",
                                   "ZqD2",       "ZqW2",        "ZqF2",       "ZqZ2",    "ZqZ2KZ",  "ZqZ2PW",
                                   "ZqN2",       "ZqP2",        "ZqU2",       "ZqRB30",  "ZqRB31",  "ZqRB32",
                                   "ZqRB33",     "ZqRB50",      "ZqRBZZ",     "ZqPRBN",  "ZqPRBZE", "ZqPRBZF",
                                   "ZqPRBZK",    "ZqPRBZP",     "ZqBILJ",     "ZqBILPOZ", "ZqUWAGI", "ZqD2SUM",
                                   "ZqW2SUM"};
    // All deletions run in one transaction committed after the last table.
    Transaction t(m_buffer);
    for (const char *table : tables)
        execSql(m_buffer, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    t.commit();
}

void TdtmUnArchZq::DetermineArchiveClass()
{
    ArchiveClass = 0;
    // Only the first report by IDSPRAW decides the class; an empty buffer leaves 0.
    SqlQuery q(m_buffer, QStringLiteral("SELECT TYPSPR FROM ZqSPRAWOZD ORDER BY IDSPRAW"));
    q.exec();
    if (!q.next())
        return;
    const QString k = q.string(QStringLiteral("TYPSPR"));
    // The tests run in this order and the first matching one wins, so a kind passing several tests
    // takes the earliest class.
    if (IsRb50Kind(k))
        ArchiveClass = 2;
    else if (IsDebtKind(k))
        ArchiveClass = 3;
    else if (IsBalanceKind(k))
        ArchiveClass = 4;
    else if (IsBasicReportKind(k))
        ArchiveClass = 1;
}

bool TdtmUnArchZq::KindBelongsToArchiveClass(const QString &kind) const
{
    // Class 4 and class 0 accept no kind.
    switch (ArchiveClass) {
    case 1:
        return IsRb3xKind(kind);
    case 2:
        return IsRb50Kind(kind);
    case 3:
        return IsDebtKind(kind);
    default:
        return false;
    }
}

void TdtmUnArchZq::addEvent(const QString &typSpr, const QString &opis, const QList<QVariantMap> &details)
{
    ImportEvent e;
    // Numbering continues from the last event, starting at 1; earlier events are not cleared here.
    e.idZd = events.isEmpty() ? 1 : events.last().idZd + 1;
    e.typSpr = typSpr;
    e.opis = opis;
    e.details = details;
    events.append(e);
}

QList<QVariantMap> TdtmUnArchZq::BufferReports() const
{
    QHash<QString, QString> kindNames;
    {
        // Kind names are read from the main database once per call and reused for every row.
        SqlQuery k(m_main, QStringLiteral("SELECT TYPSPR, NAZWAS FROM S_TYPSPR"));
        k.exec();
        while (k.next())
            kindNames.insert(k.string(QStringLiteral("TYPSPR")), k.string(QStringLiteral("NAZWAS")));
    }
    QList<QVariantMap> list;
    SqlQuery q(m_buffer, QStringLiteral("SELECT * FROM ZqSPRAWOZD ORDER BY IDSPRAW"));
    q.exec();
    while (q.next()) {
        // With MatchedOnly set, reports whose ID_Zq is not positive are left out of the list.
        if (MatchedOnly && q.integer(QStringLiteral("ID_Zq")) <= 0)
            continue;
        QVariantMap row;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i).toUpper(), rec.value(i));
        const QString kind = q.string(QStringLiteral("TYPSPR"));
        QString typ1 = kindNames.value(kind);
        const int podtyp = q.integer(QStringLiteral("PODTYP"));
        // A positive PODTYP appends details from the first matching plan row: " S-<VAL1> D-<DZIAL>
        // R-<ROZDZIAL>" for Rb3x kinds, " Część: <VAL1>" for the others.
        if (podtyp > 0) {
            SqlQuery p(m_buffer, QStringLiteral("SELECT VAL1, DZIAL, ROZDZIAL FROM ZqSPRAWPLAN WHERE PODTYP= :P"));
            p.setParam(QStringLiteral("P"), podtyp);
            p.exec();
            if (p.next()) {
                if (IsRb3xKind(kind))
                    typ1 += QStringLiteral(" S-") + p.string(QStringLiteral("VAL1")) + QStringLiteral(" D-") +
                            p.string(QStringLiteral("DZIAL")) + QStringLiteral(" R-") + p.string(QStringLiteral("ROZDZIAL"));
                else
                    typ1 += QStringLiteral(" Część: ") + p.string(QStringLiteral("VAL1"));
            }
        }
        row.insert(QStringLiteral("TYP1"), typ1);
        // The unit's name comes from the main database for the report's unit, year and period;
        // with no such row it is empty.
        SqlQuery n(m_main, QStringLiteral("SELECT NAZWA FROM ZqOBS WHERE ID_Zq= :ID AND ROK= :ROK AND OKRES= :OKRES"));
        n.setParam(QStringLiteral("ID"), q.integer(QStringLiteral("ID_Zq")));
        n.setParam(QStringLiteral("ROK"), q.string(QStringLiteral("ROK")));
        n.setParam(QStringLiteral("OKRES"), q.string(QStringLiteral("OKRES")));
        n.exec();
        row.insert(QStringLiteral("NAZWA_WOM"), n.next() ? n.string(QStringLiteral("NAZWA")) : QString());
        list.append(row);
    }
    return list;
}

qint64 ChapterControlNumber(const QString &dzial, const QString &rozdzial, const QStringList &paragraphs)
{
    // Text is trimmed first; anything that does not parse as a whole number counts 0.
    auto whole = [](const QString &text) -> qint64 {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        return ok ? v : 0;
    };
    // For DZIAL "750", ROZDZIAL "75023" and paragraphs "4010", " 4110 " and "x", the sum is 750 +
    // 75023 + 4010 + 4110 + 0 = 83893.
    qint64 sum = whole(dzial) + whole(rozdzial);
    for (const QString &p : paragraphs)
        sum += whole(p);
    return sum;
}

} // namespace pellar
