/*
 * Keeps one year's balance positions, the unit's (Zqbilpoz, type BILJ) and the consolidated ones
 * (bilpoz, type BILS), in two memory tables, plus a third table of mapping pairs between them,
 * each pair carrying an ID_Zq and a share. LoadPositions fills both position tables and then the
 * mapping, either from the pairs saved in BILMAP or, when none are saved, from the S_BilansMap
 * dictionary. The window edits the pairs through AssignPosition, RemoveAssignment and
 * RemoveCurrentRow, while m_read holds the pairs as stored when they were last read or saved.
 * isModified and SaveMapping compare the current pairs with m_read, and SaveMapping writes only
 * the differences inside a transaction that first holds the positions of the added pairs. The
 * pairs table is also the data set of a printable report whose template is loaded when the object
 * is built.
 */
#include "registry/dmBilMapZq.h"

#include "shell/AppException.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/RowClaim.h"
#include "platform/data/RowLock.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/data/WriteOutcome.h"
#include "platform/report/MemTableDataSet.h"
#include "shell/AppConfig.h"

#include <QDir>

namespace pellar {

namespace {

// The process-wide instance: null until CreateBalanceMappingModule and again after
// FreeBalanceMappingModule, so BalanceMappingModule can return null.
TdtmBilMapZq *g_module = nullptr;

// The columns the pairs table shares with BILMAP; the constructor gives CZESC a float type, ROK
// and OKRES a string type, and every other column an integer type.
const QStringList kMapColumns = {QStringLiteral("ID_Wom"), QStringLiteral("ID_Zq"),  QStringLiteral("ROK"),
                                 QStringLiteral("OKRES"),  QStringLiteral("OKRES2"), QStringLiteral("POLE1"),
                                 QStringLiteral("POLE2"),  QStringLiteral("CZESC")};

// Builds one positions table. withUnit adds ID_Zq, which only the unit query selects, and the
// active index orders rows by year, period, subperiod, report type, type and KOLEJ, which is also
// the order byDictionaryId walks them in.
void definePositions(MemTable &t, bool withUnit)
{
    t.addField(QStringLiteral("ID_BILPOZ"), FieldType::Integer);
    t.addField(QStringLiteral("ID_Wom"), FieldType::Integer);
    if (withUnit)
        t.addField(QStringLiteral("ID_Zq"), FieldType::Integer);
    t.addField(QStringLiteral("ROK"), FieldType::String, 2);
    t.addField(QStringLiteral("OKRES"), FieldType::String, 1);
    t.addField(QStringLiteral("OKRES2"), FieldType::Integer);
    t.addField(QStringLiteral("TYP"), FieldType::String, 1);
    t.addField(QStringLiteral("NAZWA"), FieldType::String, 252);
    t.addField(QStringLiteral("MOZNADODAC"), FieldType::String, 1);
    t.addField(QStringLiteral("WIDOCZNE"), FieldType::String, 1);
    t.addField(QStringLiteral("KOLEJ"), FieldType::Integer);
    t.addField(QStringLiteral("PARENT"), FieldType::Integer);
    t.addField(QStringLiteral("TYPSPR"), FieldType::String, 4);
    t.addField(QStringLiteral("DPOCZ"), FieldType::Date);
    t.addField(QStringLiteral("DKON"), FieldType::Date);
    t.addField(QStringLiteral("STATUS"), FieldType::String, 1);
    t.addField(QStringLiteral("MAP"), FieldType::String, 1);
    t.addField(QStringLiteral("ID_S_BILPOZ"), FieldType::Integer);
    t.addIndex(QStringLiteral("RokFormTypKolej"), QStringLiteral("ROK;OKRES;OKRES2;TYPSPR;TYP;KOLEJ"));
    t.setIndexName(QStringLiteral("RokFormTypKolej"));
    t.open();
}

// The key of the position whose ID_S_BILPOZ is the dictionary identifier (a common one first).
QHash<int, int> byDictionaryId(MemTable &t)
{
    QHash<int, int> keys;
    const bool hasUnit = t.hasField(QStringLiteral("ID_Zq"));
    for (t.first(); !t.eof(); t.next()) {
        const int idS = t.fieldByName(QStringLiteral("ID_S_BILPOZ")).asInteger();
        // In the unit table only positions with ID_Zq 0 are taken, so rows that belong to one
        // particular unit never become the target of a dictionary identifier.
        if (hasUnit && t.fieldByName(QStringLiteral("ID_Zq")).asInteger() != 0)
            continue;
        // The first row in index order wins. For example, rows with keys 10 and then 12 that both
        // carry ID_S_BILPOZ 7 give 7→10.
        if (!keys.contains(idS))
            keys.insert(idS, t.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger());
    }
    // The loop leaves the cursor at eof, so the table is put back on its first row for the window.
    t.first();
    return keys;
}

} // namespace

// Builds the instance only once and always returns true; a second call keeps the existing object.
bool CreateBalanceMappingModule()
{
    if (!g_module)
        g_module = new TdtmBilMapZq();
    return true;
}

// Resets the pointer after deleting, so a second call deletes nothing.
void FreeBalanceMappingModule()
{
    delete g_module;
    g_module = nullptr;
}

TdtmBilMapZq *BalanceMappingModule()
{
    return g_module;
}

// Defines all three tables before anything reads them. If the template fails to load, the error is
// shown and m_templateReady stays false, which makes PreparePrint refuse.
TdtmBilMapZq::TdtmBilMapZq(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dtmBilMapZq"));
    definePositions(m_unit, true);
    definePositions(m_consolidated, false);
    for (const QString &c : kMapColumns)
        m_map.addField(c, c == QLatin1String("CZESC")   ? FieldType::Float
                          : c == QLatin1String("ROK")   ? FieldType::String
                          : c == QLatin1String("OKRES") ? FieldType::String
                                                        : FieldType::Integer);
    m_map.addField(QStringLiteral("Nazwa1"), FieldType::String, 252);
    m_map.addField(QStringLiteral("Nazwa2"), FieldType::String, 252);
    // findKey works on the active index RokOkresPole12, so the five-value key {Year, Period, 0, p,
    // q} matches POLE1 first and then POLE2.
    m_map.addIndex(QStringLiteral("RokOkresPole12"), QStringLiteral("ROK;OKRES;OKRES2;POLE1;POLE2"));
    m_map.addIndex(QStringLiteral("RokOkresPole21"), QStringLiteral("ROK;OKRES;OKRES2;POLE2;POLE1"));
    m_map.setIndexName(QStringLiteral("RokOkresPole12"));
    m_map.open();
    const QString folder = appConfig().PathFrm;
    m_templatePath = QDir(folder).filePath(kMappingTemplate);
    m_templateReady = m_report.loadTemplate(folder, kMappingTemplate);
    if (!m_templateReady)
        showError(m_report.errorString());
    // The report reads m_map directly under the name memBilMap, so it prints whatever the window
    // holds, saved or not.
    m_report.registerDataSet(QStringLiteral("memBilMap"), std::make_unique<MemTableDataSet>(m_map));
    // The variables are resolved while the report runs. rok1 puts "20" before the two-character
    // Year, and NazwaZq is looked up for the ID_Zq of the pairs row the report is on at that
    // moment.
    m_report.setVariableHandler([this](const QString &name, QVariant &value) {
        if (name.compare(QLatin1String("rok1"), Qt::CaseInsensitive) == 0)
            value = QStringLiteral("20") + Year;
        else if (name.compare(QLatin1String("data1"), Qt::CaseInsensitive) == 0)
            value = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (name.compare(QLatin1String("NazwaZq"), Qt::CaseInsensitive) == 0)
            value = unitName(m_map.fieldByName(QStringLiteral("ID_Zq")).asInteger());
    });
}

void TdtmBilMapZq::LoadPositions()
{
    CursorGuard wait;
    // Unit positions come with their ID_Zq; consolidated positions are read without one, which
    // matches their table built with withUnit false.
    SqlQuery unit(mainDatabase(),
                  QStringLiteral("select ID_BILPOZ, ID_Wom, ID_Zq, ROK, OKRES, OKRES2, TYP, NAZWA, "
                                 "MOZNADODAC, WIDOCZNE, KOLEJ, PARENT, TYPSPR, DPOCZ, DKON, STATUS, "
                                 "MAP, ID_S_BILPOZ from Zqbilpoz where TYPSPR='BILJ'  AND ROK=:Rok AND "
                                 "OKRES=:Okres AND OKRES2=:Okres2 AND ID_Wom=:idwom"));
    CopyValidRows(unit, m_unit, Year, true, IdWom, Period, PeriodFirst, PeriodLast);
    SqlQuery consolidated(
        mainDatabase(),
        QStringLiteral("select ID_BILPOZ, ID_Wom, ROK, OKRES, OKRES2, TYP, NAZWA, MOZNADODAC, "
                       "WIDOCZNE, KOLEJ, PARENT, TYPSPR, DPOCZ, DKON, STATUS, MAP, ID_S_BILPOZ from "
                       "bilpoz where TYPSPR='BILS'  AND ROK=:Rok AND OKRES=:Okres AND "
                       "OKRES2=:Okres2 AND ID_Wom=:idwom"));
    CopyValidRows(consolidated, m_consolidated, Year, true, IdWom, Period, PeriodFirst, PeriodLast);
    // Both lists open on their first row, which AssignPosition and RemoveAssignment read as the
    // current selection.
    m_unit.first();
    m_consolidated.first();
    // The window opens on what was saved; the default serves a year without a mapping.
    m_read.clear();
    if (HasSavedMapping()) {
        LoadSavedMapping();
    } else {
        // The wait cursor is restored before the default is built, so any box it raises is shown
        // without it.
        wait.restore();
        const int unresolved = LoadDefaultMapping();
        if (unresolved > 0)
            showInformation(kMappingUnresolved.arg(unresolved));
    }
}

// Any BILMAP row for this year, period, subperiod 0 and IdWom counts as a saved mapping; a failed
// or empty result reads as none.
bool TdtmBilMapZq::HasSavedMapping()
{
    SqlQuery q(mainDatabase(),
               QStringLiteral("Select COUNT(*) From BilMap Where ROK=:Rok AND OKRES=:Okres AND "
                              "OKRES2=0 AND ID_Wom=:idwom"));
    q.setParam(QStringLiteral("Rok"), Year);
    q.setParam(QStringLiteral("Okres"), Period);
    q.setParam(QStringLiteral("idwom"), IdWom);
    q.exec();
    return q.next() && q.value(0).toInt() > 0;
}

// Translates dictionary pairs into this year's position keys. A dictionary row (POLE1 7, POLE2 3,
// CZESC 50), with unit key 7→10 and consolidated key 3→21, becomes the pair (10, 21) with share
// 50. The returned count is the number of dictionary rows that could not be translated.
int TdtmBilMapZq::LoadDefaultMapping()
{
    const QHash<int, int> unitKeys = byDictionaryId(m_unit);
    const QHash<int, int> consolidatedKeys = byDictionaryId(m_consolidated);
    m_map.disableControls();
    m_map.emptyTable();
    SqlQuery q(mainDatabase(), QStringLiteral("Select POLE1, POLE2, CZESC From S_BilansMap"));
    q.exec();
    int unresolved = 0;
    while (q.next()) {
        const int pole1 = unitKeys.value(q.integer(QStringLiteral("POLE1")), 0);
        const int pole2 = consolidatedKeys.value(q.integer(QStringLiteral("POLE2")), 0);
        // A dictionary identifier with no position in this year makes the row unresolved; it is
        // counted and left out.
        if (pole1 == 0 || pole2 == 0) {
            ++unresolved;
            continue;
        }
        // When two dictionary rows land on the same pair, the first share is kept.
        if (m_map.findKey({Year, Period, 0, pole1, pole2}))
            continue;
        m_map.append();
        m_map.fieldByName(QStringLiteral("ID_Wom")).setValue(IdWom);
        // Default pairs get ID_Zq 0, which unitName prints as "Wszystkie".
        m_map.fieldByName(QStringLiteral("ID_Zq")).setValue(QVariant(0));
        m_map.fieldByName(QStringLiteral("ROK")).setValue(Year);
        m_map.fieldByName(QStringLiteral("OKRES")).setValue(Period);
        m_map.fieldByName(QStringLiteral("OKRES2")).setValue(QVariant(0));
        m_map.fieldByName(QStringLiteral("POLE1")).setValue(pole1);
        m_map.fieldByName(QStringLiteral("POLE2")).setValue(pole2);
        m_map.fieldByName(QStringLiteral("CZESC")).setValue(q.value(QStringLiteral("CZESC")));
        m_map.post();
    }
    m_map.enableControls();
    // The names are filled in afterwards from the position tables, because this loop only sets
    // keys and shares.
    refreshNames();
    return unresolved;
}

void TdtmBilMapZq::LoadSavedMapping()
{
    // One read fills the window and what it remembers as read, so a pair saved elsewhere in
    // between is never taken for one this window removed.
    m_read = storedPairs();
    m_map.disableControls();
    m_map.emptyTable();
    for (auto it = m_read.cbegin(); it != m_read.cend(); ++it) {
        m_map.append();
        m_map.fieldByName(QStringLiteral("ID_Wom")).setValue(IdWom);
        m_map.fieldByName(QStringLiteral("ID_Zq")).setValue(it->idZq);
        m_map.fieldByName(QStringLiteral("ROK")).setValue(Year);
        m_map.fieldByName(QStringLiteral("OKRES")).setValue(Period);
        m_map.fieldByName(QStringLiteral("OKRES2")).setValue(QVariant(0));
        m_map.fieldByName(QStringLiteral("POLE1")).setValue(it.key().first);
        m_map.fieldByName(QStringLiteral("POLE2")).setValue(it.key().second);
        m_map.fieldByName(QStringLiteral("CZESC")).setValue(it->share);
        m_map.post();
    }
    // The cursor returns to the first pair before the controls are enabled again.
    m_map.first();
    m_map.enableControls();
    refreshNames();
}

// Builds an id→name map from each positions table, then writes Nazwa1 and Nazwa2 into every pair.
// An id missing from its table gives an empty name.
void TdtmBilMapZq::refreshNames()
{
    QHash<int, QString> names1, names2;
    for (auto [table, names] : {std::pair{&m_unit, &names1}, std::pair{&m_consolidated, &names2}}) {
        // A bookmark of 0 stands for an empty table, and then no position is restored afterwards.
        const MemTable::Bookmark mark = table->isEmpty() ? 0 : table->bookmark();
        for (table->first(); !table->eof(); table->next())
            names->insert(table->fieldByName(QStringLiteral("ID_BILPOZ")).asInteger(),
                          table->fieldByName(QStringLiteral("NAZWA")).asString());
        if (mark)
            table->gotoBookmark(mark);
    }
    m_map.checkBrowseMode();
    const MemTable::Bookmark mark = m_map.isEmpty() ? 0 : m_map.bookmark();
    m_map.disableControls();
    for (m_map.first(); !m_map.eof(); m_map.next()) {
        m_map.edit();
        m_map.fieldByName(QStringLiteral("Nazwa1"))
            .setValue(names1.value(m_map.fieldByName(QStringLiteral("POLE1")).asInteger()));
        m_map.fieldByName(QStringLiteral("Nazwa2"))
            .setValue(names2.value(m_map.fieldByName(QStringLiteral("POLE2")).asInteger()));
        m_map.post();
    }
    // Falls back to the first pair when the remembered row can no longer be reached.
    if (mark && m_map.bookmarkValid(mark))
        m_map.gotoBookmark(mark);
    else
        m_map.first();
    m_map.enableControls();
}

// Checks the consolidated list before the unit list, so only one message is shown. Returns true
// after telling the user which list has no positions for the year.
bool TdtmBilMapZq::refuseWithEmptyList()
{
    const QString year = QStringLiteral("20") + Year;
    if (m_consolidated.isEmpty()) {
        showInformation(kMappingNoConsolidated.arg(year), QStringLiteral("balanceMapping.noConsolidated"));
        return true;
    }
    if (m_unit.isEmpty()) {
        showInformation(kMappingNoUnitPositions.arg(year), QStringLiteral("balanceMapping.noUnitPositions"));
        return true;
    }
    return false;
}

// Takes a snapshot of the window's pairs keyed by (POLE1, POLE2). The cursor and the controls are
// put back, so the grid does not move while this runs.
TdtmBilMapZq::Pairs TdtmBilMapZq::mappingPairs()
{
    m_map.checkBrowseMode();
    Pairs pairs;
    const MemTable::Bookmark mark = m_map.isEmpty() ? 0 : m_map.bookmark();
    m_map.disableControls();
    for (m_map.first(); !m_map.eof(); m_map.next())
        pairs.insert({m_map.fieldByName(QStringLiteral("POLE1")).asInteger(),
                      m_map.fieldByName(QStringLiteral("POLE2")).asInteger()},
                     Pair{m_map.fieldByName(QStringLiteral("ID_Zq")).value(),
                          m_map.fieldByName(QStringLiteral("CZESC")).value()});
    if (mark)
        m_map.gotoBookmark(mark);
    m_map.enableControls();
    return pairs;
}

// Has the same shape as mappingPairs but reads the database, so the two can be compared key by
// key.
TdtmBilMapZq::Pairs TdtmBilMapZq::storedPairs()
{
    SqlQuery q(mainDatabase(), QStringLiteral("SELECT POLE1, POLE2, ID_Zq, CZESC FROM BilMap WHERE ROK=:Rok AND "
                                              "OKRES=:Okres AND OKRES2=0 AND ID_Wom=:idwom"));
    q.setParam(QStringLiteral("Rok"), Year);
    q.setParam(QStringLiteral("Okres"), Period);
    q.setParam(QStringLiteral("idwom"), IdWom);
    q.exec();
    Pairs pairs;
    while (q.next())
        pairs.insert({q.integer(QStringLiteral("POLE1")), q.integer(QStringLiteral("POLE2"))},
                     Pair{q.value(QStringLiteral("ID_Zq")), q.value(QStringLiteral("CZESC"))});
    return pairs;
}

bool TdtmBilMapZq::samePair(const Pair &a, const Pair &b)
{
    // Compared as numbers: each back end gives its own integer and floating types.
    return a.idZq.isNull() == b.idZq.isNull() && a.idZq.toLongLong() == b.idZq.toLongLong() &&
           a.share.isNull() == b.share.isNull() && a.share.toDouble() == b.share.toDouble();
}

// Pair keys are unique, so equal sizes together with every current pair found unchanged in m_read
// means the two sets are identical.
bool TdtmBilMapZq::isModified()
{
    const Pairs now = mappingPairs();
    if (now.size() != m_read.size())
        return true;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto was = m_read.constFind(it.key());
        if (was == m_read.cend() || !samePair(*was, *it))
            return true;
    }
    return false;
}

// Pairs the unit position under the cursor with the consolidated position under the cursor. A pair
// that already exists is left as it is, without a message.
void TdtmBilMapZq::AssignPosition()
{
    if (refuseWithEmptyList())
        return;
    const int p = m_unit.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    const int q = m_consolidated.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    m_map.checkBrowseMode();
    if (m_map.findKey({Year, Period, 0, p, q}))
        return;
    m_map.append();
    m_map.fieldByName(QStringLiteral("ID_Wom")).setValue(IdWom);
    // The new pair takes the unit position's ID_Zq and a share of 100. The names are copied here,
    // so refreshNames is not needed.
    m_map.fieldByName(QStringLiteral("ID_Zq")).setValue(m_unit.fieldByName(QStringLiteral("ID_Zq")).value());
    m_map.fieldByName(QStringLiteral("ROK")).setValue(Year);
    m_map.fieldByName(QStringLiteral("OKRES")).setValue(Period);
    m_map.fieldByName(QStringLiteral("OKRES2")).setValue(QVariant(0));
    m_map.fieldByName(QStringLiteral("POLE1")).setValue(p);
    m_map.fieldByName(QStringLiteral("POLE2")).setValue(q);
    m_map.fieldByName(QStringLiteral("CZESC")).setValue(100.0);
    m_map.fieldByName(QStringLiteral("Nazwa1")).setValue(m_unit.fieldByName(QStringLiteral("NAZWA")).value());
    m_map.fieldByName(QStringLiteral("Nazwa2"))
        .setValue(m_consolidated.fieldByName(QStringLiteral("NAZWA")).value());
    m_map.post();
}

// Removes the pair formed by the two current positions. The user is told when that pair is not
// mapped, and asked to confirm when it is.
void TdtmBilMapZq::RemoveAssignment()
{
    if (refuseWithEmptyList())
        return;
    const int p = m_unit.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    const int q = m_consolidated.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    m_map.checkBrowseMode();
    if (!m_map.findKey({Year, Period, 0, p, q})) {
        showInformation(kMappingNotAssigned, QStringLiteral("balanceMapping.notAssigned"));
        return;
    }
    if (askYesNo(kMappingRemoveQuestion))
        m_map.deleteRecord();
}

// Removes whichever pair row the grid is on, after confirmation. It does not check that the
// position lists are filled.
void TdtmBilMapZq::RemoveCurrentRow()
{
    if (m_map.isEmpty()) {
        showInformation(kMappingNothingToRemove, QStringLiteral("balanceMapping.nothingToRemove"));
        return;
    }
    if (askYesNo(kMappingRemoveQuestion))
        m_map.deleteRecord();
}

namespace {

// A pair of the year's mapping as a row of BILMAP.
ReadRow mapRow(const BalanceModulePeriod &period, std::pair<int, int> key, const QVariant &idZq,
               const QVariant &share)
{
    // Identifies the BILMAP row by its keys and carries the ID_Zq and share this window last read,
    // which deleteAsRead and updateAsRead are given along with the keys.
    ReadRow row;
    row.table = QStringLiteral("BILMAP");
    row.keys = {{QStringLiteral("ID_Wom"), period.IdWom},   {QStringLiteral("ROK"), period.Year},
                {QStringLiteral("OKRES"), period.Period},   {QStringLiteral("OKRES2"), 0},
                {QStringLiteral("POLE1"), key.first},      {QStringLiteral("POLE2"), key.second}};
    row.read = {{QStringLiteral("ID_Zq"), idZq}, {QStringLiteral("CZESC"), share}};
    return row;
}

// Every save holds the positions of the pairs it adds (writeHolding): on the server the later of
// two saves waits for the earlier and then sees its pairs; a position removed meanwhile is said gone.

} // namespace

// Sorts the pairs into three lists against m_read: added (absent from m_read), changed (same key,
// other values) and removed (in m_read but gone now). Nothing to write returns true without
// opening the database.
bool TdtmBilMapZq::SaveMapping()
{
    m_map.checkBrowseMode();
    const Pairs now = mappingPairs();
    QList<std::pair<int, int>> added, removed, changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto was = m_read.constFind(it.key());
        if (was == m_read.cend())
            added << it.key();
        else if (!samePair(*was, *it))
            changed << it.key();
    }
    for (auto it = m_read.cbegin(); it != m_read.cend(); ++it)
        if (!now.contains(it.key()))
            removed << it.key();
    if (added.isEmpty() && removed.isEmpty() && changed.isEmpty())
        return true; // nothing of the window's to write
    // A refusal from MayModifyBalance returns false before any write.
    if (!MayModifyBalance())
        return false;
    const QSqlDatabase db = mainDatabase();
    // Each step sets met before touching its pair, so a ConcurrentChangeError caught below can
    // name the pair it happened on.
    std::pair<int, int> met{0, 0}; // the pair a refusal names
    // A position missing from its table is named by its number.
    const auto nameOf = [&](std::pair<int, int> key) {
        const auto name = [](MemTable &positions, int id) {
            const QVariant n = positions.lookup(QStringLiteral("ID_BILPOZ"), {id}, QStringLiteral("NAZWA"));
            return n.isNull() ? QString::number(id) : n.toString();
        };
        return kMappingPairMet.arg(name(m_unit, key.first), name(m_consolidated, key.second));
    };
    try {
        CursorGuard wait;
        bool saved = false;
        // Only added pairs need their positions held; removals and changes act on rows that
        // already exist in BILMAP.
        const auto holdPositions = [&] {
            for (const auto &key : std::as_const(added)) {
                met = key;
                holdOwnerRow(db, QStringLiteral("ZqBILPOZ"),
                             {{QStringLiteral("ID_Wom"), IdWom}, {QStringLiteral("ID_BILPOZ"), key.first}});
                holdOwnerRow(db, QStringLiteral("BILPOZ"),
                             {{QStringLiteral("ID_Wom"), IdWom}, {QStringLiteral("ID_BILPOZ"), key.second}});
            }
        };
        writeHolding(db, holdPositions, [&](Transaction &tx) {
            // Read inside the transaction before any change, so pairs another workstation saved in
            // the meantime can be told apart from this window's inserts.
            const Pairs stored = storedPairs();
            for (const auto &key : std::as_const(removed)) {
                met = key;
                const Pair was = m_read.value(key);
                try {
                    // Removals run first, then changes, then inserts.
                    deleteAsRead(db, mapRow(*this, key, was.idZq, was.share));
                } catch (const ConcurrentChangeError &e) {
                    // A row deleted elsewhere is already what this window wants. Any other
                    // concurrent change is rethrown and ends the whole save.
                    if (!e.deleted())
                        throw; // given another share elsewhere: not this window's to remove
                    // removed elsewhere too
                }
            }
            for (const auto &key : std::as_const(changed)) {
                met = key;
                const Pair was = m_read.value(key);
                const Pair to = now.value(key);
                updateAsRead(db, mapRow(*this, key, was.idZq, was.share),
                             {{QStringLiteral("ID_Zq"), to.idZq}, {QStringLiteral("CZESC"), to.share}});
            }
            SqlQuery ins(db, QStringLiteral("INSERT INTO BILMAP (ID_Wom, ID_Zq, ROK, OKRES, OKRES2, POLE1, POLE2, "
                                            "CZESC) VALUES (:W, :Z, :R, :O, 0, :P1, :P2, :C)"));
            for (const auto &key : std::as_const(added)) {
                met = key;
                const Pair to = now.value(key);
                const auto there = stored.constFind(key);
                // A pair already stored with the same values is skipped, so it is kept once. With
                // other values the save aborts and the pair is named by met.
                if (there != stored.cend()) {
                    // Saved elsewhere too: the same pair is kept once, another share is not overwritten.
                    if (!samePair(*there, to))
                        throw ConcurrentChangeError({}, false,
                                                    QStringLiteral("pair saved elsewhere with another share"));
                    continue;
                }
                ins.setParam(QStringLiteral("W"), IdWom);
                ins.setParam(QStringLiteral("Z"), to.idZq);
                ins.setParam(QStringLiteral("R"), Year);
                ins.setParam(QStringLiteral("O"), Period);
                ins.setParam(QStringLiteral("P1"), key.first);
                ins.setParam(QStringLiteral("P2"), key.second);
                ins.setParam(QStringLiteral("C"), to.share);
                ins.exec();
            }
            // What this window made is what a commit whose answer was lost is read back by.
            const auto kept = [&] {
                // Checks that every removed pair is gone and that every added or changed pair
                // carries the window's values.
                const Pairs after = storedPairs();
                for (const auto &key : std::as_const(removed))
                    if (after.contains(key))
                        return false;
                for (const auto &key : added + changed)
                    if (!after.contains(key) || !samePair(after.value(key), now.value(key)))
                        return false;
                return true;
            };
            QString reason;
            const WriteOutcome outcome = commitAndReadBack(tx, kept, &reason);
            // The cursor is restored before any result box is shown.
            wait.restore();
            switch (outcome) {
            case WriteOutcome::Done:
                // m_read follows the window only after a confirmed commit; on NotDone or Unknown
                // it keeps the old state, so the same differences are computed again next time.
                m_read = now;
                saved = true;
                return;
            case WriteOutcome::NotDone:
                LogFailureDetail(QStringLiteral("TdtmBilMapZq.Save"), kMappingSaveFailed, reason);
                showError(kMappingSaveFailed);
                return;
            case WriteOutcome::Unknown:
                showError(unknownWriteText(QStringLiteral("mapowanie zostało zapisane")) +
                          QStringLiteral("\r\n") + reason);
                return;
            }
        });
        // Only Done yields true; an unknown outcome also returns false.
        return saved;
    } catch (const ConcurrentChangeError &e) {
        showError(e.operatorMessage() + QStringLiteral("\r\n") + nameOf(met),
                  QStringLiteral("balanceMapping.concurrent"));
    } catch (const RowLockedError &e) {
        // Another workstation is saving the same positions: nothing written, the window kept.
        showError(kMappingSaveFailed + QStringLiteral("\r\n") + e.operatorMessage(),
                  QStringLiteral("balanceMapping.rowLocked"));
    } catch (const DatabaseError &e) {
        // The database detail goes to the log, while the user sees only the general failure text.
        LogFailureDetail(QStringLiteral("TdtmBilMapZq.Save"), kMappingSaveFailed, e.logText());
        showError(kMappingSaveFailed);
    } catch (const std::exception &e) {
        LogFailureDetail(QStringLiteral("TdtmBilMapZq.Save"), kMappingSaveFailed, QString::fromUtf8(e.what()));
        showError(kMappingSaveFailed);
    }
    return false;
}

// Collects every consolidated position mapped from the given unit position, including pairs not
// yet saved, and restores the cursor afterwards.
QSet<int> TdtmBilMapZq::ConsolidatedOf(int unitPosition)
{
    QSet<int> out;
    const MemTable::Bookmark mark = m_map.isEmpty() ? 0 : m_map.bookmark();
    m_map.disableControls();
    for (m_map.first(); !m_map.eof(); m_map.next())
        if (m_map.fieldByName(QStringLiteral("POLE1")).asInteger() == unitPosition)
            out.insert(m_map.fieldByName(QStringLiteral("POLE2")).asInteger());
    if (mark)
        m_map.gotoBookmark(mark);
    m_map.enableControls();
    return out;
}

// The reverse lookup: every unit position mapped onto the given consolidated position.
QSet<int> TdtmBilMapZq::UnitsOf(int consolidatedPosition)
{
    QSet<int> out;
    const MemTable::Bookmark mark = m_map.isEmpty() ? 0 : m_map.bookmark();
    m_map.disableControls();
    for (m_map.first(); !m_map.eof(); m_map.next())
        if (m_map.fieldByName(QStringLiteral("POLE2")).asInteger() == consolidatedPosition)
            out.insert(m_map.fieldByName(QStringLiteral("POLE1")).asInteger());
    if (mark)
        m_map.gotoBookmark(mark);
    m_map.enableControls();
    return out;
}

// ID_Zq 0 marks a pair for all units; an identifier that is not found in ZqDOP gives an empty
// name.
QString TdtmBilMapZq::unitName(int idZq)
{
    if (idZq == 0)
        return QStringLiteral("Wszystkie");
    SqlQuery q(mainDatabase(), QStringLiteral("select URZAD from ZqDOP where ID_Zq = :IDZq"));
    q.setParam(QStringLiteral("IDZq"), idZq);
    q.exec();
    return q.next() ? q.string(QStringLiteral("URZAD")) : QString();
}

// Returns false without a template. Otherwise it returns the result of preparing the report from
// the current pairs.
bool TdtmBilMapZq::PreparePrint()
{
    if (!m_templateReady)
        return false;
    m_map.checkBrowseMode();
    return m_report.prepare();
}

} // namespace pellar
