/*
 * Keeps the headers of a report's versions in the memory table MemSprawozd, the plan entry and the
 * classification views, and reads and writes a report's rows against stamps on the version's
 * header row. Reading the headers records, per version, the header stamp, the stamp the rows were
 * loaded with and the written header values; saves compare with these to skip writes that change
 * nothing and to refuse a version changed, deleted or approved elsewhere. Each save runs in a
 * Transaction, claims the version's stamp through claimVersion and gathers claimed stamps, saved
 * rows and headers, which applyStamps folds into the loaded state. Failures go through
 * reportFailureOf: a lost commit answer is settled by reading the stored stamps back, and a
 * refusal can read the version anew through the reload closure set before the save.
 */
#include "core/dmSprawZq.h"

#include "core/dmSprawZqInternal.h"

#include "core/FamilyStoreSlot.h"
#include "core/ReportRights.h"
#include "core/StampCod.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "shell/UserRights.h"
#include "shell/PeriodHelpers.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

#include <memory>
#include <stdexcept>

namespace pellar {

using namespace storedetail;

// --- unit-level state --------------------------------------------------------------------------

namespace {
// The store made current by makeCurrentReportStore; CurrentReportStore returns it, nullptr until
// one is made.
TdtmSprawZq *g_currentStore = nullptr;
} // namespace

void showStoreError(const QString &text)
{
    showError(text, QStringLiteral("dmSprawZq.module"));
}

namespace detail {
void makeCurrentReportStore(TdtmSprawZq *store)
{
    g_currentStore = store;
}

void forgetCurrentReportStore(TdtmSprawZq *store)
{
    // Only the store that is current clears it, so freeing a store that is no longer current
    // leaves the newer one in place.
    if (g_currentStore == store)
        g_currentStore = nullptr;
}
} // namespace detail

TdtmSprawZq *CurrentReportStore()
{
    return g_currentStore;
}

bool AcquireReportModule()
{
    // The store lives in the family store slot, whose reference count ReportStoreRefCount reports.
    return acquireFamilyStore<TdtmSprawZq>();
}

bool ReleaseReportModule()
{
    return releaseFamilyStore<TdtmSprawZq>();
}

TdtmSprawZq *ReportModule()
{
    return familyStore<TdtmSprawZq>();
}

int ReportStoreRefCount()
{
    return familyStoreSlot<TdtmSprawZq>().refCount();
}

// --- creation ------------------------------------------------------------------------------------

TdtmSprawZq::TdtmSprawZq(QObject *parent) : QObject(parent), m_memSprawozd(QStringLiteral("MemSprawozd"))
{
    // Fields are defined before MemSprawozd is opened at the end of the constructor.
    setObjectName(QStringLiteral("dtmSprawZq"));
    defineHeaderTable();
    definePlanView();
    defineDictionaryViews();
    m_memSprawozd.open();
}

TdtmSprawZq::~TdtmSprawZq() = default;

void TdtmSprawZq::defineHeaderTable()
{
    struct F
    {
        const char *name;
        FieldType type;
        int size;
    };
    // The first 29 bear the names and order of the first 29 columns of ZqSPRAWOZD.
    const F fields[] = {
        {"IDSPRAW", FieldType::Integer, 0},     {"ID_Zq", FieldType::Integer, 0},
        {"ID_Wom", FieldType::Integer, 0},      {"ROK", FieldType::String, 2},
        {"OKRES", FieldType::String, 1},        {"OKRES2", FieldType::Integer, 0},
        {"TYPSPR", FieldType::String, 4},       {"PODTYP", FieldType::Integer, 0},
        {"WERSJA", FieldType::Integer, 0},      {"DATAROZP", FieldType::Date, 0},
        {"DATAZAK", FieldType::Date, 0},        {"DATAWYSLANIA", FieldType::DateTime, 0},
        {"DAT_SKW", FieldType::DateTime, 0},    {"OPERATOR", FieldType::String, 4},
        {"LastModify", FieldType::DateTime, 0}, {"LastPrint", FieldType::DateTime, 0},
        {"NoData", FieldType::String, 1},       {"AutoSum", FieldType::String, 1},
        {"CountB", FieldType::Integer, 0},      {"CountO", FieldType::Integer, 0},
        {"CountI", FieldType::Integer, 0},      {"Aktualne", FieldType::Integer, 0},
        {"Stamp", FieldType::String, 20},       {"ZdarzWysl", FieldType::Integer, 0},
        {"ZdarzImp", FieldType::Integer, 0},    {"Uwagi", FieldType::Memo, 0},
        {"DOPOPR", FieldType::String, 1},       {"KTOPOPR", FieldType::String, 80},
        {"DOKIEDY", FieldType::Date, 0},        {"ZRODLODAN", FieldType::String, 1},
        {"WERPROG", FieldType::String, 20},     {"JESTU", FieldType::String, 1},
        {"ZDOPIS", FieldType::String, 20},
    };
    // Of the 33 fields, the four after the first 29 (ZRODLODAN, WERPROG, JESTU, ZDOPIS) are filled
    // by name in loadHeadersBody, not by position.
    for (const F &f : fields)
        m_memSprawozd.addField(QString::fromLatin1(f.name), f.type, f.size);
    // IDSPRAW stays read-only in memory; loadHeadersBody lifts the lock only while it fills the
    // table.
    m_memSprawozd.setFieldReadOnly(QStringLiteral("IDSPRAW"), true);
}

void TdtmSprawZq::definePlanView()
{
    MemTable &t = m_plan.table();
    t.addField(QStringLiteral("PODTYP"), FieldType::Integer);
    t.addField(QStringLiteral("ID_Wom"), FieldType::Integer);
    t.addField(QStringLiteral("REGON"), FieldType::String, 9);
    t.addField(QStringLiteral("WK"), FieldType::String, 2);
    t.addField(QStringLiteral("PK"), FieldType::String, 2);
    t.addField(QStringLiteral("GK"), FieldType::String, 2);
    t.addField(QStringLiteral("GT"), FieldType::String, 1);
    t.addField(QStringLiteral("PT"), FieldType::String, 1);
    t.addField(QStringLiteral("ROK"), FieldType::String, 2);
    t.addField(QStringLiteral("KWARTAL"), FieldType::String, 1);
    t.addField(QStringLiteral("OKRES2"), FieldType::Integer);
    t.addField(QStringLiteral("DAT_SKW"), FieldType::Date);
    t.addField(QStringLiteral("UWAGI"), FieldType::Memo);
    t.addField(QStringLiteral("TYPSPR"), FieldType::String, 4);
    t.addField(QStringLiteral("DZIAL"), FieldType::String, 3);
    t.addField(QStringLiteral("ROZDZIAL"), FieldType::String, 5);
    t.addField(QStringLiteral("VAL1"), FieldType::String, 16);
    t.addField(QStringLiteral("VAL2"), FieldType::String, 16);
    t.addField(QStringLiteral("VAL3"), FieldType::String, 16);
    t.addField(QStringLiteral("TYMCZ"), FieldType::String, 1);
    // CZBNazwa is a calculated field: computePartName fills it through onCalcFields whenever the
    // plan table calculates its fields.
    FieldDef name;
    name.name = QStringLiteral("CZBNazwa");
    name.type = FieldType::String;
    name.size = 252;
    name.calculated = true;
    t.addField(name);
    t.hooks().onCalcFields = [this](MemTable &plan) { computePartName(plan); };
    m_plan.setSql(kSelectPlan);
}

void TdtmSprawZq::defineDictionaryViews()
{
    // Each dictionary row must be valid on the period end that ReopenQuery binds to :DKON.
    const QString validOnPeriodEnd = QStringLiteral(" WHERE DPOCZ<=:DKON AND DKON>=:DKON");
    m_dzial.setSql(QStringLiteral("SELECT DZIAL,NAZWA,DPOCZ,DKON FROM S_DZIAL") + validOnPeriodEnd +
                   QStringLiteral(" ORDER BY DZIAL"));
    m_rozdz.setSql(QStringLiteral("SELECT DZIAL,ROZDZIAL,NAZWA,DPOCZ,DKON FROM S_ROZDZ") + validOnPeriodEnd +
                   QStringLiteral(" AND DZIAL=:DZIAL ORDER BY ROZDZIAL"));
    m_parD.setSql(QStringLiteral("SELECT PAR,NAZWA,GPW,DPOCZ,DKON FROM S_PARD") + validOnPeriodEnd +
                  QStringLiteral(" AND GPW LIKE :GPW ORDER BY PAR"));
    m_parW.setSql(QStringLiteral("SELECT PAR,NAZWA,GPW,DPOCZ,DKON FROM S_PARW") + validOnPeriodEnd +
                  QStringLiteral(" AND GPW LIKE :GPW ORDER BY PAR"));
    m_parD4.setSql(QStringLiteral("SELECT PAR4,NAZWA FROM S_PARD4 ORDER BY PAR4"));
    m_parW4.setSql(QStringLiteral("SELECT PAR4,NAZWA FROM S_PARW4 ORDER BY PAR4"));

    // Adds a dictionary view's key field; sizes match the codes, three characters for a division,
    // five for a chapter.
    auto addCommon = [](MemTable &t, const QString &key, int keySize) {
        t.addField(key, FieldType::String, keySize);
    };
    addCommon(m_dzial.table(), QStringLiteral("DZIAL"), 3);
    addCommon(m_rozdz.table(), QStringLiteral("DZIAL"), 3);
    addCommon(m_rozdz.table(), QStringLiteral("ROZDZIAL"), 5);
    addCommon(m_parD.table(), QStringLiteral("PAR"), 3);
    addCommon(m_parW.table(), QStringLiteral("PAR"), 3);
    // Fields follow the select's column order: keys, NAZWA, GPW for the paragraph views, then
    // DPOCZ and DKON.
    for (MemQueryView *v : {&m_dzial, &m_rozdz, &m_parD, &m_parW}) {
        v->table().addField(QStringLiteral("NAZWA"), FieldType::String, 252);
        if (v == &m_parD || v == &m_parW)
            v->table().addField(QStringLiteral("GPW"), FieldType::String, 16);
        v->table().addField(QStringLiteral("DPOCZ"), FieldType::Date);
        v->table().addField(QStringLiteral("DKON"), FieldType::Date);
    }
    for (MemQueryView *v : {&m_parD4, &m_parW4}) {
        v->table().addField(QStringLiteral("PAR4"), FieldType::String, 1);
        v->table().addField(QStringLiteral("NAZWA"), FieldType::String, 252);
    }
    // With no division given, "000" is bound before the chapter query opens, so it always runs
    // with a division value.
    m_rozdz.beforeOpen = [](MemQueryView &view) {
        if (view.param(QStringLiteral("DZIAL")).toString().isEmpty())
            view.setParam(QStringLiteral("DZIAL"), QStringLiteral("000"));
    };
}

QSqlDatabase TdtmSprawZq::reportDatabase() const
{
    // A named report connection takes precedence; without one the report database is the import
    // database.
    if (!m_reportConnection.isEmpty())
        return QSqlDatabase::database(m_reportConnection, false);
    return importDatabase();
}

QSqlDatabase TdtmSprawZq::dictionaryDatabase() const
{
    return mainDatabase();
}

// --- helpers -------------------------------------------------------------------------------------

bool TdtmSprawZq::refuseWithoutRight(const QString &option, const QString &message)
{
    // Gives true when the command must stop, false when the caller may go on; either refusal
    // leaves its message in m_lastError.
    try {
        if (hasReportRight(option))
            return false;
    } catch (const DatabaseError &e) {
        // Rights that cannot be read are a database failure: said and logged as one.
        logDatabaseFailure(e);
        m_lastError = e.operatorMessage();
        showError(m_lastError, QStringLiteral("dmSprawZq.failure"));
        return true;
    }
    m_lastError = message;
    showError(message, QStringLiteral("dmSprawZq.rights"));
    return true;
}

QString TdtmSprawZq::failureReason(const std::exception &e)
{
    return failureText(e);
}

void TdtmSprawZq::reportFailure(const QString &what, const QString &detail)
{
    // Example: what "A", detail "B" gives "A\r\nB"; an empty detail gives "A" alone.
    m_lastError = detail.isEmpty() ? what : what + QStringLiteral("\r\n") + detail;
    showError(m_lastError, QStringLiteral("dmSprawZq.failure"));
}

QString approvalText(const QDate &closed)
{
    // An invalid closing date means the date is not known, so the fixed elsewhere phrase is used
    // instead of a date.
    if (!closed.isValid())
        return QStringLiteral("na innym stanowisku");
    return QStringLiteral("dnia %1").arg(closed.toString(QStringLiteral("yyyy-MM-dd")));
}

// The exception's text adds a closing sentence to the notice; m_notice keeps the notice alone for
// the question askAfterRefusal asks.
ApprovedElsewhereError::ApprovedElsewhereError(const QDate &closed, bool here)
    : DatabaseError((here ? kApprovedHereNotice : kApprovedElsewhereNotice).arg(approvalText(closed))
                        + QStringLiteral(" Zmiany nie zostały zapisane."),
                    QStringLiteral("version closed in the database since it was loaded")),
      m_notice((here ? kApprovedHereNotice : kApprovedElsewhereNotice).arg(approvalText(closed))), m_closed(closed)
{
}

// A watch registers itself so noteOutcome reaches it; it must outlive the save it watches, as the
// const locals in the save functions do.
WriteWatch::WriteWatch(TdtmSprawZq *store) : m_store(store)
{
    if (store)
        store->m_watches.append(this);
}

WriteWatch::~WriteWatch()
{
    if (m_store)
        m_store->m_watches.removeOne(this);
}

SaveOutcome TdtmSprawZq::notStored(const SaveOutcome &met) const
{
    // A save that returned false while its watch saw nothing refused is still not stored: it is
    // turned into a failure carrying m_lastError.
    return met.stored() ? SaveOutcome::failed(m_lastError) : met;
}

void TdtmSprawZq::noteOutcome(const SaveOutcome &outcome)
{
    for (WriteWatch *watch : std::as_const(m_watches))
        watch->note(outcome);
}

namespace {
// The server's refusal of a write meeting another's: it names nobody (a stamp found changed does).
const ConcurrentChangeError *unnamedServerConflict(const std::exception &e)
{
    // Only a concurrent change that is not a deletion and has neither a time nor an operator
    // counts as the server's own refusal.
    const auto *change = dynamic_cast<const ConcurrentChangeError *>(&e);
    if (!change || change->deleted() || change->stored().when.isValid() || !change->stored().who.isEmpty())
        return nullptr;
    return change;
}
} // namespace

std::optional<ConcurrentChangeError> TdtmSprawZq::namedConflict(const std::exception &e)
{
    const ConcurrentChangeError *change = unnamedServerConflict(e);
    if (!change)
        return std::nullopt;
    const QString key = QStringLiteral("IDSPRAW");
    // The current header gives the IDSPRAW whose versions are read; without one the conflict stays
    // as thrown.
    if (!m_memSprawozd.isActive() || m_memSprawozd.isEmpty())
        return std::nullopt;
    try {
        SqlQuery q(reportDatabase(), kSelectVersionsOfReport);
        q.setParam(key, m_memSprawozd.fieldByName(key).asInteger());
        q.exec();
        bool found = false;
        RecordStamp newest;
        // The newest LASTMODIFY wins: versions stamped 10:00 by one operator and 11:00 by another
        // name the second; no rows at all makes the error a deletion.
        while (q.next()) {
            found = true;
            const QDateTime when = q.dateTime(QStringLiteral("LASTMODIFY"));
            if (!newest.when.isValid() || when > newest.when)
                newest = RecordStamp{when, q.string(QStringLiteral("OPERATOR"))};
        }
        return ConcurrentChangeError(newest, !found, change->driverText());
    } catch (const DatabaseError &) {
        return std::nullopt; // said as the server gave it
    }
}

// True only for the server's unnamed refusal, outside any open transaction, of a version whose
// stored stamp still equals the one loaded; saveOnceMoreAfterResults then tries once more.
bool TdtmSprawZq::metOnlyResults(const std::exception &e, int idSpraw)
{
    // Only the server's refusal; a stamp found changed is a refusal as ever.
    if (!unnamedServerConflict(e))
        return false;
    // Inside an open transaction a retry cannot stand on its own, and a version never loaded has
    // no stamp to compare.
    if (Transaction::isActive(reportDatabase()) || !m_loadedStamps.contains(idSpraw))
        return false;
    bool found = false;
    const RecordStamp stored = readStamp(reportDatabase(), versionRow(idSpraw), &found);
    return found && sameStamp(stored.when, m_loadedStamps.value(idSpraw));
}

bool TdtmSprawZq::saveOnceMoreAfterResults(int idSpraw, const std::function<bool()> &body)
{
    try {
        return body();
    } catch (const ConcurrentChangeError &e) {
        if (!metOnlyResults(e, idSpraw))
            throw;
    }
    // The second attempt runs once; whatever it throws goes to the caller.
    dropAttempt();
    return body();
}

void TdtmSprawZq::keepIfUncertain(const std::exception &e)
{
    // Only a lost commit answer is kept: the claimed stamps, saved rows and headers move to
    // m_uncertain so settleUncertainSave can later tell from the stored stamps whether the commit
    // went through.
    if (!dynamic_cast<const CommitOutcomeUnknown *>(&e))
        return;
    for (auto it = m_claimed.cbegin(); it != m_claimed.cend(); ++it)
        m_uncertain.stamps.insert(it.key(), it.value());
    m_uncertain.rows += m_savedRows;
    for (auto it = m_savedHeaders.cbegin(); it != m_savedHeaders.cend(); ++it)
        m_uncertain.headers.insert(it.key(), it.value());
}

std::optional<bool> TdtmSprawZq::settleUncertainSave()
{
    // Nothing pending: the state is cleared and the outcome stays unknown.
    if (m_uncertain.stamps.isEmpty()) {
        m_uncertain = {};
        return std::nullopt;
    }
    bool stored = true;
    try {
        // Stored only when every pending version holds the very stamp written, time and operator
        // alike; one mismatch makes the whole save not stored.
        for (auto it = m_uncertain.stamps.cbegin(); it != m_uncertain.stamps.cend(); ++it) {
            const RecordStamp found = readStamp(reportDatabase(), versionRow(it.key()));
            // The stamp this window wrote: no other writer can have written the same one.
            stored = stored && sameStamp(found.when, it.value().when) &&
                     found.who.trimmed() == it.value().who.trimmed();
        }
    } catch (const DatabaseError &) {
        // m_uncertain is kept, so a later call can try again.
        return std::nullopt; // the server is still away
    }
    // The pending state is cleared before it is applied, and applied only when the save is found
    // stored.
    const UncertainSave save = std::exchange(m_uncertain, {});
    if (stored)
        applyStamps(save.stamps, save.rows, save.headers);
    return stored;
}

bool TdtmSprawZq::reportFailureOf(const std::exception &e, const QString &what, const QString &detail)
{
    // The reload closure is taken out and cleared, so it serves only this one failure.
    std::function<void()> reload = std::move(m_reloadAfterConflict);
    m_reloadAfterConflict = {};
    if (dynamic_cast<const CommitOutcomeUnknown *>(&e)) {
        // The line broke while the commit was on its way: what is stored tells what happened.
        const std::optional<bool> stored = settleUncertainSave();
        // Found stored: the save counts as done, with a warning and true.
        if (stored && *stored) {
            m_lastError.clear();
            showWarning(kCommitAnswerLostSaved, QStringLiteral("dmSprawZq.commitLost"));
            return true;
        }
        // An approval or a correction is named as one: whether it was made is what is not known.
        const QString unknown = what == kCloseFailed || what == kApprovalRefused ? kApprovalOutcomeUnknown
                                : what == kCorrectionFailed ? kCorrectionOutcomeUnknown
                                                            : kCommitOutcomeUnknown;
        // A nullopt means the stamps could not be read: the outcome is Unknown and counted; found
        // not stored, the failure is reported as an ordinary one.
        if (!stored)
            ++m_unknownOutcomes;
        m_lastError = stored ? what + QStringLiteral("\r\n") + detail : unknown + QStringLiteral("\r\n") + detail;
        showError(m_lastError, QStringLiteral("dmSprawZq.commitLost"));
        SaveOutcome outcome = SaveOutcome::failed(detail);
        if (!stored)
            outcome.state = SaveOutcome::State::Unknown;
        noteOutcome(outcome);
        return false;
    }
    const auto *approved = dynamic_cast<const ApprovedElsewhereError *>(&e);
    const auto *changed = dynamic_cast<const ConcurrentChangeError *>(&e);
    SaveOutcome outcome;
    outcome.state = SaveOutcome::State::Refused;
    if (approved) {
        outcome.by = SaveOutcome::By::Approved;
        outcome.when = approved->closed().startOfDay();
    } else if (changed) {
        outcome.by = changed->deleted() ? SaveOutcome::By::Deleted : SaveOutcome::By::Changed;
        outcome.who = changed->stored().who;
        outcome.when = changed->stored().when;
    }
    // Only an approval, or a concurrent change with a reload closure, reaches the question; any
    // other failure is reported and noted, a concurrent change keeping its Refused outcome with
    // who and when.
    if (!approved && (!changed || !reload)) {
        reportFailure(what, detail);
        if (!changed)
            outcome = SaveOutcome::failed(detail);
        noteOutcome(outcome);
        return false;
    }
    // Whether something is typed decides the question's wording and, for an approval, whether
    // closing is the answer to a refusal.
    const bool typed = hasUnsavedChanges();
    const QString notice = approved ? approved->notice() : concurrentChangeNotice(changed->stored(), changed->deleted());
    const bool readAnew = askAfterRefusal(what, detail, notice, typed,
                                          approved ? kReloadAfterApproval : kReloadAfterConcurrentChange);
    outcome.reason = m_lastError;
    if (approved) {
        // The form reads the approved report anew, or closes without saving what was typed;
        // nothing more is written either way.
        outcome.answer = readAnew ? AfterRefusal::ReadAnew : typed ? AfterRefusal::Close : AfterRefusal::Stay;
    } else if (readAnew) {
        reload();
        // The window shows what was read, with nothing of its own left to save; a report that
        // no longer exists and was not started anew leaves it nothing to show.
        outcome.answer = std::exchange(m_reportGone, false) ? AfterRefusal::Close : AfterRefusal::ReadAnew;
    }
    noteOutcome(outcome);
    return false;
}

bool TdtmSprawZq::askAfterRefusal(const QString &what, const QString &detail, const QString &notice, bool typed,
                                  const QString &lossQuestion)
{
    // Who wrote the version first (or deleted or approved it), and whether to read it anew. Only
    // a window with something typed is told that the command failed and its changes would be lost.
    QString question;
    // Only with something typed is the loss of changes asked about; otherwise the operator is only
    // asked whether to read anew.
    if (typed) {
        m_lastError = what + QStringLiteral("\r\n") + detail;
        question = m_lastError + QStringLiteral("\r\n") + lossQuestion;
    } else {
        // A save that had nothing to write did not fail: the command it served was refused.
        m_lastError = what == kSaveFailed || what == kHeadersFailed ? notice : what + QStringLiteral("\r\n") + notice;
        question = m_lastError + QStringLiteral("\r\n") + kReadAnewQuestion;
    }
    return askYesNo(question, QStringLiteral("dmSprawZq.concurrentChange"));
}

void TdtmSprawZq::claimVersion(int idSpraw)
{
    // An approval elsewhere is refused before any stamp is written.
    refuseApprovedElsewhere(idSpraw);
    // A save of this window whose commit answer was lost: its stamp, if stored, is ours.
    if (m_uncertain.stamps.contains(idSpraw))
        settleUncertainSave();
    RecordStamp loaded;
    // A version claimed earlier in the same save compares with the stamp just written, so a second
    // write in one save does not meet itself as a conflict.
    if (m_claimed.contains(idSpraw)) {
        loaded = m_claimed.value(idSpraw);
    } else {
        // A version no window loaded (an import, a batch) is stamped without a check.
        if (!m_loadedStamps.contains(idSpraw)) {
            m_claimed.insert(idSpraw, stampRow(reportDatabase(), versionRow(idSpraw), QDateTime(), ActiveUserId()));
            return;
        }
        loaded.when = m_loadedStamps.value(idSpraw);
    }
    // The claim compares with the stamp the rows were loaded with, and m_claimed keeps the new
    // stamp for applyStamps.
    m_claimed.insert(idSpraw, claimStampedRow(reportDatabase(), versionRow(idSpraw), loaded, ActiveUserId()));
}

void TdtmSprawZq::refuseUnstartedVersion(int idSpraw)
{
    SqlQuery q(reportDatabase(), QStringLiteral("SELECT WERSJA FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW"));
    q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    q.exec();
    // No header row, or a negative WERSJA (a planned entry), counts as a deleted version.
    if (!q.next() || q.integer(QStringLiteral("WERSJA")) < 0)
        throw ConcurrentChangeError(RecordStamp{}, true);
}

void TdtmSprawZq::refuseApprovedElsewhere(int idSpraw)
{
    // The version this window holds open was approved elsewhere meanwhile: nothing of it is
    // written, and the operator is told when it was approved (the approval keeps no operator).
    // This window's own approval whose commit answer was lost, found stored, is told as its own.
    if (openInMemory(idSpraw) && isClosedInDatabase(idSpraw)) {
        // Own is true only when this window's pending save settles as stored.
        const bool own = m_uncertain.stamps.contains(idSpraw) && settleUncertainSave().value_or(false);
        throw ApprovedElsewhereError(storedClosingDate(idSpraw), own);
    }
}

bool TdtmSprawZq::openInMemory(int idSpraw)
{
    const QString key = QStringLiteral("IDSPRAW");
    if (m_memSprawozd.lookup(key, {idSpraw}, key).isNull())
        return false;
    const QDate closed = m_memSprawozd.lookup(key, {idSpraw}, QStringLiteral("DATAZAK")).toDate();
    // The version must be in memory; a DATAZAK that is invalid or not after kOpenLimit counts as
    // open, the same test used across the file.
    return !closed.isValid() || closed <= kOpenLimit;
}

void TdtmSprawZq::applyClaimedStamps()
{
    m_reloadAfterConflict = {};
    applyStamps(std::exchange(m_claimed, {}), std::exchange(m_savedRows, {}), std::exchange(m_savedHeaders, {}));
}

void TdtmSprawZq::applyStamps(const QHash<int, RecordStamp> &claimed, const QList<int> &rows,
                              const QHash<int, QVariantList> &headers)
{
    // What was written is what the database now holds: the next save compares with it.
    for (int id : rows) {
        // Only the digests of the version whose rows are held are renewed.
        if (m_loadedRows.idSpraw != id)
            continue;
        for (auto &[table, digest] : m_loadedRows.digests)
            digest = writtenDigest(*table);
    }
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        m_loadedHeaders.insert(it.key(), it.value());
    // Without claimed stamps the memory headers keep their stamps.
    if (claimed.isEmpty())
        return;
    for (auto it = claimed.cbegin(); it != claimed.cend(); ++it) {
        m_loadedStamps.insert(it.key(), it.value().when);
        m_headerStamps.insert(it.key(), it.value().when);
    }
    MemTable &m = m_memSprawozd;
    if (!m.isActive() || m.isEmpty())
        return;
    // The bookmark keeps the current version current while the claimed headers are located and
    // edited.
    ControlsDisabler quiet(m);
    const MemTable::Bookmark place = m.bookmark();
    for (auto it = claimed.cbegin(); it != claimed.cend(); ++it) {
        if (!m.locate(QStringLiteral("IDSPRAW"), it.key()))
            continue;
        m.edit();
        // The header in memory shows the stamp just written, so the next comparison uses it.
        m.fieldByName(QStringLiteral("LastModify")).setValue(it.value().when);
        m.fieldByName(QStringLiteral("OPERATOR")).setValue(nullIfEmpty(it.value().who));
        m.post();
    }
    m.gotoBookmark(place);
}

void TdtmSprawZq::reloadVersion(const QString &kind, int idSpraw, const PeriodKey &key)
{
    // Cleared first: only the start-anew path below can set it.
    m_reportGone = false;
    // A negative count means the headers could not be read; the window keeps what it showed.
    if (LoadReportHeadersFor(kind, key) < 0)
        return;
    // The version shown, or the newest when it is no longer stored.
    if (idSpraw <= 0 || !m_memSprawozd.locate(QStringLiteral("IDSPRAW"), idSpraw))
        m_memSprawozd.last();
    // Only a planned entry left: every version was deleted elsewhere. Said, and what opening
    // offers is offered (starting the report anew); else the window has nothing to show.
    if (m_memSprawozd.isEmpty() || m_memSprawozd.fieldByName(QStringLiteral("WERSJA")).asInteger() < 0) {
        showWarning(kReportNoLongerExists, QStringLiteral("dmSprawZq.reportGone"));
        // Started, the report has been read as an opening reads it.
        m_reportGone = !m_startAnew || !m_startAnew() || m_memSprawozd.isEmpty() ||
                       m_memSprawozd.fieldByName(QStringLiteral("WERSJA")).asInteger() < 0;
        return;
    }
    if (!HandlesKind(kind))
        return;
    // A window showing an approved version holds its tables read-only: a reading fills them all the same.
    QList<std::pair<MemTable *, bool>> kept;
    for (MemTable *t : std::as_const(m_sources)) {
        kept.append({t, t->isReadOnly()});
        t->setReadOnly(false);
    }
    LoadCurrentReport(kind);
    for (const auto &[t, readOnly] : kept)
        t->setReadOnly(readOnly);
}

TdtmSprawZq::UnitIdentity TdtmSprawZq::readUnitIdentity(const PeriodKey &key)
{
    SqlQuery q(reportDatabase(), kSelectUnitIdentity);
    bindPeriodKey(q, key);
    q.exec();
    UnitIdentity u;
    // No unit row leaves found false and every code empty; saveRows then binds them as nulls.
    if (!q.next())
        return u;
    u.found = true;
    u.REGON = q.string(QStringLiteral("REGON"));
    u.WK = q.string(QStringLiteral("WK"));
    u.PK = q.string(QStringLiteral("PK"));
    u.GK = q.string(QStringLiteral("GK"));
    u.GT = q.string(QStringLiteral("GT"));
    u.PT = q.string(QStringLiteral("PT"));
    u.REGON_2 = q.string(QStringLiteral("REGON_2"));
    u.TYP_Zq = q.string(QStringLiteral("TYP_Zq"));
    return u;
}

QDate TdtmSprawZq::readHeaderReportDate(int idSpraw)
{
    SqlQuery q(reportDatabase(), kSelectReportDate);
    q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    q.exec();
    // An absent row or a null date gives an invalid date, which saveRows binds as null.
    if (!q.next() || q.isNull(QStringLiteral("DAT_SKW")))
        return {};
    return q.dateTime(QStringLiteral("DAT_SKW")).date();
}

void TdtmSprawZq::addRowToControlSum(MemTable &table, int firstField)
{
    // Adds every non-null, non-calculated amount field from firstField onward to m_sumaKontrolna.
    for (int i = firstField; i < table.fieldCount(); ++i) {
        if (!isAmountField(table.fieldDef(i)) || table.fieldDef(i).calculated)
            continue;
        MemField f = table.field(i);
        if (!f.isNull())
            m_sumaKontrolna += f.asMoney();
    }
}

QDate TdtmSprawZq::storedClosingDate(int idSpraw)
{
    SqlQuery q(reportDatabase(), kSelectClosingDate);
    q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    q.exec();
    // No header row gives an invalid date.
    return q.next() ? dateValue(q, QStringLiteral("DATAZAK")) : QDate();
}

bool TdtmSprawZq::isClosedInDatabase(int idSpraw)
{
    SqlQuery q(reportDatabase(), kSelectClosingDate);
    q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    q.exec();
    int rows = 0;
    QDate closed;
    while (q.next()) {
        ++rows;
        closed = dateValue(q, QStringLiteral("DATAZAK"));
    }
    // Closed only with exactly one row and a closing date after kOpenLimit; no row or several rows
    // read as not closed.
    return rows == 1 && closed.isValid() && closed > kOpenLimit;
}

// --- family operations ---------------------------------------------------------------------------

bool TdtmSprawZq::LoadReport(const QString &kind, int idSpraw)
{
    Q_UNUSED(kind);
    Q_UNUSED(idSpraw);
    // This store holds no rows: loading is refused with a warning and false.
    qWarning("TdtmSprawZq::LoadReport called on a store without report rows");
    return false;
}

bool TdtmSprawZq::SaveReportRows(const SaveTarget &target)
{
    Q_UNUSED(target);
    // The message is what saveReportBody carries in its StoreFailure when this returns false.
    m_lastError = QStringLiteral("Ten moduł nie zapisuje danych sprawozdań.");
    return false;
}

bool TdtmSprawZq::OpenChapters(const QString &kind)
{
    Q_UNUSED(kind);
    return false;
}

MemTable *TdtmSprawZq::SourceOfKind(const QString &kind)
{
    // Examples: "D" gives "SrcD2", "RB30" gives "SrcRB30", "PRBZ" becomes "SrcPRBZE"; a name not
    // in m_sources gives nullptr.
    QString name =
        kind.size() == 1 ? QStringLiteral("Src") + kind + QStringLiteral("2") : QStringLiteral("Src") + kind;
    if (name == QLatin1String("SrcPRBZ"))
        name = QStringLiteral("SrcPRBZE");
    return m_sources.value(name, nullptr);
}

namespace {
// The header columns a save writes (kUpdateHeader and kUpdateHeaderCounters), by the memory
// fields that hold them.
const char *const kWrittenHeaderFields[] = {"WERSJA", "DAT_SKW", "NoData",  "AutoSum", "CountB",   "CountO",
                                            "CountI", "Uwagi",   "DOPOPR",  "KTOPOPR", "DOKIEDY", "Aktualne"};
// Indices into kWrittenHeaderFields: DAT_SKW, NoData, and the three counters CountB, CountO,
// CountI starting at 4.
constexpr int kReportDateIndex = 1;
constexpr int kNoDataIndex = 2;
constexpr int kFirstCounterIndex = 4;
constexpr int kCounterCount = 3;
} // namespace

void TdtmSprawZq::noteRowsRead(int idSpraw, bool whole)
{
    // Records which version the rows came from and whether wholly; the rows' loaded stamp becomes
    // the header stamp read with them.
    m_rowsReadFrom = idSpraw;
    m_rowsReadWhole = whole;
    const auto read = m_headerStamps.constFind(idSpraw);
    if (read != m_headerStamps.cend())
        m_loadedStamps.insert(idSpraw, *read);
}

bool TdtmSprawZq::RowsReadWhole()
{
    // False only when the rows were read partly and the current header is that same version.
    if (m_rowsReadWhole || m_memSprawozd.isEmpty())
        return true;
    return m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger() != m_rowsReadFrom;
}

void TdtmSprawZq::rememberLoadedRows(int idSpraw, const QList<MemTable *> &tables)
{
    // The previous version's digests are dropped as a whole.
    m_loadedRows = {};
    m_loadedRows.idSpraw = idSpraw;
    for (MemTable *t : tables)
        m_loadedRows.digests.append({t, writtenDigest(*t)});
}

bool TdtmSprawZq::comparesField(const MemTable &table, const FieldDef &field) const
{
    Q_UNUSED(table);
    // Calculated and read-only fields and the memory-only JESTU are left out, so only what a save
    // writes is compared.
    return !field.calculated && !field.readOnly && field.name.compare(QLatin1String("JESTU"), Qt::CaseInsensitive) != 0;
}

QByteArray TdtmSprawZq::writtenDigest(const MemTable &table) const
{
    QList<int> fields;
    for (int i = 0; i < table.fieldCount(); ++i) {
        if (comparesField(table, table.fieldDef(i)))
            fields.append(i);
    }
    return table.contentDigest(fields);
}

bool TdtmSprawZq::rowsUnchangedSinceLoad(int idSpraw) const
{
    // A version not remembered always counts as changed.
    if (idSpraw <= 0 || m_loadedRows.idSpraw != idSpraw || m_loadedRows.digests.isEmpty())
        return false;
    for (const auto &[table, digest] : m_loadedRows.digests) {
        // A table still in edit counts as changed even with an equal digest.
        if (table->isEditing() || writtenDigest(*table) != digest)
            return false;
    }
    return true;
}

bool TdtmSprawZq::hasUnsavedChanges()
{
    MemTable &m = m_memSprawozd;
    // No header means nothing unsaved.
    if (!m.isActive() || m.isEmpty())
        return false;
    if (m.isEditing())
        return true;
    const int id = m.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    const QDate closed = m.fieldByName(QStringLiteral("DATAZAK")).asDate();
    const auto loaded = m_loadedHeaders.constFind(id);
    // A version whose header values were never recorded counts as changed.
    if (loaded == m_loadedHeaders.cend())
        return true;
    // NODATA is worked out from the rows, not typed.
    QVariantList values = writtenHeaderValues();
    // The stored NoData is taken over, so its recomputation alone never counts as a change.
    values[kNoDataIndex] = loaded->at(kNoDataIndex);
    if (values != *loaded)
        return true;
    // A closed version's rows are never written; rows of another version are not this one's.
    if ((closed.isValid() && closed > kOpenLimit) || m_loadedRows.idSpraw != id)
        return false;
    return !rowsUnchangedSinceLoad(id);
}

bool TdtmSprawZq::saveReportBody(const SaveTarget &target)
{
    // Rows read only partly are never written, since writing them would replace every stored row.
    if (!m_rowsReadWhole)
        throw StoreFailure(kRowsNotReadWhole);
    if (ResetsControlSum())
        resetControlSum();
    // Rows as they were read: nothing to write, nor to stamp. A final save writes them anyway,
    // its control sum is made of what it writes.
    if (!target.final && rowsUnchangedSinceLoad(target.IDSPRAW))
        return true;
    refuseApprovedElsewhere(target.IDSPRAW);
    // A version closed in the database writes nothing and gives false; the check above throws only
    // for one this window held open.
    if (isClosedInDatabase(target.IDSPRAW))
        return false;
    // The stamp and the rows commit together, on tx, only after both succeed.
    Transaction tx(reportDatabase());
    // Rows go only under a started version: a planned entry (the report deleted elsewhere and
    // planned anew) holds none.
    refuseUnstartedVersion(target.IDSPRAW);
    claimVersion(target.IDSPRAW);
    // Recorded for applyStamps, or for keepIfUncertain when the commit answer is lost.
    m_savedRows.append(target.IDSPRAW);
    m_lastError.clear();
    bool written = false;
    try {
        written = SaveReportRows(target);
    } catch (...) {
        // A failed write leaves no partial control sum behind when this store resets it.
        if (ResetsControlSum())
            resetControlSum();
        throw;
    }
    if (!written) {
        if (ResetsControlSum())
            resetControlSum();
        // A false without an exception becomes a StoreFailure, so tx is never committed.
        throw StoreFailure(m_lastError);
    }
    tx.commit();
    return true;
}

bool TdtmSprawZq::SaveReport(const QString &kind, int idSpraw, const PeriodKey &key, bool final)
{
    if (ResetsControlSum())
        resetControlSum();
    // The kind is tested before the right, so a foreign kind gives no rights message.
    if (!HandlesKind(kind))
        return false; // a kind of another store: nothing is written
    if (refuseWithoutRight(kRightModify, kNoRightModify))
        return false;
    // The closure captures by value; reportFailureOf calls it only when the operator chooses to
    // read anew.
    setReloadAfterConflict([this, kind, idSpraw, key] { reloadVersion(kind, idSpraw, key); });
    return guarded(kSaveFailed, false, [&] {
        // A server refusal that saveOnceMoreAfterResults accepts leads to one repeat of the whole
        // body.
        return saveOnceMoreAfterResults(idSpraw, [&] {
            return saveReportBody(SaveTarget{kind, idSpraw, key, final});
        });
    });
}

// --- headers -------------------------------------------------------------------------------------

int TdtmSprawZq::LoadReportHeaders(const QString &kind)
{
    const ReportContext c = currentReportContext();
    return LoadReportHeadersFor(kind, c.key());
}

int TdtmSprawZq::loadHeadersBody(const QString &kind, const PeriodKey &key)
{
    // The subtype comes from the plan entry: -1 when no plan is open for this kind.
    const int subtype = CurrentSubtype(kind);
    ControlsDisabler quiet(m_memSprawozd);
    struct KeyWritable
    {
        MemTable &t;
        // The key is writable while the headers are filled; the destructor restores the lock on
        // every exit, a throw included.
        explicit KeyWritable(MemTable &table) : t(table)
        {
            t.setFieldReadOnly(QStringLiteral("IDSPRAW"), false);
        }
        ~KeyWritable() { t.setFieldReadOnly(QStringLiteral("IDSPRAW"), true); }
    } writable(m_memSprawozd);
    auto openHeaders = [&](SqlQuery &q) {
        bindPeriodKey(q, key);
        q.setParam(QStringLiteral("TYPSPR"), kind);
        q.setParam(QStringLiteral("PODTYP"), subtype);
        q.exec();
    };
    // Read before the list is emptied: a server that does not answer leaves the versions shown.
    auto q = std::make_unique<SqlQuery>(reportDatabase(), kSelectHeaders);
    openHeaders(*q);
    bool hasRow = q->next();
    if (!hasRow) {
        // No version stored: createReportVersionBody is called with -1 and the headers are read
        // again.
        createReportVersionBody(kind, key, -1, false);
        // A fresh query: the server keeps a prepared statement in the transaction it began in.
        q = std::make_unique<SqlQuery>(reportDatabase(), kSelectHeaders);
        openHeaders(*q);
        hasRow = q->next();
    }
    // The memory table is opened when needed and a pending edit is cancelled before it is emptied.
    if (!m_memSprawozd.isActive())
        m_memSprawozd.open();
    if (m_memSprawozd.isEditing())
        m_memSprawozd.cancel();
    m_memSprawozd.emptyTable();
    int rows = 0;
    for (; hasRow; hasRow = q->next()) {
        m_memSprawozd.append();
        try {
            // The first 29 fields bear the names of the table's leading columns.
            for (int i = 0; i < 29; ++i)
                m_memSprawozd.field(i).setValue(q->value(m_memSprawozd.fieldDef(i).name));
            const QString source = q->string(QStringLiteral("ZRODLODAN"));
            m_memSprawozd.fieldByName(QStringLiteral("ZRODLODAN")).setValue(nullIfEmpty(source));
            m_memSprawozd.fieldByName(QStringLiteral("WERPROG"))
                .setValue(nullIfEmpty(q->string(QStringLiteral("WERPROG"))));
            // JESTU holds "U" for a version with a remark, else null.
            const bool remark = !q->string(QStringLiteral("UWAGI")).isEmpty();
            m_memSprawozd.fieldByName(QStringLiteral("JESTU"))
                .setValue(remark ? QStringLiteral("U") : QVariant());
            m_memSprawozd.fieldByName(QStringLiteral("ZDOPIS")).setValue(nullIfEmpty(DataSourceText(source)));
            m_memSprawozd.post();
            const int id = q->value(QStringLiteral("IDSPRAW")).toInt();
            const QDateTime stamp = m_memSprawozd.fieldByName(QStringLiteral("LastModify")).asDateTime();
            m_headerStamps.insert(id, stamp);
            // The rows in memory keep the stamp they were read with, until they are read anew.
            if (id != m_rowsReadFrom || !m_loadedStamps.contains(id))
                m_loadedStamps.insert(id, stamp);
            // The values recorded are those posted in memory, which hasUnsavedChanges and the
            // header save compare against.
            m_loadedHeaders.insert(id, writtenHeaderValues());
        } catch (...) {
            // The half-filled append is cancelled before the error goes on, so no partial header
            // stays in the table.
            m_memSprawozd.cancel();
            throw;
        }
        ++rows;
    }
    // The latest version is the one in work.
    m_memSprawozd.last();
    return rows;
}

int TdtmSprawZq::LoadReportHeadersFor(const QString &kind, const PeriodKey &key)
{
    // -1 when the reading fails.
    return guarded(kLoadHeadersFailed, -1, [&] { return loadHeadersBody(kind, key); });
}


QVariantList TdtmSprawZq::writtenHeaderValues()
{
    QVariantList values;
    // Values follow kWrittenHeaderFields, so the index constants apply to the list.
    for (const char *name : kWrittenHeaderFields)
        values << m_memSprawozd.fieldByName(QString::fromLatin1(name)).value();
    return values;
}

void TdtmSprawZq::saveReportHeadersBody(bool mendNoData)
{
    // Only the version in work is written, and only when its header differs from what was
    // read: one merely viewed is never written nor stamped. An approved version's header is
    // written too (its label: remarks, the correction request); its rows never are.
    MemTable &m = m_memSprawozd;
    m.checkBrowseMode();
    // No header: nothing to write.
    if (m.isEmpty())
        return;
    const int id = m.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    const int version = m.fieldByName(QStringLiteral("WERSJA")).asInteger();
    const QDate closed = m.fieldByName(QStringLiteral("DATAZAK")).asDate();
    // A planned entry is never written.
    if (version < 0)
        return;
    const bool open = !closed.isValid() || closed <= kOpenLimit;
    const QVariantList values = writtenHeaderValues();
    const auto loaded = m_loadedHeaders.constFind(id);
    if (loaded != m_loadedHeaders.cend()) {
        // Unchanged since read: nothing is written or stamped.
        if (*loaded == values)
            return;
        // NODATA recomputed from rows nobody changed: a stored flag that disagreed with them is
        // mended by a save that writes anyway, never by a mere look at the report.
        QVariantList withStoredFlag = values;
        withStoredFlag[kNoDataIndex] = loaded->at(kNoDataIndex);
        // Example: only NoData differs and no mending is asked: nothing is written.
        if (withStoredFlag == *loaded && !mendNoData)
            return;
    }
    const QSqlDatabase db = reportDatabase();
    Transaction tx(db);
    if (version == 0 && m.recordCount() == 1) {
        SqlQuery p(db, kUpdatePointerVersion);
        p.setParam(QStringLiteral("WERSJA"), 0);
        p.setParam(QStringLiteral("IDSPRAW"), id);
        p.exec();
    }
    // The error counters are a check's results, written by checks, possibly another
    // workstation's since this window read them: a header save writes them only when the window
    // itself holds others than it read.
    const bool ownCounters = loaded == m_loadedHeaders.cend() ||
                             values.mid(kFirstCounterIndex, kCounterCount) !=
                                 loaded->mid(kFirstCounterIndex, kCounterCount);
    SqlQuery u(db, kUpdateHeader);
    SqlQuery counters(db, kUpdateHeaderCounters);
    for (int i = 0; i < values.size(); ++i) {
        // The counters go to their own statement; DAT_SKW passes through reportDateParam;
        // parameter names are the field names in upper case.
        const bool counter = i >= kFirstCounterIndex && i < kFirstCounterIndex + kCounterCount;
        (counter ? counters : u)
            .setParam(QString::fromLatin1(kWrittenHeaderFields[i]).toUpper(),
                      i == kReportDateIndex ? reportDateParam(values.at(i)) : values.at(i));
    }
    u.setParam(QStringLiteral("IDSPRAW"), id);
    counters.setParam(QStringLiteral("IDSPRAW"), id);
    // The claim comes before the writes and inside tx, so a refused claim writes nothing.
    claimVersion(id);
    u.exec();
    if (ownCounters)
        counters.exec();
    // The rows carry the header's report date.
    if (open && (loaded == m_loadedHeaders.cend() || loaded->at(kReportDateIndex) != values.at(kReportDateIndex)))
        redateRows(id);
    tx.commit();
    // Kept after the commit for applyStamps, or for keepIfUncertain when the answer is lost.
    m_savedHeaders.insert(id, values);
}

void TdtmSprawZq::redateRows(int idSpraw)
{
    const QString kind = m_memSprawozd.fieldByName(QStringLiteral("TYPSPR")).asString();
    // Rows changed in memory are written by the save that checks them; rows not read are not known.
    if (!HandlesKind(kind) || !m_rowsReadWhole || m_rowsReadFrom != idSpraw || !rowsUnchangedSinceLoad(idSpraw))
        return;
    // Not a save of its own: the control sum of an approval's final save stands.
    const Money sum = m_sumaKontrolna;
    m_lastError.clear();
    const bool written = SaveReportRows(SaveTarget{kind, idSpraw, currentReportContext().key(), false});
    m_sumaKontrolna = sum;
    if (!written)
        throw StoreFailure(m_lastError);
    // Recorded so applyStamps renews the digests of the rows just rewritten.
    m_savedRows.append(idSpraw);
}

SaveOutcome TdtmSprawZq::SaveReportHeaders(bool mendNoData)
{
    if (refuseWithoutRight(kRightModify, kNoRightModify))
        return SaveOutcome::failed(kNoRightModify);
    // The reload closure needs a current header to name the version.
    if (!m_memSprawozd.isEmpty())
        setReloadOfCurrent(m_memSprawozd.fieldByName(QStringLiteral("TYPSPR")).asString());
    const WriteWatch watch(this);
    // 0 stands for no header; saveOnceMoreAfterResults then finds no loaded stamp and never
    // retries.
    const int current =
        m_memSprawozd.isEmpty() ? 0 : m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    const bool saved = guarded(kHeadersFailed, false, [&] {
        return saveOnceMoreAfterResults(current, [&] {
            saveReportHeadersBody(mendNoData);
            return true;
        });
    });
    // Saved gives an empty outcome; otherwise what the watch noted, never taken for stored.
    return saved ? SaveOutcome{} : notStored(watch.outcome());
}

void TdtmSprawZq::setReloadOfCurrent(const QString &kind)
{
    const int current = m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    const PeriodKey key = currentReportContext().key();
    setReloadAfterConflict([this, kind, current, key] { reloadVersion(kind, current, key); });
}

bool TdtmSprawZq::SaveHeadersBeforeCheck(const QString &kind)
{
    if (refuseWithoutRight(kRightModify, kNoRightModify))
        return false;
    if (m_memSprawozd.isEmpty())
        return false;
    setReloadOfCurrent(kind);
    return guarded(kSaveFailed, false, [&] {
        Transaction tx(reportDatabase());
        // The check writes its results afterwards: the NoData flag is mended here as a save that
        // writes anyway.
        saveReportHeadersBody(true);
        const int id = m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
        const QDate closed = m_memSprawozd.fieldByName(QStringLiteral("DATAZAK")).asDate();
        // The check runs on this version: it must still be the one whose rows are shown. What the
        // check writes is held to the same (HoldFiguresForCheck).
        if ((!closed.isValid() || closed <= kOpenLimit) && !m_claimed.contains(id)) {
            refuseApprovedElsewhere(id);
            CheckVersionUnchanged(id);
        }
        tx.commit();
        return true;
    });
}

namespace {
// A write that changes nothing: it holds the header row to the check's commit. Held first, read
// after: a save of figures elsewhere either waits for the check's commit or has moved the stamp
// already (on the server, a save committed since the check began is met here as a conflict).
void holdVersionRow(const QSqlDatabase &db, int idSpraw)
{
    SqlQuery hold(db, QStringLiteral("UPDATE ZqSPRAWOZD SET COUNTB=COUNTB WHERE IDSPRAW=:IDSPRAW"));
    hold.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    hold.exec();
}

// The version's stored stamp must be `expected` (any, when none): else what was checked is no
// longer what is stored.
void refuseMovedStamp(const QSqlDatabase &db, int idSpraw, const std::optional<QDateTime> &expected)
{
    bool found = false;
    const RecordStamp stored = readStamp(db, versionRow(idSpraw), &found);
    // Missing throws a deletion; with an expected stamp that differs it throws a change naming the
    // stored stamp.
    if (!found || (expected && !sameStamp(stored.when, *expected)))
        throw ConcurrentChangeError(stored, !found);
}
} // namespace

RecordStamp TdtmSprawZq::StoredVersionStamp(const QSqlDatabase &db, int idSpraw, bool *found)
{
    return readStamp(db, versionRow(idSpraw), found);
}

void TdtmSprawZq::HoldUnloadedFigures(const QSqlDatabase &db, int idSpraw, const QDateTime &read)
{
    // The row is held before its stamp is read, the order the helper's comment requires.
    holdVersionRow(db, idSpraw);
    refuseMovedStamp(db, idSpraw, read);
}

void TdtmSprawZq::HoldFiguresForCheck(int idSpraw)
{
    refuseApprovedElsewhere(idSpraw);
    // A save of this window whose commit answer was lost: its stamp, if stored, is what was read.
    if (m_uncertain.stamps.contains(idSpraw))
        settleUncertainSave();
    // The stamp stays: figures are claimed by their saves only.
    holdVersionRow(reportDatabase(), idSpraw);
    CheckVersionUnchanged(idSpraw);
}

void TdtmSprawZq::CheckVersionUnchanged(int idSpraw)
{
    // Without a loaded stamp only the version's existence is checked.
    const auto loaded = m_loadedStamps.constFind(idSpraw);
    refuseMovedStamp(reportDatabase(), idSpraw,
                     loaded != m_loadedStamps.cend() ? std::optional<QDateTime>(*loaded) : std::nullopt);
}

void TdtmSprawZq::OfferReadingAnew(const QString &kind, const std::exception &refusal)
{
    if (m_memSprawozd.isEmpty())
        return;
    setReloadOfCurrent(kind);
    // A conflict the server met is named by what is stored now.
    const std::optional<ConcurrentChangeError> named = namedConflict(refusal);
    // The named copy lives in named for the whole call, so the reference stays valid.
    const std::exception &e = named ? *named : refusal;
    reportFailureOf(e, kSaveFailed, failureReason(e));
}

bool TdtmSprawZq::ConfirmVersionUnchanged(const QString &kind, const QString &refusal)
{
    if (m_memSprawozd.isEmpty())
        return false;
    const int id = m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    setReloadOfCurrent(kind);
    return guarded(refusal, false, [&] {
        refuseApprovedElsewhere(id);
        CheckVersionUnchanged(id);
        return true;
    });
}

bool TdtmSprawZq::LoadCurrentReport(const QString &kind)
{
    if (m_memSprawozd.isEmpty())
        return false;
    return LoadReport(kind, m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger());
}

bool TdtmSprawZq::ConfirmPickedVersion(const QString &kind, int picked, int shown)
{
    bool stored = true;
    try {
        // Only whether the version's header row is still stored matters; the stamp itself is not
        // used.
        readStamp(reportDatabase(), versionRow(picked), &stored);
    } catch (const DatabaseError &e) {
        // Not known: the reading of the rows that follows says what the server says.
        logDatabaseFailure(e);
        // A database error is logged and the pick goes ahead.
        return true;
    }
    if (stored)
        return true;
    // A deleted version is said, the shown version is read anew, and the pick is refused.
    showWarning(concurrentChangeNotice(RecordStamp{}, true), QStringLiteral("dmSprawZq.versionDeleted"));
    reloadVersion(kind, shown, currentReportContext().key());
    return false;
}

SaveOutcome TdtmSprawZq::SaveCurrentReport(const QString &kind, bool final)
{
    // No version, or an approved one: nothing was written, which no caller may take for stored.
    if (m_memSprawozd.isEmpty())
        return SaveOutcome::failed(QString());
    const QDate closed = m_memSprawozd.fieldByName(QStringLiteral("DATAZAK")).asDate();
    // An approved version is not written, and the outcome says so.
    if (closed.isValid() && closed > kOpenLimit)
        return SaveOutcome::failed(QString());
    const ReportContext c = currentReportContext();
    const WriteWatch watch(this);
    if (SaveReport(kind, m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger(), c.key(), final))
        return {};
    return notStored(watch.outcome());
}

SaveOutcome TdtmSprawZq::SaveCurrentReportWithHeaders(const QString &kind, bool final)
{
    if (ResetsControlSum())
        resetControlSum();
    if (refuseWithoutRight(kRightModify, kNoRightModify))
        return SaveOutcome::failed(kNoRightModify);
    // No header: nothing to write, so an empty outcome.
    if (m_memSprawozd.isEmpty())
        return {}; // no version: nothing to write
    const int current = m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    const PeriodKey currentKey = currentReportContext().key();
    setReloadAfterConflict([this, kind, current, currentKey] { reloadVersion(kind, current, currentKey); });
    const WriteWatch watch(this);
    const bool saved = guarded(kSaveFailed, false, [&] {
        return saveOnceMoreAfterResults(current, [&] {
            Transaction tx(reportDatabase());
            const QDate closed = m_memSprawozd.fieldByName(QStringLiteral("DATAZAK")).asDate();
            // Rows are written only for kinds this store handles and for open versions.
            const bool rowsSaved = HandlesKind(kind) && (!closed.isValid() || closed <= kOpenLimit);
            // The rows are written: the flag that goes with them is too.
            saveReportHeadersBody(rowsSaved && (final || !rowsUnchangedSinceLoad(current)));
            bool rows = false;
            if (rowsSaved) {
                const ReportContext c = currentReportContext();
                // The rows follow the header inside the same tx, so one commit holds both.
                rows = saveReportBody(SaveTarget(
                    kind, m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger(), c.key(), final));
            }
            tx.commit();
            Q_UNUSED(rows); // a closed version's rows are not written: nothing was to be
            return true;
        });
    });
    return saved ? SaveOutcome{} : notStored(watch.outcome());
}

// --- plan entries and subtype ----------------------------------------------------------------------

bool TdtmSprawZq::OpenPlanEntry(const QString &kind)
{
    const ReportContext c = currentReportContext();
    return OpenPlanEntryFor(kind, c.key());
}

bool TdtmSprawZq::OpenPlanEntryFor(const QString &kind, const PeriodKey &key)
{
    try {
        // Closed first so the new period and kind bind to a fresh run.
        m_plan.close();
        bindPeriodKey(m_plan, key);
        m_plan.setParam(QStringLiteral("TYPSPR"), kind);
        m_plan.open(reportDatabase());
        return true;
    } catch (const std::exception &e) {
        m_lastError = failureText(e);
        return false;
    }
}

int TdtmSprawZq::CurrentSubtype(const QString &kind)
{
    if (!IsRbOrDebtKind(kind))
        return 0;
    MemTable &plan = m_plan.table();
    // Non-Rb and non-debt kinds give 0; a plan not open, empty or of another kind gives -1.
    if (!m_plan.isOpen() || plan.isEmpty())
        return -1;
    if (plan.fieldByName(QStringLiteral("TYPSPR")).asString() != kind)
        return -1;
    return plan.fieldByName(QStringLiteral("PODTYP")).asInteger();
}

// --- row routines ------------------------------------------------------------------------------------

bool TdtmSprawZq::loadRows(int idSpraw, MemTable &table, const QString &selectSql, bool manyRows)
{
    ControlsDisabler quiet(table);
    // Generated keys are read-only in memory; the loader alone fills them.
    QStringList locked;
    for (int i = 0; i < table.fieldCount(); ++i) {
        if (table.fieldDef(i).readOnly) {
            locked << table.fieldDef(i).name;
            table.setFieldReadOnly(table.fieldDef(i).name, false);
        }
    }
    struct Relock
    {
        MemTable &t;
        const QStringList &names;
        ~Relock()
        {
            for (const QString &n : names)
                t.setFieldReadOnly(n, true);
        }
    } relock{table, locked};
    try {
        SqlQuery q(reportDatabase(), selectSql);
        if (q.hasParam(QStringLiteral("IDSPRAW")))
            q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        q.exec();
        if (!table.isActive())
            table.open();
        if (table.isEditing())
            table.cancel();
        table.emptyTable();
        // Columns go into the memory fields of the same names; the table must list every column
        // of its database table and the memory-only JESTU, nothing more.
        const QSqlRecord rec = q.record();
        const int columns = rec.count();
        std::vector<int> target(size_t(columns), -1);
        // One field more than the columns, for JESTU: 10 columns need exactly 11 fields, each
        // column found by name.
        bool matches = table.fieldCount() == columns + 1;
        for (int i = 0; matches && i < columns; ++i) {
            target[size_t(i)] = table.fieldIndex(rec.fieldName(i));
            matches = target[size_t(i)] >= 0;
        }
        if (!matches) {
            m_lastError = QStringLiteral("Tabela %1 nie odpowiada tabeli bazy danych.").arg(table.name());
            return false;
        }
        const int jestu = table.fieldIndex(QStringLiteral("JESTU"));
        const int uwagi = table.fieldIndex(QStringLiteral("UWAGI"));
        bool hasRow = q.next();
        // A single-row table gets one row even with no result, its fields null; a many-row table
        // with no result stays empty.
        if (!manyRows || hasRow) {
            do {
                table.append();
                if (hasRow) {
                    for (int i = 0; i < columns; ++i)
                        table.field(target[size_t(i)]).setValue(q.value(i));
                    // JESTU is set to "U" for a row whose UWAGI is not empty.
                    if (jestu >= 0 && uwagi >= 0 && !table.field(uwagi).asString().isEmpty())
                        table.field(jestu).setValue(QStringLiteral("U"));
                }
                table.post();
                hasRow = manyRows && q.next();
            } while (hasRow);
        }
        // The first row is left current for the form.
        table.first();
        return true;
    } catch (const std::exception &e) {
        if (table.isEditing())
            table.cancel();
        m_lastError = failureText(e);
        return false;
    }
}

bool TdtmSprawZq::LoadSingleRowTable(int idSpraw, MemTable &table, const QString &selectSql)
{
    return loadRows(idSpraw, table, selectSql, false);
}

bool TdtmSprawZq::LoadRowTable(int idSpraw, MemTable &table, const QString &selectSql)
{
    return loadRows(idSpraw, table, selectSql, true);
}

bool TdtmSprawZq::saveRows(const QString &kind, int idSpraw, const PeriodKey &key, MemTable &table,
                           const QString &deleteSql, const QString &insertSql, bool final, bool manyRows,
                           bool debt)
{
    const QSqlDatabase db = reportDatabase();
    ControlsDisabler quiet(table);
    try {
        table.checkBrowseMode();
        // Read before the transaction; a missing unit or date binds nulls.
        const UnitIdentity unit = readUnitIdentity(key);
        const QDate reportDate = readHeaderReportDate(idSpraw);
        // Statements are prepared inside the transaction: the server binds them to it.
        Transaction tx(db);
        SqlQuery ins(db, insertSql);
        const QStringList params = ins.paramNames();
        // Example: a non-debt insert with 15 parameters needs 17 fields; its first 13 parameters
        // take the header, the other 2 fields of their names.
        const int extraFields = debt ? 6 : 2;   // IDD, JESTU (and WK, PK, GK, GT of the debt tables)
        const int headerParams = debt ? 9 : 13; // the leading parameters every insert text has
        // The parameters after the header take the memory fields of their names; the check comes
        // before the deletion, so a table that does not match leaves the stored rows alone.
        std::vector<int> source;
        bool matches = table.fieldCount() == params.size() + extraFields && params.size() >= headerParams;
        for (int i = headerParams; matches && i < params.size(); ++i) {
            source.push_back(table.fieldIndex(params.at(i)));
            matches = source.back() >= 0;
        }
        if (!matches) {
            m_lastError = QStringLiteral("Tabela %1 nie odpowiada tabeli bazy danych.").arg(table.name());
            return false;
        }
        // Only mapped, non-calculated amount fields make up the control sum.
        std::vector<int> amounts;
        for (int f : source) {
            if (isAmountField(table.fieldDef(f)) && !table.fieldDef(f).calculated)
                amounts.push_back(f);
        }
        MemTable &plan = m_plan.table();
        const bool planOpen = m_plan.isOpen() && !plan.isEmpty();
        // Without a plan entry every plan value binds null.
        auto planValue = [&](const char *name) {
            return planOpen ? plan.fieldByName(QString::fromLatin1(name)).value() : QVariant();
        };

        SqlQuery del(db, deleteSql);
        if (del.hasParam(QStringLiteral("IDSPRAW")))
            del.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        del.exec();

        // Header values are bound by position, so each insert text's leading parameters must come
        // in this order: 13 for a plain table, 9 for a debt one.
        QVariantList header;
        header << idSpraw << key.ID_Wom << key.ID_Zq << nullIfEmpty(unit.REGON) << nullIfEmpty(unit.REGON_2);
        if (debt) {
            header << planValue("VAL1") << FullYear(key.ROK) << key.OKRES;
        } else {
            header << nullIfEmpty(unit.WK) << nullIfEmpty(unit.PK) << nullIfEmpty(unit.GK)
                   << nullIfEmpty(unit.GT) << nullIfEmpty(unit.PT) << key.ROK << key.OKRES;
        }
        header << (reportDate.isValid() ? QVariant(reportDate) : QVariant());
        for (int i = 0; i < headerParams; ++i)
            ins.setParam(params.at(i), header.at(i));

        // For many-row Rb-3x and Rb-50 tables DZIAL, ROZDZIAL and RODZ, or CZESC, are bound from
        // the plan after the fields, overriding any field of those names.
        const bool planColumns = planOpen && (IsRb3xKind(kind) || IsRb50Kind(kind));
        auto writeCurrent = [&](bool hasRow) {
            for (int i = headerParams; i < params.size(); ++i)
                ins.setParam(params.at(i),
                             hasRow ? table.field(source[size_t(i - headerParams)]).value() : QVariant());
            if (manyRows && planColumns) {
                if (IsRb3xKind(kind)) {
                    ins.setParam(QStringLiteral("DZIAL"), planValue("DZIAL"));
                    ins.setParam(QStringLiteral("ROZDZIAL"), planValue("ROZDZIAL"));
                    ins.setParam(QStringLiteral("RODZ"), planValue("VAL1"));
                } else {
                    ins.setParam(QStringLiteral("CZESC"), planValue("VAL1"));
                }
            }
            ins.exec();
            // A final save adds every non-null amount of each written row to m_sumaKontrolna.
            if (final && hasRow) {
                for (int f : amounts) {
                    MemField field = table.field(f);
                    if (!field.isNull())
                        m_sumaKontrolna += field.asMoney();
                }
            }
        };
        if (manyRows) {
            for (table.first(); !table.eof(); table.next())
                writeCurrent(true);
        } else {
            table.first();
            // An empty single-row table still inserts one row, its field parameters null.
            writeCurrent(!table.isEmpty());
        }
        tx.commit();
        return true;
    } catch (const std::exception &e) {
        if (table.isEditing())
            table.cancel();
        // A failure leaves m_lastError set and gives false; the commit above is never reached.
        m_lastError = failureText(e);
        return false;
    }
}

bool TdtmSprawZq::SaveSingleRowTable(int idSpraw, const PeriodKey &key, MemTable &table,
                                     const QString &deleteSql, const QString &insertSql, bool final)
{
    return saveRows(QString(), idSpraw, key, table, deleteSql, insertSql, final, false, false);
}

bool TdtmSprawZq::SaveRowTable(const QString &kind, int idSpraw, const PeriodKey &key, MemTable &table,
                               const QString &deleteSql, const QString &insertSql, bool final)
{
    return saveRows(kind, idSpraw, key, table, deleteSql, insertSql, final, true, false);
}

bool TdtmSprawZq::SaveDebtSingleRowTable(int idSpraw, const PeriodKey &key, MemTable &table,
                                         const QString &deleteSql, const QString &insertSql, bool final)
{
    return saveRows(QString(), idSpraw, key, table, deleteSql, insertSql, final, false, true);
}

bool TdtmSprawZq::SaveDebtRowTable(const QString &kind, int idSpraw, const PeriodKey &key, MemTable &table,
                                   const QString &deleteSql, const QString &insertSql, bool final)
{
    return saveRows(kind, idSpraw, key, table, deleteSql, insertSql, final, true, true);
}

// --- classification views ---------------------------------------------------------------------------

namespace {
QDate periodEndOfContext()
{
    const ReportContext c = currentReportContext();
    // The context's DKON, or the last day of its year and period when that is not set.
    return c.DKON.isValid() ? c.DKON : PeriodLastDay(c.ROK, c.OKRES);
}
} // namespace

bool TdtmSprawZq::ReopenQuery(MemQueryView &view)
{
    try {
        view.setParam(QStringLiteral("DKON"), periodEndOfContext());
        view.open(dictionaryDatabase());
        return true;
    } catch (const std::exception &e) {
        m_lastError = failureText(e);
        return false;
    }
}

bool TdtmSprawZq::OpenDivisions()
{
    return ReopenQuery(m_dzial);
}

bool TdtmSprawZq::OpenChaptersForDivision(const QString &division)
{
    // Reused only when open for the same non-empty division; otherwise reopened.
    if (m_rozdz.isOpen() && m_rozdz.param(QStringLiteral("DZIAL")).toString() == division &&
        !division.isEmpty())
        return true;
    return ReopenChaptersForDivision(division);
}

bool TdtmSprawZq::ReopenChaptersForDivision(const QString &division)
{
    m_rozdz.setParam(QStringLiteral("DZIAL"), division);
    return ReopenQuery(m_rozdz);
}

bool TdtmSprawZq::OpenParagraphsForUnitType(MemQueryView &view, const QString &unitType)
{
    const QString type = unitType.isEmpty() ? currentReportContext().TYPWom : unitType;
    // The unit type is matched anywhere in GPW: "G" binds "%G%"; an empty type takes the context's
    // TYPWom.
    view.setParam(QStringLiteral("GPW"), QStringLiteral("%") + type + QStringLiteral("%"));
    return ReopenQuery(view);
}

bool TdtmSprawZq::OpenIncomeParagraphs(const QString &unitType)
{
    return OpenParagraphsForUnitType(m_parD, unitType);
}

bool TdtmSprawZq::OpenExpenditureParagraphs(const QString &unitType)
{
    return OpenParagraphsForUnitType(m_parW, unitType);
}

bool TdtmSprawZq::OpenIncomeParagraphDigits()
{
    return ReopenQuery(m_parD4);
}

bool TdtmSprawZq::OpenExpenditureParagraphDigits()
{
    return ReopenQuery(m_parW4);
}

void TdtmSprawZq::computePartName(MemTable &plan)
{
    MemField name = plan.fieldByName(QStringLiteral("CZBNazwa"));
    name.clear();
    // The name is cleared first and stays empty unless names are enabled and loaded.
    if (!m_partNamesEnabled || !m_partNamesLoaded)
        return;
    const QString kind = plan.fieldByName(QStringLiteral("TYPSPR")).asString();
    if (IsRb50Kind(kind)) {
        bool ok = false;
        // Rb-50 entries look up VAL3 as an integer part key; debt entries look up VAL1 as a group
        // key.
        const int key = plan.fieldByName(QStringLiteral("VAL3")).asString().trimmed().toInt(&ok);
        if (ok && m_partNames.contains(key))
            name.setValue(m_partNames.value(key));
    } else if (IsDebtKind(kind)) {
        const QString group = plan.fieldByName(QStringLiteral("VAL1")).asString();
        if (!group.isEmpty() && m_groupNames.contains(group))
            name.setValue(m_groupNames.value(group));
    }
}

void TdtmSprawZq::EnablePartNames()
{
    m_partNamesEnabled = true;
    m_partNames.clear();
    m_groupNames.clear();
    try {
        SqlQuery parts(dictionaryDatabase(), kPartNamesSql);
        parts.exec();
        while (parts.next()) {
            // Each part name is CZESCBUDZET, a space and NAZWA, keyed by CZB_ID.
            m_partNames.insert(parts.integer(QStringLiteral("CZB_ID")),
                               parts.string(QStringLiteral("CZESCBUDZET")) + QLatin1Char(' ') +
                                   parts.string(QStringLiteral("NAZWA")));
        }
        SqlQuery groups(dictionaryDatabase(), kGroupNamesSql);
        groups.exec();
        while (groups.next()) {
            const QString pt = groups.string(QStringLiteral("PT"));
            m_groupNames.insert(pt, pt + QLatin1Char(' ') + groups.string(QStringLiteral("NAZWASKROT")));
        }
        m_partNamesLoaded = true;
    } catch (const std::exception &e) {
        m_lastError = failureText(e); // names stay empty without a message
        m_partNamesLoaded = false;
    }
    // The plan's names are recalculated at once, so an open plan shows them without reopening.
    if (m_plan.table().isActive())
        m_plan.table().refreshCalculatedFields();
}

void TdtmSprawZq::DisablePartNames()
{
    // The loaded names are kept; computePartName leaves the field empty while disabled.
    m_partNamesEnabled = false;
}

// --- close menu ------------------------------------------------------------------------------------

void TdtmSprawZq::SetCloseTarget(QObject *form, bool *saveFlag)
{
    m_closeForm = form;
    m_closeSaveFlag = saveFlag;
}

void TdtmSprawZq::Zamknijizapiszzmiany1Click()
{
    // QPointer guards a form destroyed meanwhile; the target is cleared before closing, so a
    // second click does nothing, and the save flag is left as it stands.
    QPointer<QObject> form = m_closeForm;
    m_closeForm = nullptr;
    m_closeSaveFlag = nullptr;
    if (form)
        QMetaObject::invokeMethod(form, "close");
}

void TdtmSprawZq::Zamknijbezzapisywaniazmian1Click()
{
    QPointer<QObject> form = m_closeForm;
    // The flag is cleared before the form closes, so its close handling does not save.
    if (m_closeSaveFlag)
        *m_closeSaveFlag = false;
    m_closeForm = nullptr;
    m_closeSaveFlag = nullptr;
    if (form)
        QMetaObject::invokeMethod(form, "close");
}

} // namespace pellar
