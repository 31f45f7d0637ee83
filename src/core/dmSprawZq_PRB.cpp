#include "core/dmSprawZq_PRB.h"

#include "platform/base/CursorGuard.h"

namespace pellar {

namespace {
ReportStoreSlot<TdtmSprawZq_PRB> &slot()
{
    static ReportStoreSlot<TdtmSprawZq_PRB> s;
    return s;
}
} // namespace

bool AcquireStorePRB()
{
    CursorGuard hourglass;
    return slot().acquire();
}

bool ReleaseStorePRB()
{
    return slot().release();
}

TdtmSprawZq_PRB *StorePRB()
{
    return slot().instance();
}

TdtmSprawZq_PRB::TdtmSprawZq_PRB(QObject *parent) : TdtmSprawZqRows(parent)
{
    setObjectName(QStringLiteral("dtmSprawZq_PRB"));
    m_n = &addTable(QStringLiteral("MemPRBN"), QStringLiteral("SrcPRBN"), sqlspraw::ZqPRBN());
    m_ze = &addTable(QStringLiteral("MemPRBZE"), QStringLiteral("SrcPRBZE"), sqlspraw::ZqPRBZE());
    m_zf = &addTable(QStringLiteral("MEmPRBZF"), QStringLiteral("SrcPRBZF"), sqlspraw::ZqPRBZF());
    m_zk = &addTable(QStringLiteral("MEmPRBZK"), QStringLiteral("SrcPRBZK"), sqlspraw::ZqPRBZK());
    m_zp = &addTable(QStringLiteral("MemPRBZP"), QStringLiteral("SrcPRBZP"), sqlspraw::ZqPRBZP());
    addStep(QStringLiteral("PRBN"), *m_n, sqlspraw::ZqPRBN(), false);
    addStep(QStringLiteral("PRBZ"), *m_ze, sqlspraw::ZqPRBZE(), false);
    addStep(QStringLiteral("PRBZ"), *m_zf, sqlspraw::ZqPRBZF(), false);
    addStep(QStringLiteral("PRBZ"), *m_zk, sqlspraw::ZqPRBZK(), true);
    addStep(QStringLiteral("PRBZ"), *m_zp, sqlspraw::ZqPRBZP(), true);
}

} // namespace pellar
