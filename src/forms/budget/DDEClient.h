#pragma once

// The client side of the spreadsheet conversation: TDdeMgrClient is the engine every client of a
// form talks through (it holds the in-process spreadsheet server), TDDEClient one conversation
// on a service and topic with execute, poke and request transactions, bounded retry loops and
// numbered error texts. Transactions complete at once, so the busy waits never run out.

#include "forms/budget/SpreadsheetServer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace pellar {

/// A DDE failure as an exception (raised when ErrorProcessed is set, else handed to OnError).
class DdeError : public std::runtime_error
{
public:
    explicit DdeError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Error codes of the conversation layer.
inline constexpr quint32 DMLERR_NO_ERROR = 0;
inline constexpr quint32 DMLERR_DLL_NOT_INITIALIZED = 0x4003;
inline constexpr quint32 DMLERR_NOTPROCESSED = 0x4009;
inline constexpr quint32 DMLERR_NO_CONV_ESTABLISHED = 0x400A;
inline constexpr quint32 CF_TEXT = 1;

/// "DDE Client Error - 16394 DMLERR_NO_CONV_ESTABLISHED"
QString DdeErrorText(quint32 code);

class TDdeMgrClient : public QObject
{
    Q_OBJECT
public:
    explicit TDdeMgrClient(QObject *parent = nullptr);
    ~TDdeMgrClient() override;

    quint32 instanceId() const { return m_instance; }
    SpreadsheetServer &server() { return m_server; }
    /// The last error of a transaction, reset by reading it.
    quint32 takeLastError();
    void setLastError(quint32 code) { m_lastError = code; }
    /// Every command executed is appended here while set (tests read what was sent).
    void setJournal(QStringList *journal) { m_journal = journal; }
    QStringList *journal() const { return m_journal; }

private:
    quint32 m_instance = 0;
    quint32 m_lastError = DMLERR_NO_ERROR;
    QStringList *m_journal = nullptr;
    SpreadsheetServer m_server;
};

class TDDEClient : public QObject
{
    Q_OBJECT
public:
    explicit TDDEClient(QObject *parent = nullptr);
    ~TDDEClient() override;

    // --- properties --------------------------------------------------------------------------
    bool Active() const { return m_active; }
    void setActive(bool value) { SetActive(value); }
    TDdeMgrClient *DdeMgrClient() const { return m_mgr; }
    void SetDdeMgrClient(TDdeMgrClient *mgr);
    QString ServiceApplication;
    bool WaitStat() const { return m_waitStat; }
    quint32 WaitLimit = 8;
    quint32 TimeOutTransaction = 1000;
    bool ErrorProcessed = false;
    QString DDEService;
    QString DDETopic() const { return m_topic; }
    void setDDETopic(const QString &topic) { SetDDETopic(topic); }
    quint32 DdeFmt() const { return m_fmt; }
    quint32 RequestDataSize() const { return m_requestDataSize; }
    /// Stores n + 1: room for n bytes of text and the terminating zero.
    void setRequestDataSize(quint32 n) { m_requestDataSize = n + 1; }

    std::function<void(QObject *)> OnChange;
    std::function<void(const QString &item)> OnItemDataChange;
    std::function<void(const QString &data, const QString &item)> OnItemDataChangeHot;
    std::function<void(QObject *)> OnClose;
    std::function<void(const DdeError &error)> OnError;
    std::function<void(QObject *)> OnOpen;

    // --- operations --------------------------------------------------------------------------
    bool OpenLink();
    void CloseLink();
    bool SetLink(const QString &service, const QString &topic);
    bool SetLinkWait(const QString &service, const QString &topic);
    bool ExecuteMacro(const QString &command, bool markBusy);
    bool ExecuteMacroWait(const QString &command);
    bool PokeData(const QString &item, const QString &text);
    bool PokeDataWait(const QString &item, const QString &text);
    /// The reply, or nullopt when the transaction failed or the reply does not fit
    /// RequestDataSize - 1 characters.
    std::optional<QString> RequestDataBuffered(const QString &item);
    /// Repeated RequestDataBuffered until a reply comes; empty after the retries.
    QString RequestData(const QString &item);
    /// True when the last RequestData got a reply.
    bool ReplyReceived() const { return m_replyReceived; }
    void CheckDdeError();

    virtual void TransactionComplete() { m_waitStat = false; }
    virtual void ServerDisconnected();
    virtual void MacroExecuted(QObject *sender, const QString &command)
    {
        Q_UNUSED(sender);
        Q_UNUSED(command);
    }
    virtual void SetActive(bool value);
    virtual void SetDDETopic(const QString &topic) { m_topic = topic; }
    virtual bool IsServerRunning() { return false; }
    virtual void CloseAndNotify();
    virtual void DoOpen();

protected:
    /// The error rule: raise, hand to OnError, or drop.
    void ReportError(const QString &text);
    /// Pumps while busy; reports text() when the wait runs out. False when it did.
    bool BusyWait(const std::function<QString()> &text);
    void Pump();
    bool ConnectConversation();

private:
    QPointer<TDdeMgrClient> m_mgr;
    bool m_active = false;
    bool m_connected = false;
    bool m_waitStat = false;
    bool m_replyReceived = false;
    QString m_topic;
    quint32 m_fmt = 0;
    quint32 m_requestDataSize = 1025;
};

} // namespace pellar
