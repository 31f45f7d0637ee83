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

#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <functional>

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
    const QPointer<QMessageBox> answered(box);
    for (const char *digit : {"4", "4", "late", "0"}) {
        if (digit == std::string_view("late")) {
            // The window system's late word that the hidden box has the keyboard, as Qt takes it on X.
            QApplication::setActiveWindow(box);
            emit qApp->focusWindowChanged(box->windowHandle());
            QCoreApplication::processEvents();
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (digit[0] - '0'), Qt::NoModifier, QLatin1String(digit));
        QApplication::sendEvent(answered ? answered->windowHandle() : form.windowHandle(), &press);
    }
    EXPECT_EQ(field->text(), QStringLiteral("440"));
    EXPECT_EQ(QApplication::focusWidget(), field);
}

namespace {
// Keys in the window system's queue, addressed to the window that has the keyboard as the window
// system knows it; Qt takes them in its own turn.
void queueKeys(QWindow *to, const QList<std::pair<int, Qt::KeyboardModifiers>> &keys)
{
    for (const auto &[key, modifiers] : keys) {
        const bool printable = (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
        const QString text = modifiers == Qt::NoModifier && printable ? QString(QChar(key).toLower()) : QString();
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(to, type, key, modifiers, text);
    }
}
} // namespace

// A key that raises a box (Tab leaving a refused amount) typed in one go with the next ones: the
// window system still addresses them to the form, which the box blocks. They are the box's, in
// their order (Return answers it), and those after the answer wait until the program has acted on
// it (the cursor back in the refused field, its text selected), then go on into the field.
TEST(Dialogs, KeysTypedAheadOfABoxAreItsAndThoseAfterItsAnswerWaitForTheProgram)
{
    InstallDialogReturn(*qApp);
    QWidget form;
    auto *field = new QLineEdit(&form);
    auto *next = new QLineEdit(&form);
    next->move(0, 40);
    form.show();
    QApplication::setActiveWindow(&form);
    next->setFocus();
    QCoreApplication::processEvents();
    WidgetDialogService service;
    Message m;
    m.kind = MessageKind::Error;
    m.text = QStringLiteral("Kwota jest za duża");
    queueKeys(form.windowHandle(), {{Qt::Key_Return, Qt::NoModifier},
                                    {Qt::Key_A, Qt::ControlModifier},
                                    {Qt::Key_5, Qt::NoModifier},
                                    {Qt::Key_Tab, Qt::NoModifier},
                                    {Qt::Key_7, Qt::NoModifier}});
    // Lost keys must not hang the test: the box then goes as by its close button.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "the box never had its key";
            box->close();
        }
    });
    guard.start(5000);
    EXPECT_EQ(service.show(m), Answer::Ok);
    guard.stop();
    EXPECT_TRUE(next->text().isEmpty()) << "a key went on before the program acted on the answer";
    // What the program does with the answer: the cursor back in the refused field, its text selected.
    field->setText(QStringLiteral("1000000000000"));
    field->setFocus();
    field->selectAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QStringLiteral("5"));
    EXPECT_EQ(next->text(), QStringLiteral("7"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box stays open";
}

// A key typed ahead that raises a second box (F2 here, a refused amount in a form): the keys after
// it are the second box's, and those after its answer wait for the program again.
TEST(Dialogs, KeysTypedAheadOfASecondBoxAreItsOwn)
{
    InstallDialogReturn(*qApp);
    WidgetDialogService service;
    QList<Answer> answers;
    Message m;
    m.kind = MessageKind::Question;
    m.text = QStringLiteral("Czy usunąć?");
    m.buttons = Buttons::YesNo;
    m.defaultNo = true;
    class Form : public QWidget
    {
    public:
        std::function<void()> onF2;

    protected:
        void keyPressEvent(QKeyEvent *e) override
        {
            if (e->key() == Qt::Key_F2)
                onF2();
            else
                QWidget::keyPressEvent(e);
        }
    };
    Form form;
    auto *field = new QLineEdit(&form);
    form.onF2 = [&] {
        answers << service.show(m);
        // What the program does with the answer.
        field->setText(QStringLiteral("x"));
        field->selectAll();
    };
    form.setFocusPolicy(Qt::StrongFocus);
    field->setFocusPolicy(Qt::NoFocus);
    form.show();
    QApplication::setActiveWindow(&form);
    form.setFocus();
    QCoreApplication::processEvents();
    // The first box: Return answers "Nie"; F2 raises the second; T answers it "Tak".
    queueKeys(form.windowHandle(), {{Qt::Key_Return, Qt::NoModifier},
                                    {Qt::Key_F2, Qt::NoModifier},
                                    {Qt::Key_T, Qt::NoModifier}});
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a box never had its key";
            box->close();
        }
    });
    guard.start(5000);
    form.onF2();
    while (answers.size() < 2 && guard.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    guard.stop();
    EXPECT_EQ(answers, (QList<Answer>{Answer::No, Answer::Yes}));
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
