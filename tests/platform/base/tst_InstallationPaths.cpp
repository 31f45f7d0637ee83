/*
 * Tests installationDataDir, which finds the data folder from the program's folder. A temporary
 * tree holds an installed prefix, moved after installing, whose share/pellar holds the schema
 * file, and a second tree whose data has no schema. Each case gives a program folder and the data
 * folder expected, or an empty string where none is found.
 */
#include "platform/base/InstallationPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

// Makes the parent folders and an empty file; a failed open ends only this helper.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

// Where the program lies and where its data folder is found.
TEST(InstallationPaths, DataFolderIsFoundFromTheProgramFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prefix = dir.filePath(QStringLiteral("usr"));
    touch(prefix + QStringLiteral("/share/pellar/schema/pellar.sql"));
    QDir().mkpath(prefix + QStringLiteral("/lib/pellar"));
    // A prefix moved elsewhere after installing still finds its data.
    const QString moved = dir.filePath(QStringLiteral("opt/moved"));
    QDir().mkpath(moved);
    // The whole usr tree moves under opt/moved, so the lookup must go from the program folder it
    // is given.
    ASSERT_TRUE(QDir().rename(prefix, moved + QStringLiteral("/usr")));
    // Data without a schema does not count.
    touch(dir.filePath(QStringLiteral("empty/share/pellar/templates/a.frf")));
    QDir().mkpath(dir.filePath(QStringLiteral("empty/lib/pellar")));

    // PELLAR_DATA_DIR is a path given at build time, cleaned to compare with the result.
    const QString source = QDir::cleanPath(QStringLiteral(PELLAR_DATA_DIR));
    struct Case
    {
        const char *name;
        QString programFolder;
        QString expected;
    };
    // A folder lib/pellar leads to its sibling share/pellar, with or without a trailing separator;
    // the test's own folder leads to the build's data folder.
    const Case cases[] = {
        {"installed prefix, moved", moved + QStringLiteral("/usr/lib/pellar"),
         moved + QStringLiteral("/usr/share/pellar")},
        {"installed with a trailing separator", moved + QStringLiteral("/usr/lib/pellar/"),
         moved + QStringLiteral("/usr/share/pellar")},
        {"build tree (this test's folder)", QCoreApplication::applicationDirPath(), source},
        {"data without a schema", dir.filePath(QStringLiteral("empty/lib/pellar")), QString()},
        {"outside any build or installation", dir.path(), QString()},
        {"no folder", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(installationDataDir(c.programFolder), c.expected);
    }
    // With no argument, the result equals the build-tree case.
    EXPECT_EQ(installationDataDir(), source);
}
