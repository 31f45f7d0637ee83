#pragma once

#include <QString>

namespace pellar {

/// The folder of an installation's shared files (schema/, seed/, templates/, samples/) for a
/// program whose executable lies in programFolder, or empty when none is found. It is looked
/// for relative to the program: in an installation (any prefix, the unpacked package) it lies
/// where `cmake --install` puts it beside the program folder; a program of a build tree, in or
/// out of the source tree, takes the source tree's data folder.
QString installationDataDir(const QString &programFolder);

/// The same for the running executable.
QString installationDataDir();

} // namespace pellar
