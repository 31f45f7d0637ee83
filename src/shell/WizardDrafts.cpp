/*
 * Records which run of the program made each wizard draft, and later removes drafts whose maker
 * has provably ended. noteDraft stores a CONF note whose OPIS holds "historia;stamp" and whose
 * PARSTR holds a run mark built by currentRunMark: "F;attachment;user" on Firebird, or
 * "L;host;boot;pid;start" for a local process. runStateOf splits a mark back into its parts and
 * asks either the server's monitoring table or this computer's /proc whether that run still
 * continues. RemoveAbandonedDrafts walks all notes and deletes each draft whose run is Gone, but
 * only if the row is still as stamped; it drops the note either way. forgetDraft removes a note
 * when its wizard ends.
 */
#include "shell/WizardDrafts.h"

#include "platform/data/Database.h"
#include "platform/data/RowClaim.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace pellar {

namespace {

// Refers to the header's code, so the notes written and the notes read here always share one KOD.
const QString &kDraftKod = kDraftNoteKod;
const QString kServerMark = QStringLiteral("F");
const QString kLocalMark = QStringLiteral("L");
// Wall-clock text: the same on every workstation whatever its time zone.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// An unreadable or missing file yields an empty string, which every caller here treats as "cannot
// tell".
QString readProcFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).trimmed();
}

// Every boot of the computer has its own: a process number after a restart is another process.
QString bootId()
{
    return readProcFile(QStringLiteral("/proc/sys/kernel/random/boot_id"));
}

// The process's start in clock ticks since the boot: a number used again is another process.
QString processStart(qint64 pid)
{
    const QString stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name in the stat line sits in parentheses and may itself hold spaces or ')', so
    // splitting starts after the last ')'. Index 19 of the remaining fields is the start time in
    // ticks; a shorter line gives an empty string.
    const qsizetype name = stat.lastIndexOf(QLatin1Char(')'));
    if (name < 0)
        return {};
    const QStringList fields = stat.mid(name + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return fields.size() > 19 ? fields.at(19) : QString();
}

bool processMissing(qint64 pid)
{
#ifdef Q_OS_UNIX
    // Signal 0 sends nothing and only probes the process. ESRCH means there is no such process,
    // while EPERM (it exists under another user) does not count as missing. Off Unix this is never
    // known, so the local state stays Unknown there.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

struct Note
{
    qint64 id = 0;
    int idZq = 0;
    int historia = 0;
    QDateTime stamp;
    QString mark;
};

QList<Note> readNotes(const QSqlDatabase &db)
{
    SqlQuery q(
        db, QStringLiteral("SELECT IDPAR, PARNUM, OPIS, PARSTR FROM CONF WHERE KOD = :KOD ORDER BY IDPAR"));
    q.setParam(QStringLiteral("KOD"), kDraftKod);
    q.exec();
    QList<Note> notes;
    while (q.next()) {
        Note n;
        n.id = q.int64(QStringLiteral("IDPAR"));
        n.idZq = q.integer(QStringLiteral("PARNUM"));
        const QString opis = q.string(QStringLiteral("OPIS"));
        // OPIS is "historia;stamp": for "7;<stamp text>", section 0 gives 7 and section 1 onward
        // gives the stamp text. Text that does not parse gives 0 or an invalid QDateTime.
        n.historia = opis.section(QLatin1Char(';'), 0, 0).toInt();
        n.stamp = QDateTime::fromString(opis.section(QLatin1Char(';'), 1), kStampFormat);
        n.mark = q.string(QStringLiteral("PARSTR"));
        notes.append(n);
    }
    return notes;
}

void deleteNote(const QSqlDatabase &db, qint64 id)
{
    SqlQuery q(db, QStringLiteral("DELETE FROM CONF WHERE IDPAR = :IDPAR AND KOD = :KOD"));
    q.setParam(QStringLiteral("IDPAR"), id);
    q.setParam(QStringLiteral("KOD"), kDraftKod);
    q.exec();
}

RunState serverRunState(const QSqlDatabase &db, const QStringList &parts)
{
    bool ok = false;
    // A mark without a numeric attachment cannot be checked, so it is Unknown rather than Gone.
    const qint64 attachment = parts.value(1).toLongLong(&ok);
    if (!ok)
        return RunState::Unknown;
    // The monitoring tables show an ordinary user only the attachments of its own name.
    SqlQuery user(db, QStringLiteral("SELECT CURRENT_USER AS U FROM RDB$DATABASE"));
    user.exec();
    const QString me = user.next() ? user.string(QStringLiteral("U")).trimmed() : QString();
    // If this connection's user is neither the maker nor SYSDBA, the maker's attachment would be
    // invisible and would look ended, so the state stays Unknown.
    if (me.compare(parts.value(2).trimmed(), Qt::CaseInsensitive) != 0 &&
        me.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) != 0)
        return RunState::Unknown;
    SqlQuery q(db, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
    q.setParam(QStringLiteral("ID"), attachment);
    // Alive while the attachment still appears; Gone when the count is zero.
    return countOf(q) > 0 ? RunState::Alive : RunState::Gone;
}

RunState localRunState(const QStringList &parts)
{
    // "L;host;boot;pid;start"
    const QString boot = bootId();
    // Only a full five-part mark made on this host can be judged here; a mark from another
    // computer is Unknown.
    if (parts.size() != 5 || boot.isEmpty() || parts.at(2).isEmpty() ||
        parts.at(1) != QSysInfo::machineHostName())
        return RunState::Unknown;
    // A different boot id means the computer has restarted since, so the process is certainly
    // over.
    if (parts.at(2) != boot)
        return RunState::Gone;
    bool ok = false;
    const qint64 pid = parts.at(3).toLongLong(&ok);
    if (!ok || pid <= 0 || parts.at(4).isEmpty())
        return RunState::Unknown;
    const QString start = processStart(pid);
    // A matching start time proves it is the same process; a different one means the pid was
    // reused by another process.
    if (!start.isEmpty())
        return start == parts.at(4) ? RunState::Alive : RunState::Gone;
    // Unreadable is not ended (another user's process where /proc hides them): only "no such
    // process" is.
    return processMissing(pid) ? RunState::Gone : RunState::Unknown;
}

} // namespace

QString processRunMark(qint64 pid)
{
    const QString boot = bootId();
    const QString start = processStart(pid);
    if (boot.isEmpty() || start.isEmpty())
        return {};
    // Empty when /proc cannot be read, which makes noteDraft write no note.
    return QStringList{kLocalMark, QSysInfo::machineHostName(), boot, QString::number(pid), start}.join(
        QLatin1Char(';'));
}

QString currentRunMark(const QSqlDatabase &db)
{
    if (backend(db) == Backend::Firebird) {
        SqlQuery q(db, QStringLiteral("SELECT CURRENT_CONNECTION AS C, CURRENT_USER AS U FROM RDB$DATABASE"));
        q.exec();
        if (!q.next())
            return {};
        return QStringList{kServerMark, QString::number(q.int64(QStringLiteral("C"))),
                           q.string(QStringLiteral("U")).trimmed()}
            .join(QLatin1Char(';'));
    }
    // On a local database the mark names this very process.
    return processRunMark(QCoreApplication::applicationPid());
}

RunState runStateOf(const QSqlDatabase &db, const QString &mark)
{
    const QStringList parts = mark.split(QLatin1Char(';'));
    const bool server = backend(db) == Backend::Firebird;
    // A mark is judged only on the kind of back end that made it; a local mark seen on the server,
    // or the reverse, is Unknown.
    if (server && parts.value(0) == kServerMark)
        return serverRunState(db, parts);
    if (!server && parts.value(0) == kLocalMark)
        return localRunState(parts);
    return RunState::Unknown;
}

void noteDraft(const QSqlDatabase &db, int idZq, int historia, const QDateTime &stamp, QString mark)
{
    if (mark.isEmpty())
        mark = currentRunMark(db);
    if (mark.isEmpty())
        return; // nothing tells this run: the draft stays until its wizard ends
    insertReturningKey(db, QStringLiteral("CONF"), QStringLiteral("IDPAR"),
                       {{QStringLiteral("KOD"), kDraftKod},
                        {QStringLiteral("PARNUM"), idZq},
                        {QStringLiteral("OPIS"),
                         QString::number(historia) + QLatin1Char(';') + stamp.toString(kStampFormat)},
                        {QStringLiteral("PARSTR"), mark}});
}

void forgetDraft(const QSqlDatabase &db, int idZq, int historia)
{
    SqlQuery q(db, QStringLiteral("DELETE FROM CONF WHERE KOD = :KOD AND PARNUM = :ID AND OPIS LIKE :H"));
    q.setParam(QStringLiteral("KOD"), kDraftKod);
    q.setParam(QStringLiteral("ID"), idZq);
    // The ';' right after the number keeps historia 7 from matching the note of 70, since the
    // pattern "7;%" needs the separator in that place.
    q.setParam(QStringLiteral("H"), QString::number(historia) + QStringLiteral(";%"));
    q.exec();
}

int RemoveAbandonedDrafts(const QSqlDatabase &db)
{
    int removed = 0;
    for (const Note &note : readNotes(db)) {
        // Alive and Unknown drafts are both left alone, so only a provably ended maker lets a
        // draft go.
        if (runStateOf(db, note.mark) != RunState::Gone)
            continue;
        ReadRow draft;
        draft.table = QStringLiteral("ZqDOP");
        draft.keys = {{QStringLiteral("ID_Zq"), note.idZq}, {QStringLiteral("HISTORIA"), note.historia}};
        // EDYCJA read as null together with the TSTAMP stamp limits the delete to the draft
        // exactly as its wizard made it.
        draft.read = {{QStringLiteral("EDYCJA"), QVariant()}};
        draft.whenColumn = QStringLiteral("TSTAMP");
        draft.whoColumn = QStringLiteral("OPERATOR");
        draft.stamp.when = note.stamp;
        // Each note gets its own transaction, so a draft's removal and its note's deletion commit
        // together.
        Transaction tx(db);
        try {
            deleteAsRead(db, draft);
            ++removed;
        } catch (const ConcurrentChangeError &) {
            // Completed, changed or removed since it was made: no longer the abandoned draft.
        }
        // The note goes whether or not the draft was deleted, because a changed or vanished draft
        // no longer needs it.
        deleteNote(db, note.id);
        tx.commit();
    }
    return removed;
}

} // namespace pellar
