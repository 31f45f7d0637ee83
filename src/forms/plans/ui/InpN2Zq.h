#pragma once

// Rb-N: receivables by title and debtor group in one matrix. The public-debt receivables form
// (PRBN) is the same window in whole złoty.

#include "forms/plans/ui/DebtInpForm.h"

namespace pellar {

class TFrmInpN2Zq : public TFrmDebtInpZq
{
    Q_OBJECT
public:
    explicit TFrmInpN2Zq(QWidget *parent = nullptr);

protected:
    TFrmInpN2Zq(bool publicDebt, QWidget *parent);
};

void OpenInpN2(bool preview);

} // namespace pellar
