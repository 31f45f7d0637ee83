/*
 * Exercises TCopyFile, which copies one file in 8192-byte blocks, reports percentage progress to a
 * ProgressSink and to the OnOperationProgress callback, and asks through the dialog layer before
 * creating a missing target folder. It reports its outcome through Execute, lastResult and
 * errorString. Each test gets a fresh temporary folder, a RecordingProgress sink in place of a
 * window, and scripted dialog answers. It sets source and target, runs Execute, then checks the
 * files on disk, the recorded progress and any messages shown. A failed or cancelled copy is
 * expected to leave no partial or temporary file, and to leave an existing target untouched.
 */
#include "common/FileCopy.h"
#include "common/ui/ProgressWindow.h"
#include "platform/base/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellar;

namespace {

// Records what the copy reports instead of showing a window.
class RecordingProgress : public ProgressSink
{
public:
    // Keeps the last title and maximum and counts calls, so a test can tell whether the copy
    // opened the sink at all, and only once.
    void start(const QString &title, int maximum) override
    {
        this->title = title;
        this->maximum = maximum;
        ++starts;
    }
    // Accumulates the steps and keeps every running total, so the test sees the progress after
    // each block, not only the final value.
    void step(int by) override
    {
        position += by;
        positions.append(position);
    }
    void setText(const QString &text) override { this->text = text; }
    void finish() override { ++finishes; }

    QString title;
    QString text;
    int maximum = 0;
    int position = 0;
    QList<int> positions;
    int starts = 0;
    int finishes = 0;
};

// Byte i is i * 7 + 3 truncated to a char, so neighbouring bytes always differ and a block written
// at the wrong offset fails the comparison; for example, bytes 0, 1 and 2 are 3, 10 and 17.
QByteArray pattern(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char(i * 7 + 3);
    return data;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// A file that cannot be opened reads as an empty array.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FileCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the temporary folder every path below would be meaningless, so the test stops
        // here.
        ASSERT_TRUE(m_dir.isValid());
        // Attaching the recording sink keeps Execute away from a real progress window; the last
        // test builds its own TCopyFile without a sink to reach the window path.
        m_copy.setProgressSink(&m_progress);
        m_copy.setCaption(QStringLiteral("Kopiowanie pliku R4A.ZIP"));
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QStringList filesIn(const QString &folder) const
    {
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // is still counted.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    RecordingProgress m_progress;
    TCopyFile m_copy;
    // Queues answers through enqueue and records each message shown, in order, with its kind and
    // text.
    ScopedScriptedDialogs m_dialogs;
};

TEST_F(FileCopyTest, CopiesSizesAroundTheBlock)
{
    // Empty, one byte, one short of a block, exactly one block, one over, and three blocks plus
    // five, covering the edges of the block loop.
    const qint64 sizes[] = {0, 1, 8191, 8192, 8193, 3 * 8192 + 5};
    for (qint64 size : sizes) {
        SCOPED_TRACE(size);
        const QByteArray data = pattern(size);
        writeFile(path("src.bin"), data);
        m_copy.setCopyFrom(path("src.bin"));
        m_copy.setCopyTo(path("out/dst.bin"));
        QDir().mkpath(path("out"));
        EXPECT_TRUE(m_copy.Execute());
        EXPECT_EQ(m_copy.lastResult(), TCopyFile::Result::Copied);
        EXPECT_EQ(readFile(path("out/dst.bin")), data);
        // An empty file has nothing to count, so progress stays at 0 instead of reaching 100.
        EXPECT_EQ(m_copy.Processed(), size == 0 ? 0 : 100);
        EXPECT_EQ(filesIn(path("out")), QStringList{"dst.bin"}); // no temporary left over
    }
    EXPECT_TRUE(m_dialogs->messages().isEmpty());
}

TEST_F(FileCopyTest, ReportsProgressPerBlockAndKeepsTheDate)
{
    writeFile(path("src.bin"), pattern(4 * 8192));
    const QDateTime stamp(QDate(2004, 3, 31), QTime(12, 0, 0));
    {
        QFile f(path("src.bin"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    m_copy.setCopyFrom(path("src.bin"));
    m_copy.setCopyTo(path("dst.bin"));
    m_copy.setShowFileNames(true);
    QList<int> seen;
    // The callback also receives a cancel flag by reference, left untouched here.
    m_copy.OnOperationProgress = [&seen](int processed, bool &) { seen.append(processed); };

    ASSERT_TRUE(m_copy.Execute());
    EXPECT_EQ(m_progress.title, "Kopiowanie pliku R4A.ZIP");
    EXPECT_EQ(m_progress.maximum, 100);
    EXPECT_EQ(m_progress.text, "src.bin");
    // A 32768-byte file is four 8192-byte blocks, each adding 8192 / 32768 = 25 percent.
    EXPECT_EQ(m_progress.positions, (QList<int>{25, 50, 75, 100}));
    // The last, empty read reports nothing more.
    EXPECT_EQ(seen, (QList<int>{25, 50, 75, 100}));
    EXPECT_EQ(m_progress.starts, 1);
    EXPECT_EQ(m_progress.finishes, 1);
    // The modification time set on the source must carry over to the copy.
    EXPECT_EQ(QFileInfo(path("dst.bin")).lastModified(), stamp);
}

TEST_F(FileCopyTest, PercentRoundsHalvesToEven)
{
    // A zero total gives 0 rather than a division by zero, however much has been done.
    EXPECT_EQ(TCopyFile::percent(0, 0), 0);
    EXPECT_EQ(TCopyFile::percent(5, 0), 0);
    EXPECT_EQ(TCopyFile::percent(1, 200), 0); // 0.5 -> 0
    EXPECT_EQ(TCopyFile::percent(3, 200), 2); // 1.5 -> 2
    EXPECT_EQ(TCopyFile::percent(5, 200), 2); // 2.5 -> 2
    EXPECT_EQ(TCopyFile::percent(2, 3), 67);
    // Both values lie past 32 bits: 3 * 2^32 over 4 * 2^32 must still give 75, which needs both
    // kept at full width.
    EXPECT_EQ(TCopyFile::percent(Q_INT64_C(3) << 32, Q_INT64_C(4) << 32), 75); // beyond 2 GB
}

TEST_F(FileCopyTest, CancelledCopyLeavesNoFileAndKeepsAnOlderTarget)
{
    writeFile(path("src.bin"), pattern(5 * 8192));
    writeFile(path("dst.bin"), "older");
    m_copy.setCopyFrom(path("src.bin"));
    m_copy.setCopyTo(path("dst.bin"));
    // Five blocks report 20, 40 and so on; the flag is set at 40, after the second block, so the
    // copy stops part-way.
    m_copy.OnOperationProgress = [](int processed, bool &cancel) { cancel = processed >= 40; };
    EXPECT_FALSE(m_copy.Execute());
    EXPECT_EQ(m_copy.lastResult(), TCopyFile::Result::Cancelled);
    EXPECT_EQ(readFile(path("dst.bin")), "older");
    // Only the two original files remain: the partial copy is gone and no temporary file is left
    // beside the target.
    EXPECT_EQ(filesIn(m_dir.path()), (QStringList{"dst.bin", "src.bin"}));
    EXPECT_EQ(m_progress.finishes, 1);
}

TEST_F(FileCopyTest, UnwritableTargetFailsWithoutHalfFile)
{
    // A name longer than the file system takes: no rights let anyone create it.
    writeFile(path("src.bin"), pattern(100));
    QDir().mkpath(path("out"));
    // 300 characters exceed the 255-character name limit of common file systems.
    const QString target = path("out/") + QString(300, u'x') + QStringLiteral(".bin");
    m_copy.setCopyFrom(path("src.bin"));
    m_copy.setCopyTo(target);
    EXPECT_FALSE(m_copy.Execute());
    EXPECT_EQ(m_copy.lastResult(), TCopyFile::Result::Failed);
    // The system's reason follows the sentence.
    EXPECT_TRUE(m_copy.errorString().startsWith("Nie można utworzyć pliku " + target + ": "))
        << m_copy.errorString().toStdString();
    // The folder stays empty after the failed create.
    EXPECT_TRUE(filesIn(path("out")).isEmpty());
}

TEST_F(FileCopyTest, TargetUnderAFileFailsWithoutWritingAnything)
{
    writeFile(path("src.bin"), pattern(100));
    writeFile(path("plik"), "not a folder");
    m_copy.setCopyFrom(path("src.bin"));
    m_copy.setCopyTo(path("plik/dst.bin"));
    // The copy asks to create the folder "plik", which already exists as a file, so the creation
    // fails even after Yes.
    m_dialogs->enqueue(Answer::Yes); // create the missing folder
    EXPECT_FALSE(m_copy.Execute());
    EXPECT_EQ(m_copy.lastResult(), TCopyFile::Result::Failed);
    EXPECT_EQ(m_copy.errorString(), "Nie można utworzyć katalogu " + path("plik"));
    EXPECT_EQ(filesIn(m_dir.path()), (QStringList{"plik", "src.bin"}));
    // The file standing in the folder's place keeps its content.
    EXPECT_EQ(readFile(path("plik")), "not a folder");
}

TEST_F(FileCopyTest, TargetThatIsAFolderFailsAndLeavesNothing)
{
    writeFile(path("src.bin"), pattern(100));
    QDir().mkpath(path("taken"));
    m_copy.setCopyFrom(path("src.bin"));
    // The target path names an existing folder, so no file can be opened there.
    m_copy.setCopyTo(path("taken"));
    EXPECT_FALSE(m_copy.Execute());
    EXPECT_EQ(m_copy.lastResult(), TCopyFile::Result::Failed);
    EXPECT_FALSE(m_copy.errorString().isEmpty());
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{"src.bin"});
    EXPECT_TRUE(QFileInfo(path("taken")).isDir());
}

TEST_F(FileCopyTest, MissingSourceShowsThePlainTextOnlyWhenSet)
{
    m_copy.setCopyFrom(path("missing.zip"));
    m_copy.setCopyTo(path("dst.zip"));
    EXPECT_FALSE(m_copy.Execute());
    EXPECT_EQ(m_copy.lastResult(), TCopyFile::Result::NothingToCopy);
    // Without an OnNotExists text, the missing source is reported only through lastResult, with no
    // message.
    EXPECT_TRUE(m_dialogs->messages().isEmpty());

    m_copy.setOnNotExists(QStringLiteral("Brak pliku do skopiowania"));
    EXPECT_FALSE(m_copy.Execute());
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(m_dialogs->messages().at(0).kind, MessageKind::Plain);
    EXPECT_EQ(m_dialogs->messages().at(0).text, "Brak pliku do skopiowania");
    EXPECT_FALSE(QFile::exists(path("dst.zip")));
    // Neither run opened the progress sink, so the source is checked before any progress starts.
    EXPECT_EQ(m_progress.starts, 0);
}

TEST_F(FileCopyTest, MissingTargetFolderIsCreatedOnYes)
{
    writeFile(path("src.bin"), "abc");
    m_copy.setCopyFrom(path("src.bin"));
    m_copy.setCopyTo(path("a/b/c/dst.bin"));
    // A single Yes is expected to create all three missing levels at once.
    m_dialogs->enqueue(Answer::Yes);
    EXPECT_TRUE(m_copy.Execute());
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(m_dialogs->messages().at(0).kind, MessageKind::Question);
    EXPECT_EQ(m_dialogs->messages().at(0).text,
              "Docelowy katalog " + path("a/b/c") + " nie istnieje...\n\nCzy chcesz go utworzyć?");
    EXPECT_EQ(readFile(path("a/b/c/dst.bin")), "abc");
}

TEST_F(FileCopyTest, RefusingTheFolderAbandonsWithoutFile)
{
    writeFile(path("src.bin"), "abc");
    m_copy.setCopyFrom(path("src.bin"));
    m_copy.setCopyTo(path("new/dst.bin"));
    m_dialogs->enqueue(Answer::No);
    EXPECT_FALSE(m_copy.Execute());
    EXPECT_EQ(m_copy.lastResult(), TCopyFile::Result::Abandoned);
    // The question comes first, then a warning that the process was abandoned.
    ASSERT_EQ(m_dialogs->messages().size(), 2);
    EXPECT_EQ(m_dialogs->messages().at(1).kind, MessageKind::Warning);
    EXPECT_EQ(m_dialogs->messages().at(1).text, "Proces zaniechany");
    // Refusing leaves the folder uncreated, not only the file.
    EXPECT_FALSE(QFileInfo::exists(path("new")));
}

TEST_F(FileCopyTest, MoveDeletesTheSourceAfterACompleteCopy)
{
    writeFile(path("src.bin"), "abc");
    m_copy.setCopyFrom(path("src.bin"));
    m_copy.setCopyTo(path("dst.bin"));
    // Moving removes the source once the copy has finished.
    m_copy.setMovefile(true);
    EXPECT_TRUE(m_copy.Execute());
    EXPECT_FALSE(QFile::exists(path("src.bin")));
    EXPECT_EQ(readFile(path("dst.bin")), "abc");
}

TEST_F(FileCopyTest, ProgressWindowIsUsedWithoutASink)
{
    // No sink is set on this copy, so Execute uses the window that the installed maker builds.
    InstallProgressWindow();
    writeFile(path("src.bin"), pattern(20000));
    TCopyFile copy;
    copy.setCaption(QStringLiteral("Kopiowanie pliku src.bin"));
    copy.setCopyFrom(path("src.bin"));
    copy.setCopyTo(path("dst.bin"));
    EXPECT_TRUE(copy.Execute());
    EXPECT_EQ(readFile(path("dst.bin")), pattern(20000));
    // The maker installed above is expected to build a TfrmProgress.
    EXPECT_TRUE(dynamic_cast<TfrmProgress *>(makeProgressWindow().get()));
    // An empty maker is set back so the installed window maker does not carry over to later tests.
    setProgressWindowMaker({});
}

} // namespace
