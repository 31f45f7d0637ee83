#pragma once

// The store of the balance sheets: BILJ (a unit's) and BILL (a group's combined one), both in
// ZqBILJ, with the report's remarks (ZqUWAGI). Balance sheets never count into the control sum.

#include "core/dmSprawZqRows.h"

namespace pellar {

class TdtmSprawZq_Bil : public TdtmSprawZqRows
{
    Q_OBJECT
public:
    explicit TdtmSprawZq_Bil(QObject *parent = nullptr);

    MemTable &MemBILJ() { return *m_bilj; }
    MemTable &MemBILL() { return *m_bill; }
    MemTable &MemUwagi() { return m_uwagi; }

protected:
    bool managesDuplicates() const override { return false; }
    bool rowsFinal(bool final) const override
    {
        Q_UNUSED(final);
        return false;
    }
    bool ResetsControlSum() const override { return false; }
    bool loadExtra(const QString &kind, int idSpraw) override;
    bool saveExtra(const SaveTarget &target) override;
    QList<MemTable *> extraTables(const QString &kind) override
    {
        Q_UNUSED(kind);
        return {&m_uwagi};
    }

private:
    MemTable *m_bilj;
    MemTable *m_bill;
    MemTable m_uwagi;
};

bool AcquireStoreBil();
bool ReleaseStoreBil();
TdtmSprawZq_Bil *StoreBil();

} // namespace pellar
