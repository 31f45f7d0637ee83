#include "platform/base/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace pellar {

namespace {

std::unique_ptr<DialogService> &currentService()
{
    static std::unique_ptr<DialogService> service = std::make_unique<WidgetDialogService>();
    return service;
}

Answer defaultAnswer(Buttons buttons)
{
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

Answer WidgetDialogService::show(const Message &message)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(message.title.isEmpty() ? QApplication::applicationName() : message.title);
    box.setText(message.text);
    switch (message.kind) {
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageKind::Plain:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }

    // Polish captions set here, so the boxes read right even without Qt's translation.
    QPushButton *ok = nullptr, *cancel = nullptr, *yes = nullptr, *no = nullptr;
    switch (message.buttons) {
    case Buttons::Ok:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        break;
    case Buttons::OkCancel:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        break;
    case Buttons::YesNo:
        yes = box.addButton(QStringLiteral("Tak"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("Nie"), QMessageBox::NoRole);
        box.setDefaultButton(message.defaultNo ? no : yes);
        box.setEscapeButton(no);
        break;
    case Buttons::YesNoCancel:
        yes = box.addButton(QStringLiteral("Tak"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("Nie"), QMessageBox::NoRole);
        cancel = box.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
        box.setDefaultButton(message.defaultNo ? no : yes);
        break;
    }
    box.exec();

    QAbstractButton *clicked = box.clickedButton();
    if (clicked == yes && yes)
        return Answer::Yes;
    if (clicked == no && no)
        return Answer::No;
    if (clicked == ok && ok)
        return Answer::Ok;
    if (cancel)
        return Answer::Cancel;
    return no ? Answer::No : Answer::Ok;
}

Answer ScriptedDialogService::show(const Message &message)
{
    m_messages.append(message);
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
    m_service = service.get();
    m_previous = setDialogService(std::move(service));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs()
{
    setDialogService(std::move(m_previous));
}

} // namespace pellar
