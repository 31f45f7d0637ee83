/*
 * Builds and sends a dispatch of approved reports of one period. Inside one read-only transaction
 * it reads the units and reports the mode selects and fills in-memory exchange tables keyed by
 * content letter. It then writes those tables to files in a private working folder and packs them
 * into a password-protected archive, or leaves the debt DBF files loose. The files go to the
 * caller's delivery function, and only after a successful delivery is the event recorded and each
 * report still unchanged since the reading marked as sent. Finally a copy without a password goes
 * to the archive folder, and the debt subclass changes only the naming.
 */
#include "exchange/dmArchZq.h"

#include "common/FileCopy.h"
#include "platform/base/Dialogs.h"
#include "platform/base/PolishOrder.h"
#include "platform/base/SharedFolder.h"
#include "platform/data/RecordStamp.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/data/WriteOutcome.h"
#include "shell/WizardDrafts.h"
#include "shell/AppConfig.h"
#include "shell/FolderHelpers.h"
#include "shell/PeriodHelpers.h"
#include "shell/UserRights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include <stdexcept>

#include <unistd.h>

namespace pellar {

namespace {

const QString kCopyFailed = QStringLiteral("Kopiowanie pliku do katalogu:\r%1\rnie powiodło się!");
const QString kNoRight = QStringLiteral("Nie posiadasz uprawnień do wysyłki sprawozdań.");

// Selection texts by mode; values always go in parameters.
const QString kUnitsRepeat = QStringLiteral(
    "SELECT J.* FROM ZqOBS J WHERE J.ROK= :ROK AND J.OKRES= :OKRES AND J.OKRES2= :OKRES2 AND EXISTS "
    "(SELECT * FROM ZDARZSPR ZS, ZqSPRAWOZD S WHERE ZS.IDSPRAW= S.IDSPRAW AND ZS.ID_ZD= :ID_ZD "
    "AND J.ID_Wom=S.ID_Wom AND J.ID_Zq=S.ID_Zq) ORDER BY J.WK, J.PK, J.GK, J.GT, J.ID_Zq");
// Units having at least one report of the period marked for transfer (PRZEKAZ='1'), ordered by
// territorial codes and then by unit id.
const QString kUnitsAll = QStringLiteral(
    "SELECT J.* FROM ZqOBS J WHERE J.ROK= :ROK AND J.OKRES= :OKRES AND J.OKRES2= :OKRES2 AND EXISTS "
    "(SELECT * FROM ZqSPRAWAKT SA WHERE SA.ROK= :ROK AND SA.OKRES= :OKRES AND SA.OKRES2= :OKRES2 "
    "AND J.ID_Wom=SA.ID_Wom AND J.ID_Zq=SA.ID_Zq AND SA.PRZEKAZ='1') ORDER BY J.WK, J.PK, J.GK, J.GT, "
    "J.ID_Zq");
// Same as kUnitsAll but limited to units having a transfer-marked report that still has no sending
// date.
const QString kUnitsNotSent = QStringLiteral(
    "SELECT J.* FROM ZqOBS J WHERE J.ROK= :ROK AND J.OKRES= :OKRES AND J.OKRES2= :OKRES2 AND EXISTS "
    "(SELECT * FROM ZqSPRAWOZD S, ZqSPRAWAKT SA WHERE SA.ROK= :ROK AND SA.OKRES= :OKRES AND SA.OKRES2= "
    ":OKRES2 "
    "AND S.IDSPRAW=SA.IDSPRAW AND S.DATAWYSLANIA IS NULL AND J.ID_Wom=SA.ID_Wom AND J.ID_Zq=SA.ID_Zq "
    "AND SA.PRZEKAZ='1') ORDER BY J.WK, J.PK, J.GK, J.GT, J.ID_Zq");

// The repeat text takes every report linked to event ID_ZD, transfer mark or not; %1 is
// kUnitCondition or nothing and sits before AND EXISTS.
const QString kReportsRepeat = QStringLiteral(
    "SELECT S.* FROM ZqSPRAWOZD S WHERE S.ROK= :ROK AND S.OKRES= :OKRES AND S.OKRES2= :OKRES2 %1"
    "AND EXISTS (SELECT * FROM ZDARZSPR ZS WHERE ZS.IDSPRAW= S.IDSPRAW AND ZS.ID_ZD= :ID_ZD) "
    "ORDER BY S.ID_Zq, S.TYPSPR, S.PODTYP, S.WERSJA");
// %1 sits directly before ORDER BY, which is why kUnitCondition ends in a space.
const QString kReportsAll = QStringLiteral(
    "SELECT S.* FROM ZqSPRAWOZD S, ZqSPRAWAKT SA WHERE S.ROK= :ROK AND S.OKRES= :OKRES AND S.OKRES2= :OKRES2 "
    "AND S.IDSPRAW=SA.IDSPRAW AND SA.PRZEKAZ='1' %1ORDER BY S.ID_Zq, S.TYPSPR, S.PODTYP, S.WERSJA");
const QString kReportsNotSent = QStringLiteral(
    "SELECT S.* FROM ZqSPRAWOZD S, ZqSPRAWAKT SA WHERE S.ROK= :ROK AND S.OKRES= :OKRES AND S.OKRES2= :OKRES2 "
    "AND S.IDSPRAW=SA.IDSPRAW AND SA.PRZEKAZ='1' AND S.DATAWYSLANIA IS NULL %1"
    "ORDER BY S.ID_Zq, S.TYPSPR, S.PODTYP, S.WERSJA");
// Once this is inserted, ID_Wom and ID_Zq must both be bound.
const QString kUnitCondition = QStringLiteral("AND S.ID_Wom= :ID_Wom AND S.ID_Zq=:ID_Zq ");

// %1 receives only the fixed condition texts written in exportReport.
const QString kErrorCount =
    QStringLiteral("SELECT COUNT(*) FROM ZqBLEDY WHERE IDSPRAW=:IDSPRAW AND PRZEKAZ='1' AND %1");

// A row of a query as the layout's values.
QVariant readValue(SqlQuery &q, const ExchangeColumn &c)
{
    // This composite source is read before the field check and joins two columns into one text.
    if (c.source == QLatin1String("PAR+PAR4"))
        return QVariant(q.string(QStringLiteral("PAR")) + q.string(QStringLiteral("PAR4")));
    // A field the query lacks, or SQL NULL, gives a null QVariant whatever the column type.
    if (!q.hasField(c.source) || q.isNull(c.source))
        return {};
    switch (c.type) {
    case 'C':
    case 'M':
        return q.string(c.source);
    case 'L':
        // Logical columns are true only for "T", in any case and after trimming.
        return q.string(c.source).trimmed().toUpper() == QLatin1String("T");
    case 'D': {
        // The back end may return a date as a QDate, a date-time or text; each reading is tried in
        // turn, and one that none of them can read gives null.
        const QVariant v = q.value(c.source);
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate();
        const QDateTime dt = q.dateTime(c.source);
        if (dt.isValid())
            return dt.date();
        const QDate d = q.date(c.source);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case 'N':
        // Two decimals go as exact decimal text, other positive counts are rounded through a
        // double (1.5 with 3 decimals gives "1.500"), and zero decimals give a 64-bit integer.
        if (c.decimals == 2)
            return q.decimalText(c.source);
        if (c.decimals > 0)
            return QString::number(q.real(c.source), 'f', c.decimals);
        return q.int64(c.source);
    }
    // An unknown type letter gives null.
    return {};
}

// One value per layout column in layout order, so indexes from columnIndex address the row.
QVariantList readRow(SqlQuery &q, const ExchangeLayout &layout)
{
    QVariantList row;
    row.reserve(layout.columns.size());
    for (const ExchangeColumn &c : layout.columns)
        row.append(readValue(q, c));
    return row;
}

// Executes q and copies every row; names are upper-cased so that RowSet::column, which upper-cases
// its argument, finds them.
RowSet readRowSet(SqlQuery &q)
{
    RowSet set;
    q.exec();
    bool first = true;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        if (first) {
            for (int i = 0; i < rec.count(); ++i)
                set.columns << rec.fieldName(i).toUpper();
            first = false;
        }
        QVariantList row;
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        set.rows << row;
    }
    // With no rows the names still come from the query's record, so column lookups on an empty set
    // resolve the same way.
    if (first) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            set.columns << rec.fieldName(i).toUpper();
    }
    return set;
}

// Case-insensitive match on the layout's column names; -1 when the name is absent.
int columnIndex(const ExchangeLayout &layout, const QString &name)
{
    for (int i = 0; i < layout.columns.size(); ++i)
        if (layout.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The report tables a kind writes, by exchange content.
QList<std::pair<QString, QString>> rowTablesOf(const QString &kind)
{
    // Per report kind, the content letters and the row tables read by IDSPRAW. An unlisted kind
    // gives an empty list, so only its header, remarks and errors are packed; BILJ and BILL both
    // fill content O from ZqBILJ.
    static const QHash<QString, QList<std::pair<QString, QString>>> map = {
        {"D", {{"D", "ZqD2"}}},
        {"W", {{"W", "ZqW2"}}},
        {"F", {{"F", "ZqF2"}}},
        {"Z", {{"Z", "ZqZ2"}, {"K", "ZqZ2KZ"}, {"A", "ZqZ2PW"}}},
        {"N", {{"N", "ZqN2"}}},
        {"P", {{"P", "ZqP2"}}},
        {"U", {{"U", "ZqU2"}}},
        {"RB30", {{"B", "ZqRB30"}}},
        {"RB31", {{"G", "ZqRB31"}}},
        {"RB32", {{"S", "ZqRB32"}}},
        {"RB33", {{"C", "ZqRB33"}}},
        {"RB50", {{"E", "ZqRB50"}}},
        {"RBZZ", {{"L", "ZqRBZZ"}}},
        {"BILJ", {{"O", "ZqBILJ"}}},
        {"BILL", {{"O", "ZqBILJ"}}},
        {"PRBN", {{"PRBN", "ZqPRBN"}}},
        {"PRBZ", {{"PRBZE", "ZqPRBZE"}, {"PRBZF", "ZqPRBZF"}, {"PRBZK", "ZqPRBZK"}, {"PRBZP", "ZqPRBZP"}}},
    };
    return map.value(kind);
}

} // namespace

// The upper-cased name's index among the upper-cased columns, or -1.
int RowSet::column(const QString &name) const
{
    return int(columns.indexOf(name.toUpper()));
}

// Null for an unknown column or a row out of range; a row shorter than the column list also gives
// null through QList::value.
QVariant RowSet::value(int row, const QString &name) const
{
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row].value(c);
}

// The event's comment text; for example 5 and 2 give "Eksport sprawozdań. Wysłano 5, spr. nie
// zatw. 2.".
QString ExportComment(int exported, int unapproved)
{
    return QStringLiteral("Eksport sprawozdań. Wysłano %1, spr. nie zatw. %2.").arg(exported).arg(unapproved);
}

// A report as the dispatch packed it: what the recording checks is still so.
struct PackedReport
{
    int idSpraw = 0;
    QDateTime lastModify;
    QDate closed;
    // Trimmed here and compared trimmed at recording, so differences in padding are not read as a
    // change.
    QString controlStamp;
    // True when the report had no sending date at the reading; only such reports get DATAWYSLANIA
    // when the dispatch is recorded.
    bool unsent = false;
    QString label; // "D" (wersja 0) jednostki ...
};

// State of one Dispatch call, passed by reference through exportUnit, exportReport,
// writeAndDeliver and recordDispatch; a fresh one per call, so nothing carries over between
// dispatches.
struct TdtmArchZq::Run
{
    DispatchMode mode = DispatchMode::All;
    ArchiveKind kind = ArchiveKind::Basic;
    int idZd = 0;
    int eventId = 0;
    // The export moment with milliseconds cut, used for the sending dates in the files,
    // DATAWYSLANIA and the event's DATA and TSTAMP.
    QDateTime now;
    int exported = 0;
    int unapproved = 0;
    // Keyed by content letter; each entry points at its exchange layout and collects rows in
    // reading order.
    QHash<QString, ExchangeTable> tables;
    // Balance position ids already packed, so a position shared by every unit (ID_Zq = 0) goes
    // into M only once.
    QSet<qint64> positions;
    QString baseName;
    QString unitName;
    // Reports in packing order, checked one by one in recordDispatch.
    QList<PackedReport> packed;
};

TdtmArchZq::TdtmArchZq(const QSqlDatabase &db, const ArchivePlace &place, const QString &womRegon)
    : TdtmArchZq(db, place, womRegon, false)
{
}

// The folders start as the configured temp and archive paths; setFolders can replace both.
TdtmArchZq::TdtmArchZq(const QSqlDatabase &db, const ArchivePlace &place, const QString &womRegon, bool debt)
    : m_db(db), m_place(place), m_womRegon(womRegon), m_debt(debt), m_tempFolder(appConfig().PathTemp),
      m_archiveFolder(appConfig().PathArch)
{
}

TdtmArchZq::~TdtmArchZq() = default;

void TdtmArchZq::setFolders(const QString &tempFolder, const QString &archiveFolder)
{
    m_tempFolder = tempFolder;
    m_archiveFolder = archiveFolder;
}

// Binds only the period parameters the statement names, so one helper serves every text here.
static void bindPeriod(SqlQuery &q, const ArchivePlace &place)
{
    if (q.hasParam(QStringLiteral("ROK")))
        q.setParam(QStringLiteral("ROK"), place.rok);
    if (q.hasParam(QStringLiteral("OKRES")))
        q.setParam(QStringLiteral("OKRES"), place.okres);
    if (q.hasParam(QStringLiteral("OKRES2")))
        q.setParam(QStringLiteral("OKRES2"), place.okres2);
}

// Events of the period whose type belongs to the archive kind, oldest first; a debt module always
// asks for the DebtZip type.
RowSet TdtmArchZq::SelectExportEvents(ArchiveKind kind)
{
    SqlQuery q(
        m_db, QStringLiteral("SELECT ID_ZD, DATA, KOMENTARZ FROM ZDARZEN Z WHERE ROK= :ROK AND OKRES= :OKRES "
                             "AND OKRES2= :OKRES2 AND TYP= :TYP ORDER BY DATA, ID_ZD"));
    bindPeriod(q, m_place);
    q.setParam(QStringLiteral("TYP"), EventType(m_debt ? ArchiveKind::DebtZip : kind));
    return readRowSet(q);
}

RowSet TdtmArchZq::EventReports(int idZd)
{
    SqlQuery q(
        m_db,
        QStringLiteral(
            "SELECT J.NAZWA AS NAZWA, S.TYPSPR AS TYPSPR, T.NAZWA AS NAZWA_1, S.WERSJA AS WERSJA, "
            "S.DAT_SKW AS DAT_SKW FROM ZDARZSPR ZS, ZqSPRAWOZD S, ZqOBS J, S_TYPSPR T "
            "WHERE ZS.ID_ZD=:ID_ZD AND S.IDSPRAW=ZS.IDSPRAW AND J.ROK=S.ROK AND J.OKRES=S.OKRES "
            "AND J.OKRES2=S.OKRES2 AND J.ID_Zq=S.ID_Zq AND S.TYPSPR=T.TYPSPR ORDER BY J.NAZWA, S.TYPSPR"));
    q.setParam(QStringLiteral("ID_ZD"), idZd);
    RowSet set = readRowSet(q);
    // The units by name as the alphabet has it; the kinds stay in their order within a unit.
    const int name = set.column(QStringLiteral("NAZWA"));
    // Sorted again after the SQL ordering so that Polish alphabetical order applies to the unit
    // names.
    sortByPolishName(set.rows, [name](const QVariantList &row) { return row.value(name).toString(); });
    return set;
}

// Repeat and NotSent have their own texts; every other mode, OneUnit included, uses kUnitsAll.
QString TdtmArchZq::unitsSql(DispatchMode mode) const
{
    switch (mode) {
    case DispatchMode::Repeat:
        return kUnitsRepeat;
    case DispatchMode::NotSent:
        return kUnitsNotSent;
    default:
        return kUnitsAll;
    }
}

QString TdtmArchZq::unitReportsSql(DispatchMode mode) const
{
    switch (mode) {
    case DispatchMode::Repeat:
        return kReportsRepeat;
    case DispatchMode::NotSent:
        return kReportsNotSent;
    default:
        return kReportsAll;
    }
}

// ID_ZD is bound only when the text names it, which among these texts is the Repeat one.
RowSet TdtmArchZq::SelectExportUnits(DispatchMode mode, int idZd)
{
    SqlQuery q(m_db, unitsSql(mode));
    bindPeriod(q, m_place);
    if (q.hasParam(QStringLiteral("ID_ZD")))
        q.setParam(QStringLiteral("ID_ZD"), idZd);
    return readRowSet(q);
}

RowSet TdtmArchZq::UnitReports(DispatchMode mode, ArchiveKind kind, int idZq, int idZd)
{
    return SelectPreviewReports(mode, kind, idZq, idZd, false);
}

// Reports of the mode as the preview lists them, filtered to the archive kind (DebtZip kinds for a
// debt module) and, with approvedOnly, to closed ones. Each row gains two columns, TYP1 and
// NAZWA_ZQ.
RowSet TdtmArchZq::SelectPreviewReports(DispatchMode mode, ArchiveKind kind, int idZq, int idZd,
                                        bool approvedOnly)
{
    // An idZq of 0 or less lists the reports of every unit; a positive one adds the unit condition
    // with m_place.idWom.
    const bool bound = idZq > 0;
    SqlQuery q(m_db, unitReportsSql(mode).arg(bound ? kUnitCondition : QString()));
    bindPeriod(q, m_place);
    if (q.hasParam(QStringLiteral("ID_ZD")))
        q.setParam(QStringLiteral("ID_ZD"), idZd);
    if (bound) {
        q.setParam(QStringLiteral("ID_Wom"), m_place.idWom);
        q.setParam(QStringLiteral("ID_Zq"), idZq);
    }
    RowSet all = readRowSet(q);
    RowSet out;
    out.columns = all.columns;
    out.columns << QStringLiteral("TYP1") << QStringLiteral("NAZWA_ZQ");
    const int kindColumn = all.column(QStringLiteral("TYPSPR"));
    const int closedColumn = all.column(QStringLiteral("DATAZAK"));
    // Names for the list: the kind's short name with its plan entry, and the unit's name.
    QHash<QString, QString> kindNames;
    {
        // The kinds' short names are read once per call, not once per row.
        SqlQuery k(m_db, QStringLiteral("SELECT TYPSPR, NAZWAS FROM S_TYPSPR"));
        k.exec();
        while (k.next())
            kindNames.insert(k.string(QStringLiteral("TYPSPR")), k.string(QStringLiteral("NAZWAS")));
    }
    for (const QVariantList &row : std::as_const(all.rows)) {
        const QString reportKind = row.value(kindColumn).toString();
        const ArchiveKind filterKind = m_debt ? ArchiveKind::DebtZip : kind;
        if (!KindBelongsToArchive(filterKind, reportKind))
            continue;
        if (approvedOnly && row.value(closedColumn).isNull())
            continue;
        QVariantList extended = row;
        QString typ1 = kindNames.value(reportKind);
        // A positive subtype appends its plan details, giving section, division and chapter for
        // RB3* kinds and the part otherwise; a subtype missing from the plan leaves the short name
        // alone.
        const int podtyp = row.value(all.column(QStringLiteral("PODTYP"))).toInt();
        if (podtyp > 0) {
            // One query per row that has a subtype, and only the first plan row of that PODTYP is
            // used.
            SqlQuery p(m_db,
                       QStringLiteral("SELECT VAL1, DZIAL, ROZDZIAL FROM ZqSPRAWPLAN WHERE PODTYP=:PODTYP"));
            p.setParam(QStringLiteral("PODTYP"), podtyp);
            p.exec();
            if (p.next()) {
                if (reportKind.startsWith(QLatin1String("RB3")))
                    typ1 += QStringLiteral(" S-") + p.string(QStringLiteral("VAL1")) + QStringLiteral(" D-") +
                            p.string(QStringLiteral("DZIAL")) + QStringLiteral(" R-") +
                            p.string(QStringLiteral("ROZDZIAL"));
                else
                    typ1 += QStringLiteral(" Część: ") + p.string(QStringLiteral("VAL1"));
            }
        }
        // The unit's name costs a further query per row through unitField.
        extended << typ1
                 << unitField(row.value(all.column(QStringLiteral("ID_ZQ"))).toInt(),
                              QStringLiteral("NAZWA"));
        out.rows << extended;
    }
    return out;
}

// One column of the unit's ZqOBS row in m_place's period; empty when there is no such row.
QString TdtmArchZq::unitField(int idZq, const QString &field)
{
    SqlQuery q(m_db, QStringLiteral("SELECT * FROM ZqOBS WHERE ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2 "
                                    "AND ID_Zq=:ID_Zq"));
    bindPeriod(q, m_place);
    q.setParam(QStringLiteral("ID_Zq"), idZq);
    q.exec();
    return q.next() ? q.string(field) : QString();
}

// An id of zero or less names the archive of the whole period, and a positive id adds that unit's
// REGON and REGON_2.
QString TdtmArchZq::baseNameFor(int oneUnitIdZq)
{
    if (oneUnitIdZq <= 0)
        return pellar::ArchiveBaseName(m_place);
    return pellar::ArchiveBaseName(m_place, unitField(oneUnitIdZq, QStringLiteral("REGON")),
                                   unitField(oneUnitIdZq, QStringLiteral("REGON_2")));
}

QString TdtmArchZq::ArchiveBaseName(int oneUnitIdZq)
{
    return baseNameFor(oneUnitIdZq);
}

QString TdtmArchZq::ArchiveFileName(ArchiveKind kind, int oneUnitIdZq)
{
    return pellar::ArchiveFileName(kind, baseNameFor(oneUnitIdZq));
}

TdtmArch_ZNZq::TdtmArch_ZNZq(const QSqlDatabase &db, const ArchivePlace &place, const QString &womRegon)
    : TdtmArchZq(db, place, womRegon, true)
{
}

// Also stores the name's REGON validity in m_regonPoprawny, overwriting it on every call.
QString TdtmArch_ZNZq::baseNameFor(int oneUnitIdZq)
{
    const bool oneUnit = oneUnitIdZq > 0;
    const DebtBaseName name = ZnArchiveBaseName(
        m_place, m_womRegon, oneUnit, oneUnit ? unitField(oneUnitIdZq, QStringLiteral("REGON")) : QString(),
        oneUnit ? unitField(oneUnitIdZq, QStringLiteral("REGON_2")) : QString());
    m_regonPoprawny = name.regonPoprawny;
    return name.name;
}

QString TdtmArch_ZNZq::ArchiveFileName(ArchiveKind kind, int oneUnitIdZq)
{
    const QString base = baseNameFor(oneUnitIdZq);
    return ZnArchiveFileName(kind, base);
}

// ---------------------------------------------------------------------------------------------

void TdtmArchZq::appendRows(Run &run, const QString &content, const QString &table, int idSpraw)
{
    // Dispatch creates each content's table with its layout before any reading, so the layout
    // dereferenced below is set.
    ExchangeTable &target = run.tables[content];
    // The table name comes only from rowTablesOf's fixed list, so it is formatted into the text
    // while IDSPRAW is bound.
    SqlQuery q(m_db, QStringLiteral("SELECT * FROM %1 WHERE IDSPRAW= :IDSPRAW ORDER BY IDD").arg(table));
    q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    q.exec();
    while (q.next())
        target.rows.append(readRow(q, *target.layout));
}

// Packs one report header. An unapproved one (no DATAZAK) is only counted. An approved one is
// remembered for recording and adds its header row to X, its rows per rowTablesOf, the BILJ
// remarks to T and its transfer-marked errors to Y.
void TdtmArchZq::exportReport(Run &run, SqlQuery &header, bool &exportedAny, QVariantList &lastHeader)
{
    const int idSpraw = header.integer(QStringLiteral("IDSPRAW"));
    if (header.isNull(QStringLiteral("DATAZAK"))) {
        ++run.unapproved;
        return;
    }
    const bool unsent = header.isNull(QStringLiteral("DATAWYSLANIA"));
    // Recorded only after the delivery, and only while the version is still as packed here.
    run.packed.append(PackedReport{idSpraw, header.dateTime(QStringLiteral("LASTMODIFY")),
                                   header.date(QStringLiteral("DATAZAK")),
                                   header.string(QStringLiteral("STAMP")).trimmed(), unsent,
                                   QStringLiteral("\"%1\" (wersja %2) jednostki %3")
                                       .arg(header.string(QStringLiteral("TYPSPR")).trimmed())
                                       .arg(header.integer(QStringLiteral("WERSJA")))
                                       .arg(run.unitName)});

    // Header row; the sending date is the moment of the export when the header has none.
    ExchangeTable &x = run.tables[QStringLiteral("X")];
    QVariantList row = readRow(header, *x.layout);
    // An unsent report goes out with the export date in DATAWYSLAN, although the database gets its
    // date only at recording.
    if (unsent)
        row[columnIndex(*x.layout, QStringLiteral("DATAWYSLAN"))] = run.now.date();
    // Counts the report's transfer-marked errors under a condition; COUNTB counts types B and K
    // together, while COUNTI counts K alone.
    auto countAt = [&](const QString &condition) {
        SqlQuery c(m_db, kErrorCount.arg(condition));
        c.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        c.exec();
        return c.next() ? c.value(0).toLongLong() : qint64(0);
    };
    row[columnIndex(*x.layout, QStringLiteral("COUNTB"))] = countAt(QStringLiteral("(TYP='B' OR TYP='K')"));
    row[columnIndex(*x.layout, QStringLiteral("COUNTO"))] = countAt(QStringLiteral("TYP='O'"));
    row[columnIndex(*x.layout, QStringLiteral("COUNTI"))] = countAt(QStringLiteral("TYP='K'"));
    x.rows.append(row);
    // Kept for exportUnit, which binds the balance positions' unit and period from the last packed
    // header.
    lastHeader = row;

    const QString kind = header.string(QStringLiteral("TYPSPR"));
    for (const auto &[content, table] : rowTablesOf(kind))
        appendRows(run, content, table, idSpraw);
    if (kind == QLatin1String("BILJ")) {
        ExchangeTable &t = run.tables[QStringLiteral("T")];
        SqlQuery r(m_db, QStringLiteral("SELECT * FROM ZqUWAGI WHERE IDSPRAW= :IDSPRAW ORDER BY IDD"));
        r.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        r.exec();
        const int idu = columnIndex(*t.layout, QStringLiteral("IDU"));
        while (r.next()) {
            QVariantList remark = readRow(r, *t.layout);
            // The remark id is zeroed in the packed copy only.
            remark[idu] = 0;
            t.rows.append(remark);
        }
    }
    ExchangeTable &y = run.tables[QStringLiteral("Y")];
    SqlQuery e(m_db,
               QStringLiteral("SELECT * FROM ZqBLEDY WHERE IDSPRAW= :IDSPRAW AND PRZEKAZ='1' ORDER BY IDBL"));
    e.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    e.exec();
    while (e.next())
        y.rows.append(readRow(e, *y.layout));

    ++run.exported;
    exportedAny = true;
}

// Packs one unit. Its matching reports come first, and only when at least one was packed does it
// add the unit's ZqOBS row, one register row and its plan rows. For balance sheets outside the
// debt module it also adds the balance positions.
void TdtmArchZq::exportUnit(Run &run, const RowSet &units, int unitRow)
{
    const int idZq = units.value(unitRow, QStringLiteral("ID_ZQ")).toInt();
    const int idWom = units.value(unitRow, QStringLiteral("ID_WOM")).toInt();
    run.unitName = units.value(unitRow, QStringLiteral("NAZWA")).toString().trimmed();
    // The same mode text as the unit list, narrowed to this unit, so the headers follow the unit
    // selection's rules.
    SqlQuery header(m_db, unitReportsSql(run.mode).arg(kUnitCondition));
    bindPeriod(header, m_place);
    if (header.hasParam(QStringLiteral("ID_ZD")))
        header.setParam(QStringLiteral("ID_ZD"), run.idZd);
    header.setParam(QStringLiteral("ID_Wom"), idWom);
    header.setParam(QStringLiteral("ID_Zq"), idZq);
    header.exec();
    bool exportedAny = false;
    QVariantList lastHeader;
    // A debt module filters by the DebtZip kinds whatever run.kind is.
    const ArchiveKind filterKind = m_debt ? ArchiveKind::DebtZip : run.kind;
    while (header.next()) {
        if (!KindBelongsToArchive(filterKind, header.string(QStringLiteral("TYPSPR"))))
            continue;
        exportReport(run, header, exportedAny, lastHeader);
    }
    if (!exportedAny)
        return;

    auto appendAll = [&](const QString &content, SqlQuery &q) {
        ExchangeTable &t = run.tables[content];
        q.exec();
        while (q.next())
            t.rows.append(readRow(q, *t.layout));
    };
    SqlQuery j(m_db, QStringLiteral("SELECT * FROM ZqOBS WHERE ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2 "
                                    "AND ID_Zq=:ID_Zq"));
    bindPeriod(j, m_place);
    j.setParam(QStringLiteral("ID_Zq"), idZq);
    appendAll(QStringLiteral("J"), j);

    // The register row valid at the period's end; a unit without one sends its latest row.
    {
        const QDate end = PeriodLastDay(m_place.rok, m_place.okres);
        SqlQuery i(m_db, QStringLiteral("SELECT * FROM ZqDOP WHERE ID_Wom= :ID_Wom AND ID_Zq=:ID_Zq "
                                        "ORDER BY DPOCZ DESC, HISTORIA DESC"));
        i.setParam(QStringLiteral("ID_Wom"), idWom);
        i.setParam(QStringLiteral("ID_Zq"), idZq);
        i.exec();
        ExchangeTable &t = run.tables[QStringLiteral("I")];
        QVariantList chosen;
        QVariantList latest;
        while (i.next()) {
            // Rows with an empty EDYCJA are left out of both choices.
            if (i.string(QStringLiteral("EDYCJA")).isEmpty())
                continue;
            // Rows come newest DPOCZ first, so the first usable row is the latest one.
            if (latest.isEmpty())
                latest = readRow(i, *t.layout);
            const QDate from = i.date(QStringLiteral("DPOCZ"));
            const QDate to = i.date(QStringLiteral("DKON"));
            // A missing bound counts as open; with a period ending 2024-03-31, a row from
            // 2024-01-01 with no DKON is chosen over an older row that ended 2023-12-31.
            if ((!from.isValid() || from <= end) && (!to.isValid() || to >= end)) {
                chosen = readRow(i, *t.layout);
                break;
            }
        }
        if (chosen.isEmpty())
            chosen = latest;
        if (!chosen.isEmpty())
            t.rows.append(chosen);
    }

    // The plan's period column is KWARTAL, bound from the OKRES parameter.
    SqlQuery plan(m_db, QStringLiteral("SELECT * FROM ZqSPRAWPLAN WHERE ID_Wom= :ID_Wom AND ID_Zq=:ID_Zq AND "
                                       "ROK=:ROK AND KWARTAL=:OKRES AND OKRES2=:OKRES2 ORDER BY PODTYP"));
    bindPeriod(plan, m_place);
    plan.setParam(QStringLiteral("ID_Wom"), idWom);
    plan.setParam(QStringLiteral("ID_Zq"), idZq);
    appendAll(QStringLiteral("Q"), plan);

    if (run.kind == ArchiveKind::Balance && !m_debt) {
        ExchangeTable &m = run.tables[QStringLiteral("M")];
        const ExchangeLayout &x = *run.tables[QStringLiteral("X")].layout;
        SqlQuery p(m_db, QStringLiteral(
                             "SELECT * FROM ZqBILPOZ WHERE ID_Wom= :ID_Wom AND ROK=:ROK AND OKRES=:OKRES "
                             "AND OKRES2=:OKRES2 AND ((ID_Zq = 0) OR (ID_Zq =:ID_Zq)) ORDER BY ID_BILPOZ"));
        // Bound from the last packed header, not from m_place; rows with ID_Zq 0 belong to every
        // unit and are deduplicated through run.positions.
        p.setParam(QStringLiteral("ID_Wom"), lastHeader.value(columnIndex(x, QStringLiteral("ID_WOM"))));
        p.setParam(QStringLiteral("ROK"), lastHeader.value(columnIndex(x, QStringLiteral("ROK"))));
        p.setParam(QStringLiteral("OKRES"), lastHeader.value(columnIndex(x, QStringLiteral("OKRES"))));
        p.setParam(QStringLiteral("OKRES2"), lastHeader.value(columnIndex(x, QStringLiteral("OKRES2"))));
        p.setParam(QStringLiteral("ID_Zq"), idZq);
        p.exec();
        while (p.next()) {
            const qint64 id = p.int64(QStringLiteral("ID_BILPOZ"));
            if (run.positions.contains(id))
                continue;
            run.positions.insert(id);
            m.rows.append(readRow(p, *m.layout));
        }
    }
}

// Runs one dispatch. The checks come first, then the tables are prepared and everything is read in
// one transaction. Files are written and delivered outside it, and the result tells whether the
// dispatch was delivered and recorded.
DispatchResult TdtmArchZq::Dispatch(DispatchMode mode, ArchiveKind kind, int oneUnitIdZq, int idZd,
                                    const DispatchDelivery &deliver)
{
    DispatchResult result;
    // The right is checked only when m_checkRight is set.
    if (m_checkRight && !HasRight(m_db, kRightsGroup, kRightDispatch)) {
        showError(kNoRight, QStringLiteral("export.noRight"));
        return result;
    }
    // A debt module forces a debt kind; a basic module given a debt kind returns a not-ok,
    // undelivered result without a message.
    if (m_debt && !isDebtKind(kind))
        kind = ArchiveKind::DebtZip;
    if (!m_debt && isDebtKind(kind)) // the public-debt pair has a module of its own
        return result;
    Run run;
    run.mode = mode;
    run.kind = kind;
    run.idZd = idZd;
    // Whole seconds: the moment is written to both back ends and into the files.
    run.now = QDateTime::currentDateTime();
    run.now = run.now.addMSecs(-run.now.time().msec());
    try {
        // Every file of the kind gets a table. The extra contents are filled by exportUnit and
        // exportReport even where the kind writes no file for them.
        for (const ExchangeFile &file : ArchiveFiles(kind))
            run.tables.insert(file.content, ExchangeTable{&exchangeLayout(file.content), {}});
        for (const char *extra : {"X", "Q", "J", "I", "Y"})
            if (!run.tables.contains(QLatin1String(extra)))
                run.tables.insert(QLatin1String(extra),
                                  ExchangeTable{&exchangeLayout(QLatin1String(extra)), {}});
        // Debt kinds also get the debt row tables of rowTablesOf; insert replaces any entry of the
        // same letter.
        if (kind == ArchiveKind::DebtDbf || kind == ArchiveKind::DebtZip)
            for (const char *extra : {"PRBN", "PRBZE", "PRBZF", "PRBZK", "PRBZP"})
                run.tables.insert(QLatin1String(extra),
                                  ExchangeTable{&exchangeLayout(QLatin1String(extra)), {}});

        {
            // One consistent reading of everything packed; it writes nothing and ends before the
            // files are written, so nothing of the database stays held during the delivery.
            Transaction reading(m_db);
            // OneUnit reads the All list and filters it by id, so a unit without transfer-marked
            // reports is not dispatched.
            const RowSet units =
                SelectExportUnits(mode == DispatchMode::OneUnit ? DispatchMode::All : mode, idZd);
            for (int i = 0; i < units.size(); ++i) {
                if (mode == DispatchMode::OneUnit &&
                    units.value(i, QStringLiteral("ID_ZQ")).toInt() != oneUnitIdZq)
                    continue;
                exportUnit(run, units, i);
            }
            ExchangeTable &conf = run.tables[QStringLiteral("CONF")];
            // Configuration rows are packed only when CONF's entry has a layout, that is when one
            // of the kind's files carries CONF.
            if (conf.layout) {
                // A wizard's note names a computer and a process of this installation: it stays here.
                SqlQuery c(m_db, QStringLiteral("SELECT * FROM CONF WHERE KOD IS NULL OR KOD <> :DRAFT ORDER BY IDPAR"));
                c.setParam(QStringLiteral("DRAFT"), kDraftNoteKod);
                c.exec();
                while (c.next())
                    conf.rows.append(readRow(c, *conf.layout));
            }
            // The rollback ends a transaction that only held the reading together.
            reading.rollback();
        }
        result.exported = run.exported;
        result.unapproved = run.unapproved;
        // The name is made after the reading; in the debt module this also refreshes
        // m_regonPoprawny.
        run.baseName = baseNameFor(mode == DispatchMode::OneUnit ? oneUnitIdZq : 0);
        if (!writeAndDeliver(run, result, deliver))
            return result; // nothing of this dispatch stays
        result.eventId = run.eventId;
        // A dispatch that was delivered but whose records failed stays not ok, while still
        // reporting delivered and the archive name.
        result.ok = result.recorded == WriteOutcome::Done;
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("export.database"));
        result.ok = false;
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()), QStringLiteral("export.failure"));
        result.ok = false;
    }
    return result;
}

bool TdtmArchZq::CopyExportFile(const QString &sourcePath, const QString &targetFolder)
{
    const QString name = QFileInfo(sourcePath).fileName();
    // The export's copy: in blocks under a progress window, keeping the file's date; a missing
    // folder is made only when the operator agrees.
    TCopyFile copy;
    copy.setProgress(true);
    copy.setShowFileNames(false);
    copy.setMovefile(false);
    copy.setTransferTimeDate(true);
    copy.setCaption(QStringLiteral("Kopiowanie pliku ") + name);
    copy.setCopyFrom(sourcePath);
    copy.setCopyTo(QDir(targetFolder).filePath(name));
    // On success nothing is shown; the caller gets true.
    if (copy.Execute())
        return true;
    // A refused folder has said "Proces zaniechany" already; that is no failure of the copy.
    // Why it failed follows the sentence: a full disk, a folder that cannot be made.
    if (copy.lastResult() != TCopyFile::Result::Abandoned) {
        QString text = kCopyFailed.arg(QDir::toNativeSeparators(targetFolder));
        if (!copy.errorString().isEmpty())
            text += QStringLiteral("\r\n") + copy.errorString();
        showError(text, QStringLiteral("export.copyFailed"));
    }
    return false;
}

namespace {

// Working folders are children of the temp root named from this pattern, and each holds the lock
// below while its dispatch runs.
const QString kDispatchFolderPattern = QStringLiteral("wysylka-*");
const QString kDispatchLockName = QStringLiteral(".wysylka.lock");

// A dispatch killed on its way leaves its working folder behind; the next one of this user
// removes every such folder of his whose dispatch no longer runs (a running one, here or on
// another computer, holds its lock). Another user's folder, or a link, is not touched.
void removeAbandonedDispatchFolders(const QString &tempRoot)
{
    const QFileInfoList folders =
        QDir(tempRoot).entryInfoList({kDispatchFolderPattern}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        // Only folders owned by the effective user, and never links, are considered.
        if (folder.isSymLink() || folder.ownerId() != ::geteuid())
            continue;
        {
            QLockFile lock(QDir(folder.filePath()).filePath(kDispatchLockName));
            lock.setStaleLockTime(0);
            // tryLock(0) does not wait: a folder whose lock is held is skipped. The lock is
            // released as the block ends, before the removal.
            if (!lock.tryLock(0))
                continue;
        }
        removeOwnFolder(folder.filePath());
    }
}

// %1 is the report's label and %2 the author and time of the change.
const QString kChangedMeanwhile = QStringLiteral(
    "Sprawozdanie %1 zostało w trakcie wysyłki zmienione %2. Wysłano je z danymi sprzed tej zmiany, dlatego "
    "nie zostało oznaczone jako wysłane; należy wysłać je ponownie.");
const QString kApprovalChangedMeanwhile =
    QStringLiteral("Zatwierdzenie sprawozdania %1 zostało w trakcie wysyłki zmienione. Wysłano je z danymi "
                   "sprzed tej zmiany, dlatego nie zostało oznaczone jako wysłane; należy wysłać je ponownie.");
const QString kDeletedMeanwhile = QStringLiteral(
    "Sprawozdanie %1 zostało w trakcie wysyłki usunięte. Wysłano je z danymi sprzed usunięcia; nie zostało "
    "zapisane w wysyłce.");

} // namespace

// Records a delivered dispatch in one transaction. It inserts the event, then checks each packed
// report against the database, dates it if it was unsent and links it to the event.
// commitAndReadBack then says whether the commit took effect.
void TdtmArchZq::recordDispatch(Run &run, DispatchResult &result)
{
    try {
        Transaction tx(m_db);
        run.eventId = int(
            insertReturningKey(m_db, QStringLiteral("ZDARZEN"), QStringLiteral("ID_ZD"),
                               {{QStringLiteral("TYP"), EventType(run.kind)},
                                {QStringLiteral("ROK"), m_place.rok},
                                {QStringLiteral("OKRES"), m_place.okres},
                                {QStringLiteral("OKRES2"), m_place.okres2},
                                {QStringLiteral("DATA"), run.now},
                                {QStringLiteral("TSTAMP"), run.now},
                                {QStringLiteral("KOMENTARZ"), ExportComment(run.exported, run.unapproved)}}));
        // The others are recorded: what went is what they hold. A version that moved since the
        // reading went with its earlier figures and stays unsent, so the next dispatch takes it.
        for (const PackedReport &p : run.packed) {
            SqlQuery now(m_db, QStringLiteral("SELECT LASTMODIFY, OPERATOR, DATAZAK, STAMP FROM ZqSPRAWOZD "
                                              "WHERE IDSPRAW= :IDSPRAW"));
            now.setParam(QStringLiteral("IDSPRAW"), p.idSpraw);
            now.exec();
            // A report deleted since the reading is only mentioned, and the loop goes on with the
            // others.
            if (!now.next()) {
                result.changedMeanwhile << kDeletedMeanwhile.arg(p.label);
                continue;
            }
            const QDateTime lastModify = now.dateTime(QStringLiteral("LASTMODIFY"));
            // A newer LASTMODIFY means the figures changed since packing; the change's author and
            // time go into the message.
            if (!sameStamp(lastModify, p.lastModify)) {
                result.changedMeanwhile << kChangedMeanwhile.arg(
                    p.label, stampAuthorText({lastModify, now.string(QStringLiteral("OPERATOR"))}));
                continue;
            }
            // An approval date or control stamp that differs from the packed one means the
            // approval changed since the reading.
            if (now.date(QStringLiteral("DATAZAK")) != p.closed ||
                now.string(QStringLiteral("STAMP")).trimmed() != p.controlStamp) {
                result.changedMeanwhile << kApprovalChangedMeanwhile.arg(p.label);
                continue;
            }
            if (p.unsent) {
                // Another dispatch may have dated it meanwhile: its date stays.
                SqlQuery u(m_db, QStringLiteral("UPDATE ZqSPRAWOZD SET DATAWYSLANIA= :DATAWYSLANIA "
                                                "WHERE IDSPRAW= :IDSPRAW AND DATAWYSLANIA IS NULL"));
                u.setParam(QStringLiteral("DATAWYSLANIA"), run.now);
                u.setParam(QStringLiteral("IDSPRAW"), p.idSpraw);
                u.exec();
            }
            // Every report that is still as packed is linked to the event, whether or not it
            // needed dating.
            SqlQuery z(m_db,
                       QStringLiteral("INSERT INTO ZDARZSPR (ID_ZD, IDSPRAW) VALUES (:ID_ZD, :IDSPRAW)"));
            z.setParam(QStringLiteral("ID_ZD"), run.eventId);
            z.setParam(QStringLiteral("IDSPRAW"), p.idSpraw);
            z.exec();
        }
        const int eventId = run.eventId;
        // The read-back counts the event row to tell whether the commit really took effect.
        result.recorded = commitAndReadBack(
            tx,
            [this, eventId] {
                SqlQuery q(m_db, QStringLiteral("SELECT COUNT(*) FROM ZDARZEN WHERE ID_ZD= :ID_ZD"));
                q.setParam(QStringLiteral("ID_ZD"), eventId);
                return countOf(q) > 0;
            },
            &result.recordReason);
    } catch (const DatabaseError &e) {
        // Refused before its commit: rolled back, nothing of the records stays.
        result.recorded = WriteOutcome::NotDone;
        result.recordReason = e.operatorMessage();
    }
    // Without confirmed records no event id is reported.
    if (result.recorded != WriteOutcome::Done)
        run.eventId = 0;
}

// Returns false only when there was no delivery function or it refused the files. Failures to
// write or pack throw to Dispatch.
bool TdtmArchZq::writeAndDeliver(Run &run, DispatchResult &result, const DispatchDelivery &deliver)
{
    const QString tempRoot = m_tempFolder.isEmpty() ? QDir::tempPath() : m_tempFolder;
    makeSharedPath(tempRoot);
    // Cleaning runs before this dispatch makes its own folder, so only earlier folders are
    // examined.
    removeAbandonedDispatchFolders(tempRoot);
    // The XXXXXX template makes the folder's name unique.
    const PrivateFolder privateDir(QDir(tempRoot).filePath(QStringLiteral("wysylka-XXXXXX")));
    if (!privateDir.isValid())
        throw std::runtime_error("Nie można utworzyć katalogu roboczego wysyłki w katalogu tymczasowym.");
    QLockFile running(QDir(privateDir.path()).filePath(kDispatchLockName));
    // The lock is held until the function returns and marks the folder as in use for other
    // dispatches' cleaning.
    running.lock();
    const QString filesDir = QDir(privateDir.path()).filePath(QStringLiteral("pliki"));
    QDir().mkpath(filesDir);

    auto writeFiles = [&](const QList<ExchangeFile> &list, QStringList &paths) {
        for (const ExchangeFile &file : list) {
            const QString path = QDir(filesDir).filePath(ExchangeFileName(file, run.baseName));
            QString error;
            if (!WriteExchangeTable(path, run.tables.value(file.content), &error))
                throw std::runtime_error(error.toStdString());
            paths << path;
            // A layout with memo fields also produces a .DBT file beside the table, and it is
            // packed too; the last four characters are replaced, so X.DBF gives X.DBT.
            if (run.tables.value(file.content).layout->hasMemo())
                paths << path.left(path.size() - 4) + QStringLiteral(".DBT");
        }
    };

    DispatchFiles files;
    QStringList paths;
    writeFiles(ArchiveFiles(run.kind), paths);
    // DebtDbf sends loose files but still takes the debt zip's name for the result and the local
    // copy.
    const bool debtFiles = run.kind == ArchiveKind::DebtDbf;
    files.archiveName = debtFiles ? ZnArchiveFileName(ArchiveKind::DebtZip, run.baseName)
                        : m_debt  ? ZnArchiveFileName(run.kind, run.baseName)
                                  : pellar::ArchiveFileName(run.kind, run.baseName);
    result.archiveName = files.archiveName;
    if (debtFiles) {
        files.dbfFiles = paths;
    } else {
        files.archivePath = QDir(privateDir.path()).filePath(files.archiveName);
        QString error;
        // The password is derived from the archive name.
        if (!PackFiles(paths, files.archivePath, ArchivePassword(files.archiveName), &error))
            throw std::runtime_error(error.toStdString());
    }
    // The archive leaves before the records go in: a dispatch cut short on its way (the program
    // killed during the copy or the mail) has recorded nothing, and one that failed takes nothing
    // back. What the records became is said with the delivery.
    if (!deliver || !deliver(files))
        return false;
    result.delivered = true;
    // A repeat is reported as recorded without writing anything.
    if (run.mode == DispatchMode::Repeat)
        result.recorded = WriteOutcome::Done; // a repeated dispatch records nothing
    else
        recordDispatch(run, result);

    // The local copy: never encrypted, the tables only.
    const QString copy = QDir(privateDir.path()).filePath(QStringLiteral("kopia/") + files.archiveName);
    QDir().mkpath(QFileInfo(copy).path());
    QString error;
    // CopyExportFile shows its own message, so the error text is shown only for a packing failure.
    if (!PackFiles(paths, copy, QString(), &error) || !CopyExportFile(copy, m_archiveFolder)) {
        if (!error.isEmpty())
            showError(error, QStringLiteral("export.archiveCopy"));
    } else {
        result.archiveCopy = QDir(m_archiveFolder).filePath(files.archiveName);
    }
    return true;
}

} // namespace pellar
