#include "platform/base/CursorGuard.h"
#include "platform/base/Translations.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace pellar;

TEST(Translations, StandardButtonsArePolish)
{
    ASSERT_TRUE(installQtTranslation(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Tak"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
}

TEST(CursorGuard, HourglassForTheScopeOnly)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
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
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
