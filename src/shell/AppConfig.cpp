/*
 * One process-wide configuration, created on first call and shared after that.
 */
#include "shell/AppConfig.h"

namespace pellar {

AppConfig &appConfig()
{
    static AppConfig config;
    return config;
}

} // namespace pellar
