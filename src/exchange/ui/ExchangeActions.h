#pragma once

// The exchange's functions of the main window: the dispatch wizard, the archive check and the
// list of current reports.

namespace pellar {

struct MainWindowActions;

/// Fills the three exchange entries of the main window's table.
void installExchangeActions(MainWindowActions &actions);

/// The import wizard's previews of staged reports: the kinds whose forms show the buffer (D, W)
/// open their form read-only. Called by installExchangeActions.
void InstallImportPreviews();

/// "Wykaz aktualnych sprawozdań" in the report preview.
void PrintCurrentReportsList();

} // namespace pellar
