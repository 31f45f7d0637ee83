#pragma once

// The store of the financial-plan reports Rb-30 to Rb-33 and of Rb-50 and Rb-27ZZ: one row table
// per kind; the plan entry's division, chapter, symbol or budget part go into the rows on saving.

#include "core/dmSprawZqRows.h"

namespace pellar {

class TdtmSprawZq_RB : public TdtmSprawZqRows
{
    Q_OBJECT
public:
    explicit TdtmSprawZq_RB(QObject *parent = nullptr);

    bool OpenChapters(const QString &kind) override;

    MemTable &MemRB30() { return *m_rb30; }
    MemTable &MemRB31() { return *m_rb31; }
    MemTable &MemRB32() { return *m_rb32; }
    MemTable &MemRB33() { return *m_rb33; }
    MemTable &MemRB50() { return *m_rb50; }
    MemTable &MemRBZZ() { return *m_rbzz; }

    /// Duplicate Rb-50 rows: DuplicateMode 0 aborts silently, 1 shows the message and aborts,
    /// 2 (loading) lets the error through, so the load fails.
    MemTable::PostErrorAction MemRB50PostError(MemTable &table, const MemTableError &error);

private:
    MemTable *m_rb30;
    MemTable *m_rb31;
    MemTable *m_rb32;
    MemTable *m_rb33;
    MemTable *m_rb50;
    MemTable *m_rbzz;
};

bool AcquireStoreRB();
bool ReleaseStoreRB();
TdtmSprawZq_RB *StoreRB();

} // namespace pellar
