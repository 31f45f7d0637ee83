#include "platform/base/Dialogs.h"
#include "platform/base/ui/WidgetDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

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
// Presses Enter in the message box once it is up, as an operator in a hurry would.
void pressEnterInTheBox()
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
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
        pressEnterInTheBox();
        EXPECT_EQ(service.show(m), defaultNo ? Answer::No : Answer::Yes);
    }
    ScopedScriptedDialogs scripted;
    EXPECT_FALSE(confirmDeletion(QStringLiteral("Czy usunąć?"), QStringLiteral("x.delete")));
    ASSERT_EQ(scripted->messages().size(), 1);
    EXPECT_TRUE(scripted->messages()[0].defaultNo);
    EXPECT_EQ(scripted->messages()[0].buttons, Buttons::YesNo);
}
