/*
 * Runs one client conversation over the in-process spreadsheet server held by TDdeMgrClient.
 * OpenLink asks the server to accept the service and topic. ExecuteMacro, PokeData and
 * RequestDataBuffered each hand one transaction to the server, then turn the manager's last error,
 * read and reset through takeLastError, into a numbered text for ReportError. The Wait variants
 * repeat a failed transaction while the link stays active, pumping the event loop between tries.
 * SetActive, SetLink and SetDdeMgrClient close the link before reopening it, so each successful
 * open calls OnOpen again.
 */
#include "forms/budget/DDEClient.h"

#include <QCoreApplication>

namespace pellar {

namespace {

// Service, topic and start command never exceed this many characters.
constexpr int kMaxNameLength = 255;

} // namespace

QString DdeErrorText(quint32 code)
{
    static const char *const names[] = {
        "DMLERR_ADVACKTIMEOUT",   "DMLERR_BUSY",           "DMLERR_DATAACKTIMEOUT", "DMLERR_DLL_NOT_INITIALIZED",
        "DMLERR_DLL_USAGE",       "DMLERR_EXECACKTIMEOUT", "DMLERR_INVALIDPARAMETER", "DMLERR_LOW_MEMORY",
        "DMLERR_MEMORY_ERROR",    "DMLERR_NOTPROCESSED",   "DMLERR_NO_CONV_ESTABLISHED", "DMLERR_POKEACKTIMEOUT",
        "DMLERR_POSTMSG_FAILED",  "DMLERR_REENTRANCY",     "DMLERR_SERVER_DIED",    "DMLERR_SYS_ERROR",
        "DMLERR_UNADVACKTIMEOUT", "DMLERR_UNFOUND_QUEUE_ID"};
    // Codes 0x4000 to 0x4011 index the table in order, so 0x400A (16394) picks entry 10,
    // DMLERR_NO_CONV_ESTABLISHED; any other code gets its number with an empty name.
    const QString name = code >= 0x4000 && code <= 0x4011 ? QString::fromLatin1(names[code - 0x4000]) : QString();
    return QStringLiteral("DDE Client Error - %1 %2").arg(code).arg(name);
}

// --- manager -------------------------------------------------------------------------------------

TDdeMgrClient::TDdeMgrClient(QObject *parent) : QObject(parent), m_instance(1) {}

TDdeMgrClient::~TDdeMgrClient() = default;

// Reading clears the code, so each failure is reported by only one CheckDdeError.
quint32 TDdeMgrClient::takeLastError()
{
    const quint32 code = m_lastError;
    m_lastError = DMLERR_NO_ERROR;
    return code;
}

// --- client --------------------------------------------------------------------------------------

TDDEClient::TDDEClient(QObject *parent) : QObject(parent) {}

TDDEClient::~TDDEClient()
{
    // No virtual call from here: the derived part is gone already.
    m_connected = false;
    m_active = false;
}

// Keeps the active state across the change: an open link is closed on the old manager and reopened
// on the new one.
void TDDEClient::SetDdeMgrClient(TDdeMgrClient *mgr)
{
    const bool wasActive = m_active;
    SetActive(false);
    m_mgr = mgr;
    SetActive(wasActive);
}

// With ErrorProcessed set the error is thrown and OnError is not called; with neither set the
// error is lost.
void TDDEClient::ReportError(const QString &text)
{
    DdeError error(text);
    if (ErrorProcessed)
        throw error;
    if (OnError)
        OnError(error);
}

void TDDEClient::Pump()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The limit counts pumps: with WaitLimit 8 the text is reported on the tenth pass while the flag
// stays set.
bool TDDEClient::BusyWait(const std::function<QString()> &text)
{
    quint32 count = 0;
    while (m_waitStat) {
        Pump();
        if (count > WaitLimit) {
            ReportError(text());
            return false;
        }
        ++count;
    }
    return true;
}

void TDDEClient::CheckDdeError()
{
    // Without a manager the missing engine is reported as DMLERR_DLL_NOT_INITIALIZED.
    const quint32 code = m_mgr ? m_mgr->takeLastError() : DMLERR_DLL_NOT_INITIALIZED;
    if (code != DMLERR_NO_ERROR)
        ReportError(DdeErrorText(code));
}

bool TDDEClient::ConnectConversation()
{
    if (!m_mgr)
        return false;
    // A refusal is stored as the last error so that OpenLink's CheckDdeError reports it.
    if (!m_mgr->server().acceptsConversation(DDEService, m_topic)) {
        m_mgr->setLastError(DMLERR_NO_CONV_ESTABLISHED);
        return false;
    }
    m_connected = true;
    return true;
}

bool TDDEClient::OpenLink()
{
    BusyWait([&] { return QStringLiteral("DDE Client Error 1001 End Wait limit while OpenLink"); });
    // Cleared first so that a link failing any check below stays inactive.
    m_active = false;
    // An open conversation, an empty service and topic, or a name over 255 characters ends the
    // open with false and no error report.
    if (m_connected || (DDEService.isEmpty() && m_topic.isEmpty()))
        return false;
    if (DDEService.size() > kMaxNameLength || m_topic.size() > kMaxNameLength ||
        ServiceApplication.size() > kMaxNameLength)
        return false;
    // The second try depends on IsServerRunning, which the base class answers false, so only a
    // subclass can bring it about.
    if (!ConnectConversation() && (!DDEService.isEmpty() || !ServiceApplication.isEmpty())) {
        // No program is ever started: a server that is running gets one more try.
        if (IsServerRunning())
            ConnectConversation();
    }
    if (!m_connected) {
        CheckDdeError();
        return false;
    }
    // Once connected, transactions use the text format; DoOpen runs OnOpen before the link counts
    // as active.
    m_fmt = CF_TEXT;
    DoOpen();
    m_active = true;
    return true;
}

void TDDEClient::CloseLink()
{
    BusyWait([&] { return QStringLiteral("DDE Client Error - 1002 End Wait limit while CloseLink"); });
    m_connected = false;
    m_active = false;
}

bool TDDEClient::SetLink(const QString &service, const QString &topic)
{
    // Closing first drops the conversation on the old service and topic, so OpenLink does not
    // refuse it as already connected.
    CloseLink();
    DDEService = service;
    m_topic = topic;
    return OpenLink();
}

bool TDDEClient::SetLinkWait(const QString &service, const QString &topic)
{
    BusyWait([&] { return QStringLiteral("DDE Client Error 1000 End Wait limit while SetLink"); });
    return SetLink(service, topic);
}

bool TDDEClient::ExecuteMacro(const QString &command, bool markBusy)
{
    BusyWait([&] { return QStringLiteral("DDE Client Error 1005 End Wait limit while execute macro: ") + command; });
    if (!m_connected || m_waitStat || !m_mgr)
        return false;
    if (markBusy)
        m_waitStat = true;
    // The command is journalled before it runs, so a failed command also appears in the journal.
    if (m_mgr->journal())
        m_mgr->journal()->append(command);
    const bool done = m_mgr->server().execute(command);
    if (!done)
        m_mgr->setLastError(DMLERR_NOTPROCESSED);
    // Every transaction completes before it returns, whatever the time-out.
    m_waitStat = false;
    // MacroExecuted runs after the busy flag is cleared and before errors are checked, so a thrown
    // DdeError comes after it.
    MacroExecuted(this, command);
    CheckDdeError();
    return done;
}

bool TDDEClient::ExecuteMacroWait(const QString &command)
{
    // With WaitLimit 8, a command that keeps failing is tried ten times, once here and nine times
    // in the loop, before the error text is reported; the loop also ends as soon as the link goes
    // inactive.
    bool ok = ExecuteMacro(command, true);
    quint32 count = 0;
    while (!ok && m_active) {
        Pump();
        if (count > WaitLimit) {
            ReportError(QStringLiteral("Excel DDE Client Error 1000 End Wait limit while execute macro: ") + command);
            return false;
        }
        ok = ExecuteMacro(command, true);
        ++count;
    }
    return ok;
}

bool TDDEClient::PokeData(const QString &item, const QString &text)
{
    BusyWait([&] { return QStringLiteral("DDE Client Error 1004 End Wait limit while PokeData ") + text +
             QStringLiteral(" to Item ") + item; });
    if (!m_connected || m_waitStat || !m_mgr)
        return false;
    const bool done = m_mgr->server().poke(m_topic, item, text);
    if (!done)
        m_mgr->setLastError(DMLERR_NOTPROCESSED);
    CheckDdeError();
    return done;
}

bool TDDEClient::PokeDataWait(const QString &item, const QString &text)
{
    // Retries the way ExecuteMacroWait does, but without marking the conversation busy.
    bool ok = PokeData(item, text);
    quint32 count = 0;
    while (!ok && m_active) {
        Pump();
        if (count > WaitLimit) {
            ReportError(QStringLiteral("Excel DDE Client Error 1003 End Wait limit while Poke ") + text +
                        QStringLiteral(" to Item ") + item);
            return false;
        }
        ok = PokeData(item, text);
        ++count;
    }
    return ok;
}

std::optional<QString> TDDEClient::RequestDataBuffered(const QString &item)
{
    BusyWait([&] { return QStringLiteral("DDE Client Error 1006 End Wait limit on RequestDataBuffered from Item ") + item; });
    // Cleared before any early return, so ReplyReceived is false for a refused request.
    m_replyReceived = false;
    if (!m_connected || m_waitStat || !m_mgr)
        return std::nullopt;
    // With the default size of 1025, a reply of 1024 characters passes; one of 1025 is dropped and
    // reported as DMLERR_NOTPROCESSED.
    std::optional<QString> reply = m_mgr->server().request(m_topic, item);
    // A reply must fit the buffer with its terminating zero.
    if (reply && quint32(reply->size()) + 1 > m_requestDataSize)
        reply.reset();
    if (!reply)
        m_mgr->setLastError(DMLERR_NOTPROCESSED);
    CheckDdeError();
    m_replyReceived = reply.has_value();
    return reply;
}

QString TDDEClient::RequestData(const QString &item)
{
    m_replyReceived = false;
    // An inactive link returns empty without any request, so no error is reported.
    if (!m_active)
        return {};
    std::optional<QString> reply = RequestDataBuffered(item);
    quint32 count = 0;
    while (!reply && m_active) {
        Pump();
        if (count > WaitLimit) {
            ReportError(QStringLiteral("Excel DDE Client Error 1001 End Wait limit while request data from Item: ") +
                        item);
            return {};
        }
        reply = RequestDataBuffered(item);
        ++count;
    }
    return reply.value_or(QString());
}

void TDDEClient::ServerDisconnected()
{
    // The busy flag is cleared first. OnClose fires only while connected, so a second disconnect
    // notifies no one.
    TransactionComplete();
    if (m_connected)
        CloseAndNotify();
}

void TDDEClient::CloseAndNotify()
{
    CloseLink();
    if (OnClose)
        OnClose(this);
}

void TDDEClient::DoOpen()
{
    if (OnOpen)
        OnOpen(this);
}

void TDDEClient::SetActive(bool value)
{
    // Because the link is closed first, SetActive(true) on an open link reconnects and calls
    // OnOpen again.
    CloseLink();
    if (value)
        OpenLink();
}

} // namespace pellar
