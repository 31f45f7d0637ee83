#pragma once

#include "platform/base/Progress.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace pellar {

class DisabledWindows;

// The progress window "Postęp...": one bar, titled by the operation ("Weryfikacja..." and the
// like), with an optional line of text above it (the file being copied). The other windows are
// disabled while it is shown, and pending events are processed after every visible change.
class TfrmProgress : public QDialog, public ProgressSink
{
public:
    explicit TfrmProgress(QWidget *parent = nullptr);
    ~TfrmProgress() override;

    // ProgressSink: start shows the window with the title and a bar from 0 to maximum.
    void start(const QString &title, int maximum) override;
    void step(int by = 1) override;
    void setText(const QString &text) override;
    void finish() override;

    // For workers that set the bar's position themselves.
    void setPosition(int position);
    int position() const;
    int maximum() const;
    QString text() const;

private:
    void changed();

    QLabel *m_label;
    QProgressBar *m_bar;
    DisabledWindows *m_disabled = nullptr;
};

// Makes this window the program's progress window (makeProgressWindow).
void InstallProgressWindow();

} // namespace pellar
