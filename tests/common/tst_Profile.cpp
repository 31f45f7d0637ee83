/*
 * Tests TProfile, which reads and writes one entry of one section of an INI file, against real
 * files in a temporary folder. The fixture points XDG_CONFIG_HOME at that folder and builds
 * profiles aimed at its t.ini. Each test either writes raw bytes first or checks the result
 * through IniFile. The read cases pin how stored text maps to state() and value(); the other tests
 * cover default text, missing names, immediate writes, the 255-character cut and where a bare file
 * name resolves.
 */
#include "common/Profile.h"

#include "platform/base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

// Every test gets its own profile folder, so "WIN.INI" is a file of the test.
class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null result means the variable was unset, which TearDown must tell apart from one set
        // to an empty value.
        m_oldXdg = qgetenv("XDG_CONFIG_HOME");
        // With the profile folder inside the temporary folder, a bare name such as WIN.INI
        // resolves to a file the test owns.
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        m_file = m_dir.filePath(QStringLiteral("t.ini"));
    }
    void TearDown() override
    {
        if (m_oldXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldXdg);
    }

    // All three names are set, so reads and writes reach t.ini; tests clear one of them to see a
    // profile do nothing.
    TProfile profile(const QString &entry = QStringLiteral("Key")) const
    {
        TProfile p;
        p.setFileName(m_file);
        p.setSection(QStringLiteral("Sec"));
        p.setEntry(entry);
        return p;
    }

    void writeFile(const QByteArray &bytes) const
    {
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldXdg;
    QString m_file;
};

struct ReadCase
{
    const char *name;
    QByteArray stored; // null: no such entry
    bool state;
    int value;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProfileRead : public ProfileTest, public ::testing::WithParamInterface<ReadCase>
{
};

} // namespace

TEST_P(ProfileRead, StateAndValue)
{
    const ReadCase &c = GetParam();
    // A missing entry still gets its section, so that case tests an absent key, not an absent
    // section.
    writeFile(c.stored.isNull() ? QByteArray("[Sec]\n") : "[Sec]\nKey=" + c.stored + "\n");
    const TProfile p = profile();
    EXPECT_EQ(p.state(), c.state);
    EXPECT_EQ(p.value(), c.value);
}

// Only true or yes in any case, 1, and a quoted 1 give state true. The value 2 gives state false
// but keeps its number, so state and value are separate. Text that is not a whole number fitting
// in int, such as 1.5 or 99999999999, gives 0. The lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(ReadCase{"TRUE", "TRUE", true, 1}, ReadCase{"true", "tRuE", true, 1},
                      ReadCase{"YES", "YES", true, 1}, ReadCase{"yes", "yes", true, 1},
                      ReadCase{"one", "1", true, 1}, ReadCase{"Tak", "Tak", false, 0},
                      ReadCase{"T", "T", false, 0}, ReadCase{"two", "2", false, 2},
                      ReadCase{"negative", "-15", false, -15}, ReadCase{"plus", "+7", false, 7},
                      ReadCase{"empty", "", false, 0}, ReadCase{"missing", QByteArray(), false, 0},
                      ReadCase{"False", "False", false, 0}, ReadCase{"decimal_is_no_number", "1.5", false, 0},
                      ReadCase{"too_big_is_no_number", "99999999999", false, 0},
                      ReadCase{"quoted_one", "\"1\"", true, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProfileTest, DefaultTextOnlyWhenMissing)
{
    writeFile("[Sec]\nEmpty=\n");
    TProfile p = profile(QStringLiteral("Nothing"));
    p.setDefaultText(QStringLiteral("tak"));
    EXPECT_EQ(p.text(), QStringLiteral("tak"));
    // The entry is stored as Empty and asked for as empty, so it is found regardless of case. It
    // exists but is blank, so text() is empty rather than the default.
    p.setEntry(QStringLiteral("empty"));
    EXPECT_EQ(p.text(), QString());
}

TEST_F(ProfileTest, WithoutAllNamesNothingIsReadOrWritten)
{
    // The values 0, 1 and 2 clear the section, the entry and the file name in turn; with any one
    // empty, even the default text is not returned.
    for (int missing = 0; missing < 3; ++missing) {
        TProfile p = profile();
        p.setDefaultText(QStringLiteral("d"));
        if (missing == 0)
            p.setSection(QString());
        if (missing == 1)
            p.setEntry(QString());
        if (missing == 2)
            p.setFileName(QString());
        EXPECT_EQ(p.text(), QString());
        p.setText(QStringLiteral("x"));
        p.setState(true);
        p.setValue(5);
        EXPECT_FALSE(QFile::exists(m_file)) << missing;
    }
    // No file at all appears, so an empty file name does not fall back to WIN.INI either.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ProfileTest, WritesGoToTheFile)
{
    TProfile p = profile();
    p.setState(true);
    // Booleans are stored as the words True and False, and setValue stores decimal text.
    EXPECT_EQ(IniFile(m_file).readString(QStringLiteral("Sec"), QStringLiteral("Key")),
              QStringLiteral("True"));
    EXPECT_TRUE(p.state());
    p.setState(false);
    EXPECT_EQ(p.text(), QStringLiteral("False"));
    EXPECT_FALSE(p.state());
    p.setValue(-42);
    EXPECT_EQ(p.text(), QStringLiteral("-42"));
    EXPECT_EQ(p.value(), -42);
    // A second component on the same value sees the write at once: nothing is cached.
    TProfile other = profile();
    p.setText(QStringLiteral("nie"));
    EXPECT_EQ(other.text(), QStringLiteral("nie"));
}

TEST_F(ProfileTest, TextsAreCutTo255Characters)
{
    const QString longText(300, u'x');
    TProfile p = profile();
    p.setText(longText);
    EXPECT_EQ(IniFile(m_file).readString(QStringLiteral("Sec"), QStringLiteral("Key")), QString(255, u'x'));

    // A longer value written by someone else reads as its first 255 characters.
    writeFile("[Sec]\nKey=" + QByteArray(400, 'y') + "\n");
    EXPECT_EQ(p.text(), QString(255, u'y'));

    p.setDefaultText(longText);
    // Setters cut too: the 300-character default and the 256-character section both come back as
    // 255.
    p.setSection(QString(256, u's'));
    EXPECT_EQ(p.defaultText().size(), 255);
    EXPECT_EQ(p.section().size(), 255);
}

TEST_F(ProfileTest, BareFileNameIsInTheProfileFolder)
{
    TProfile p;
    EXPECT_EQ(p.fileName(), QStringLiteral("WIN.INI"));
    EXPECT_EQ(p.resolvedFileName(), winIniPath());
    p.setSection(QStringLiteral("Halbrin"));
    p.setEntry(QStringLiteral("WomZq"));
    p.setText(QStringLiteral("/srv/pellar/WomZq.ini"));
    // IniFile is read with lowercase names, so section and key are matched without regard to case.
    EXPECT_EQ(IniFile(winIniPath()).readString(QStringLiteral("halbrin"), QStringLiteral("womzq")),
              QStringLiteral("/srv/pellar/WomZq.ini"));

    // An existing file is found without regard to case.
    QFile::rename(winIniPath(), m_dir.filePath(QStringLiteral("Win.Ini")));
    // After the rename, the same profile resolves to Win.Ini and still reads the value written
    // under WIN.INI.
    EXPECT_EQ(p.resolvedFileName(), m_dir.filePath(QStringLiteral("Win.Ini")));
    EXPECT_EQ(p.text(), QStringLiteral("/srv/pellar/WomZq.ini"));
}
