#pragma once

namespace pellar {

/// The school's liabilities (Rb-Z, with a security and a credit) and receivables (Rb-N) in the
/// first quarter of 2004, written through the report store as their forms save them. A kind the
/// unit does not report in that period is left out. False on a failure the store has reported.
bool FillDebtDemoReports(int idWom, int idZq);

} // namespace pellar
