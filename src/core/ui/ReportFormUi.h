#pragma once

// Connects the report-form services of the data side to their windows: the plan entry choice,
// the approval wizard and the verification's progress window. Called once by the program.

namespace pellar {

void InstallReportFormServices();

} // namespace pellar
