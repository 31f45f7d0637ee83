/*
 * Builds a store whose report kinds are each an ordered list of steps, one per memory table the
 * store owns. addTable creates, indexes, opens and registers a table, and addStep attaches it to a
 * kind with its row definition and whether it holds many rows or a single one. LoadReport and
 * SaveReportRows walk a kind's steps in the order they were added and stop at the first failure;
 * only then do the loadExtra and saveExtra hooks run. The duplicate mode, the remembered rows and
 * the rows-read note are the base store's state, so a subclass's hooks run inside the same load or
 * save.
 */
#include "core/dmSprawZqRows.h"

#include "shell/ReportKinds.h"

#include <algorithm>

namespace pellar {

TdtmSprawZqRows::TdtmSprawZqRows(QObject *parent) : TdtmSprawZq(parent) {}

TdtmSprawZqRows::~TdtmSprawZqRows() = default;

MemTable &TdtmSprawZqRows::addTable(const QString &name, const QString &source,
                                    const sqlspraw::RowTableDef &def, bool swapUnitKeys,
                                    const QList<std::pair<QString, QString>> &uniqueIndexes)
{
    // The tables are held through unique_ptr, so the reference returned here and the pointers kept
    // in steps and in m_uncontrolled stay valid when later pushes grow the vector.
    m_tables.push_back(std::make_unique<MemTable>(name));
    MemTable &t = *m_tables.back();
    sqlspraw::defineRowTable(t, def, swapUnitKeys);
    // Every listed index is unique; with an empty list the table gets no index and none is made
    // current.
    for (const auto &[index, fields] : uniqueIndexes)
        t.addIndex(index, fields, MemTable::Unique);
    t.open();
    // The first pair names the current index, and it is set only after open.
    if (!uniqueIndexes.isEmpty())
        t.setIndexName(uniqueIndexes.first().first);
    registerSource(source, &t);
    return t;
}

void TdtmSprawZqRows::addStep(const QString &kind, MemTable &table, const sqlspraw::RowTableDef &def,
                              bool manyRows)
{
    // Steps of a kind run in the order they were added; the step keeps the address of def and of
    // the table, not copies.
    m_steps[kind].append(Step{&table, &def, manyRows});
}

void TdtmSprawZqRows::excludeFromControls(MemTable &table)
{
    m_uncontrolled.append(&table);
}

MemTable &TdtmSprawZqRows::memTable(const QString &name)
{
    // This is a linear, case-insensitive search: "memz2" finds "MemZ2", and when two tables share
    // a name the one added first wins.
    for (const auto &t : m_tables) {
        if (t->name().compare(name, Qt::CaseInsensitive) == 0)
            return *t;
    }
    throw MemTableError(MemTableError::Kind::Definition, QStringLiteral("Brak tabeli %1.").arg(name), name);
}

void TdtmSprawZqRows::DisableFamilyControls()
{
    for (const auto &t : m_tables) {
        // Tables passed to excludeFromControls keep their controls, for example MemBILL in the
        // balance-sheet store.
        if (!m_uncontrolled.contains(t.get()))
            t->disableControls();
    }
}

void TdtmSprawZqRows::EnableFamilyControls()
{
    for (const auto &t : m_tables) {
        if (!m_uncontrolled.contains(t.get()))
            t->enableControls();
    }
}

bool TdtmSprawZqRows::LoadReport(const QString &kind, int idSpraw)
{
    // Any kind with no step is refused before the duplicate mode or the remembered rows are
    // touched.
    if (!HandlesKind(kind))
        return false;
    if (managesDuplicates()) {
        setDuplicatesRenamed(false);
        setDuplicateMode(2);
    }
    // The previous snapshot is dropped first, so after a failed load nothing is remembered.
    forgetLoadedRows();
    bool ok = true;
    // A failing step ends the loop, and the later steps and loadExtra are not reached.
    for (const Step &s : m_steps.value(kind)) {
        const QString sql = sqlspraw::selectSql(s.def->table);
        ok = s.manyRows ? LoadRowTable(idSpraw, *s.table, sql) : LoadSingleRowTable(idSpraw, *s.table, sql);
        if (!ok)
            break;
    }
    if (ok)
        ok = loadExtra(kind, idSpraw);
    // The outcome is noted for every load that got this far, whether it failed or not.
    noteRowsRead(idSpraw, ok);
    // A snapshot is taken only of a complete load in which no duplicate was renamed. The extra
    // tables come first in it, then the step tables in step order.
    if (ok && !DuplicatesRenamed()) {
        QList<MemTable *> tables = extraTables(kind);
        for (const Step &s : m_steps.value(kind))
            tables.append(s.table);
        rememberLoadedRows(idSpraw, tables);
    }
    // The mode returns to 1 after failures too, but only for stores that switched it to 2.
    if (managesDuplicates())
        setDuplicateMode(1);
    return ok;
}

bool TdtmSprawZqRows::comparesField(const MemTable &table, const FieldDef &field) const
{
    // The base rule is checked first and can only narrow the result. After that, the first step
    // found for this table decides, because every branch inside returns.
    if (!TdtmSprawZq::comparesField(table, field))
        return false;
    for (auto it = m_steps.cbegin(); it != m_steps.cend(); ++it) {
        for (const Step &s : it.value()) {
            if (s.table != &table)
                continue;
            const QString &name = field.name;
            // UWAGI is always compared, even when the row definition does not list it.
            if (name.compare(QLatin1String("UWAGI"), Qt::CaseInsensitive) == 0)
                return true;
            const auto column = std::find_if(s.def->columns.cbegin(), s.def->columns.cend(), [&name](const FieldDef &c) {
                return c.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            // A field outside the step's columns, such as a key filled from the header or the
            // unit, is not compared.
            if (column == s.def->columns.cend())
                return false;
            // Written from the plan entry while it is open (saveRows), not from the row.
            if (isPlanEntryOpen() && s.manyRows) {
                const QString &kind = it.key();
                // For example, with a plan entry open on an Rb3x kind, DZIAL gives false while a
                // listed amount column gives true.
                if (IsRb3xKind(kind))
                    return name != QLatin1String("RODZ") && name != QLatin1String("DZIAL") &&
                           name != QLatin1String("ROZDZIAL");
                if (IsRb50Kind(kind))
                    return name != QLatin1String("CZESC");
            }
            return true;
        }
    }
    // A table that belongs to no step keeps the base store's answer.
    return true;
}

bool TdtmSprawZqRows::SaveReportRows(const SaveTarget &t)
{
    // The final flag goes through rowsFinal; the balance-sheet store turns it off.
    const bool final = rowsFinal(t.final);
    for (const Step &s : m_steps.value(t.kind)) {
        const QString del = sqlspraw::deleteSql(s.def->table);
        const QString ins = sqlspraw::insertSql(*s.def);
        bool ok = false;
        // Debt definitions go through the debt save routines, and every other definition goes
        // through the plain ones. In both cases manyRows picks the table-wide or the single-row
        // variant.
        if (s.def->debt) {
            ok = s.manyRows ? SaveDebtRowTable(t.kind, t.IDSPRAW, t, *s.table, del, ins, final)
                            : SaveDebtSingleRowTable(t.IDSPRAW, t, *s.table, del, ins, final);
        } else {
            ok = s.manyRows ? SaveRowTable(t.kind, t.IDSPRAW, t, *s.table, del, ins, final)
                            : SaveSingleRowTable(t.IDSPRAW, t, *s.table, del, ins, final);
        }
        // The first failing step returns at once, so the later steps and saveExtra do not run.
        if (!ok)
            return false;
    }
    return saveExtra(t);
}

} // namespace pellar
