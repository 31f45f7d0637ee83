// The network warning window: what it shows and what each way of closing it answers.

#include "shell/ui/NetWarning.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace pellar {
namespace {

// The strings are compared in full, so any change to the window's wording or to the folder labels
// fails here; the first constructor argument lands in the database-folder label and the second in
// the computer-folder label.
TEST(NetWarning, ShowsBothFoldersAndTheThreeChoices)
{
    TfrmNetWarning w(QStringLiteral("/srv/pellar/dane"), QStringLiteral("/mnt/dane"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("!! BŁĄD USTAWIEŃ W DOSTĘPIE PRZEZ SIEĆ KOMPUTEROWĄ !!"));
    EXPECT_EQ(w.lblDBInDB()->text(), QStringLiteral("/srv/pellar/dane"));
    EXPECT_EQ(w.lblDBInComp()->text(), QStringLiteral("/mnt/dane"));
    EXPECT_EQ(w.takeDatabaseButton()->text(), QStringLiteral("Ustaw jak w bazie danych"));
    EXPECT_EQ(w.endProgramButton()->text(), QStringLiteral("Zakończ program"));
    EXPECT_EQ(w.imposeComputerButton()->text(), QStringLiteral("Ustaw w bazie jak w komputerze"));
    // Of the three choices only the button that takes the database folder is checked as the
    // default.
    EXPECT_TRUE(w.takeDatabaseButton()->isDefault());
    QStringList texts;
    // The heading and caption labels have no accessor, so they are found by scanning the text of
    // every QLabel child.
    for (const QLabel *l : w.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("PRZECZYTAJ UWAŻNIE I ZDECYDUJ!")));
    EXPECT_TRUE(texts.contains(QStringLiteral("W tym komputerze:")));
}

TEST(NetWarning, EachWayOfClosingGivesItsChoice)
{
    // Each case pairs one way of closing with the choice it must leave; a fresh window per case
    // keeps one case's choice from carrying into the next.
    const struct
    {
        const char *name;
        std::function<void(TfrmNetWarning &)> act;
        NetWarningChoice choice;
    } cases[] = {
        {"take", [](TfrmNetWarning &w) { w.takeDatabaseButton()->click(); },
         NetWarningChoice::TakeDatabaseFolder},
        {"end", [](TfrmNetWarning &w) { w.endProgramButton()->click(); }, NetWarningChoice::EndProgram},
        {"impose", [](TfrmNetWarning &w) { w.imposeComputerButton()->click(); },
         NetWarningChoice::ImposeComputerFolder},
        {"escape",
         [](TfrmNetWarning &w) {
             // Escape answers EndProgram, the same as the end button, while the close box in the
             // last case gives its own value, Closed.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&w, &escape);
         },
         NetWarningChoice::EndProgram},
        {"close box", [](TfrmNetWarning &w) { w.close(); }, NetWarningChoice::Closed},
    };
    for (const auto &c : cases) {
        // SCOPED_TRACE tags any failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        TfrmNetWarning w(QStringLiteral("/a"), QStringLiteral("/b"));
        w.show();
        c.act(w);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.choice(), c.choice);
    }
}

} // namespace
} // namespace pellar
