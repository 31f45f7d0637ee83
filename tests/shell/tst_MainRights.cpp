/*
 * Checks which main window buttons each combination of user rights and due report kinds enables,
 * through the pure function ComputeButtonStates and its helpers. Each case fills a RightsInput
 * with boolean rights, flags and a predicate that says whether a report kind is due. The tests
 * then read the resulting ButtonStates per MainButton. The final fixture checks, against a real
 * database, that the newest register row decides whether a unit may be edited.
 */
#include "shell/MainRights.h"

#include "support/TestDatabase.h"
#include "platform/data/SqlQuery.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace pellar;

namespace {
// Turns a list of kind codes into the predicate RightsInput::due expects; kinds not in the list
// count as not due.
std::function<bool(const QString &)> dueKinds(const QStringList &kinds)
{
    return [kinds](const QString &kind) { return kinds.contains(kind); };
}
// Every kind code the tests treat as due in the full case; buttonOfKind maps codes such as "PRBZ"
// and "BILL" to their buttons.
const QStringList kAllKinds{"D", "W", "N", "Z", "P", "U", "RB30", "RB31", "RB32", "RB33", "RB50", "RBZZ",
                            "PRBN", "PRBZ", "BILJ", "BILL"};
} // namespace

TEST(MainRights, BrowsingOnlyOpensReportsAndListsButNoAdministration)
{
    RightsInput in;
    in.browse = true;
    in.due = dueKinds(kAllKinds);
    const ButtonStates s = ComputeButtonStates(in);
    // Browsing alone still opens the due report kinds, the lists, the parameters and the password
    // button.
    for (MainButton b : {MainButton::KindD, MainButton::KindW, MainButton::KindRB50, MainButton::KindPRBN,
                         MainButton::OpenReport, MainButton::CurrentReportsList, MainButton::Params,
                         MainButton::ArchiveCheck, MainButton::Password, MainButton::BalanceUnit})
        EXPECT_TRUE(s.at(b)) << int(b);
    for (MainButton b : {MainButton::Classification, MainButton::Recount, MainButton::Users,
                         MainButton::UnitRegister, MainButton::NewPeriod, MainButton::Dispatch, MainButton::Import,
                         MainButton::Rb3xPlan, MainButton::BalanceCombined})
        EXPECT_FALSE(s.at(b)) << int(b);
}

TEST(MainRights, AGroupDisablesReportKindsButOffersTheCombinedBalance)
{
    RightsInput in;
    in.modify = true;
    in.initPeriod = true;
    in.group = true;
    in.due = dueKinds(kAllKinds);
    const ButtonStates s = ComputeButtonStates(in);
    // A group turns off every per-unit report button and the RB3x and debt plans, leaving the
    // combined balance, groups and balance positions.
    for (MainButton b : {MainButton::KindD, MainButton::KindW, MainButton::KindZ, MainButton::KindRB30,
                         MainButton::KindPRBZ, MainButton::OpenReport, MainButton::Rb3xPlan, MainButton::DebtPlan,
                         MainButton::BalanceUnit})
        EXPECT_FALSE(s.at(b)) << int(b);
    EXPECT_TRUE(s.at(MainButton::BalanceCombined));
    EXPECT_TRUE(s.at(MainButton::Groups));
    EXPECT_TRUE(s.at(MainButton::BalancePositions));
    EXPECT_TRUE(BalanceTabVisible(s));
}

TEST(MainRights, KindsDueDecideTheReportButtons)
{
    const struct
    {
        QStringList due;
        bool openReport;
        bool halfYear;
        bool balanceTab;
        bool rb3xPlan;
    } cases[] = {
        {{"D", "W"}, true, false, false, false},
        {{"W", "P"}, false, true, false, false},
        {{"U"}, false, true, false, false},
        {{"RB50"}, false, false, false, true},
        {{"BILJ"}, false, false, true, false},
        {{}, false, false, false, false},
    };
    for (const auto &c : cases) {
        RightsInput in;
        in.modify = true;
        in.initPeriod = true;
        in.due = dueKinds(c.due);
        const ButtonStates s = ComputeButtonStates(in);
        EXPECT_EQ(s.at(MainButton::OpenReport), c.openReport) << c.due.join(',').toStdString();
        EXPECT_EQ(HalfYearButtonsVisible(s), c.halfYear) << c.due.join(',').toStdString();
        EXPECT_EQ(BalanceTabVisible(s), c.balanceTab) << c.due.join(',').toStdString();
        EXPECT_EQ(s.at(MainButton::Rb3xPlan), c.rb3xPlan) << c.due.join(',').toStdString();
        // A kind's own button follows only whether that kind is due.
        EXPECT_EQ(s.at(MainButton::KindW), c.due.contains("W"));
    }
}

TEST(MainRights, EachRightOpensItsOwnButtons)
{
    const struct
    {
        // A pointer to a bool member of RightsInput lets one loop set a different single right in
        // each case.
        bool RightsInput::*right;
        QList<MainButton> opens;
    } cases[] = {
        {&RightsInput::admin, {MainButton::Users, MainButton::UnitRegister, MainButton::Params}},
        {&RightsInput::initPeriod, {MainButton::NewPeriod}},
        {&RightsInput::dispatch, {MainButton::Dispatch}},
        {&RightsInput::import, {MainButton::Import}},
        {&RightsInput::modify, {MainButton::Classification, MainButton::Recount, MainButton::CheckAll,
                                MainButton::UncheckAll, MainButton::CurrentReportsList, MainButton::Params}},
    };
    for (const auto &c : cases) {
        RightsInput in;
        in.*(c.right) = true;
        const ButtonStates s = ComputeButtonStates(in);
        // With one right set and nothing due, every button outside that right's list stays off,
        // except Password, which is expected on in every case.
        for (const auto &[button, enabled] : s) {
            const bool expected = c.opens.contains(button) || button == MainButton::Password;
            EXPECT_EQ(enabled, expected) << int(button);
        }
    }
}

TEST(MainRights, ANonEditableUnitCannotOpenTheRb3xPlan)
{
    RightsInput in;
    in.initPeriod = true;
    in.unitEditable = false;
    in.due = dueKinds({"RB30", "PRBZ"});
    const ButtonStates s = ComputeButtonStates(in);
    EXPECT_FALSE(s.at(MainButton::Rb3xPlan));
    // Only the RB3x plan depends on the unit being editable; the debt plan stays open for a due
    // "PRBZ".
    EXPECT_TRUE(s.at(MainButton::DebtPlan));
}

TEST(MainRights, KindCodesFindTheirButtons)
{
    MainButton b;
    ASSERT_TRUE(buttonOfKind(QStringLiteral("BILL"), &b));
    EXPECT_EQ(b, MainButton::BalanceCombined);
    ASSERT_TRUE(buttonOfKind(QStringLiteral("PRBZ"), &b));
    EXPECT_EQ(b, MainButton::KindPRBZ);
    EXPECT_FALSE(buttonOfKind(QStringLiteral("F"), &b));
    // Codes are matched exactly, so a lower-case "d" finds no button.
    EXPECT_FALSE(buttonOfKind(QStringLiteral("d"), &b));
}

class UnitEditable : public test::BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }
    // Inserts one register row for IDs 7 and 3 with the given HISTORIA and EDYCJA values.
    void addRow(int historia, const QString &edycja)
    {
        SqlQuery q(db(), QStringLiteral("insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, EDYCJA) "
                                        "values (:ID_Zq, :ID_Wom, :H, :E)"));
        q.setParam(QStringLiteral("ID_Zq"), 7);
        q.setParam(QStringLiteral("ID_Wom"), 3);
        q.setParam(QStringLiteral("H"), historia);
        q.setParam(QStringLiteral("E"), edycja);
        q.exec();
    }
};

TEST_P(UnitEditable, TheLatestRegisterRowDecides)
{
    // With no rows the unit counts as editable. After that only the row with the highest HISTORIA
    // counts: "N" closes editing and "T" opens it again. Rows for IDs 7 and 3 do not affect ID 8.
    EXPECT_TRUE(IsUnitEditable(db(), 7, 3)); // no row
    addRow(1, QStringLiteral("N"));
    EXPECT_FALSE(IsUnitEditable(db(), 7, 3));
    addRow(2, QStringLiteral("T"));
    EXPECT_TRUE(IsUnitEditable(db(), 7, 3));
    addRow(3, QStringLiteral("N"));
    EXPECT_FALSE(IsUnitEditable(db(), 7, 3));
    EXPECT_TRUE(IsUnitEditable(db(), 8, 3));
}

PELLAR_ON_BOTH_BACKENDS(UnitEditable);
