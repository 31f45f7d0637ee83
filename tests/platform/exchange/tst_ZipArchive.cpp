/*
 * Tests ZipWriter, ZipReader and ExtractedFolder against the zip, unzip and zipinfo tools, libzip
 * called directly, and archives crafted with Python's zipfile. The fixture writes three input
 * files under in/ and keeps their names and bytes in m_contents, so expectSameFiles can compare
 * any extraction. Packing cases check the produced archive with the tools; reading cases open the
 * tools' archives and extract into tmp/, where the folder must be private and gone once its
 * ExtractedFolder is destroyed. A parameterized table of hostile archives checks that each is
 * refused with a Polish sentence and leaves nothing inside or outside the work folder.
 */
#include "platform/exchange/ZipArchive.h"
#include "platform/exchange/ExchangeTestTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <functional>

using namespace pellar;
using namespace pellar::test;

namespace {

// Used for packing and extracting; K654321 and generated wrong* strings serve as passwords that
// must fail.
const QString Password = QStringLiteral("K123456");

class ZipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("in")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("tmp")));
        // A compressible table, a random (incompressible) memo file and a small configuration table.
        QByteArray table;
        // Each row repeats one layout with a right-aligned counter, so the table compresses well;
        // 4000 rows of 16 + 8 + 12 = 36 bytes give 144000 bytes.
        for (int i = 0; i < 4000; ++i)
            table += QByteArray(" 123456789000012").append(QByteArray::number(i).rightJustified(8, ' ')).append("     1234.56");
        // Left uninitialized because the loop below overwrites every byte; seeded random bytes
        // leave deflate nothing to gain, and they must still come back intact.
        QByteArray memo(70000, Qt::Uninitialized);
        QRandomGenerator random(20);
        for (char &c : memo)
            c = char(random.bounded(256));
        m_contents = {{QStringLiteral("D4A00102ZQ.DBF"), table},
                      {QStringLiteral("D4A00102ZQ.DBT"), memo},
                      {QStringLiteral("conf.dbf"), QByteArray("\x03\x7e\x0c\x0d", 4) + QByteArray(60, 'x')}};
        // m_files lists the paths in the order of m_contents.
        for (const auto &[name, data] : m_contents) {
            ASSERT_TRUE(writeBytes(in(name), data));
            m_files.append(in(name));
        }
    }

    QString in(const QString &name) const { return m_dir.filePath(QStringLiteral("in/") + name); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString tmp() const { return m_dir.filePath(QStringLiteral("tmp")); }

    // Looks files up by name only, so extra files in the folder go unnoticed here.
    void expectSameFiles(const QString &folder) const
    {
        for (const auto &[name, data] : m_contents)
            EXPECT_EQ(fileBytes(QDir(folder).filePath(name)), data) << name.toStdString();
    }

    QTemporaryDir m_dir;
    QList<QPair<QString, QByteArray>> m_contents;
    QStringList m_files;
};

TEST_F(ZipArchiveTest, EncryptedArchiveOpensWithInfoZipOnlyGivenThePassword)
{
    ZipWriter writer;
    ASSERT_TRUE(writer.pack(path("R4A00102ZQ.ZIP"), m_files, Password)) << writer.errorString().toStdString();

    // Bare names, deflated at the highest level ("defX"), each entry encrypted.
    const ToolResult listing = runTool("zipinfo", {path("R4A00102ZQ.ZIP")});
    // zipinfo starts each entry's line with its permission string, which begins with '-' for a
    // regular file; header and total lines do not.
    ASSERT_EQ(listing.exitCode, 0);
    const QStringList lines = QString::fromLatin1(listing.out).split(u'\n', Qt::SkipEmptyParts);
    int entries = 0;
    for (const QString &line : lines) {
        if (!line.startsWith(u'-'))
            continue;
        ++entries;
        EXPECT_TRUE(line.contains(QStringLiteral(" defX "))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral(" B"))) << line.toStdString(); // encrypted binary
        // The name is the last blank-separated field; no slash in it means entries were stored
        // without folders.
        const QString name = line.section(u' ', -1);
        EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
    }
    EXPECT_EQ(entries, 3);

    const ToolResult withPassword =
        runTool("unzip", {"-o", "-P", Password, path("R4A00102ZQ.ZIP"), "-d", path("ok")});
    EXPECT_EQ(withPassword.exitCode, 0) << withPassword.out.toStdString();
    expectSameFiles(path("ok"));

    // setsid -w runs unzip with no controlling terminal, so it cannot ask for the password and
    // must fail, and waits for unzip's exit code.
    const ToolResult withoutPassword = runTool("setsid", {"-w", "unzip", "-o", path("R4A00102ZQ.ZIP"), "-d", path("none")});
    EXPECT_NE(withoutPassword.exitCode, 0);
    const ToolResult wrongPassword =
        runTool("unzip", {"-o", "-P", "K654321", path("R4A00102ZQ.ZIP"), "-d", path("wrong")});
    EXPECT_NE(wrongPassword.exitCode, 0);
    for (const auto &[name, data] : m_contents) {
        EXPECT_FALSE(QFileInfo::exists(path("none/") + name)) << name.toStdString();
        // A wrong password passes an entry's check byte once in 256 tries; unzip may then leave
        // what it decoded, but never the real content.
        QFile wrong(path("wrong/") + name);
        if (wrong.open(QIODevice::ReadOnly)) {
            EXPECT_NE(wrong.readAll(), data) << name.toStdString();
        }
    }
}

TEST_F(ZipArchiveTest, ArchiveWithoutPasswordOpensWithPlainUnzip)
{
    ZipWriter writer;
    // Without a password argument the entries are stored unencrypted.
    ASSERT_TRUE(writer.pack(path("M4A00102ZQ.ZIP"), m_files)) << writer.errorString().toStdString();
    const ToolResult plain = runTool("setsid", {"-w", "unzip", "-o", path("M4A00102ZQ.ZIP"), "-d", path("out")});
    EXPECT_EQ(plain.exitCode, 0) << plain.out.toStdString();
    expectSameFiles(path("out"));

    ZipReader reader;
    ASSERT_TRUE(reader.open(path("M4A00102ZQ.ZIP")));
    EXPECT_FALSE(reader.isAnyEntryEncrypted());
}

TEST_F(ZipArchiveTest, PackingReplacesAnOlderArchiveAndRefusesTwoFilesOfOneName)
{
    // A file that is no archive already stands at the target; packing must replace it rather than
    // fail or add to it.
    ASSERT_TRUE(writeBytes(path("B.ZIP"), "old content"));
    ZipWriter writer;
    ASSERT_TRUE(writer.pack(path("B.ZIP"), {m_files.first()}, Password));
    ZipReader reader;
    ASSERT_TRUE(reader.open(path("B.ZIP")));
    EXPECT_EQ(reader.entryCount(), 1);

    ASSERT_TRUE(QDir(m_dir.path()).mkpath("other"));
    ASSERT_TRUE(writeBytes(path("other/conf.dbf"), "x"));
    // Two paths with one file name would give the same entry name twice; the error must name it.
    EXPECT_FALSE(writer.pack(path("B.ZIP"), {in("conf.dbf"), path("other/conf.dbf")}));
    EXPECT_TRUE(writer.errorString().contains("conf.dbf"));
    EXPECT_FALSE(writer.pack(path("B.ZIP"), {in("missing.dbf")}));
    EXPECT_FALSE(writer.errorString().isEmpty());
    ASSERT_TRUE(reader.open(path("B.ZIP"))); // the archive of the first packing is still whole
    EXPECT_EQ(reader.entryCount(), 1);
}

// Archives of Info-ZIP's own making, with and without a password, through our reader.
TEST_F(ZipArchiveTest, ReadsInfoZipArchives)
{
    // One pass makes a plain archive and the other an encrypted one with -P; -j stores bare names
    // and -9 the highest compression.
    for (const QString &password : {QString(), Password}) {
        SCOPED_TRACE(password.toStdString());
        QStringList args{"-q", "-9", "-j"};
        if (!password.isEmpty())
            args << "-P" << password;
        // zip adds to an existing archive, so the previous pass's file is removed first.
        QFile::remove(path("info.zip"));
        ASSERT_EQ(runTool("zip", args + QStringList{path("info.zip")} + m_files).exitCode, 0);

        ZipReader reader;
        ASSERT_TRUE(reader.open(path("info.zip"))) << reader.errorString().toStdString();
        ASSERT_EQ(reader.entryCount(), 3);
        for (int i = 0; i < reader.entryCount(); ++i)
            EXPECT_EQ(reader.isEntryEncrypted(i), !password.isEmpty());
        EXPECT_EQ(reader.areAllEntriesEncrypted(), !password.isEmpty());

        ExtractedFolder folder;
        ASSERT_TRUE(reader.extractAll(tmp(), password, folder)) << reader.errorString().toStdString();
        expectSameFiles(folder.path());
        EXPECT_EQ(folder.fileNames().size(), 3);
        // filePath finds names regardless of case: CONF.DBF resolves to the stored conf.dbf.
        EXPECT_EQ(folder.filePath("CONF.DBF"), QDir(folder.path()).filePath("conf.dbf"));

        if (!password.isEmpty()) {
            // A fresh folder object, so the failed extractions can be shown to leave it invalid.
            ExtractedFolder none;
            EXPECT_FALSE(reader.extractAll(tmp(), QString(), none));
            EXPECT_TRUE(reader.errorString().contains(QStringLiteral("chroniony hasłem")));
            EXPECT_FALSE(reader.extractAll(tmp(), "K654321", none));
            EXPECT_FALSE(none.isValid());
        }
    }
}

TEST_F(ZipArchiveTest, ExtractsIntoAPrivateFolderRemovedAfterwards)
{
    ZipWriter writer;
    ASSERT_TRUE(writer.pack(path("R.ZIP"), m_files, Password));
    ZipReader reader;
    ASSERT_TRUE(reader.open(path("R.ZIP")));
    EXPECT_TRUE(reader.areAllEntriesEncrypted());
    QString extracted;
    {
        ExtractedFolder folder;
        ASSERT_TRUE(reader.extractAll(tmp(), Password, folder)) << reader.errorString().toStdString();
        extracted = folder.path();
        EXPECT_EQ(QFileInfo(extracted).absolutePath(), QFileInfo(tmp()).absoluteFilePath());
        struct stat st{};
        ASSERT_EQ(stat(QFile::encodeName(extracted).constData(), &st), 0);
        // Only the owner may read, write or enter the extracted folder.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        expectSameFiles(extracted);
        ExtractedFolder moved = std::move(folder);
        EXPECT_TRUE(QFileInfo::exists(extracted));
    }
    EXPECT_FALSE(QFileInfo::exists(extracted));
    // tmp/ ends up empty, so the private folder was the only thing put there.
    EXPECT_TRUE(QDir(tmp()).isEmpty());
}

// About one wrong password in 256 passes the check byte of traditional encryption; the data then
// fails to inflate or its CRC differs, which must be an error as well.
TEST_F(ZipArchiveTest, WrongPasswordPassingTheCheckByteIsAnError)
{
    ZipWriter writer;
    // One entry only, so one password that opens entry 0 is all that is needed.
    ASSERT_TRUE(writer.pack(path("R.ZIP"), {in("D4A00102ZQ.DBF")}, Password));
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path("R.ZIP")).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(za, nullptr);
    QString passing;
    // Tries up to 20000 wrong passwords through libzip until one opens entry 0, meaning its check
    // byte matched; at about one in 256, a match comes long before the limit.
    for (int i = 0; i < 20000 && passing.isEmpty(); ++i) {
        const QByteArray candidate = "wrong" + QByteArray::number(i);
        if (zip_file_t *f = zip_fopen_index_encrypted(za, 0, 0, candidate.constData())) {
            passing = QString::fromLatin1(candidate);
            zip_fclose(f);
        }
    }
    // Releases the read-only handle without writing anything back.
    zip_discard(za);
    ASSERT_FALSE(passing.isEmpty());

    ZipReader reader;
    ASSERT_TRUE(reader.open(path("R.ZIP")));
    ExtractedFolder folder;
    // ZipReader must still fail, on the inflate error or the CRC, and take back what it had
    // written to tmp/.
    EXPECT_FALSE(reader.extractAll(tmp(), passing, folder));
    EXPECT_TRUE(reader.errorString().contains(QStringLiteral("nieprawidłowe hasło"))) << reader.errorString().toStdString();
    EXPECT_TRUE(QDir(tmp()).isEmpty());
}

TEST(ZipLimits, DefaultsAreAHundredEntriesAnd256MegabytesUnpacked)
{
    const ZipLimits limits;
    EXPECT_EQ(limits.maxEntries, 100);
    EXPECT_EQ(limits.maxUnpackedBytes, qint64(256) * 1024 * 1024);
}

// Hostile archives, made with Python's zipfile. Each is refused with a Polish sentence, and
// nothing is left in the temporary folder nor written outside it.
struct HostileCase
{
    const char *name;
    const char *python; // builds sys.argv[1]
    // True when open() alone must fail; false when open succeeds and extractAll must fail.
    bool refusedAtOpen;
    const char *messagePart;
    // Limits handed to ZipReader; left default, they are 100 entries and 256 MiB, as the ZipLimits
    // test checks.
    ZipLimits limits = {};
};

// Put before every case's code: opens sys.argv[1] for writing with deflate and leaves z open for
// the case.
const char *const Prelude = "import sys, zipfile, os\n"
                            "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";

// The bomb cases lower the unpacked limit to 2 MiB (2097152 bytes). One entry of 3 MiB exceeds it
// outright; three entries of 1 MiB each stay under it alone but total 3145728 bytes, over 2 MiB
// plus 1000, so sizes must be added across entries. The understated case writes 10 into the
// uncompressed-size fields of both headers, so the limit has to hold on the bytes actually
// inflated.
const HostileCase HostileCases[] = {
    {"zip_slip_parent", "z.writestr('../evil.txt', b'x'); z.close()", true, "niedozwolonej nazwie"},
    {"zip_slip_absolute", "z.writestr('/tmp/evil.txt', b'x'); z.close()", true, "niedozwolonej nazwie"},
    {"sub_folder", "z.writestr('sub/D.DBF', b'x'); z.close()", true, "niedozwolonej nazwie"},
    {"backslash", "z.writestr('..\\\\evil.txt', b'x'); z.close()", true, "niedozwolonej nazwie"},
    {"control_character", "z.writestr('D\\x01.DBF', b'x'); z.close()", true, "niedozwolonej nazwie D?.DBF."},
    {"nul_in_name", // zipfile cuts a name at NUL itself: the byte is put into both headers afterwards
     "z.writestr('X.DBFZ.TXT', b'x'); z.close()\n"
     "d = open(sys.argv[1], 'rb').read().replace(b'X.DBFZ.TXT', b'X.DBF\\x00.TXT')\n"
     "open(sys.argv[1], 'wb').write(d)",
     true, "niedozwolonej nazwie X.DBF?.TXT."},
    {"symlink",
     "i = zipfile.ZipInfo('link.dbf'); i.create_system = 3; i.external_attr = (0o120777 << 16)\n"
     "z.writestr(i, '/etc/passwd'); z.close()",
     true, "dowiązanie"},
    {"duplicate",
     "import warnings; warnings.simplefilter('ignore')\n"
     "z.writestr('D.DBF', b'one'); z.writestr('D.DBF', b'two'); z.close()",
     true, "dwa pliki o tej samej nazwie D.DBF."},
    {"duplicate_other_case", "z.writestr('D.DBF', b'one'); z.writestr('d.dbf', b'two'); z.close()", true,
     "tej samej nazwie"},
    {"too_many_entries", "[z.writestr('F%03d.DBF' % i, b'x') for i in range(101)]; z.close()", true, "więcej niż 100"},
    {"bomb_over_the_cap", "z.writestr('D.DBF', b'\\0' * (3 << 20)); z.close()", false, "przekraczają", {100, 2 << 20}},
    {"bomb_counted_over_entries", "[z.writestr('D%d.DBF' % i, b'\\0' * (1 << 20)) for i in range(3)]; z.close()",
     false, "przekraczają", {100, (2 << 20) + 1000}},
    {"size_understated_in_headers",
     "z.writestr('D.DBF', b'\\0' * (3 << 20)); z.close()\n"
     "d = bytearray(open(sys.argv[1], 'rb').read())\n"
     "import struct\n"
     "loc = d.find(b'PK\\x03\\x04'); struct.pack_into('<I', d, loc + 22, 10)\n"
     "cen = d.find(b'PK\\x01\\x02'); struct.pack_into('<I', d, cen + 24, 10)\n"
     "open(sys.argv[1], 'wb').write(d)",
     false, "", {100, 2 << 20}},
    {"truncated",
     "z.writestr('D.DBF', os.urandom(5000)); z.close()\n"
     "d = open(sys.argv[1], 'rb').read(); open(sys.argv[1], 'wb').write(d[: len(d) // 2])",
     true, "nie jest poprawnym archiwum"},
    {"damaged_data",
     "z.writestr('D.DBF', b'abc' * 20000); z.close()\n"
     "d = bytearray(open(sys.argv[1], 'rb').read()); d[60] ^= 0xFF; d[70] ^= 0xFF\n"
     "open(sys.argv[1], 'wb').write(d)",
     false, "uszkodzony"},
    {"unsupported_method", // PPMd, which libzip does not unpack
     "z.writestr('D.DBF', b'abc' * 100); z.close()\n"
     "import struct; d = bytearray(open(sys.argv[1], 'rb').read())\n"
     "struct.pack_into('<H', d, d.find(b'PK\\x03\\x04') + 8, 98)\n"
     "struct.pack_into('<H', d, d.find(b'PK\\x01\\x02') + 10, 98)\n"
     "open(sys.argv[1], 'wb').write(d)",
     false, "nieobsługiwaną metodą"},
    {"not_a_zip", "z.close(); open(sys.argv[1], 'wb').write(b'MZ' + os.urandom(300))", true, "nie jest poprawnym archiwum"},
    {"empty_archive", "z.close()", false, "nie zawiera żadnego pliku"},
};

class HostileArchive : public ::testing::TestWithParam<HostileCase>
{
};

// Each case builds its archive in its own folder and extracts toward work/tmp, which is not
// created here, so an escaping name would land in work/ or the folder itself, where evil.txt is
// looked for.
TEST_P(HostileArchive, IsRefusedAndLeavesNothing)
{
    const HostileCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath("R4A00102ZQ.ZIP");
    const QString parent = dir.filePath("work/tmp");
    const ToolResult made = runPython(QString::fromLatin1(Prelude) + QString::fromLatin1(c.python), {archive});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    // open alone must decide the refusedAtOpen cases; the others open and must then fail in
    // extractAll, leaving folder invalid.
    ZipReader reader(c.limits);
    const bool opened = reader.open(archive);
    EXPECT_EQ(opened, !c.refusedAtOpen) << reader.errorString().toStdString();
    if (opened) {
        ExtractedFolder folder;
        EXPECT_FALSE(reader.extractAll(parent, QString(), folder));
        EXPECT_FALSE(folder.isValid());
    }
    const QString message = reader.errorString();
    EXPECT_FALSE(message.isEmpty());
    // Every refusal ends as a sentence; names with control bytes show '?' in their place, as the
    // control_character and nul_in_name cases expect, and no raw 0x01 may reach the text.
    EXPECT_TRUE(message.endsWith(u'.')) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.messagePart))) << message.toStdString();
    EXPECT_FALSE(message.contains(u'\x01'));
    // The parent may never have been created; if it was, it must be empty.
    EXPECT_TRUE(!QFileInfo::exists(parent) || QDir(parent).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("work/evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("evil.txt")));
}

// Each instance is named by its case's name field in the test output.
INSTANTIATE_TEST_SUITE_P(Table, HostileArchive, ::testing::ValuesIn(HostileCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
