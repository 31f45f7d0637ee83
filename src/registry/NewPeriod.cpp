/*
 * Turns the wizard's sixteen list items into OKRESD keys and back, and reads OKRESD to propose,
 * list and classify periods; the two-digit year key ROK is widened by adding 2000 or by prefixing
 * "20". A row with "B" in OPOTW is a period this program opened, and any other row is one the
 * sibling program opened. DecideFinish turns that state into the wizard's answer. OpenChosenPeriod
 * runs InitReportingPeriod and only after it returns writes the new period into MemMain, so a
 * failed opening leaves the current period as it was.
 */
#include "registry/NewPeriod.h"

#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "registry/PeriodInit.h"
#include "shell/CurrentPeriod.h"
#include "shell/PeriodHelpers.h"
#include "shell/dmMainZq.h"

namespace pellar {

namespace {

// Newest first, so the first row is the last period opened here. With the sub-periods 0, -200,
// -100, -50 of the header, OKRES2 DESC puts a quarter's own row above its third, second and first
// month.
const QString kLastOpenedHere = QStringLiteral(
    "SELECT ROK, OKRES, OKRES2 FROM OKRESD WHERE OPOTW LIKE '%B%' ORDER BY ROK DESC, OKRES DESC, OKRES2 DESC");
const QString kLastOpenedAnywhere =
    QStringLiteral("SELECT ROK, OKRES, OKRES2 FROM OKRESD ORDER BY ROK DESC, OKRES DESC, OKRES2 DESC");
const QString kOpenedHere = QStringLiteral(
    "SELECT ROK, OKRES, OKRES2 FROM OKRESD WHERE OPOTW LIKE '%B%' ORDER BY ROK, OKRES, OKRES2");
const QString kPeriodRow =
    QStringLiteral("SELECT OPOTW FROM OKRESD WHERE ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2");

// Items 0 to 3 are the quarters; the twelve months start at item 4, three per quarter.
constexpr int kFirstMonthItem = 4;

} // namespace

const QStringList &PeriodChoiceItems()
{
    static const QStringList items = {
        QStringLiteral("I kwartał"),     QStringLiteral("II kwartał"),   QStringLiteral("III kwartał"),
        QStringLiteral("IV kwartał"),    QStringLiteral("01 Styczeń"),   QStringLiteral("02 Luty"),
        QStringLiteral("03 Marzec"),     QStringLiteral("04 Kwiecień"),  QStringLiteral("05 Maj"),
        QStringLiteral("06 Czerwiec"),   QStringLiteral("07 Lipiec"),    QStringLiteral("08 Sierpień"),
        QStringLiteral("09 Wrzesień"),   QStringLiteral("10 Październik"), QStringLiteral("11 Listopad"),
        QStringLiteral("12 Grudzień")};
    return items;
}

// Quarter items give their own digit and sub-period 0. A month item gives its quarter and its
// place in it: item 9 ("06 Czerwiec") gives (9-4)/3+1 = 2 and (9-4)%3 = 2, the third month. Items
// outside 0..15 give an empty quarter.
PeriodChoiceKey PeriodChoiceToKey(int item)
{
    if (item >= 0 && item < kFirstMonthItem)
        return {QString::number(item + 1), 0};
    if (item < 0 || item >= PeriodChoiceItems().size())
        return {};
    static const int subPeriods[3] = {SubPeriodFirstMonth, SubPeriodSecondMonth, SubPeriodThirdMonth};
    return {QString::number((item - kFirstMonthItem) / 3 + 1), subPeriods[(item - kFirstMonthItem) % 3]};
}

// The inverse of PeriodChoiceToKey: "2" with the second month gives 4+3+1 = 8 ("05 Maj"). A
// quarter outside 1..4 (toInt gives 0 for text) or an unknown sub-period gives -1.
int PeriodKeyToChoice(const QString &quarter, int subPeriod)
{
    const int q = quarter.toInt();
    if (q < 1 || q > 4)
        return -1;
    switch (subPeriod) {
    case 0:
        return q - 1;
    case SubPeriodFirstMonth:
        return kFirstMonthItem + (q - 1) * 3;
    case SubPeriodSecondMonth:
        return kFirstMonthItem + (q - 1) * 3 + 1;
    case SubPeriodThirdMonth:
        return kFirstMonthItem + (q - 1) * 3 + 2;
    default:
        return -1;
    }
}

QString PeriodYearError(int year)
{
    if (year >= kFirstPeriodYear && year <= kLastPeriodYear)
        return {};
    return QStringLiteral("Rok okresu sprawozdawczego musi mieścić się w przedziale od %1 do %2.")
        .arg(kFirstPeriodYear)
        .arg(kLastPeriodYear);
}

// Meant for a four-digit year; the allowed years 2001..2080 all give two digits that keep their
// order as text.
QString YearKey(int fullYear)
{
    return QString::number(fullYear).mid(2, 2);
}

// Steps one place on from the last period opened here: first month to second, second to third,
// third month to its quarter, and the quarter to the next quarter's first month. Example: quarter
// "4" of "05" with sub-period 0 gives 2006, item 4. An empty {} gives the default 2003, "01
// Styczeń".
PeriodChoice ProposeNextPeriod()
{
    const QSqlDatabase db = mainDatabase();
    SqlQuery here(db, kLastOpenedHere);
    here.exec();
    // Nothing has been opened here, so the sibling's latest period itself is proposed, not the one
    // after it, so that the wizard can take it over.
    if (!here.next()) {
        SqlQuery sibling(db, kLastOpenedAnywhere);
        sibling.exec();
        if (!sibling.next())
            return {};
        const int item = PeriodKeyToChoice(sibling.string(QStringLiteral("OKRES")), sibling.integer(QStringLiteral("OKRES2")));
        if (item < 0)
            return {};
        return {2000 + sibling.string(QStringLiteral("ROK")).toInt(), item};
    }
    const int year = 2000 + here.string(QStringLiteral("ROK")).toInt();
    const int q = here.string(QStringLiteral("OKRES")).toInt();
    // A quarter digit outside 1..4 yields the default choice rather than an item index out of
    // range.
    if (q < 1 || q > 4)
        return {};
    switch (here.integer(QStringLiteral("OKRES2"))) {
    case SubPeriodFirstMonth:
        return {year, kFirstMonthItem + (q - 1) * 3 + 1};
    case SubPeriodSecondMonth:
        return {year, kFirstMonthItem + (q - 1) * 3 + 2};
    case SubPeriodThirdMonth:
        return {year, q - 1};
    // Sub-period 0, and any value not listed above, is treated as the quarter's own row.
    default:
        if (q == 4)
            return {year + 1, kFirstMonthItem};
        return {year, kFirstMonthItem + q * 3};
    }
}

// Listed in ascending key order, with the year widened to four digits and the name built by
// OkresTekst.
QList<ListedPeriod> OpenedPeriods()
{
    QList<ListedPeriod> periods;
    SqlQuery q(mainDatabase(), kOpenedHere);
    q.exec();
    while (q.next())
        periods.append({QStringLiteral("20") + q.string(QStringLiteral("ROK")),
                        OkresTekst(q.string(QStringLiteral("OKRES")), q.integer(QStringLiteral("OKRES2")))});
    return periods;
}

// Looks up the chosen period by its two-digit year and key; any row without "B" counts as the
// sibling's.
PeriodRowState PeriodState(const PeriodChoice &choice)
{
    const PeriodChoiceKey key = PeriodChoiceToKey(choice.item);
    SqlQuery q(mainDatabase(), kPeriodRow);
    q.setParam(QStringLiteral("ROK"), YearKey(choice.year));
    q.setParam(QStringLiteral("OKRES"), key.quarter);
    q.setParam(QStringLiteral("OKRES2"), key.subPeriod);
    q.exec();
    if (!q.next())
        return PeriodRowState::Missing;
    return q.string(QStringLiteral("OPOTW")).contains(QLatin1Char('B')) ? PeriodRowState::OpenedHere
                                                                         : PeriodRowState::OpenedBySibling;
}

// Opened here: refused with a message. Opened by the sibling: go on and take its row over.
// Missing: a joint installation refuses, since the sibling must open the period first; otherwise
// go on with a new row.
FinishDecision DecideFinish(const PeriodChoice &choice, bool jointInstallation)
{
    switch (PeriodState(choice)) {
    case PeriodRowState::OpenedHere:
        return {false, false, kPeriodAlreadyOpened};
    case PeriodRowState::OpenedBySibling:
        return {true, true, {}};
    case PeriodRowState::Missing:
        break;
    }
    if (jointInstallation)
        return {false, false, kPeriodNotOpenedBySibling};
    return {true, false, {}};
}

void OpenChosenPeriod(const PeriodChoice &choice, bool takeOverExisting, bool copyFinancialPlans,
                      bool copyReportList)
{
    const QString year = YearKey(choice.year);
    const PeriodChoiceKey key = PeriodChoiceToKey(choice.item);
    OpenedPeriod opened;
    try {
        opened = InitReportingPeriod(year, key.quarter, key.subPeriod, copyFinancialPlans, copyReportList,
                                     takeOverExisting);
    } catch (const DatabaseError &e) {
        // The failure is passed on with the not-opened text in front and the driver text kept;
        // MemMain is not touched then.
        throw DatabaseError(kPeriodNotOpened + QLatin1Char('\n') + e.operatorMessage(), e.driverText());
    }

    TdtmMainZq &main = dtmMainZq();
    MemTable &memMain = main.MemMain();
    // ROK is posted in an edit of its own before the rest of the period is written.
    memMain.edit();
    memMain.fieldByName(QStringLiteral("ROK")).setValue(year);
    memMain.post();
    memMain.edit();
    memMain.fieldByName(QStringLiteral("OkresOkres2")).setValue(PeriodKeyText(key.quarter, key.subPeriod));
    // OKRES takes the month code, not the quarter digit, and Okres2 is set to 0: the units and
    // plans of the period are stored under that code with sub-period 0.
    memMain.fieldByName(QStringLiteral("OKRES")).setValue(opened.periodCode);
    memMain.fieldByName(QStringLiteral("Okres2")).setValue(0);
    memMain.fieldByName(QStringLiteral("DPOCZ")).setValue(opened.DPOCZ);
    memMain.fieldByName(QStringLiteral("DKON")).setValue(opened.DKON);
    MemTable &params = main.rxqrParams();
    // RioW is copied from PARAMS only when PARAMS is open and holds a row; otherwise it keeps its
    // former value.
    if (params.isActive() && !params.isEmpty())
        memMain.fieldByName(QStringLiteral("RioW")).setValue(params.fieldByName(QStringLiteral("RIOW")).value());
    memMain.post();
    // Reloaded after the post, so that the lists and views are read for the new current period.
    main.period().ReloadPeriodLists();
    main.ReopenPeriodViews();
}

} // namespace pellar
