#pragma once

namespace pellar {

/// The income and expenditure reports of one unit in the first two quarters of 2004, written
/// through the report store as the forms would save them (the comparison and the spreadsheet
/// export then have something to show). False on a failure, which the store has reported.
bool FillDemoReports(int idWom, int idZq);

} // namespace pellar
