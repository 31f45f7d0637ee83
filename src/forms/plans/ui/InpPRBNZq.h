#pragma once

// The public-debt receivables form (PRBN): Rb-N's matrix in whole złoty, one report per plan
// entry, its group named above the table, no arrow moves.

#include "forms/plans/ui/InpN2Zq.h"

namespace pellar {

class TfrmInpPRBNZq : public TFrmInpN2Zq
{
    Q_OBJECT
public:
    explicit TfrmInpPRBNZq(QWidget *parent = nullptr) : TFrmInpN2Zq(true, parent) {}
};

void OpenInpPRBN(bool preview, int subtype);

} // namespace pellar
