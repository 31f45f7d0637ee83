#include "registry/ui/RegistryActions.h"

#include "registry/dmZarzGrpZq.h"
#include "registry/ui/ClassificationEditor.h"
#include "registry/ui/GroupWindows.h"
#include "shell/ui/MainWindowActions.h"

namespace pellar {

void WireGroupAndClassificationActions(MainWindowActions &actions)
{
    actions.openGroupManager = [] { return OpenGroupManager(); };
    actions.openClassificationEditor = [] { OpenClassificationEditor(); };
    // The database upgrade's rebuilding after it created the first groups.
    actions.rebuildPeriodUnitLists = [] {
        if (!AcquireGroupModule())
            return;
        struct Release
        {
            ~Release() { ReleaseGroupModule(); }
        } release;
        GroupModule()->RebuildPeriodUnitLists();
    };
}

} // namespace pellar
