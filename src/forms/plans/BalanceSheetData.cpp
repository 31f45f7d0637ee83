/*
 * Keeps a balance sheet's report rows (the BILL table for kind "BILL", otherwise BILJ) in step
 * with the year's positions. It splits those rows into asset and liability views for editing and
 * sums, rounds and lays them out for printing. CompletePositions adds rows for the visible
 * positions and drops empty rows of hidden ones. LoadView copies each row into its side's view
 * with the position's name, order and parent and derives the precision from the FLAG letters, and
 * StoreView writes the edits back by ID_BILPOZ. SumPositionTree fills parent and total amounts
 * from their children, both in the edit views and in the rounded copies made for printing.
 * Combined sheets hold the combined module from StartCombined until destruction, and Recalculate
 * sums the member balances into the rows.
 */
#include "forms/plans/BalanceSheetData.h"

#include "core/BalanceShared.h"
#include "core/dmSprawZq_Bil.h"
#include "forms/plans/dtmSprLaczne.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QSet>

#include <functional>

namespace pellar {

namespace {

// Rows whose KOLEJ equals kTotalOrder are total rows. Their amounts are the sum of the top-level
// positions, not of any children.
const QString kTotalOrderField = QStringLiteral("KOLEJ");
constexpr int kTotalOrder = 10000;

// True only when the user answers Yes.
bool ask(const QString &text)
{
    return dialogs().show(Message{QString(), MessageKind::Question, kBalanceQuestionTitle, text,
                                  Buttons::YesNo}) == Answer::Yes;
}

void errorBox(const QString &text)
{
    dialogs().show(Message{QString(), MessageKind::Error, kBalanceErrorTitle, text, Buttons::Ok});
}

// A null amount reads as a zero Money, so sums and comparisons need no null checks.
Money amount(MemTable &t, const char *field)
{
    const MemField f = t.fieldByName(QLatin1String(field));
    return f.isNull() ? Money() : f.asMoney();
}

// True when both the opening and closing amounts are zero, with null counting as zero. This
// decides whether a row may be dropped.
bool zeroAmounts(MemTable &t)
{
    return amount(t, "SPOCZ").isZero() && amount(t, "SKON").isZero();
}

} // namespace

// True when the year's BILJ positions include no visible, non-deleted one, and also when the count
// query returns no row. When inBuffer is set, the count runs in the import database instead of the
// main one.
bool NoBalancePositions(int idWom, const QString &rok, bool inBuffer)
{
    SqlQuery q(inBuffer ? importDatabase() : mainDatabase(), QStringLiteral("SELECT COUNT(*) FROM ZqBILPOZ WHERE ID_Wom=:W AND ROK=:R AND "
                                              "(ZqBILPOZ.TYPSPR = 'BILJ') and (ZqBILPOZ.WIDOCZNE <> 'N') and "
                                              "(ZqBILPOZ.STATUS <> 'D')"));
    q.setParam(QStringLiteral("W"), idWom);
    q.setParam(QStringLiteral("R"), rok);
    q.exec();
    return !q.next() || q.value(0).toInt() <= 0;
}

// Replaces each parent's SPOCZ and SKON with the sums of its children, deepest first, and sets the
// total row to the sum of the top-level rows. Leaf rows keep their typed amounts. Example: A
// (parent 0) with children B = 100/200 and C = 50/0 becomes 150/200, and the KOLEJ 10000 total
// then gets A's 150/200 plus the other top-level rows. Returns false and writes nothing when a row
// is its own parent or the parents form a loop.
bool SumPositionTree(MemTable &table)
{
    // Posts any pending edit so the scan reads the stored values.
    table.checkBrowseMode();
    struct Node
    {
        MemTable::Bookmark mark;
        int parent, order;
        Money spocz, skon;
        QList<int> children;
    };
    QHash<int, Node> nodes;
    QList<int> order;
    // Bookmarks let the write-back return to each row later, whatever the table's index order.
    for (table.first(); !table.eof(); table.next()) {
        const int id = table.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
        nodes.insert(id, Node{table.bookmark(),
                              table.fieldByName(QStringLiteral("PARENT")).asInteger(),
                              table.fieldByName(kTotalOrderField).asInteger(),
                              amount(table, "SPOCZ"),
                              amount(table, "SKON"),
                              {}});
        order << id;
    }
    // Parent 0 marks a top-level row. A parent missing from the table links the row to nothing,
    // and since its parent is not 0 the row is not counted in the total either.
    for (int id : std::as_const(order)) {
        const int parent = nodes[id].parent;
        if (parent != 0 && parent != id && nodes.contains(parent))
            nodes[parent].children << id;
        else if (parent == id)
            return false;
    }
    // Sums by the tree, whatever the order of the rows; a loop of parents is refused whole.
    enum class Mark
    {
        None,
        Active,
        Done
    };
    QHash<int, Mark> marks;
    // A depth-first sum with three marks. Reaching an Active node again means the recursion found
    // a cycle, and the whole sum is aborted. Done nodes are reused, so each node is summed only
    // once.
    std::function<bool(int)> sum = [&](int id) -> bool {
        // On a first visit, marks[id] inserts a default-constructed value, which is None.
        Mark &m = marks[id];
        if (m == Mark::Done)
            return true;
        if (m == Mark::Active)
            return false;
        m = Mark::Active;
        Node &n = nodes[id];
        // Only nodes that have children are recomputed, so a leaf keeps its own amounts.
        if (!n.children.isEmpty()) {
            Money a, b;
            for (int c : std::as_const(n.children)) {
                if (!sum(c))
                    return false;
                // By this point sum(c) has already set the child's final amounts.
                a += nodes[c].spocz;
                b += nodes[c].skon;
            }
            n.spocz = a;
            n.skon = b;
        }
        // Looked up again instead of writing through m, because the recursive calls insert into
        // marks and may rehash it, which would invalidate that reference.
        marks[id] = Mark::Done;
        return true;
    };
    for (int id : std::as_const(order))
        if (!sum(id))
            return false;
    // Rows whose parent chain never reaches the top: a loop not reached from any position.
    for (int id : std::as_const(order)) {
        // Each walk stops at parent 0 or at a parent missing from the table. Seeing an id twice
        // means the chain loops.
        QSet<int> seen;
        for (int p = id; p != 0 && nodes.contains(p); p = nodes[p].parent) {
            if (seen.contains(p))
                return false;
            seen.insert(p);
        }
    }
    Money totalA, totalB;
    // The first top-level row at kTotalOrder becomes the total row. Other rows at that order are
    // left out of both the total and the top-level sum.
    int totalRow = 0;
    for (int id : std::as_const(order)) {
        const Node &n = nodes[id];
        if (n.order == kTotalOrder) {
            if (totalRow == 0 && n.parent == 0)
                totalRow = id;
            continue;
        }
        // Only top-level rows feed the total, and by now their amounts already hold the sums of
        // their subtrees.
        if (n.parent == 0) {
            totalA += n.spocz;
            totalB += n.skon;
        }
    }
    if (totalRow != 0) {
        nodes[totalRow].spocz = totalA;
        nodes[totalRow].skon = totalB;
    }
    table.disableControls();
    for (int id : std::as_const(order)) {
        const Node &n = nodes[id];
        // Leaves are never rewritten, so typed leaf amounts survive. Only parents and the total
        // row can change.
        if (n.children.isEmpty() && id != totalRow)
            continue;
        table.gotoBookmark(n.mark);
        // Rows whose amounts already match are skipped, so no edit is posted for them.
        if (amount(table, "SPOCZ") == n.spocz && amount(table, "SKON") == n.skon)
            continue;
        table.edit();
        table.fieldByName(QStringLiteral("SPOCZ")).setValue(n.spocz);
        table.fieldByName(QStringLiteral("SKON")).setValue(n.skon);
        table.post();
    }
    // Leaves the cursor on the last row.
    table.last();
    table.enableControls();
    return true;
}

// Every view, whether for editing, rounded printing or member display, gets the report rows'
// fields plus the position columns, with a PARENT column.
TBalanceSheetData::TBalanceSheetData(TdtmSprawZq_Bil &store, const BalanceSheetContext &context)
    : m_store(store), m_ctx(context)
{
    for (MemTable *t : {&m_aktywa, &m_pasywa, &m_aktywaCalc, &m_pasywaCalc, &m_memberAktywa, &m_memberPasywa})
        defineView(*t, true);
    // The rows are the year's positions: only loading the views adds them, nothing removes one.
    for (MemTable *t : {&m_aktywa, &m_pasywa}) {
        // Appends are allowed only while LoadView runs; at any other time OperationAborted cancels
        // them. Deletes are always refused, so the grid can neither add nor remove positions.
        t->hooks().beforeInsert = [this](MemTable &) {
            if (!m_loading)
                throw OperationAborted();
        };
        t->hooks().beforeDelete = [](MemTable &) { throw OperationAborted(); };
    }
}

TBalanceSheetData::~TBalanceSheetData()
{
    // Releases the combined module only when StartCombined or Recalculate left it held.
    if (m_combinedHeld)
        ReleaseCombinedModule();
}

// The two amount columns of the views with their captions, the opening balance before the closing
// balance.
const QList<BalanceAmountColumn> &BalanceAmountColumns()
{
    static const QList<BalanceAmountColumn> columns{
        {QStringLiteral("SPOCZ"), QStringLiteral("Stan na początek roku")},
        {QStringLiteral("SKON"), QStringLiteral("Stan na koniec roku")},
    };
    return columns;
}

QString CombinedCountsMessage(int total, int missing, int unfinished)
{
    return QStringLiteral("Ilość sprawozdań - %1, brakujących - %2, nie zakończonych - %3")
        .arg(total)
        .arg(missing)
        .arg(unfinished);
}

// Runs only for a combined sheet (kind "BILL") that is not a preview; any other kind or a preview
// returns true at once. It reports the member counts and then either warns about member changes,
// when the sheet is closed or was already initialised, or sums the members into the rows on a
// first initialisation. Returns false when the unit id is negative, the module cannot be acquired,
// or every member report is missing.
bool TBalanceSheetData::StartCombined(bool newlyInitialised)
{
    if (m_ctx.kind != QLatin1String("BILL") || m_ctx.preview)
        return true;
    if (m_ctx.ID_Zq < 0 || !acquireCombined())
        return false;
    // From here on the destructor releases the module, even if this function returns false below.
    m_combinedHeld = true;
    TdtmSprLaczne &m = *CombinedModule();
    int total = 0, missing = 0, unfinished = 0;
    m.CountMemberReports(total, missing, unfinished);
    // For example, a total of 3 with 3 missing leaves nothing to combine, so the form is refused.
    if (total == missing) {
        showInformation(kCombinedNoMemberReports);
        return false;
    }
    showInformation(CombinedCountsMessage(total, missing, unfinished));
    if (m_ctx.closed || !newlyInitialised) {
        m.WarnMemberChanges();
    } else {
        SetCombinedNewlyInitialised(true);
        m.SumMemberBalances(Rows(), m_ctx.IDSPRAW);
    }
    return true;
}

// Attaches the module to this unit's group and period and refreshes its member list before any
// counting or summing.
bool TBalanceSheetData::acquireCombined()
{
    if (!AcquireCombinedModule(m_ctx.ID_Zq))
        return false;
    TdtmSprLaczne &m = *CombinedModule();
    m.Period = CombinedPeriod{m_ctx.ID_Wom, m_ctx.ROK, m_ctx.OKRES, m_ctx.OKRES2};
    m.RefreshMembers();
    return true;
}

// The BILL rows for a combined sheet and the BILJ rows otherwise. Every view is defined from this
// table and loaded from it.
MemTable &TBalanceSheetData::Rows()
{
    return m_ctx.kind == QLatin1String("BILL") ? m_store.MemBILL() : m_store.MemBILJ();
}

// The view takes every field of the report rows, made editable and optional, followed by the
// position's name, order, parent and side. It is indexed on KOLEJ, so every view lists the
// positions in their printed order.
void TBalanceSheetData::defineView(MemTable &t, bool withParent)
{
    MemTable &rows = Rows();
    for (int i = 0; i < rows.fieldCount(); ++i) {
        FieldDef f = rows.fieldDef(i);
        f.readOnly = false;
        f.required = false;
        t.addField(f);
    }
    t.addField(QStringLiteral("Nazwa"), FieldType::String, 252);
    t.addField(QStringLiteral("KOLEJ"), FieldType::Integer);
    if (withParent)
        t.addField(QStringLiteral("PARENT"), FieldType::Integer);
    t.addField(QStringLiteral("TYP"), FieldType::String, 1);
    t.addIndex(QStringLiteral("Kolej"), QStringLiteral("KOLEJ"));
    t.setIndexName(QStringLiteral("Kolej"));
    t.open();
}

QSqlDatabase TBalanceSheetData::positionDatabase() const
{
    // A preview reads its positions where it reads its report: a staged report's rows point at
    // the buffer's positions. Outside the import both are the main database.
    return m_ctx.preview ? importDatabase() : mainDatabase();
}

// Every BILJ position of the year is read, including hidden and deleted ones, keyed by ID_BILPOZ.
// LoadView and LoadMemberBalance use it to give rows their names, sides, order and parents.
QHash<int, TBalanceSheetData::Position> TBalanceSheetData::readPositions()
{
    SqlQuery q(positionDatabase(),
               QStringLiteral("SELECT ID_BILPOZ, TYP, NAZWA, KOLEJ, PARENT, ID_S_BILPOZ FROM ZqBILPOZ "
                              "WHERE ID_Wom=:W AND ROK=:R AND (ZqBILPOZ.TYPSPR = 'BILJ') "));
    q.setParam(QStringLiteral("W"), m_ctx.ID_Wom);
    q.setParam(QStringLiteral("R"), m_ctx.ROK);
    q.exec();
    QHash<int, Position> positions;
    while (q.next())
        positions.insert(q.integer(QStringLiteral("ID_BILPOZ")),
                         Position{q.string(QStringLiteral("TYP")), q.string(QStringLiteral("NAZWA")),
                                  q.integer(QStringLiteral("KOLEJ")), q.integer(QStringLiteral("PARENT")),
                                  q.integer(QStringLiteral("ID_S_BILPOZ"))});
    return positions;
}

// An open report first gets rows for any new positions. The rounded views are rebuilt only when
// the loaded precision is above 0.
bool TBalanceSheetData::ReloadView()
{
    if (!m_ctx.closed)
        CompletePositions();
    const bool ok = LoadView();
    if (m_precision > 0)
        BuildRoundedView(m_precision);
    return ok;
}

// Brings the report rows into line with the year's visible, non-deleted positions. It appends a
// zero row for each missing position and deletes rows of positions no longer shown when both of
// their amounts are zero. Closed reports are left exactly as stored.
void TBalanceSheetData::CompletePositions()
{
    if (m_ctx.closed)
        return;
    const bool combined = m_ctx.kind == QLatin1String("BILL");
    // A staged combined sheet is previewed from the buffer alone, which holds no group list: the
    // common positions and the members' ones the sheet brought, under the numbers it brought them.
    const bool staged = combined && m_ctx.preview;
    // Takes the common positions (ID_Zq 0) plus the unit's own. A combined sheet takes the
    // positions of every group member instead, and a staged one the positions its own rows point
    // at.
    QString units = QStringLiteral("((ZqBILPOZ.ID_Zq = 0) OR (ZqBILPOZ.ID_Zq =:ID_Zq)) and");
    if (staged)
        units = QStringLiteral("((ZqBILPOZ.ID_Zq = 0) OR (ZqBILPOZ.ID_BILPOZ IN (SELECT ZqBILJ.ID_BILPOZ FROM ZqBILJ "
                               "WHERE ZqBILJ.IDSPRAW = :IDSPRAW))) and");
    else if (combined)
        units = QStringLiteral("((ZqBILPOZ.ID_Zq = 0) OR (ZqBILPOZ.ID_Zq IN (SELECT ZqGRUPS.ID_Zq "
                               "FROM ZqGRUPS WHERE ZqGRUPS.ID_GRUPY = :ID_GRUPY))) and");
    SqlQuery q(positionDatabase(),
               QStringLiteral("SELECT ID_BILPOZ, ID_Wom, ROK, OKRES, ID_S_BILPOZ FROM ZqBILPOZ WHERE ID_Wom=:W AND "
                              "ROK=:R AND %1 (ZqBILPOZ.TYPSPR = 'BILJ') and (ZqBILPOZ.WIDOCZNE <> 'N') and "
                              "(ZqBILPOZ.STATUS <> 'D') order by ZqBILPOZ.KOLEJ")
                   .arg(units));
    q.setParam(QStringLiteral("W"), m_ctx.ID_Wom);
    q.setParam(QStringLiteral("R"), m_ctx.ROK);
    if (staged)
        q.setParam(QStringLiteral("IDSPRAW"), m_ctx.IDSPRAW);
    else
        q.setParam(combined ? QStringLiteral("ID_GRUPY") : QStringLiteral("ID_Zq"), m_ctx.ID_Zq);
    q.exec();
    // For a combined sheet, each member position maps to a key, so positions that map to one key
    // give a single row. A position without a mapping keys to its own id.
    const QHash<int, int> keys = combined && !staged ? CombinedPositionKeys(m_ctx.ID_Wom, m_ctx.ROK, m_ctx.ID_Zq)
                                                     : QHash<int, int>();
    struct Wanted
    {
        int key, idWom, idS;
        QString rok, okres;
    };
    QList<Wanted> wanted;
    QSet<int> shown;
    while (q.next()) {
        const int id = q.integer(QStringLiteral("ID_BILPOZ"));
        const int key = combined ? keys.value(id, id) : id;
        // The first position at each key wins, so later positions at the same key add no second
        // row.
        if (shown.contains(key))
            continue;
        shown.insert(key);
        wanted << Wanted{key, q.integer(QStringLiteral("ID_Wom")), q.integer(QStringLiteral("ID_S_BILPOZ")),
                         q.string(QStringLiteral("ROK")), q.string(QStringLiteral("OKRES"))};
    }
    MemTable &rows = Rows();
    rows.checkBrowseMode();
    rows.disableControls();
    QSet<int> present;
    for (rows.first(); !rows.eof(); rows.next())
        present.insert(rows.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger());
    // A new row carries the report's identification plus the position's unit and period, with zero
    // amounts.
    for (const Wanted &w : std::as_const(wanted)) {
        if (present.contains(w.key))
            continue;
        rows.append();
        rows.fieldByName(QStringLiteral("IDSPRAW")).setValue(m_ctx.IDSPRAW);
        rows.fieldByName(QStringLiteral("ID_Wom")).setValue(w.idWom);
        rows.fieldByName(QStringLiteral("ID_Zq")).setValue(m_ctx.ID_Zq);
        rows.fieldByName(QStringLiteral("REGON")).setValue(m_ctx.REGON);
        rows.fieldByName(QStringLiteral("ROK")).setValue(w.rok);
        rows.fieldByName(QStringLiteral("KWARTAL")).setValue(w.okres);
        rows.fieldByName(QStringLiteral("DAT_SKW")).setValue(m_ctx.DAT_SKW);
        // The year is 2000 plus ROK read as a number; a non-numeric ROK reads as 0.
        rows.fieldByName(QStringLiteral("DAT_SPR")).setValue(QDate(2000 + w.rok.toInt(), 12, 31));
        rows.fieldByName(QStringLiteral("ID_BILPOZ")).setValue(w.key);
        rows.fieldByName(QStringLiteral("ID_S_BILPOZ")).setValue(w.idS);
        rows.fieldByName(QStringLiteral("SPOCZ")).setValue(Money());
        rows.fieldByName(QStringLiteral("SKON")).setValue(Money());
        rows.post();
    }
    // Rows of positions no longer shown: without amounts they go; amounts are never dropped
    // (the position editor hides exactly the positions that hold them).
    bool kept = false;
    rows.first();
    // Deleting a record leaves the cursor on the next row, so only the other two branches advance.
    while (!rows.eof()) {
        if (shown.contains(rows.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger())) {
            rows.next();
        } else if (zeroAmounts(rows)) {
            rows.deleteRecord();
        } else {
            kept = true;
            rows.next();
        }
    }
    rows.first();
    rows.enableControls();
    // A preview gets no warning.
    if (kept && !m_ctx.preview)
        showWarning(kBalanceHiddenKept);
}

// Rebuilds both views from the report rows. Each row whose position exists goes to the assets view
// for TYP "A" and to the liabilities view otherwise, with its name, order and parent. Rows of
// unknown positions are deleted when empty; otherwise they are kept, reported once (not in a
// preview), and make the function return false.
bool TBalanceSheetData::LoadView()
{
    const QHash<int, Position> positions = readPositions();
    MemTable &rows = Rows();
    rows.checkBrowseMode();
    for (MemTable *t : {&m_aktywa, &m_pasywa}) {
        t->checkBrowseMode();
        t->disableControls();
        t->emptyTable();
    }
    rows.disableControls();
    bool consistent = true;
    QString letter;
    // m_loading lets the views' beforeInsert hook accept the appends; it is reset when the
    // function returns.
    const QScopedValueRollback loading(m_loading, true);
    rows.first();
    while (!rows.eof()) {
        const int id = rows.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
        const auto it = positions.constFind(id);
        if (it == positions.cend()) {
            if (zeroAmounts(rows)) {
                rows.deleteRecord();
                continue;
            }
            if (consistent && !m_ctx.preview)
                errorBox(kBalanceInconsistent);
            consistent = false;
            rows.next();
            continue;
        }
        MemTable &view = it->typ == QLatin1String("A") ? m_aktywa : m_pasywa;
        view.append();
        // Copying by index works because each view starts with the rows' fields in the same order.
        for (int i = 0; i < rows.fieldCount(); ++i)
            view.field(i).setValue(rows.field(i).value());
        view.fieldByName(QStringLiteral("Nazwa")).setValue(it->nazwa);
        view.fieldByName(QStringLiteral("KOLEJ")).setValue(it->kolej);
        view.fieldByName(QStringLiteral("PARENT")).setValue(it->parent);
        view.fieldByName(QStringLiteral("TYP")).setValue(it->typ);
        view.fieldByName(QStringLiteral("ID_S_BILPOZ")).setValue(it->idS);
        // Amounts are set again through amount, so a null stored amount becomes zero in the view.
        view.fieldByName(QStringLiteral("SPOCZ")).setValue(amount(rows, "SPOCZ"));
        view.fieldByName(QStringLiteral("SKON")).setValue(amount(rows, "SKON"));
        view.post();
        // Only the first row whose FLAG holds one of the letters decides the precision, and T is
        // checked before Z and G.
        if (letter.isEmpty()) {
            const QString flag = rows.fieldByName(QStringLiteral("FLAG")).asString();
            for (const char *l : {"T", "Z", "G"})
                if (flag.contains(QLatin1String(l))) {
                    letter = QLatin1String(l);
                    break;
                }
        }
        rows.next();
    }
    rows.first();
    rows.enableControls();
    for (MemTable *t : {&m_aktywa, &m_pasywa}) {
        t->first();
        t->enableControls();
    }
    // Z gives 1 (whole złoty), T gives 2 (thousands), and G or no letter gives 0 (grosze). These
    // are the modes used by fillView, PrintTemplate and PrintVariable.
    m_precision = letter == QLatin1String("Z") ? 1 : letter == QLatin1String("T") ? 2 : 0;
    return consistent;
}

// Writes the views' amounts, UWAGI, JESTU and ID_S_BILPOZ back into the report row with the same
// ID_BILPOZ. FLAG is stamped with the precision letter, the reverse of LoadView's mapping. A view
// row with no matching report row is skipped and reported once at the end.
bool TBalanceSheetData::StoreView()
{
    const QString letter = m_precision == 1   ? QStringLiteral("Z")
                           : m_precision == 2 ? QStringLiteral("T")
                                              : QStringLiteral("G");
    MemTable &rows = Rows();
    rows.checkBrowseMode();
    bool consistent = true;
    for (MemTable *view : {&m_aktywa, &m_pasywa}) {
        view->checkBrowseMode();
        for (view->first(); !view->eof(); view->next()) {
            const int id = view->fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
            if (!rows.locate(QStringLiteral("ID_BILPOZ"), id)) {
                consistent = false;
                continue;
            }
            rows.edit();
            rows.fieldByName(QStringLiteral("SPOCZ")).setValue(amount(*view, "SPOCZ"));
            rows.fieldByName(QStringLiteral("SKON")).setValue(amount(*view, "SKON"));
            for (const char *f : {"UWAGI", "JESTU", "ID_S_BILPOZ"})
                rows.fieldByName(QLatin1String(f)).setValue(view->fieldByName(QLatin1String(f)).value());
            const QString flag = view->fieldByName(QStringLiteral("FLAG")).asString();
            // View rows flagged R, S or RS keep their report row's flag; every other report row's
            // flag is replaced by the letter.
            if (flag != QLatin1String("R") && flag != QLatin1String("S") && flag != QLatin1String("RS"))
                rows.fieldByName(QStringLiteral("FLAG")).setValue(letter);
            rows.post();
        }
        view->first();
    }
    if (!consistent && !m_ctx.preview)
        errorBox(kBalanceInconsistent);
    return consistent;
}

bool TBalanceSheetData::CheckPrecisionAndStore()
{
    // A negative precision means none has been chosen, and saving is refused until one is.
    if (m_precision < 0) {
        errorBox(kBalanceChoosePrecision);
        return false;
    }
    return StoreView();
}

// Switches the precision after asking the user. The question is looked up by old * 10 + new, so
// grosze to thousands is key 2 and złoty to thousands is key 12. With no precision chosen yet, the
// index is taken without asking. Returns false when the user answers No. Only the rounded print
// views are rebuilt (not for index 0); the typed amounts in the edit views stay as they are.
bool TBalanceSheetData::ChangePrecision(int index)
{
    if (index == m_precision)
        return true;
    if (m_precision < 0) {
        m_precision = index;
        return true;
    }
    static const QHash<int, QString> questions = {
        {1, QStringLiteral("Zaokrąglić wprowadzone wartości w groszach do pełnych złotych?")},
        {2, QStringLiteral("Zaokrąglić wprowadzone wartości w groszach do tysięcy złotych?")},
        {12, QStringLiteral("Zaokrąglić wprowadzone wartości w złotych do tysięcy złotych?")},
        {21, QStringLiteral("Przeliczyć wprowadzone wartości w tysiacach złotych do złotych?")},
        {10, QStringLiteral("Przeliczyć wprowadzone wartości w złotych do groszy?")},
        {20, QStringLiteral("Przeliczyć wprowadzone wartości w tysiacach złotych do groszy?")},
    };
    if (!ask(questions.value(m_precision * 10 + index)))
        return false;
    if (index > 0)
        BuildRoundedView(index);
    m_precision = index;
    return true;
}

// Copies every source row into the target field by field, which relies on both tables being
// defined by defineView. In modes 1 and 2, the two amounts are passed through RoundPL or
// RoundThousands, and the result times 100 is stored as grosze.
void TBalanceSheetData::fillView(MemTable &target, MemTable &source, int mode)
{
    source.checkBrowseMode();
    target.disableControls();
    target.emptyTable();
    const int spocz = source.fieldIndex(QStringLiteral("SPOCZ"));
    const int skon = source.fieldIndex(QStringLiteral("SKON"));
    for (source.first(); !source.eof(); source.next()) {
        target.append();
        for (int i = 0; i < source.fieldCount(); ++i) {
            if ((i == spocz || i == skon) && mode > 0) {
                const Money m = source.field(i).isNull() ? Money() : source.field(i).asMoney();
                const qint64 whole = mode == 1 ? RoundPL(m) : RoundThousands(m);
                target.field(i).setValue(Money::fromGrosze(whole * 100));
            } else {
                target.field(i).setValue(source.field(i).value());
            }
        }
        target.post();
    }
    source.first();
    target.first();
    target.enableControls();
}

// Both rounded views are rebuilt from the current edit views on every call.
void TBalanceSheetData::BuildRoundedView(int mode)
{
    fillView(m_aktywaCalc, m_aktywa, mode);
    fillView(m_pasywaCalc, m_pasywa, mode);
    // Printed sums are the sums of the rounded parts.
    SumPositionTree(m_aktywaCalc);
    SumPositionTree(m_pasywaCalc);
}

bool TBalanceSheetData::SumTotals()
{
    // Assets are summed first; a cycle there skips the liabilities, and the user gets a single
    // message.
    const bool ok = SumPositionTree(m_aktywa) && SumPositionTree(m_pasywa);
    if (!ok)
        showError(kBalanceCycle);
    return ok;
}

// Sums the member balances into the rows of an open, non-preview combined sheet, when
// MayModifyBalance allows it. The module is held only for the length of this call. A database
// error is shown and returns false. Otherwise the header's Aktualne is set to 0 and the views are
// reloaded even when nothing was summed, and the counts are shown only after a successful sum.
bool TBalanceSheetData::Recalculate()
{
    if (m_ctx.kind != QLatin1String("BILL") || m_ctx.closed || m_ctx.preview)
        return false;
    if (!MayModifyBalance())
        return false;
    CursorGuard wait;
    if (!acquireCombined())
        return false;
    struct Release
    {
        ~Release() { ReleaseCombinedModule(); }
    } release;
    SetCombinedNewlyInitialised(true);
    bool summed = false;
    try {
        summed = CombinedModule()->SumMemberBalances(Rows(), m_ctx.IDSPRAW);
    } catch (const DatabaseError &e) {
        // Restores the cursor before the error box appears.
        wait.restore();
        showError(e.operatorMessage());
        return false;
    }
    MemTable &header = m_store.MemSprawozd();
    // Aktualne is written only when the header is open, holds a row and has that field.
    if (header.isActive() && !header.isEmpty() && header.hasField(QStringLiteral("Aktualne"))) {
        header.edit();
        header.fieldByName(QStringLiteral("Aktualne")).setValue(QVariant(0));
        header.post();
    }
    ReloadView();
    if (summed)
        showInformation(kCombinedSummed.arg(CombinedModule()->summedReports())
                            .arg(CombinedModule()->summedPositions()));
    return summed;
}

// Fills the two member views from one member report's stored rows, split by the position's side.
// Rows of unknown positions are skipped. The views are read-only again once they are filled.
void TBalanceSheetData::LoadMemberBalance(int memberIdSpraw)
{
    const QHash<int, Position> positions = readPositions();
    for (MemTable *t : {&m_memberAktywa, &m_memberPasywa}) {
        t->setReadOnly(false);
        t->emptyTable();
    }
    SqlQuery q(mainDatabase(), QStringLiteral("Select * From ZqBilJ WHERE IDSPRAW=:IDSPRAW"));
    q.setParam(QStringLiteral("IDSPRAW"), memberIdSpraw);
    q.exec();
    while (q.next()) {
        const auto it = positions.constFind(q.integer(QStringLiteral("ID_BILPOZ")));
        if (it == positions.cend())
            continue;
        MemTable &t = it->typ == QLatin1String("A") ? m_memberAktywa : m_memberPasywa;
        t.append();
        for (int i = 0; i < t.fieldCount(); ++i) {
            const QString name = t.fieldDef(i).name;
            // Non-money columns are copied by name where the query has them. The amounts are set
            // explicitly below, read through q.money.
            if (q.hasField(name) && t.fieldDef(i).type != FieldType::Money)
                t.field(i).setValue(q.value(name));
        }
        t.fieldByName(QStringLiteral("SPOCZ")).setValue(q.money(QStringLiteral("SPOCZ")));
        t.fieldByName(QStringLiteral("SKON")).setValue(q.money(QStringLiteral("SKON")));
        t.fieldByName(QStringLiteral("Nazwa")).setValue(it->nazwa);
        t.fieldByName(QStringLiteral("KOLEJ")).setValue(it->kolej);
        t.fieldByName(QStringLiteral("PARENT")).setValue(it->parent);
        t.fieldByName(QStringLiteral("ID_S_BILPOZ")).setValue(it->idS);
        t.post();
    }
    for (MemTable *t : {&m_memberAktywa, &m_memberPasywa}) {
        t->first();
        t->setReadOnly(true);
    }
}

// Defines the print table. Each line holds an asset and a liability side by side, each with its
// id, name, amounts, order and parent, plus one flag.
void TBalanceSheetData::defineFrBil(MemTable &frBil)
{
    frBil.addField(QStringLiteral("IDSPRAW"), FieldType::Integer);
    for (const char *side : {"_A", "_P"}) {
        const QString s = QLatin1String(side);
        frBil.addField(QStringLiteral("ID_BILPOZ") + s, FieldType::Integer);
        frBil.addField(QStringLiteral("NAZWA") + s, FieldType::String, 252);
        frBil.addField(QStringLiteral("SPOCZ") + s, FieldType::Money);
        frBil.addField(QStringLiteral("SKON") + s, FieldType::Money);
        frBil.addField(QStringLiteral("KOLEJ") + s, FieldType::Integer);
        frBil.addField(QStringLiteral("PARENT") + s, FieldType::Integer);
    }
    frBil.addField(QStringLiteral("FLAG"), FieldType::String, 8);
    frBil.open();
}

QString TBalanceSheetData::PrintTemplate(int mode)
{
    // Mode 0 prints with grosze; both rounded modes share the złoty template.
    return mode == 0 ? QStringLiteral("frSprBILJ.frf") : QStringLiteral("frSprBILJ_ZL.frf");
}

// Answers the title and precision-caption template variables, matching names without regard to
// case. Returns false for any other variable, leaving it to the caller.
bool TBalanceSheetData::PrintVariable(const QString &name, QVariant &value, int mode) const
{
    if (name.compare(QLatin1String("tytul_bilansu"), Qt::CaseInsensitive) == 0) {
        value = m_ctx.kind == QLatin1String("BILL") ? QStringLiteral("łączny jednostek budżetowych")
                                                    : QStringLiteral("jednostki budżetowej");
        return true;
    }
    if (name.compare(QLatin1String("dokladnosc"), Qt::CaseInsensitive) == 0) {
        value = mode == 2   ? QStringLiteral("w tysiącach złotych")
                : mode == 1 ? QStringLiteral("w złotych")
                            : QStringLiteral("w złotych z groszami");
        return true;
    }
    return false;
}

void TBalanceSheetData::PreparePrintData(MemTable &frBil, int mode)
{
    // Mode 0 prints the edit views; the rounded modes print the Calc copies.
    MemTable &a = mode == 0 ? m_aktywa : m_aktywaCalc;
    MemTable &p = mode == 0 ? m_pasywa : m_pasywaCalc;
    auto rowsOf = [](MemTable &t) {
        QList<QVariantList> out;
        t.checkBrowseMode();
        for (t.first(); !t.eof(); t.next())
            out << QVariantList{t.fieldByName(QStringLiteral("ID_BILPOZ")).value(),
                                t.fieldByName(QStringLiteral("Nazwa")).value(),
                                QVariant::fromValue(amount(t, "SPOCZ")),
                                QVariant::fromValue(amount(t, "SKON")),
                                t.fieldByName(QStringLiteral("KOLEJ")).value(),
                                t.fieldByName(QStringLiteral("PARENT")).value(),
                                t.fieldByName(QStringLiteral("FLAG")).value()};
        t.first();
        return out;
    };
    const QList<QVariantList> assets = rowsOf(a), liabilities = rowsOf(p);
    frBil.emptyTable();
    auto put = [&](const QVariantList *asset, const QVariantList *liability) {
        frBil.append();
        // IDSPRAW is set on every line, blank ones included.
        frBil.fieldByName(QStringLiteral("IDSPRAW")).setValue(m_ctx.IDSPRAW);
        const std::pair<const QVariantList *, const char *> sides[] = {{asset, "_A"}, {liability, "_P"}};
        for (const auto &[row, side] : sides) {
            if (!row)
                continue;
            const QString s = QLatin1String(side);
            const char *names[] = {"ID_BILPOZ", "NAZWA", "SPOCZ", "SKON", "KOLEJ", "PARENT"};
            for (int i = 0; i < 6; ++i)
                frBil.fieldByName(QLatin1String(names[i]) + s).setValue(row->at(i));
        }
        // The flag is printed only in mode 0 and is taken from the liability side.
        if (liability && mode == 0)
            frBil.fieldByName(QStringLiteral("FLAG")).setValue(liability->at(6));
        frBil.post();
    };
    // Every row but the two totals side by side, a blank line, then the totals together.
    const int n = int(std::max(assets.size(), liabilities.size())) - 1;
    for (int i = 0; i < n; ++i)
        put(i < assets.size() - 1 ? &assets[i] : nullptr,
            i < liabilities.size() - 1 ? &liabilities[i] : nullptr);
    put(nullptr, nullptr);
    put(assets.isEmpty() ? nullptr : &assets.last(), liabilities.isEmpty() ? nullptr : &liabilities.last());
    frBil.first();
}

} // namespace pellar
