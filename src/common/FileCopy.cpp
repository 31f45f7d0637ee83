/*
 * Copies one file with progress, prompts and Polish error texts. Execute checks the source, offers
 * to create a missing target folder, chooses a progress sink, wraps copy() between the sink's
 * start and finish, and keeps the outcome in m_result. copy() streams blocks into a SharedSaveFile
 * and commits it only after every block, the flush and the time stamp have succeeded. fail() and
 * writeFailed() store the message in m_error and yield Failed, so errorString() is set only for
 * that result.
 */
#include "common/FileCopy.h"

#include "platform/base/Dialogs.h"
#include "platform/base/DiskFull.h"
#include "platform/base/SharedFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include <sys/stat.h>

namespace pellar {

// Rounds copied * 100 / total to the nearest integer with halves to even, using only integer
// remainders: 3 of 8 gives scaled 300, result 37, twiceRest 8 equal to total and 37 odd, so 38; 1
// of 8 gives 12 with twiceRest 8, and 12 is even, so it stays 12.
int TCopyFile::percent(qint64 copied, qint64 total)
{
    if (total <= 0)
        return 0;
    const qint64 scaled = copied * 100;
    qint64 result = scaled / total;
    const qint64 twiceRest = (scaled % total) * 2;
    if (twiceRest > total || (twiceRest == total && result % 2 != 0))
        ++result;
    return int(result);
}

TCopyFile::Result TCopyFile::fail(const QString &text)
{
    m_error = text;
    return Result::Failed;
}

// The reason is read before cancelWriting discards the temporary file, so the message describes
// the failed write itself.
TCopyFile::Result TCopyFile::writeFailed(SharedSaveFile &target, qint64 total)
{
    // The system's reason is kept: a full disk is named as every full-disk write names it.
    const QString reason = target.errorString();
    target.cancelWriting();
    const QString folder = QFileInfo(m_copyTo).absolutePath();
    // A disk-full verdict comes either from the system's text or from a room check of the target
    // folder against the whole file size; either one replaces the raw reason with the shared
    // disk-full message.
    if (isDiskFullText(reason) || lacksRoom(folder, total))
        return fail(diskFullMessage(folder));
    return fail(QStringLiteral("Błąd zapisu do strumienia: ") + reason);
}

bool TCopyFile::Execute()
{
    // Reset so that errorString() and Processed() describe only this call; a previous failure's
    // text does not survive a later success.
    m_error.clear();
    m_processed = 0;
    const QFileInfo source(m_copyFrom);
    // An empty path, a missing file or a directory all count as nothing to copy.
    const bool sourceExists = !m_copyFrom.isEmpty() && source.isFile();

    if (sourceExists && !m_copyTo.isEmpty()) {
        const QString folder = QFileInfo(m_copyTo).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            const QString question = QStringLiteral("Docelowy katalog ") + QDir::toNativeSeparators(folder) +
                                     QStringLiteral(" nie istnieje...\n\nCzy chcesz go utworzyć?");
            // A refusal ends as Abandoned with a warning, not as Failed, so m_error stays empty.
            if (!askYesNo(question, QStringLiteral("FileCopy.CreateFolder"))) {
                showWarning(QStringLiteral("Proces zaniechany"), QStringLiteral("FileCopy.Abandoned"));
                m_result = Result::Abandoned;
                return false;
            }
            if (!makeSharedPath(folder)) {
                m_result = fail(QStringLiteral("Nie można utworzyć katalogu %1").arg(folder));
                return false;
            }
        }

        // Sink priority: the caller's sink, then an owned progress window when Progress is on,
        // else a NullProgress; the unique_ptr destroys the window when Execute returns, after
        // finish().
        std::unique_ptr<ProgressSink> window;
        NullProgress none;
        ProgressSink *sink = m_sink;
        if (!sink && m_progress) {
            window = makeProgressWindow();
            sink = window.get();
        }
        if (!sink)
            sink = &none;
        // The range is 100 because copy() advances the sink in per-cent points.
        sink->start(m_caption, 100);
        m_result = copy(*sink);
        sink->finish();
        return m_result == Result::Copied;
    }

    // Reached both when the source is missing and when the target path is empty.
    if (!m_onNotExists.isEmpty())
        showPlain(m_onNotExists, QStringLiteral("FileCopy.NotExists"));
    m_result = Result::NothingToCopy;
    return false;
}

TCopyFile::Result TCopyFile::copy(ProgressSink &sink)
{
    const QFileInfo sourceInfo(m_copyFrom);
    sink.setText(m_showFileNames ? sourceInfo.fileName() : QString());
    // Lets the sink's new text be painted before the first blocking read.
    QCoreApplication::processEvents();

    QFile source(m_copyFrom);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Nie można otworzyć pliku %1").arg(m_copyFrom));
    // The size is taken once at open and used both for per cent and for the room check on failure.
    const qint64 total = source.size();

    // Written under a new name beside the target; renamed over it only when complete.
    SharedSaveFile target(m_copyTo);
    struct stat sourceStat
    {
    };
    // Only the permission bits are carried over (setuid, setgid and sticky are masked off); a
    // failing fstat leaves the target's default mode.
    if (m_transferFileAttributes && ::fstat(source.handle(), &sourceStat) == 0)
        target.setFileMode(sourceStat.st_mode & 0777);
    if (!target.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Nie można utworzyć pliku %1").arg(m_copyTo));

    QByteArray buffer(BlockSize, Qt::Uninitialized);
    qint64 copied = 0;
    bool cancelled = false;
    while (!cancelled) {
        const qint64 read = source.read(buffer.data(), BlockSize);
        if (read < 0) {
            target.cancelWriting();
            return fail(QStringLiteral("Nie można odczytać pliku %1").arg(m_copyFrom));
        }
        // m_processed holds the last reported per cent, so the sink receives only the increase:
        // going from 37 to 50 steps 13, and a block that leaves the per cent unchanged sends no
        // step.
        if (read > 0) {
            if (target.write(buffer.constData(), read) != read)
                return writeFailed(target, total);
            copied += read;
            const int processed = percent(copied, total);
            if (processed != m_processed)
                sink.step(processed - m_processed);
            m_processed = processed;
            // The callback may set cancelled; the loop tests it before the next read, so a cancel
            // after the last block still discards the copy before commit.
            if (OnOperationProgress)
                OnOperationProgress(m_processed, cancelled);
        }
        // A short read is taken as the end; a file whose size is an exact multiple of 8192 ends
        // one pass later with a zero-byte read.
        if (read < BlockSize)
            break;
    }
    source.close();

    // A cancel sets no error text; only lastResult() tells it apart.
    if (cancelled) {
        target.cancelWriting();
        return Result::Cancelled;
    }
    // Buffered bytes are written out first, so a late write failure is classified like any other
    // write failure and no later write follows the time stamp.
    if (!target.flush())
        return writeFailed(target, total);
    if (m_transferTimeDate)
        target.setFileTime(sourceInfo.lastModified(), QFileDevice::FileModificationTime);
    // commit gives the temporary file the target's name; a failure here is classified as disk full
    // or not by the same two tests as a write.
    if (!target.commit()) {
        const QString reason = target.errorString();
        const QString folder = QFileInfo(m_copyTo).absolutePath();
        if (isDiskFullText(reason) || lacksRoom(folder, total))
            return fail(diskFullMessage(folder));
        return fail(QStringLiteral("Nie można utworzyć pliku %1: %2").arg(m_copyTo, reason));
    }

    // A move whose source stays is not done: the operator would take the file for moved.
    if (m_movefile && !QFile::remove(m_copyFrom))
        return fail(QStringLiteral("Nie można usunąć pliku %1 po skopiowaniu.").arg(m_copyFrom));
    return Result::Copied;
}

} // namespace pellar
