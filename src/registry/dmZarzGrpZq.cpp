/*
 * Backs the group editor. Groups are ZqDOP rows of type 'G', and a group's members in a period are
 * ZqGRUPS rows keyed by group, unit, MemMain's period and ID_Wom. m_groups holds every group, and
 * each scroll reloads m_members for the current group and period. The member wizard keeps two id
 * lists: m_loadedIds as OpenChosenMembers read them and m_chosenIds as AddMember and RemoveMember
 * change them, and both calls rebuild m_available and m_chosen. SaveGroupMembers writes only the
 * difference between the lists, in one transaction. The module holds the register module for its
 * whole life and is itself shared through AcquireGroupModule and ReleaseGroupModule.
 */
#include "registry/dmZarzGrpZq.h"

#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/RowClaim.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/report/ListDataSet.h"
#include "platform/report/MemTableDataSet.h"
#include "platform/report/ReportEngine.h"
#include "registry/SharedModule.h"
#include "registry/dmWykazZq.h"
#include "registry/dmZarzadzZq.h"
#include "shell/AppConfig.h"
#include "shell/PeriodHelpers.h"
#include "shell/PeriodKey.h"
#include "shell/dmMainZq.h"

#include <QDir>
#include <QSet>

namespace pellar {

namespace {

// Rows come in identifier and start-date order, so a group with several register rows shows each
// of them in turn.
const QString kSelectGroups = QStringLiteral(
    "SELECT ID_Zq, ID_Wom, HISTORIA, URZAD, UWAGI, TYP_Zq, EDYCJA, DPOCZ, DKON, TSTAMP, OPERATOR FROM ZqDOP "
    "WHERE TYP_Zq='G' "
    "ORDER BY ID_Zq, DPOCZ");
// Both bounds are excluded. NULL when no identifier lies strictly between them, which sends
// NextGroupIdentifier to the scan.
const QString kHighestGroup = QStringLiteral("Select Max(ID_Zq) From ZqDop Where ID_Zq>:min AND ID_Zq<:max ");
// Members stored under an identifier keep it from a new group: they would become its members.
const QString kUsedGroupIdentifiers = QStringLiteral(
    "SELECT ID_Zq FROM ZqDOP WHERE ID_Zq>=:min AND ID_Zq<=:max "
    "UNION SELECT ID_GRUPY FROM ZqGRUPS WHERE ID_GRUPY>=:min2 AND ID_GRUPY<=:max2");
// A register row under the identifier makes it used.
const QString kIdentifierUsed = QStringLiteral("SELECT COUNT(*) FROM ZqDOP WHERE ID_Zq=:ID ");
// Member rows stored with the identifier as their group also make it used.
const QString kMembersStored = QStringLiteral("SELECT COUNT(*) FROM ZqGRUPS WHERE ID_GRUPY=:ID ");
// The member's first register row (lowest HISTORIA) gives its data.
const QString kSelectMembers = QStringLiteral(
    "SELECT g.ID_GRUPY, g.ID_Zq, d.URZAD, d.EDYCJA, d.MIEJSC, d.ULICA, d.KODPOCZ, d.POCZTA, d.REGON, "
    "d.REGON_2, d.WK, d.PK, d.GK, d.GT, d.PT, d.TYP_Zq, d.DPOCZ, d.DKON, d.KONTAKT, d.EMAIL, d.TELEFON, "
    "d.FAKS FROM ZqGRUPS g LEFT JOIN ZqDOP d ON d.ID_Zq=g.ID_Zq AND d.HISTORIA=(SELECT MIN(h.HISTORIA) "
    "FROM ZqDOP h WHERE h.ID_Zq=g.ID_Zq) WHERE g.ID_Wom=:ID_Wom AND g.ROK=:ROK AND g.OKRES=:OKRES "
    "AND g.OKRES2=:OKRES2 %1 ORDER BY g.ID_GRUPY, g.ID_Zq");
// Every history row of each non-group unit served in the period, ordered so that fillUnits sees a
// unit's rows together.
const QString kSelectServedUnits = QStringLiteral(
    "SELECT d.ID_Zq, d.HISTORIA, d.URZAD, d.DPOCZ, d.DKON FROM ZqDOP d WHERE COALESCE(d.TYP_Zq,'')<>'G' "
    "AND d.ID_Zq IN (SELECT o.ID_Zq FROM ZqOBS o WHERE o.ROK=:ROK AND o.OKRES=:OKRES AND o.OKRES2=:OKRES2) "
    "ORDER BY d.ID_Zq, d.HISTORIA");
// The chosen side is not limited to the period's served units, so a chosen unit that is no longer
// served still shows.
const QString kSelectUnitRows = QStringLiteral("SELECT ID_Zq, HISTORIA, URZAD, DPOCZ, DKON FROM ZqDOP WHERE "
                                               "COALESCE(TYP_Zq,'')<>'G' ORDER BY ID_Zq, HISTORIA");
// Removes the member for this one period only: the full period key and ID_Wom are in the
// condition.
const QString kDeleteMember = QStringLiteral(
    "DELETE FROM ZqGRUPS WHERE ID_GRUPY=:ID_GRUPY AND ID_Zq=:ID_Zq AND ID_Wom=:ID_Wom AND ROK=:ROK AND "
    "OKRES=:OKRES AND OKRES2=:OKRES2");
const QString kSelectPeriodMembers = QStringLiteral(
    "SELECT ID_Zq FROM ZqGRUPS WHERE ID_GRUPY=:ID_GRUPY AND ID_Wom=:ID_Wom AND ROK=:ROK AND OKRES=:OKRES "
    "AND OKRES2=:OKRES2");
const QString kInsertMember =
    QStringLiteral("INSERT INTO ZqGRUPS (ID_GRUPY, ID_Zq, ROK, OKRES, OKRES2, ID_Wom) "
                   "VALUES (:ID_GRUPY, :ID_Zq, :ROK, :OKRES, :OKRES2, :ID_Wom)");

const QString kTemplateMissing = QStringLiteral("Brak pliku definiującego wydruk \r(frWykazGrupZq.frf)");

// MemMain's period key, ID_Wom and the period's last day; valid only when both year and code are
// present.
struct GroupPeriod
{
    QString year, code;
    int sub = 0;
    int idWom = 0;
    QDate last;
    bool valid = false;
};

// An inactive or empty MemMain gives an invalid period. A missing DKON falls back to PeriodLastDay
// of the year and code.
GroupPeriod currentPeriod()
{
    GroupPeriod p;
    MemTable &m = dtmMainZq().MemMain();
    if (!m.isActive() || m.isEmpty())
        return p;
    p.year = m.fieldByName(QStringLiteral("ROK")).asString();
    p.code = m.fieldByName(QStringLiteral("OKRES")).asString();
    p.sub = m.fieldByName(QStringLiteral("Okres2")).asInteger();
    p.idWom = m.fieldByName(QStringLiteral("ID_Wom")).asInteger();
    p.last = m.fieldByName(QStringLiteral("DKON")).asDate();
    if (!p.last.isValid())
        p.last = PeriodLastDay(p.year, p.code);
    p.valid = !p.year.isEmpty() && !p.code.isEmpty();
    return p;
}

// ID_Wom is bound only when the statement declares it, so one helper serves statements with and
// without that parameter.
void bindCurrentPeriod(SqlQuery &q, const GroupPeriod &p)
{
    bindPeriodKey(q, Period(p.year, p.code, p.sub));
    if (q.hasParam(QStringLiteral("ID_Wom")))
        q.setParam(QStringLiteral("ID_Wom"), p.idWom);
}

// Links a field of m_members (and a key of the group list's rows) to the kSelectMembers column
// that fills it, with the field's type and size.
struct MemberColumn
{
    const char *field;  // the module's field
    const char *column; // the query's column
    FieldType type;
    int size;
};

const MemberColumn kMemberColumns[] = {
    {"ID_GRUPY", "ID_GRUPY", FieldType::Integer, 0},
    {"ID_Zq", "ID_Zq", FieldType::Integer, 0},
    {"Nazwa", "URZAD", FieldType::String, 252},
    {"Edycja", "EDYCJA", FieldType::String, 1},
    {"Miejsc", "MIEJSC", FieldType::String, 40},
    {"Ulica", "ULICA", FieldType::String, 40},
    {"Kodpocz", "KODPOCZ", FieldType::String, 6},
    {"Poczta", "POCZTA", FieldType::String, 40},
    {"Regon", "REGON", FieldType::String, 9},
    {"Regon_2", "REGON_2", FieldType::String, 5},
    {"WK", "WK", FieldType::String, 2},
    {"PK", "PK", FieldType::String, 2},
    {"GK", "GK", FieldType::String, 2},
    {"GT", "GT", FieldType::String, 1},
    {"PT", "PT", FieldType::String, 1},
    {"TYP_Zq", "TYP_Zq", FieldType::String, 1},
    {"DPOCZ", "DPOCZ", FieldType::Date, 0},
    {"DKON", "DKON", FieldType::Date, 0},
    {"KONTAKT", "KONTAKT", FieldType::String, 80},
    {"EMAIL", "EMAIL", FieldType::String, 128},
    {"TELEFON", "TELEFON", FieldType::String, 20},
    {"FAKS", "FAKS", FieldType::String, 20},
};

// A NULL column gives an invalid QVariant, so the field stays null rather than 0 or empty. Any
// type not listed, such as String, is read as a string.
QVariant columnValue(const SqlQuery &q, const char *column, FieldType type)
{
    const QString name = QLatin1String(column);
    if (q.isNull(name))
        return {};
    switch (type) {
    case FieldType::Integer:
        return q.integer(name);
    case FieldType::Date:
        return q.date(name);
    case FieldType::DateTime:
        return q.dateTime(name);
    default:
        return q.string(name);
    }
}

// Fills a read-only view from the query's rows.
template <typename Fill> void reload(MemTable &table, Fill fill)
{
    ControlsDisabler quiet(table);
    // The view takes writes only while it is refilled, then becomes read-only again and goes to
    // its first row.
    table.setReadOnly(false);
    table.emptyTable();
    fill();
    table.setReadOnly(true);
    table.first();
}

} // namespace

// The register module is acquired first and a failure throws, so a constructed module always has
// m_register for DeleteGroup and the rename and rebuild calls.
TdtmZarzGrpZq::TdtmZarzGrpZq(QObject *parent)
    : QObject(parent), m_groups(QStringLiteral("tblZqDop")), m_members(QStringLiteral("tblZqGrups")),
      m_available(QStringLiteral("tblZqDopAll")), m_chosen(QStringLiteral("tblZqDopDodane"))
{
    if (!AcquireRegisterModule())
        throw std::runtime_error("register module");
    m_register = RegisterModule();
    // These field names equal kSelectGroups' columns, because Refresh reads each field from the
    // column of the same name.
    m_groups.addField(QStringLiteral("ID_Zq"), FieldType::Integer)
        .addField(QStringLiteral("ID_Wom"), FieldType::Integer)
        .addField(QStringLiteral("HISTORIA"), FieldType::Integer)
        .addField(QStringLiteral("URZAD"), FieldType::String, 252)
        .addField(QStringLiteral("UWAGI"), FieldType::Memo)
        .addField(QStringLiteral("TYP_Zq"), FieldType::String, 1)
        .addField(QStringLiteral("EDYCJA"), FieldType::String, 1)
        .addField(QStringLiteral("DPOCZ"), FieldType::Date)
        .addField(QStringLiteral("DKON"), FieldType::Date)
        .addField(QStringLiteral("TSTAMP"), FieldType::DateTime)
        .addField(QStringLiteral("OPERATOR"), FieldType::String, 4);
    for (const MemberColumn &c : kMemberColumns)
        m_members.addField(QLatin1String(c.field), c.type, c.size);
    for (MemTable *t : {&m_available, &m_chosen})
        t->addField(QStringLiteral("ID_Zq"), FieldType::Integer)
            .addField(QStringLiteral("HISTORIA"), FieldType::Integer)
            .addField(QStringLiteral("URZAD"), FieldType::String, 252)
            .addField(QStringLiteral("DPOCZ"), FieldType::Date)
            .addField(QStringLiteral("DKON"), FieldType::Date);
    for (MemTable *t : {&m_groups, &m_members, &m_available, &m_chosen})
        t->open();
    // Every move in the group list reloads the members, so m_members always belongs to the current
    // group.
    m_groups.hooks().afterScroll = [this](MemTable &) { RefreshMembers(); };
    Refresh();
}

TdtmZarzGrpZq::~TdtmZarzGrpZq()
{
    ReleaseRegisterModule();
}

void TdtmZarzGrpZq::Refresh()
{
    // The selected group, so the list can return to it after the reload; -1 when the list was
    // empty.
    const int selected = m_groups.isEmpty() ? -1 : m_groups.fieldByName(QStringLiteral("ID_Zq")).asInteger();
    SqlQuery q(mainDatabase(), kSelectGroups);
    q.exec();
    reload(m_groups, [&] {
        while (q.next()) {
            m_groups.append();
            for (int i = 0; i < m_groups.fieldCount(); ++i) {
                const FieldDef &d = m_groups.fieldDef(i);
                m_groups.field(i).setValue(columnValue(q, d.name.toLatin1().constData(), d.type));
            }
            m_groups.post();
        }
    });
    // LocateGroup reloads the members itself. When there was no selection, or the group is gone,
    // they are reloaded here for the row the refill left current.
    if (selected < 0 || !LocateGroup(selected))
        RefreshMembers();
}

bool TdtmZarzGrpZq::LocateGroup(int idZq)
{
    // Members are reloaded even when locate fails, since the current row may have changed.
    const bool found = m_groups.locate(QStringLiteral("ID_Zq"), idZq);
    RefreshMembers();
    return found;
}

void TdtmZarzGrpZq::RefreshMembers()
{
    const GroupPeriod p = currentPeriod();
    const int group = m_groups.isEmpty() ? 0 : m_groups.fieldByName(QStringLiteral("ID_Zq")).asInteger();
    reload(m_members, [&] {
        // Without a period or a group (0 when the list is empty) the member view stays empty.
        if (!p.valid || group == 0)
            return;
        // Here %1 narrows the query to one group; PrepareGroupList passes an empty string to take
        // every group.
        SqlQuery q(mainDatabase(), kSelectMembers.arg(QStringLiteral("AND g.ID_GRUPY=:ID_GRUPY")));
        bindCurrentPeriod(q, p);
        q.setParam(QStringLiteral("ID_GRUPY"), group);
        q.exec();
        while (q.next()) {
            m_members.append();
            for (const MemberColumn &c : kMemberColumns)
                m_members.fieldByName(QLatin1String(c.field)).setValue(columnValue(q, c.column, c.type));
            m_members.post();
        }
    });
}

bool TdtmZarzGrpZq::identifierUsed(int identifier)
{
    for (const QString &sql : {kIdentifierUsed, kMembersStored}) {
        SqlQuery q(mainDatabase(), sql);
        q.setParam(QStringLiteral("ID"), identifier);
        if (countOf(q) > 0)
            return true;
    }
    return false;
}

// Tries one past the highest identifier stored inside the bounds and steps over those in passed.
// For example, with highest h and passed {h+1} the candidate is h+2, and it is returned when it is
// in range and unused.
int TdtmZarzGrpZq::NextGroupIdentifier(const QSet<int> &passed)
{
    SqlQuery q(mainDatabase(), kHighestGroup);
    q.setParam(QStringLiteral("min"), kFirstGroupIdentifier);
    q.setParam(QStringLiteral("max"), kLastGroupIdentifier);
    q.exec();
    if (q.next() && !q.value(0).isNull()) {
        int candidate = q.value(0).toInt() + 1;
        while (passed.contains(candidate))
            ++candidate;
        // 99999 itself is not among the highest: a taken one goes to the first free instead.
        if (candidate >= kFirstGroupIdentifier && candidate <= kLastGroupIdentifier && !identifierUsed(candidate))
            return candidate;
    }
    // Reached when no identifier lies inside the bounds or the candidate was rejected.
    return FirstFreeGroupIdentifier(passed);
}

// Gives the lowest identifier in the range that is absent from ZqDOP, ZqGRUPS and passed.
int TdtmZarzGrpZq::FirstFreeGroupIdentifier(const QSet<int> &passed)
{
    // One query for the identifiers in use rather than one per candidate.
    SqlQuery q(mainDatabase(), kUsedGroupIdentifiers);
    for (const char *p : {"min", "min2"})
        q.setParam(QLatin1String(p), kFirstGroupIdentifier);
    for (const char *p : {"max", "max2"})
        q.setParam(QLatin1String(p), kLastGroupIdentifier);
    q.exec();
    // The passed identifiers count as used, so identifiers handed out but not yet stored are
    // skipped.
    QSet<int> used = passed;
    while (q.next())
        used.insert(q.value(0).toInt());
    for (int id = kFirstGroupIdentifier; id <= kLastGroupIdentifier; ++id)
        if (!used.contains(id))
            return id;
    // 0 means the whole range is taken.
    return 0;
}

// Valid means inside the bounds and unused in both the register and the member rows.
bool TdtmZarzGrpZq::IsGroupIdentifierValid(int identifier)
{
    if (identifier < kFirstGroupIdentifier || identifier > kLastGroupIdentifier)
        return false;
    return !identifierUsed(identifier);
}

// Starts the wizard from the members shown. m_loadedIds is the baseline that SaveGroupMembers and
// ChosenMembersStored compare m_chosenIds against.
void TdtmZarzGrpZq::OpenChosenMembers()
{
    m_chosenIds.clear();
    for (m_members.first(); !m_members.eof(); m_members.next())
        m_chosenIds.append(m_members.fieldByName(QStringLiteral("ID_Zq")).asInteger());
    // The loop left the view at eof.
    m_members.first();
    m_loadedIds = m_chosenIds;
    fillUnits(m_available, m_chosenIds, true);
    fillUnits(m_chosen, m_chosenIds, false);
}

void TdtmZarzGrpZq::CloseChosenMembers()
{
    m_chosenIds.clear();
    m_loadedIds.clear();
    reload(m_available, [] {});
    reload(m_chosen, [] {});
}

// With available set, it lists the period's served units that are not in ids; otherwise it lists
// the units in ids. Each unit gets one row. A row that ended before the period's end, followed by
// an open row that started before it, leaves only the open row.
void TdtmZarzGrpZq::fillUnits(MemTable &table, const QList<int> &ids, bool available)
{
    const GroupPeriod p = currentPeriod();
    const int keep = table.isEmpty() ? -1 : table.fieldByName(QStringLiteral("ID_Zq")).asInteger();
    const int keepRow = table.isEmpty() ? 0 : table.recNo();
    reload(table, [&] {
        // The available side needs the period's served units; the chosen side is read without a
        // period.
        if (available && !p.valid)
            return;
        SqlQuery q(mainDatabase(), available ? kSelectServedUnits : kSelectUnitRows);
        if (available)
            bindCurrentPeriod(q, p);
        q.exec();
        // One row per unit: the row valid at the period's end, else the unit's first row.
        int lastId = -1;
        bool lastCovers = false;
        while (q.next()) {
            const int id = q.integer(QStringLiteral("ID_Zq"));
            // Skips units on the other side: those in ids when listing available, those not in ids
            // when listing chosen.
            if (ids.contains(id) == available)
                continue;
            const QDate from = q.date(QStringLiteral("DPOCZ")), to = q.date(QStringLiteral("DKON"));
            // A row covers when it started on or before the period's last day and has not ended
            // before it. Without a last day no row covers, so the unit's first row stays.
            const bool covers =
                p.last.isValid() && from.isValid() && from <= p.last && (!to.isValid() || to >= p.last);
            if (id == lastId) {
                if (lastCovers || !covers)
                    continue;
                // The row being replaced is the one appended last, because a unit's rows arrive
                // together.
                table.last();
                table.deleteRecord();
            }
            table.append();
            table.fieldByName(QStringLiteral("ID_Zq")).setValue(id);
            table.fieldByName(QStringLiteral("HISTORIA")).setValue(q.integer(QStringLiteral("HISTORIA")));
            table.fieldByName(QStringLiteral("URZAD")).setValue(q.string(QStringLiteral("URZAD")));
            table.fieldByName(QStringLiteral("DPOCZ")).setValue(from);
            table.fieldByName(QStringLiteral("DKON")).setValue(to);
            table.post();
            lastId = id;
            lastCovers = covers;
        }
    });
    // Stay near where the operator was: on the same unit, else on the same row number.
    if (keep >= 0 && !table.locate(QStringLiteral("ID_Zq"), keep) && keepRow > 0 && !table.isEmpty())
        table.setRecNo(std::min(keepRow, table.recordCount()));
}

// Moves the current available unit to the chosen list; a unit already chosen is ignored.
// Afterwards the cursor rests on the added unit.
void TdtmZarzGrpZq::AddMember()
{
    if (m_available.isEmpty())
        return;
    const int id = m_available.fieldByName(QStringLiteral("ID_Zq")).asInteger();
    if (m_chosenIds.contains(id))
        return;
    m_chosenIds.append(id);
    fillUnits(m_available, m_chosenIds, true);
    fillUnits(m_chosen, m_chosenIds, false);
    m_chosen.locate(QStringLiteral("ID_Zq"), id);
}

void TdtmZarzGrpZq::RemoveMember()
{
    if (m_chosen.isEmpty())
        return;
    const int id = m_chosen.fieldByName(QStringLiteral("ID_Zq")).asInteger();
    // removeAll drops every occurrence of the id.
    m_chosenIds.removeAll(id);
    fillUnits(m_available, m_chosenIds, true);
    fillUnits(m_chosen, m_chosenIds, false);
}

// Reads the group's members as stored now, through the given connection, so SaveGroupMembers sees
// them inside its transaction.
QSet<int> TdtmZarzGrpZq::storedMembers(const QSqlDatabase &db)
{
    const GroupPeriod p = currentPeriod();
    SqlQuery q(db, kSelectPeriodMembers);
    bindCurrentPeriod(q, p);
    q.setParam(QStringLiteral("ID_GRUPY"), m_groups.fieldByName(QStringLiteral("ID_Zq")).asInteger());
    q.exec();
    QSet<int> stored;
    while (q.next())
        stored.insert(q.integer(QStringLiteral("ID_Zq")));
    return stored;
}

void TdtmZarzGrpZq::HoldGroup()
{
    // Without a period or a group, nothing is claimed.
    if (!currentPeriod().valid || m_groups.isEmpty())
        return; // nothing of the members is written either
    // Members of a group deleted meanwhile would belong to the next group given its number.
    holdOwnerRow(mainDatabase(), QStringLiteral("ZqDOP"),
                 {{QStringLiteral("ID_Zq"), m_groups.fieldByName(QStringLiteral("ID_Zq")).asInteger()},
                  {QStringLiteral("HISTORIA"), m_groups.fieldByName(QStringLiteral("HISTORIA")).asInteger()}});
}

// Deletes only members that were loaded, are no longer chosen and are still stored. Inserts only
// members that are newly chosen and not yet stored. For example, with loaded {1,2}, chosen {2,3}
// and stored {2,4}, only 3 is inserted and 4 stays.
void TdtmZarzGrpZq::SaveGroupMembers()
{
    const GroupPeriod p = currentPeriod();
    if (!p.valid || m_groups.isEmpty())
        return;
    const int group = m_groups.fieldByName(QStringLiteral("ID_Zq")).asInteger();
    {
        // Only what this wizard added and removed: another workstation may have changed the
        // members since the list was read, and its changes stay.
        const QSqlDatabase db = mainDatabase();
        Transaction tx(db);
        HoldGroup();
        // Read after the claim on the group row and inside the transaction, so the comparison
        // matches the rows the writes touch.
        const QSet<int> stored = storedMembers(db);
        SqlQuery del(db, kDeleteMember);
        for (int member : std::as_const(m_loadedIds)) {
            if (m_chosenIds.contains(member) || !stored.contains(member))
                continue;
            bindCurrentPeriod(del, p);
            del.setParam(QStringLiteral("ID_GRUPY"), group);
            del.setParam(QStringLiteral("ID_Zq"), member);
            del.exec();
        }
        SqlQuery ins(db, kInsertMember);
        for (int member : std::as_const(m_chosenIds)) {
            if (m_loadedIds.contains(member) || stored.contains(member))
                continue;
            bindCurrentPeriod(ins, p);
            ins.setParam(QStringLiteral("ID_GRUPY"), group);
            ins.setParam(QStringLiteral("ID_Zq"), member);
            ins.exec();
        }
        tx.commit();
    }
    // Reloaded after the commit, so the view shows the merged membership, including other
    // workstations' changes.
    RefreshMembers();
}

// True when the stored rows already hold every addition and lack every removal made in the wizard;
// also true without a period or a group.
bool TdtmZarzGrpZq::ChosenMembersStored()
{
    const GroupPeriod p = currentPeriod();
    if (!p.valid || m_groups.isEmpty())
        return true;
    const QSet<int> stored = storedMembers(mainDatabase());
    for (int member : std::as_const(m_chosenIds))
        if (!m_loadedIds.contains(member) && !stored.contains(member))
            return false;
    for (int member : std::as_const(m_loadedIds))
        if (!m_chosenIds.contains(member) && stored.contains(member))
            return false;
    return true;
}

bool TdtmZarzGrpZq::DeleteGroup()
{
    if (m_groups.isEmpty())
        return false;
    // Hands the group's row over as the views read it, with TSTAMP and OPERATOR as its stamp. The
    // list is refreshed whatever DeleteRegisterEntry returns.
    RegisterEntry entry;
    entry.group = true;
    entry.idZq = m_groups.fieldByName(QStringLiteral("ID_Zq")).asInteger();
    entry.idWom = m_groups.fieldByName(QStringLiteral("ID_Wom")).asInteger();
    entry.historia = m_groups.fieldByName(QStringLiteral("HISTORIA")).asInteger();
    entry.from = m_groups.fieldByName(QStringLiteral("DPOCZ")).asDate();
    entry.to = m_groups.fieldByName(QStringLiteral("DKON")).asDate();
    entry.name = m_groups.fieldByName(QStringLiteral("URZAD")).asString();
    entry.stamp = {m_groups.fieldByName(QStringLiteral("TSTAMP")).asDateTime(),
                   m_groups.fieldByName(QStringLiteral("OPERATOR")).asString()};
    const bool deleted = m_register->DeleteRegisterEntry(entry);
    Refresh();
    return deleted;
}

void TdtmZarzGrpZq::RenameGroupInPeriods(int idZq, const QString &name, const QDate &date)
{
    m_register->RenameUnitInPeriods(idZq, name, date);
}

void TdtmZarzGrpZq::RebuildPeriodUnitLists(ProgressSink *progress)
{
    // Groups' period lists are rebuilt from FirstGroupPeriodDay.
    m_register->RebuildPeriodUnitLists(FirstGroupPeriodDay(), progress);
}

QString TdtmZarzGrpZq::groupListTemplatePath() const
{
    return QDir(appConfig().PathFrm).filePath(kGroupListTemplate);
}

// The master data set is m_groups. Detail rows are built now for every group of the period;
// without a valid period the detail is empty, but its names are still declared.
bool TdtmZarzGrpZq::PrepareGroupList(ReportEngine &engine)
{
    if (!engine.loadTemplate(appConfig().PathFrm, kGroupListTemplate)) {
        showError(kTemplateMissing, QStringLiteral("groups.template"));
        return false;
    }
    // Every group's members of the period, joined to their group by the detail band's keys; the
    // engine reads the rows ahead, so each row carries its own REGON marks "r1" and "r2".
    const GroupPeriod p = currentPeriod();
    QVector<QVariantMap> rows;
    QStringList names;
    for (const MemberColumn &c : kMemberColumns)
        names << QLatin1String(c.field);
    // The mark names follow the member fields, matching the keys each row gets below.
    names << QStringLiteral("r1") << QStringLiteral("r2");
    if (p.valid) {
        SqlQuery q(mainDatabase(), kSelectMembers.arg(QString()));
        bindCurrentPeriod(q, p);
        q.exec();
        while (q.next()) {
            QVariantMap row;
            for (const MemberColumn &c : kMemberColumns)
                row.insert(QLatin1String(c.field), columnValue(q, c.column, c.type));
            for (const char *mark : {"r1", "r2"})
                row.insert(QLatin1String(mark),
                           RegonListMark(QLatin1String(mark), row.value(QStringLiteral("Regon")).toString(),
                                         row.value(QStringLiteral("Regon_2")).toString()));
            rows.append(row);
        }
    }
    engine.registerDataSet(QStringLiteral("frDBDataSetMaster"), std::make_unique<MemTableDataSet>(m_groups));
    engine.registerDataSet(QStringLiteral("frDBDataSetDetail"), std::make_unique<ListDataSet>(rows, names));
    return true;
}

// Built on first use and shared by the three functions below, so they all act on the same
// instance.
static SharedModule<TdtmZarzGrpZq> &sharedModule()
{
    static SharedModule<TdtmZarzGrpZq> module(kGroupAcquireFailed, kGroupReleaseFailed,
                                              QStringLiteral("groups"));
    return module;
}

bool AcquireGroupModule()
{
    return sharedModule().acquire();
}

bool ReleaseGroupModule()
{
    return sharedModule().release();
}

TdtmZarzGrpZq *GroupModule()
{
    return sharedModule().get();
}

} // namespace pellar
