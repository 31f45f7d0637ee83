#pragma once

#include "platform/base/Progress.h"

#include <QString>

#include <functional>

namespace pellar {

class SharedSaveFile;

// Copies one file in blocks of 8192 bytes, showing its progress (per cent, 0 to 100) in a
// progress window or a given ProgressSink. The target is written under a temporary name in its
// folder and takes its own name only when complete, so a failed or cancelled copy leaves no
// half file behind and an older target stays whole.
class TCopyFile
{
public:
    enum class Result
    {
        Copied,
        NothingToCopy,
        Abandoned,
        Cancelled,
        Failed
    };

    static constexpr int BlockSize = 8192;

    const QString &CopyFrom() const { return m_copyFrom; }
    void setCopyFrom(const QString &path) { m_copyFrom = path; }
    const QString &CopyTo() const { return m_copyTo; }
    void setCopyTo(const QString &path) { m_copyTo = path; }
    // Show the progress window (when no sink is given).
    bool Progress() const { return m_progress; }
    void setProgress(bool on) { m_progress = on; }
    // Shown in a plain box when there is nothing to copy; nothing shown when empty.
    const QString &OnNotExists() const { return m_onNotExists; }
    void setOnNotExists(const QString &text) { m_onNotExists = text; }
    bool ShowFileNames() const { return m_showFileNames; }
    void setShowFileNames(bool on) { m_showFileNames = on; }
    const QString &Caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    // Delete the source after a complete copy.
    bool Movefile() const { return m_movefile; }
    void setMovefile(bool on) { m_movefile = on; }
    bool TransferTimeDate() const { return m_transferTimeDate; }
    void setTransferTimeDate(bool on) { m_transferTimeDate = on; }
    bool TransferFileAttributes() const { return m_transferFileAttributes; }
    void setTransferFileAttributes(bool on) { m_transferFileAttributes = on; }
    // Per cent of the current copy done.
    int Processed() const { return m_processed; }

    // Called after each block with the per cent done; setting cancel stops the copy.
    std::function<void(int processed, bool &cancel)> OnOperationProgress;

    // Progress goes here instead of a window (tests, callers with their own window); not owned.
    void setProgressSink(ProgressSink *sink) { m_sink = sink; }

    // Copies CopyFrom to CopyTo. A missing target folder is offered for creation. True when
    // the target was written; errorString() then is empty, otherwise it says why (Polish) for
    // a Failed result, which the caller shows.
    bool Execute();
    Result lastResult() const { return m_result; }
    const QString &errorString() const { return m_error; }

    // Per cent of copied in total, halves to the even neighbour; 0 when total is not positive.
    static int percent(qint64 copied, qint64 total);

private:
    Result copy(ProgressSink &sink);
    Result fail(const QString &text);
    Result writeFailed(SharedSaveFile &target, qint64 total);

    QString m_copyFrom;
    QString m_copyTo;
    QString m_onNotExists;
    QString m_caption;
    bool m_progress = true;
    bool m_showFileNames = false;
    bool m_movefile = false;
    bool m_transferTimeDate = true;
    bool m_transferFileAttributes = true;
    int m_processed = 0;
    ProgressSink *m_sink = nullptr;
    Result m_result = Result::NothingToCopy;
    QString m_error;
};

} // namespace pellar
