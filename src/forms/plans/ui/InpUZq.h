#pragma once

// The lost-income application (kind U): three parts before the year 2003, two from 2003 on,
// over the same columns; a correction from 2003 zeroes the columns that layout does not show.

#include "forms/plans/ui/DebtInpForm.h"

namespace pellar {

class TFrmInpU2Zq : public TFrmDebtInpZq
{
    Q_OBJECT
public:
    explicit TFrmInpU2Zq(QWidget *parent = nullptr);
    bool from2003() const { return m_from2003; }
    void FocusFirstField() override;
    void BtnKorClick() override;

private:
    bool m_from2003 = false;
};

void OpenInpU2(bool preview);

} // namespace pellar
