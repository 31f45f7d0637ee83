/*
 * Builds the Rb-27ZZ form as the Rb-50 form opened under kRbzzKind.
 */
#include "forms/budget/ui/InpRBZZZq.h"

namespace pellar {

TfrmInpRBZZZq::TfrmInpRBZZZq(bool preview, QWidget *parent) : TfrmInpRB50Zq(kRbzzKind, preview, parent) {}

TfrmInpRBZZZq::~TfrmInpRBZZZq() = default;

} // namespace pellar
