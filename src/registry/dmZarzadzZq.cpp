/*
 * Keeps the unit register in memory and carries out changes to it. Refresh fills the read-only
 * view m_view from ZqDOP, without rows of kind "G", and puts the cursor back on the row it was on.
 * Each write to a register row is stamped with TSTAMP and OPERATOR. Deletes and updates are
 * checked against the stamp the window read, and when the answer to a commit is lost, the stamp or
 * the row's absence decides whether the write went through. Unit deletions and REGON, name and
 * type changes reach into every period table whose period ends inside the row's interval. The
 * module is shared by reference count through sharedModule.
 */
#include "registry/dmZarzadzZq.h"

#include "core/dmSprawZq.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/base/Progress.h"
#include "platform/data/Database.h"
#include "platform/data/RecordStamp.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/data/WriteOutcome.h"
#include "registry/PeriodInit.h"
#include "registry/SharedModule.h"
#include "registry/Regon.h"
#include "shell/PeriodHelpers.h"
#include "shell/PeriodKey.h"
#include "shell/UserRights.h"
#include "shell/WizardDrafts.h"
#include "shell/dmMainZq.h"

#include <QSet>

namespace pellar {

namespace {

// A row counts as completed when its EDYCJA holds a letter (NULL and "" are the same here).
const QString kCompleted = QStringLiteral("COALESCE(EDYCJA,'')<>''");

// COALESCE makes a NULL TYP_Zq count as "not a group". Ordering by ID_Zq, then HISTORIA, keeps a
// unit's history rows next to each other.
const QString kSelectView = QStringLiteral(
    "SELECT * FROM ZqDOP WHERE COALESCE(TYP_Zq,'')<>'G' ORDER BY ID_Zq, HISTORIA");
// Reads one register row by its full key. readRow returns an empty map when nothing matches.
const QString kSelectRow = QStringLiteral("SELECT * FROM ZqDOP WHERE ID_Zq=:ID_Zq AND HISTORIA=:HISTORIA");
// Covers every row, groups and drafts included. A result beyond the unit range sends
// NextUnitIdentifier into its gap search.
const QString kHighestIdentifier = QStringLiteral("SELECT MAX(ID_Zq) FROM ZqDOP ");
// Only completed rows count, so a draft does not make its identifier taken here. kIdentifierUsed,
// in contrast, counts every row.
const QString kIdentifierTaken = QStringLiteral("SELECT COUNT(*) FROM ZqDOP WHERE ID_Zq=:ID_Zq AND ") + kCompleted;
// DISTINCT because a unit's history rows share one identifier.
const QString kUsedIdentifiers =
    QStringLiteral("SELECT DISTINCT ID_Zq FROM ZqDOP WHERE ID_Zq>=:FIRST AND ID_Zq<=:LAST");
// Counts every row, drafts included, so it answers whether the identifier appears anywhere in the
// register.
const QString kIdentifierUsed = QStringLiteral("SELECT COUNT(*) FROM ZqDOP WHERE ID_Zq=:ID_Zq");
// Compares against completed rows of other identifiers only, so the unit's own history rows never
// clash with its REGON.
const QString kRegonTakenWith2 = QStringLiteral(
    "SELECT COUNT(*) FROM ZqDOP WHERE REGON=:REGON AND REGON_2=:REGON_2 AND ID_Zq<>:ID_Zq AND ") + kCompleted;
// An empty REGON_2 is matched as '' or NULL, since bindValue stores empty texts as NULL but older
// rows may hold ''.
const QString kRegonTakenWithout2 = QStringLiteral(
    "SELECT COUNT(*) FROM ZqDOP WHERE REGON=:REGON AND (REGON_2='' OR REGON_2 IS NULL) AND ID_Zq<>:ID_Zq AND ")
    + kCompleted;
// A period belongs to an interval by its end day. With DPOCZ 2005-01-01 and DKON 2005-12-31, a
// quarter ending 2005-03-31 is included, and one ending 2004-12-31 is not.
const QString kPeriodsEndingIn = QStringLiteral("SELECT ROK, OKRES, OKRES2 FROM OKRESD WHERE DKON>=:DPOCZ AND DKON<=:DKON");
// Every period, oldest first, with its stored end day. RebuildPeriodUnitLists computes the end day
// when DKON is NULL.
const QString kAllPeriods = QStringLiteral("SELECT ROK, OKRES, OKRES2, DKON FROM OKRESD ORDER BY ROK, OKRES, OKRES2");
const QString kUnitHistory = QStringLiteral("SELECT DPOCZ, DKON FROM ZqDOP WHERE ID_Zq=:ID_Zq ORDER BY DPOCZ");
// Newest first, so LiquidationDate needs only the first row.
const QString kLastOpenedPeriod = QStringLiteral(
    "SELECT ROK, OKRES FROM OKRESD WHERE OPOTW LIKE '%B%' ORDER BY ROK DESC, OKRES DESC, OKRES2 DESC");

// For the tables keyed by KWARTAL: the :OKRES parameter is matched against the KWARTAL column. %1
// is the table name.
const QString kDeleteByQuarter = QStringLiteral(
    " DELETE FROM %1 WHERE ID_Wom= :ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND KWARTAL=:OKRES");
// The period's report versions: their rows go whatever their ROK (the public-debt tables keep four digits).
const QString kVersionsOfPeriod = QStringLiteral(
    "SELECT IDSPRAW FROM ZqSPRAWOZD WHERE ID_Wom= :ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES "
    "AND OKRES2=:OKRES2");
// For the tables keyed by the full period key ROK, OKRES, OKRES2. %1 is the table name.
const QString kDeleteByPeriod = QStringLiteral(
    " DELETE FROM %1 WHERE ID_Wom= :ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2");
// A version counts as approved when DATAZAK falls on or after :CLOSED, and as sent when
// DATAWYSLANIA is set. Versions with a negative WERSJA are left out of both sums.
const QString kCountClosedAndSent = QStringLiteral(
    "SELECT SUM(CASE WHEN DATAZAK>=:CLOSED THEN 1 ELSE 0 END) AS ZATW, "
    "SUM(CASE WHEN DATAWYSLANIA IS NOT NULL THEN 1 ELSE 0 END) AS WYSL FROM ZqSPRAWOZD "
    "WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2 AND WERSJA>=0");

// The plan table matches the period's OKRES against KWARTAL, as kDeleteByQuarter does.
const QString kPlanRegon = QStringLiteral(
    "UPDATE ZqSPRAWPLAN SET REGON=:REGON, REGON_2=:REGON_2 WHERE ID_Zq=:ID_Zq AND ROK=:ROK AND KWARTAL=:OKRES "
    "AND OKRES2=:OKRES2 ");
const QString kServedRegon = QStringLiteral(
    "UPDATE ZqOBS SET REGON=:REGON, REGON_2=:REGON_2 WHERE ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES AND "
    "OKRES2=:OKRES2 ");
const QString kControlRegon = QStringLiteral(
    "UPDATE ZqKONTR SET REGON=:REGON, REGON_2=:REGON_2 WHERE ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES AND "
    "OKRES2=:OKRES2 ");
// Open versions are those with DATAZAK NULL or before :CLOSED. Only these have their REGON
// rewritten; approved versions keep the REGON they were approved with.
const QString kOpenVersions = QStringLiteral(
    " SELECT IDSPRAW, TYPSPR FROM ZqSPRAWOZD WHERE ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES AND "
    "OKRES2=:OKRES2 AND (DATAZAK<:CLOSED OR DATAZAK IS NULL)");
// %1 is a report data table. Each row of the version is rewritten by IDSPRAW.
const QString kReportRegon = QStringLiteral("UPDATE %1 SET REGON=:REGON, REGON_2=:REGON_2 WHERE IDSPRAW=:IDSPRAW ");
const QString kServedName = QStringLiteral(
    "UPDATE ZqOBS SET NAZWA=:NAZWA WHERE ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2 ");
// Has no ID_Zq condition, so it counts the reports of every unit in the period.
const QString kReportsInPeriod = QStringLiteral(
    "SELECT Count(*) FROM ZqSPRAWOZD WHERE ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2 AND WERSJA>=0 ");
const QString kServedKind = QStringLiteral(
    "UPDATE ZqOBS SET TYP_Zq=:TypZq WHERE ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2 ");

const QString kSelectKons = QStringLiteral(
    "SELECT KONSOLIDACJA, SPRAWOZDANIA FROM ZqKONS WHERE ID_Zq=:ID_Zq AND ID_Wom=:ID_Wom AND HISTORIA=:HISTORIA");
// A new settings row starts with consolidation on ('T') and all report kinds ('WSZYSTKIE').
const QString kInsertKons = QStringLiteral(
    "INSERT INTO ZqKONS (ID_Zq,ID_Wom,HISTORIA,KONSOLIDACJA,SPRAWOZDANIA) "
    "VALUES (:ID_Zq,:ID_Wom,:HISTORIA,'T','WSZYSTKIE')");
const QString kUpdateKons = QStringLiteral(
    "UPDATE ZqKONS SET KONSOLIDACJA=:KONSOLIDACJA, SPRAWOZDANIA=:SPRAWOZDANIA WHERE ID_Zq=:ID_Zq AND "
    "ID_Wom=:ID_Wom AND HISTORIA=:HISTORIA");
const QString kDeleteKons = QStringLiteral(
    "DELETE FROM ZqKONS WHERE ID_Zq=:ID_Zq AND ID_Wom=:ID_Wom AND HISTORIA=:HISTORIA");

const QString kAskDeleteUnit = QStringLiteral("Czy chcesz usunąć jednostkę %1? Spowoduje to usunięcie wszystkich sprawozdań dla jednostki.");
const QString kAskDeleteGroup = QStringLiteral(
    "Czy chcesz usunąć grupę %1? Spowoduje to usunięcie wszystkich sprawozdań zbiorczych dla danej grupy.");
const QString kAskDeleteClosedGroupReports = QStringLiteral(
    "Wśród usuwanych sprawozdań zbiorczych grupy są sprawozdania zatwierdzone (%1) i wysłane (%2). "
    "Czy na pewno usunąć je wszystkie?");
// Deletes the rows where the deleted unit is the group (ID_GRUPY), not rows where it is a member.
const QString kDeleteGroupMembers = QStringLiteral(
    "DELETE FROM ZqGRUPS WHERE ID_GRUPY=:ID_GRUPY AND ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2 ");
const QString kAskDeleteClosedReports = QStringLiteral(
    "Wśród usuwanych sprawozdań jednostki są sprawozdania zatwierdzone (%1) i wysłane (%2). "
    "Czy na pewno usunąć je wszystkie?");

// Versions closed before this day count as open.
const QDate kClosedSince(1999, 1, 1);

// Decides which SqlQuery reader readColumn uses and which field type the view gets. Text and Memo
// are both read as strings.
enum class ColumnType { Text, Integer, Date, DateTime, Real, Memo };

struct Column
{
    // The ZqDOP column name. The same name is used for the view field and for the SQL parameter.
    const char *name;
    ColumnType type;
    // Maximum text length. bindValue cuts Text values to this length; 0 means no limit.
    int size;
};

// This order sets the INSERT column list, the view's fields and RegisterColumns. A column added
// here reaches all three.
const Column kColumns[] = {
    {"ID_Zq", ColumnType::Integer, 0},   {"ID_Wom", ColumnType::Integer, 0},  {"HISTORIA", ColumnType::Integer, 0},
    {"URZAD", ColumnType::Text, 252},    {"MIEJSC", ColumnType::Text, 40},    {"ULICA", ColumnType::Text, 40},
    {"KODPOCZ", ColumnType::Text, 6},    {"POCZTA", ColumnType::Text, 40},    {"TELEFON", ColumnType::Text, 20},
    {"FAKS", ColumnType::Text, 20},      {"TELFAX", ColumnType::Text, 20},    {"KONTAKT", ColumnType::Text, 80},
    {"EMAIL", ColumnType::Text, 128},    {"OPERATOR", ColumnType::Text, 4},   {"TSTAMP", ColumnType::DateTime, 0},
    {"UWAGI", ColumnType::Memo, 0},      {"OBSLUG", ColumnType::Text, 1},     {"WYK", ColumnType::Text, 2},
    {"STATUS", ColumnType::Text, 1},     {"DSTATUS", ColumnType::Date, 0},    {"REGON", ColumnType::Text, 9},
    {"WK", ColumnType::Text, 2},         {"PK", ColumnType::Text, 2},         {"GK", ColumnType::Text, 2},
    {"GT", ColumnType::Text, 1},         {"PT", ColumnType::Text, 1},         {"PRZEWRADY", ColumnType::Text, 40},
    {"PRZEWZARZ", ColumnType::Text, 40}, {"SKARNIK", ColumnType::Text, 40},   {"REGON_2", ColumnType::Text, 5},
    {"TYP_Zq", ColumnType::Text, 1},     {"EDYCJA", ColumnType::Text, 1},     {"DPOCZ", ColumnType::Date, 0},
    {"DKON", ColumnType::Date, 0},       {"RODZ_JEDN", ColumnType::Text, 2},  {"STOP_PRZYN", ColumnType::Real, 0},
};

// A NULL column gives an invalid QVariant, which bindValue turns back into NULL when the row is
// written.
QVariant readColumn(const SqlQuery &q, const Column &c)
{
    const QString name = QLatin1String(c.name);
    if (q.isNull(name))
        return {};
    switch (c.type) {
    case ColumnType::Integer:
        return q.integer(name);
    case ColumnType::Date:
        return q.date(name);
    case ColumnType::DateTime:
        return q.dateTime(name);
    case ColumnType::Real:
        return q.real(name);
    default:
        return q.string(name);
    }
}

// Empty texts are stored as NULL, so that "no value" reads the same on both back ends.
QVariant nullIfEmptyId(const QString &id)
{
    // An empty ActiveUserId therefore leaves OPERATOR NULL.
    return id.isEmpty() ? QVariant() : QVariant(id);
}

// Normalizes a value for writing and for comparison. A missing key, a null value, or empty Text or
// Memo becomes NULL. Text longer than the column size is cut, so "12-34567" for KODPOCZ (size 6)
// becomes "12-345". updateRowAsRead compares these normalized values, so "" and NULL never count
// as a change.
QVariant bindValue(const QVariantMap &row, const Column &c)
{
    const QVariant v = row.value(QLatin1String(c.name));
    if (!v.isValid() || v.isNull())
        return {};
    if ((c.type == ColumnType::Text || c.type == ColumnType::Memo) && v.toString().isEmpty())
        return {};
    if (c.type == ColumnType::Text && c.size > 0)
        return v.toString().left(c.size);
    return v;
}


} // namespace

// Report data tables: their rows are deleted both by the period's version IDs and by the quarter
// key.
const QStringList &ReportDataTables()
{
    static const QStringList tables = {
        QStringLiteral("ZqD2"),    QStringLiteral("ZqD2SUM"), QStringLiteral("ZqN2"),    QStringLiteral("ZqPRBN"),
        QStringLiteral("ZqPRBZE"), QStringLiteral("ZqPRBZF"), QStringLiteral("ZqPRBZK"), QStringLiteral("ZqPRBZP"),
        QStringLiteral("ZqRB30"),  QStringLiteral("ZqRB31"),  QStringLiteral("ZqRB32"),  QStringLiteral("ZqRB33"),
        QStringLiteral("ZqRB50"),  QStringLiteral("ZqRBZZ"),  QStringLiteral("ZqW2"),    QStringLiteral("ZqW2SUM"),
        QStringLiteral("ZqZ2"),    QStringLiteral("ZqZ2KZ"),  QStringLiteral("ZqZ2PW"),  QStringLiteral("ZqBILJ")};
    return tables;
}

// Built once, on the first call, from kColumns, in the same order.
const QStringList &RegisterColumns()
{
    static const QStringList columns = [] {
        QStringList list;
        for (const Column &c : kColumns)
            list << QLatin1String(c.name);
        return list;
    }();
    return columns;
}

// The end day given to a new row. NewRegisterRow uses it so that the interval stays open.
QDate OpenEndDate()
{
    return QDate(2080, 12, 31);
}

// ID_Wom and the WK, PK, GK, GT, PT codes come from MemMain's current row when MemMain is open and
// not empty, and are NULL otherwise. The row starts on the first day of MemMain's period and is
// HISTORIA 0.
QVariantMap NewRegisterRow(int idZq)
{
    MemTable &m = dtmMainZq().MemMain();
    const bool has = m.isActive() && !m.isEmpty();
    auto value = [&](const char *field) { return has ? m.fieldByName(QLatin1String(field)).value() : QVariant(); };
    QVariantMap row;
    row.insert(QStringLiteral("ID_Zq"), idZq);
    for (const char *f : {"ID_Wom", "WK", "PK", "GK", "GT", "PT"})
        row.insert(QLatin1String(f), value(f));
    row.insert(QStringLiteral("HISTORIA"), 0);
    row.insert(QStringLiteral("DPOCZ"), PeriodFirstDay(value("ROK").toString(), value("OKRES").toString()));
    row.insert(QStringLiteral("DKON"), OpenEndDate());
    return row;
}

// The canonical order: both ConsolidationKindsText and ParseConsolidationKinds follow it, whatever
// order the caller used.
const QStringList &ConsolidationKinds()
{
    static const QStringList kinds = {QStringLiteral("D"),    QStringLiteral("W"),    QStringLiteral("Z"),
                                      QStringLiteral("N"),    QStringLiteral("RB30"), QStringLiteral("RB31"),
                                      QStringLiteral("RB32"), QStringLiteral("RB33"), QStringLiteral("RB50"),
                                      QStringLiteral("RBZZ"), QStringLiteral("PRBN"), QStringLiteral("PRBZ")};
    return kinds;
}

// Walks the canonical list and ignores unknown kinds. {"W","D"} gives ";D;W;". Choosing none, or
// all twelve, gives "WSZYSTKIE".
QString ConsolidationKindsText(const QStringList &kinds)
{
    QString text;
    int chosen = 0;
    for (const QString &k : ConsolidationKinds()) {
        if (kinds.contains(k)) {
            text += QLatin1Char(';') + k;
            ++chosen;
        }
    }
    // Both "nothing chosen" and "everything chosen" are stored as WSZYSTKIE, so
    // ParseConsolidationKinds reads both back as every kind.
    if (chosen == 0 || chosen == ConsolidationKinds().size())
        return QStringLiteral("WSZYSTKIE");
    return text + QLatin1Char(';');
}

// Blank text or WSZYSTKIE gives every kind. Otherwise it keeps the items from SplitSemicolonList
// that are known kinds, in canonical order, and drops duplicates and unknown items.
QStringList ParseConsolidationKinds(const QString &text)
{
    if (text.trimmed().isEmpty() || text == QLatin1String("WSZYSTKIE"))
        return ConsolidationKinds();
    QStringList items;
    SplitSemicolonList(items, text);
    QStringList kinds;
    for (const QString &k : ConsolidationKinds())
        if (items.contains(k))
            kinds << k;
    return kinds;
}

// Creates the view's fields from kColumns, adds two calculated fields, then opens the view and
// fills it. The module is therefore loaded as soon as it is constructed.
TdtmZarzadzZq::TdtmZarzadzZq(QObject *parent) : QObject(parent), m_view(QStringLiteral("Tbl_ZqDop"))
{
    for (const Column &c : kColumns) {
        FieldType type = FieldType::String;
        switch (c.type) {
        case ColumnType::Integer:
            type = FieldType::Integer;
            break;
        case ColumnType::Date:
            type = FieldType::Date;
            break;
        case ColumnType::DateTime:
            type = FieldType::DateTime;
            break;
        case ColumnType::Real:
            type = FieldType::Float;
            break;
        case ColumnType::Memo:
            type = FieldType::Memo;
            break;
        default:
            break;
        }
        m_view.addField(QLatin1String(c.name), type, c.size);
    }
    // Calculated field holding REGON followed by REGON_2, so the view can show and search the full
    // number as one value.
    FieldDef regonPelny;
    regonPelny.name = QStringLiteral("RegonPelny");
    regonPelny.size = 15;
    regonPelny.calculated = true;
    m_view.addField(regonPelny);
    // Calculated flag: true only when EDYCJA is exactly "T".
    FieldDef ed;
    ed.name = QStringLiteral("ED");
    ed.type = FieldType::Boolean;
    ed.calculated = true;
    m_view.addField(ed);
    // Runs for each row the view calculates. A NULL REGON_2 reads as an empty string, so
    // RegonPelny is REGON alone.
    m_view.hooks().onCalcFields = [](MemTable &t) {
        t.fieldByName(QStringLiteral("RegonPelny"))
            .setValue(t.fieldByName(QStringLiteral("REGON")).asString() + t.fieldByName(QStringLiteral("REGON_2")).asString());
        t.fieldByName(QStringLiteral("ED")).setValue(t.fieldByName(QStringLiteral("EDYCJA")).asString() == QLatin1String("T"));
    };
    m_view.open();
    Refresh();
}

// Remembers the current row's key, reloads every non-group row, then looks for that key again.
// When the view was empty before, no row is sought and the cursor stays on the first row.
void TdtmZarzadzZq::Refresh()
{
    int idZq = -1, historia = -1;
    if (!m_view.isEmpty()) {
        idZq = m_view.fieldByName(QStringLiteral("ID_Zq")).asInteger();
        historia = m_view.fieldByName(QStringLiteral("HISTORIA")).asInteger();
    }
    SqlQuery q(mainDatabase(), kSelectView);
    q.exec();
    {
        // Keeps bound controls from redrawing for each appended row while the table is refilled.
        ControlsDisabler quiet(m_view);
        // The view is read-only outside this block, and writes go through SQL, so it is opened for
        // writing only while it is filled.
        m_view.setReadOnly(false);
        m_view.emptyTable();
        while (q.next()) {
            m_view.append();
            for (const Column &c : kColumns)
                m_view.fieldByName(QLatin1String(c.name)).setValue(readColumn(q, c));
            m_view.post();
        }
        m_view.setReadOnly(true);
        m_view.first();
    }
    if (idZq >= 0)
        LocateRow(idZq, historia);
}

bool TdtmZarzadzZq::LocateRow(int idZq, int historia)
{
    return m_view.locate(QStringLiteral("ID_Zq;HISTORIA"), {idZq, historia});
}

// Takes MAX+1 and steps over identifiers in passed. With MAX 120 and passed {121}, the result is
// 122. An empty table gives 1, and a negative MAX is treated as 0. If the candidate is past the
// unit range, the lowest identifier in the range not used by any row and not in passed wins. A
// full range gives 0.
int TdtmZarzadzZq::NextUnitIdentifier(const QSet<int> &passed)
{
    SqlQuery max(mainDatabase(), kHighestIdentifier);
    max.exec();
    // max.value(0) is NULL when ZqDOP has no rows.
    int candidate = (max.next() && !max.value(0).isNull() ? std::max(0, max.value(0).toInt()) : 0) + 1;
    while (passed.contains(candidate))
        ++candidate;
    if (candidate <= kLastUnitIdentifier)
        return candidate;
    // One query for the identifiers in use rather than one per candidate. A draft's identifier is
    // in use: it belongs to the wizard that made it.
    SqlQuery used(mainDatabase(), kUsedIdentifiers);
    used.setParam(QStringLiteral("FIRST"), kFirstUnitIdentifier);
    used.setParam(QStringLiteral("LAST"), kLastUnitIdentifier);
    used.exec();
    QSet<int> taken = passed;
    while (used.next())
        taken.insert(used.value(0).toInt());
    for (int id = kFirstUnitIdentifier; id <= kLastUnitIdentifier; ++id)
        if (!taken.contains(id))
            return id;
    // 0 tells insertRowWithNewIdentifier that no identifier is left, and it returns without
    // inserting.
    return 0;
}

bool TdtmZarzadzZq::IsIdentifierInRange(int identifier)
{
    return identifier >= kFirstUnitIdentifier && identifier <= kLastUnitIdentifier;
}

// True when no completed row uses the identifier. A draft does not block it.
bool TdtmZarzadzZq::IsIdentifierFree(int identifier)
{
    SqlQuery q(mainDatabase(), kIdentifierTaken);
    q.setParam(QStringLiteral("ID_Zq"), identifier);
    return countOf(q) <= 0;
}

// True only when no row at all, draft or completed, uses the identifier.
bool TdtmZarzadzZq::IsIdentifierUnused(int identifier)
{
    SqlQuery q(mainDatabase(), kIdentifierUsed);
    q.setParam(QStringLiteral("ID_Zq"), identifier);
    return countOf(q) <= 0;
}

// The query is chosen by whether REGON_2 is empty. An empty REGON_2 matches only rows without a
// REGON_2, so "123456785" and "123456785"+"00012" do not clash.
bool TdtmZarzadzZq::IsRegonUnique(const QString &regon, const QString &regon2, int identifier)
{
    SqlQuery q(mainDatabase(), regon2.isEmpty() ? kRegonTakenWithout2 : kRegonTakenWith2);
    q.setParam(QStringLiteral("REGON"), regon);
    if (!regon2.isEmpty())
        q.setParam(QStringLiteral("REGON_2"), regon2);
    q.setParam(QStringLiteral("ID_Zq"), identifier);
    return countOf(q) <= 0;
}

// A REGON that fails ValidateRegon shows the error and is refused. When both parts are present (9
// and 5 characters), a wrong long check digit only shows a warning; the text is still accepted.
bool TdtmZarzadzZq::CheckRegonText(const QString &regon, const QString &regon2)
{
    TREGON check;
    check.Regon = regon;
    if (!check.ValidateRegon()) {
        showPlain(TREGON::errorText(check.ErrorCode), QStringLiteral("regon.error"));
        return false;
    }
    if (regon.size() == 9 && regon2.size() == 5) {
        TREGON full;
        full.Regon = regon + regon2;
        if (!full.ValidateLongCheckDigit())
            showPlain(kRegonWrongLongCheckDigit, QStringLiteral("regon.longCheckDigit"));
    }
    return true;
}

// An empty second part is allowed. Otherwise it must be exactly 5 characters long.
bool TdtmZarzadzZq::CheckRegon2Text(const QString &regon2)
{
    if (regon2.isEmpty())
        return true;
    if (regon2.size() != 5) {
        showPlain(kRegonWrongLength, QStringLiteral("regon2.length"));
        return false;
    }
    return true;
}

QVariantMap TdtmZarzadzZq::readRow(int idZq, int historia)
{
    SqlQuery q(mainDatabase(), kSelectRow);
    q.setParam(QStringLiteral("ID_Zq"), idZq);
    q.setParam(QStringLiteral("HISTORIA"), historia);
    q.exec();
    QVariantMap row;
    if (!q.next())
        return row;
    for (const Column &c : kColumns)
        row.insert(QLatin1String(c.name), readColumn(q, c));
    return row;
}

// Recognizes a duplicate-key failure from the driver's text. The first phrase is SQLite's; the
// others come from other back ends' messages.
bool TdtmZarzadzZq::isKeyTaken(const DatabaseError &e)
{
    const QString t = e.driverText();
    return t.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("violation of PRIMARY"), Qt::CaseInsensitive);
}

namespace {

StampedRow stampedRegisterRow(int idZq, int historia)
{
    return {QStringLiteral("ZqDOP"), QStringLiteral("ID_Zq=:ID_Zq AND HISTORIA=:HISTORIA"),
            {{QStringLiteral("ID_Zq"), idZq}, {QStringLiteral("HISTORIA"), historia}}};
}

// The row as the insert writes it: stamped now by the operator.
void insertStamped(const QSqlDatabase &db, QVariantMap &row)
{
    // The stamp is written back into the caller's map. holdsStamp and noteDraftOf read it from
    // there, so it must be set before either of them runs.
    row.insert(QStringLiteral("TSTAMP"), nextStamp(QDateTime()));
    row.insert(QStringLiteral("OPERATOR"), nullIfEmptyId(ActiveUserId()));
    QStringList names, params;
    for (const Column &c : kColumns) {
        names << QLatin1String(c.name);
        params << QLatin1Char(':') + QLatin1String(c.name);
    }
    // Every column of kColumns is written, with missing values written as NULL.
    SqlQuery ins(db, QStringLiteral("INSERT INTO ZqDOP (%1) VALUES (%2)")
                         .arg(names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    for (const Column &c : kColumns)
        ins.setParam(QLatin1String(c.name), bindValue(row, c));
    ins.exec();
}

// The draft is this run's: a program that ends without finishing or cancelling it leaves it to
// the next start or wizard to remove.
void noteDraftOf(const QSqlDatabase &db, const QVariantMap &row)
{
    noteDraft(db, row.value(QStringLiteral("ID_Zq")).toInt(), row.value(QStringLiteral("HISTORIA")).toInt(),
              row.value(QStringLiteral("TSTAMP")).toDateTime());
}

// A lost commit answer is settled by the stamp the write gave the row.
bool holdsStamp(const QVariantMap &row)
{
    // True when the stored row carries the stamp this insert gave it, meaning the insert did
    // commit.
    const RecordStamp stored = readStamp(mainDatabase(), stampedRegisterRow(row.value(QStringLiteral("ID_Zq")).toInt(),
                                                                           row.value(QStringLiteral("HISTORIA")).toInt()));
    return sameStamp(stored.when, row.value(QStringLiteral("TSTAMP")).toDateTime());
}

} // namespace

// The insert and the draft note go in one transaction, so a draft is never left without its note.
void TdtmZarzadzZq::insertRow(QVariantMap &row)
{
    const QSqlDatabase db = mainDatabase();
    Transaction tx(db);
    insertStamped(db, row);
    noteDraftOf(db, row);
    commitOrSettle(tx, [&] { return holdsStamp(row); });
}

// Tries identifiers from next until an insert succeeds. If 150 collides with another wizard's
// committed insert, 150 goes into passed and next yields another. A second collision on the same
// identifier, or any error other than a duplicate key, is rethrown. It returns the identifier it
// used, or 0 when next has none left.
int TdtmZarzadzZq::insertRowWithNewIdentifier(QVariantMap &row,
                                              const std::function<int(const QSet<int> &passed)> &next)
{
    const QSqlDatabase db = mainDatabase();
    Transaction tx(db);
    // Two wizards at one instant: the key is the server's arbiter. The second insert waits for the
    // first and meets its key; this transaction's reads cannot see it, so it is passed over here.
    QSet<int> passed;
    for (;;) {
        const int id = next(passed);
        if (id == 0)
            return 0;
        row.insert(QStringLiteral("ID_Zq"), id);
        try {
            insertStamped(db, row);
            break;
        } catch (const DatabaseError &e) {
            // passed.contains(id) keeps a next that ignores passed from looping forever on the
            // same key.
            if (!isKeyTaken(e) || passed.contains(id))
                throw;
            passed.insert(id);
        }
    }
    noteDraftOf(db, row);
    commitOrSettle(tx, [&] { return holdsStamp(row); });
    return row.value(QStringLiteral("ID_Zq")).toInt();
}

// Builds the claim from the stamp the row had when it was read. deleteAsRead and updateAsRead
// compare it with the stored row.
ReadRow TdtmZarzadzZq::claimOf(const QVariantMap &read)
{
    // ZqDOP keeps who and when, and every writer of it stamps the row: the stamp is the claim.
    ReadRow claim;
    claim.table = QStringLiteral("ZqDOP");
    claim.keys = {{QStringLiteral("ID_Zq"), read.value(QStringLiteral("ID_Zq")).toInt()},
                  {QStringLiteral("HISTORIA"), read.value(QStringLiteral("HISTORIA")).toInt()}};
    claim.whenColumn = QStringLiteral("TSTAMP");
    claim.whoColumn = QStringLiteral("OPERATOR");
    claim.stamp = {read.value(QStringLiteral("TSTAMP")).toDateTime(), read.value(QStringLiteral("OPERATOR")).toString()};
    claim.operatorId = ActiveUserId();
    return claim;
}

// Compares the read and the edited values after bindValue normalization, leaving out TSTAMP and
// OPERATOR. With no difference it writes nothing and returns false. After a successful commit, row
// gets the new stamp and read becomes row, so the next save claims against this write.
bool TdtmZarzadzZq::updateRowAsRead(QVariantMap &read, QVariantMap &row)
{
    ColumnValues before, now;
    for (const Column &c : kColumns) {
        const QString name = QLatin1String(c.name);
        if (name == QLatin1String("TSTAMP") || name == QLatin1String("OPERATOR"))
            continue;
        before.append({name, bindValue(read, c)});
        now.append({name, bindValue(row, c)});
    }
    const ColumnValues changes = changedValues(before, now);
    if (changes.isEmpty())
        return false;
    const QSqlDatabase db = mainDatabase();
    Transaction tx(db);
    updateAsRead(db, claimOf(read), changes);
    const StampedRow written = stampedRegisterRow(row.value(QStringLiteral("ID_Zq")).toInt(),
                                                  row.value(QStringLiteral("HISTORIA")).toInt());
    // Read inside the transaction, right after the update, so it is this write's stamp and not a
    // later writer's.
    const RecordStamp stamp = readStamp(db, written);
    // A lost answer is settled by the stamp this write gave the row.
    commitOrSettle(tx, [&] { return sameStamp(readStamp(mainDatabase(), written).when, stamp.when); });
    row.insert(QStringLiteral("TSTAMP"), stamp.when);
    row.insert(QStringLiteral("OPERATOR"), nullIfEmptyId(stamp.who.trimmed()));
    read = row;
    return true;
}

// Settled by the row's absence. For a draft, the claim also records EDYCJA as read NULL.
void TdtmZarzadzZq::deleteRowAsRead(const QVariantMap &read, bool draft)
{
    ReadRow claim = claimOf(read);
    if (draft)
        claim.read = {{QStringLiteral("EDYCJA"), QVariant()}};
    const QSqlDatabase db = mainDatabase();
    Transaction tx(db);
    deleteAsRead(db, claim);
    commitOrSettle(tx, [&] {
        bool found = false;
        readStamp(mainDatabase(), stampedRegisterRow(read.value(QStringLiteral("ID_Zq")).toInt(),
                                                     read.value(QStringLiteral("HISTORIA")).toInt()),
                  &found);
        return !found;
    });
}

// Converts each period's OKRES and OKRES2 through SubPeriodToMonthCode into the code used by
// Period and the period helpers.
QList<TdtmZarzadzZq::PeriodRef> TdtmZarzadzZq::periodsEndingIn(const QDate &from, const QDate &to)
{
    SqlQuery q(mainDatabase(), kPeriodsEndingIn);
    q.setParam(QStringLiteral("DPOCZ"), from);
    q.setParam(QStringLiteral("DKON"), to);
    q.exec();
    QList<PeriodRef> periods;
    while (q.next())
        periods.append({q.string(QStringLiteral("ROK")),
                        SubPeriodToMonthCode(q.string(QStringLiteral("OKRES")), q.integer(QStringLiteral("OKRES2")))});
    return periods;
}

// Returns the first history row, in start order, whose DPOCZ..DKON includes date at both ends.
// Rows with a missing date are skipped. On false, from and to are left untouched.
bool TdtmZarzadzZq::intervalContaining(int idZq, const QDate &date, QDate *from, QDate *to)
{
    SqlQuery q(mainDatabase(), kUnitHistory);
    q.setParam(QStringLiteral("ID_Zq"), idZq);
    q.exec();
    while (q.next()) {
        const QDate a = q.date(QStringLiteral("DPOCZ"));
        const QDate b = q.date(QStringLiteral("DKON"));
        if (a.isValid() && b.isValid() && a <= date && date <= b) {
            *from = a;
            *to = b;
            return true;
        }
    }
    return false;
}

// Takes the key, interval, name and read stamp from the view's current row. The view is refreshed
// whether or not the deletion went through.
bool TdtmZarzadzZq::DeleteUnit()
{
    if (m_view.isEmpty())
        return false;
    RegisterEntry entry;
    entry.idZq = m_view.fieldByName(QStringLiteral("ID_Zq")).asInteger();
    entry.idWom = m_view.fieldByName(QStringLiteral("ID_Wom")).asInteger();
    entry.historia = m_view.fieldByName(QStringLiteral("HISTORIA")).asInteger();
    entry.from = m_view.fieldByName(QStringLiteral("DPOCZ")).asDate();
    entry.to = m_view.fieldByName(QStringLiteral("DKON")).asDate();
    entry.name = m_view.fieldByName(QStringLiteral("URZAD")).asString();
    entry.stamp = {m_view.fieldByName(QStringLiteral("TSTAMP")).asDateTime(),
                   m_view.fieldByName(QStringLiteral("OPERATOR")).asString()};
    const bool deleted = DeleteRegisterEntry(entry);
    Refresh();
    return deleted;
}

// Runs in this order: the delete-reports right, the first confirmation, a count of approved and
// sent reports over the covered periods, a second confirmation only when that count is not zero,
// and then one transaction.
bool TdtmZarzadzZq::DeleteRegisterEntry(const RegisterEntry &entry)
{
    const bool group = entry.group;
    // The deletion takes every report of the unit with it: only for an operator who may delete reports.
    if (!HasRight(kRightsGroup, kRightDeleteReports)) {
        showError(group ? kNoRightToDeleteGroup : kNoRightToDeleteReports, QStringLiteral("register.deleteNoRight"));
        return false;
    }
    if (!confirmDeletion(group ? kAskDeleteGroup.arg(entry.name) : kAskDeleteUnit.arg(entry.name),
                         group ? QStringLiteral("groups.deleteGroup") : QStringLiteral("register.deleteUnit")))
        return false;

    // Without a valid interval no period is touched; only the register row and, for a unit, its
    // settings row are deleted.
    const QList<PeriodRef> periods =
        (entry.from.isValid() && entry.to.isValid()) ? periodsEndingIn(entry.from, entry.to) : QList<PeriodRef>{};
    int closed = 0, sent = 0;
    for (const PeriodRef &p : periods) {
        SqlQuery q(mainDatabase(), kCountClosedAndSent);
        q.setParam(QStringLiteral("CLOSED"), kClosedSince);
        q.setParam(QStringLiteral("ID_Wom"), entry.idWom);
        q.setParam(QStringLiteral("ID_Zq"), entry.idZq);
        bindPeriodKey(q, Period(p.year, p.code, 0));
        q.exec();
        if (q.next()) {
            closed += q.value(0).toInt();
            sent += q.value(1).toInt();
        }
    }
    // With 2 approved and 1 sent versions, the question shows (2) and (1). With none of either, it
    // is not asked.
    if ((closed > 0 || sent > 0)
        && !confirmDeletion((group ? kAskDeleteClosedGroupReports : kAskDeleteClosedReports).arg(closed).arg(sent),
                            QStringLiteral("register.deleteClosedReports")))
        return false;

    // Stays NotDone when an exception is thrown before the commit.
    WriteOutcome outcome = WriteOutcome::NotDone;
    QString reason;
    try {
        CursorGuard hourglass;
        const QSqlDatabase db = mainDatabase();
        Transaction tx(db);
        // The register row first, as the window read it: changed or gone elsewhere, nothing goes.
        ReadRow claim;
        claim.table = QStringLiteral("ZqDOP");
        claim.keys = {{QStringLiteral("ID_Zq"), entry.idZq}, {QStringLiteral("HISTORIA"), entry.historia}};
        claim.whenColumn = QStringLiteral("TSTAMP");
        claim.whoColumn = QStringLiteral("OPERATOR");
        claim.stamp = entry.stamp;
        // If the row was changed or removed since it was read, this throws, and no period data is
        // deleted.
        deleteAsRead(db, claim);
        for (const PeriodRef &p : periods)
            DeleteUnitPeriodData(entry.idWom, entry.idZq, p.year, p.code, 0, group);
        // A group keeps no consolidation settings of its own.
        if (!group) {
            SqlQuery kons(db, kDeleteKons);
            kons.setParam(QStringLiteral("ID_Zq"), entry.idZq);
            kons.setParam(QStringLiteral("ID_Wom"), entry.idWom);
            kons.setParam(QStringLiteral("HISTORIA"), entry.historia);
            kons.exec();
        }
        // The deletion is one transaction: the register row gone means all of it is.
        outcome = commitAndReadBack(tx, [&] {
            SqlQuery q(mainDatabase(), QStringLiteral("SELECT COUNT(*) FROM ZqDOP WHERE ID_Zq=:ID_Zq AND HISTORIA=:HISTORIA"));
            q.setParam(QStringLiteral("ID_Zq"), entry.idZq);
            q.setParam(QStringLiteral("HISTORIA"), entry.historia);
            return countOf(q) == 0;
        }, &reason);
    } catch (const DatabaseError &e) {
        reason = e.operatorMessage(); // thrown before the commit: rolled back
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    if (outcome == WriteOutcome::Done)
        return true;
    // Unknown gets a text saying the deletion may have happened. Other failures get the plain
    // failure text. Any reason is appended on a new line.
    QString text = outcome == WriteOutcome::Unknown
        ? unknownWriteText(group ? QStringLiteral("grupa została usunięta") : QStringLiteral("jednostka została usunięta"))
        : group ? kGroupDeletionFailed : kUnitDeletionFailed;
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    showError(text, QStringLiteral("register.deleteFailed"));
    return false;
}

// Deletes one period's data for the unit. The version IDs are read first, because the rows in the
// data, remarks and error tables are deleted by IDSPRAW, and ZqSPRAWOZD, which lists them, is
// emptied later in the same pass.
void TdtmZarzadzZq::DeleteUnitPeriodData(int idWom, int idZq, const QString &year, const QString &periodCode,
                                         int subPeriod, bool group)
{
    const QSqlDatabase db = mainDatabase();
    Transaction tx(db);
    auto run = [&](const QString &sql) {
        SqlQuery q(db, sql);
        q.setParam(QStringLiteral("ID_Wom"), idWom);
        q.setParam(QStringLiteral("ID_Zq"), idZq);
        bindPeriodKey(q, Period(year, periodCode, subPeriod));
        q.exec();
    };
    // Collected before any delete; after ZqSPRAWOZD is emptied they could no longer be found.
    QList<QVariant> versions;
    {
        SqlQuery q(db, kVersionsOfPeriod);
        q.setParam(QStringLiteral("ID_Wom"), idWom);
        q.setParam(QStringLiteral("ID_Zq"), idZq);
        bindPeriodKey(q, Period(year, periodCode, subPeriod));
        q.exec();
        while (q.next())
            versions << q.value(0);
    }
    // Each data table is cleared twice: by version and by the unit's quarter key.
    for (const QString &table : ReportDataTables()) {
        deleteByKeys(db, table, QStringLiteral("IDSPRAW"), versions);
        run(kDeleteByQuarter.arg(table));
    }
    deleteByKeys(db, QStringLiteral("ZqUWAGI"), QStringLiteral("IDSPRAW"), versions);
    run(kDeleteByQuarter.arg(QStringLiteral("ZqSPRAWPLAN")));
    deleteByKeys(db, QStringLiteral("ZqBLEDY"), QStringLiteral("IDSPRAW"), versions);
    // Deleted by the full period key, after the version-keyed deletes that needed ZqSPRAWOZD's
    // IDs.
    for (const char *table : {"ZqSPRAWOZD", "ZqSPRAWAKT", "ZqKONTR", "ZqOBS"})
        run(kDeleteByPeriod.arg(QLatin1String(table)));
    if (group) {
        // The memberships of the group itself; its list rows stay.
        SqlQuery q(db, kDeleteGroupMembers);
        q.setParam(QStringLiteral("ID_GRUPY"), idZq);
        bindPeriodKey(q, Period(year, periodCode, subPeriod));
        q.exec();
    } else {
        // For a unit, its memberships in groups and its ZqSPRAWWYK rows for the period are deleted
        // by the unit's own ID_Zq.
        for (const char *table : {"ZqGRUPS", "ZqSPRAWWYK"})
            run(kDeleteByPeriod.arg(QLatin1String(table)));
    }
    tx.commit();
}

// Identifiers below 1 and dates outside every history row give false with nothing changed.
// Otherwise every period ending inside the interval gets the new REGON.
bool TdtmZarzadzZq::ChangeRegonInPeriods(int idZq, const QString &regon, const QString &regon2, const QDate &date)
{
    if (idZq < 1)
        return false;
    QDate from, to;
    if (!intervalContaining(idZq, date, &from, &to))
        return false;
    for (const PeriodRef &p : periodsEndingIn(from, to))
        ChangeRegonInPeriod(idZq, regon, regon2, p.year, p.code, 0);
    return true;
}

void TdtmZarzadzZq::ChangeRegonInPeriod(int idZq, const QString &regon, const QString &regon2,
                                        const QString &year, const QString &periodCode, int subPeriod)
{
    const QSqlDatabase db = mainDatabase();
    // An empty part is written as NULL, as bindValue does for the register row.
    const QVariant r1 = regon.isEmpty() ? QVariant() : QVariant(regon);
    const QVariant r2 = regon2.isEmpty() ? QVariant() : QVariant(regon2);
    for (const QString &sql : {kPlanRegon, kServedRegon, kControlRegon}) {
        SqlQuery q(db, sql);
        q.setParam(QStringLiteral("REGON"), r1);
        q.setParam(QStringLiteral("REGON_2"), r2);
        q.setParam(QStringLiteral("ID_Zq"), idZq);
        bindPeriodKey(q, Period(year, periodCode, subPeriod));
        q.exec();
    }
    SqlQuery open(db, kOpenVersions);
    open.setParam(QStringLiteral("ID_Zq"), idZq);
    open.setParam(QStringLiteral("CLOSED"), kClosedSince);
    bindPeriodKey(open, Period(year, periodCode, subPeriod));
    open.exec();
    QList<std::pair<int, QString>> versions;
    while (open.next())
        versions.append({open.integer(QStringLiteral("IDSPRAW")), open.string(QStringLiteral("TYPSPR"))});
    // Each open version's own table is updated. Kinds "Z" and "PRBZ" also have extra tables. A
    // kind that ReportKindToTable maps to an empty name is skipped.
    for (const auto &[idSpraw, kind] : versions) {
        QStringList tables{ReportKindToTable(kind)};
        if (kind == QLatin1String("Z"))
            tables << QStringLiteral("ZqZ2KZ") << QStringLiteral("ZqZ2PW");
        if (kind == QLatin1String("PRBZ"))
            tables << QStringLiteral("ZqPRBZF") << QStringLiteral("ZqPRBZK") << QStringLiteral("ZqPRBZP");
        for (const QString &table : tables) {
            if (table.isEmpty())
                continue;
            SqlQuery q(db, kReportRegon.arg(table));
            q.setParam(QStringLiteral("REGON"), r1);
            q.setParam(QStringLiteral("REGON_2"), r2);
            q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
            q.exec();
        }
    }
}

// The new name is written only into the units-served rows of periods ending inside the interval
// that contains date. Report rows keep their names.
bool TdtmZarzadzZq::RenameUnitInPeriods(int idZq, const QString &name, const QDate &date)
{
    if (idZq < 1)
        return false;
    QDate from, to;
    if (!intervalContaining(idZq, date, &from, &to))
        return false;
    for (const PeriodRef &p : periodsEndingIn(from, to)) {
        SqlQuery q(mainDatabase(), kServedName);
        q.setParam(QStringLiteral("NAZWA"), name);
        q.setParam(QStringLiteral("ID_Zq"), idZq);
        bindPeriodKey(q, Period(p.year, p.code, 0));
        q.exec();
    }
    return true;
}

// Refused with a message when any period from date to the interval's end already has a report.
// Otherwise the kind is written into those periods.
bool TdtmZarzadzZq::ChangeUnitTypeInPeriods(int idZq, const QString &newType, const QDate &date)
{
    if (UnitTypeChangeForbidden(idZq, date)) {
        showPlain(kUnitTypeChangeRefused, QStringLiteral("register.typeChangeRefused"));
        return false;
    }
    WriteUnitTypeInPeriods(idZq, newType, date);
    return true;
}

// Looks only at periods ending between date and the interval's end, so periods before date do not
// matter. A zero identifier, or a date in no interval, does not forbid the change.
bool TdtmZarzadzZq::UnitTypeChangeForbidden(int idZq, const QDate &date)
{
    if (idZq < 1)
        return false;
    QDate from, to;
    if (!intervalContaining(idZq, date, &from, &to))
        return false;
    for (const PeriodRef &p : periodsEndingIn(date, to)) {
        SqlQuery q(mainDatabase(), kReportsInPeriod);
        bindPeriodKey(q, Period(p.year, p.code, 0));
        if (countOf(q) > 0)
            return true;
    }
    return false;
}

// Starts at date, not at the interval's start, so earlier periods keep the old kind.
void TdtmZarzadzZq::WriteUnitTypeInPeriods(int idZq, const QString &newType, const QDate &date)
{
    if (idZq < 1)
        return;
    QDate from, to;
    if (!intervalContaining(idZq, date, &from, &to))
        return;
    for (const PeriodRef &p : periodsEndingIn(date, to)) {
        SqlQuery q(mainDatabase(), kServedKind);
        q.setParam(QStringLiteral("TypZq"), newType);
        q.setParam(QStringLiteral("ID_Zq"), idZq);
        bindPeriodKey(q, Period(p.year, p.code, 0));
        q.exec();
    }
}

// A null settings only checks whether the row exists. WSZYSTKIE reads back as an empty kinds list,
// meaning every kind, which is the form SaveConsolidationRow stores.
bool TdtmZarzadzZq::FindConsolidationRow(int idZq, int idWom, int historia, ConsolidationSettings *settings)
{
    SqlQuery q(mainDatabase(), kSelectKons);
    q.setParam(QStringLiteral("ID_Zq"), idZq);
    q.setParam(QStringLiteral("ID_Wom"), idWom);
    q.setParam(QStringLiteral("HISTORIA"), historia);
    q.exec();
    if (!q.next())
        return false;
    if (settings) {
        settings->consolidation = IsFlagT(q.string(QStringLiteral("KONSOLIDACJA")));
        const QString kinds = q.string(QStringLiteral("SPRAWOZDANIA"));
        settings->kinds = kinds == QLatin1String("WSZYSTKIE") ? QStringList() : ParseConsolidationKinds(kinds);
    }
    return true;
}

// An existing row is kept as it is. A new one gets the INSERT's defaults. Any exception becomes
// false.
bool TdtmZarzadzZq::EnsureConsolidationRow(int idZq, int idWom, int historia)
{
    try {
        if (FindConsolidationRow(idZq, idWom, historia))
            return true;
        SqlQuery q(mainDatabase(), kInsertKons);
        q.setParam(QStringLiteral("ID_Zq"), idZq);
        q.setParam(QStringLiteral("ID_Wom"), idWom);
        q.setParam(QStringLiteral("HISTORIA"), historia);
        q.exec();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TdtmZarzadzZq::DeleteConsolidationRow(int idZq, int idWom, int historia)
{
    try {
        SqlQuery q(mainDatabase(), kDeleteKons);
        q.setParam(QStringLiteral("ID_Zq"), idZq);
        q.setParam(QStringLiteral("ID_Wom"), idWom);
        q.setParam(QStringLiteral("HISTORIA"), historia);
        q.exec();
    } catch (const std::exception &) {
        // a missing row or a refused delete leaves nothing to undo
    }
}

// Makes sure the row exists, then overwrites both settings. An empty kinds list, or one naming
// every kind, is stored as WSZYSTKIE.
bool TdtmZarzadzZq::SaveConsolidationRow(int idZq, int idWom, int historia, const ConsolidationSettings &settings)
{
    if (!EnsureConsolidationRow(idZq, idWom, historia))
        return false;
    SqlQuery q(mainDatabase(), kUpdateKons);
    q.setParam(QStringLiteral("KONSOLIDACJA"), BoolToTN(settings.consolidation));
    q.setParam(QStringLiteral("SPRAWOZDANIA"),
               settings.kinds.isEmpty() ? QStringLiteral("WSZYSTKIE") : ConsolidationKindsText(settings.kinds));
    q.setParam(QStringLiteral("ID_Zq"), idZq);
    q.setParam(QStringLiteral("ID_Wom"), idWom);
    q.setParam(QStringLiteral("HISTORIA"), historia);
    q.exec();
    return true;
}

// Lists the periods first, skipping those that start before from (an invalid from keeps all of
// them). It then runs AddPeriodUnits once per period, with the report module held throughout. A
// failure finishes the progress bar, releases the module and rethrows. False means the report
// module could not be acquired.
bool TdtmZarzadzZq::RebuildPeriodUnitLists(const QDate &from, ProgressSink *progress)
{
    SqlQuery q(mainDatabase(), kAllPeriods);
    q.exec();
    struct Row
    {
        QString year, code;
        QDate last;
    };
    QList<Row> rows;
    while (q.next()) {
        const QString year = q.string(QStringLiteral("ROK"));
        const QString code = SubPeriodToMonthCode(q.string(QStringLiteral("OKRES")), q.integer(QStringLiteral("OKRES2")));
        if (from.isValid() && PeriodFirstDay(year, code) < from)
            continue;
        QDate last = q.date(QStringLiteral("DKON"));
        // A period with no stored end day uses the computed last day of its code.
        if (!last.isValid())
            last = PeriodLastDay(year, code);
        rows.append({year, code, last});
    }
    // AddPeriodUnits reads MemMain only through the store; the current period stays as it is.
    if (!AcquireReportModule())
        return false;
    // Without a sink, NullProgress takes the calls, so the loop needs no null checks.
    NullProgress none;
    ProgressSink &bar = progress ? *progress : none;
    try {
        bar.start(QStringLiteral("Aktualizacja okresów..."), int(rows.size()));
        for (const Row &r : rows) {
            bar.setText(PeriodNameCapital(r.code) + QLatin1Char(' ') + FullYear(r.year));
            AddPeriodUnits(r.year, r.code, 0, r.last, false, false);
            bar.step();
        }
        bar.finish();
    } catch (...) {
        bar.finish();
        ReleaseReportModule();
        throw;
    }
    ReleaseReportModule();
    return true;
}

// Gives an invalid date when no period's OPOTW contains 'B'.
QDate TdtmZarzadzZq::LiquidationDate()
{
    SqlQuery q(mainDatabase(), kLastOpenedPeriod);
    q.exec();
    if (!q.next())
        return {};
    // OKRESD keeps the quarter digit: a month's liquidation date is its quarter's end.
    return PeriodLastDay(q.string(QStringLiteral("ROK")), q.string(QStringLiteral("OKRES")));
}

// Created on first use and shared by every Acquire, Release and RegisterModule call.
static SharedModule<TdtmZarzadzZq> &sharedModule()
{
    static SharedModule<TdtmZarzadzZq> module(kRegisterAcquireFailed, kRegisterReleaseFailed, QStringLiteral("register"));
    return module;
}

bool AcquireRegisterModule()
{
    return sharedModule().acquire();
}

bool ReleaseRegisterModule()
{
    return sharedModule().release();
}

TdtmZarzadzZq *RegisterModule()
{
    return sharedModule().get();
}

// Leftover drafts are removed. A database error is swallowed.
void RemoveDraftsOfEndedPrograms()
{
    try {
        RemoveAbandonedDrafts(mainDatabase());
    } catch (const DatabaseError &) {
        // Housekeeping only: the drafts stay for the next wizard or start.
    }
}

void ForgetDraftNote(int idZq, int historia)
{
    try {
        forgetDraft(mainDatabase(), idZq, historia);
    } catch (const DatabaseError &) {
        // Harmless when left: the stamp it names is no longer the row's.
    }
}

// Holds the register module for the call. The Release guard gives it back on every exit after a
// successful acquire, thrown errors included. A failed acquire and an unavailable report module
// both throw DatabaseError with the same operator text.
void RebuildAllPeriodUnitLists()
{
    const QString failed = QStringLiteral("Nie przebudowano list jednostek okresów.");
    if (!AcquireRegisterModule())
        throw DatabaseError(failed, QStringLiteral("register module not available"));
    struct Release
    {
        ~Release() { ReleaseRegisterModule(); }
    } release;
    if (!RegisterModule()->RebuildPeriodUnitLists())
        throw DatabaseError(failed, QStringLiteral("report store not available"));
}

} // namespace pellar
