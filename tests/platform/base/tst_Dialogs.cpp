#include "platform/base/Dialogs.h"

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
