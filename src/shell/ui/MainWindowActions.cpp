/*
 * Holds the one table of main-window actions, made on first call and shared afterwards.
 */
#include "shell/ui/MainWindowActions.h"

namespace pellar {

MainWindowActions &mainWindowActions()
{
    static MainWindowActions actions;
    return actions;
}

} // namespace pellar
