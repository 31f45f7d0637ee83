#include "registry/ui/RegistryActions.h"

#include "registry/ui/ClassificationEditor.h"
#include "registry/ui/GroupWindows.h"
#include "shell/ui/MainWindowActions.h"

namespace pellar {

void WireGroupAndClassificationActions(MainWindowActions &actions)
{
    actions.openGroupManager = [] { return OpenGroupManager(); };
    actions.openClassificationEditor = [] { OpenClassificationEditor(); };
}

} // namespace pellar
