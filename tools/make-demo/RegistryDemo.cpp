/*
 * Adds registry demo data for the period open in the main module, whose ROK and OKRES are read
 * from MemMain. AddRegistryDemo runs three steps in order: a group of units 2 and 4 with its
 * period membership, a salary paragraph group, and plan-of-reports entries. The plan entries are
 * made by driving the plan editor as a user would.
 */
#include "RegistryDemo.h"

#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "registry/dmSprawPlanZq.h"
#include "registry/dmZarzGrpZq.h"
#include "registry/dmZarzadzZq.h"
#include "shell/dmMainZq.h"

namespace pellar {

namespace {

// The group row copies ID_Wom and the location codes of unit 1, so nothing is inserted when unit 1
// is absent. Its fixed id 90000 ties it to the ZqGRUPS rows.
void addGroup(const QVariant &idWom)
{
    MemTable &m = dtmMainZq().MemMain();
    const QString year = m.fieldByName(QStringLiteral("ROK")).asString();
    const QString code = m.fieldByName(QStringLiteral("OKRES")).asString();
    SqlQuery group(
        mainDatabase(),
        QStringLiteral(
            "INSERT INTO ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, UWAGI, WK, PK, GK, GT, PT, TYP_Zq, "
            "EDYCJA, DPOCZ, DKON, OPERATOR) SELECT 90000, ID_Wom, 0, :NAME, :ADDRESSEE, WK, PK, "
            "GK, GT, PT, 'G', 'T', :DPOCZ, :DKON, 'ADM' FROM ZqDOP WHERE ID_Zq=1"));
    group.setParam(QStringLiteral("NAME"), QStringLiteral("Placówki oświatowe miasta"));
    group.setParam(QStringLiteral("ADDRESSEE"), QStringLiteral("Wydział Edukacji Urzędu Miasta"));
    group.setParam(QStringLiteral("DPOCZ"), QDate(2004, 1, 1));
    group.setParam(QStringLiteral("DKON"), OpenEndDate());
    group.exec();
    // Units 2 and 4 join the group for the open year and period code.
    for (int member : {2, 4}) {
        SqlQuery q(mainDatabase(),
                   QStringLiteral("INSERT INTO ZqGRUPS (ID_GRUPY, ID_Zq, ROK, OKRES, OKRES2, ID_Wom) "
                                  "VALUES (90000, :ID, :ROK, :OKRES, 0, :WOM)"));
        q.setParam(QStringLiteral("ID"), member);
        q.setParam(QStringLiteral("ROK"), year);
        q.setParam(QStringLiteral("OKRES"), code);
        q.setParam(QStringLiteral("WOM"), idWom);
        q.exec();
    }
    // As "Zamknij" of the group manager does: the group joins the units served of the periods.
    if (AcquireGroupModule()) {
        GroupModule()->RebuildPeriodUnitLists();
        ReleaseGroupModule();
    }
}

void addParagraphGroup()
{
    // The new group's key is returned and then assigned to paragraphs 401, 411 and 412.
    const qint64 id =
        insertReturningKey(mainDatabase(), QStringLiteral("S_GRPPAR"), QStringLiteral("ID_GrpPar"),
                           {{QStringLiteral("NAZWA"), QStringLiteral("Wynagrodzenia i pochodne")},
                            {QStringLiteral("TYP"), QStringLiteral("W")},
                            {QStringLiteral("PARENT"), 0},
                            {QStringLiteral("UWAGI"), QStringLiteral("Paragrafy 401, 411, 412")}});
    SqlQuery q(mainDatabase(),
               QStringLiteral("UPDATE S_PARW SET ID_GrpPar=:G WHERE PAR IN ('401','411','412')"));
    q.setParam(QStringLiteral("G"), int(id));
    q.exec();
}

// Returns 0 when the part code is not in S_CZESCIB.
int budgetPart(const QString &code)
{
    SqlQuery q(mainDatabase(), QStringLiteral("SELECT CZB_ID FROM S_CZESCIB WHERE CZESCBUDZET=:C"));
    q.setParam(QStringLiteral("C"), code);
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

// Tabs that are hidden, or where Add fails, are skipped. Only Rb-33 gets a symbol. The editor is
// closed after all tabs are processed.
void addPlanEntries()
{
    PlanEditorSession session;
    if (!session.ok())
        return;
    TdtmSprawPlanZq &plan = *PlanModule();
    struct Entry
    {
        int tab;
        const char *symbol, *division, *chapter;
    };
    const Entry rb3x[] = {{TabRb30, nullptr, "801", "80104"},
                          {TabRb31, nullptr, "801", "80148"},
                          {TabRb32, nullptr, "801", "80101"},
                          {TabRb33, "301", "900", "90011"}};
    for (const Entry &e : rb3x) {
        if (!TdtmSprawPlanZq::IsTabShown(e.tab))
            continue;
        plan.pgSprawPlanChange(e.tab);
        if (!plan.BtnAddClick())
            continue;
        if (e.symbol)
            plan.setDraftSymbol(QLatin1String(e.symbol));
        plan.setDraftDivision(QLatin1String(e.division));
        plan.setDraftChapter(QLatin1String(e.chapter));
        plan.btnAcceptClick();
    }
    const int part = budgetPart(QStringLiteral("85/02")); // the voivodeship of the demo's town
    for (int tab : {int(TabRb50), int(TabRbZZ), int(TabPRBN), int(TabPRBZ)}) {
        if (!TdtmSprawPlanZq::IsTabShown(tab))
            continue;
        plan.pgSprawPlanChange(tab);
        if (!plan.BtnAddClick())
            continue;
        // Rb-50 and Rb-27ZZ take the budget part (0 when it was not found); the public-debt tabs
        // take group "01".
        if (tab == TabRb50 || tab == TabRbZZ)
            plan.setDraftBudgetPart(part);
        else
            plan.setDraftGroup(QStringLiteral("01"));
        plan.btnAcceptClick();
    }
    plan.FormClose();
}

} // namespace

void AddRegistryDemo(const QVariant &idWom)
{
    addGroup(idWom);
    addParagraphGroup();
    addPlanEntries();
}

} // namespace pellar
