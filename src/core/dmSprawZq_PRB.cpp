/*
 * Builds the public-debt store. The three free functions reach the one shared instance through the
 * family-store slot. The constructor registers five row tables, each from its sqlspraw definition,
 * and ties them to two kinds: PRBN to the receivables table and PRBZ to the four liability tables.
 */
#include "core/dmSprawZq_PRB.h"

#include "core/FamilyStoreSlot.h"

namespace pellar {

bool AcquireStorePRB()
{
    return acquireFamilyStore<TdtmSprawZq_PRB>();
}

bool ReleaseStorePRB()
{
    return releaseFamilyStore<TdtmSprawZq_PRB>();
}

TdtmSprawZq_PRB *StorePRB()
{
    return familyStore<TdtmSprawZq_PRB>();
}

TdtmSprawZq_PRB::TdtmSprawZq_PRB(QObject *parent) : TdtmSprawZqRows(parent)
{
    setObjectName(QStringLiteral("dtmSprawZq_PRB"));
    m_n = &addTable(QStringLiteral("MemPRBN"), QStringLiteral("SrcPRBN"), sqlspraw::ZqPRBN());
    m_ze = &addTable(QStringLiteral("MemPRBZE"), QStringLiteral("SrcPRBZE"), sqlspraw::ZqPRBZE());
    m_zf = &addTable(QStringLiteral("MEmPRBZF"), QStringLiteral("SrcPRBZF"), sqlspraw::ZqPRBZF());
    m_zk = &addTable(QStringLiteral("MEmPRBZK"), QStringLiteral("SrcPRBZK"), sqlspraw::ZqPRBZK());
    m_zp = &addTable(QStringLiteral("MemPRBZP"), QStringLiteral("SrcPRBZP"), sqlspraw::ZqPRBZP());
    // PRBN gets one step, while PRBZ gets four, one per liability table, so loading or saving that
    // kind touches all four tables.
    addStep(QStringLiteral("PRBN"), *m_n, sqlspraw::ZqPRBN(), false);
    addStep(QStringLiteral("PRBZ"), *m_ze, sqlspraw::ZqPRBZE(), false);
    addStep(QStringLiteral("PRBZ"), *m_zf, sqlspraw::ZqPRBZF(), false);
    addStep(QStringLiteral("PRBZ"), *m_zk, sqlspraw::ZqPRBZK(), true);
    addStep(QStringLiteral("PRBZ"), *m_zp, sqlspraw::ZqPRBZP(), true);
}

} // namespace pellar
