/*
 * Tests the wait and progress windows, starting with WaitMessageStack on its own. The program
 * shares one wait window through ShowWaitMessage, HideWaitMessage and ScopedWaitMessage, which
 * stack texts and disable the main window while any is shown. Because that window persists across
 * tests, one test body runs the whole sequence of nested shows and hides. Further tests check
 * keyboard focus after a wait and TfrmProgress driven through its ProgressSink interface.
 */
#include "common/ui/ProgressWindow.h"
#include "common/ui/WaitWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace pellar;

namespace {

TEST(WaitMessageStack, NestsLikeAStack)
{
    WaitMessageStack stack;
    EXPECT_TRUE(stack.isEmpty());
    // Popping an empty stack reports false instead of failing, and top() of an empty stack gives
    // an empty string.
    EXPECT_FALSE(stack.pop());
    stack.push("a");
    stack.push("b");
    EXPECT_EQ(stack.top(), "b");
    EXPECT_TRUE(stack.pop());
    EXPECT_EQ(stack.top(), "a");
    EXPECT_TRUE(stack.pop());
    EXPECT_TRUE(stack.isEmpty());
    EXPECT_EQ(stack.top(), "");
}

// The shared window keeps its state between tests, so one test walks the whole story.
TEST(WaitWindow, TextsNestAndTheMainWindowIsDisabledMeanwhile)
{
    QMainWindow main;
    main.show();

    // A hide without a show only keeps the window hidden.
    EXPECT_TRUE(HideWaitMessage());

    EXPECT_TRUE(ShowWaitMessage("Czekaj! Program aktualizuje informacje w bazie danych!"));
    TfrmCzekajObliczenia *window = waitWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Obliczenia...");
    EXPECT_EQ(window->labelText(), "Czekaj! Program aktualizuje informacje w bazie danych!");
    EXPECT_FALSE(main.isEnabled());

    EXPECT_TRUE(ShowWaitMessage("Proszę czekać - sprawdzanie sprawozdania"));
    EXPECT_EQ(window->labelText(), "Proszę czekać - sprawdzanie sprawozdania");
    // An empty text shows a default message but still takes a place on the stack: three entries
    // need three hides to close.
    EXPECT_TRUE(ShowWaitMessage(QString()));
    EXPECT_EQ(window->labelText(), "Proszę czekać na zakończenie obliczeń.");
    EXPECT_EQ(window->texts().size(), 3);

    // Each hide pops one text and shows the one below; the window stays up and the main window
    // stays disabled until the stack empties.
    EXPECT_TRUE(HideWaitMessage());
    EXPECT_EQ(window->labelText(), "Proszę czekać - sprawdzanie sprawozdania");
    EXPECT_TRUE(HideWaitMessage());
    EXPECT_EQ(window->labelText(), "Czekaj! Program aktualizuje informacje w bazie danych!");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(main.isEnabled());

    EXPECT_TRUE(HideWaitMessage());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->texts().isEmpty());
    EXPECT_TRUE(main.isEnabled());

    // Unmatched hide: still hidden, stack still empty.
    EXPECT_TRUE(HideWaitMessage());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->texts().isEmpty());

    {
        // The guard shows on construction and hides when the block ends, so show and hide stay
        // paired even if the block is left early.
        ScopedWaitMessage wait("Proszę czekać - zapisywanie sprawozdania do bazy");
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(waitWindow(), window); // one window for the whole program
}

// The field typed in keeps the keys through a wait: not the window's first field after it.
TEST(WaitWindow, TheFieldTypedInGetsTheKeysBackAfterTheWait)
{
    QDialog form;
    auto *layout = new QVBoxLayout(&form);
    auto *first = new QLineEdit(&form);
    auto *typed = new QLineEdit(&form);
    layout->addWidget(first);
    layout->addWidget(typed);
    form.show();
    QApplication::setActiveWindow(&form);
    typed->setFocus();
    // Lets pending focus and activation events arrive before focus is checked.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), typed);
    {
        ScopedWaitMessage wait("Proszę czekać - zapisywanie sprawozdania do bazy");
        EXPECT_FALSE(form.isEnabled());
    }
    // Re-activating the form restores focus; the check is that focus lands on the field that had
    // it, not the first in tab order.
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    EXPECT_EQ(form.focusWidget(), typed);
    EXPECT_EQ(QApplication::focusWidget(), typed);
}

TEST(ProgressWindow, StepsTheBarUnderTheOperationsTitle)
{
    QMainWindow main;
    main.show();
    TfrmProgress progress;
    EXPECT_EQ(progress.windowTitle(), "Postęp...");
    ProgressSink &sink = progress;
    sink.start("Weryfikacja...", 100);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), "Weryfikacja...");
    EXPECT_FALSE(main.isEnabled());
    // step adds to the position, 30 and then a default of 1, giving 31.
    sink.step(30);
    sink.step();
    EXPECT_EQ(progress.position(), 31);
    // A position beyond the maximum passed to start is clamped to it: 250 becomes 100.
    progress.setPosition(250);
    EXPECT_EQ(progress.position(), 100);
    sink.setText("R4A.ZIP");
    EXPECT_EQ(progress.text(), "R4A.ZIP");
    // finish hides the window and re-enables the main window that start disabled.
    sink.finish();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(main.isEnabled());
}

} // namespace
