/*
 * Checks an exchange ZIP archive and keeps a readable log of what it found. CheckFile unpacks the
 * archive into a fresh folder, first without a password and then with ArchivePassword. It reads
 * the units (J), report headers (X) and plan (Q) dBASE members and logs each unit and report,
 * while filling m_units and m_reports. CheckStamp can then compare a stamp typed from a printout
 * with a listed report's STAMP. SaveLog writes m_log, the state every step appends to. Failures
 * add the fixed failure block, and the unpacked files are dropped whenever CheckFile returns, so
 * only the rows read into memory remain.
 */
#include "exchange/dmKontrZip.h"

#include "core/StampCod.h"
#include "exchange/ExchangeNames.h"
#include "platform/base/Dialogs.h"
#include "platform/base/SharedFolder.h"
#include "platform/data/SqlQuery.h"
#include "platform/exchange/DbfReader.h"
#include "shell/FolderHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace pellar {

namespace {

// failureBlock(n) starts at the n-th entry, counting from 1, so the closing marker line always
// ends the log.
const QStringList kFailureBlock = {
    QStringLiteral(" Nieudana próba analizy zbioru . Możliwa przyczyna: niepoprawna lub "),
    QStringLiteral(" niezgodna z nazwą zawartość zbioru. Wybrany zbiór"),
    QStringLiteral(" NIE ZAWIERAŁ POPRAWNYCH sprawozdań! Wybierz ponownie właściwy plik z dyskietki "),
    QStringLiteral(" lub wygeneruj nowy (poprawny) w programie Harlomix.  Sprawdź czy wszystkie"),
    QStringLiteral(" sprawozdania, które chcesz wysłać, są zatwierdzone. Następnie wykonaj czynności:"),
    QStringLiteral(" zakładka \"Wczytywanie/eksport danych\" przyciski \"Wyslij na dyskietce\","),
    QStringLiteral(" a następnie  \"Zbuduj zestaw na dysk."),
    QStringLiteral(" "),
    QStringLiteral("------ Koniec analizy ------ "),
};

// dBASE decimals become an integer when they have no scale and text otherwise, so compareValues
// can sort whole-number key columns as numbers and toString works on the rest.
QVariant plainValue(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<DbfDecimal>()) {
        const DbfDecimal d = v.value<DbfDecimal>();
        if (d.scale() == 0)
            return d.units();
        return d.toString();
    }
    return v;
}

// The rows of a dBASE file by column name; false when it cannot be read.
bool readTable(const QString &path, QList<QHash<QString, QVariant>> &rows)
{
    // An empty path counts as unreadable, like a file that fails to open.
    if (path.isEmpty())
        return false;
    DbfReader reader;
    if (!reader.open(path))
        return false;
    QList<DbfRecord> records;
    if (!reader.readAll(records))
        return false;
    for (const DbfRecord &record : std::as_const(records)) {
        QHash<QString, QVariant> row;
        for (int i = 0; i < reader.layout().size(); ++i)
            row.insert(reader.layout()[i].name.toUpper(), plainValue(record.values.value(i)));
        rows << row;
    }
    return true;
}

// The comparison is numeric when both sides convert to integers: "9" against "10" gives -1, where
// a text comparison would put "10" first. Otherwise it falls back to a case-sensitive text
// comparison.
int compareValues(const QVariant &a, const QVariant &b)
{
    bool okA = false, okB = false;
    const qint64 na = a.toLongLong(&okA);
    const qint64 nb = b.toLongLong(&okB);
    if (okA && okB)
        return na < nb ? -1 : (na > nb ? 1 : 0);
    return QString::compare(a.toString(), b.toString());
}

// Dates and date-times are printed as yyyy-MM-dd; any other value is logged as its plain text.
QString dateText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

} // namespace

QString ArchiveKindLine(const QString &kind)
{
    static const QHash<QString, QString> lines = {
        {"D", "  Sprawozdanie: o dochodach Zq "},
        {"W", "  Sprawozdanie: o wydatkach Zq "},
        {"F", "  Sprawozdanie: o nadyżce/deficycie Zq "},
        {"Z", "  Sprawozdanie: o zobowiązaniach Zq "},
        {"N", "  Sprawozdanie: o należnościach Zq "},
        {"P", "  Sprawozdanie: o wykonaniu dochodów podatkowych Zq "},
        {"U", "  Sprawozdanie: wniosek o subwencję Zq "},
        {"RB30", "  Sprawozdanie: z wykonania planów finans. zakładów budżetowych Zq "},
        {"RB31", "  Sprawozdanie: z wykonania planów finans. gospod. pomocniczych Zq "},
        {"RB32", "  Sprawozdanie z wykonania planów finans. środków specjalnych Zq "},
        {"RB33", "  Sprawozdanie z wykonania planów finans. funduszy celowych bez os. prawnej Zq "},
        {"RB50", "  Sprawozdanie Rb-50 Zq "},
        {"RBZZ", "  Sprawozdanie Rb-27ZZ Zq "},
        {"PRBN", "  Sprawozdanie o stanie należności (BP) Zq "},
        {"PRBZ", "  Sprawozdanie o stanie zobowiązań wg tytułów dłużnych, gwarancji i poręczeń (BP) Zq "},
    };
    // Kinds missing from the table give an empty string, and CheckFile then writes no kind line
    // for that report.
    return lines.value(kind);
}

TdtmKontrZip::TdtmKontrZip(const QSqlDatabase &db, const QString &tempFolder, const QString &wk,
                           const QString &pk, const QString &gk)
    : m_db(db), m_tempFolder(tempFolder), m_wk(wk), m_pk(pk), m_gk(gk)
{
}

TdtmKontrZip::~TdtmKontrZip() = default;

void TdtmKontrZip::logStart(const QDateTime &now)
{
    m_log << QStringLiteral("==== Kontrola zawartości pliku ZIP: ") +
                 now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" ====");
}

void TdtmKontrZip::logNoFile()
{
    m_log << QStringLiteral("===Nie wybrano pliku do analizy===");
}

void TdtmKontrZip::logAnotherFile()
{
    m_log << QStringLiteral("==================================");
}

void TdtmKontrZip::logEnd()
{
    m_log << QStringLiteral("------ Koniec analizy ------ ");
}

void TdtmKontrZip::failureBlock(int fromLine)
{
    // fromLine is 1-based: failureBlock(4) skips the first three lines and starts at index 3.
    for (int i = fromLine - 1; i < kFailureBlock.size(); ++i)
        m_log << kFailureBlock[i];
}

// Returns false so that callers can write "return fail();" after the box and the failure block.
bool TdtmKontrZip::fail()
{
    showError(kCheckFailedBox, QStringLiteral("archiveCheck.failed"));
    failureBlock();
    return false;
}

bool TdtmKontrZip::CheckFile(const QString &path)
{
    // Everything is read into memory; the unpacked files go when the check ends, whatever way.
    struct Cleanup
    {
        // Holds a reference to m_folder, so the destructor below reaches the folder moved in later
        // on every return path, including one left by an exception.
        std::unique_ptr<ExtractedFolder> &folder;
        ~Cleanup() { folder.reset(); }
    } cleanup{m_folder};
    // Earlier results are cleared first, so a failed check never leaves the previous archive's
    // units or reports behind.
    m_saveEnabled = false;
    m_units.clear();
    m_reports.clear();
    m_folder.reset();

    // The archive is unpacked into a fresh folder of its own, never over other files.
    m_log << QStringLiteral("  Czyszczenie katalogu tymczasowego ");
    // An empty temp folder setting falls back to the system temporary directory.
    const QString parent = m_tempFolder.isEmpty() ? QDir::tempPath() : m_tempFolder;
    makeSharedPath(parent);

    m_log << QStringLiteral("  Proba otwarcia pliku zip bez podania hasła");
    ZipReader reader;
    auto folder = std::make_unique<ExtractedFolder>();
    bool opened = reader.open(path);
    bool unpacked = false;
    // The plain attempt is made only when no entry is encrypted; an archive with any encrypted
    // entry goes straight to the password attempt.
    if (opened && reader.entryCount() > 0 && !reader.isAnyEntryEncrypted())
        unpacked = reader.extractAll(parent, QString(), *folder);
    if (unpacked) {
        m_log << QStringLiteral("  UWAGA! Plik nie jest chroniony hasłem");
    } else {
        m_log << QStringLiteral("    Plik nie został rozpakowany");
        m_log << QStringLiteral("  Proba otwarcia pliku zip z podaniem hasła.");
        // The password attempt also needs an opened, non-empty archive, so an unreadable or empty
        // file fails both attempts and ends in fail().
        if (opened && reader.entryCount() > 0 && reader.isAnyEntryEncrypted())
            unpacked = reader.extractAll(parent, ArchivePassword(path), *folder);
        if (!unpacked) {
            m_log << QStringLiteral("    Plik nie został rozpakowany");
            return fail();
        }
        // An archive with an open entry among encrypted ones is not protected either.
        m_log << (reader.areAllEntriesEncrypted() ? QStringLiteral("    Plik został rozpakowany po podaniu prawidłowego hasła")
                                                  : QStringLiteral("  UWAGA! Plik nie jest chroniony hasłem"));
    }
    // From here on saving the log is enabled, even if reading the members fails later.
    m_folder = std::move(folder);
    m_saveEnabled = true;

    const QString name = QFileInfo(path).fileName();
    // Each member's name is derived from the archive's own file name and a letter: J for units, X
    // for headers, Q for plan lines.
    const QString unitsFile = m_folder->filePath(MemberFileName(name, QStringLiteral("J")));
    const QString headersFile = m_folder->filePath(MemberFileName(name, QStringLiteral("X")));
    const QString planFile = m_folder->filePath(MemberFileName(name, QStringLiteral("Q")));

    // Units
    if (!readTable(unitsFile, m_units))
        return fail();
    // The sort is stable, so units with equal ROK, OKRES, WK, PK and GK keep their file order;
    // numeric keys are ordered as numbers.
    std::stable_sort(m_units.begin(), m_units.end(), [](const auto &a, const auto &b) {
        for (const char *key : {"ROK", "OKRES", "WK", "PK", "GK"}) {
            const int c = compareValues(a.value(QLatin1String(key)), b.value(QLatin1String(key)));
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    for (const auto &unit : std::as_const(m_units)) {
        m_log << QStringLiteral(" ");
        // Codes are compared as text with the current unit's codes; any one that differs adds the
        // warning before the unit's lines.
        if (unit.value(QStringLiteral("WK")).toString() != m_wk ||
            unit.value(QStringLiteral("PK")).toString() != m_pk ||
            unit.value(QStringLiteral("GK")).toString() != m_gk) {
            m_log << QStringLiteral(" !!!UWAGA Plik nie jest zgodny z aktualną bazą programu!");
            m_log << QStringLiteral(" ");
        }
        m_log << QStringLiteral("  Rok i kwartał: ") + unit.value(QStringLiteral("ROK")).toString() +
                     QStringLiteral("-") + unit.value(QStringLiteral("OKRES")).toString();
        m_log << QStringLiteral(" ");
        m_log << QStringLiteral("  Nazwa Zq: ") + unit.value(QStringLiteral("NAZWA")).toString();
        m_log << QStringLiteral("    Powiat: ") + unit.value(QStringLiteral("POWIAT")).toString();
        m_log << QStringLiteral("    Województwo: ") + unit.value(QStringLiteral("WOJEWODZTW")).toString();
    }

    // Reports
    QList<QHash<QString, QVariant>> headers;
    QList<QHash<QString, QVariant>> plan;
    if (!readTable(headersFile, headers))
        return fail();
    // The plan file is optional: when it cannot be read, plan stays empty and every report keeps
    // its short name.
    readTable(planFile, plan);
    // A readable headers file with no rows gets its own message, plus the failure block from its
    // fourth line, because the log has just written its own first sentence.
    if (headers.isEmpty()) {
        showError(kCheckNoReportsBox, QStringLiteral("archiveCheck.noReports"));
        m_log << QStringLiteral(
            " Wybrany zbiór NIE ZAWIERAŁ sprawozdań! Wybierz ponownie właściwy plik z dyskietki ");
        failureBlock(4);
        return false;
    }
    QHash<QString, QString> kindNames;
    // Kind names come from S_TYPSPR in the database; an exception from the query ends the check
    // like an unreadable member.
    try {
        SqlQuery k(m_db, QStringLiteral("SELECT TYPSPR, NAZWAS FROM S_TYPSPR"));
        k.exec();
        while (k.next())
            kindNames.insert(k.string(QStringLiteral("TYPSPR")), k.string(QStringLiteral("NAZWAS")));
    } catch (const std::exception &) {
        return fail();
    }
    // Sorting on ROK, OKRES, ID_WOM, TYPSPR and WERSJA puts headers of the same kind next to each
    // other, so the repeat test below only needs the previous header.
    std::stable_sort(headers.begin(), headers.end(), [](const auto &a, const auto &b) {
        for (const char *key : {"ROK", "OKRES", "ID_WOM", "TYPSPR", "WERSJA"}) {
            const int c = compareValues(a.value(QLatin1String(key)), b.value(QLatin1String(key)));
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    const QHash<QString, QVariant> *previous = nullptr;
    for (const auto &header : std::as_const(headers)) {
        ArchiveReport report;
        report.fields = header;
        const QString kind = header.value(QStringLiteral("TYPSPR")).toString();
        report.nazwaS = kindNames.value(kind);
        report.nazwaFull = report.nazwaS;
        const qint64 podtyp = header.value(QStringLiteral("PODTYP")).toLongLong();
        // Only a positive PODTYP looks for a plan line, and the first plan row with the same
        // PODTYP decides the long name.
        if (podtyp > 0) {
            for (const auto &p : std::as_const(plan)) {
                if (p.value(QStringLiteral("PODTYP")).toLongLong() != podtyp)
                    continue;
                // RB3x kinds add the S-, D- and R- parts. Example: short name "N", VAL1 "1", DZIAL
                // "600", ROZDZIAL "60016" gives "N S-1 D-600 R-60016". Other kinds add " Część: "
                // and VAL1.
                if (kind.startsWith(QLatin1String("RB3")))
                    report.nazwaFull = report.nazwaS + QStringLiteral(" S-") +
                                       p.value(QStringLiteral("VAL1")).toString() + QStringLiteral(" D-") +
                                       p.value(QStringLiteral("DZIAL")).toString() + QStringLiteral(" R-") +
                                       p.value(QStringLiteral("ROZDZIAL")).toString();
                else
                    report.nazwaFull = report.nazwaS + QStringLiteral(" Część: ") +
                                       p.value(QStringLiteral("VAL1")).toString();
                break;
            }
        }
        // The unit's name is looked up by ID_ZQ in the units read above; it is empty when that
        // unit is not in the file.
        const QString unit = unitName(header.value(QStringLiteral("ID_ZQ")));
        m_log << QStringLiteral(" ");
        const QString kindLine = ArchiveKindLine(kind);
        if (!kindLine.isEmpty())
            m_log << kindLine + unit;
        m_log << QStringLiteral("    Data sprawozdania: ") +
                     dateText(header.value(QStringLiteral("DAT_SKW")));
        // A header counts as repeated when the header just before it in sorted order has the same
        // TYPSPR, PODTYP and ID_ZQ. Each repeat logs the warning and shows the box again.
        if (previous && previous->value(QStringLiteral("TYPSPR")) == header.value(QStringLiteral("TYPSPR")) &&
            compareValues(previous->value(QStringLiteral("PODTYP")),
                          header.value(QStringLiteral("PODTYP"))) == 0 &&
            compareValues(previous->value(QStringLiteral("ID_ZQ")), header.value(QStringLiteral("ID_ZQ"))) ==
                0) {
            m_log << QStringLiteral(
                "!!!    UWAGA!! Powtórzone sprawozdanie. Dane nie będą poprawnie importowane w RIO.");
            showError(kCheckRepeatedBox, QStringLiteral("archiveCheck.repeated"));
        }
        m_reports << report;
        // previous points into headers, which the loop does not change, so the pointer stays valid
        // until the next pass.
        previous = &header;
    }
    return true;
}

QString TdtmKontrZip::unitName(const QVariant &idZq) const
{
    for (const auto &unit : m_units)
        if (compareValues(unit.value(QStringLiteral("ID_ZQ")), idZq) == 0)
            return unit.value(QStringLiteral("NAZWA")).toString();
    return {};
}

bool TdtmKontrZip::CheckStamp(int row, const QString &typed)
{
    // A row outside the listed reports returns false without any message or log line.
    if (row < 0 || row >= m_reports.size())
        return false;
    const ArchiveReport &report = m_reports[row];
    const QString stamp = report.text(QStringLiteral("STAMP"));
    QString year, period, kind;
    int version = -1, unit = -1;
    DecodeStamp(stamp, year, period, kind, version, unit);
    QString list;
    // Each part of the decoded stamp that disagrees with the report's own columns is added to the
    // message; for example, a wrong year and version give " rok wersja ".
    if (year != report.text(QStringLiteral("ROK")))
        list += QStringLiteral(" rok ");
    if (period != report.text(QStringLiteral("OKRES")))
        list += QStringLiteral("kwartal ");
    if (kind != report.text(QStringLiteral("TYPSPR")))
        list += QStringLiteral("typ spr. ");
    if (version != report.value(QStringLiteral("WERSJA")).toInt())
        list += QStringLiteral("wersja ");
    if (unit != report.value(QStringLiteral("ID_ZQ")).toInt())
        list += QStringLiteral("ID zq ");
    if (!list.isEmpty()) {
        showError(QStringLiteral("Błąd - nieprawidłowy znacznik (") + list + QStringLiteral(")"),
                  QStringLiteral("archiveCheck.badStamp"));
        return false;
    }
    // The typed text must match the stored stamp exactly, letter case included, which is why the
    // log asks the operator to check upper and lower case.
    if (typed != stamp) {
        showError(kStampWrongBox, QStringLiteral("archiveCheck.stampWrong"));
        m_log
            << QStringLiteral("  ")
            << QStringLiteral("      Znacznik nie jest poprawny. Sprawdź, czy dokładnie przepisano znacznik")
            << QStringLiteral("      (szczególnie DUŻE i małe litery ze znacznika na wydruku sprawozdania) ")
            << QStringLiteral("      i spróbuj ponownie.");
        return false;
    }
    showInformation(QStringLiteral("Znacznik poprawny"), QStringLiteral("archiveCheck.stampRight"));
    m_log << QStringLiteral(" ") << report.nazwaS << QStringLiteral("      Znacznik zweryfikowany: ") + typed;
    return true;
}

QString TdtmKontrZip::ProposedLogName(const QString &archivePath)
{
    const QString name = QFileInfo(archivePath).fileName();
    // The last four characters are dropped: "abc.zip" gives "Info-abc", and a name of four
    // characters or fewer gives just "Info-".
    return QStringLiteral("Info-") + name.left(qMax(0, name.size() - 4));
}

bool TdtmKontrZip::SaveLog(const QString &path) const
{
    // The file is written through SharedSaveFile and kept only if commit() succeeds; a failed open
    // or commit returns false.
    SharedSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString &line : m_log)
        out << line << '\n';
    out.flush();
    if (!file.commit())
        return false;
    return true;
}

} // namespace pellar
