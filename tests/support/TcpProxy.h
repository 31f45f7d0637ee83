#pragma once

// A TCP proxy for tests of a lost server: it forwards a local port to the database server and
// can cut every connection (and refuse new ones) and then serve again on the same port. It runs
// in a thread of its own, since the database client blocks the test's thread while it waits.

#include <QString>
#include <QThread>

#include <functional>

class QObject;

namespace pellar::test {

class TcpProxy
{
public:
    TcpProxy(const QString &targetHost, quint16 targetPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy &) = delete;
    TcpProxy &operator=(const TcpProxy &) = delete;

    /// Listens on 127.0.0.1 (the same port after the first time); false when it cannot.
    bool serve();
    /// Drops every forwarded connection and stops listening: the server seems gone.
    void cut();
    /// What the client sends next still reaches the server, but the server's next answer is
    /// dropped and every connection cut then: a request done whose answer was lost. New
    /// connections are still served when keepServing, else refused as after cut().
    void cutAtNextAnswer(bool keepServing);
    /// Nothing passes any more either way, as on a line that hangs; after `ms` every connection is
    /// cut and new ones refused, as after cut().
    void freezeThenCut(int ms);
    quint16 port() const { return m_port; }

private:
    struct State;
    void run(const std::function<void()> &work);
    // In the proxy's thread.
    void dropConnections(bool stopServing);

    QThread m_thread;
    QObject *m_context = nullptr;
    State *m_state = nullptr;
    QString m_targetHost;
    quint16 m_targetPort = 0;
    quint16 m_port = 0;
};

} // namespace pellar::test
