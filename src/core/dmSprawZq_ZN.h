#pragma once

// The store of Rb-Z (kind Z: the report row, foreign credits, issued securities) and Rb-N (N).

#include "core/dmSprawZqRows.h"

namespace pellar {

class TdtmSprawZq_ZN : public TdtmSprawZqRows
{
    Q_OBJECT
public:
    explicit TdtmSprawZq_ZN(QObject *parent = nullptr);

    MemTable &MemZ2() { return *m_z2; }
    MemTable &MemZ2KZ() { return *m_z2kz; }
    MemTable &MemZ2PW() { return *m_z2pw; }
    MemTable &MemN2() { return *m_n2; }

private:
    MemTable *m_z2;
    MemTable *m_z2kz;
    MemTable *m_z2pw;
    MemTable *m_n2;
};

bool AcquireStoreZN();
bool ReleaseStoreZN();
TdtmSprawZq_ZN *StoreZN();

} // namespace pellar
