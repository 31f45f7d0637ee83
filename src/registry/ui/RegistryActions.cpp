#include "registry/ui/RegistryActions.h"

#include "registry/dmZarzadzZq.h"
#include "registry/ui/ClassificationEditor.h"
#include "registry/ui/GroupWindows.h"
#include "shell/ui/MainWindowActions.h"

namespace pellar {

void WireGroupAndClassificationActions(MainWindowActions &actions)
{
    actions.openGroupManager = [] { return OpenGroupManager(); };
    actions.openClassificationEditor = [] { OpenClassificationEditor(); };
    // The database upgrade's rebuilding after it created the first groups; a failure stops the upgrade.
    actions.rebuildPeriodUnitLists = [] { RebuildAllPeriodUnitLists(); };
}

} // namespace pellar
