/*
 * Builds the store of kinds P and U. The free functions reach the shared instance through the
 * family-store slot, and the constructor registers one row table per kind from its sqlspraw
 * definition and binds each table to its kind with a single step.
 */
#include "core/dmSprawZq_PU.h"

#include "core/FamilyStoreSlot.h"

namespace pellar {

bool AcquireStorePU()
{
    return acquireFamilyStore<TdtmSprawZq_PU>();
}

bool ReleaseStorePU()
{
    return releaseFamilyStore<TdtmSprawZq_PU>();
}

TdtmSprawZq_PU *StorePU()
{
    return familyStore<TdtmSprawZq_PU>();
}

TdtmSprawZq_PU::TdtmSprawZq_PU(QObject *parent) : TdtmSprawZqRows(parent)
{
    setObjectName(QStringLiteral("dtmSprawZq_PU"));
    m_p2 = &addTable(QStringLiteral("MemP2"), QStringLiteral("SrcP2"), sqlspraw::ZqP2());
    m_u2 = &addTable(QStringLiteral("MemU2"), QStringLiteral("SrcU2"), sqlspraw::ZqU2());
    addStep(QStringLiteral("P"), *m_p2, sqlspraw::ZqP2(), false);
    addStep(QStringLiteral("U"), *m_u2, sqlspraw::ZqU2(), false);
}

} // namespace pellar
