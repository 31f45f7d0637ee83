/*
 * Turns SIGTERM, SIGINT and SIGHUP into terminationRequested through a process-wide socket pair:
 * onSignal writes the signal's number as one byte, and readSignal, woken by the notifier on the
 * other end, reads and emits it. armDeadline adds a SIGALRM handler ending the program with the
 * pending signal's status.
 */
#include "platform/base/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pellar {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Created once per process and shared by every instance; non-blocking, so a full buffer makes the
// handler's write fail rather than hang.
int g_fds[2] = {-1, -1};
volatile sig_atomic_t g_pending = 0;

void onSignal(int signal)
{
    // A second signal while the first is being served ends the program at once: whoever sends
    // it no longer waits for a clean end.
    if (g_pending)
        _exit(TerminationSignals::exitStatusFor(signal));
    g_pending = signal;
    // errno is saved and restored because the handler may interrupt code that reads errno
    // afterwards.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (::write(g_fds[0], &byte, 1) < 0) {
        // Nothing to do in a handler; the pending flag still ends a second attempt.
    }
    errno = saved;
}

void onDeadline(int)
{
    // With no signal received, the status is SIGTERM's: 128 + 15 = 143 on Linux.
    _exit(TerminationSignals::exitStatusFor(g_pending ? g_pending : SIGTERM));
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        g_fds[0] = g_fds[1] = -1;
    if (g_fds[1] >= 0) {
        m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    }
    install();
}

TerminationSignals::~TerminationSignals()
{
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
}

void TerminationSignals::install()
{
    if (g_fds[0] < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls the signal interrupts resume instead of failing.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

void TerminationSignals::armDeadline(int seconds)
{
    struct sigaction action = {};
    action.sa_handler = onDeadline;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(static_cast<unsigned>(seconds));
}

bool TerminationSignals::installed()
{
    for (int signal : kSignals) {
        struct sigaction current = {};
        // A handler set with SA_SIGINFO is read through sa_sigaction, so it counts as another one.
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != onSignal)
            return false;
    }
    return true;
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    if (::read(g_fds[1], &byte, 1) != 1)
        return;
    emit terminationRequested(byte);
}

} // namespace pellar
