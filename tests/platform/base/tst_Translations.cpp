/*
 * Checks the program's Polish setup and the wait-cursor guard. installQtTranslation must make Qt's
 * own button texts Polish. usePolishSystemLocale must rewrite the locale environment variables
 * while keeping the character-set category. CursorGuard must push an override cursor for its scope
 * only. The locale test changes process-wide variables, so it puts back each one it may have
 * touched.
 */
#include "platform/base/CursorGuard.h"
#include "platform/base/Translations.h"

#include <QApplication>
#include <QDir>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace pellar;

TEST(Translations, StandardButtonsArePolish)
{
    ASSERT_TRUE(installQtTranslation(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Tak"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
}

// On a computer set to another language the program's dates and numbers are Polish all the same;
// the character set of the computer stays.
TEST(Translations, TheSystemLocaleBecomesPolishAndTheCharacterSetStays)
{
    // The whole environment is saved first so that the variables changed below can be restored for
    // later tests.
    const QProcessEnvironment before = QProcessEnvironment::systemEnvironment();
    // A set LC_ALL overrides every category, so the call has to clear it and carry its value into
    // LC_CTYPE: C.UTF-8 in LC_ALL ends up as LC_CTYPE=C.UTF-8.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LC_CTYPE");
    usePolishSystemLocale();
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("LC_ALL"));
    EXPECT_EQ(qgetenv("LC_CTYPE"), QByteArray("C.UTF-8"));
    for (const char *category : {"LC_TIME", "LC_NUMERIC", "LC_MESSAGES"})
        EXPECT_EQ(qgetenv(category), QByteArray("pl_PL.UTF-8")) << category;
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_MESSAGES",
                             "LC_COLLATE", "LANGUAGE"}) {
        const QString n = QString::fromLatin1(name);
        if (before.contains(n))
            qputenv(name, before.value(n).toLocal8Bit());
        else
            qunsetenv(name);
    }
    // documentsFolder must name a directory that exists.
    EXPECT_TRUE(QDir(documentsFolder()).exists());
}

TEST(CursorGuard, HourglassForTheScopeOnly)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        // With no shape given the guard pushes the wait cursor; it pops it when its scope ends.
        CursorGuard outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            CursorGuard inner(Qt::ArrowCursor);
            inner.restore();
            inner.restore(); // a second restore must not pop the outer cursor
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // After both guards end no override cursor remains, so each push was matched by exactly one
    // pop.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
