// The base report store: the plan of Rb reports (rebuild, copy from the previous period) and the
// classification checks of a copied plan.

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
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

#include <memory>
#include <stdexcept>

namespace pellar {

using namespace storedetail;

// --- plan of Rb reports ----------------------------------------------------------------------------

bool TdtmSprawZq::RebuildUnitPlan(const PeriodKey &key)
{
    // Rebuilds the unit's Rb plan for one period. It deletes the period's plan rows. Then, for
    // each Rb kind due in this period for the unit's type, it copies the plan entries of the
    // latest period in which that kind was due, retagged with the target's year and period. The
    // delete and every insert share one transaction, and the commit is reached only after all of
    // them ran. A throw inside the lambda goes to guarded with kRebuildFailed and false.
    const QSqlDatabase db = reportDatabase();
    return guarded(kRebuildFailed, false, [&] {
        Transaction tx(db);
        SqlQuery del(db, kDeleteUnitPlan);
        bindPeriodKey(del, key);
        del.exec();

        SqlQuery t(db, kSelectUnitType);
        bindPeriodKey(t, key);
        t.exec();
        // With no unit type row the loop is skipped, yet the delete above still commits, so the
        // period is left with no plan rows at all.
        if (t.next()) {
            const QString unitType = t.string(QStringLiteral("TYPWom"));
            for (const char *k : kRbKinds) {
                const QString kind = QString::fromLatin1(k);
                // A kind not due for this period and unit type gets no rows; its old rows were
                // already deleted above.
                if (!kindDueInPeriod(kind, key.OKRES, unitType))
                    continue;
                SqlQuery src(db, kSelectLatestDuePeriod);
                src.setParam(QStringLiteral("TYPSPR"), kind);
                // The unit type is wrapped in percent signs on both sides, so a type 'G' is sent
                // as '%G%'.
                src.setParam(QStringLiteral("GMPW"), QStringLiteral("%") + unitType + QStringLiteral("%"));
                src.setParam(QStringLiteral("OKRES"), key.OKRES);
                src.exec();
                // No earlier period in which the kind was due: nothing is copied for it and the
                // next kind is tried.
                if (!src.next())
                    continue;
                // CopyPlanEntries: every column but the key, the period columns taking the target's.
                SqlQuery entries(db, kSelectPlanEntriesOf);
                entries.setParam(QStringLiteral("ID_Wom"), key.ID_Wom);
                entries.setParam(QStringLiteral("ID_Zq"), key.ID_Zq);
                entries.setParam(QStringLiteral("TYPSPR"), kind);
                entries.setParam(QStringLiteral("ROK"), key.ROK);
                // Entries are picked by the key's unit and year together with the source's own
                // period code and OKRES2, so only entries of the target's year are read.
                entries.setParam(QStringLiteral("KWARTAL"), src.string(QStringLiteral("OKRES")));
                entries.setParam(QStringLiteral("OKRES2"), src.integer(QStringLiteral("OKRES2")));
                entries.exec();
                while (entries.next()) {
                    const QSqlRecord rec = entries.record();
                    QList<std::pair<QString, QVariant>> values;
                    for (int i = 0; i < rec.count(); ++i) {
                        // Upper-cased so the comparisons below hold whatever case the driver
                        // reports field names in.
                        const QString column = rec.fieldName(i).toUpper();
                        // The key column is left out; insertReturningKey gets PODTYP as its key
                        // column, so each copied entry receives a fresh key rather than the
                        // source's.
                        if (column == QLatin1String("PODTYP"))
                            continue;
                        QVariant v = entries.value(i);
                        if (column == QLatin1String("ROK"))
                            v = key.ROK;
                        else if (column == QLatin1String("KWARTAL"))
                            v = key.OKRES;
                        else if (column == QLatin1String("OKRES2"))
                            v = key.OKRES2;
                        else if (column == QLatin1String("DAT_SKW") && !entries.isNull(column))
                            v = entries.date(column);
                        values.append({column, v});
                    }
                    insertReturningKey(db, QStringLiteral("ZqSPRAWPLAN"), QStringLiteral("PODTYP"), values);
                }
            }
        }
        tx.commit();
        return true;
    });
}

// Looks up the pointer of the previous report of the same unit, kind and subtype and returns its
// IDSPRAW, or 0 when no row comes back. periodCode, when not null, receives that report's period
// code and is left untouched on 0.
int TdtmSprawZq::findPreviousSimpleSource(const PeriodKey &key, const QString &kind, int podtyp,
                                          QString *periodCode)
{
    SqlQuery q(reportDatabase(), kSelectPreviousPointer);
    bindPeriodKey(q, key);
    q.setParam(QStringLiteral("TYPSPR"), kind);
    q.setParam(QStringLiteral("PODTYP"), podtyp);
    q.exec();
    if (!q.next())
        return 0;
    if (periodCode)
        *periodCode = q.string(QStringLiteral("OKRES"));
    return q.integer(QStringLiteral("IDSPRAW"));
}

// Finds the source of a plan-based report. It reads the plan entry of podtyp, then walks earlier
// entries with the same classification (VAL3 for Rb50; DZIAL, ROZDZIAL and VAL1 otherwise). It
// returns the IDSPRAW of the first such entry with a started report in the same unit, year and
// kind, or 0 when the entry is missing or none has one.
int TdtmSprawZq::findPreviousPlanSource(const PeriodKey &key, const QString &kind, int podtyp,
                                        QString *periodCode)
{
    const QSqlDatabase db = reportDatabase();
    SqlQuery e(db, kSelectPlanEntry);
    e.setParam(QStringLiteral("PODTYP"), podtyp);
    e.exec();
    if (!e.next())
        return 0;
    const bool rb50 = IsRb50Kind(kind);
    SqlQuery earlier(db, rb50 ? kSelectEarlierRb50Entries : kSelectEarlierRb3xEntries);
    bindPeriodKey(earlier, key);
    earlier.setParam(QStringLiteral("TYPSPR"), kind);
    if (rb50) {
        earlier.setParam(QStringLiteral("VAL3"), e.string(QStringLiteral("VAL3")));
    } else {
        earlier.setParam(QStringLiteral("DZIAL"), e.string(QStringLiteral("DZIAL")));
        earlier.setParam(QStringLiteral("ROZDZIAL"), e.string(QStringLiteral("ROZDZIAL")));
        earlier.setParam(QStringLiteral("VAL1"), e.string(QStringLiteral("VAL1")));
    }
    earlier.exec();
    // Entries are tried in the order the query returns them; the first with a started pointer wins
    // and later matches are never looked at.
    while (earlier.next()) {
        SqlQuery p(db, kSelectStartedPointerOfEntry);
        p.setParam(QStringLiteral("ID_Wom"), key.ID_Wom);
        p.setParam(QStringLiteral("ID_Zq"), key.ID_Zq);
        p.setParam(QStringLiteral("ROK"), key.ROK);
        p.setParam(QStringLiteral("TYPSPR"), kind);
        p.setParam(QStringLiteral("PODTYP"), earlier.integer(QStringLiteral("PODTYP")));
        p.exec();
        if (p.next()) {
            if (periodCode)
                *periodCode = p.string(QStringLiteral("OKRES"));
            return p.integer(QStringLiteral("IDSPRAW"));
        }
    }
    return 0;
}

// Answers whether a source to copy from exists and names its period. D, W and F use the pointer
// lookup, Rb3x and Rb50 the plan lookup, and any other kind gets false. On a throw the error text
// goes to m_lastError and periodCode is emptied, so the caller sees false with an empty code.
bool TdtmSprawZq::FindPreviousReport(const PeriodKey &key, const QString &kind, int podtyp,
                                     QString &periodCode)
{
    Q_UNUSED(key.OKRES2);
    periodCode.clear();
    try {
        if (kind == QLatin1String("D") || kind == QLatin1String("W") || kind == QLatin1String("F"))
            return findPreviousSimpleSource(key, kind, podtyp, &periodCode) > 0;
        if (IsRb3xKind(kind) || IsRb50Kind(kind))
            return findPreviousPlanSource(key, kind, podtyp, &periodCode) > 0;
        return false;
    } catch (const std::exception &e) {
        m_lastError = failureText(e);
        periodCode.clear();
        return false;
    }
}

// Returns the IDSPRAW of the report to copy into, or 0 when it has no pointer row. A pointer with
// version -1 is first started through startPlannedReportBody; if that fails, 0 is returned and
// nothing is copied.
int TdtmSprawZq::targetOfPlanCopy(const PeriodKey &key, const QString &kind, int podtyp)
{
    const PointerRow target = readPointerRow(key, kind, podtyp, false);
    if (!target.found)
        return 0;
    if (target.WERSJA == -1 && !startPlannedReportBody(kind, key, podtyp))
        return 0;
    return target.IDSPRAW;
}

bool TdtmSprawZq::copyPlanBody(const PeriodKey &key, const QString &kind, int podtyp)
{
    const bool rb = IsRb3xKind(kind) || IsRb50Kind(kind);
    const int source = rb ? findPreviousPlanSource(key, kind, podtyp, nullptr)
                          : findPreviousSimpleSource(key, kind, podtyp, nullptr);
    // With no source, no transaction is opened and nothing is written.
    if (source <= 0)
        return false;
    Transaction tx(reportDatabase());
    const int target = targetOfPlanCopy(key, kind, podtyp);
    // The copy replaces the target's rows: it writes the version as every save does, only over
    // the version the window read (a late answer to the question must not wipe rows saved
    // elsewhere meanwhile).
    if (target > 0) {
        // Throws when the open window shows this report but does not list the target; the throw
        // leaves before claimVersion, the copy and the commit.
        refuseUnlistedTarget(key, kind, podtyp, target);
        claimVersion(target);
    }
    bool copied = false;
    // Only D and W go to the income/expenditure copy; F, though it may have found a source above,
    // falls through with nothing copied.
    if (target > 0 && (kind == QLatin1String("D") || kind == QLatin1String("W")))
        copied = copyIncomeExpenditurePlan(kind, source, target, key);
    else if (target > 0 && rb)
        copied = copyRbPlanRows(kind, source, target, key);
    // Another kind: the target stays started, nothing is copied. Nothing to copy into is no
    // failure: committed, not rolled back, so that a period opening around it goes on.
    tx.commit();
    return copied;
}

// Throws ConcurrentChangeError with an empty stamp when m_memSprawozd holds this same report
// (kind, subtype, unit, year, period) yet has no row whose IDSPRAW equals target. An inactive or
// empty table, or one showing another report, passes without a check.
void TdtmSprawZq::refuseUnlistedTarget(const PeriodKey &key, const QString &kind, int podtyp, int target)
{
    // Only a window showing this very report knows which version it started.
    MemTable &m = m_memSprawozd;
    if (!m.isActive() || m.isEmpty())
        return;
    auto text = [&m](const char *name) { return m.fieldByName(QString::fromLatin1(name)).asString(); };
    auto number = [&m](const char *name) { return m.fieldByName(QString::fromLatin1(name)).asInteger(); };
    const bool sameReport = text("TYPSPR") == kind && number("PODTYP") == podtyp && number("ID_Zq") == key.ID_Zq &&
                            number("ID_Wom") == key.ID_Wom && text("ROK") == key.ROK && text("OKRES") == key.OKRES;
    const QString id = QStringLiteral("IDSPRAW");
    // lookup yields a null value when no row carries IDSPRAW equal to target, meaning the window's
    // rows do not include the version being overwritten.
    if (sameReport && m.lookup(id, {target}, id).isNull())
        throw ConcurrentChangeError(RecordStamp{}, true);
}

// True with either the period-opening right or the modify right, the same pair
// CopyPlanFromPrevious accepts.
bool TdtmSprawZq::MayCopyPlans()
{
    return hasReportRight(kRightInitPeriod) || hasReportRight(kRightModify);
}

bool TdtmSprawZq::CopyPlanFromPrevious(const PeriodKey &key, const QString &kind, int podtyp)
{
    // The period-opening right alone suffices. Without it, the modify right is demanded through
    // refuseWithoutRight with kNoRightModify, and a refusal returns false before anything is read.
    if (!hasReportRight(kRightInitPeriod) && refuseWithoutRight(kRightModify, kNoRightModify))
        return false;
    // Anything thrown by the copy is turned into false by guarded with kCopyFailed.
    return guarded(kCopyFailed, false, [&] { return copyPlanBody(key, kind, podtyp); });
}

// Stamps every row of table belonging to target with the unit's identity codes and the key's year
// and period. Identity values that are empty strings are stored as null. The table name goes into
// the SQL text as is.
void TdtmSprawZq::fillUnitColumns(const QString &table, int target, const PeriodKey &key)
{
    const UnitIdentity u = readUnitIdentity(key);
    SqlQuery q(reportDatabase(),
               QStringLiteral("UPDATE %1 SET REGON=:REGON, REGON_2=:REGON_2, WK=:WK, PK=:PK, GK=:GK, GT=:GT, "
                              "PT=:PT, ROK=:ROK, KWARTAL=:KWARTAL WHERE IDSPRAW=:IDSPRAW")
                   .arg(table));
    q.setParam(QStringLiteral("REGON"), nullIfEmpty(u.REGON));
    q.setParam(QStringLiteral("REGON_2"), nullIfEmpty(u.REGON_2));
    q.setParam(QStringLiteral("WK"), nullIfEmpty(u.WK));
    q.setParam(QStringLiteral("PK"), nullIfEmpty(u.PK));
    q.setParam(QStringLiteral("GK"), nullIfEmpty(u.GK));
    q.setParam(QStringLiteral("GT"), nullIfEmpty(u.GT));
    q.setParam(QStringLiteral("PT"), nullIfEmpty(u.PT));
    q.setParam(QStringLiteral("ROK"), key.ROK);
    q.setParam(QStringLiteral("KWARTAL"), key.OKRES);
    q.setParam(QStringLiteral("IDSPRAW"), target);
    q.exec();
}

namespace {

// Matches amount column names: an optional A, then R or KW, then digits only. R10, AR1 and KW2
// match; RODZ, PAR and APAR do not.
bool isAmountColumn(const QString &column)
{
    static const QRegularExpression amount(QStringLiteral("^(A?R|KW)[0-9]+$"));
    return amount.match(column).hasMatch();
}

// Copies the rows of one version into another: the listed columns as they are, the zeroed
// columns as 0, and the fixed values given.
int copyRows(const QSqlDatabase &db, const QString &table, int source, const QStringList &copied,
             const QStringList &zeroed, const QList<std::pair<QString, QVariant>> &fixed,
             const QString &condition = {})
{
    // The target's old rows go first. The target id is read from the first fixed pair, so fixed
    // must be non-empty and begin with IDSPRAW.
    SqlQuery del(db, QStringLiteral("DELETE FROM %1 WHERE IDSPRAW=:IDSPRAW").arg(table));
    del.setParam(QStringLiteral("IDSPRAW"), fixed.first().second);
    del.exec();
    // condition is appended right after the IDSPRAW test, so it has to start with " AND". ORDER BY
    // IDD makes the copies go in following the source's row order.
    SqlQuery src(db, QStringLiteral("SELECT %1 FROM %2 WHERE IDSPRAW=:IDSPRAW%3 ORDER BY IDD")
                         .arg(copied.join(QLatin1Char(',')), table, condition));
    src.setParam(QStringLiteral("IDSPRAW"), source);
    src.exec();
    int rows = 0;
    while (src.next()) {
        // Each new row starts from the fixed values, so the target id, the unit and the date are
        // the target's whatever the source held.
        QList<std::pair<QString, QVariant>> values = fixed;
        for (const QString &column : copied) {
            QVariant v = src.value(column);
            // Nulls stay null, non-null amount columns are reread as Money, and every other column
            // keeps the value as read.
            if (src.isNull(column))
                v = QVariant();
            else if (isAmountColumn(column))
                v = QVariant::fromValue(src.money(column));
            values.append({column, v});
        }
        for (const QString &column : zeroed)
            values.append({column, QVariant::fromValue(Money())});
        // IDD is the key column, so each copy gets a new IDD. The return value counts inserted
        // rows and is 0 when the source version had none.
        insertReturningKey(db, table, QStringLiteral("IDD"), values);
        ++rows;
    }
    return rows;
}

} // namespace

// Copies an income (D) or expenditure (W) plan. Detail rows go into ZqD2 or ZqW2 and sum rows into
// the matching SUM table, keeping classification, status and R1 and zeroing the listed amounts.
// Any kind other than D is treated as W. Always returns true; failures surface as exceptions.
bool TdtmSprawZq::copyIncomeExpenditurePlan(const QString &kind, int source, int target, const PeriodKey &key)
{
    const QSqlDatabase db = reportDatabase();
    const bool income = kind == QLatin1String("D");
    const QString table = income ? QStringLiteral("ZqD2") : QStringLiteral("ZqW2");
    const QString sumTable = income ? QStringLiteral("ZqD2SUM") : QStringLiteral("ZqW2SUM");
    const QStringList zeroed =
        income ? QStringList{QStringLiteral("R2"), QStringLiteral("R3"),  QStringLiteral("R4"),
                             QStringLiteral("R9"), QStringLiteral("R10"), QStringLiteral("R5"),
                             QStringLiteral("R6"), QStringLiteral("R7"),  QStringLiteral("R8")}
               : QStringList{QStringLiteral("R10"), QStringLiteral("R4"), QStringLiteral("R11"),
                             QStringLiteral("R12"), QStringLiteral("R9")};
    // Sum tables prefix each amount with A, so zeroing R2 in the detail table means zeroing AR2 in
    // the sums.
    QStringList zeroedSums;
    for (const QString &c : zeroed)
        zeroedSums << QStringLiteral("A") + c;

    // An invalid header date is stored as a null DAT_SKW.
    const QDate reportDate = readHeaderReportDate(target);
    const int rows =
        copyRows(db, table, source,
                 {QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("PAR"),
                  QStringLiteral("PAR4"), QStringLiteral("STATUS"), QStringLiteral("R1")},
                 zeroed,
                 {{QStringLiteral("IDSPRAW"), target},
                  {QStringLiteral("ID_Wom"), key.ID_Wom},
                  {QStringLiteral("ID_Zq"), key.ID_Zq},
                  {QStringLiteral("DAT_SKW"), reportDate.isValid() ? QVariant(reportDate) : QVariant()}});
    // Only the detail table gets the unit identity columns; sum rows get ROK and KWARTAL through
    // their fixed values instead.
    fillUnitColumns(table, target, key);
    copyRows(db, sumTable, source,
             {QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("APAR"),
              QStringLiteral("STATUS"), QStringLiteral("AR1")},
             zeroedSums,
             {{QStringLiteral("IDSPRAW"), target},
              {QStringLiteral("ROK"), key.ROK},
              {QStringLiteral("KWARTAL"), key.OKRES},
              {QStringLiteral("ID_Wom"), key.ID_Wom},
              {QStringLiteral("ID_Zq"), key.ID_Zq}});
    // Only detail rows decide this: a copy with sum rows but no detail rows neither runs
    // kSetNoDataN nor checks the classification.
    if (rows > 0) {
        SqlQuery n(db, kSetNoDataN);
        n.setParam(QStringLiteral("IDSPRAW"), target);
        n.exec();
        // The copied rows are checked against dictionaries valid at the period's end; a shortfall
        // brings a warning, and the copy still stands.
        const bool invalid =
            income ? HasInvalidIncomeClassification(target) : HasInvalidExpenditureClassification(target);
        if (invalid) {
            showWarning((income ? QStringLiteral("Sprawozdanie o dochodach")
                                : QStringLiteral("Sprawozdanie o wydatkach")) +
                            QStringLiteral("\r\n") + kCopiedPlanWarning,
                        QStringLiteral("dmSprawZq.copiedPlanClassification"));
        }
    }
    return true;
}

// Copies an Rb report's rows into the kind's table through copyRows. Rb3x keeps R1 and zeroes R4,
// plus R5 except for RB32. RB50 keeps KW1 and zeroes KW2. Every other kind takes the last branch.
// Always returns true.
bool TdtmSprawZq::copyRbPlanRows(const QString &kind, int source, int target, const PeriodKey &key)
{
    const QSqlDatabase db = reportDatabase();
    const QString table = ReportKindToTable(kind);
    const QDate reportDate = readHeaderReportDate(target);
    const QList<std::pair<QString, QVariant>> fixed{
        {QStringLiteral("IDSPRAW"), target},
        {QStringLiteral("ID_Wom"), key.ID_Wom},
        {QStringLiteral("ID_Zq"), key.ID_Zq},
        {QStringLiteral("DAT_SKW"), reportDate.isValid() ? QVariant(reportDate) : QVariant()}};
    int rows = 0;
    bool invalid = false;
    if (IsRb3xKind(kind)) {
        QStringList zeroed{QStringLiteral("R4")};
        // For RB32, R5 is neither copied nor zeroed, so the insert gives it no value.
        if (kind != QLatin1String("RB32"))
            zeroed << QStringLiteral("R5");
        // Rows with KOD W or Z are left behind; rows with a null KOD are copied, since the
        // condition names that case explicitly.
        rows = copyRows(db, table, source,
                        {QStringLiteral("RODZ"), QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
                         QStringLiteral("KOD"), QStringLiteral("PAR"), QStringLiteral("PAR4"),
                         QStringLiteral("R1")},
                        zeroed, fixed, QStringLiteral(" AND (KOD IS NULL OR (KOD<>'W' AND KOD<>'Z'))"));
    } else if (kind == QLatin1String("RB50")) {
        rows = copyRows(db, table, source,
                        {QStringLiteral("CZESC"), QStringLiteral("SYMBOL"), QStringLiteral("KODN"),
                         QStringLiteral("KOD"), QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
                         QStringLiteral("STATUS"), QStringLiteral("PAR"), QStringLiteral("KW1"),
                         QStringLiteral("PAR4")},
                        {QStringLiteral("KW2")}, fixed);
    } else {
        // Rb-27ZZ: the plan column R1 carries over, every other amount starts at 0.
        rows = copyRows(
            db, table, source,
            {QStringLiteral("CZESC"), QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
             QStringLiteral("STATUS"), QStringLiteral("PAR"), QStringLiteral("PAR4"), QStringLiteral("R1")},
            {QStringLiteral("R2"), QStringLiteral("R4"), QStringLiteral("R11"), QStringLiteral("R12"),
             QStringLiteral("R10"), QStringLiteral("R5"), QStringLiteral("R6")},
            fixed);
    }
    fillUnitColumns(table, target, key);
    if (rows > 0) {
        SqlQuery n(db, kSetNoDataN);
        n.setParam(QStringLiteral("IDSPRAW"), target);
        n.exec();
        // Only Rb3x and RB50 are checked; the last branch never warns.
        if (IsRb3xKind(kind))
            invalid = HasInvalidRb3xClassification(target, kind);
        else if (kind == QLatin1String("RB50"))
            invalid = HasInvalidRb50Classification(target);
        if (invalid) {
            showWarning(QStringLiteral("Sprawozdanie ") + kind + QStringLiteral("\r\n") + kCopiedPlanWarning,
                        QStringLiteral("dmSprawZq.copiedPlanClassification"));
        }
    }
    return true;
}

// --- classification checks of a copied plan ----------------------------------------------------------

bool TdtmSprawZq::classificationShortfall(const QString &countSql, const QString &validSql, int idSpraw,
                                          const QString &gpw)
{
    // Tells whether some counted rows fail one dictionary test. countSql counts the rows and must
    // end with a WHERE that " AND EXISTS (...)" can extend, its rows aliased R; validSql is the
    // test. The reference date is the context's DKON, else the last day of its period. Example: 12
    // rows counted, 11 passing, so 11 < 12 gives true.
    const ReportContext c = currentReportContext();
    const QDate end = c.DKON.isValid() ? c.DKON : PeriodLastDay(c.ROK, c.OKRES);
    SqlQuery all(reportDatabase(), countSql);
    all.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    const int total = countOf(all);
    SqlQuery valid(reportDatabase(),
                   countSql + QStringLiteral(" AND EXISTS (") + validSql + QStringLiteral(")"));
    valid.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    valid.setParam(QStringLiteral("DKON"), end);
    // GPW is bound only when the test has that parameter, so tests built without it ignore gpw.
    if (valid.hasParam(QStringLiteral("GPW")))
        valid.setParam(QStringLiteral("GPW"), gpw);
    return countOf(valid) < total;
}

namespace {
// A DZIAL passes when its dictionary row spans the reference date, both ends inclusive;
// kRozdzValid does the same for the DZIAL and ROZDZIAL pair.
const QString kDzialValid =
    QStringLiteral("SELECT 1 FROM S_DZIAL S WHERE S.DZIAL=R.DZIAL AND S.DPOCZ<=:DKON AND S.DKON>=:DKON");
const QString kRozdzValid = QStringLiteral("SELECT 1 FROM S_ROZDZ S WHERE S.DZIAL=R.DZIAL AND "
                                           "S.ROZDZIAL=R.ROZDZIAL AND S.DPOCZ<=:DKON AND S.DKON>=:DKON");
// withGpw adds a LIKE on the dictionary's GPW column, filled by classificationShortfall with the
// gpw pattern.
QString parValid(const QString &dictionary, bool withGpw)
{
    return QStringLiteral("SELECT 1 FROM %1 S WHERE S.PAR=R.PAR AND S.DPOCZ<=:DKON AND S.DKON>=:DKON")
               .arg(dictionary) +
           (withGpw ? QStringLiteral(" AND S.GPW LIKE :GPW") : QString());
}
} // namespace

// Checks the STATUS '0' rows of ZqD2 for DZIAL, ROZDZIAL and PAR, the last against S_PARD filtered
// by the unit type as '%TYPWom%'. The || stops at the first test that falls short.
bool TdtmSprawZq::HasInvalidIncomeClassification(int idSpraw)
{
    const QString rows =
        QStringLiteral("SELECT COUNT(*) FROM ZqD2 R WHERE R.IDSPRAW=:IDSPRAW AND R.STATUS='0'");
    const QString gpw = QStringLiteral("%") + currentReportContext().TYPWom + QStringLiteral("%");
    return classificationShortfall(rows, kDzialValid, idSpraw, gpw) ||
           classificationShortfall(rows, kRozdzValid, idSpraw, gpw) ||
           classificationShortfall(rows, parValid(QStringLiteral("S_PARD"), true), idSpraw, gpw);
}

// The same three tests as the income check, on ZqW2 with PAR taken from S_PARW.
bool TdtmSprawZq::HasInvalidExpenditureClassification(int idSpraw)
{
    const QString rows =
        QStringLiteral("SELECT COUNT(*) FROM ZqW2 R WHERE R.IDSPRAW=:IDSPRAW AND R.STATUS='0'");
    const QString gpw = QStringLiteral("%") + currentReportContext().TYPWom + QStringLiteral("%");
    return classificationShortfall(rows, kDzialValid, idSpraw, gpw) ||
           classificationShortfall(rows, kRozdzValid, idSpraw, gpw) ||
           classificationShortfall(rows, parValid(QStringLiteral("S_PARW"), true), idSpraw, gpw);
}

// Only PAR is checked here: KOD 'G' rows against S_PARD and KOD 'M' rows against S_PARW, both with
// GPW matched by the fixed pattern '%S%' instead of the unit type. Rows with any other KOD are not
// counted.
bool TdtmSprawZq::HasInvalidRb3xClassification(int idSpraw, const QString &kind)
{
    const QString table = ReportKindToTable(kind);
    const QString s = QStringLiteral("%S%");
    return classificationShortfall(
               QStringLiteral("SELECT COUNT(*) FROM %1 R WHERE R.IDSPRAW=:IDSPRAW AND R.KOD='G'").arg(table),
               parValid(QStringLiteral("S_PARD"), true), idSpraw, s) ||
           classificationShortfall(
               QStringLiteral("SELECT COUNT(*) FROM %1 R WHERE R.IDSPRAW=:IDSPRAW AND R.KOD='M'").arg(table),
               parValid(QStringLiteral("S_PARW"), true), idSpraw, s);
}

// Splits RB50 rows by SYMBOL, D rows tested against S_PARD and W rows against S_PARW, each for
// DZIAL, ROZDZIAL and PAR at the reference date. No GPW filter applies, so the empty gpw is never
// bound. Rows with a STATUS other than '0' or another SYMBOL are not counted.
bool TdtmSprawZq::HasInvalidRb50Classification(int idSpraw)
{
    const QString base = QStringLiteral(
        "SELECT COUNT(*) FROM ZqRB50 R WHERE R.IDSPRAW=:IDSPRAW AND R.STATUS='0' AND R.SYMBOL='%1'");
    const QString d = base.arg(QStringLiteral("D"));
    const QString w = base.arg(QStringLiteral("W"));
    return classificationShortfall(d, kDzialValid, idSpraw, {}) ||
           classificationShortfall(d, kRozdzValid, idSpraw, {}) ||
           classificationShortfall(d, parValid(QStringLiteral("S_PARD"), false), idSpraw, {}) ||
           classificationShortfall(w, kDzialValid, idSpraw, {}) ||
           classificationShortfall(w, kRozdzValid, idSpraw, {}) ||
           classificationShortfall(w, parValid(QStringLiteral("S_PARW"), false), idSpraw, {});
}

} // namespace pellar
