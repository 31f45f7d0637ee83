#pragma once

// The public-debt liabilities form (PRBZ): Rb-Z's window in whole złoty, one report per plan
// entry, its group named above the table.

#include "forms/plans/ui/InpZ2Zq.h"

namespace pellar {

class TfrmInpPRBZZq : public TFrmInpZ2Zq
{
    Q_OBJECT
public:
    explicit TfrmInpPRBZZq(QWidget *parent = nullptr) : TFrmInpZ2Zq(true, parent) {}
};

/// Opens the PRBZ report of a plan entry (subtype 0: the operator chooses).
void OpenInpPRBZ(bool preview, int subtype);

} // namespace pellar
