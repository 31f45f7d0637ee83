/*
 * Replaces the dialog service with one that answers each message from a list of words and logs it.
 * In a widget application it also adds a timer-driven driver that ends each modal window by the
 * next word of another list. Both lists come from comma-separated environment variables, read once
 * as each object is built. Every answer and action is appended as one line to the file
 * PELLAR_SCRIPTED_RUN names.
 */
#include "common/ui/ScriptedRun.h"

#include "platform/base/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>

namespace pellar {

namespace {

const char *const kLogVariable = "PELLAR_SCRIPTED_RUN";

// Words are trimmed and lowercased: "Yes, NO" gives yes and no.
std::deque<QString> words(const char *variable)
{
    std::deque<QString> list;
    for (const QString &word : qEnvironmentVariable(variable).split(u',', Qt::SkipEmptyParts))
        list.push_back(word.trimmed().toLower());
    return list;
}

class LoggingDialogs : public DialogService
{
public:
    Answer show(const Message &message) override
    {
        // Once the words run out, each message gets the default for its buttons.
        Answer answer = defaultAnswer(message.buttons);
        if (!m_answers.empty()) {
            const QString word = m_answers.front();
            m_answers.pop_front();
            // Only yes, no and cancel are told apart; any other word, ok included, answers Ok.
            if (word == QLatin1String("yes"))
                answer = Answer::Yes;
            else if (word == QLatin1String("no"))
                answer = Answer::No;
            else if (word == QLatin1String("cancel"))
                answer = Answer::Cancel;
            else
                answer = Answer::Ok;
        }
        QString text = message.text;
        // Line breaks become spaces so each message stays one log line.
        text.replace(u'\r', u' ').replace(u'\n', u' ');
        scriptedRunLog(QStringLiteral("message %1: %2").arg(message.id, text));
        return answer;
    }

private:
    static Answer defaultAnswer(Buttons buttons)
    {
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
            return Answer::Ok;
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
            return Answer::No;
        }
        return Answer::Ok;
    }

    std::deque<QString> m_answers = words("PELLAR_SCRIPTED_ANSWERS");
};

// Handles the modal window on top, one step per tick of the event loop it runs in.
class WindowDriver : public QObject
{
public:
    WindowDriver() : QObject(qApp)
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &WindowDriver::step);
        m_timer.start();
    }

private:
    void step()
    {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || !window->isVisible())
            return;
        QString action = QStringLiteral("close");
        // A window still open on the next tick takes the next word again.
        if (!m_actions.empty()) {
            action = m_actions.front();
            m_actions.pop_front();
        }
        scriptedRunLog(
            QStringLiteral("window %1 \"%2\": %3").arg(window->objectName(), window->windowTitle(), action));
        if (action == QLatin1String("default")) {
            const auto buttons = window->findChildren<QPushButton *>();
            for (QPushButton *button : buttons) {
                if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                    button->click();
                    return;
                }
            }
        }
        // A "default" with no visible, enabled default button falls through here and rejects the
        // dialog as "close" does. A modal window that is not a QDialog is closed whatever the
        // word.
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && action == QLatin1String("accept"))
            dialog->accept();
        else if (dialog)
            dialog->reject();
        else
            window->close();
    }

    QTimer m_timer;
    std::deque<QString> m_actions = words("PELLAR_SCRIPTED_WINDOWS");
};

} // namespace

bool installScriptedRun()
{
    if (qEnvironmentVariableIsEmpty(kLogVariable))
        return false;
    setDialogService(std::make_unique<LoggingDialogs>());
    // The driver needs a widget application; parented to qApp, it runs until the application
    // object goes.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        new WindowDriver;
    scriptedRunLog(QStringLiteral("start %1").arg(QCoreApplication::applicationName()));
    return true;
}

void scriptedRunLog(const QString &line)
{
    const QString path = qEnvironmentVariable(kLogVariable);
    if (path.isEmpty())
        return;
    QFile log(path);
    // The file is opened for each line and appended to; a line that cannot be written is dropped.
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write((line + QLatin1Char('\n')).toUtf8());
}

} // namespace pellar
