#pragma once

// SIGTERM, SIGINT and SIGHUP as an event of the event loop: the handler only writes the signal's
// number into a socket pair, and a notifier reads it in the main thread, where the program can
// close its connections and end. Any loop delivers it, a modal window's as well.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace pellar {

class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    /// (Re)installs the handlers. Call again after anything that may have put its own in their
    /// place: the server database's client library does so when it connects, and its handler
    /// only cuts the connections, leaving the program running.
    void install();
    /// True when the handlers in force are these.
    static bool installed();

    /// Ends the program with the status of the signal received when it is still running after
    /// the given time: closing a connection to a server that went away may hang.
    static void armDeadline(int seconds);

    /// Exit status of a program ended by the signal, as a shell reports it.
    static int exitStatusFor(int signal) { return 128 + signal; }

signals:
    /// One of the signals arrived. A second one before the program ends ends it at once.
    void terminationRequested(int signal);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace pellar
