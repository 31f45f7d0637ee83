#pragma once

// Rb-PDP (kind P): the tax income collected and the effects of lowered rates and reliefs, rows
// A1 to A12 in three columns; U6 and U7 only from the year 2003 on.

#include "forms/plans/ui/DebtInpForm.h"

namespace pellar {

class TFrmInpP2Zq : public TFrmDebtInpZq
{
    Q_OBJECT
public:
    explicit TFrmInpP2Zq(QWidget *parent = nullptr);
    bool from2003() const { return m_from2003; }
    void FocusFirstField() override;

private:
    bool m_from2003 = false;
};

/// Refuses the tax forms outside the periods "2" and "4" with the error box; true when due.
bool CheckTaxFormPeriod();
void OpenInpP2(bool preview);

} // namespace pellar
