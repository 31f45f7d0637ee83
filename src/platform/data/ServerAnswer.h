#pragma once

// Whether a database server answers at all, asked with a time limit of the program's own: the
// server's client library waits minutes for a server that takes the connection and never answers.

#include <QString>

namespace pellar {

/// The port a Firebird server listens on when the address names none.
inline constexpr quint16 kFirebirdDefaultPort = 3050;

enum class ServerAnswer
{
    Answered,    // it answered the connect request (accepted, refused or closed the line)
    Unreachable, // no connection at all: refused, unknown host, no route (said at once by the client library)
    Silent,      // nothing within the time
};

/// Sends the server's connect request for the database path to host:port and waits up to
/// timeoutMs for any answer. Events other than the operator's input are handled meanwhile, so
/// a wait window stays drawn.
ServerAnswer askServer(const QString &host, quint16 port, const QString &path, int timeoutMs);

} // namespace pellar
