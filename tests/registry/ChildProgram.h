#pragma once

// A program a test starts runs on the test's computer: its folder and server database (empty for
// a local file) come on its command line, its operator is "ADM".

#include "shell/dmMainZq.h"
#include "support/TestComputer.h"

#include <QDir>

namespace pellar::test {

// The main data module opened as the test's fixture opened it; false when it cannot open.
inline bool openOnTestComputer(const QString &folder, const QString &serverDatabase)
{
    configureTestComputer(QDir(folder)).GDBPath = serverDatabase;
    QString stop;
    if (!CreateMainDataModule([] { return false; }, &stop))
        return false;
    dtmMainZq().ReloadParams();
    dtmMainZq().ReloadWomDop();
    return true;
}

} // namespace pellar::test
