#pragma once

#include <QString>

namespace pellar {

/// Rb-50 and Rb-27ZZ of the commune's office in the second quarter of 2004: plan entries with the
/// voivodeship's budget part ("85/" + its code) and both reports filled as the forms save them
/// (income and expenditure sheets, a remark, the chapter sums entered by hand). False on a
/// failure, which the store has reported.
bool FillDemoRb50Reports(int idWom, int idZq, const QString &voivodeshipCode);

} // namespace pellar
