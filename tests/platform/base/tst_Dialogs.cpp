#include "platform/base/Dialogs.h"
#include "platform/base/ui/DialogReturn.h"
#include "platform/base/ui/WidgetDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace pellar;

TEST(Dialogs, ScriptedServiceRecordsAndAnswersFromQueue)
{
    ScopedScriptedDialogs scripted;
    scripted->enqueue(Answer::Yes);
    scripted->enqueue(Answer::No);

    EXPECT_TRUE(askYesNo(QStringLiteral("Koniec programu ?"), QStringLiteral("shell.quit")));
    EXPECT_FALSE(askYesNo(QStringLiteral("Czy usunąć?")));
    showWarning(QStringLiteral("Uwaga"));
    // The queue is empty now: a question gets No, the safe default.
    EXPECT_FALSE(askYesNo(QStringLiteral("Jeszcze raz?")));

    ASSERT_EQ(scripted->messages().size(), 4);
    EXPECT_EQ(scripted->messages()[0].id, QStringLiteral("shell.quit"));
    EXPECT_EQ(scripted->messages()[2].kind, MessageKind::Warning);
    EXPECT_EQ(scripted->texts().last(), QStringLiteral("Jeszcze raz?"));
    EXPECT_EQ(scripted->unanswered(), 2);
}

namespace {
// Presses the key in the message box once it is up, as an operator in a hurry would.
void pressInTheBox(int key = Qt::Key_Return, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, key, modifiers] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        const QString text = modifiers == Qt::NoModifier && key >= Qt::Key_A && key <= Qt::Key_Z
            ? QString(QChar(key).toLower())
            : QString();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(box, &press);
        // A key the box ignored must not hang the test: the box goes as by its close button.
        QTimer::singleShot(500, [box = QPointer<QWidget>(box)] {
            if (box && box == QApplication::activeModalWidget())
                box->close();
        });
    });
    timer->start(10);
}
} // namespace

// A question before a deletion has "Nie" as its default button; other questions keep "Tak".
TEST(Dialogs, EnterAnswersNoToADeletionQuestion)
{
    WidgetDialogService service;
    Message m;
    m.kind = MessageKind::Question;
    m.text = QStringLiteral("Czy usunąć?");
    m.buttons = Buttons::YesNo;
    for (const bool defaultNo : {true, false}) {
        m.defaultNo = defaultNo;
        pressInTheBox();
        EXPECT_EQ(service.show(m), defaultNo ? Answer::No : Answer::Yes);
    }
    ScopedScriptedDialogs scripted;
    EXPECT_FALSE(confirmDeletion(QStringLiteral("Czy usunąć?"), QStringLiteral("x.delete")));
    ASSERT_EQ(scripted->messages().size(), 1);
    EXPECT_TRUE(scripted->messages()[0].defaultNo);
    EXPECT_EQ(scripted->messages()[0].buttons, Buttons::YesNo);
}

// "Tak" and "Nie" answer to their letters (Alt with the letter is the buttons' own mnemonic);
// "Anuluj" stays Escape's.
TEST(Dialogs, YesAndNoAnswerToTheirLetters)
{
    WidgetDialogService service;
    Message m;
    m.kind = MessageKind::Question;
    m.text = QStringLiteral("Czy chcesz wydrukować sprawozdanie ?");
    struct Case {
        Buttons buttons;
        int key;
        Qt::KeyboardModifiers modifiers;
        Answer answer;
    };
    for (const Case &c : {Case{Buttons::YesNo, Qt::Key_N, Qt::NoModifier, Answer::No},
                          Case{Buttons::YesNo, Qt::Key_T, Qt::NoModifier, Answer::Yes},
                          Case{Buttons::YesNoCancel, Qt::Key_N, Qt::NoModifier, Answer::No},
                          Case{Buttons::YesNoCancel, Qt::Key_Escape, Qt::NoModifier, Answer::Cancel}}) {
        SCOPED_TRACE(c.key);
        m.buttons = c.buttons;
        pressInTheBox(c.key, c.modifiers);
        EXPECT_EQ(service.show(m), c.answer);
    }
}

// Keys typed on while an answered box goes, still addressed to it by the window system, reach the
// window's field: the box is kept while it has the keyboard.
TEST(Dialogs, KeysTypedAheadOfAnAnsweredBoxGoToTheField)
{
    InstallDialogReturn(*qApp);
    QWidget form;
    auto *field = new QLineEdit(&form);
    form.show();
    QApplication::setActiveWindow(&form);
    field->setFocus();
    WidgetDialogService service;
    Message m;
    m.kind = MessageKind::Error;
    m.text = QStringLiteral("Nie ma takiej podziałki klasyfikacyjnej.");
    pressInTheBox();
    EXPECT_EQ(service.show(m), Answer::Ok);
    auto *box = form.findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    for (const char *digit : {"4", "4", "0"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (digit[0] - '0'), Qt::NoModifier, QLatin1String(digit));
        QApplication::sendEvent(box->windowHandle(), &press);
    }
    EXPECT_EQ(field->text(), QStringLiteral("440"));
}

// When the box is answered, the window it came over has the keyboard before the program goes on:
// a list opened over the window at once is not closed by a late activation, and its keys are
// not lost.
TEST(Dialogs, TheWindowUnderAnAnsweredBoxHasTheKeyboardBeforeTheProgramGoesOn)
{
    QWidget form;
    auto *field = new QLineEdit(&form);
    form.show();
    QApplication::setActiveWindow(&form);
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QGuiApplication::focusWindow(), form.windowHandle());
    WidgetDialogService service;
    Message m;
    m.kind = MessageKind::Warning;
    m.text = QStringLiteral("Brak danych.");
    pressInTheBox();
    EXPECT_EQ(service.show(m), Answer::Ok);
    // Nothing processed since: the window's activation has come through already.
    EXPECT_EQ(QGuiApplication::focusWindow(), form.windowHandle());
    EXPECT_EQ(QApplication::focusWidget(), field);
}
