/*
 * Checks the startup shell's fatal-stop text, its one-shot stop, and the version strings.
 * FatalStopText joins the given message and a fixed closing sentence with one space. FatalStop
 * shows that text as a warning and throws StartupStopped. Once the program-stopping flag is set,
 * later calls return quietly and show nothing. The stop test clears that global flag before and
 * after it runs, so test order cannot change the outcome.
 */
#include "platform/base/Dialogs.h"
#include "shell/Startup.h"

#include <gtest/gtest.h>

using namespace pellar;

TEST(Startup, FatalStopTextAppendsTheEndingSentence)
{
    // Each case shows that the message is joined as given, with no trimming. An empty message
    // still gets the leading space, and a message ending in a space gets two spaces.
    const struct
    {
        QString message;
        QString shown;
    } cases[] = {
        {QStringLiteral("Błąd w odczycie konfiguracji systemu."),
         QStringLiteral("Błąd w odczycie konfiguracji systemu. Program zakończy teraz pracę!")},
        {QString(), QStringLiteral(" Program zakończy teraz pracę!")},
        {QStringLiteral("Program dokonał aktualizacji bazy danych. Zmiany będą widoczne w aplikacji po ponownym "
                        "uruchomieniu. "),
         QStringLiteral("Program dokonał aktualizacji bazy danych. Zmiany będą widoczne w aplikacji po ponownym "
                        "uruchomieniu.  Program zakończy teraz pracę!")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FatalStopText(c.message), c.shown);
}

TEST(Startup, OnlyTheFirstFatalStopIsShown)
{
    ScopedScriptedDialogs dialogs;
    // The stopping flag is global, so it is cleared here in case an earlier test left it set.
    setProgramStopping(false);
    EXPECT_THROW(FatalStop(kLoginCancelledStop), StartupStopped);
    EXPECT_TRUE(ProgramStopping());
    // The flag set by the first stop makes this call return without throwing and without adding a
    // message.
    EXPECT_NO_THROW(FatalStop(kNoFirstPeriodStop));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().first().kind, MessageKind::Warning);
    EXPECT_EQ(dialogs->messages().first().text,
              QStringLiteral("Rezygnacja z użytkowania programu. Program zakończy teraz pracę!"));
    // The flag is cleared again so that later tests start unstopped.
    setProgramStopping(false);
}

TEST(Startup, VersionTextsNameTheBackEnd)
{
    EXPECT_EQ(ProgramVersionText(true), QStringLiteral("3.0.1/i"));
    EXPECT_EQ(ProgramVersionText(false), QStringLiteral("3.0.1/p"));
    // The date part depends on locale formatting, so only the fixed prefix, the closing
    // parenthesis and the year digits are checked.
    const QString label = VersionLabelText(false, QStringLiteral("3.0"), QDate(2004, 7, 7));
    EXPECT_TRUE(label.startsWith(QStringLiteral("Wersja: 3.0.1/p\r\nWersja bazy: 3.0 (")));
    EXPECT_TRUE(label.endsWith(QLatin1Char(')')));
    EXPECT_TRUE(label.contains(QStringLiteral("04")) || label.contains(QStringLiteral("2004")));
    // An invalid QDate leaves the parentheses empty.
    EXPECT_EQ(AboutVersionText(QStringLiteral("3.0"), QDate()), QStringLiteral("3.0 ()"));
}
