/*
 * Runs each row of the shared second-workstation list as its own test, once per backend. The
 * instantiation takes the row names from that list, and the test body looks its row up by name and
 * runs it against this fixture. A row that is missing from the list when the names are read gets
 * no test.
 */
#include "SecondWorkstation.h"

#include "platform/data/RowClaim.h"
#include "platform/data/Transaction.h"

namespace pellar::test {

std::vector<SecondWorkstationRow> &secondWorkstationRows()
{
    // A function-local static is built on first call, so the list exists whichever code reaches it
    // first.
    static std::vector<SecondWorkstationRow> rows;
    return rows;
}

namespace {

std::vector<std::string> rowNames()
{
    std::vector<std::string> names;
    for (const auto &row : secondWorkstationRows())
        names.push_back(row.name);
    return names;
}

} // namespace

TEST_P(SecondWorkstationTest, Row)
{
    // When the fixture is not ready the test returns without running the row and without failing.
    if (!ready())
        return;
    for (const auto &row : secondWorkstationRows()) {
        // The second parameter is the row name; the first match is run and ends the test.
        if (row.name == std::get<1>(GetParam())) {
            row.run(*this);
            return;
        }
    }
    FAIL() << "no such row";
}

INSTANTIATE_TEST_SUITE_P(Writes, SecondWorkstationTest,
                         ::testing::Combine(::testing::Values(Backend::Sqlite, Backend::Firebird),
                                            ::testing::ValuesIn(rowNames())),
                         [](const auto &info) {
                             // A test's name joins its backend and its row, e.g. Firebird with
                             // ClaimWritesOnlyWhatChangedOnARowStillAsRead gives
                             // "Firebird_ClaimWritesOnlyWhatChangedOnARowStillAsRead".
                             return std::string(std::get<0>(info.param) == Backend::Sqlite ? "Sqlite_"
                                                                                            : "Firebird_")
                                    + std::get<1>(info.param);
                         });

// The claim itself, on a row of a table that keeps no stamp: refused when changed or deleted
// elsewhere, written column by column when still as read.
SECOND_WORKSTATION_ROW(ClaimWritesOnlyWhatChangedOnARowStillAsRead)
{
    const QString wom = QString::number(kTestWom);
    ReadRow row;
    row.table = QStringLiteral("WomDOP");
    row.keys = {{QStringLiteral("ID_Wom"), kTestWom}};
    row.read = {{QStringLiteral("URZAD"), QStringLiteral("Urząd Miasta i Gminy")},
                {QStringLiteral("UWAGI"), QStringLiteral("Skarbnik Gminy")}};
    // Another column changed elsewhere: the row is no longer as read, nothing is written.
    t.otherExec(QStringLiteral("update WomDOP set UWAGI = 'Skarbnik' where ID_Wom = ") + wom);
    {
        Transaction tx(mainDatabase());
        try {
            // The row as read holds UWAGI "Skarbnik Gminy" but the stored value is now "Skarbnik".
            // So the claim is refused with a non-deleted ConcurrentChangeError, and this
            // transaction is never committed.
            updateAsRead(mainDatabase(), row, {{QStringLiteral("URZAD"), QStringLiteral("Urząd Gminy")}});
            ADD_FAILURE() << "written over another workstation's change";
        } catch (const ConcurrentChangeError &e) {
            EXPECT_FALSE(e.deleted());
            EXPECT_EQ(e.operatorMessage(), QStringLiteral("Dane zostały w międzyczasie zmienione na innym "
                                                          "stanowisku. Zmiany nie zostały zapisane."));
        }
    }
    // URZAD still holds its read value, so the refused claim wrote nothing.
    EXPECT_EQ(text(QStringLiteral("select URZAD from WomDOP where ID_Wom = ") + wom), "Urząd Miasta i Gminy");
    // Read anew: written, and only the changed column.
    row.read = {{QStringLiteral("URZAD"), QStringLiteral("Urząd Miasta i Gminy")},
                {QStringLiteral("UWAGI"), QStringLiteral("Skarbnik")}};
    const ColumnValues now{{QStringLiteral("URZAD"), QStringLiteral("Urząd Gminy")},
                           {QStringLiteral("UWAGI"), QStringLiteral("Skarbnik")}};
    // Only URZAD differs between read and now, so exactly one column is handed to the write.
    const ColumnValues changes = changedValues(row.read, now);
    ASSERT_EQ(changes.size(), 1);
    {
        Transaction tx(mainDatabase());
        EXPECT_TRUE(updateAsRead(mainDatabase(), row, changes));
        tx.commit();
    }
    EXPECT_EQ(text(QStringLiteral("select URZAD from WomDOP where ID_Wom = ") + wom), "Urząd Gminy");
    // Read anew and nothing changed: nothing to write, and nothing written.
    row.read = now;
    EXPECT_TRUE(changedValues(row.read, now).isEmpty());
    {
        Transaction tx(mainDatabase());
        // With no changed columns the write reports false, meaning nothing was written.
        EXPECT_FALSE(updateAsRead(mainDatabase(), row, changedValues(row.read, now)));
    }
    // Deleted elsewhere: said deleted.
    t.otherExec(QStringLiteral("delete from WomDOP where ID_Wom = ") + wom);
    Transaction tx(mainDatabase());
    try {
        // The row was deleted by the other connection, so the refusal reports deleted() true.
        deleteAsRead(mainDatabase(), row);
        ADD_FAILURE() << "a deleted row was not said";
    } catch (const ConcurrentChangeError &e) {
        EXPECT_TRUE(e.deleted());
    }
}

} // namespace pellar::test
