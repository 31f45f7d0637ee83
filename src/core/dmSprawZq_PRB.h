#pragma once

// The store of the public-debt pair: PRBN (receivables, one row) and PRBZ (liabilities: two
// single-row tables and the credits and securities lists). Their rows carry the group code in PT
// and the four-digit year.

#include "core/dmSprawZqRows.h"

namespace pellar {

class TdtmSprawZq_PRB : public TdtmSprawZqRows
{
    Q_OBJECT
public:
    explicit TdtmSprawZq_PRB(QObject *parent = nullptr);

    MemTable &MemPRBN() { return *m_n; }
    MemTable &MemPRBZE() { return *m_ze; }
    MemTable &MEmPRBZF() { return *m_zf; }
    MemTable &MEmPRBZK() { return *m_zk; }
    MemTable &MemPRBZP() { return *m_zp; }

private:
    MemTable *m_n;
    MemTable *m_ze;
    MemTable *m_zf;
    MemTable *m_zk;
    MemTable *m_zp;
};

bool AcquireStorePRB();
bool ReleaseStorePRB();
TdtmSprawZq_PRB *StorePRB();

} // namespace pellar
