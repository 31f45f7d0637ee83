#pragma once

// The store of Rb-PDP (kind P) and of the lost-income application (U), one row each.

#include "core/dmSprawZqRows.h"

namespace pellar {

class TdtmSprawZq_PU : public TdtmSprawZqRows
{
    Q_OBJECT
public:
    explicit TdtmSprawZq_PU(QObject *parent = nullptr);

    MemTable &MemP2() { return *m_p2; }
    MemTable &MemU2() { return *m_u2; }

private:
    MemTable *m_p2;
    MemTable *m_u2;
};

bool AcquireStorePU();
bool ReleaseStorePU();
TdtmSprawZq_PU *StorePU();

} // namespace pellar
