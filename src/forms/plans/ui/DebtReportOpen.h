#pragma once

#include <QString>

namespace pellar {

/// Opens the form of a debt or tax report kind (Z, N, PRBN, PRBZ, P, U); false for a kind it
/// does not handle.
bool OpenDebtReportForm(const QString &kind, bool preview, int subtype);

} // namespace pellar
