#include "platform/base/Dialogs.h"
#include "platform/base/ui/TypedAheadKeys.h"
#include "platform/base/ui/WidgetDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

// A window with two fields and a "Zamknij" button, the keeper of keys typed ahead installed for the
// test alone. Keys are sent as the window system sends them: to the window, not to a field.
class TypedAheadKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTypedAheadKeys(*qApp);
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(close);
        QObject::connect(close, &QPushButton::clicked, [this] { ++closed; });
        form.show();
        QApplication::setActiveWindow(&form);
        first->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override { delete qApp->findChild<QObject *>(QStringLiteral("pellarTypedAheadKeys")); }

    void typeOnWindow(QWindow *window, const QString &keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(window, c.toLatin1());
    }

    QWidget form;
    QLineEdit *first = new QLineEdit;
    QLineEdit *second = new QLineEdit;
    QPushButton *close = new QPushButton(QStringLiteral("&Zamknij"));
    int closed = 0;
};

} // namespace

// A queued step the keys were typed for (a field shown anew and selected, what is typed next
// replacing it) runs before the next key, and a click, however soon they come.
TEST_F(TypedAheadKeysTest, AQueuedStepRunsBeforeTheNextKeyOrClick)
{
    first->setText(QStringLiteral("12"));
    RunBeforeNextInput(first, [this] {
        first->setText(QStringLiteral("0,00"));
        first->selectAll();
    });
    typeOnWindow(form.windowHandle(), QStringLiteral("440"));
    EXPECT_EQ(first->text(), QStringLiteral("440")) << "typed over what the step selected";

    int ran = 0;
    RunBeforeNextInput(first, [&ran] { ++ran; });
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, close->geometry().center());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(closed, 1);
    QApplication::processEvents();
    EXPECT_EQ(ran, 1) << "once";
}

// Keys the window system still sends to an answered message box go, once the caller has acted on
// the answer, to where the caller put the keys (here the second field), in their order; a mnemonic
// among them acts after the keys before it.
TEST_F(TypedAheadKeysTest, KeysTypedOnAfterAnAnsweredBoxGoWhereTheCallerPutsThem)
{
    WidgetDialogService service;
    QTimer::singleShot(0, [this] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_TRUE(box && box != &form);
        // Return answers; the rest come before the program has acted on the answer.
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        typeOnWindow(box->windowHandle(), QStringLiteral("77"));
        QTest::keyClick(box->windowHandle(), Qt::Key_Z, Qt::AltModifier);
    });
    Message message;
    message.kind = MessageKind::Error;
    message.text = QStringLiteral("Nieznany kod");
    EXPECT_EQ(service.show(message), Answer::Ok);
    second->setFocus(); // the caller's step after the answer
    EXPECT_EQ(closed, 0) << "the mnemonic waits with the keys before it";
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(second->text(), QStringLiteral("77"));
    EXPECT_TRUE(first->text().isEmpty());
    // A mnemonic clicks its button as a click shown on the screen.
    EXPECT_TRUE(QTest::qWaitFor([this] { return closed == 1; })) << "and acts as a mnemonic";
}
