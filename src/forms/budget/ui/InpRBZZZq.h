#pragma once

// The input form of the Rb-27ZZ report (kind "RBZZ"): the Rb-50 form with one sheet, income
// paragraphs only and eight amounts in a grid that scrolls sideways, printed by "Podgląd".

#include "forms/budget/ui/InpRB50Zq.h"

namespace pellar {

class TfrmInpRBZZZq : public TfrmInpRB50Zq
{
public:
    explicit TfrmInpRBZZZq(bool preview, QWidget *parent = nullptr);
    ~TfrmInpRBZZZq() override;
};

} // namespace pellar
