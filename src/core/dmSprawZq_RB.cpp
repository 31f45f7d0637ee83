/*
 * Builds the store of the Rb-3x, Rb-50 and Rb-27ZZ kinds. The constructor turns a table of
 * definitions into one indexed row table and one step per kind, and it hooks the Rb-50 table's
 * post errors to the duplicate handler. The free functions reach the shared instance through the
 * family-store slot.
 */
#include "core/dmSprawZq_RB.h"

#include "core/FamilyStoreSlot.h"
#include "platform/base/Dialogs.h"

namespace pellar {

bool AcquireStoreRB()
{
    return acquireFamilyStore<TdtmSprawZq_RB>();
}

bool ReleaseStoreRB()
{
    return releaseFamilyStore<TdtmSprawZq_RB>();
}

TdtmSprawZq_RB *StoreRB()
{
    return familyStore<TdtmSprawZq_RB>();
}

TdtmSprawZq_RB::TdtmSprawZq_RB(QObject *parent) : TdtmSprawZqRows(parent)
{
    setObjectName(QStringLiteral("dtmSprawZq_RB"));
    // One kind's setup: where to store the table pointer, its column definition, and the field
    // lists of its indexes, with byParagraph null when the kind has no paragraph index.
    struct Def
    {
        const char *kind;
        MemTable **table;
        const sqlspraw::RowTableDef &def;
        const char *primary;
        const char *byParagraph;
    };
    // Rb-50 and Rb-27ZZ also get a paragraph-first index. The Rb-3x kinds are keyed only by code,
    // paragraph and PAR4.
    const Def defs[] = {
        {"RB30", &m_rb30, sqlspraw::ZqRB30(), "KOD;PAR;PAR4", nullptr},
        {"RB31", &m_rb31, sqlspraw::ZqRB31(), "KOD;PAR;PAR4", nullptr},
        {"RB32", &m_rb32, sqlspraw::ZqRB32(), "KOD;PAR;PAR4", nullptr},
        {"RB33", &m_rb33, sqlspraw::ZqRB33(), "KOD;PAR;PAR4", nullptr},
        {"RB50", &m_rb50, sqlspraw::ZqRB50(), "DZIAL;ROZDZIAL;PAR;PAR4;STATUS;SYMBOL;KODN",
         "PAR;PAR4;DZIAL;ROZDZIAL;STATUS;SYMBOL;KODN"},
        {"RBZZ", &m_rbzz, sqlspraw::ZqRBZZ(), "DZIAL;ROZDZIAL;PAR;PAR4;STATUS",
         "PAR;PAR4;DZIAL;ROZDZIAL;STATUS"},
    };
    for (const Def &d : defs) {
        const QString kind = QString::fromLatin1(d.kind);
        QList<std::pair<QString, QString>> indexes{
            {QStringLiteral("PrimIndex"), QString::fromLatin1(d.primary)}};
        // Only kinds with a byParagraph list get a ParIndex, so RB30 to RB33 carry just PrimIndex.
        if (d.byParagraph)
            indexes.append({QStringLiteral("ParIndex"), QString::fromLatin1(d.byParagraph)});
        MemTable &t =
            addTable(QStringLiteral("Mem") + kind, QStringLiteral("Src") + kind, d.def, false, indexes);
        // The member pointer is set only after the table exists, so MemRB50() and the others are
        // valid once the constructor has returned.
        addStep(kind, t, d.def, true);
        *d.table = &t;
    }
    // The hook is installed after the loop because m_rb50 is only assigned inside it.
    m_rb50->hooks().onPostError = [this](MemTable &t, const MemTableError &e) {
        return MemRB50PostError(t, e);
    };
}

MemTable::PostErrorAction TdtmSprawZq_RB::MemRB50PostError(MemTable &table, const MemTableError &error)
{
    Q_UNUSED(table);
    // Errors other than a duplicate key are never handled here and pass on as Fail.
    if (error.kind() != MemTableError::Kind::DuplicateKey)
        return MemTable::PostErrorAction::Fail;
    switch (DuplicateMode()) {
    case 0:
        return MemTable::PostErrorAction::Abort;
    case 1:
        showError(kDuplicateClassification, QStringLiteral("dmSprawZq_RB.duplicate"));
        return MemTable::PostErrorAction::Abort;
    // DuplicateMode 2 or any other value reaches this branch.
    default:
        return MemTable::PostErrorAction::Fail;
    }
}

// Reopens the chapters for the division in the kind's current row. An empty table passes an empty
// division. Unknown kinds return false without touching any table.
bool TdtmSprawZq_RB::OpenChapters(const QString &kind)
{
    if (!HandlesKind(kind))
        return false;
    MemTable &t = memTable(QStringLiteral("Mem") + kind);
    return ReopenChaptersForDivision(t.isEmpty() ? QString()
                                                 : t.fieldByName(QStringLiteral("DZIAL")).asString());
}

} // namespace pellar
