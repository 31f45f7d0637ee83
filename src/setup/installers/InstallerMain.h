#pragma once

// The common frame of the two installers: a program with messages but no window of its own.

#include <functional>

class QString;

namespace pellar {

/// Runs the installer's work in an application; the work returns false with the message to
/// show, or true with the closing notice. The exit code is 0 after success, 1 otherwise.
int runInstaller(int argc, char **argv,
                 const std::function<bool(const QString &programFolder, QString *message)> &work);

} // namespace pellar
