#pragma once

namespace pellar {

/// The school's liabilities (Rb-Z, with a security and a credit) and receivables (Rb-N) in the
/// first quarter of 2004, written through the report store as their forms save them. A kind the
/// unit does not report in that period is left out. False on a failure the store has reported.
bool FillDebtDemoReports(int idWom, int idZq);

/// The public-debt pair (PRBN, PRBZ with a security and a credit) of the unit's plan entries in the
/// first quarter of 2004, in whole złoty. False on a failure the store has reported.
bool FillPublicDebtDemoReports(int idWom, int idZq);

/// Rb-PDP (P) and the lost-income application (U) of the unit in the fourth quarter of 2003, the
/// last period U is due in. False on a failure the store has reported.
bool FillTaxDemoReports(int idWom, int idZq);

} // namespace pellar
