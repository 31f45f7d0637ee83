#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace pellar {

/// Lets one instance of the program run per user: the running one listens on a local socket
/// named after the main window's class name and the user; a second start sends it the
/// activation message and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 ActivateMessage = 0x1400;

    /// A channel under defaultServerName().
    explicit SingleInstance(QObject *parent = nullptr);
    /// A channel under the given name (tests use their own).
    explicit SingleInstance(const QString &serverName, QObject *parent = nullptr);
    ~SingleInstance() override;

    /// "Halbrin Pellar" and the user's login name.
    static QString defaultServerName();

    const QString &serverName() const { return m_serverName; }

    /// What a second start finds under the name.
    enum class Peer
    {
        None,     ///< nobody listens (or a socket left by an instance that died)
        Shown,    ///< a running instance took the activation message
        Silent    ///< something listens but did not take the message
    };

    /// Second start: sends the activation message to a running instance.
    Peer findRunning();
    /// True when a running instance took the activation message.
    bool notifyRunning() { return findRunning() == Peer::Shown; }

    /// First start: listens for the activation message. A socket left behind by an instance
    /// that died is taken over. False when listening is impossible.
    bool listen();
    bool isListening() const;
    /// Stops listening and removes the socket, so that a later start does not meet it.
    void stopListening();

signals:
    /// A second start asked this instance to show itself.
    void activateRequested();

private:
    void acceptConnection();

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

} // namespace pellar
