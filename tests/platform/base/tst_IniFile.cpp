#include "platform/base/IniFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray cp1250(const QString &text)
{
    QStringEncoder encoder("windows-1250");
    return encoder.encode(text);
}

struct ReadCase
{
    const char *name;
    QByteArray file;
    QString section;
    QString key;
    QString expected;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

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
    EXPECT_EQ(IniFile(path).readString(c.section, c.key, QStringLiteral("<def>")), c.expected);
}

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
        ReadCase{"no_final_newline", "[A]\nKey=v", "A", "Key", "v"}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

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
    if (!c.before.isNull())
        writeAll(path, c.before);
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString(c.section, c.key, c.value)) << qPrintable(ini.errorString());
    EXPECT_EQ(readAll(path), c.after);
    if (!c.value.contains(u'\n')) {
        EXPECT_EQ(ini.readString(c.section, c.key), c.value);
    }
}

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
                  QStringLiteral("€→"), QStringLiteral("[A]\nU=Ż\nK=€→\n").toUtf8()}),
    [](const auto &info) { return std::string(info.param.name); });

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
