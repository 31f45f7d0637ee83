/*
 * Keeps one running instance per user through a named local socket: listen makes this process the
 * server, and findRunning, from a second start, sends the 4-byte big-endian ActivateMessage and
 * waits for a one-byte acknowledgement. The server answers a matching message with kAck,
 * disconnects the client, then emits activateRequested.
 */
#include "platform/base/SingleInstance.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <pwd.h>
#include <unistd.h>

namespace pellar {

namespace {

const char kAck = '\x01';
// A running instance answers at once; this only guards against one that hangs.
constexpr int kAnswerWaitMs = 3000;

// Falls back to the numeric user ID when there is no account entry, so the name always has a user
// part.
QString userName()
{
    if (const passwd *pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(getuid());
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : SingleInstance(defaultServerName(), parent) {}

SingleInstance::SingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent), m_serverName(serverName)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    return QStringLiteral("Halbrin Pellar-") + userName();
}

SingleInstance::Peer SingleInstance::findRunning()
{
    QLocalSocket socket;
    bool taken = false;
    bool connected = false;
    QEventLoop loop;
    // The answer is awaited in an event loop rather than blocking, so that a listener in the
    // same thread (as in the tests) can answer.
    connect(&socket, &QLocalSocket::connected, &loop, [&socket, &connected] {
        connected = true;
        char message[4];
        qToBigEndian<quint32>(ActivateMessage, message);
        socket.write(message, sizeof message);
    });
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        taken = socket.read(1) == QByteArray(1, kAck);
        loop.quit();
    });
    connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(kAnswerWaitMs, &loop, &QEventLoop::quit);
    socket.connectToServer(m_serverName);
    // Covers a connection made or refused inside connectToServer: a refused one skips the loop;
    // otherwise the loop ends on the answer, an error, a disconnect or after kAnswerWaitMs.
    if (socket.state() == QLocalSocket::ConnectedState)
        connected = true;
    if (socket.state() != QLocalSocket::UnconnectedState)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    socket.abort();
    // A connection that never gave the acknowledgement byte yields Silent, not None.
    if (taken)
        return Peer::Shown;
    return connected ? Peer::Silent : Peer::None;
}

bool SingleInstance::listen()
{
    if (m_server && m_server->isListening())
        return true;
    // A server that stopped listening is replaced by a new one.
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    if (m_server->listen(m_serverName))
        return true;
    // An address in use is taken for a socket left by an instance that died: it is removed and
    // listening tried once more.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(m_serverName);
        return m_server->listen(m_serverName);
    }
    return false;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::stopListening()
{
    if (m_server)
        m_server->close();
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Waits until all 4 bytes arrived; a wrong message gets no acknowledgement but is
            // still disconnected, and the signal is emitted only after the reply was flushed.
            if (socket->bytesAvailable() < 4)
                return;
            const QByteArray message = socket->read(4);
            const bool activate = qFromBigEndian<quint32>(message.constData()) == ActivateMessage;
            if (activate)
                socket->write(&kAck, 1);
            socket->flush();
            socket->disconnectFromServer();
            if (activate)
                emit activateRequested();
        });
    }
}

} // namespace pellar
