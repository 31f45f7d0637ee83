/*
 * Checks that once InstallMemoTabs is installed on the application, Tab in a plain or rich memo
 * moves focus to the next field and types nothing, while a memo whose kWantsTabsProperty is true
 * keeps focus and takes the tab.
 */
#include "platform/base/ui/MemoTabs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace pellar;

// Tab in a memo moves to the next field and writes nothing into it; an editor that asks for its
// tabs keeps them.
TEST(MemoTabs, TabLeavesEveryMemoButAnEditorThatWantsTabs)
{
    // Installed before the widgets are made and the keys are sent.
    InstallMemoTabs(*qApp);
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *plain = new QPlainTextEdit;
    auto *rich = new QTextEdit;
    auto *editor = new QPlainTextEdit;
    editor->setProperty(kWantsTabsProperty, true);
    // Each memo is followed by a line edit, so Tab always has a next field to move to.
    for (QWidget *w : {static_cast<QWidget *>(plain), static_cast<QWidget *>(rich), static_cast<QWidget *>(editor)}) {
        layout->addWidget(w);
        layout->addWidget(new QLineEdit);
    }
    form.show();
    // Showing and activating the form lets focus move between its widgets.
    QApplication::setActiveWindow(&form);
    // Returns true when focus has left the memo after one Tab press.
    const auto tabIn = [](QWidget *memo) {
        memo->setFocus();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QApplication::sendEvent(memo, &tab);
        return QApplication::focusWidget() != memo;
    };
    EXPECT_TRUE(tabIn(plain));
    EXPECT_TRUE(plain->toPlainText().isEmpty());
    EXPECT_TRUE(tabIn(rich));
    EXPECT_TRUE(rich->toPlainText().isEmpty());
    EXPECT_FALSE(tabIn(editor));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("\t"));
}
