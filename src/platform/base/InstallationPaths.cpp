#include "platform/base/InstallationPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace pellar {

namespace {

// Set by the build: the installed data folder as seen from the installed program folder, the
// build tree and the source tree's data folder.
const QString kDataFromProgram = QStringLiteral(PELLAR_DATA_FROM_PROGRAM);
const QString kBuildRoot = QStringLiteral(PELLAR_BUILD_ROOT);
const QString kSourceData = QStringLiteral(PELLAR_SOURCE_DATA);

// A folder counts only when it holds the schema a new database is made from.
bool holdsInstallationData(const QString &folder)
{
    return QFileInfo(QDir(folder).filePath(QStringLiteral("schema/pellar.sql"))).isFile();
}

bool isInside(const QString &path, const QString &root)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalPath.isEmpty())
        return false;
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

} // namespace

QString installationDataDir(const QString &programFolder)
{
    if (programFolder.isEmpty())
        return {};
    const QString installed = QDir::cleanPath(QDir(programFolder).absoluteFilePath(kDataFromProgram));
    if (holdsInstallationData(installed))
        return installed;
    if (isInside(programFolder, kBuildRoot) && holdsInstallationData(kSourceData))
        return QDir::cleanPath(kSourceData);
    return {};
}

QString installationDataDir()
{
    return installationDataDir(QCoreApplication::applicationDirPath());
}

} // namespace pellar
