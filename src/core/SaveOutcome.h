#pragma once

// What a write of a report version did, as the store hands it back to the command that asked for
// it: stored; refused because another workstation changed, deleted or approved the version (who
// and when, and what the operator answered to the offer to read it anew); failed, with the
// reason; or not known (the commit's answer lost, and the server not answering since). A command
// goes on only when its write was stored.

#include <QDateTime>
#include <QPointer>
#include <QString>

namespace pellar {

class TdtmSprawZq;

/// What the operator chose after a write refused for a change made elsewhere.
enum class AfterRefusal
{
    Stay,     ///< the window keeps what it shows, typed figures and all
    ReadAnew, ///< the window shows the version as stored now, nothing of its own left
    Close,    ///< the window closes without saving (the version was approved elsewhere)
};

// Never dropped unread: a command goes on, or stops, by it.
struct [[nodiscard]] SaveOutcome
{
    enum class State
    {
        Stored,
        Refused, ///< another workstation wrote the version first
        Failed,  ///< the database refused it (a full disk, a lost server, a constraint)
        Unknown, ///< the commit's answer was lost and what is stored cannot be read yet
    };
    enum class By
    {
        Nobody,
        Changed,
        Deleted,
        Approved,
    };

    State state = State::Stored;
    By by = By::Nobody;
    /// The other workstation's operator, and when it wrote (or approved) the version.
    QString who;
    QDateTime when;
    /// Why it failed, as the operator was told.
    QString reason;
    AfterRefusal answer = AfterRefusal::Stay;

    bool stored() const { return state == State::Stored; }
    bool refused() const { return state == State::Refused; }
    explicit operator bool() const { return stored(); }

    static SaveOutcome failed(const QString &reason)
    {
        SaveOutcome o;
        o.state = State::Failed;
        o.reason = reason;
        return o;
    }
};

/// While it lives, keeps what the store's writes met: the first of them that was not stored. A
/// command that runs services writing on its own (a verification, an approval, a correction, a
/// deletion) looks at it afterwards to act on the operator's answer to a refusal.
class WriteWatch
{
public:
    explicit WriteWatch(TdtmSprawZq *store);
    ~WriteWatch();
    WriteWatch(const WriteWatch &) = delete;
    WriteWatch &operator=(const WriteWatch &) = delete;

    const SaveOutcome &outcome() const { return m_outcome; }

private:
    friend class TdtmSprawZq;
    void note(const SaveOutcome &outcome)
    {
        if (m_outcome.stored())
            m_outcome = outcome;
    }

    QPointer<TdtmSprawZq> m_store;
    SaveOutcome m_outcome;
};

} // namespace pellar
