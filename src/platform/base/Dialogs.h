#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

namespace pellar {

// The kind of a message box; Plain shows no icon.
enum class MessageKind { Error, Warning, Information, Question, Plain };

// The buttons offered; the first of each set is the default unless stated otherwise.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };

enum class Answer { Ok, Cancel, Yes, No };

// One message or question, as shown to the operator.
struct Message
{
    QString id;      // stable identifier of the prompt, for tests ("" when the caller gave none)
    MessageKind kind = MessageKind::Information;
    QString title;   // empty: the application's title
    QString text;
    Buttons buttons = Buttons::Ok;
    bool defaultNo = false; // "Nie" is the default button (a question that deletes data)
};

// Every message box and question of the program goes through one service, so that
// data modules never touch a widget and tests can answer a whole flow from a queue.
class DialogService
{
public:
    virtual ~DialogService() = default;
    virtual Answer show(const Message &message) = 0;
};

// The service in force: the windows' one in the program (platform/base/ui/WidgetDialogs.h), a
// scripted one in tests.
DialogService &dialogs();
// Takes over the given service; returns the previous one.
std::unique_ptr<DialogService> setDialogService(std::unique_ptr<DialogService> service);

// Shortcuts used by all code.
void showError(const QString &text, const QString &id = {});
void showWarning(const QString &text, const QString &id = {});
void showInformation(const QString &text, const QString &id = {});
void showPlain(const QString &text, const QString &id = {});
// True only when the operator answered Yes.
bool askYesNo(const QString &text, const QString &id = {});
Answer askYesNoCancel(const QString &text, const QString &id = {});
// A question before data is deleted: "Nie" is the default, so Enter keeps the data. True only
// when the operator answered Yes.
bool confirmDeletion(const QString &text, const QString &id = {}, MessageKind kind = MessageKind::Question);

// For tests: records every message and answers from a queue. With the queue empty it
// answers the default of the buttons (Ok, or No for questions) and records that it did.
class ScriptedDialogService : public DialogService
{
public:
    Answer show(const Message &message) override;

    void enqueue(Answer answer) { m_answers.push_back(answer); }
    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const;
    int unanswered() const { return m_unanswered; }
    void clear();

private:
    std::deque<Answer> m_answers;
    QList<Message> m_messages;
    int m_unanswered = 0;
};

// Installs a scripted service for the life of a test and puts the old one back after.
class ScopedScriptedDialogs
{
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScriptedDialogService &operator*() { return *m_service; }
    ScriptedDialogService *operator->() { return m_service; }

private:
    ScriptedDialogService *m_service;
    std::unique_ptr<DialogService> m_previous;
};

} // namespace pellar
