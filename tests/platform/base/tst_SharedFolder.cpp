#include "platform/base/IniFile.h"
#include "platform/base/SharedFolder.h"
#include "support/ScopedUmask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace pellar;
using pellar::test::ScopedUmask;

namespace {

struct stat statOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

mode_t modeOf(const QString &path)
{
    return statOf(path).st_mode & 07777;
}

// A group other than this user's own, where this user may give it (root may give any).
gid_t otherGroup()
{
    return ::geteuid() == 0 ? gid_t(4243) : gid_t(-1);
}

struct ShareCase
{
    const char *name;
    mode_t parent;     // the installation folder's mode
    mode_t folder;     // what a folder made in it gets (umask 022)
    mode_t file;       // what a file made in it with 0644 gets
    bool takesGroup;   // the folder's group goes to what is made
};

void PrintTo(const ShareCase &c, std::ostream *os)
{
    *os << c.name;
}

class SharedFolderCase : public ::testing::TestWithParam<ShareCase>
{
};

} // namespace

// What is made inside a folder its group may write gets that group and its rights; anywhere else
// nothing changes.
TEST_P(SharedFolderCase, WhatIsMadeTakesTheGroupRightsOfItsFolder)
{
    const ShareCase &c = GetParam();
    ScopedUmask mask(022);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("instalacja"));
    ASSERT_TRUE(QDir().mkdir(root));
    const gid_t group = otherGroup();
    const bool groupGiven = group != gid_t(-1) && ::chown(QFile::encodeName(root).constData(), uid_t(-1), group) == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), c.parent), 0);

    const QString nested = root + QStringLiteral("/dane/Bufor");
    ASSERT_TRUE(makeSharedPath(nested));
    for (const QString &made : {root + QStringLiteral("/dane"), nested}) {
        SCOPED_TRACE(made.toStdString());
        EXPECT_EQ(modeOf(made), c.folder);
        if (groupGiven && c.takesGroup) {
            EXPECT_EQ(statOf(made).st_gid, group);
        }
    }
    EXPECT_TRUE(makeSharedPath(nested)); // there already: true, nothing changes
    EXPECT_EQ(modeOf(nested), c.folder);

    const QString file = root + QStringLiteral("/except.log");
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    ASSERT_EQ(modeOf(file), mode_t(0644));
    shareAsParent(file);
    EXPECT_EQ(modeOf(file), c.file);
    if (groupGiven && c.takesGroup) {
        EXPECT_EQ(statOf(file).st_gid, group);
    }

    const QString copy = root + QStringLiteral("/dane/kopia.log");
    ASSERT_TRUE(copySharedFile(file, copy));
    EXPECT_EQ(modeOf(copy), c.file);

    // The configuration file: no right for other users, the group's where the folder is shared.
    const QString ini = root + QStringLiteral("/WomZq.ini");
    ASSERT_TRUE(IniFile(ini).writeString(QStringLiteral("configZq"), QStringLiteral("PathData"), nested));
    EXPECT_EQ(modeOf(ini), c.file & 0770);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFolderCase,
    ::testing::Values(ShareCase{"setgid_group_writable", 02770, 02775, 0664, true},
                      ShareCase{"group_writable", 0770, 0775, 0664, true},
                      ShareCase{"group_may_read_only", 02750, 02755, 0644, false},
                      ShareCase{"not_shared", 0755, 0755, 0644, false},
                      ShareCase{"owner_only", 0700, 0755, 0644, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Only what this user made is touched, and a link is left as it is.
TEST(SharedFolder, ALinkAndAnotherUsersFileAreLeftAlone)
{
    ScopedUmask mask(022);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("instalacja"));
    ASSERT_TRUE(QDir().mkdir(root));
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 02770), 0);
    const QString target = dir.filePath(QStringLiteral("poza.txt"));
    QFile outside(target);
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    const QString link = root + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(target, link));
    shareAsParent(link);
    EXPECT_EQ(modeOf(target), mode_t(0644));

    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another user needs root to be made";
    const QString foreign = root + QStringLiteral("/cudzy.txt");
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 4244, gid_t(-1)), 0);
    shareAsParent(foreign);
    EXPECT_EQ(modeOf(foreign), mode_t(0644));
}
