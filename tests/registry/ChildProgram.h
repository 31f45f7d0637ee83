#pragma once

// A program a test starts, run on the test's computer: its folder and server database (empty for
// a local file) come first on its command line; questions are answered by a script, and the
// operator is "ADM".

#include "platform/base/Dialogs.h"
#include "shell/UserRights.h"
#include "shell/dmMainZq.h"
#include "support/TestComputer.h"

#include <QDir>
#include <QStringList>

#include <optional>

namespace pellar::test {

class ChildProgram
{
public:
    /// `count` is how many arguments the program takes, its own name included.
    ChildProgram(const QStringList &args, qsizetype count)
    {
        if (args.size() != count) {
            m_exitCode = 2;
            return;
        }
        configureTestComputer(QDir(args.at(1))).GDBPath = args.at(2);
        QString stop;
        if (!CreateMainDataModule([] { return false; }, &stop)) {
            m_exitCode = 3;
            return;
        }
        dtmMainZq().ReloadParams();
        dtmMainZq().ReloadWomDop();
        m_user.emplace(QStringLiteral("ADM"));
    }

    /// The program's exit code when it could not start; 0 when it runs.
    int exitCode() const { return m_exitCode; }

private:
    ScopedScriptedDialogs m_dialogs;
    std::optional<ScopedActiveUser> m_user;
    int m_exitCode = 0;
};

} // namespace pellar::test
