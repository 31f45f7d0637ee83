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

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool isLink(const QString &path)
{
    return S_ISLNK(statOf(path).st_mode);
}

// What another user of the group may have left at a name the program writes.
enum class Planted
{
    Nothing,
    OpenFile,     // a plain file of mode 0666
    LinkToFile,   // a link to this user's private file
    DanglingLink, // a link to where a new file would land
};

struct Plant
{
    const char *name;
    Planted what;
};

void PrintTo(const Plant &p, std::ostream *os)
{
    *os << p.name;
}

// A folder everyone may write (as a shared installation's folder is to its group), this user's
// private file outside it, and what was planted at the name.
class PlantedName : public ::testing::TestWithParam<Plant>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("wspolny"));
        ASSERT_TRUE(QDir().mkdir(m_folder));
        ASSERT_EQ(::chmod(QFile::encodeName(m_folder).constData(), 0757), 0);
        m_private = m_dir.filePath(QStringLiteral("prywatny.txt"));
        ASSERT_TRUE(writeFile(m_private, "PRYWATNE", 0600));
        m_name = m_folder + QStringLiteral("/R4200101ZQ.ZIP");
        m_dangling = m_dir.filePath(QStringLiteral("wskazany.txt"));
        switch (GetParam().what) {
        case Planted::Nothing:
            break;
        case Planted::OpenFile:
            ASSERT_TRUE(writeFile(m_name, "CUDZE", 0666));
            break;
        case Planted::LinkToFile:
            ASSERT_TRUE(QFile::link(m_private, m_name));
            break;
        case Planted::DanglingLink:
            ASSERT_TRUE(QFile::link(m_dangling, m_name));
            break;
        }
    }

    // The private file as it was, nothing made where the dangling link points.
    void expectUntouched() const
    {
        EXPECT_EQ(contentOf(m_private), QByteArray("PRYWATNE"));
        EXPECT_EQ(modeOf(m_private), mode_t(0600));
        EXPECT_FALSE(QFileInfo::exists(m_dangling));
    }

    QStringList folderEntries() const
    {
        return QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_private;
    QString m_name;
    QString m_dangling;
};

} // namespace

// A file written beside its name and renamed over it replaces whatever was at the name, a link
// too, and its mode is the umask's, never the old file's.
TEST_P(PlantedName, ASavedFileReplacesTheNameAndTakesTheUmasksMode)
{
    ScopedUmask mask(077);
    SharedSaveFile file(m_name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(file.errorString());
    ASSERT_EQ(file.write("NOWE"), 4);
    ASSERT_TRUE(file.commit()) << qPrintable(file.errorString());
    expectUntouched();
    EXPECT_FALSE(isLink(m_name));
    EXPECT_EQ(contentOf(m_name), QByteArray("NOWE"));
    EXPECT_EQ(modeOf(m_name), mode_t(0600));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("R4200101ZQ.ZIP")}); // nothing left beside
}

// A write given up leaves the name as it was and nothing beside it.
TEST_P(PlantedName, ACancelledSaveLeavesTheNameAsItWas)
{
    const QStringList before = folderEntries();
    {
        SharedSaveFile file(m_name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("NOWE");
        file.cancelWriting();
        EXPECT_FALSE(file.commit());
    }
    {
        SharedSaveFile file(m_name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("NOWE"); // never committed
    }
    expectUntouched();
    EXPECT_EQ(folderEntries(), before);
}

// A log opened at a link is refused; a new one is made there, an existing plain one appended to.
TEST_P(PlantedName, ALogIsNeverOpenedThroughALink)
{
    QFile log;
    const bool opened = openSharedLog(log, m_name);
    const Planted what = GetParam().what;
    const bool link = what == Planted::LinkToFile || what == Planted::DanglingLink;
    EXPECT_EQ(opened, !link);
    if (opened) {
        EXPECT_EQ(log.write("wpis\n"), 5);
        log.close();
        EXPECT_EQ(contentOf(m_name), QByteArray(what == Planted::OpenFile ? "CUDZEwpis\n" : "wpis\n"));
    } else {
        EXPECT_TRUE(isLink(m_name));
    }
    expectUntouched();
}

// A copy is a saved file too, its mode the umask's rather than its source's.
TEST_P(PlantedName, ACopyReplacesTheNameAndTakesTheUmasksMode)
{
    ScopedUmask mask(022);
    const QString source = m_dir.filePath(QStringLiteral("zrodlo.txt"));
    ASSERT_TRUE(writeFile(source, "ZRODLO", 0444));
    ASSERT_TRUE(copySharedFile(source, m_name));
    expectUntouched();
    EXPECT_FALSE(isLink(m_name));
    EXPECT_EQ(contentOf(m_name), QByteArray("ZRODLO"));
    EXPECT_EQ(modeOf(m_name), mode_t(0644));
}

// Rights are given to what this user made, never through a link.
TEST_P(PlantedName, SharingNeverFollowsALink)
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder).constData(), 02777), 0);
    shareAsParent(m_name);
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedName,
                         ::testing::Values(Plant{"nothing", Planted::Nothing},
                                           Plant{"open_file", Planted::OpenFile},
                                           Plant{"link_to_private_file", Planted::LinkToFile},
                                           Plant{"dangling_link", Planted::DanglingLink}),
                         [](const auto &info) { return std::string(info.param.name); });

// A second name of a private file (a hard link) is no log either.
TEST(SharedFolder, ALogAtASecondNameOfAnotherFileIsRefused)
{
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("prywatny.txt"));
    ASSERT_TRUE(writeFile(other, "PRYWATNE", 0600));
    const QString log = dir.filePath(QStringLiteral("except.log"));
    ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(log).constData()), 0);
    QFile file;
    EXPECT_FALSE(openSharedLog(file, log));
    EXPECT_EQ(contentOf(other), QByteArray("PRYWATNE"));
}

// A removal takes what this user made and never goes through a link: a link inside is removed
// as a link, a folder named as a link is not removed, another user's folder stays.
TEST(SharedFolder, ARemovalNeverCrossesALink)
{
    QTemporaryDir dir;
    const QString privateFolder = dir.filePath(QStringLiteral("prywatny"));
    ASSERT_TRUE(QDir().mkpath(privateFolder + QStringLiteral("/pod")));
    ASSERT_TRUE(writeFile(privateFolder + QStringLiteral("/a.txt"), "A", 0600));
    ASSERT_TRUE(writeFile(privateFolder + QStringLiteral("/pod/b.txt"), "B", 0600));
    const QString privateFile = dir.filePath(QStringLiteral("prywatny.txt"));
    ASSERT_TRUE(writeFile(privateFile, "PRYWATNE", 0600));
    auto privateIntact = [&] {
        EXPECT_EQ(contentOf(privateFolder + QStringLiteral("/a.txt")), QByteArray("A"));
        EXPECT_EQ(contentOf(privateFolder + QStringLiteral("/pod/b.txt")), QByteArray("B"));
        EXPECT_EQ(contentOf(privateFile), QByteArray("PRYWATNE"));
    };

    const QString own = dir.filePath(QStringLiteral("wysylka-w1asny"));
    ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/pliki/glebiej")));
    ASSERT_TRUE(writeFile(own + QStringLiteral("/pliki/glebiej/c.txt"), "C", 0600));
    ASSERT_TRUE(QFile::link(privateFolder, own + QStringLiteral("/pliki/folder")));
    ASSERT_TRUE(QFile::link(privateFile, own + QStringLiteral("/plik")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nic")), own + QStringLiteral("/wiszacy")));
    EXPECT_TRUE(removeOwnFolder(own));
    EXPECT_FALSE(QFileInfo::exists(own));
    privateIntact();

    const QString named = dir.filePath(QStringLiteral("wysylka-l1nk"));
    ASSERT_TRUE(QFile::link(privateFolder, named));
    EXPECT_FALSE(removeOwnFolder(named));
    EXPECT_TRUE(isLink(named));
    privateIntact();

    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to be made";
    const QString foreign = dir.filePath(QStringLiteral("wysylka-cudzy"));
    ASSERT_TRUE(QDir().mkpath(foreign + QStringLiteral("/pliki")));
    ASSERT_TRUE(writeFile(foreign + QStringLiteral("/pliki/d.txt"), "D", 0644));
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 4244, gid_t(-1)), 0);
    EXPECT_FALSE(removeOwnFolder(foreign));
    EXPECT_EQ(contentOf(foreign + QStringLiteral("/pliki/d.txt")), QByteArray("D"));

    // Inside a folder of this user, what another user put there stays, and so does the folder.
    const QString mixed = dir.filePath(QStringLiteral("wysylka-mieszany"));
    ASSERT_TRUE(QDir().mkpath(mixed + QStringLiteral("/pliki")));
    ASSERT_TRUE(writeFile(mixed + QStringLiteral("/cudzy.txt"), "E", 0644));
    ASSERT_EQ(::chown(QFile::encodeName(mixed + QStringLiteral("/cudzy.txt")).constData(), 4244, gid_t(-1)),
              0);
    EXPECT_FALSE(removeOwnFolder(mixed));
    EXPECT_EQ(contentOf(mixed + QStringLiteral("/cudzy.txt")), QByteArray("E"));
    EXPECT_FALSE(QFileInfo::exists(mixed + QStringLiteral("/pliki")));
}

// A private working folder goes at its end without following a link put at its name meanwhile.
TEST(SharedFolder, APrivateFolderGoesWithoutFollowingALinkAtItsName)
{
    QTemporaryDir dir;
    const QString privateFolder = dir.filePath(QStringLiteral("prywatny"));
    ASSERT_TRUE(QDir().mkpath(privateFolder));
    ASSERT_TRUE(writeFile(privateFolder + QStringLiteral("/a.txt"), "A", 0600));
    QString moved;
    {
        PrivateFolder work(dir.filePath(QStringLiteral("wysylka-XXXXXX")));
        ASSERT_TRUE(work.isValid());
        EXPECT_EQ(modeOf(work.path()), mode_t(0700));
        ASSERT_TRUE(writeFile(work.filePath(QStringLiteral("x.txt")), "X", 0600));
        // Another user of the folder above moves it aside and puts a link at its name.
        moved = work.path() + QStringLiteral("-przeniesiony");
        ASSERT_TRUE(QFile::rename(work.path(), moved));
        ASSERT_TRUE(QFile::link(privateFolder, work.path()));
    }
    EXPECT_EQ(contentOf(privateFolder + QStringLiteral("/a.txt")), QByteArray("A"));
    EXPECT_TRUE(QFileInfo::exists(moved));

    QString path;
    {
        PrivateFolder work(dir.filePath(QStringLiteral("import-XXXXXX")));
        path = work.path();
        ASSERT_TRUE(QDir().mkpath(work.filePath(QStringLiteral("a/b"))));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A new file made exclusively: anything at the name, a link most of all, refuses it.
TEST_P(PlantedName, AFileMadeExclusivelyTakesNoNameThatIsThere)
{
    ScopedUmask mask(077);
    const bool made = createSharedFile(m_name, 0660);
    EXPECT_EQ(made, GetParam().what == Planted::Nothing);
    expectUntouched();
    if (made) {
        EXPECT_EQ(modeOf(m_name), mode_t(0600));
        EXPECT_TRUE(contentOf(m_name).isEmpty());
    }
}
