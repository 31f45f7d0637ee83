#pragma once

// Rb-Z: debt titles by creditor groups, guarantees, issued securities and foreign credits. The
// public-debt liabilities form (PRBZ) is the same window in whole złoty on its own tables.

#include "forms/plans/ui/DebtInpForm.h"

namespace pellar {

class TFrmInpZ2Zq : public TFrmDebtInpZq
{
    Q_OBJECT
public:
    explicit TFrmInpZ2Zq(QWidget *parent = nullptr);

protected:
    /// publicDebt: the PRBZ tables, whole złoty, interest codes s and z, no arrow moves.
    TFrmInpZ2Zq(bool publicDebt, QWidget *parent);

private:
    void build();
    bool m_publicDebt;
};

/// Opens the Rb-Z form (preview: read-only, nothing saved).
void OpenInpZ2(bool preview);

} // namespace pellar
