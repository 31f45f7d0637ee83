/*
 * Checks guarded(): on success it returns the body's value and shows nothing; on a thrown
 * DatabaseError or std::runtime_error it returns the given fallback, runs the clean-up first, and
 * only then shows one error message. That message is the failure text, a line break and the
 * exception's reason, and lastErrorText() keeps the same text.
 */
#include "core/dmSprawZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pellar;

namespace {

// The store's operations are all run through guarded(); this reaches it directly.
class GuardedStore : public TdtmSprawZq
{
public:
    using TdtmSprawZq::guarded;
};

const QString kFailed = QStringLiteral("Nie udało się zapisać sprawozdania.");

TEST(StoreGuarded, ASuccessfulBodyGivesItsValueAndSaysNothing)
{
    ScopedScriptedDialogs dialogs;
    GuardedStore store;
    EXPECT_EQ(store.guarded(kFailed, -1, [] { return 17; }), 17);
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_TRUE(store.lastErrorText().isEmpty());
}

TEST(StoreGuarded, AFailureIsReportedOnceWithItsReasonAfterTheCleanUp)
{
    ScopedScriptedDialogs dialogs;
    GuardedStore store;
    // Each case pairs a throwing body with the reason its message must carry; for DatabaseError
    // that is the first argument, not "driver".
    const struct
    {
        std::function<void()> fail;
        QString reason;
    } cases[] = {
        {[] { throw DatabaseError(QStringLiteral("Baza danych jest niedostępna."), QStringLiteral("driver")); },
         QStringLiteral("Baza danych jest niedostępna.")},
        {[] { throw std::runtime_error("zepsute"); }, QStringLiteral("zepsute")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        dialogs->clear();
        // Stays -1 unless the clean-up runs, so a value of 0 proves the clean-up ran before any
        // message appeared.
        int messagesAtCleanUp = -1;
        const bool result = store.guarded(
            kFailed, false,
            [&] {
                c.fail();
                // Never reached; it only fixes the body's return type to bool.
                return true;
            },
            [&] { messagesAtCleanUp = int(dialogs->messages().size()); });
        EXPECT_FALSE(result);
        EXPECT_EQ(messagesAtCleanUp, 0);
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_EQ(dialogs->messages().at(0).kind, MessageKind::Error);
        EXPECT_EQ(dialogs->messages().at(0).text, kFailed + QStringLiteral("\r\n") + c.reason);
        EXPECT_EQ(store.lastErrorText(), dialogs->messages().at(0).text);
    }
}

} // namespace
