/*
 * Keeps the year's balance positions of the units (ZqBILPOZ, kind BILJ, period "4") in two
 * in-memory views, assets "A" and liabilities "P", together with the list of units valid through
 * the period. Load reads the stored rows and records each row's values and stamp as read;
 * SynchronizeWithDictionary merges the dictionary s_bilanspoz into them. The window then adds,
 * removes, hides, reorders and reparents positions in memory, and new rows get negative temporary
 * keys. WriteChanges writes the difference from what was read in one transaction, translates
 * temporary keys into real ones, checks every touched row against its stamp and values as read,
 * and reloads on success.
 */
#include "registry/dmBilPozZq.h"

#include "shell/AppException.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/RowClaim.h"
#include "platform/data/RowLock.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "shell/UserRights.h"

#include <algorithm>
#include <set>

namespace pellar {

namespace {

// Positional: storedValues, m_original and WriteChanges address columns by index (0 ID_BILPOZ, 2
// ID_Zq, 6 TYP, 7 NAZWA, 11 PARENT, 12 TYPSPR, 17 ID_S_BILPOZ), so inserting or reordering a name
// here shifts every one of those indexes.
const char *const kColumns[] = {"ID_BILPOZ", "ID_Wom", "ID_Zq",      "ROK",      "OKRES", "OKRES2",
                                "TYP",       "NAZWA",  "MOZNADODAC", "WIDOCZNE", "KOLEJ", "PARENT",
                                "TYPSPR",    "DPOCZ",  "DKON",       "STATUS",   "MAP",   "ID_S_BILPOZ"};
// Dictionary columns copied into a position of the same names.
const char *const kDictionaryColumns[] = {"TYP",   "NAZWA",  "MOZNADODAC", "WIDOCZNE",
                                          "KOLEJ", "TYPSPR", "DPOCZ",      "DKON"};
// End date given to every position an operator adds in AddPosition.
const QDate kOpenEnd(2080, 12, 31);
// canDeleteStored counts a report as closed when its DATAZAK is valid and later than this date.
const QDate kClosedAfter(1999, 1, 1);

// The single module handed out by BalancePositionModule; AcquireBalancePositionModule and
// ReleaseBalancePositionModule go through it.
SharedModule<TdtmBilPozZq> g_module;

// Column names in the tables above are plain ASCII, so Latin-1 conversion gives the field names
// unchanged.
QString F(const char *name)
{
    return QString::fromLatin1(name);
}

// Runs fn on every row of the table, filter off; the cursor returns to its row afterwards.
template <class Fn> void forAllRows(MemTable &t, Fn fn)
{
    // The table is brought to browse mode before the cursor starts moving from row to row.
    t.checkBrowseMode();
    // Bookmark 0 stands for "no row to return to" on an empty table and is tested again after the
    // scan.
    const MemTable::Bookmark mark = t.isEmpty() ? 0 : t.bookmark();
    const bool filtered = t.isFiltered();
    // Bound controls are detached while the cursor walks every row; enableControls at the end must
    // pair with this call.
    t.disableControls();
    // The filter is switched off so fn also sees rows of units the current selection hides; the
    // previous state is put back after the loop.
    t.setFiltered(false);
    for (t.first(); !t.eof(); t.next())
        fn(t);
    t.setFiltered(filtered);
    if (mark && t.bookmarkValid(mark))
        t.gotoBookmark(mark);
    t.enableControls();
}

// Goes to the row with the key, filter off when needed (left off). False when none.
bool gotoKey(MemTable &t, int id)
{
    // The first try keeps the filter when the row is visible. The second try turns it off and
    // leaves it off, so each caller saves isFiltered beforehand and restores it.
    if (t.locate(QStringLiteral("ID_BILPOZ"), id))
        return true;
    t.setFiltered(false);
    return t.locate(QStringLiteral("ID_BILPOZ"), id);
}

// The current row's values in kColumns order: compared with m_original to find changes, and what
// WriteChanges inserts or updates.
QVariantList storedValues(MemTable &t)
{
    QVariantList v;
    for (const char *c : kColumns)
        v << t.fieldByName(F(c)).value();
    return v;
}

// The position was added on another workstation while this window held its own copy of it.
class AddedElsewhere : public DatabaseError
{
public:
    // Carries the name of the row already stored so the operator sees which position collided;
    // WriteChanges catches it and offers a reload.
    explicit AddedElsewhere(const QString &name)
        : DatabaseError(kBalanceAddedElsewhere.arg(name), QStringLiteral("position added elsewhere"))
    {
    }
};

// Equality tolerant of type. Null equals another null or an empty string: null vs "" gives isEmpty
// true == true, so equal; null vs "X" is unequal; null vs integer 0 is unequal because "0" is not
// empty. Dates compare as dates, and everything else by its string form, so integer 5 equals
// string "5".
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() || a.toString().isEmpty() == b.toString().isEmpty();
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toString() == b.toString();
}

} // namespace

// Any std::exception while acquiring becomes false after kBalanceModuleFailed is shown; the guard
// is restored before the dialog.
bool AcquireBalancePositionModule()
{
    CursorGuard wait;
    try {
        g_module.acquire();
        return true;
    } catch (const std::exception &) {
        wait.restore();
        showError(kBalanceModuleFailed);
        return false;
    }
}

// Always reports success.
bool ReleaseBalancePositionModule()
{
    g_module.release();
    return true;
}

TdtmBilPozZq *BalancePositionModule()
{
    return g_module.instance();
}

// Both views get identical columns from defineView. m_units holds only ID_Zq and URZAD, which
// LoadUnits fills and AddPosition reads when all units are selected.
TdtmBilPozZq::TdtmBilPozZq(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dtmBilPozZq"));
    defineView(m_aktywa, QStringLiteral("A"));
    defineView(m_pasywa, QStringLiteral("P"));
    m_units.addField(QStringLiteral("ID_Zq"), FieldType::Integer);
    m_units.addField(QStringLiteral("URZAD"), FieldType::String, 250);
    m_units.open();
}

// Every query in this module goes through this connection.
QSqlDatabase TdtmBilPozZq::db() const
{
    return connectionOrMain(m_connection);
}

void TdtmBilPozZq::defineView(MemTable &t, const QString &side)
{
    Q_UNUSED(side);
    for (const char *c : kColumns) {
        const QString name = F(c);
        if (name == QLatin1String("ROK"))
            t.addField(name, FieldType::String, 2);
        else if (name == QLatin1String("NAZWA"))
            t.addField(name, FieldType::String, 252);
        else if (name == QLatin1String("TYPSPR"))
            t.addField(name, FieldType::String, 4);
        else if (name == QLatin1String("DPOCZ") || name == QLatin1String("DKON"))
            t.addField(name, FieldType::Date);
        else if (QStringList{QStringLiteral("OKRES"), QStringLiteral("TYP"), QStringLiteral("MOZNADODAC"),
                             QStringLiteral("WIDOCZNE"), QStringLiteral("STATUS"), QStringLiteral("MAP")}
                     .contains(name))
            t.addField(name, FieldType::String, 1);
        else
            t.addField(name, FieldType::Integer);
    }
    // Calculated column shown as "Mapowanie": "TAK" when MAP is "T", otherwise "NIE" (including
    // for an empty or null MAP); three characters hold either word.
    FieldDef map;
    map.name = QStringLiteral("Map_Temp");
    map.size = 3;
    map.calculated = true;
    map.caption = QStringLiteral("Mapowanie");
    t.addField(map);
    t.hooks().onCalcFields = [](MemTable &m) {
        m.fieldByName(QStringLiteral("Map_Temp"))
            .setValue(m.fieldByName(QStringLiteral("MAP")).asString() == QLatin1String("T")
                          ? QStringLiteral("TAK")
                          : QStringLiteral("NIE"));
    };
    // Rows follow KOLEJ, with ties broken by key. moveBy's neighbour is the next row in this
    // order, so swapping two KOLEJ values swaps the rows.
    t.addIndex(QStringLiteral("RokFormTypKolej"), QStringLiteral("KOLEJ;ID_BILPOZ"));
    t.setIndexName(QStringLiteral("RokFormTypKolej"));
    t.open();
    // The lambda reads m_allUnits, m_commonOnly and m_selectedUnit on each evaluation, so
    // setSelection only has to change them and re-install the filter.
    t.setFilter([this](MemTable &m) { return rowFiltered(m); });
}

// True keeps the row. With one unit selected (say 7), common rows (ID_Zq 0) and unit 7's rows
// show, while unit 8's rows are hidden. With all units selected, only common rows show when
// m_commonOnly is set, otherwise every row shows.
bool TdtmBilPozZq::rowFiltered(MemTable &t) const
{
    const int unit = t.fieldByName(QStringLiteral("ID_Zq")).asInteger();
    if (!m_allUnits)
        return unit == 0 || unit == m_selectedUnit;
    return !m_commonOnly || unit == 0;
}

// The base class fills the period, and these two values are overwritten afterwards; every query
// and every new row here uses Period "4" and Kind "BILJ".
void TdtmBilPozZq::setFromCurrentPeriod()
{
    BalanceModulePeriod::setFromCurrentPeriod();
    Period = QStringLiteral("4");
    Kind = QStringLiteral("BILJ");
}

// With all units selected the unit is stored as 0, which AddPosition reads as "add for every unit
// in m_units". The filter is installed again so both views re-evaluate with the new selection, and
// each cursor goes to its first row.
void TdtmBilPozZq::setSelection(bool allUnits, bool commonOnly, int selectedUnit)
{
    m_allUnits = allUnits;
    m_commonOnly = commonOnly;
    m_selectedUnit = allUnits ? 0 : selectedUnit;
    for (MemTable *t : {&m_aktywa, &m_pasywa}) {
        t->checkBrowseMode();
        t->setFilter([this](MemTable &m) { return rowFiltered(m); });
        t->first();
    }
}

// An ID_S_BILPOZ between 1 and kOwnPositionOffset names a dictionary entry. An operator's position
// gets its own key plus kOwnPositionOffset at write time, and null before that, so neither passes
// this test.
bool TdtmBilPozZq::isDictionaryRow(MemTable &t)
{
    const MemField f = t.fieldByName(QStringLiteral("ID_S_BILPOZ"));
    return !f.isNull() && f.asInteger() > 0 && f.asInteger() <= kOwnPositionOffset;
}

// Clears what was recorded for the previous read. The code treats keys below zero as not yet
// stored, so m_nextTemp counts down from kFirstTemporaryKey and those keys must stay negative.
void TdtmBilPozZq::Load()
{
    m_original.clear();
    m_deleted.clear();
    m_loadedStamps.clear();
    m_nextTemp = kFirstTemporaryKey;
    m_keepPending = false;
    loadSide(m_aktywa, QStringLiteral("A"));
    loadSide(m_pasywa, QStringLiteral("P"));
    LoadUnits();
}

// Units whose ZqDop record covers the whole period for this IdWom. The query can return a unit
// more than once; the ordering by ID_Zq and the locate below keep only the first URZAD for each
// unit.
void TdtmBilPozZq::LoadUnits()
{
    m_units.emptyTable();
    SqlQuery q(db(), QStringLiteral("select ID_Zq,URZAD from ZqDop where DPOCZ <= :DPOCZ AND DKON >= "
                                    ":DKON AND ID_Wom=:idwom AND ID_Zq<:max_id_zq ORDER BY ID_Zq"));
    q.setParam(QStringLiteral("DPOCZ"), PeriodFirst);
    q.setParam(QStringLiteral("DKON"), PeriodLast);
    q.setParam(QStringLiteral("idwom"), IdWom);
    q.setParam(QStringLiteral("max_id_zq"), 90000);
    q.exec();
    while (q.next()) {
        if (m_units.locate(QStringLiteral("ID_Zq"), q.integer(QStringLiteral("ID_Zq"))))
            continue;
        m_units.append();
        m_units.fieldByName(QStringLiteral("ID_Zq")).setValue(q.integer(QStringLiteral("ID_Zq")));
        m_units.fieldByName(QStringLiteral("URZAD")).setValue(q.string(QStringLiteral("URZAD")));
        m_units.post();
    }
    m_units.first();
}

// Loads the side's positions for this Kind, Year and Period, with OKRES2 0. Each row's values go
// to m_original and its TSTAMP/OPERATOR to m_loadedStamps; rowAsRead later hands both to the write
// as the state to check against.
void TdtmBilPozZq::loadSide(MemTable &t, const QString &side)
{
    t.checkBrowseMode();
    t.disableControls();
    t.emptyTable();
    SqlQuery q(db(), QStringLiteral("select * from ZqBILPOZ where TYP=:Typ and TYPSPR=:TYPSPR AND ROK=:Rok "
                                    "AND OKRES=:Okres AND OKRES2=0 AND ID_Wom=:idwom"));
    q.setParam(QStringLiteral("Typ"), side);
    q.setParam(QStringLiteral("TYPSPR"), Kind);
    q.setParam(QStringLiteral("Rok"), Year);
    q.setParam(QStringLiteral("Okres"), Period);
    q.setParam(QStringLiteral("idwom"), IdWom);
    q.exec();
    while (q.next()) {
        t.append();
        for (const char *c : kColumns)
            t.fieldByName(F(c)).setValue(q.value(F(c)));
        t.post();
        m_original.insert(q.integer(QStringLiteral("ID_BILPOZ")), storedValues(t));
        m_loadedStamps.insert(
            q.integer(QStringLiteral("ID_BILPOZ")),
            RecordStamp{q.dateTime(QStringLiteral("TSTAMP")), q.string(QStringLiteral("OPERATOR"))});
    }
    t.first();
    t.enableControls();
}

// Modified means any queued deletion, any row with a temporary key, or any column that differs
// from m_original by sameValue. The flag stops comparing columns, but forAllRows still visits
// every row.
bool TdtmBilPozZq::isModified()
{
    if (!m_deleted.isEmpty())
        return true;
    bool modified = false;
    for (MemTable *t : {&m_aktywa, &m_pasywa})
        forAllRows(*t, [&](MemTable &m) {
            const int id = m.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
            if (id < 0) {
                modified = true;
                return;
            }
            const QVariantList now = storedValues(m);
            const QVariantList was = m_original.value(id);
            for (int i = 0; i < now.size() && !modified; ++i)
                if (!sameValue(now.at(i), was.value(i)))
                    modified = true;
        });
    return modified;
}

// --- synchronisation ------------------------------------------------------------------------

void TdtmBilPozZq::SynchronizeWithDictionary()
{
    CursorGuard wait;
    // ResetToDictionary sets m_keepPending so its in-memory removals are not discarded by a
    // reload; clearing it at the end makes the next synchronisation read the database again.
    if (!m_keepPending)
        Load();
    syncSide(m_aktywa, QStringLiteral("A"));
    syncSide(m_pasywa, QStringLiteral("P"));
    m_keepPending = false;
}

// Merges the dictionary entries of one side into the view. Withdrawn entries are removed or
// hidden, existing ones get the dictionary columns copied in, and missing ones are appended as
// common positions (ID_Zq 0) with temporary keys. Parents are then translated from dictionary
// identifiers to position keys, and children of moved positions are renumbered.
void TdtmBilPozZq::syncSide(MemTable &t, const QString &side)
{
    struct Entry
    {
        int id;
        QVariantList values;
        int parent;
        QDate from, to;
        QString visible;
    };
    QList<Entry> entries;
    {
        SqlQuery q(db(), QStringLiteral("select * from s_bilanspoz where (TYP=:TYP) and (TYPSPR=:TYPSPR) "
                                        "order by ID_S_BILPOZ"));
        q.setParam(QStringLiteral("TYP"), side);
        q.setParam(QStringLiteral("TYPSPR"), Kind);
        q.exec();
        while (q.next()) {
            Entry e;
            e.id = q.integer(QStringLiteral("ID_S_BILPOZ"));
            for (const char *c : kDictionaryColumns)
                e.values << q.value(F(c));
            e.parent = q.integer(QStringLiteral("PARENT"));
            e.from = q.date(QStringLiteral("DPOCZ"));
            e.to = q.date(QStringLiteral("DKON"));
            e.visible = q.string(QStringLiteral("WIDOCZNE"));
            entries << e;
        }
    }
    t.checkBrowseMode();
    t.disableControls();
    const bool filtered = t.isFiltered();
    // With the filter off, dictionary rows are found whatever unit selection the window shows.
    t.setFiltered(false);
    QHash<int, int> dictionaryParent;     // key of a dictionary position -> parent entry
    QList<std::pair<int, int>> reordered; // key, new order
    for (const Entry &e : entries) {
        // An entry lying inside the period whose end does not follow its start is withdrawn.
        const bool withdrawn = PeriodFirst <= e.from && PeriodLast >= e.to && e.to <= e.from;
        // Found rows are the dictionary entry's position already in the view (stored or appended
        // by an earlier synchronisation).
        const bool found = t.locate(QStringLiteral("ID_S_BILPOZ"), e.id);
        if (withdrawn) {
            if (found) {
                // A position used by a report with values, or by a closed report, stays but is
                // hidden.
                if (CanDeletePosition(t, false))
                    removeCurrent(t);
                else
                    HidePosition(t);
            }
            continue;
        }
        if (found) {
            // KOLEJ is read before the dictionary columns are copied in, so a changed order in the
            // dictionary can be detected.
            const int oldOrder = t.fieldByName(QStringLiteral("KOLEJ")).asInteger();
            bool changed = false;
            for (int i = 0; i < int(std::size(kDictionaryColumns)); ++i) {
                MemField f = t.fieldByName(F(kDictionaryColumns[i]));
                // sameValue keeps type-only differences from putting the row into edit and from
                // making it look modified.
                if (!sameValue(f.value(), e.values.at(i))) {
                    if (!changed)
                        t.edit();
                    changed = true;
                    f.setValue(e.values.at(i));
                }
            }
            if (changed)
                t.post();
            const int newOrder = t.fieldByName(QStringLiteral("KOLEJ")).asInteger();
            if (newOrder != oldOrder)
                reordered << std::pair{t.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger(), newOrder};
        } else {
            t.append();
            // Each appended entry takes the next temporary key, counting down.
            const int id = m_nextTemp--;
            t.fieldByName(QStringLiteral("ID_BILPOZ")).setValue(id);
            for (int i = 0; i < int(std::size(kDictionaryColumns)); ++i)
                t.fieldByName(F(kDictionaryColumns[i])).setValue(e.values.at(i));
            t.fieldByName(QStringLiteral("ID_S_BILPOZ")).setValue(e.id);
            t.fieldByName(QStringLiteral("ROK")).setValue(Year);
            t.fieldByName(QStringLiteral("OKRES")).setValue(Period);
            t.fieldByName(QStringLiteral("OKRES2")).setValue(QVariant(0));
            // STATUS "B" marks a visible dictionary position, which moveBy refuses to move; an
            // entry the dictionary marks invisible arrives as "D".
            t.fieldByName(QStringLiteral("STATUS"))
                .setValue(e.visible == QLatin1String("N") ? QStringLiteral("D") : QStringLiteral("B"));
            t.fieldByName(QStringLiteral("ID_Wom")).setValue(IdWom);
            // ID_Zq 0 makes the position common to all units; PARENT 0 is only provisional until
            // the pass below.
            t.fieldByName(QStringLiteral("ID_Zq")).setValue(QVariant(0));
            t.fieldByName(QStringLiteral("MAP")).setValue(QStringLiteral("T"));
            t.fieldByName(QStringLiteral("PARENT")).setValue(QVariant(0));
            t.post();
        }
        // Stores the dictionary's parent identifier (an ID_S_BILPOZ, not a position key) for both
        // found and appended rows.
        dictionaryParent.insert(t.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger(), e.parent);
    }
    // Parents: the dictionary names its own identifiers; an entry with no position becomes 0.
    QHash<int, int> keyOfEntry;
    // Built after the appends so appended rows' temporary keys are included; the filter is still
    // off, so all units' rows are scanned.
    for (t.first(); !t.eof(); t.next())
        if (isDictionaryRow(t))
            keyOfEntry.insert(t.fieldByName(QStringLiteral("ID_S_BILPOZ")).asInteger(),
                              t.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger());
    for (auto it = dictionaryParent.cbegin(); it != dictionaryParent.cend(); ++it) {
        if (!t.locate(QStringLiteral("ID_BILPOZ"), it.key()))
            continue;
        // Dictionary parent 0 stays top level. A parent entry with no position in the view also
        // becomes 0.
        const int parent = it.value() == 0 ? 0 : keyOfEntry.value(it.value(), 0);
        // A null PARENT is rewritten even when the target is 0, so every dictionary row ends with
        // a value.
        if (t.fieldByName(QStringLiteral("PARENT")).asInteger() != parent ||
            t.fieldByName(QStringLiteral("PARENT")).isNull()) {
            t.edit();
            // A row would never be its own parent; that case is written as 0.
            t.fieldByName(QStringLiteral("PARENT")).setValue(parent == it.key() ? 0 : parent);
            t.post();
        }
    }
    // A moved dictionary position takes its operators' children along, for every unit.
    for (const auto &[id, order] : reordered) {
        QSet<int> units;
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName(QStringLiteral("PARENT")).asInteger() == id && !isDictionaryRow(t))
                units.insert(t.fieldByName(QStringLiteral("ID_Zq")).asInteger());
        for (int unit : units)
            RenumberChildren(t, id, order, unit);
    }
    // Restores the filter the window had.
    t.setFiltered(filtered);
    t.first();
    t.enableControls();
}

// The question comes only when something differs; answering no keeps the edits. Synchronising
// reloads because m_keepPending is normally clear here.
void TdtmBilPozZq::CancelChanges()
{
    if (isModified() && !askYesNo(kBalanceCancelQuestion))
        return;
    // As the window opened: the stored positions with the dictionary's merged in, so that a year
    // whose positions are not yet written does not come back empty.
    SynchronizeWithDictionary();
}

// Removes every operator's position (STATUS "U") of every unit, or hides it when a report uses it,
// then resynchronises without reloading so the removals stay queued until written. Keys are
// collected first, because deleting during forAllRows would disturb the scan.
void TdtmBilPozZq::ResetToDictionary()
{
    CursorGuard wait;
    for (MemTable *t : {&m_aktywa, &m_pasywa}) {
        QList<int> own;
        forAllRows(*t, [&](MemTable &m) {
            if (m.fieldByName(QStringLiteral("STATUS")).asString() == QLatin1String("U"))
                own << m.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
        });
        const bool filtered = t->isFiltered();
        for (int id : own) {
            if (!gotoKey(*t, id))
                continue;
            if (CanDeletePosition(*t, false))
                removeCurrent(*t);
            else
                HidePosition(*t);
        }
        // gotoKey may have left the filter off.
        t->setFiltered(filtered);
    }
    m_keepPending = true;
    SynchronizeWithDictionary();
}

// Reads the stored positions, merges the dictionary and writes the result; the return value is
// WriteChanges' own.
bool TdtmBilPozZq::SynchronizeAndWrite()
{
    Load();
    SynchronizeWithDictionary();
    return WriteChanges();
}

// --- operations on one position ----------------------------------------------------------

int TdtmBilPozZq::NextChildOrder(MemTable &view, int parentId, int parentOrder, int unit)
{
    // Counts this unit's own children of the parent (dictionary rows excluded) and returns their
    // highest KOLEJ, or 0 when there are none.
    auto scan = [&](int *count) {
        int m = 0;
        *count = 0;
        forAllRows(view, [&](MemTable &t) {
            if (t.fieldByName(QStringLiteral("PARENT")).asInteger() == parentId &&
                t.fieldByName(QStringLiteral("ID_Zq")).asInteger() == unit && !isDictionaryRow(t)) {
                ++*count;
                m = std::max(m, t.fieldByName(QStringLiteral("KOLEJ")).asInteger());
            }
        });
        return m;
    };
    // A parentOrder of 0 asks for the parent's KOLEJ to be looked up; a parent missing from the
    // view gives -1.
    if (parentOrder == 0) {
        const QVariant v = view.lookup(QStringLiteral("ID_BILPOZ"), {parentId}, QStringLiteral("KOLEJ"));
        if (v.isNull())
            return -1;
        parentOrder = v.toInt();
    }
    int count = 0;
    // A parent's children live in the band parentOrder+1 .. parentOrder+99; 99 children fill it.
    int m = std::max(scan(&count), parentOrder);
    if (count >= 99)
        return -1;
    // When the highest order has run past the band, the children are packed from parentOrder+1 and
    // scanned again. For example, parent 200 with children at 210 and 299 gives m = 299 > 298,
    // renumbering to 201 and 202, and the result 203.
    if (m > parentOrder + 98) {
        RenumberChildren(view, parentId, parentOrder, unit);
        m = std::max(scan(&count), parentOrder);
    }
    return m > parentOrder + 98 ? -1 : m + 1;
}

// Sorts the unit's children of the parent by order, then by key, and gives them parentOrder+1, +2
// and so on; only rows whose order changes are edited. Past 99 children the rest keep their orders
// and false is returned.
bool TdtmBilPozZq::RenumberChildren(MemTable &view, int parentId, int parentOrder, int unit)
{
    QList<std::pair<int, int>> children; // order, key
    forAllRows(view, [&](MemTable &t) {
        if (t.fieldByName(QStringLiteral("PARENT")).asInteger() == parentId &&
            t.fieldByName(QStringLiteral("ID_Zq")).asInteger() == unit && !isDictionaryRow(t))
            children << std::pair{t.fieldByName(QStringLiteral("KOLEJ")).asInteger(),
                                  t.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger()};
    });
    std::sort(children.begin(), children.end());
    // Cursor and filter are saved because gotoKey moves the cursor and may switch the filter off.
    const MemTable::Bookmark mark = view.isEmpty() ? 0 : view.bookmark();
    const bool filtered = view.isFiltered();
    view.disableControls();
    bool ok = true;
    int n = 0;
    for (const auto &[order, id] : children) {
        if (++n > 99) {
            ok = false;
            break;
        }
        if (gotoKey(view, id) && order != parentOrder + n) {
            view.edit();
            view.fieldByName(QStringLiteral("KOLEJ")).setValue(parentOrder + n);
            view.post();
        }
    }
    view.setFiltered(filtered);
    if (mark && view.bookmarkValid(mark))
        view.gotoBookmark(mark);
    view.enableControls();
    return ok;
}

// Returns how many positions were added (0 for none). A dictionary row as current becomes the
// parent; an operator's row gives a sibling under its parent. One row is added per unit: the
// selected one, or every unit in m_units. firstAdded receives the key of the first row added.
int TdtmBilPozZq::AddPosition(MemTable &view, const QString &name, int *firstAdded)
{
    view.checkBrowseMode();
    if (view.isEmpty())
        return 0;
    if (view.fieldByName(QStringLiteral("MOZNADODAC")).asString() == QLatin1String("N")) {
        showPlain(kBalanceCannotAddChild);
        return 0;
    }
    CursorGuard wait;
    const int current = view.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    const int parent =
        isDictionaryRow(view) ? current : view.fieldByName(QStringLiteral("PARENT")).asInteger();
    const QString side = view.fieldByName(QStringLiteral("TYP")).asString();
    QList<int> units;
    if (m_selectedUnit != 0) {
        units << m_selectedUnit;
    } else {
        for (m_units.first(); !m_units.eof(); m_units.next())
            units << m_units.fieldByName(QStringLiteral("ID_Zq")).asInteger();
    }
    const QVariant parentOrderValue =
        view.lookup(QStringLiteral("ID_BILPOZ"), {parent}, QStringLiteral("KOLEJ"));
    // A parent with no KOLEJ gives 0, and then no unit gets a child.
    const int parentOrder = parentOrderValue.isNull() ? 0 : parentOrderValue.toInt();
    // One pass over the side gives every unit's children of the parent (count, highest order).
    QHash<int, std::pair<int, int>> children;
    forAllRows(view, [&](MemTable &t) {
        if (t.fieldByName(QStringLiteral("PARENT")).asInteger() == parent && !isDictionaryRow(t)) {
            auto &c = children[t.fieldByName(QStringLiteral("ID_Zq")).asInteger()];
            ++c.first;
            c.second = std::max(c.second, t.fieldByName(QStringLiteral("KOLEJ")).asInteger());
        }
    });
    const bool filtered = view.isFiltered();
    view.disableControls();
    int added = 0;
    for (int unit : units) {
        const auto c = children.value(unit, {0, 0});
        // Normally the highest order plus one, for example parent 100 with children 101..104 gives
        // 105 and a unit with none gives 101. Only a highest order past the band goes through
        // NextChildOrder, which renumbers first.
        int order = -1;
        if (c.first < 99 && parentOrder > 0)
            order = std::max(c.second, parentOrder) > parentOrder + 98
                        ? NextChildOrder(view, parent, parentOrder, unit)
                        : std::max(c.second, parentOrder) + 1;
        if (order <= 0)
            continue; // a parent with 99 children of this unit takes no more
        view.append();
        // m_nextTemp is read before the decrement below, so it equals the key the first new row
        // receives.
        if (firstAdded && added == 0)
            *firstAdded = m_nextTemp;
        view.fieldByName(QStringLiteral("ID_BILPOZ")).setValue(m_nextTemp--);
        view.fieldByName(QStringLiteral("ROK")).setValue(Year);
        view.fieldByName(QStringLiteral("OKRES")).setValue(Period);
        view.fieldByName(QStringLiteral("OKRES2")).setValue(QVariant(0));
        view.fieldByName(QStringLiteral("TYP")).setValue(side);
        view.fieldByName(QStringLiteral("TYPSPR")).setValue(Kind);
        // STATUS "U" marks an operator's position (what ResetToDictionary removes). ID_S_BILPOZ
        // stays null until WriteChanges gives it the new key plus kOwnPositionOffset.
        view.fieldByName(QStringLiteral("STATUS")).setValue(QStringLiteral("U"));
        view.fieldByName(QStringLiteral("DPOCZ")).setValue(PeriodFirst);
        view.fieldByName(QStringLiteral("DKON")).setValue(kOpenEnd);
        view.fieldByName(QStringLiteral("KOLEJ")).setValue(order);
        view.fieldByName(QStringLiteral("ID_Wom")).setValue(IdWom);
        view.fieldByName(QStringLiteral("ID_Zq")).setValue(unit);
        view.fieldByName(QStringLiteral("PARENT")).setValue(parent);
        view.fieldByName(QStringLiteral("MAP")).setValue(QStringLiteral("N"));
        view.fieldByName(QStringLiteral("MOZNADODAC")).setValue(QStringLiteral("T"));
        view.fieldByName(QStringLiteral("WIDOCZNE")).setValue(QStringLiteral("T"));
        view.fieldByName(QStringLiteral("NAZWA")).setValue(name);
        view.post();
        ++added;
    }
    view.setFiltered(filtered);
    // Returns to the row the operator started from; gotoKey may switch the filter off, so it is
    // set again afterwards.
    gotoKey(view, current);
    view.setFiltered(filtered);
    view.enableControls();
    return added;
}

// Temporary keys are always deletable. A stored position is refused when any of its ZqBilJ rows in
// the year carries a nonzero SPOCZ or SKON, or belongs to a report whose DATAZAK is valid and
// later than kClosedAfter. With showMessages false (synchronisation and writing) the refusal is
// silent.
bool TdtmBilPozZq::canDeleteStored(int idBilPoz, const QString &kind, bool showMessages)
{
    if (idBilPoz < 0)
        return true;
    if (kind != QLatin1String("BILJ"))
        return false; // the sibling program's kinds are not ours to check
    SqlQuery rows(db(), QStringLiteral("Select distinct IDSPRAW,SPOCZ,SKON From ZqBilJ Where ID_Wom=:idwom "
                                       "AND ROK=:Rok AND ID_BILPOZ=:ID_BILPOZ"));
    rows.setParam(QStringLiteral("idwom"), IdWom);
    rows.setParam(QStringLiteral("Rok"), Year);
    rows.setParam(QStringLiteral("ID_BILPOZ"), idBilPoz);
    rows.exec();
    while (rows.next()) {
        if (!rows.money(QStringLiteral("SPOCZ")).isZero() || !rows.money(QStringLiteral("SKON")).isZero()) {
            if (showMessages)
                showInformation(kBalanceUsedWithValue);
            return false;
        }
        // Each ZqBilJ row found looks up the head of its own report.
        SqlQuery head(db(), QStringLiteral("SELECT DATAZAK FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW"));
        head.setParam(QStringLiteral("IDSPRAW"), rows.integer(QStringLiteral("IDSPRAW")));
        head.exec();
        if (head.next() && head.date(QStringLiteral("DATAZAK")).isValid() &&
            head.date(QStringLiteral("DATAZAK")) > kClosedAfter) {
            if (showMessages)
                showInformation(kBalanceUsedInClosed);
            return false;
        }
    }
    return true;
}

bool TdtmBilPozZq::CanDeletePosition(MemTable &view, bool showMessages)
{
    // An empty view has nothing to delete.
    if (view.isEmpty())
        return false;
    return canDeleteStored(view.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger(),
                           view.fieldByName(QStringLiteral("TYPSPR")).asString(), showMessages);
}

// Only stored keys are queued for deletion; a temporary row simply disappears. Children of the row
// are not touched.
void TdtmBilPozZq::removeCurrent(MemTable &t)
{
    const int id = t.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    if (id > 0)
        m_deleted.insert(id);
    t.deleteRecord();
}

// Removes without CanDeletePosition's check.
void TdtmBilPozZq::DeletePosition(MemTable &view)
{
    if (!view.isEmpty())
        removeCurrent(view);
}

// The row stays in the view and is written as an ordinary change (STATUS "D", WIDOCZNE "N").
void TdtmBilPozZq::HidePosition(MemTable &view)
{
    if (view.isEmpty())
        return;
    view.edit();
    view.fieldByName(QStringLiteral("STATUS")).setValue(QStringLiteral("D"));
    view.fieldByName(QStringLiteral("WIDOCZNE")).setValue(QStringLiteral("N"));
    view.post();
}

// Swaps KOLEJ with the adjacent row of the visible, filtered order. Nothing happens at either end,
// and a dictionary row (STATUS "B") neither moves nor is passed. For example, KOLEJ 105 moving
// down past 106 leaves it at 106 and the neighbour at 105.
void TdtmBilPozZq::moveBy(MemTable &view, int step)
{
    view.checkBrowseMode();
    if (view.isEmpty() || (step > 0 ? view.recNo() >= view.recordCount() : view.recNo() <= 1))
        return;
    if (view.fieldByName(QStringLiteral("STATUS")).asString() == QLatin1String("B"))
        return;
    const int order = view.fieldByName(QStringLiteral("KOLEJ")).asInteger();
    const int id = view.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    const MemTable::Bookmark moved = view.bookmark();
    view.moveBy(step);
    if (view.fieldByName(QStringLiteral("STATUS")).asString() == QLatin1String("B")) {
        view.gotoBookmark(moved);
        return; // a dictionary position neither moves nor lets another pass it
    }
    const int neighbourOrder = view.fieldByName(QStringLiteral("KOLEJ")).asInteger();
    // The neighbour is edited first while the cursor is on it; posting a new KOLEJ may move rows
    // in the index, so the moved row is then found again by key.
    view.edit();
    view.fieldByName(QStringLiteral("KOLEJ")).setValue(order);
    view.post();
    view.locate(QStringLiteral("ID_BILPOZ"), id);
    view.edit();
    view.fieldByName(QStringLiteral("KOLEJ")).setValue(neighbourOrder);
    view.post();
    // The cursor ends on the moved row at its new place.
    view.locate(QStringLiteral("ID_BILPOZ"), id);
}

void TdtmBilPozZq::MovePositionUp(MemTable &view)
{
    moveBy(view, -1);
}

void TdtmBilPozZq::MovePositionDown(MemTable &view)
{
    moveBy(view, 1);
}

// Same rule as AddPosition: a dictionary row offers itself as parent, an operator's row its own
// parent, and -1 when the row takes no children.
int TdtmBilPozZq::ParentOfChoice(MemTable &view)
{
    if (view.isEmpty() || view.fieldByName(QStringLiteral("MOZNADODAC")).asString() != QLatin1String("T"))
        return -1;
    if (isDictionaryRow(view))
        return view.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    return view.fieldByName(QStringLiteral("PARENT")).asInteger();
}

// Refused for -1 and for a new parent that lies under the moved position. The parent map covers
// every row with the filter off; seen stops the walk if the stored parents already form a loop.
// For example, moving 10 under 12, whose chain is 12 -> 11 -> 10, is refused.
bool TdtmBilPozZq::ChangeParent(MemTable &view, int positionId, int newParent)
{
    if (newParent == -1)
        return false;
    // Walk up from the new parent: meeting the moved position would close a loop.
    QHash<int, int> parentOf;
    forAllRows(view, [&](MemTable &t) {
        parentOf.insert(t.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger(),
                        t.fieldByName(QStringLiteral("PARENT")).asInteger());
    });
    QSet<int> seen;
    for (int p = newParent; p != 0 && !seen.contains(p); p = parentOf.value(p, 0)) {
        if (p == positionId) {
            showInformation(kBalanceDescendantParent);
            return false;
        }
        seen.insert(p);
    }
    const bool filtered = view.isFiltered();
    if (!gotoKey(view, positionId)) {
        view.setFiltered(filtered);
        return false;
    }
    view.edit();
    view.fieldByName(QStringLiteral("PARENT")).setValue(newParent);
    view.post();
    view.setFiltered(filtered);
    view.locate(QStringLiteral("ID_BILPOZ"), positionId);
    return true;
}

// Empty for a top-level row, and empty when the parent is not in the view; all rows are searched,
// filter off.
QString TdtmBilPozZq::ParentName(MemTable &view)
{
    if (view.isEmpty())
        return {};
    const int parent = view.fieldByName(QStringLiteral("PARENT")).asInteger();
    if (parent == 0)
        return {};
    QString name;
    const int current = view.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    forAllRows(view, [&](MemTable &t) {
        if (t.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger() == parent)
            name = t.fieldByName(QStringLiteral("NAZWA")).asString();
    });
    Q_UNUSED(current);
    return name;
}

// --- writing ---------------------------------------------------------------------------------

ReadRow TdtmBilPozZq::rowAsRead(int id, const QString &operatorId) const
{
    // Describes the row as this window read it for the write helpers: the key, every other
    // column's value from m_original, and the TSTAMP/OPERATOR stamp kept at load. The index starts
    // at 1 because ID_BILPOZ is the key.
    ReadRow row;
    row.table = QStringLiteral("ZqBILPOZ");
    row.keys = {{QStringLiteral("ID_BILPOZ"), id}};
    const QVariantList was = m_original.value(id);
    for (int i = 1; i < int(std::size(kColumns)); ++i)
        row.read.append({F(kColumns[i]), was.value(i)});
    row.whenColumn = QStringLiteral("TSTAMP");
    row.whoColumn = QStringLiteral("OPERATOR");
    row.stamp = m_loadedStamps.value(id);
    row.operatorId = operatorId;
    return row;
}

// Throws AddedElsewhere when the database already holds the same dictionary entry, or the same
// unit's position of the same name under the same parent, for this IdWom, year, period, kind and
// side. values is in kColumns order (12 TYPSPR, 6 TYP, 17 ID_S_BILPOZ, 2 ID_Zq, 7 NAZWA).
void TdtmBilPozZq::refuseDuplicate(const QSqlDatabase &db, const QVariantList &values, bool dictionary,
                                   int parent)
{
    // The same dictionary entry, or an operator's position of the same name under the same parent
    // for the same unit: what both workstations would otherwise store twice.
    QString where = QStringLiteral("ID_Wom=:W AND ROK=:R AND OKRES=:O AND OKRES2=0 AND TYPSPR=:K AND TYP=:T AND ");
    where += dictionary ? QStringLiteral("ID_S_BILPOZ=:S") : QStringLiteral("ID_Zq=:U AND PARENT=:P AND NAZWA=:N");
    SqlQuery q(db, QStringLiteral("SELECT NAZWA FROM ZqBILPOZ WHERE ") + where);
    q.setParam(QStringLiteral("W"), IdWom);
    q.setParam(QStringLiteral("R"), Year);
    q.setParam(QStringLiteral("O"), Period);
    q.setParam(QStringLiteral("K"), values.at(12));
    q.setParam(QStringLiteral("T"), values.at(6));
    if (dictionary) {
        q.setParam(QStringLiteral("S"), values.at(17));
    } else {
        q.setParam(QStringLiteral("U"), values.at(2));
        q.setParam(QStringLiteral("P"), parent);
        q.setParam(QStringLiteral("N"), values.at(7));
    }
    q.exec();
    if (q.next())
        throw AddedElsewhere(q.string(QStringLiteral("NAZWA")));
}

// Collects additions and changes, then inside one transaction: deletions, inserts, key
// translation, updates, commit. It returns true only after committing and reloading.
bool TdtmBilPozZq::WriteChanges()
{
    m_aktywa.checkBrowseMode();
    m_pasywa.checkBrowseMode();
    if (!MayModifyBalance())
        return false;
    const QSqlDatabase db = this->db();
    const QString operatorId = ActiveUserId();
    // Every position changed or removed here must still be as it was read (its stamp and its
    // values): another workstation may have written it since. Only the changed columns are
    // written, and the row is stamped anew.
    const auto offerReload = [this](const QString &said) {
        // Nothing was written: "Tak" reads the positions anew (the changes are lost), "Nie" keeps
        // them in the window to be copied.
        if (!askYesNo(said + QStringLiteral("\r\n") + kReloadAfterConcurrentChange,
                      QStringLiteral("bilPoz.concurrentChange")))
            return false;
        try {
            Load();
        } catch (const DatabaseError &again) {
            LogFailureDetail(QStringLiteral("TdtmBilPozZq.Load"), again.operatorMessage(), again.logText());
            showError(again.operatorMessage());
        }
        return false;
    };
    // What the copy changed: new rows first, so that parents named by temporary keys can be
    // translated.
    struct Row
    {
        QVariantList values;
        bool dictionary;
    };
    // Rows with negative keys are additions; a stored row counts as changed when any column
    // differs from m_original.
    QList<Row> added, changed;
    for (MemTable *t : {&m_aktywa, &m_pasywa})
        forAllRows(*t, [&](MemTable &m) {
            const int id = m.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
            const QVariantList now = storedValues(m);
            if (id < 0) {
                added << Row{now, isDictionaryRow(m)};
                return;
            }
            const QVariantList was = m_original.value(id);
            for (int i = 0; i < now.size(); ++i)
                if (!sameValue(now.at(i), was.value(i))) {
                    changed << Row{now, isDictionaryRow(m)};
                    return;
                }
        });
    // An addition holds what its duplicate would share with another workstation's: the dictionary
    // entry, or the stored position it goes under. Both always exist while the addition makes
    // sense (a parent gone refuses it), so two additions at one instant take turns and the later
    // one's look for duplicates sees the earlier's rows. In key order, so two writes never hold
    // crosswise.
    std::set<int> entries, parents;
    // Only additions under a stored parent (key > 0) hold that parent; a parent that is itself new
    // has no row to hold.
    for (const Row &r : std::as_const(added)) {
        if (r.dictionary)
            entries.insert(r.values.at(17).toInt());
        else if (r.values.at(11).toInt() > 0)
            parents.insert(r.values.at(11).toInt());
    }
    const auto holdAdditions = [&] {
        for (int entry : entries)
            holdOwnerRow(db, QStringLiteral("S_BILANSPOZ"), {{QStringLiteral("ID_S_BILPOZ"), entry}});
        for (int parent : parents)
            holdOwnerRow(db, QStringLiteral("ZqBILPOZ"), {{QStringLiteral("ID_BILPOZ"), parent}});
    };
    try {
        CursorGuard wait;
        // holdAdditions is passed to writeHolding together with the body that writes.
        writeHolding(db, holdAdditions, [&](Transaction &tx) {
            // Deletions are checked again inside the transaction. A deleted position's BILMAP rows
            // with it as POLE1, the unit side of a pair, are removed as well.
            for (int id : std::as_const(m_deleted)) {
                const ReadRow row = rowAsRead(id, operatorId);
                const QString kind = m_original.value(id).value(12).toString();
                if (canDeleteStored(id, kind, false)) {
                    deleteAsRead(db, row);
                    SqlQuery map(db,
                                 QStringLiteral("DELETE FROM BILMAP WHERE ID_Wom=:W AND ROK=:R AND OKRES=:O AND "
                                                "POLE1=:ID"));
                    map.setParam(QStringLiteral("W"), IdWom);
                    map.setParam(QStringLiteral("R"), Year);
                    map.setParam(QStringLiteral("O"), Period);
                    map.setParam(QStringLiteral("ID"), id);
                    map.exec();
                } else {
                    // A report took the position meanwhile: it is hidden, not lost.
                    updateAsRead(db, row,
                                 changedValues(row.read, {{QStringLiteral("STATUS"), QStringLiteral("D")},
                                                          {QStringLiteral("WIDOCZNE"), QStringLiteral("N")}}));
                }
            }
            QHash<int, int> realKey;
            const int columns = int(std::size(kColumns));
            QStringList names, marks;
            // ID_BILPOZ is left out so the database assigns the key.
            for (int i = 1; i < columns; ++i) {
                names << F(kColumns[i]);
                marks << QLatin1Char(':') + F(kColumns[i]);
            }
            // Firebird returns the new key through RETURNING; other backends report it through
            // lastInsertId.
            const bool server = backend(db) == Backend::Firebird;
            SqlQuery ins(db, QStringLiteral("INSERT INTO ZqBILPOZ (%1) VALUES (%2)%3")
                                 .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')),
                                      server ? QStringLiteral(" RETURNING ID_BILPOZ") : QString()));
            for (const Row &r : std::as_const(added)) {
                const int parent = r.values.at(11).toInt();
                if (r.dictionary || parent > 0)
                    refuseDuplicate(db, r.values, r.dictionary, parent);
                for (int i = 1; i < columns; ++i) {
                    QVariant v = r.values.at(i);
                    const QString c = F(kColumns[i]);
                    if (c == QLatin1String("PARENT") && v.toInt() < 0)
                        v = 0; // set below, once the parent has its key
                    // An operator's position is inserted with a null ID_S_BILPOZ; the second pass
                    // sets it to its new key plus kOwnPositionOffset.
                    if (c == QLatin1String("ID_S_BILPOZ") && !r.dictionary)
                        v = QVariant();
                    ins.setParam(c, v);
                }
                ins.exec();
                int id = 0;
                if (server) {
                    if (ins.next())
                        id = ins.value(0).toInt();
                } else {
                    id = ins.query().lastInsertId().toInt();
                }
                // Without a key the parents and ID_S_BILPOZ could not be set, so the exception
                // leaves before the commit.
                if (id <= 0)
                    throw DatabaseError(kBalanceWriteFailed, QStringLiteral("no key for a new position"));
                // Temporary key -> real key, used by the passes below.
                realKey.insert(r.values.at(0).toInt(), id);
            }
            // Stored keys pass through unchanged; a temporary key not yet inserted gives 0.
            auto key = [&](int id) { return id < 0 ? realKey.value(id, 0) : id; };
            SqlQuery up(db,
                        QStringLiteral("UPDATE ZqBILPOZ SET PARENT=:P, ID_S_BILPOZ=:S, TSTAMP=:T, OPERATOR=:O "
                                       "WHERE ID_BILPOZ=:ID"));
            // A second pass, because a parent's real key is known only once all additions are
            // inserted; each new row is stamped here.
            for (const Row &r : std::as_const(added)) {
                const int id = key(r.values.at(0).toInt());
                up.setParam(QStringLiteral("P"), key(r.values.at(11).toInt()));
                up.setParam(QStringLiteral("S"),
                            r.dictionary ? r.values.at(17).toInt() : id + kOwnPositionOffset);
                up.setParam(QStringLiteral("T"), nextStamp(QDateTime()));
                up.setParam(QStringLiteral("O"), operatorId.isEmpty() ? QVariant() : QVariant(operatorId));
                up.setParam(QStringLiteral("ID"), id);
                up.exec();
            }
            // PARENT (index 11) is translated because a stored position may have been moved under
            // a new one. changedValues compares against the values as read, so only differing
            // columns are written.
            for (const Row &r : std::as_const(changed)) {
                const ReadRow row = rowAsRead(r.values.at(0).toInt(), operatorId);
                ColumnValues now;
                for (int i = 1; i < columns; ++i)
                    now.append(
                        {F(kColumns[i]), i == 11 ? QVariant(key(r.values.at(i).toInt())) : r.values.at(i)});
                updateAsRead(db, row, changedValues(row.read, now));
            }
            // Nothing is stored before this commit.
            tx.commit();
        });
    } catch (const ConcurrentChangeError &e) {
        // Another workstation changed or removed a row touched here.
        return offerReload(e.operatorMessage());
    } catch (const AddedElsewhere &e) {
        // An addition collided with a row stored elsewhere meanwhile.
        return offerReload(e.operatorMessage());
    } catch (const RowLockedError &e) {
        // Another workstation is writing the same positions: a wait, not a change; the copy stays.
        showError(kBalanceWriteFailed + QStringLiteral("\r\n") + e.operatorMessage(),
                  QStringLiteral("bilPoz.rowLocked"));
        // A lock wait rather than a change, so the copy stays in the window for another attempt.
        return false;
    } catch (const DatabaseError &e) {
        // The detail goes to the log; the operator sees only the general message.
        LogFailureDetail(QStringLiteral("TdtmBilPozZq.WriteChanges"), kBalanceWriteFailed, e.logText());
        showError(kBalanceWriteFailed);
        return false;
    } catch (const std::exception &e) {
        LogFailureDetail(QStringLiteral("TdtmBilPozZq.WriteChanges"), kBalanceWriteFailed, QString::fromUtf8(e.what()));
        showError(kBalanceWriteFailed);
        return false;
    }
    // A fresh read replaces temporary keys with real ones and refreshes m_original and the stamps,
    // so the next write compares against what was just stored.
    Load();
    return true;
}

} // namespace pellar
