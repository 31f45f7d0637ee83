// The base report store: the lifecycle of report versions (due, create, start, close, correct,
// delete).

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
#include "shell/PeriodHelpers.h"

#include <QMetaObject>
#include <QSet>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

#include <memory>
#include <stdexcept>

namespace pellar {

using namespace storedetail;

// --- lifecycle -------------------------------------------------------------------------------------

bool TdtmSprawZq::kindDueInPeriod(const QString &kind, const QString &period, const QString &unitType)
{
    // A hook set in the context answers alone, and the rules below are then skipped.
    const ReportContext c = currentReportContext();
    if (c.kindDueInPeriod)
        return c.kindDueInPeriod(kind, period);
    // ROK is compared as text: from "04" on in text order, kind U is never due, without asking the
    // database.
    if (c.ROK >= QLatin1String("04") && kind == QLatin1String("U"))
        return false;
    // Counts rules for the kind and OKRES with any OKRES2; unitType goes in as %type%, so it
    // matches wherever it occurs in GMPW.
    SqlQuery q(reportDatabase(), kCountKindDueInPeriod);
    q.setParam(QStringLiteral("TYPSPR"), kind);
    q.setParam(QStringLiteral("OKRES"), period);
    q.setParam(QStringLiteral("GMPW"), QStringLiteral("%") + unitType + QStringLiteral("%"));
    return countOf(q) > 0;
}

TdtmSprawZq::Dueness TdtmSprawZq::ReportDueness(const PeriodKey &key, const QString &kind)
{
    // A unit with no ZqOBS row for the exact period gives NoUnitInPeriod before any due rule is
    // read.
    SqlQuery t(reportDatabase(), kSelectUnitType);
    bindPeriodKey(t, key);
    t.exec();
    if (!t.next())
        return Dueness::NoUnitInPeriod;
    // The type goes in as a parameter of the pattern, never into the text.
    SqlQuery q(reportDatabase(), kCountKindDue);
    q.setParam(QStringLiteral("TYPSPR"), kind);
    q.setParam(QStringLiteral("OKRES"), key.OKRES);
    q.setParam(QStringLiteral("OKRES2"), key.OKRES2);
    q.setParam(QStringLiteral("GMPW"),
               QStringLiteral("%") + t.string(QStringLiteral("TYPWom")) + QStringLiteral("%"));
    return countOf(q) > 0 ? Dueness::Due : Dueness::NotDue;
}

TdtmSprawZq::PointerRow TdtmSprawZq::readPointerRow(const PeriodKey &key, const QString &kind, int podtyp,
                                                    bool compareSubPeriod)
{
    // With compareSubPeriod false the text lacks OKRES2, so a row of any sub-period of the OKRES
    // is accepted, whichever comes first.
    SqlQuery q(reportDatabase(), compareSubPeriod ? kSelectPointer : kSelectPointerAnySubPeriod);
    bindPeriodKey(q, key); // the text for any sub-period names no OKRES2
    q.setParam(QStringLiteral("TYPSPR"), kind);
    q.setParam(QStringLiteral("PODTYP"), podtyp);
    q.exec();
    PointerRow p;
    // No row leaves the default PointerRow with found false; callers test found before reading the
    // other fields.
    if (!q.next())
        return p;
    p.found = true;
    p.IDSPRAW = q.integer(QStringLiteral("IDSPRAW"));
    p.WERSJA = q.integer(QStringLiteral("WERSJA"));
    p.DAT_SKW = dateTimeValue(q, QStringLiteral("DAT_SKW"));
    return p;
}

namespace {

// The statements of version creation, each prepared on first use and bound anew for every report,
// so that planning a whole period parses each text once. The unit, kind and due lookups are kept:
// version creation writes only headers and pointer rows, never the tables they read.
class VersionWriter
{
public:
    explicit VersionWriter(TdtmSprawZq &store) : m_store(store), m_db(store.reportDatabase()) {}

    int create(const QString &kind, const PeriodKey &key, int podtyp, bool onlyNew)
    {
        // -1 asks for the kind's current subtype; when there is none either, nothing is created
        // and 0 is returned.
        if (podtyp == -1)
            podtyp = m_store.CurrentSubtype(kind);
        if (podtyp == -1)
            return 0;
        const UnitRow &unit = unitRow(key);
        // A unit missing from ZqOBS for the period, or a kind not due for its TYPWom, also gives 0
        // with nothing written.
        if (!unit.found || !isDue(kind, unit.TYPWom, key.OKRES, key.OKRES2))
            return 0;

        SqlQuery &pq = query(m_selectPointer, kSelectPointer);
        bindPeriodKey(pq, key);
        pq.setParam(QStringLiteral("TYPSPR"), kind);
        pq.setParam(QStringLiteral("PODTYP"), podtyp);
        pq.exec();
        const bool found = pq.next();
        int version = -1;
        QVariant reportDate;
        if (found) {
            // With onlyNew an existing pointer row means the report already exists, so 0 is
            // returned; the cursor is finished first because the statement is reused by the next
            // call.
            if (onlyNew) {
                pq.query().finish();
                return 0;
            }
            // The new version follows the pointer's, e.g. WERSJA 2 gives 3, and the pointer's
            // report date carries over; with no pointer the version stays -1, the value
            // startPlannedReportBody looks for, and the date is the period's default.
            version = pq.integer(QStringLiteral("WERSJA")) + 1;
            reportDate = dateTimeValue(pq, QStringLiteral("DAT_SKW"));
        } else {
            reportDate = defaultReportDate(key.ROK, key.OKRES);
        }
        // The pointer cursor is finished before the transaction opens and the writes begin on the
        // same connection.
        pq.query().finish();

        // The commit is reached only after both the header insert and the pointer write ran; a
        // throw between them skips it.
        Transaction tx(m_db);
        SqlQuery &hq = query(m_insertHeader, insertHeaderSql());
        bindPeriodKey(hq, key);
        hq.setParam(QStringLiteral("TYPSPR"), kind);
        hq.setParam(QStringLiteral("WERSJA"), version);
        hq.setParam(QStringLiteral("DATAROZP"), m_today);
        hq.setParam(QStringLiteral("DAT_SKW"), reportDateParam(reportDate));
        hq.setParam(QStringLiteral("PODTYP"), podtyp);
        hq.setParam(QStringLiteral("AUTOSUM"), QStringLiteral("T"));
        hq.setParam(QStringLiteral("NODATA"), QStringLiteral("T"));
        hq.setParam(QStringLiteral("STAMP"), kPlannedStamp);
        hq.setParam(QStringLiteral("ZRODLODAN"), QStringLiteral("M"));
        hq.setParam(QStringLiteral("WERPROG"), kProgramVersion);
        hq.exec();
        qint64 id = 0;
        // Firebird returns the new IDSPRAW as a result row of the RETURNING clause insertHeaderSql
        // appends; other backends report it through lastInsertId.
        if (hq.backend() == Backend::Firebird) {
            if (hq.next())
                id = hq.value(0).toLongLong();
            hq.query().finish();
        } else {
            id = hq.query().lastInsertId().toLongLong();
        }
        // A missing or non-positive id stops the operation before any pointer row can name it.
        if (id <= 0)
            throw StoreFailure(QStringLiteral("Baza danych nie nadała identyfikatora nowej wersji."));
        // Only a TYP_Zq of "G" gives RODZSPR G; every other value, an empty one included, gives J.
        const QString rodzSpr = unit.TYP_Zq == QLatin1String("G") ? QStringLiteral("G") : QStringLiteral("J");

        SqlQuery &p =
            found ? query(m_updatePointer, kUpdatePointerNewVersion) : query(m_insertPointer, kInsertPointer);
        // Both statements are reused across calls, so binds left from an earlier report are
        // cleared before this one's are set.
        p.clearParams();
        bindPeriodKey(p, key);
        p.setParam(QStringLiteral("TYPSPR"), kind);
        p.setParam(QStringLiteral("PODTYP"), podtyp);
        p.setParam(QStringLiteral("WERSJA"), version);
        p.setParam(QStringLiteral("IDSPRAW"), int(id));
        p.setParam(QStringLiteral("RODZSPR"), rodzSpr);
        // Only a new pointer row gets DAT_SKW and the three kind flags; the update keeps the row's
        // own.
        if (!found) {
            const KindFlags &flags = kindFlags(kind, key.OKRES, key.OKRES2);
            p.setParam(QStringLiteral("DAT_SKW"), reportDateParam(reportDate));
            p.setParam(QStringLiteral("PRZEKAZ"), flags.PRZEKAZ);
            p.setParam(QStringLiteral("OBOW"), flags.OBOW);
            p.setParam(QStringLiteral("PRZEKPUSTE"), flags.PRZEKPUSTE);
        }
        p.exec();
        tx.commit();
        return int(id);
    }

private:
    struct UnitRow
    {
        bool found = false;
        QString TYPWom;
        QString TYP_Zq;
    };
    struct KindFlags
    {
        QVariant PRZEKAZ, OBOW, PRZEKPUSTE;
    };

    SqlQuery &query(std::unique_ptr<SqlQuery> &slot, const QString &sql)
    {
        // The statement is built with this text on first use and reused afterwards; later calls
        // ignore sql, so each slot must always be asked with the same text.
        if (!slot)
            slot = std::make_unique<SqlQuery>(m_db, sql);
        return *slot;
    }

    // Read once: the clock asks the time zone every time, and one planning is one moment.
    QVariant defaultReportDate(const QString &rok, const QString &okres)
    {
        // Keyed by ROK and OKRES only, the sole inputs of defaultReportDateOf.
        const QString key = rok + QLatin1Char('|') + okres;
        auto it = m_defaultDates.constFind(key);
        if (it != m_defaultDates.constEnd())
            return *it;
        return *m_defaultDates.insert(key, defaultReportDateOf(rok, okres));
    }

    QString insertHeaderSql() const
    {
        QString sql = kInsertHeader;
        if (backend(m_db) == Backend::Firebird)
            sql += QStringLiteral(" RETURNING IDSPRAW");
        return sql;
    }

    const UnitRow &unitRow(const PeriodKey &key)
    {
        // The key holds the whole PeriodKey, so each unit is read once per period; a missing row
        // is cached too, with found false, and is not asked for again by this writer.
        const QString cacheKey = QStringLiteral("%1|%2|%3|%4|%5")
                                     .arg(key.ID_Wom)
                                     .arg(key.ID_Zq)
                                     .arg(key.ROK, key.OKRES)
                                     .arg(key.OKRES2);
        auto it = m_units.constFind(cacheKey);
        if (it != m_units.constEnd())
            return *it;
        SqlQuery &q = query(m_selectUnit, kSelectUnitTypes);
        bindPeriodKey(q, key);
        q.exec();
        UnitRow row;
        if (q.next()) {
            row.found = true;
            row.TYPWom = q.string(QStringLiteral("TYPWom"));
            row.TYP_Zq = q.string(QStringLiteral("TYP_Zq"));
        }
        q.query().finish();
        return *m_units.insert(cacheKey, row);
    }

    // The unit type goes in as a parameter of the pattern, never into the text.
    bool isDue(const QString &kind, const QString &unitType, const QString &okres, int okres2)
    {
        // Cached per kind, unit type, OKRES and OKRES2, the exact inputs of the count.
        const QString key = QStringLiteral("%1|%2|%3|%4").arg(kind, unitType, okres).arg(okres2);
        auto it = m_due.constFind(key);
        if (it != m_due.constEnd())
            return *it;
        SqlQuery &q = query(m_countDue, kCountKindDue);
        q.setParam(QStringLiteral("TYPSPR"), kind);
        q.setParam(QStringLiteral("OKRES"), okres);
        q.setParam(QStringLiteral("OKRES2"), okres2);
        q.setParam(QStringLiteral("GMPW"), QStringLiteral("%") + unitType + QStringLiteral("%"));
        const bool due = countOf(q) > 0;
        q.query().finish();
        m_due.insert(key, due);
        return due;
    }

    const KindFlags &kindFlags(const QString &kind, const QString &okres, int okres2)
    {
        // A kind with no ZqS_TYPOKR row for the period gets three null flags, and an empty column
        // is stored as null as well.
        const QString key = QStringLiteral("%1|%2|%3").arg(kind, okres).arg(okres2);
        auto it = m_flags.constFind(key);
        if (it != m_flags.constEnd())
            return *it;
        SqlQuery &q = query(m_selectFlags, kSelectKindFlags);
        q.setParam(QStringLiteral("TYPSPR"), kind);
        q.setParam(QStringLiteral("OKRES"), okres);
        q.setParam(QStringLiteral("OKRES2"), okres2);
        q.exec();
        KindFlags flags;
        if (q.next()) {
            flags.PRZEKAZ = nullIfEmpty(q.string(QStringLiteral("PRZEKAZ")));
            flags.OBOW = nullIfEmpty(q.string(QStringLiteral("OBOW")));
            flags.PRZEKPUSTE = nullIfEmpty(q.string(QStringLiteral("PRZEKPUSTE")));
        }
        q.query().finish();
        return *m_flags.insert(key, flags);
    }

    TdtmSprawZq &m_store;
    QSqlDatabase m_db;
    std::unique_ptr<SqlQuery> m_selectUnit, m_countDue, m_selectPointer, m_insertHeader, m_insertPointer,
        m_updatePointer, m_selectFlags;
    QHash<QString, UnitRow> m_units;
    QHash<QString, bool> m_due;
    QHash<QString, KindFlags> m_flags;
    QHash<QString, QVariant> m_defaultDates;
    // Fixed when the writer is built, so every header it inserts gets the same DATAROZP.
    const QDate m_today = QDate::currentDate();
};

} // namespace

int TdtmSprawZq::createReportVersionBody(const QString &kind, const PeriodKey &key, int podtyp, bool onlyNew)
{
    // A new writer per call: its caches and prepared statements last for this one creation only.
    VersionWriter writer(*this);
    return writer.create(kind, key, podtyp, onlyNew);
}

int TdtmSprawZq::CreateReportVersion(const QString &kind, const PeriodKey &key, int podtyp, bool onlyNew)
{
    // The body runs through guarded with kCreateFailed and 0 as its failure value.
    return guarded(kCreateFailed, 0, [&] { return createReportVersionBody(kind, key, podtyp, onlyNew); });
}

int TdtmSprawZq::CreatePlannedReportVersions(const Period &period, const QList<PlannedReport> &reports,
                                             QList<int> *ids)
{
    if (ids)
        ids->clear();
    QList<int> created;
    created.reserve(reports.size());
    int count = 0;
    // One outer transaction and one writer for the whole list, so each text is parsed once and
    // lookups are cached across reports; onlyNew is true, so a report that already has a pointer
    // row gets 0 in the list and is not counted.
    if (!guarded(kCreateFailed, false, [&] {
            Transaction tx(reportDatabase());
            VersionWriter writer(*this);
            for (const PlannedReport &r : reports) {
                const int id = writer.create(r.kind, PeriodKey(r.ID_Wom, r.ID_Zq, period), r.PODTYP, true);
                created.append(id);
                if (id > 0)
                    ++count;
            }
            tx.commit();
            return true;
        }))
        return -1;
    // ids is filled only after the whole list committed; on failure it stays cleared and -1 is
    // returned.
    if (ids)
        *ids = created;
    return count;
}

int TdtmSprawZq::CreateReportForCurrentUnit(const QString &kind)
{
    const ReportContext c = currentReportContext();
    // -1 picks the kind's current subtype, and onlyNew false adds a version after an existing one.
    return CreateReportVersion(kind, c.key(), -1, false);
}

bool TdtmSprawZq::startPlannedReportBody(const QString &kind, const PeriodKey &key, int podtyp)
{
    // Found without OKRES2; only a pointer at WERSJA -1, a version not yet started, qualifies, so
    // a second call for the same report returns false.
    const PointerRow pointer = readPointerRow(key, kind, podtyp, false);
    if (!pointer.found || pointer.WERSJA != -1)
        return false;
    const QSqlDatabase db = reportDatabase();
    Transaction tx(db);
    SqlQuery p(db, kStartPointer);
    p.setParam(QStringLiteral("IDSPRAW"), pointer.IDSPRAW);
    p.exec();
    SqlQuery h(db, kStartHeader);
    // The report date is worked out anew from the period rather than taken from the planned
    // header.
    h.setParam(QStringLiteral("DAT_SKW"), reportDateParam(defaultReportDateOf(key.ROK, key.OKRES)));
    h.setParam(QStringLiteral("IDSPRAW"), pointer.IDSPRAW);
    h.exec();
    tx.commit();
    return true;
}

bool TdtmSprawZq::StartPlannedReport(const QString &kind, const PeriodKey &key, int podtyp)
{
    Q_UNUSED(key.OKRES2); // the pointer row is found without the sub-period
    // The right is checked before any database work, so a refusal touches nothing.
    if (refuseWithoutRight(kRightModify, kNoRightModify))
        return false;
    return guarded(kStartFailed, false, [&] { return startPlannedReportBody(kind, key, podtyp); });
}

void TdtmSprawZq::closeReportBody(int idSpraw)
{
    // The stamp's sum comes from the rows in memory.
    if (!m_rowsReadWhole && m_rowsReadFrom == idSpraw)
        throw StoreFailure(kRowsNotReadWhole);
    // The check above refuses only when the rows in memory were read from this very version and
    // not in full; rows read from another version do not stop the close.
    const QSqlDatabase db = reportDatabase();
    Transaction tx(db);
    SqlQuery h(db, kSelectHeaderForClose);
    h.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    h.exec();
    if (!h.next())
        throw StoreFailure(QStringLiteral("Brak nagłówka sprawozdania w bazie danych."));
    QString stamp;
    try {
        // ROK, OKRES, TYPSPR, WERSJA and ID_Zq come from the stored header and the sum from
        // m_sumaKontrolna; an invalid_argument from MakeStamp becomes a StoreFailure with its own
        // text.
        stamp = MakeStamp(h.string(QStringLiteral("ROK")), h.string(QStringLiteral("OKRES")),
                          h.string(QStringLiteral("TYPSPR")), m_sumaKontrolna,
                          h.integer(QStringLiteral("WERSJA")), h.integer(QStringLiteral("ID_Zq")));
    } catch (const std::invalid_argument &) {
        throw StoreFailure(QStringLiteral("Nie można wyznaczyć znacznika kontrolnego sprawozdania."));
    }
    // The header's report date is read here and later written to the pointer row as a day, so both
    // rows agree after the close.
    const QVariant reportDate = dateTimeValue(h, QStringLiteral("DAT_SKW"));
    // An approval checks the version as a save does, and its stamp tells whether a commit
    // whose answer was lost was made.
    claimVersion(idSpraw);
    SqlQuery u(db, kCloseHeader);
    // DATAZAK is set to today, which also takes the version out of the kCountOpenVersions count.
    u.setParam(QStringLiteral("DATAZAK"), QDate::currentDate());
    u.setParam(QStringLiteral("STAMP"), stamp);
    u.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    u.exec();
    SqlQuery p(db, kClosePointer);
    p.setParam(QStringLiteral("DAT_SKW"), reportDateParam(reportDate));
    p.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    p.exec();
    tx.commit();
}

bool TdtmSprawZq::CloseReport(int idSpraw)
{
    if (refuseWithoutRight(kRightClose, kNoRightClose))
        return false;
    return guarded(kCloseFailed, false, [&] {
        closeReportBody(idSpraw);
        return true;
    });
}

bool TdtmSprawZq::CloseCurrentReport()
{
    // An empty list means nothing to close; otherwise the kind is noted for the reload before the
    // current row's version is closed.
    if (m_memSprawozd.isEmpty())
        return false;
    setReloadOfCurrent(m_memSprawozd.fieldByName(QStringLiteral("TYPSPR")).asString());
    return CloseReport(m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger());
}

bool TdtmSprawZq::ApproveCurrentReport()
{
    if (m_memSprawozd.isEmpty())
        return false;
    // Both rights are needed, since the headers are saved and the version closed in one step.
    if (refuseWithoutRight(kRightModify, kNoRightModify) || refuseWithoutRight(kRightClose, kNoRightClose))
        return false;
    setReloadOfCurrent(m_memSprawozd.fieldByName(QStringLiteral("TYPSPR")).asString());
    const int id = m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    // A refusal says the report was not approved; "Zatwierdzanie zakończone." follows only a commit.
    return guarded(kApprovalRefused, false, [&] {
        // The header save and the close share this transaction, so the commit covers both or
        // neither.
        Transaction tx(reportDatabase());
        saveReportHeadersBody(true);
        closeReportBody(id);
        tx.commit();
        return true;
    });
}

int TdtmSprawZq::CreateCorrectionVersionFor(const QString &kind, int idSpraw, const PeriodKey &key)
{
    if (refuseWithoutRight(kRightModify, kNoRightModify))
        return 0;
    const QSqlDatabase db = reportDatabase();
    // Read anew, the window shows the report's newest version.
    setReloadAfterConflict([this, kind, key] { reloadVersion(kind, 0, key); });
    // The versions shown before the transaction, kept for the fallback that trims the list when
    // the reload fails.
    const QSet<int> listed = listedVersions();
    return guarded(
        kCorrectionFailed, 0,
        [&](int &made) {
            // One transaction from the first read: the versions counted are the ones written on.
            Transaction tx(db);
            // The rows in memory become the correction's: they must be of a version this window
            // chose knowing every version there is.
            refuseStaleVersionList(idSpraw);
            SqlQuery open(db, kCountOpenVersions);
            open.setParam(QStringLiteral("IDSPRAW"), idSpraw);
            open.setParam(QStringLiteral("LIMIT"), kOpenLimit);
            if (countOf(open) > 0)
                return 0; // a report has at most one open version
            // PODTYP comes from the stored header; a missing header gives -1, which
            // createReportVersionBody turns into the kind's current subtype.
            SqlQuery sub(db, QStringLiteral("SELECT PODTYP FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW"));
            sub.setParam(QStringLiteral("IDSPRAW"), idSpraw);
            sub.exec();
            const int podtyp = sub.next() ? sub.integer(QStringLiteral("PODTYP")) : -1;

            // What the rows say of themselves, as the window last worked it out (or as stored).
            const QVariant noData =
                m_memSprawozd.lookup(QStringLiteral("IDSPRAW"), {idSpraw}, QStringLiteral("NoData"));
            // onlyNew is false, so an existing pointer row yields the next WERSJA; 0 means the
            // unit or kind no longer qualified, and the return skips the commit.
            const int newId = createReportVersionBody(kind, key, podtyp, false);
            if (newId <= 0)
                return 0;
            // The correction carries the rows over, and with them their flag (not a new report's "T").
            SqlQuery flag(
                db, noData.isNull()
                        ? QStringLiteral("UPDATE ZqSPRAWOZD SET NODATA=(SELECT S.NODATA FROM ZqSPRAWOZD S "
                                         "WHERE S.IDSPRAW=:SOURCE) WHERE IDSPRAW=:IDSPRAW")
                        : QStringLiteral("UPDATE ZqSPRAWOZD SET NODATA=:NODATA WHERE IDSPRAW=:IDSPRAW"));
            if (noData.isNull())
                flag.setParam(QStringLiteral("SOURCE"), idSpraw);
            else
                flag.setParam(QStringLiteral("NODATA"), noData.toString());
            flag.setParam(QStringLiteral("IDSPRAW"), newId);
            flag.exec();
            loadHeadersBody(kind, key);
            // The rows of the version in work, still in memory, become the correction's.
            if (!saveReportBody(SaveTarget{kind, newId, key, false}))
                throw StoreFailure(QStringLiteral("Nowa wersja sprawozdania jest zamknięta."));
            made = newId;
            tx.commit();
            return newId;
        },
        [&] {
            // Read anew now that the transaction has ended; a server that does not answer leaves
            // the list this window showed, not the one the failed transaction read.
            try {
                loadHeadersBody(kind, key);
            } catch (...) {
                keepOnlyListed(listed, idSpraw);
            }
        });
}

void TdtmSprawZq::refuseStaleVersionList(int idSpraw)
{
    // Only a version listed in m_memSprawozd is checked; any other id passes without a query.
    MemTable &m = m_memSprawozd;
    const QString key = QStringLiteral("IDSPRAW");
    if (!m.isActive() || m.lookup(key, {idSpraw}, key).isNull())
        return; // not a version this window lists
    const QSet<int> shown = listedVersions();
    SqlQuery q(reportDatabase(), kSelectVersionsOfReport);
    q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    q.exec();
    QSet<int> stored;
    RecordStamp newest;
    // Collects every stored version of the report and keeps the newest LASTMODIFY with its
    // OPERATOR.
    while (q.next()) {
        stored.insert(q.integer(QStringLiteral("IDSPRAW")));
        const QDateTime when = q.dateTime(QStringLiteral("LASTMODIFY"));
        if (!newest.when.isValid() || when > newest.when)
            newest = RecordStamp{when, q.string(QStringLiteral("OPERATOR"))};
    }
    // A listed version gone is a deletion, whatever the other versions' stamps say.
    if (!stored.contains(idSpraw) || !(shown - stored).isEmpty())
        throw ConcurrentChangeError(RecordStamp{}, true);
    // Example: shown {10, 11}. Stored {10} means 11 was deleted, so the error carries an empty
    // stamp and the deletion flag; stored {10, 11, 12} lacks nothing but differs, so the error
    // carries the newest stamp.
    if (stored != shown)
        throw ConcurrentChangeError(newest, false);
}

QSet<int> TdtmSprawZq::listedVersions()
{
    MemTable &m = m_memSprawozd;
    QSet<int> listed;
    if (!m.isActive())
        return listed;
    // Controls are quieted and the bookmark restored, so walking every row leaves the current row
    // where it was.
    ControlsDisabler quiet(m);
    const MemTable::Bookmark place = m.bookmark();
    for (m.first(); !m.eof(); m.next())
        listed.insert(m.fieldByName(QStringLiteral("IDSPRAW")).asInteger());
    m.gotoBookmark(place);
    return listed;
}

void TdtmSprawZq::keepOnlyListed(const QSet<int> &listed, int current)
{
    MemTable &m = m_memSprawozd;
    if (!m.isActive())
        return;
    const QString key = QStringLiteral("IDSPRAW");
    ControlsDisabler quiet(m);
    // Removes only rows added since the snapshot; rows of the snapshot that are gone are not
    // brought back.
    for (const int id : listedVersions() - listed) {
        if (m.locate(key, id))
            m.deleteRecord();
    }
    // The cursor returns to the given version when it is still listed.
    m.locate(key, current);
}

int TdtmSprawZq::CreateCorrectionVersion(const QString &kind)
{
    if (m_memSprawozd.isEmpty())
        return 0;
    const ReportContext c = currentReportContext();
    return CreateCorrectionVersionFor(kind, m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger(),
                                      c.key());
}

bool TdtmSprawZq::DeleteReportVersion(int idSpraw)
{
    // A non-positive id is refused before the right check and any database work.
    if (idSpraw <= 0)
        return false;
    if (refuseWithoutRight(kRightDelete, kNoRightDelete))
        return false;
    CursorGuard hourglass;
    const QSqlDatabase db = reportDatabase();
    // A version this window lists is deleted only as the window read it, as every write of a version.
    const QString key = QStringLiteral("IDSPRAW");
    // Listed means this window shows the version; only then is a reload set up for a conflict, and
    // the stale check and claim done inside the transaction.
    const bool listed = m_memSprawozd.isActive() && !m_memSprawozd.lookup(key, {idSpraw}, key).isNull();
    if (listed) {
        const QString kind = m_memSprawozd.lookup(key, {idSpraw}, QStringLiteral("TYPSPR")).toString();
        const PeriodKey period = currentReportContext().key();
        setReloadAfterConflict([this, kind, idSpraw, period] { reloadVersion(kind, idSpraw, period); });
    }
    return guarded(
        kDeleteFailed, false,
        [&] {
            Transaction tx(db);
            SqlQuery h(db, kSelectHeaderForDelete);
            h.setParam(QStringLiteral("IDSPRAW"), idSpraw);
            h.exec();
            const bool found = h.next();
            if (found && !h.isNull(QStringLiteral("DATAWYSLANIA")))
                return false; // a sent version is never deleted, whoever sent it
            // The stale check runs before the found check, so a listed version already gone from
            // the database raises a deletion conflict rather than a plain false.
            if (listed) {
                refuseStaleVersionList(idSpraw);
                claimVersion(idSpraw);
            }
            if (!found)
                return false;
            const QString kind = h.string(QStringLiteral("TYPSPR"));
            const PeriodKey key(h.integer(QStringLiteral("ID_Wom")), h.integer(QStringLiteral("ID_Zq")),
                                h.string(QStringLiteral("ROK")), h.string(QStringLiteral("OKRES")),
                                h.integer(QStringLiteral("OKRES2")));
            const int podtyp = h.integer(QStringLiteral("PODTYP"));

            // The tables holding the version's rows: the kind's own table when ReportKindToTable
            // names one, the extra tables for D, W, Z, PRBZ and balance kinds, and ZqBLEDY for
            // every kind.
            QStringList tables;
            if (!ReportKindToTable(kind).isEmpty())
                tables << ReportKindToTable(kind);
            if (kind == QLatin1String("D"))
                tables << QStringLiteral("ZqD2SUM");
            else if (kind == QLatin1String("W"))
                tables << QStringLiteral("ZqW2SUM");
            else if (kind == QLatin1String("Z"))
                tables << QStringLiteral("ZqZ2KZ") << QStringLiteral("ZqZ2PW");
            else if (kind == QLatin1String("PRBZ"))
                tables << QStringLiteral("ZqPRBZF") << QStringLiteral("ZqPRBZK") << QStringLiteral("ZqPRBZP");
            else if (IsBalanceKind(kind))
                tables << QStringLiteral("ZqUWAGI"); // the remarks go with the balance sheet
            tables << QStringLiteral("ZqBLEDY");

            // Each name is pasted into kDeleteRowsOf; here they come only from ReportKindToTable
            // and the literals above.
            for (const QString &table : tables) {
                SqlQuery d(db, kDeleteRowsOf.arg(table));
                d.setParam(QStringLiteral("IDSPRAW"), idSpraw);
                d.exec();
            }
            SqlQuery cur(db, kSelectPointerOfVersion);
            cur.setParam(QStringLiteral("IDSPRAW"), idSpraw);
            cur.exec();
            // A ZqSPRAWAKT row naming this version means the report leads to it, so that row must
            // be moved or replaced before the header goes.
            const bool current = cur.next();

            auto deleteById = [&](const QString &sql) {
                SqlQuery d(db, sql);
                d.setParam(QStringLiteral("IDSPRAW"), idSpraw);
                d.exec();
            };
            if (current) {
                SqlQuery others(db, kSelectOtherVersions);
                bindPeriodKey(others, key);
                others.setParam(QStringLiteral("TYPSPR"), kind);
                others.setParam(QStringLiteral("PODTYP"), podtyp);
                others.setParam(QStringLiteral("IDSPRAW"), idSpraw);
                others.exec();
                // The highest remaining WERSJA takes over the pointer row with its own report date
                // as a day, and only then is the header deleted.
                if (others.next()) {
                    SqlQuery p(db, kRepointPointer);
                    p.setParam(QStringLiteral("NEWID"), others.integer(QStringLiteral("IDSPRAW")));
                    p.setParam(QStringLiteral("WERSJA"), others.integer(QStringLiteral("WERSJA")));
                    p.setParam(QStringLiteral("DAT_SKW"), reportDateParam(dateTimeValue(others, QStringLiteral("DAT_SKW"))));
                    p.setParam(QStringLiteral("IDSPRAW"), idSpraw);
                    p.exec();
                    deleteById(kDeleteHeader);
                } else {
                    // With no other version the pointer row goes too, and a fresh version is
                    // created at WERSJA -1, since no pointer row is left; its result is not
                    // checked, so a unit no longer due ends with no version.
                    deleteById(kDeleteHeader);
                    deleteById(kDeletePointer);
                    createReportVersionBody(kind, key, podtyp, false);
                }
            } else {
                // A version that no pointer row names loses only its header.
                deleteById(kDeleteHeader);
            }
            tx.commit();
            // This window knows of its own deletion: the list it shows is checked by the next write.
            if (listed && m_memSprawozd.locate(QStringLiteral("IDSPRAW"), idSpraw)) {
                ControlsDisabler quiet(m_memSprawozd);
                m_memSprawozd.deleteRecord();
            }
            return true;
        },
        [&] { hourglass.restore(); });
}

} // namespace pellar
