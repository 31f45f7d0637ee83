#include "platform/data/RowLock.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QVariant>

#include <ibase.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace pellar {

namespace {

std::atomic<int> &waitLimitMs()
{
    static std::atomic<int> limit{kRowLockWaitMs};
    return limit;
}

// Qt starts every server transaction with the server's defaults (wait for a held row without
// end) and offers no lock time-out; so a thread of its own cancels a statement that has run
// the limit, through the client library's cancel of the connection's current operation.
class Watchdog
{
public:
    static Watchdog &instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    std::uint64_t arm(isc_db_handle handle, int ms)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_armed = Armed{++m_lastTicket, handle, Clock::now() + std::chrono::milliseconds(ms), false};
        m_wake.notify_all();
        return m_lastTicket;
    }

    // True when the statement of the ticket was cancelled.
    bool disarm(std::uint64_t ticket)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_armed || m_armed->ticket != ticket)
            return false;
        const bool fired = m_armed->fired;
        m_armed.reset();
        m_wake.notify_all();
        return fired;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Armed
    {
        std::uint64_t ticket;
        isc_db_handle handle;
        Clock::time_point deadline;
        bool fired;
    };

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (!m_armed || m_armed->fired) {
                m_wake.wait(lock);
                continue;
            }
            const std::uint64_t ticket = m_armed->ticket;
            const bool ended = m_wake.wait_until(lock, m_armed->deadline, [&] {
                return m_stop || !m_armed || m_armed->ticket != ticket;
            });
            if (ended)
                continue;
            // Sent under the lock: the statement's end waits for it, so a cancel never reaches
            // the next statement unknown to it.
            m_armed->fired = true;
            ISC_STATUS_ARRAY status{};
            isc_db_handle handle = m_armed->handle;
            fb_cancel_operation(status, &handle, fb_cancel_raise);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::optional<Armed> m_armed;
    std::uint64_t m_lastTicket = 0;
    bool m_stop = false;
};

std::optional<isc_db_handle> serverHandle(const QSqlDatabase &db)
{
    if (backend(db) != Backend::Firebird || !db.isOpen() || !db.driver())
        return std::nullopt;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>())
        return std::nullopt;
    const isc_db_handle h = *static_cast<const isc_db_handle *>(handle.constData());
    if (!h)
        return std::nullopt;
    return h;
}

// A cancel that reached the server as the statement ended anyway would stay pending for the
// next one: switching cancelling off and on again drops it.
void dropPendingCancel(const QSqlDatabase &db)
{
    const std::optional<isc_db_handle> handle = serverHandle(db);
    if (!handle)
        return;
    ISC_STATUS_ARRAY status{};
    isc_db_handle h = *handle;
    fb_cancel_operation(status, &h, fb_cancel_disable);
    fb_cancel_operation(status, &h, fb_cancel_enable);
}

} // namespace

bool isLockWaitText(const QString &driverText)
{
    static const QRegularExpression busy(QStringLiteral("database is locked|database table is locked|"
                                                        "lock time-out on wait transaction"),
                                         QRegularExpression::CaseInsensitiveOption);
    return busy.match(driverText).hasMatch();
}

int setRowLockWaitLimitMs(int ms)
{
    return waitLimitMs().exchange(ms);
}

RowLockWatch::RowLockWatch(const QSqlDatabase &db, bool watched) : m_db(db)
{
    if (!watched)
        return;
    const std::optional<isc_db_handle> handle = serverHandle(db);
    if (!handle)
        return;
    m_ticket = Watchdog::instance().arm(*handle, waitLimitMs().load());
    m_ended = false;
}

RowLockWatch::~RowLockWatch()
{
    end();
}

bool RowLockWatch::end()
{
    if (m_ended)
        return false;
    m_ended = true;
    const bool cancelled = Watchdog::instance().disarm(m_ticket);
    if (cancelled)
        dropPendingCancel(m_db);
    return cancelled;
}

} // namespace pellar
