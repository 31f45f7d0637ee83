/*
 * Sends every message of the program through one replaceable DialogService. Until another is
 * installed, a stream service writes the text to the warning stream and takes the default answer.
 * setDialogService swaps the service and hands back the old one. ScopedScriptedDialogs uses this
 * to install a scripted service for its lifetime, and then restores the previous one.
 */
#include "platform/base/Dialogs.h"

#include <QDebug>

namespace pellar {

namespace {

// Declared ahead because StreamDialogService calls it before its definition below.
Answer defaultAnswer(Buttons buttons);

// Until the program installs its windows' service: the text goes to the error stream and the
// default answer is taken, so no message is ever lost or left waiting.
class StreamDialogService : public DialogService
{
public:
    Answer show(const Message &message) override
    {
        qWarning().noquote() << message.text;
        return defaultAnswer(message.buttons);
    }
};

std::unique_ptr<DialogService> &currentService()
{
    // The function-local static is built on first use, so dialogs() already has a service before
    // anything is installed.
    static std::unique_ptr<DialogService> service = std::make_unique<StreamDialogService>();
    return service;
}

Answer defaultAnswer(Buttons buttons)
{
    // The default is the cautious choice for each button set: Ok when only Ok or OkCancel is
    // offered, No for YesNo, and Cancel for YesNoCancel.
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesNoCancel:
        return Answer::Cancel;
    }
    return Answer::Ok;
}

Answer showOne(MessageKind kind, Buttons buttons, const QString &text, const QString &id)
{
    Message message;
    message.id = id;
    message.kind = kind;
    message.text = text;
    message.buttons = buttons;
    return dialogs().show(message);
}

} // namespace

DialogService &dialogs()
{
    return *currentService();
}

std::unique_ptr<DialogService> setDialogService(std::unique_ptr<DialogService> service)
{
    // The previous service is moved out and returned so that the caller can reinstall it later.
    std::unique_ptr<DialogService> previous = std::move(currentService());
    currentService() = std::move(service);
    return previous;
}

void showError(const QString &text, const QString &id)
{
    showOne(MessageKind::Error, Buttons::Ok, text, id);
}

void showWarning(const QString &text, const QString &id)
{
    showOne(MessageKind::Warning, Buttons::Ok, text, id);
}

void showInformation(const QString &text, const QString &id)
{
    showOne(MessageKind::Information, Buttons::Ok, text, id);
}

void showPlain(const QString &text, const QString &id)
{
    showOne(MessageKind::Plain, Buttons::Ok, text, id);
}

bool askYesNo(const QString &text, const QString &id)
{
    // Any answer other than Yes gives false, including the default No when no one answers.
    return showOne(MessageKind::Question, Buttons::YesNo, text, id) == Answer::Yes;
}

Answer askYesNoCancel(const QString &text, const QString &id)
{
    return showOne(MessageKind::Question, Buttons::YesNoCancel, text, id);
}

bool confirmDeletion(const QString &text, const QString &id, MessageKind kind)
{
    Message message;
    message.id = id;
    message.kind = kind;
    message.text = text;
    message.buttons = Buttons::YesNo;
    message.defaultNo = true;
    return dialogs().show(message) == Answer::Yes;
}

Answer ScriptedDialogService::show(const Message &message)
{
    m_messages.append(message);
    // With no answers queued, the message is still recorded and counted as unanswered. For
    // example, a YesNo message then returns No and the unanswered count goes from 0 to 1.
    if (m_answers.empty()) {
        ++m_unanswered;
        return defaultAnswer(message.buttons);
    }
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QStringList ScriptedDialogService::texts() const
{
    QStringList result;
    for (const Message &message : m_messages)
        result.append(message.text);
    return result;
}

void ScriptedDialogService::clear()
{
    m_answers.clear();
    m_messages.clear();
    m_unanswered = 0;
}

ScopedScriptedDialogs::ScopedScriptedDialogs()
{
    auto service = std::make_unique<ScriptedDialogService>();
    // The raw pointer is kept before ownership moves into the installed slot.
    m_service = service.get();
    m_previous = setDialogService(std::move(service));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs()
{
    // The scripted service comes back from the swap and is destroyed with the discarded return
    // value.
    setDialogService(std::move(m_previous));
}

} // namespace pellar
