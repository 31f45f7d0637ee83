/*
 * Keeps the balance-sheet store: two row tables in the same database table, one per kind, each run
 * through the shared step lists, plus a remarks table handled by the extra hooks. loadExtra fills
 * the remarks after the rows and adds an empty row for a version not closed in the database.
 * saveExtra replaces the stored remarks with the last memory row, but only when that row has text.
 * The duplicate mode and the final flag are switched off by the overrides in the class, and the
 * store instance is reached through the family-store slot functions.
 */
#include "core/dmSprawZq_Bil.h"

#include "core/FamilyStoreSlot.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"

#include <QSqlRecord>

namespace pellar {

namespace {
// The remarks row as the form edits it, after the table's key IDD.
const char *const kUwagiFields =
    "IDSPRAW:I ID_Zq:I ID_Wom:I REGON:S9 REGON_2:S5 WK:S2 PK:S2 GK:S2 GT:S1 PT:S2 ROK:S4 "
    "KWARTAL:S1 TYPSPR:S4 IDU:I UwagiA1:S255 UwagiA2:S255 UwagiM1:T";
// These are the remarks fields taken from memory on save. IDU is written but does not count when
// deciding whether the row says something.
const char *const kUwagiRowFields[] = {"IDU", "UWAGIA1", "UwagiA2", "UwagiM1"};
} // namespace

// Each of the three functions forwards to the family-store slot for this class.
bool AcquireStoreBil()
{
    return acquireFamilyStore<TdtmSprawZq_Bil>();
}

bool ReleaseStoreBil()
{
    return releaseFamilyStore<TdtmSprawZq_Bil>();
}

TdtmSprawZq_Bil *StoreBil()
{
    return familyStore<TdtmSprawZq_Bil>();
}

TdtmSprawZq_Bil::TdtmSprawZq_Bil(QObject *parent)
    : TdtmSprawZqRows(parent), m_uwagi(QStringLiteral("MemUwagi"))
{
    setObjectName(QStringLiteral("dtmSprawZq_Bil"));
    m_bilj = &addTable(QStringLiteral("MemBILJ"), QStringLiteral("dsBILJ"), sqlspraw::ZqBILJ());
    // BILL uses the same row definition as BILJ and differs only by swapUnitKeys being set.
    m_bill = &addTable(QStringLiteral("MemBILL"), QStringLiteral("dsBILL"), sqlspraw::ZqBILJ(), true);
    addStep(QStringLiteral("BILJ"), *m_bilj, sqlspraw::ZqBILJ(), true);
    addStep(QStringLiteral("BILL"), *m_bill, sqlspraw::ZqBILJ(), true);
    // MemBILL keeps its controls while the family's controls are disabled.
    excludeFromControls(*m_bill);
    // The remarks table is built from the field layout, not from a row definition, so it has no
    // IDD field and the key column of the query finds no field.
    for (const FieldDef &f : sqlspraw::fields(QString::fromLatin1(kUwagiFields)))
        m_uwagi.addField(f);
    m_uwagi.open();
    registerSource(QStringLiteral("SrcUwagi"), &m_uwagi);
}

bool TdtmSprawZq_Bil::loadExtra(const QString &kind, int idSpraw)
{
    Q_UNUSED(kind);
    // Controls of the remarks table stay disabled for the whole load, error path included.
    ControlsDisabler quiet(m_uwagi);
    try {
        // A pending edit is cancelled before the table is emptied.
        if (m_uwagi.isEditing())
            m_uwagi.cancel();
        m_uwagi.emptyTable();
        SqlQuery q(reportDatabase(), sqlspraw::kSelectUwagi);
        q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        q.exec();
        // Every column but the key goes into the field of its name.
        const QSqlRecord rec = q.record();
        std::vector<std::pair<int, int>> map;
        for (int i = 0; i < rec.count(); ++i) {
            // Columns without a field of the same name are left out of the map. The map is built
            // once from the result record and reused for every row.
            const int f = m_uwagi.fieldIndex(rec.fieldName(i));
            if (f >= 0)
                map.emplace_back(i, f);
        }
        while (q.next()) {
            m_uwagi.append();
            for (const auto &[column, field] : map)
                m_uwagi.field(field).setValue(q.value(column));
            m_uwagi.post();
        }
        // An open version's form edits one remarks row: it is there from the load on, so that a
        // form closed without an edit finds the rows as they were read (an empty one is not stored).
        if (m_uwagi.isEmpty() && !isClosedInDatabase(idSpraw)) {
            m_uwagi.append();
            m_uwagi.fieldByName(QStringLiteral("IDSPRAW")).setValue(idSpraw);
            m_uwagi.post();
        }
        // The form starts on the first remarks row.
        m_uwagi.first();
        return true;
    } catch (const std::exception &e) {
        // A half-filled appended row is dropped, the message is stored, and false makes LoadReport
        // skip the snapshot.
        if (m_uwagi.isEditing())
            m_uwagi.cancel();
        setLastError(QString::fromUtf8(e.what()));
        return false;
    }
}

bool TdtmSprawZq_Bil::saveExtra(const SaveTarget &t)
{
    // The form's pending edit is settled before the table is inspected.
    m_uwagi.checkBrowseMode();
    if (m_uwagi.isEmpty())
        return true; // the remarks stored earlier stay
    try {
        const QSqlDatabase db = reportDatabase();
        const UnitIdentity unit = readUnitIdentity(t);
        // The delete and the insert share one transaction, and it is committed only on the paths
        // that return true.
        Transaction tx(db);
        SqlQuery del(db, sqlspraw::kDeleteUwagi);
        del.setParam(QStringLiteral("IDSPRAW"), t.IDSPRAW);
        del.exec();
        // The form keeps one remarks row; the last one is what is written, and only when it says
        // something (the row the form opens with is empty).
        m_uwagi.last();
        bool saysSomething = false;
        // Text is trimmed first. For example, UwagiA1 set to spaces with the other two empty
        // counts as nothing, so the delete is committed and no row is inserted.
        for (const char *name : kUwagiRowFields) {
            if (qstrcmp(name, "IDU") != 0)
                saysSomething = saysSomething || !m_uwagi.fieldByName(QString::fromLatin1(name)).asString().trimmed().isEmpty();
        }
        if (!saysSomething) {
            tx.commit();
            return true;
        }
        SqlQuery ins(db, sqlspraw::kInsertUwagi);
        // Empty strings are written as NULL.
        auto text = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        ins.setParam(QStringLiteral("IDSPRAW"), t.IDSPRAW);
        // IDU starts at 0, and the loop below replaces it only when the memory row's IDU is not
        // null.
        ins.setParam(QStringLiteral("IDU"), 0);
        ins.setParam(QStringLiteral("ID_Zq"), t.ID_Zq);
        ins.setParam(QStringLiteral("ID_Wom"), t.ID_Wom);
        ins.setParam(QStringLiteral("REGON"), text(unit.REGON));
        ins.setParam(QStringLiteral("REGON_2"), text(unit.REGON_2));
        ins.setParam(QStringLiteral("WK"), text(unit.WK));
        ins.setParam(QStringLiteral("PK"), text(unit.PK));
        ins.setParam(QStringLiteral("GK"), text(unit.GK));
        ins.setParam(QStringLiteral("GT"), text(unit.GT));
        ins.setParam(QStringLiteral("PT"), text(unit.PT));
        ins.setParam(QStringLiteral("ROK"), t.ROK);
        ins.setParam(QStringLiteral("KWARTAL"), t.OKRES);
        ins.setParam(QStringLiteral("TYPSPR"), t.kind);
        for (const char *name : kUwagiRowFields) {
            const QVariant v = m_uwagi.fieldByName(QString::fromLatin1(name)).value();
            // Every text field is bound even when null, while IDU is bound only when it has a
            // value.
            if (!v.isNull() || qstrcmp(name, "IDU") != 0)
                ins.setParam(QString::fromLatin1(name), v);
        }
        ins.exec();
        tx.commit();
        return true;
    } catch (const std::exception &e) {
        setLastError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace pellar
