#include "platform/data/ServerAnswer.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <initializer_list>

namespace pellar {

namespace {

// The wire protocol's connect request (big-endian 32-bit words, texts padded to 4 bytes):
// op_connect for op_attach, connect version 3, generic architecture, the database path, and one
// protocol offered (version 10, generic, rpc to batch send, weight 2). Whatever comes back, an
// acceptance or a refusal, is an answer.
QByteArray connectRequest(const QString &path)
{
    QByteArray out;
    const auto word = [&out](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        out.append(bytes, 4);
    };
    const auto text = [&](const QByteArray &t) {
        word(quint32(t.size()));
        out.append(t);
        while (out.size() % 4)
            out.append('\0');
    };
    for (const quint32 v : {1u, 19u, 3u, 1u})
        word(v);
    text(path.toUtf8());
    word(1);
    text({}); // no user identification: only the answer matters
    for (const quint32 v : {10u, 1u, 2u, 3u, 2u})
        word(v);
    return out;
}

} // namespace

ServerAnswer askServer(const QString &host, quint16 port, const QString &path, int timeoutMs)
{
    QTcpSocket socket;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool finished = false;
    ServerAnswer answer = ServerAnswer::Silent;
    const auto finish = [&](ServerAnswer a) {
        if (finished)
            return;
        finished = true;
        answer = a;
        loop.quit();
    };
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { socket.write(connectRequest(path)); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] { finish(ServerAnswer::Answered); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, [&] { finish(ServerAnswer::Answered); });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        finish(e == QAbstractSocket::RemoteHostClosedError ? ServerAnswer::Answered : ServerAnswer::Unreachable);
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { finish(ServerAnswer::Silent); });
    limit.start(timeoutMs);
    socket.connectToHost(host, port);
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    socket.abort();
    return answer;
}

} // namespace pellar
