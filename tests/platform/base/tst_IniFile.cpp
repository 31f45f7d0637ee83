/*
 * Tests IniFile against real files in temporary folders: reading values case-blind, rewriting only
 * the bytes a change needs, keeping the file's code page, byte-order mark and line breaks, and
 * choosing file modes from the umask. The read and write tables are parameterised suites, each
 * case writing its bytes fresh and checking the result byte for byte. Further tests cover a
 * missing file, the path from XDG_CONFIG_HOME, mode and group on rewrite, refusal of non-text
 * files, and how an IniFile object holds what it read or wrote against later changes on disk.
 */
#include "platform/base/IniFile.h"
#include "support/ScopedUmask.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace pellar;
using pellar::test::ScopedUmask;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty expectation.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A failed open records a fatal failure and returns from this helper only; the calling test goes
// on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds test bytes in the Windows-1250 code page, so a case can hold a file that is not UTF-8
// text.
QByteArray cp1250(const QString &text)
{
    QStringEncoder encoder("windows-1250");
    return encoder.encode(text);
}

// One read case: file holds the bytes written to disk, section and key are what is asked, and
// expected is the answer; every read passes "<def>" as the default, so an expected "<def>" means
// the key was not found.
struct ReadCase
{
    const char *name;
    QByteArray file;
    QString section;
    QString key;
    QString expected;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

// An empty fixture, needed only because TEST_P takes a fixture class.
class IniFileRead : public ::testing::TestWithParam<ReadCase>
{
};

} // namespace

TEST_P(IniFileRead, ReadsFirstMatchCaseBlindUnquoted)
{
    const ReadCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    writeAll(path, c.file);
    // The object is built after the file is written, so it sees the case's bytes.
    EXPECT_EQ(IniFile(path).readString(c.section, c.key, QStringLiteral("<def>")), c.expected);
}

// The lambda makes each case name part of the test name, so names must stay unique and hold only
// letters, digits and underscores. In first_section_wins, [a] matches [A] case-blind, but only the
// first matching section is searched, so its Key=2 is never seen. In
// cr_before_crlf_is_an_empty_line, "\r\r\n" is read as a CR break followed by a CRLF break, giving
// an empty line between.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileRead,
    ::testing::Values(
        ReadCase{"plain", "[A]\nKey=val\n", "A", "Key", "val"},
        ReadCase{"names_ignore_case", "[Sekcja]\r\nPathData=C:/x\r\n", "SEKCJA", "pathdata", "C:/x"},
        ReadCase{"blanks_around_dropped", "  [A]\n  Key   =   v a l  \t\n", "A", "Key", "v a l"},
        ReadCase{"quotes_dropped", "[A]\nKey=\" x \"\n", "A", "Key", " x "},
        ReadCase{"single_quotes_dropped", "[A]\nKey='x'\n", "A", "Key", "x"},
        ReadCase{"unmatched_quote_kept", "[A]\nKey=\"x\n", "A", "Key", "\"x"},
        ReadCase{"first_key_wins", "[A]\nKey=1\nKEY=2\n", "A", "Key", "1"},
        ReadCase{"first_section_wins", "[A]\nX=1\n[a]\nKey=2\n", "A", "Key", "<def>"},
        ReadCase{"key_of_other_section", "[A]\nX=1\n[B]\nKey=2\n", "A", "Key", "<def>"},
        ReadCase{"missing_section", "[B]\nKey=2\n", "A", "Key", "<def>"},
        ReadCase{"empty_value", "[A]\nKey=\n", "A", "Key", ""},
        ReadCase{"no_escapes", "[A]\nKey=a\\nb;c\n", "A", "Key", "a\\nb;c"},
        ReadCase{"equals_in_value", "[A]\nKey=a=b\n", "A", "Key", "a=b"},
        ReadCase{"line_without_equals_is_no_key", "[A]\nKey\n", "A", "Key", "<def>"},
        ReadCase{"section_with_blank", "[Par D]\nBlokMies=nie\n", "par d", "BlokMies", "nie"},
        ReadCase{"utf8", "[A]\nUWAGA=ZAŻÓŁĆ\n", "A", "UWAGA", QStringLiteral("ZAŻÓŁĆ")},
        ReadCase{"utf8_bom", "\xEF\xBB\xBF[A]\nK=1\n", "A", "K", "1"},
        ReadCase{"cp1250", cp1250(QStringLiteral("[A]\nUWAGA=MODYFIKOWAĆ ŻÓŁW\n")), "A", "UWAGA",
                 QStringLiteral("MODYFIKOWAĆ ŻÓŁW")},
        ReadCase{"no_final_newline", "[A]\nKey=v", "A", "Key", "v"},
        ReadCase{"cr_only", "[B]\rKey=1\r[A]\rX=0\rKey=2\r", "A", "Key", "2"},
        ReadCase{"cr_only_no_final_break", "[A]\rKey=v", "A", "Key", "v"},
        ReadCase{"cr_only_key_not_in_value", "[A]\rX=1\rKey=v\r", "A", "X", "1"},
        ReadCase{"mixed_breaks", "[B]\r\nKey=1\n[A]\rKey=2\r\n", "A", "Key", "2"},
        ReadCase{"cr_before_crlf_is_an_empty_line", "[A]\r\r\nKey=v\r\r\n", "A", "Key", "v"},
        ReadCase{"section_of_a_cr_file_ends_at_the_next", "[A]\r[B]\rKey=v\r", "A", "Key", "<def>"}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// One write case: before is what the file holds first (a null array means no file at all), and
// after is the exact bytes expected once the value is written.
struct WriteCase
{
    const char *name;
    QByteArray before;
    QString section;
    QString key;
    QString value;
    QByteArray after;
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniFileWrite : public ::testing::TestWithParam<WriteCase>
{
};

} // namespace

TEST_P(IniFileWrite, ChangesOnlyWhatItMust)
{
    const WriteCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    // isNull, not isEmpty, tells an absent file from an empty one, so new_file tests creating the
    // file.
    if (!c.before.isNull())
        writeAll(path, c.before);
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString(c.section, c.key, c.value)) << qPrintable(ini.errorString());
    EXPECT_EQ(readAll(path), c.after);
    // A value with line breaks is stored with each break turned into a blank (a\r\nb\nc becomes "a
    // b c"), so reading it back would not give c.value.
    if (!c.value.contains(u'\n')) {
        EXPECT_EQ(ini.readString(c.section, c.key), c.value);
    }
}

// In replace_keeps_rest, "  Key = old  " becomes "  Key =new": the text up to '=' and the line's
// break stay, and only the value is replaced. A new key goes after the last line of its section,
// and a new section is appended after a blank line, both using the file's first line break
// (mixed_takes_the_first_break ends in "\r"). A value the Windows-1250 code page cannot hold turns
// the whole file into UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileWrite,
    ::testing::Values(
        WriteCase{"new_file", QByteArray(), "A", "K", "v", "[A]\nK=v\n"},
        WriteCase{"replace_keeps_rest", "; note\r\n[A]\r\n  Key = old  \r\nX=1\r\n\r\n[B]\r\nKey=b\r\n", "a",
                  "KEY", "new", "; note\r\n[A]\r\n  Key =new\r\nX=1\r\n\r\n[B]\r\nKey=b\r\n"},
        WriteCase{"same_value_untouched", "[A]\nKey = v \n", "A", "Key", "v", "[A]\nKey = v \n"},
        WriteCase{"new_key_after_last_of_section", "[A]\nX=1\n\n[B]\nY=2\n", "A", "K", "v",
                  "[A]\nX=1\nK=v\n\n[B]\nY=2\n"},
        WriteCase{"new_key_in_last_section_without_newline", "[A]\nX=1", "A", "K", "v", "[A]\nX=1\nK=v\n"},
        WriteCase{"new_key_under_bare_header", "[A]", "A", "K", "v", "[A]\nK=v\n"},
        WriteCase{"new_section_appended_crlf", "[A]\r\nX=1\r\n", "B", "K", "v",
                  "[A]\r\nX=1\r\n\r\n[B]\r\nK=v\r\n"},
        WriteCase{"new_section_after_blank", "[A]\nX=1\n\n", "B", "K", "v", "[A]\nX=1\n\n[B]\nK=v\n"},
        WriteCase{"new_section_no_final_newline", "[A]\nX=1", "B", "K", "v", "[A]\nX=1\n\n[B]\nK=v\n"},
        WriteCase{"line_breaks_in_value_become_blanks", "[A]\n", "A", "K", "a\r\nb\nc", "[A]\nK=a b c\n"},
        WriteCase{"bom_kept", "\xEF\xBB\xBF[A]\nK=1\n", "A", "K", "2", "\xEF\xBB\xBF[A]\nK=2\n"},
        WriteCase{"cp1250_stays_cp1250", cp1250(QStringLiteral("[A]\nU=Ż\nK=1\n")), "A", "K",
                  QStringLiteral("ą"), cp1250(QStringLiteral("[A]\nU=Ż\nK=ą\n"))},
        WriteCase{"cp1250_goes_utf8_when_needed", cp1250(QStringLiteral("[A]\nU=Ż\n")), "A", "K",
                  QStringLiteral("€→"), QStringLiteral("[A]\nU=Ż\nK=€→\n").toUtf8()},
        WriteCase{"cr_replace_keeps_rest", "; x\r[A]\rKey = old \rX=1\r\r[B]\rKey=b\r", "A", "Key", "new",
                  "; x\r[A]\rKey =new\rX=1\r\r[B]\rKey=b\r"},
        WriteCase{"cr_new_key_in_section", "[A]\rX=1\r\r[B]\rY=2\r", "A", "K", "v",
                  "[A]\rX=1\rK=v\r\r[B]\rY=2\r"},
        WriteCase{"cr_new_key_no_final_break", "[A]\rX=1", "A", "K", "v", "[A]\rX=1\rK=v\r"},
        WriteCase{"cr_new_section", "[A]\rX=1\r", "B", "K", "v", "[A]\rX=1\r\r[B]\rK=v\r"},
        WriteCase{"cr_new_section_no_final_break", "[A]\rX=1", "B", "K", "v", "[A]\rX=1\r\r[B]\rK=v\r"},
        WriteCase{"crlf_new_key_in_section", "[A]\r\nX=1\r\n[B]\r\nY=2\r\n", "A", "K", "v",
                  "[A]\r\nX=1\r\nK=v\r\n[B]\r\nY=2\r\n"},
        WriteCase{"mixed_takes_the_first_break", "[A]\rX=1\nY=2\r\n", "A", "K", "v",
                  "[A]\rX=1\nY=2\r\nK=v\r"},
        WriteCase{"mixed_replace_keeps_each_break", "[A]\r\nX=1\rY=2\nZ=3\r\n", "A", "Y", "9",
                  "[A]\r\nX=1\rY=9\nZ=3\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// A read of a missing file gives the default without creating it; a write creates the missing
// folders sub/dir, and a key written with an empty value still counts as present, looked up
// case-blind.
TEST(IniFile, MissingFileGivesDefaultAndCreatesFolderOnWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/dir/x.ini"));
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_FALSE(ini.contains(QStringLiteral("A"), QStringLiteral("K")));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(ini.writeString(QStringLiteral("A"), QStringLiteral("K"), QString()));
    EXPECT_TRUE(ini.contains(QStringLiteral("a"), QStringLiteral("k")));
}

// With the variable unset, the path falls back to .config under the home folder. The old value is
// put back only if one was set; otherwise it stays unset.
TEST(IniFile, WinIniFollowsXdgConfigHome)
{
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/pellar-xdg");
    EXPECT_EQ(winIniPath(), QStringLiteral("/tmp/pellar-xdg/win.ini"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(winIniPath().endsWith(QStringLiteral("/.config/win.ini")));
    if (!old.isNull())
        qputenv("XDG_CONFIG_HOME", old);
}

namespace {

// Keeps permission, set-id and sticky bits (07777); a failed stat gives 0, which matches no
// expected mode.
mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A failed stat gives gid_t(-1), which matches no group being checked.
gid_t groupOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}

} // namespace

// The configuration file may hold passwords: a rewrite takes the umask's mode less every right
// of other users, and gives no right the old file did not give; a mode someone else left on it
// (world-writable) is never taken over.
TEST(IniFile, ARewriteTakesTheUmaskNeverMoreThanTheOldFileGave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WomZq.ini"));
    const QByteArray withPassword("[configZq]\nPathData=/srv/dane\nGDBPassword=tajne\n");
    // Every row fits after = (0666 less umask, less all rights of others) kept only where before
    // gave them. For umask 022 and before 0660: 0644 less others' rights is 0640, and 0640 within
    // 0660 stays 0640. For before 0600: 0640 within 0600 gives 0600. For umask 002 and before
    // 0666: 0664 less others' rights gives 0660.
    const struct
    {
        mode_t umask;
        mode_t before;
        mode_t after;
    } cases[] = {{022, 0640, 0640}, {022, 0660, 0640}, {022, 0644, 0640}, {022, 0600, 0600},
                 {022, 0666, 0640}, {002, 0666, 0660}, {002, 0660, 0660}, {002, 0600, 0600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.umask << " " << c.before);
        ScopedUmask mask(c.umask);
        // Each row starts from a new file, so no mode carries over from the previous row.
        QFile::remove(path);
        writeAll(path, withPassword);
        // chmod sets the exact old mode whatever the umask left on creation.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.before), 0);
        IniFile ini(path);
        // The section does not yet exist, so the write appends one and the file is rewritten.
        ASSERT_TRUE(ini.writeString(QStringLiteral("0A1B2C3D4E5F"), QStringLiteral("PathData"),
                                    QStringLiteral("/srv/dane")))
            << qPrintable(ini.errorString());
        EXPECT_EQ(modeOf(path), c.after);
        // The old content must survive as the start of the file, with the new section after it.
        EXPECT_TRUE(readAll(path).startsWith(withPassword));
    }
    // The group too, where this user may give it (the owner of the file in one of his groups, or root).
    const gid_t other = ::getegid() == 0 ? gid_t(4242) : gid_t(-1);
    // Runs only when the effective group is 0 and the chown succeeds; otherwise the group check is
    // skipped.
    if (other != gid_t(-1) && ::chown(QFile::encodeName(path).constData(), uid_t(-1), other) == 0) {
        ASSERT_TRUE(IniFile(path).writeString(QStringLiteral("Par D"), QStringLiteral("BlokMies"),
                                              QStringLiteral("tak")));
        EXPECT_EQ(groupOf(path), other);
    }
}

// A new file takes the umask's mode without any right for other users.
TEST(IniFile, ANewFileIsNotReadableByOtherUsers)
{
    QTemporaryDir dir;
    const struct
    {
        mode_t umask;
        // 0666 less the umask, less others' rights: umask 0022 gives 0644 and then 0640, umask
        // 0002 gives 0660, and umask 0077 gives 0600.
        mode_t mode;
    } cases[] = {{0022, 0640}, {0002, 0660}, {0077, 0600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.umask);
        // The umask goes into the name, so each row makes a file that did not exist.
        const QString path = dir.filePath(QStringLiteral("new-%1.ini").arg(c.umask));
        ScopedUmask mask(c.umask);
        ASSERT_TRUE(IniFile(path).writeString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v")));
        EXPECT_EQ(modeOf(path), c.mode);
    }
}

// A file that is not text (UTF-16, binary data) is never written into: it stays byte for byte, and
// the refusal names it. Text in either code page, an old editor's end-of-file mark included, is
// written as ever.
TEST(IniFile, AFileThatIsNotTextIsLeftAsItIs)
{
    // A fixed seed makes the same 256 bytes on every run, each taken from bits 16 to 23 of the
    // running value.
    QByteArray random;
    quint32 seed = 77;
    for (int i = 0; i < 256; ++i) {
        seed = seed * 1103515245u + 12345u;
        random += char(seed >> 16);
    }
    const QString utf16Text = QStringLiteral("[configZq]\r\nPathData=C:\\Dane Łódź\r\n");
    // Copies the string's UTF-16 code units as raw bytes, so the file holds UTF-16 without a mark;
    // the next case puts "\xFF\xFE" in front of them.
    QByteArray utf16(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool text;
    } cases[] = {
        {"random bytes", random, false},
        {"UTF-16 with its mark", QByteArray("\xFF\xFE") + utf16, false},
        {"UTF-16 without a mark", utf16, false},
        {"Windows-1250", cp1250(QStringLiteral("[configZq]\r\nPathData=C:\\Dane Łódź\r\n")), true},
        {"end-of-file mark", QByteArray("[configZq]\r\nPathData=/srv\r\n\x1A"), true},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("WomZq.ini"));
        QFile::remove(path);
        writeAll(path, c.bytes);
        IniFile ini(path);
        // textProblem is empty exactly for the text cases and, on failure, its text is printed.
        EXPECT_EQ(ini.textProblem().isEmpty(), c.text) << qPrintable(ini.textProblem());
        // writeString must return false for a file that is not text and true for one that is.
        EXPECT_EQ(ini.writeString(QStringLiteral("configZq"), QStringLiteral("PathFrm"),
                                  QStringLiteral("/srv/FRM")),
                  c.text);
        if (c.text) {
            EXPECT_EQ(ini.readString(QStringLiteral("configZq"), QStringLiteral("PathFrm")),
                      QStringLiteral("/srv/FRM"));
            continue;
        }
        // A refused file keeps its bytes, and the error names both the path and the fixed phrase.
        EXPECT_EQ(readAll(path), c.bytes);
        EXPECT_TRUE(ini.errorString().contains(path)) << qPrintable(ini.errorString());
        EXPECT_TRUE(ini.errorString().contains(QStringLiteral("nie jest tekstowym plikiem konfiguracji")))
            << qPrintable(ini.errorString());
    }
}

// A file that is read is read once, however many keys are read from it; a write leaves what it
// wrote to be read. A change made on the disk meanwhile shows neither is read again.
TEST(IniFile, AFileIsReadOnceForAllItsReads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WomZq.ini"));
    QByteArray bytes("[configZq]\r\nPathData=/srv/dane\r\n");
    // 2000 sections put [LAST] far down the file.
    for (int i = 0; i < 2000; ++i)
        bytes += "[" + QByteArray::number(i) + "]\r\nPathData=/srv/" + QByteArray::number(i) + "\r\n";
    bytes += "[LAST]\r\nKey=v\r\n";
    writeAll(path, bytes);

    IniFile ini(path);
    EXPECT_TRUE(ini.textProblem().isEmpty());
    EXPECT_EQ(ini.readString(QStringLiteral("last"), QStringLiteral("KEY")), QStringLiteral("v"));
    // The disk changes after the first read; the reads below still give the old values, so they
    // come from what was read then.
    writeAll(path, "[LAST]\r\nKey=changed\r\n");
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ini.readString(QStringLiteral("last"), QStringLiteral("KEY")), QStringLiteral("v"));
        EXPECT_EQ(ini.readString(QStringLiteral("configZq"), QStringLiteral("PathData")), QStringLiteral("/srv/dane"));
    }

    // The disk gets the original bytes back before the write, and the write appends Other=w with
    // the file's CRLF at the end of [LAST].
    writeAll(path, bytes);
    ASSERT_TRUE(ini.writeString(QStringLiteral("LAST"), QStringLiteral("Other"), QStringLiteral("w")));
    EXPECT_EQ(readAll(path), bytes + "Other=w\r\n");
    // After the write, reads give what it left, not what is now on disk.
    writeAll(path, "[LAST]\r\nOther=changed\r\n");
    EXPECT_EQ(ini.readString(QStringLiteral("LAST"), QStringLiteral("Other")), QStringLiteral("w"));
    EXPECT_EQ(ini.readString(QStringLiteral("1999"), QStringLiteral("PathData")),
              QStringLiteral("/srv/1999"));
}

// A write goes into the file as it is when it is written: what another program wrote into it
// since this object read it stays.
TEST(IniFile, AWriteKeepsWhatAnotherProgramWroteSinceTheRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WomZq.ini"));
    writeAll(path, "[configZq]\rPathData=/srv/dane\r");
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("configZq"), QStringLiteral("PathData")), QStringLiteral("/srv/dane"));
    // Another program adds PathFrm after the read; the write must start from the file as it is
    // now.
    writeAll(path, "[configZq]\rPathData=/srv/dane\rPathFrm=/srv/FRM\r");
    ASSERT_TRUE(ini.writeString(QStringLiteral("configZq"), QStringLiteral("PathTemp"), QStringLiteral("/tmp/x")));
    EXPECT_EQ(readAll(path), QByteArray("[configZq]\rPathData=/srv/dane\rPathFrm=/srv/FRM\rPathTemp=/tmp/x\r"));
    // After the write, reads also see PathFrm, so what the object holds comes from the file it
    // just wrote.
    EXPECT_EQ(ini.readString(QStringLiteral("configZq"), QStringLiteral("PathFrm")), QStringLiteral("/srv/FRM"));
}
