/*
 * Holds the process-wide module for the combined balance sheet of one group in one period,
 * together with the newly-initialised flag that decides whether a summing is due.
 * AcquireCombinedModule acquires the shared module and sets its group, which loads the member
 * table; callers then count, warn and sum through CombinedModule() and release it at the end.
 * SumMemberBalances reads the member report versions and maps every position to a key with
 * CombinedPositionKeys. It then adds the amounts per key into the caller's table and writes the
 * summed IDSPRAW and FLAG back to ZqGRUPS, where WarnMemberChanges later compares them with the
 * members' current versions.
 */
#include "forms/plans/dtmSprLaczne.h"

#include "core/BalanceShared.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "shell/UserRights.h"

#include <QMap>
#include <tuple>

namespace pellar {

namespace {

SharedModule<TdtmSprLaczne> g_module;
// Lives outside the module, so a summing that is due stays due across a release and a later
// acquire. Only a SumMemberBalances that reaches its commit clears it.
bool g_newlyInitialised = false;
const QDate kClosedAfter(1999, 1, 1);

// A closing date counts only when it is valid and strictly after 1 January 1999; a null date, or
// that exact day, means the report is open.
bool isClosed(const QDate &closedOn)
{
    return closedOn.isValid() && closedOn > kClosedAfter;
}

// Binds only the parameters the query declares, so one helper serves every query here, whatever
// subset of the period names the query uses. TypSpr is always BILJ.
void bindPeriod(SqlQuery &q, const CombinedPeriod &p, int group)
{
    const std::pair<const char *, QVariant> values[] = {
        {"ID_Wom", p.ID_Wom}, {"Rok", p.ROK},      {"Okres", p.OKRES},
        {"Okres2", p.OKRES2}, {"ID_GRUPY", group}, {"TypSpr", QStringLiteral("BILJ")}};
    for (const auto &[name, value] : values)
        if (q.hasParam(QLatin1String(name)))
            q.setParam(QLatin1String(name), value);
}

// The group's member rows of the period joined with the members' current BILJ versions.
const QString kMembersJoin = QStringLiteral(
    " FROM ZqSprawAkt A JOIN ZqGrups G ON A.ID_Zq=G.ID_Zq AND A.ID_Wom=G.ID_Wom AND A.ROK=G.ROK AND "
    "A.OKRES=G.OKRES AND A.OKRES2=G.OKRES2 WHERE G.ID_Wom=:ID_Wom AND G.ROK=:Rok AND G.OKRES=:Okres AND "
    "G.Okres2=:Okres2 AND G.ID_GRUPY=:ID_GRUPY AND A.TYPSPR=:TypSpr");

} // namespace

CombinedPeriod CombinedPeriod::current()
{
    const BalancePeriod p = CurrentBalancePeriod();
    return CombinedPeriod{p.ID_Wom, p.ROK, p.OKRES, p.OKRES2};
}

QHash<int, int> CombinedPositionKeys(int idWom, const QString &rok, int group)
{
    // Loads the year's common positions and the own positions of the group's units in ascending
    // ID_BILPOZ order, which the key choice below relies on.
    SqlQuery q(
        mainDatabase(),
        QStringLiteral("SELECT ID_BILPOZ, ID_Zq, TYP, PARENT, NAZWA FROM ZqBILPOZ WHERE ID_Wom=:W AND ROK=:R "
                       "AND TYPSPR='BILJ' AND (ID_Zq=0 OR ID_Zq IN (SELECT ID_Zq FROM ZqGRUPS WHERE "
                       "ID_GRUPY=:G)) ORDER BY ID_BILPOZ"));
    q.setParam(QStringLiteral("W"), idWom);
    q.setParam(QStringLiteral("R"), rok);
    q.setParam(QStringLiteral("G"), group);
    q.exec();
    QHash<int, int> keys;
    // Maps side, parent and name to the first ID_BILPOZ seen with that tag, which is also the
    // smallest.
    QMap<std::tuple<QString, int, QString>, int> own;
    while (q.next()) {
        const int id = q.integer(QStringLiteral("ID_BILPOZ"));
        // Common positions map to themselves and are never entered in own, so a member's position
        // with the same tag as a common one keeps a separate key.
        if (q.integer(QStringLiteral("ID_Zq")) == 0) {
            keys.insert(id, id);
            continue;
        }
        // Example: member positions 120 and 135 with equal TYP, PARENT and NAZWA give 120→120 and
        // 135→120.
        const auto tag = std::tuple{q.string(QStringLiteral("TYP")), q.integer(QStringLiteral("PARENT")),
                                    q.string(QStringLiteral("NAZWA"))};
        // Rows come in key order: the first of a tag is the smallest.
        keys.insert(id, own.contains(tag) ? own.value(tag) : own.insert(tag, id).value());
    }
    return keys;
}

void SetCombinedNewlyInitialised(bool value)
{
    g_newlyInitialised = value;
}

bool CombinedNewlyInitialised()
{
    return g_newlyInitialised;
}

bool AcquireCombinedModule(int group)
{
    CursorGuard wait;
    // Any std::exception from acquire, or from setGroup (which runs the member query), ends here,
    // and the caller gets false.
    try {
        g_module.acquire();
        g_module.instance()->setGroup(group);
        return true;
    } catch (const std::exception &) {
        wait.restore();
        showError(kCombinedAcquireFailed);
        return false;
    }
}

bool ReleaseCombinedModule()
{
    g_module.release();
    return true;
}

TdtmSprLaczne *CombinedModule()
{
    return g_module.instance();
}

// Period is copied from the current balance period once; setGroup does not re-read it.
TdtmSprLaczne::TdtmSprLaczne(QObject *parent) : QObject(parent), Period(CombinedPeriod::current())
{
    setObjectName(QStringLiteral("dtmSprLaczne"));
    // NazwaZq's 60 characters match the truncation in RefreshMembers. TypSpr, Stan and WersjaSl
    // come from joined tables, not from ZqGRUPS.
    m_members.addField(QStringLiteral("ID_GRUPY"), FieldType::Integer);
    m_members.addField(QStringLiteral("ID_Zq"), FieldType::Integer);
    m_members.addField(QStringLiteral("ROK"), FieldType::String, 2);
    m_members.addField(QStringLiteral("OKRES"), FieldType::String, 1);
    m_members.addField(QStringLiteral("OKRES2"), FieldType::Integer);
    m_members.addField(QStringLiteral("NazwaZq"), FieldType::String, 60);
    m_members.addField(QStringLiteral("TypSpr"), FieldType::String, 4);
    m_members.addField(QStringLiteral("Stan"), FieldType::String, 20);
    m_members.addField(QStringLiteral("WersjaSl"), FieldType::String, 20);
    m_members.addField(QStringLiteral("ID_Wom"), FieldType::Integer);
    m_members.addField(QStringLiteral("IDSPRAW"), FieldType::Integer);
    m_members.addField(QStringLiteral("FLAG"), FieldType::String, 1);
    m_members.open();
}

void TdtmSprLaczne::setGroup(int group)
{
    m_group = group;
    RefreshMembers();
}

void TdtmSprLaczne::RefreshMembers()
{
    // Controls stay detached while the table is rebuilt and are reattached only after first(), so
    // they see the finished table on its first row.
    m_members.disableControls();
    m_members.emptyTable();
    // Left joins keep every ZqGRUPS row of the group and period, even one with no unit name or no
    // BILJ version.
    SqlQuery q(mainDatabase(),
               QStringLiteral(
                   "SELECT G.ID_GRUPY, G.ID_Zq, G.ROK, G.OKRES, G.OKRES2, G.ID_Wom, G.IDSPRAW, G.FLAG, "
                   "O.NAZWA, A.WERSJA, S.DATAZAK, S.TYPSPR FROM ZqGRUPS G "
                   "LEFT JOIN ZqOBS O ON O.ID_Zq=G.ID_Zq AND O.ID_Wom=G.ID_Wom AND O.ROK=G.ROK AND "
                   "O.OKRES=G.OKRES AND O.OKRES2=G.OKRES2 "
                   "LEFT JOIN ZqSPRAWAKT A ON A.ID_Zq=G.ID_Zq AND A.ID_Wom=G.ID_Wom AND A.ROK=G.ROK AND "
                   "A.OKRES=G.OKRES AND A.OKRES2=G.OKRES2 AND A.TYPSPR='BILJ' "
                   "LEFT JOIN ZqSPRAWOZD S ON S.IDSPRAW=A.IDSPRAW "
                   "WHERE G.ID_GRUPY=:ID_GRUPY AND G.ID_Wom=:ID_Wom AND G.ROK=:Rok AND G.OKRES=:Okres AND "
                   "G.OKRES2=:Okres2 ORDER BY G.ID_Zq"));
    bindPeriod(q, Period, m_group);
    q.exec();
    while (q.next()) {
        m_members.append();
        for (const char *c : {"ID_GRUPY", "ID_Zq", "ROK", "OKRES", "OKRES2", "ID_Wom", "IDSPRAW", "FLAG"})
            m_members.fieldByName(QLatin1String(c)).setValue(q.value(QLatin1String(c)));
        m_members.fieldByName(QStringLiteral("NazwaZq")).setValue(q.string(QStringLiteral("NAZWA")).left(60));
        // Without a BILJ version row, TypSpr, Stan and WersjaSl stay empty.
        if (!q.isNull(QStringLiteral("WERSJA"))) {
            const int version = q.integer(QStringLiteral("WERSJA"));
            m_members.fieldByName(QStringLiteral("TypSpr")).setValue(q.string(QStringLiteral("TYPSPR")));
            // A negative version shows "Brak" in both columns. Version 0 shows "Pierwotne", and n
            // above 0 shows "Korekta n" (for example, 2 gives "Korekta 2").
            if (version < 0) {
                m_members.fieldByName(QStringLiteral("Stan")).setValue(QStringLiteral("Brak"));
                m_members.fieldByName(QStringLiteral("WersjaSl")).setValue(QStringLiteral("Brak"));
            } else {
                m_members.fieldByName(QStringLiteral("WersjaSl"))
                    .setValue(version == 0 ? QStringLiteral("Pierwotne")
                                           : QStringLiteral("Korekta ") + QString::number(version));
                m_members.fieldByName(QStringLiteral("Stan"))
                    .setValue(isClosed(q.date(QStringLiteral("DATAZAK"))) ? QStringLiteral("Zatwierdzone")
                                                                          : QStringLiteral("Otwarte"));
            }
        }
        m_members.post();
    }
    m_members.first();
    m_members.enableControls();
}

void TdtmSprLaczne::CountMemberReports(int &total, int &missing, int &unfinished)
{
    // Each count binds the same period and group; a query that returns no row counts as 0.
    auto count = [&](const QString &sql) {
        SqlQuery q(mainDatabase(), sql);
        bindPeriod(q, Period, m_group);
        q.exec();
        return q.next() ? q.value(0).toInt() : 0;
    };
    total = count(QStringLiteral("SELECT COUNT(*)") + kMembersJoin);
    missing = count(QStringLiteral("SELECT COUNT(*)") + kMembersJoin + QStringLiteral(" AND A.WERSJA<0"));
    // Counts versions with WERSJA 0 or more whose report has no closing date or one before 1
    // January 1999. The cutoff is written into the text before binding, so bindPeriod never sees
    // :Closed. The inner join drops versions with no ZqSPRAWOZD row, which total still counts.
    unfinished =
        count(QStringLiteral("SELECT COUNT(*) FROM ZqSprawAkt A JOIN ZqGrups G ON A.ID_Zq=G.ID_Zq AND "
                             "A.ID_Wom=G.ID_Wom AND A.ROK=G.ROK AND A.OKRES=G.OKRES AND "
                             "A.OKRES2=G.OKRES2 JOIN ZqSPRAWOZD S ON S.IDSPRAW=A.IDSPRAW WHERE "
                             "G.ID_Wom=:ID_Wom AND G.ROK=:Rok AND G.OKRES=:Okres AND G.Okres2=:Okres2 AND "
                             "G.ID_GRUPY=:ID_GRUPY AND A.TYPSPR=:TypSpr AND A.WERSJA > -1 AND "
                             "(S.DATAZAK<:Closed OR S.DATAZAK IS NULL)")
                  .replace(QStringLiteral(":Closed"), QStringLiteral("'1999-01-01'")));
}

void TdtmSprLaczne::WarnMemberChanges()
{
    // G.IDSPRAW is what the last summing recorded for the member; A.IDSPRAW is the member's
    // current version.
    SqlQuery q(mainDatabase(),
               QStringLiteral("SELECT G.IDSPRAW AS GIDSPRAW, A.IDSPRAW AS AIDSPRAW, G.FLAG") + kMembersJoin);
    bindPeriod(q, Period, m_group);
    q.exec();
    bool changed = false, open = false;
    while (q.next()) {
        // A member never summed (null) or summed from another version means the list has changed.
        if (q.value(QStringLiteral("GIDSPRAW")).isNull() ||
            q.integer(QStringLiteral("GIDSPRAW")) != q.integer(QStringLiteral("AIDSPRAW")))
            changed = true;
        // Summing writes "E" for members whose report was not closed, so their content may have
        // moved since.
        if (q.string(QStringLiteral("FLAG")) == QLatin1String("E"))
            open = true;
    }
    // Both flags are collected over all rows first, so each warning appears at most once.
    if (changed)
        showWarning(kCombinedListChanged);
    if (open)
        showWarning(kCombinedOpenMembers);
}

bool TdtmSprLaczne::SumMemberBalances(MemTable &memBill, int idSpraw)
{
    // When no summing is due, the stored sheet is left as it is and the call counts as success.
    if (!g_newlyInitialised)
        return true;
    struct Member
    {
        int idSpraw;
        int idZq;
        QDate closedOn;
    };
    QList<Member> members;
    {
        // One entry per distinct report version of each member, ordered by unit. Its closing date
        // decides the FLAG written later, and S.TYPSPR='BILJ' requires the report itself to be a
        // BILJ.
        SqlQuery r(mainDatabase(),
                   QStringLiteral("SELECT DISTINCT A.IDSPRAW, S.DATAZAK, A.ID_Zq FROM ZqSprawAkt A "
                                  "JOIN ZqGrups G ON A.ID_Zq=G.ID_Zq AND A.ID_Wom=G.ID_Wom AND "
                                  "A.ROK=G.ROK AND A.OKRES=G.OKRES AND A.OKRES2=G.OKRES2 "
                                  "JOIN ZqSPRAWOZD S ON S.IDSPRAW=A.IDSPRAW WHERE "
                                  "G.ID_Wom=:ID_Wom AND G.ROK=:Rok AND G.OKRES=:Okres AND "
                                  "G.Okres2=:Okres2 AND G.ID_GRUPY=:ID_GRUPY AND "
                                  "A.TYPSPR=:TypSpr AND S.TYPSPR='BILJ' ORDER BY A.ID_Zq"));
        bindPeriod(r, Period, m_group);
        r.exec();
        while (r.next())
            members << Member{r.integer(QStringLiteral("IDSPRAW")), r.integer(QStringLiteral("ID_Zq")),
                              r.date(QStringLiteral("DATAZAK"))};
    }
    // Positions missing from this map serve as their own key below.
    const QHash<int, int> keys = CombinedPositionKeys(Period.ID_Wom, Period.ROK, m_group);
    struct Sum
    {
        Money spocz, skon;
        int idS = 0;
    };
    // QMap keeps its keys ordered, so the sheet's rows are written in ascending key order.
    QMap<int, Sum> sums;
    SqlQuery rows(mainDatabase(),
                  QStringLiteral("SELECT t.ID_BILPOZ, t.SPOCZ, t.SKON, p.ID_S_BILPOZ FROM ZqBILJ t "
                                 "JOIN ZqBILPOZ p ON p.ID_BILPOZ=t.ID_BILPOZ WHERE t.IDSPRAW=:IDSPRAW"));
    for (const Member &m : std::as_const(members)) {
        rows.setParam(QStringLiteral("IDSPRAW"), m.idSpraw);
        rows.exec();
        while (rows.next()) {
            const int id = rows.integer(QStringLiteral("ID_BILPOZ"));
            // Example: with 135 keyed to 120, SPOCZ 100 from one member's 120 and 50 from
            // another's 135 sum to 150 under 120.
            const int key = keys.value(id, id);
            Sum &s = sums[key];
            s.spocz += rows.money(QStringLiteral("SPOCZ"));
            s.skon += rows.money(QStringLiteral("SKON"));
            // ID_S_BILPOZ comes from the key position's own row whenever one is read; otherwise it
            // comes from the first merged row seen.
            if (key == id || s.idS == 0)
                s.idS = rows.integer(QStringLiteral("ID_S_BILPOZ"));
        }
    }
    // From here on, the Reattach guard re-enables controls on every exit, including the early
    // return below and any exception.
    memBill.checkBrowseMode();
    memBill.disableControls();
    struct Reattach
    {
        MemTable &t;
        ~Reattach() { t.enableControls(); }
    } reattach{memBill};
    // Checked before emptyTable, so an empty result leaves memBill, the counters and the flag
    // untouched.
    if (sums.isEmpty()) {
        // Nothing to sum: the stored sheet stays, and so does the summing still due.
        showInformation(kCombinedNoMemberRows);
        return false;
    }
    m_summedReports = int(members.size());
    m_summedPositions = int(sums.size());
    // Replaces the whole sheet: every earlier row is dropped, not merged.
    memBill.emptyTable();
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        memBill.append();
        memBill.fieldByName(QStringLiteral("IDSPRAW")).setValue(idSpraw);
        memBill.fieldByName(QStringLiteral("ID_Wom")).setValue(Period.ID_Wom);
        memBill.fieldByName(QStringLiteral("ROK")).setValue(Period.ROK);
        memBill.fieldByName(QStringLiteral("KWARTAL")).setValue(Period.OKRES);
        memBill.fieldByName(QStringLiteral("ID_BILPOZ")).setValue(it.key());
        memBill.fieldByName(QStringLiteral("ID_S_BILPOZ")).setValue(it->idS);
        memBill.fieldByName(QStringLiteral("SPOCZ")).setValue(it->spocz);
        memBill.fieldByName(QStringLiteral("SKON")).setValue(it->skon);
        memBill.post();
    }
    // The versions summed are recorded on the member rows, in one transaction.
    const QSqlDatabase db = mainDatabase();
    Transaction tx(db);
    // Updates only members that have a BILJ report; other members keep their earlier IDSPRAW and
    // FLAG.
    SqlQuery up(
        db, QStringLiteral("UPDATE ZqGRUPS SET IDSPRAW=:IDSPRAW, FLAG=:FLAG WHERE ID_GRUPY=:G AND ID_Zq=:Z "
                           "AND ROK=:R AND OKRES=:O AND OKRES2=:O2 AND ID_Wom=:W"));
    for (const Member &m : std::as_const(members)) {
        up.setParam(QStringLiteral("IDSPRAW"), m.idSpraw);
        // "Z" for a closed report, "E" for an open one; WarnMemberChanges warns about "E".
        up.setParam(QStringLiteral("FLAG"), isClosed(m.closedOn) ? QStringLiteral("Z") : QStringLiteral("E"));
        up.setParam(QStringLiteral("G"), m_group);
        up.setParam(QStringLiteral("Z"), m.idZq);
        up.setParam(QStringLiteral("R"), Period.ROK);
        up.setParam(QStringLiteral("O"), Period.OKRES);
        up.setParam(QStringLiteral("O2"), Period.OKRES2);
        up.setParam(QStringLiteral("W"), Period.ID_Wom);
        up.exec();
    }
    tx.commit();
    // Cleared only after the commit, so an exception before it leaves the summing due.
    g_newlyInitialised = false;
    // Reloads so the member table shows the IDSPRAW and FLAG just written.
    RefreshMembers();
    return true;
}

} // namespace pellar
