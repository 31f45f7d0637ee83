/*
 * Forwards TCP connections accepted on a loopback port to a target host and port, on a thread of
 * its own that owns the server and every socket. Each public method hands its work to that thread
 * through run, which blocks the caller until the work is done, so the flags in State are read and
 * written in the proxy's thread. Each accepted client gets an upstream socket, and readyRead on
 * either side forwards the bytes to the other. The flags let the next upstream answer, or all
 * traffic, be dropped before dropConnections aborts the sockets. The destructor cuts everything in
 * the thread before stopping it and deleting the context and state.
 */
#include "support/TcpProxy.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace pellar::test {

struct TcpProxy::State
{
    QTcpServer *server = nullptr;
    // QPointer entries turn null once a socket is deleted, so dropConnections passes over sockets
    // that are already gone.
    QList<QPointer<QTcpSocket>> sockets;
    // One-shot: the first upstream readyRead after it is set clears it again.
    bool cutAtAnswer = false;
    bool keepServing = false;
    bool frozen = false;
};

TcpProxy::TcpProxy(const QString &targetHost, quint16 targetPort)
    : m_targetHost(targetHost), m_targetPort(targetPort)
{
    // Every socket and the server are children of this object, which lives in the proxy's thread;
    // invoking work on it runs that work there.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_state = new State;
    m_thread.start();
}

TcpProxy::~TcpProxy()
{
    // Runs in the proxy's thread before quit, because the sockets and the server belong to that
    // thread.
    run([this] {
        cut();
        delete m_state->server;
        m_state->server = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
    // The thread has ended: its objects go from here.
    delete m_context;
    delete m_state;
}

void TcpProxy::run(const std::function<void()> &work)
{
    // Work already in the proxy's thread runs directly, since a blocking queued call onto the
    // current thread would deadlock.
    if (QThread::currentThread() == &m_thread || !m_context) {
        work();
        return;
    }
    // The caller waits until the work has finished, so locals captured by reference, such as ok in
    // serve, stay valid.
    QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
}

bool TcpProxy::serve()
{
    bool ok = false;
    run([this, &ok] {
        // The server and its connection handler are made once; later calls reuse them.
        if (!m_state->server) {
            m_state->server = new QTcpServer(m_context);
            QObject::connect(m_state->server, &QTcpServer::newConnection, m_context, [this] {
                while (QTcpSocket *client = m_state->server->nextPendingConnection()) {
                    auto *upstream = new QTcpSocket(m_context);
                    m_state->sockets << client << upstream;
                    // While frozen, arriving bytes are read and thrown away, so nothing passes in
                    // either direction. Otherwise bytes pass only once the target is connected;
                    // until then they stay in from's buffer for the connected handler to send.
                    auto forward = [this](QTcpSocket *from, QTcpSocket *to) {
                        if (m_state->frozen) {
                            from->readAll();
                            return;
                        }
                        if (to->state() == QAbstractSocket::ConnectedState && from->bytesAvailable() > 0)
                            to->write(from->readAll());
                    };
                    QObject::connect(client, &QTcpSocket::readyRead, m_context,
                                     [=] { forward(client, upstream); });
                    QObject::connect(upstream, &QTcpSocket::readyRead, m_context, [=, this] {
                        if (m_state->cutAtAnswer) {
                            m_state->cutAtAnswer = false;
                            upstream->readAll();
                            dropConnections(!m_state->keepServing);
                            return;
                        }
                        forward(upstream, client);
                    });
                    // Sends on whatever the client wrote before the upstream connection was up.
                    QObject::connect(upstream, &QTcpSocket::connected, m_context,
                                     [=] { forward(client, upstream); });
                    // A close on either side aborts its peer.
                    QObject::connect(client, &QTcpSocket::disconnected, m_context, [=] { upstream->abort(); });
                    QObject::connect(upstream, &QTcpSocket::disconnected, m_context, [=] { client->abort(); });
                    upstream->connectToHost(m_targetHost, m_targetPort);
                }
            });
        }
        // Already listening: success, without binding again.
        if (m_state->server->isListening()) {
            ok = true;
            return;
        }
        // m_port is 0 on the first call, so the system picks a port; later calls ask for that same
        // port again, so clients find the proxy where they left it.
        ok = m_state->server->listen(QHostAddress::LocalHost, m_port);
        if (ok)
            m_port = m_state->server->serverPort();
    });
    return ok;
}

void TcpProxy::cutAtNextAnswer(bool keepServing)
{
    run([this, keepServing] {
        m_state->cutAtAnswer = true;
        m_state->keepServing = keepServing;
    });
}

void TcpProxy::freezeThenCut(int ms)
{
    run([this, ms] {
        m_state->frozen = true;
        // When ms have passed, the freeze ends, every connection is cut and listening stops.
        QTimer::singleShot(ms, m_context, [this] {
            m_state->frozen = false;
            dropConnections(true);
        });
    });
}

void TcpProxy::cut()
{
    run([this] { dropConnections(true); });
}

void TcpProxy::dropConnections(bool stopServing)
{
    // close only stops listening; the server object stays for serve to reuse.
    if (stopServing && m_state->server)
        m_state->server->close();
    // Empties the shared list, so connections accepted later start a list of their own.
    const QList<QPointer<QTcpSocket>> sockets = std::exchange(m_state->sockets, {});
    for (const QPointer<QTcpSocket> &s : sockets) {
        if (s) {
            // abort closes at once; deleteLater frees the socket once control is back in the
            // thread's event loop.
            s->abort();
            s->deleteLater();
        }
    }
}

} // namespace pellar::test
