#pragma once

#include <QString>

namespace pellar {

/// For the demo installation: dispatches the approved reports of the current period with the
/// export into the folder, as an operator would. The number of archives made; -1 on failure
/// with *message.
int MakeDemoArchives(const QString &targetFolder, QString *message);

} // namespace pellar
