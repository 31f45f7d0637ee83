#include "platform/base/TerminationSignals.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>

using namespace pellar;

namespace {

void foreignHandler(int) {}

} // namespace

// A library that puts its own handler in place (the server's client library does, when it
// connects) is overruled by installing again; the signal then reaches the event loop.
TEST(TerminationSignals, ASignalReachesTheEventLoopAfterAForeignHandlerIsReplaced)
{
    TerminationSignals termination;
    EXPECT_TRUE(TerminationSignals::installed());
    std::signal(SIGTERM, foreignHandler);
    EXPECT_FALSE(TerminationSignals::installed());
    termination.install();
    ASSERT_TRUE(TerminationSignals::installed());

    QList<int> received;
    QObject::connect(&termination, &TerminationSignals::terminationRequested,
                     [&received](int signal) { received << signal; });
    ::raise(SIGTERM); // handled: the test goes on
    for (int i = 0; i < 100 && received.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(received, QList<int>{SIGTERM});
    EXPECT_EQ(TerminationSignals::exitStatusFor(SIGTERM), 143);
}
