#include "shell/MailPasswordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace pellar;

namespace {

class MailPasswordStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("conf/Pellar/mailbox-passwords"));
        setMailPasswordFile(m_file);
    }
    void TearDown() override { setMailPasswordFile(QString()); }

    QByteArray content() const
    {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_F(MailPasswordStoreTest, RemembersPerDatabaseInAFileOnlyTheOwnerReads)
{
    EXPECT_EQ(RememberedMailPassword(QStringLiteral("/dane/a.sqlite")), QString());
    ASSERT_TRUE(RememberMailPassword(QStringLiteral("/dane/a.sqlite"), QStringLiteral("pocztaŁ1")));
    ASSERT_TRUE(RememberMailPassword(QStringLiteral("srv:3050:/b.fdb"), QStringLiteral("inne")));
    EXPECT_EQ(RememberedMailPassword(QStringLiteral("/dane/a.sqlite")), QStringLiteral("pocztaŁ1"));
    EXPECT_EQ(RememberedMailPassword(QStringLiteral("srv:3050:/b.fdb")), QStringLiteral("inne"));

    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const auto filePermissions = QFile::permissions(m_file);
    EXPECT_TRUE(filePermissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(filePermissions & others);
    EXPECT_FALSE(QFile::permissions(QFileInfo(m_file).absolutePath()) & others);
    // Neither the password nor the database stands in the file as it is.
    EXPECT_FALSE(content().contains("poczta"));
    EXPECT_FALSE(content().contains("/dane/a.sqlite"));
}

TEST_F(MailPasswordStoreTest, ForgettingAndEmptyPasswords)
{
    ASSERT_TRUE(RememberMailPassword(QStringLiteral("a"), QStringLiteral("x")));
    ASSERT_TRUE(RememberMailPassword(QStringLiteral("b"), QStringLiteral("y")));
    ASSERT_TRUE(RememberMailPassword(QStringLiteral("a"), QString())); // an empty password forgets
    EXPECT_EQ(RememberedMailPassword(QStringLiteral("a")), QString());
    EXPECT_EQ(RememberedMailPassword(QStringLiteral("b")), QStringLiteral("y"));
    ASSERT_TRUE(ForgetMailPassword(QStringLiteral("b")));
    EXPECT_FALSE(QFile::exists(m_file));
    EXPECT_TRUE(ForgetMailPassword(QStringLiteral("b")));
}

TEST_F(MailPasswordStoreTest, LoosenedRightsAreTightenedAgain)
{
    ASSERT_TRUE(RememberMailPassword(QStringLiteral("a"), QStringLiteral("x")));
    QFile::setPermissions(m_file, QFile::permissions(m_file) | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    EXPECT_EQ(RememberedMailPassword(QStringLiteral("a")), QStringLiteral("x"));
    EXPECT_FALSE(QFile::permissions(m_file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

TEST_F(MailPasswordStoreTest, AnUnreadableFileIsNeverRewritten)
{
    // A folder in the file's place cannot be read (whoever runs the test, unlike missing rights).
    ASSERT_TRUE(QDir().mkpath(m_file));
    EXPECT_FALSE(RememberMailPassword(QStringLiteral("a"), QStringLiteral("x")));
    EXPECT_FALSE(ForgetMailPassword(QStringLiteral("a")));
    EXPECT_EQ(RememberedMailPassword(QStringLiteral("a")), QString());
    EXPECT_TRUE(QFileInfo(m_file).isDir());
}

// Runs the work as the given unprivileged user in a child process, so that file rights apply
// even when the test runs as the administrator; the child's exit code is the work's answer.
bool runAsUser(uid_t uid, gid_t gid, const std::function<bool()> &work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        ::_exit(work() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return true; // counted as written: the test fails
    return WEXITSTATUS(status) != 0;
}

TEST_F(MailPasswordStoreTest, AFileWithoutReadRightKeepsTheOtherDatabasesPasswords)
{
    ASSERT_TRUE(RememberMailPassword(QStringLiteral("b"), QStringLiteral("y")));
    // The owner may write the file but not read it.
    QFile::setPermissions(m_file, QFileDevice::WriteOwner);
    if (::geteuid() == 0) {
        // The administrator reads every file: the file and its folders go to an unprivileged user,
        // who then tries.
        constexpr uid_t nobody = 65534;
        for (QString p = m_file; p.startsWith(m_dir.path()); p = QFileInfo(p).absolutePath())
            ASSERT_EQ(::chown(QFile::encodeName(p).constData(), nobody, nobody), 0) << p.toStdString();
        EXPECT_FALSE(runAsUser(nobody, nobody, [] {
            return RememberMailPassword(QStringLiteral("a"), QStringLiteral("x"));
        }));
    } else {
        EXPECT_FALSE(RememberMailPassword(QStringLiteral("a"), QStringLiteral("x")));
    }
    QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(RememberedMailPassword(QStringLiteral("b")), QStringLiteral("y"));
    EXPECT_EQ(RememberedMailPassword(QStringLiteral("a")), QString());
}

} // namespace
