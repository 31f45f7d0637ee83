/*
 * Builds the store of kinds Z and N. The free functions reach the shared instance through the
 * family-store slot. The constructor registers four row tables from their sqlspraw definitions:
 * the Rb-Z report row with its two lists, and the Rb-N row.
 */
#include "core/dmSprawZq_ZN.h"

#include "core/FamilyStoreSlot.h"

namespace pellar {

bool AcquireStoreZN()
{
    return acquireFamilyStore<TdtmSprawZq_ZN>();
}

bool ReleaseStoreZN()
{
    return releaseFamilyStore<TdtmSprawZq_ZN>();
}

TdtmSprawZq_ZN *StoreZN()
{
    return familyStore<TdtmSprawZq_ZN>();
}

TdtmSprawZq_ZN::TdtmSprawZq_ZN(QObject *parent) : TdtmSprawZqRows(parent)
{
    setObjectName(QStringLiteral("dtmSprawZq_ZN"));
    m_z2 = &addTable(QStringLiteral("MemZ2"), QStringLiteral("SrcZ2"), sqlspraw::ZqZ2());
    m_z2kz = &addTable(QStringLiteral("MemZ2KZ"), QStringLiteral("SrcZ2KZ"), sqlspraw::ZqZ2KZ());
    m_z2pw = &addTable(QStringLiteral("MemZ2PW"), QStringLiteral("SrcZ2PW"), sqlspraw::ZqZ2PW());
    m_n2 = &addTable(QStringLiteral("MemN2"), QStringLiteral("SrcN2"), sqlspraw::ZqN2());
    // Kind Z gets three steps, one each for the report row, KZ and PW, so all three tables move
    // together for that kind. N gets one step.
    addStep(QStringLiteral("Z"), *m_z2, sqlspraw::ZqZ2(), false);
    addStep(QStringLiteral("Z"), *m_z2kz, sqlspraw::ZqZ2KZ(), true);
    addStep(QStringLiteral("Z"), *m_z2pw, sqlspraw::ZqZ2PW(), true);
    addStep(QStringLiteral("N"), *m_n2, sqlspraw::ZqN2(), false);
}

} // namespace pellar
