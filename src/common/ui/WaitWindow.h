#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;

namespace pellar {

// The texts of the wait window. They nest like a stack: an operation that shows a text may call
// another that shows its own, and when that one ends the first text comes back.
class WaitMessageStack
{
public:
    void push(const QString &text) { m_texts.append(text); }
    // Drops the top; false when the stack was already empty.
    bool pop();
    QString top() const { return m_texts.isEmpty() ? QString() : m_texts.last(); }
    bool isEmpty() const { return m_texts.isEmpty(); }
    int size() const { return int(m_texts.size()); }

private:
    QStringList m_texts;
};

// Disables every enabled top-level window but one while long work lets events through, so
// that the operator's input cannot start anything meanwhile; enables them again at release.
class DisabledWindows
{
public:
    explicit DisabledWindows(const QWidget *except = nullptr);
    ~DisabledWindows() { release(); }
    DisabledWindows(const DisabledWindows &) = delete;
    DisabledWindows &operator=(const DisabledWindows &) = delete;
    void release();

private:
    QList<QPointer<QWidget>> m_disabled;
    QList<QPointer<QWidget>> m_focus; // each window's own focus when it was disabled
};

// The one wait window of the program: "Obliczenia..." with a single centred line of text.
class TfrmCzekajObliczenia : public QDialog
{
public:
    explicit TfrmCzekajObliczenia(QWidget *parent = nullptr);
    ~TfrmCzekajObliczenia() override;

    static QString defaultText();
    QString labelText() const;
    const WaitMessageStack &texts() const { return m_stack; }

    void showText(const QString &text);
    void hideText();

private:
    QLabel *m_lbl;
    WaitMessageStack m_stack;
    DisabledWindows *m_disabled = nullptr;
};

// The wait window, or null before the first ShowWaitMessage.
TfrmCzekajObliczenia *waitWindow();

// Shows the text (the default text when empty) on top of the stack; false on any failure.
bool ShowWaitMessage(const QString &text = {});
// Drops the top text: the one below comes back, or the window hides when none is left.
bool HideWaitMessage();

// ShowWaitMessage for the life of a scope, the matching HideWaitMessage guaranteed.
class ScopedWaitMessage
{
public:
    explicit ScopedWaitMessage(const QString &text = {}) { ShowWaitMessage(text); }
    ~ScopedWaitMessage() { HideWaitMessage(); }
    ScopedWaitMessage(const ScopedWaitMessage &) = delete;
    ScopedWaitMessage &operator=(const ScopedWaitMessage &) = delete;
};

} // namespace pellar
