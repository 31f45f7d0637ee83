#pragma once

namespace pellar {

/// The income and expenditure reports of one unit in the first two quarters of 2004, written
/// through the report store as the forms would save them (the comparison and the spreadsheet
/// export then have something to show). False on a failure, which the store has reported.
bool FillDemoReports(int idWom, int idZq);

/// NODATA of every report begun, as its form works it out on saving: "N" when a row of its data
/// holds an amount other than zero, else "T". The demo writes rows through the stores, which leave
/// the flag a new report starts with; a form opened on such a report would otherwise mend it.
void MarkDemoReportsWithData();

} // namespace pellar
