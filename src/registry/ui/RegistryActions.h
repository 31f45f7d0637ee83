#pragma once

// The main window's functions of the groups of units and the budget classification.

namespace pellar {

struct MainWindowActions;

/// Fills openGroupManager, openClassificationEditor and rebuildPeriodUnitLists.
void WireGroupAndClassificationActions(MainWindowActions &actions);

} // namespace pellar
