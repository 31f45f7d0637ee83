/*
 * Exercises SingleInstance, which lets a later start of the program find one already running over
 * a local socket. The first instance calls listen(), and later ones call notifyRunning() or
 * findRunning() with the same server name. A request the listener accepts makes it emit
 * activateRequested. Each test makes its own server name, so runs cannot collide. The cases cover
 * no listener, a foreign message, a leftover socket file, a listener that never answers, and
 * removal of the socket by stopListening().
 */
#include "platform/base/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUuid>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

// A fresh random UUID on each call keeps every test's socket name apart from other tests and from
// a real running instance.
QString uniqueName()
{
    return QStringLiteral("pellar-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

TEST(SingleInstance, NameCarriesWindowClassAndUser)
{
    EXPECT_TRUE(SingleInstance::defaultServerName().startsWith(QStringLiteral("Halbrin Pellar-")));
    // The name must be longer than the fixed prefix alone, so something per user follows it, as
    // the test's name states.
    EXPECT_GT(SingleInstance::defaultServerName().size(), QStringLiteral("Halbrin Pellar-").size());
}

TEST(SingleInstance, NobodyRunningMeansNotTaken)
{
    SingleInstance second(uniqueName());
    // With no listener under a fresh name, notifyRunning reports false: nobody took the message.
    EXPECT_FALSE(second.notifyRunning());
}

TEST(SingleInstance, RunningInstanceTakesTheMessageAndIsAskedToShowItself)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    int activated = 0;
    QObject::connect(&first, &SingleInstance::activateRequested, [&activated] { ++activated; });

    SingleInstance second(name);
    EXPECT_TRUE(second.notifyRunning());
    // activated is already 1 right after notifyRunning returns, and the test runs no event loop,
    // so notifyRunning waits until the listener has handled the message.
    EXPECT_EQ(activated, 1);

    // A third start is served as well.
    EXPECT_TRUE(SingleInstance(name).notifyRunning());
    EXPECT_EQ(activated, 2);
}

TEST(SingleInstance, OtherMessageIsNotTaken)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    int activated = 0;
    QObject::connect(&first, &SingleInstance::activateRequested, [&activated] { ++activated; });

    QLocalSocket socket;
    socket.connectToServer(name);
    // These four bytes are a message other than the one notifyRunning sends; the listener must
    // hang up without replying and without emitting activateRequested.
    socket.write(QByteArray("\x00\x00\x14\x01", 4));
    socket.flush();
    // Let the listener read it and hang up.
    for (int i = 0; i < 100 && socket.state() != QLocalSocket::UnconnectedState; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Disconnected with nothing to read means the listener closed the connection and sent no
    // answer.
    EXPECT_EQ(socket.state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(socket.bytesAvailable(), 0);
    EXPECT_EQ(activated, 0);
}

TEST(SingleInstance, SocketLeftByDeadInstanceIsTakenOver)
{
    const QString name = uniqueName();
    // An instance that died leaves its socket file behind.
    const QString stale = QDir::tempPath() + u'/' + name;
    {
        // An empty ordinary file at the path the socket would use, under the temp directory,
        // stands for what an instance that died leaves behind.
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    SingleInstance second(name);
    // A leftover file is not a running instance: notifyRunning finds nobody, and listen must then
    // succeed over the file.
    EXPECT_FALSE(second.notifyRunning());
    SingleInstance first(name);
    EXPECT_TRUE(first.listen());
    EXPECT_TRUE(SingleInstance(name).notifyRunning());
}

TEST(SingleInstance, AnInstanceThatDoesNotAnswerIsNotTakenOver)
{
    const QString name = uniqueName();
    // Listens but never answers, as a program stuck in a long step.
    QLocalServer stuck;
    ASSERT_TRUE(stuck.listen(name));
    SingleInstance second(name);
    // A listener that accepts but never replies gives Silent, which differs from None for a name
    // with nothing behind it.
    EXPECT_EQ(second.findRunning(), SingleInstance::Peer::Silent);
    EXPECT_EQ(SingleInstance(uniqueName()).findRunning(), SingleInstance::Peer::None);
}

TEST(SingleInstance, StoppingRemovesTheSocket)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    EXPECT_TRUE(QFile::exists(QDir::tempPath() + u'/' + name));
    // stopListening deletes the socket file, so a later findRunning sees None rather than a
    // leftover file.
    first.stopListening();
    EXPECT_FALSE(QFile::exists(QDir::tempPath() + u'/' + name));
    EXPECT_EQ(SingleInstance(name).findRunning(), SingleInstance::Peer::None);
}
