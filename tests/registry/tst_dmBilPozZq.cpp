// The balance positions of a year kept in memory and written at once: synchronisation with the
// dictionary, additions for units, deletions and hidings, moves and parent changes, on both
// back ends.

#include "BalanceFixture.h"

#include "platform/data/SqlQuery.h"

using namespace pellar;
using namespace pellar::test;

namespace {

// An empty subclass of BalanceTest, registered with PELLAR_ON_BOTH_BACKENDS at the end of the
// file, so every TEST_P below runs once per back end.
class BilPozTest : public BalanceTest
{
};

// The names of dictionary positions that the tests look up through idOf. kLand is expected to sit
// under kFixed after synchronisation, and kOtherFixed serves as the parent of every operator
// addition below.
const QString kLand = QStringLiteral("1.1. Grunty");
const QString kOtherFixed = QStringLiteral("1.5. Inne środki trwałe");
const QString kFixed = QStringLiteral("1. Środki trwałe");

TEST_P(BilPozTest, SynchronisationStaysInMemoryUntilWritten)
{
    // When the fixture could not prepare its database, m_ready is false and each test returns at
    // once without failing.
    if (!m_ready)
        return;
    // Synchronisation builds the position rows in memory only. The stored table still counts zero,
    // while isModified already reports the pending rows.
    m().SynchronizeWithDictionary();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ")), 0);
    EXPECT_TRUE(m().isModified());
    ASSERT_TRUE(m().WriteChanges());
    EXPECT_FALSE(m().isModified());
    // After the write, every dictionary entry must have exactly one position row with the
    // fixture's year and period, unit 0, status B and MAP T, so the two counts must match.
    const int dictionary = scalar(QStringLiteral("select count(*) from S_BILANSPOZ"));
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from ZqBILPOZ where ROK='03' and OKRES='4' and OKRES2=0 and "
                              "STATUS='B' and ID_Zq=0 and MAP='T'")),
        dictionary);
    // Parents name positions, not dictionary entries.
    EXPECT_EQ(
        scalar(QStringLiteral("select PARENT from ZqBILPOZ where NAZWA=:N"), {{QStringLiteral("N"), kLand}}),
        idOf(kFixed));
    // After synchronisation, exactly two stored rows have no parent and carry the order 10000.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ where KOLEJ=10000 and PARENT=0")), 2);
    // A second synchronisation finds nothing to change.
    m().SynchronizeWithDictionary();
    // Re-synchronising data that has already been written must leave nothing marked modified.
    EXPECT_FALSE(m().isModified());
}

TEST_P(BilPozTest, WithdrawnAndForeignYearEntries)
{
    if (!m_ready)
        return;
    synchronised();
    // Withdrawn inside the period (end not after start): the position goes; an entry of
    // another year alone is still added.
    execSql(mainDatabase(),
            QStringLiteral("update S_BILANSPOZ set DPOCZ='2003-11-15', DKON='2003-11-15' where "
                           "NAZWA='1.4. Środki transportu'"));
    execSql(mainDatabase(),
            QStringLiteral("insert into S_BILANSPOZ (ID_S_BILPOZ, TYP, NAZWA, MOZNADODAC, WIDOCZNE, "
                           "KOLEJ, PARENT, TYPSPR, DPOCZ, DKON) values (900, 'A', 'Nowa', 'N', 'T', "
                           "4050, 0, 'BILJ', '2005-01-01', '2005-12-31')"));
    m().SynchronizeWithDictionary();
    ASSERT_TRUE(m().WriteChanges());
    // idOf yields -1 when no stored position has the name, which is how a removed position is
    // detected here and below.
    EXPECT_EQ(idOf(QStringLiteral("1.4. Środki transportu")), -1);
    EXPECT_GT(idOf(QStringLiteral("Nowa")), 0);
    // A parent withdrawn and gone leaves its children at the top, not pointing at nothing.
    execSql(mainDatabase(),
            QStringLiteral("update S_BILANSPOZ set DPOCZ='2003-11-15', DKON='2003-11-15' where "
                           "NAZWA='1. Środki trwałe'"));
    m().SynchronizeWithDictionary();
    ASSERT_TRUE(m().WriteChanges());
    // After its parent is withdrawn, the child must end up with PARENT 0 and not keep the id of
    // the removed row.
    EXPECT_EQ(scalar(QStringLiteral("select PARENT from ZqBILPOZ where NAZWA='1.1. Grunty'")), 0);
}

TEST_P(BilPozTest, AdditionForAllUnitsGivesEachUnitItsOwnRow)
{
    if (!m_ready)
        return;
    synchronised();
    m().setSelection(true, true, 0); // "Wszystkie", "wspólne"
    MemTable &a = m().Aktywa();
    at(a, idOf(kOtherFixed));
    // With all units selected, AddPosition returns the number of rows it created: one per unit,
    // three in this fixture.
    EXPECT_EQ(m().AddPosition(a, QStringLiteral("Zbiory biblioteczne")), 3);
    // None of the per-unit rows appears in the Aktywa view under this selection, even before the
    // write.
    EXPECT_FALSE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("Zbiory biblioteczne")));
    ASSERT_TRUE(m().WriteChanges());
    SqlQuery q(mainDatabase(),
               QStringLiteral("select ID_BILPOZ, ID_Zq, ID_S_BILPOZ, PARENT, KOLEJ, STATUS from "
                              "ZqBILPOZ where NAZWA='Zbiory biblioteczne' order by ID_Zq"));
    q.exec();
    int units = 0;
    while (q.next()) {
        ++units;
        EXPECT_EQ(q.integer(QStringLiteral("ID_Zq")), units);
        // The test pins each row's ID_S_BILPOZ to its own ID_BILPOZ plus 10000.
        EXPECT_EQ(q.integer(QStringLiteral("ID_S_BILPOZ")), q.integer(QStringLiteral("ID_BILPOZ")) + 10000);
        EXPECT_EQ(q.integer(QStringLiteral("PARENT")), idOf(kOtherFixed));
        // Each unit's copy is the first child under the parent for its unit, so all three get 901.
        // Status U sets them apart from the B rows that synchronisation writes.
        EXPECT_EQ(q.integer(QStringLiteral("KOLEJ")), 901);
        EXPECT_EQ(q.string(QStringLiteral("STATUS")), QStringLiteral("U"));
    }
    EXPECT_EQ(units, 3);
}

TEST_P(BilPozTest, AdditionBesideOwnPositionAndLimits)
{
    if (!m_ready)
        return;
    synchronised();
    // A single unit, number 2, is selected, so each addition below returns 1 and creates one row.
    m().setSelection(false, false, 2);
    MemTable &a = m().Aktywa();
    const int parent = idOf(kOtherFixed);
    at(a, parent);
    ASSERT_EQ(m().AddPosition(a, QStringLiteral("Pierwsza")), 1);
    ASSERT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("Pierwsza")));
    // The cursor is now on the operator's own child "Pierwsza". A further addition becomes its
    // sibling under the same parent with the next order, 902, rather than a child of it.
    ASSERT_EQ(m().AddPosition(a, QStringLiteral("Druga")), 1); // beside it, not under it
    ASSERT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("Druga")));
    EXPECT_EQ(a.fieldByName(QStringLiteral("PARENT")).asInteger(), parent);
    EXPECT_EQ(a.fieldByName(QStringLiteral("KOLEJ")).asInteger(), 902);
    // A dictionary position without sub-positions refuses, with the message.
    at(a, idOf(kLand));
    // kLand does not accept sub-positions, so the addition returns 0 and the refusal text is the
    // first dialog shown.
    EXPECT_EQ(m().AddPosition(a, QStringLiteral("X")), 0);
    EXPECT_EQ(m_dialogs->texts().value(0), kBalanceCannotAddChild);
    // A gap up to the end: the next addition renumbers; 99 children take no more.
    ASSERT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("Druga")));
    // This moves "Druga" from 902 to 999. With the children at 901 and 999, NextChildOrder must
    // still answer 903, which shows that it counts and renumbers the children rather than taking
    // the highest order plus one.
    a.edit();
    a.fieldByName(QStringLiteral("KOLEJ")).setValue(999);
    a.post();
    EXPECT_EQ(m().NextChildOrder(a, parent, 900, 2), 903);
    // P3 to P99 bring the parent's children for unit 2 up to 99, and every one of these additions
    // must succeed.
    for (int i = 3; i <= 99; ++i) {
        at(a, parent);
        ASSERT_EQ(m().AddPosition(a, QStringLiteral("P%1").arg(i)), 1);
    }
    // With 99 children, NextChildOrder returns -1 and the hundredth addition returns 0.
    EXPECT_EQ(m().NextChildOrder(a, parent, 900, 2), -1);
    at(a, parent);
    EXPECT_EQ(m().AddPosition(a, QStringLiteral("Setna")), 0);
    // Unit 1 has no children under this parent, so its next order is the first one, 901.
    EXPECT_EQ(m().NextChildOrder(a, parent, 900, 1), 901); // another unit's count is its own
}

TEST_P(BilPozTest, DictionaryOrderChangeRenumbersOperatorsChildren)
{
    if (!m_ready)
        return;
    synchronised();
    m().setSelection(false, false, 1);
    at(m().Aktywa(), idOf(kOtherFixed));
    m().AddPosition(m().Aktywa(), QStringLiteral("A1"));
    at(m().Aktywa(), idOf(kOtherFixed));
    m().AddPosition(m().Aktywa(), QStringLiteral("A2"));
    ASSERT_TRUE(m().WriteChanges());
    // The parent's dictionary order moves to 950. After synchronising, the operator's children
    // follow it in the order they were added: 951 and 952.
    execSql(mainDatabase(),
            QStringLiteral("update S_BILANSPOZ set KOLEJ=950 where NAZWA='1.5. Inne środki trwałe'"));
    m().SynchronizeWithDictionary();
    ASSERT_TRUE(m().WriteChanges());
    EXPECT_EQ(scalar(QStringLiteral("select KOLEJ from ZqBILPOZ where NAZWA='A1'")), 951);
    EXPECT_EQ(scalar(QStringLiteral("select KOLEJ from ZqBILPOZ where NAZWA='A2'")), 952);
}

// One deletion scenario. The report row it seeds decides whether the position can be deleted
// outright or must only be hidden.
struct DeleteCase
{
    // The label passed to SCOPED_TRACE, so a failure names its case.
    const char *name;
    const char *amount;   // SPOCZ of the report row; null: no report row
    const char *closedOn; // DATAZAK of the report
    // True when the position and its mapping rows must be gone after the write, false when both
    // must stay with the position hidden.
    bool deleted;
    // A UTF-8 fragment expected in the first dialog text. Null means that no dialog may be shown
    // at all.
    const char *message;
};

class BilPozDeleteTest : public BalanceTest
{
};

TEST_P(BilPozDeleteTest, DeletionOrHiding)
{
    if (!m_ready)
        return;
    // There are four cases. With no report row, or a zero amount in an open report, the position
    // is deleted silently. A non-zero amount, or a zero amount in a closed report, forces hiding
    // with a message.
    const DeleteCase cases[] = {
        {"unused", nullptr, nullptr, true, nullptr},
        {"zero in open report", "0", nullptr, true, nullptr},
        {"amount", "12.5", nullptr, false, "niezerową"},
        {"zero in closed report", "0", "2004-02-10", false, "zatwierdzonym"},
    };
    for (const DeleteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Positions, report rows and mappings are emptied and reloaded, so each case starts from a
        // freshly synchronised year. ZqSPRAWOZD is emptied at the end of the loop instead.
        execSql(mainDatabase(), QStringLiteral("delete from ZqBILPOZ"));
        execSql(mainDatabase(), QStringLiteral("delete from ZqBILJ"));
        execSql(mainDatabase(), QStringLiteral("delete from BILMAP"));
        m().Load();
        synchronised();
        m().setSelection(false, false, 1);
        at(m().Aktywa(), idOf(kOtherFixed));
        m().AddPosition(m().Aktywa(), QStringLiteral("Do usunięcia"));
        ASSERT_TRUE(m().WriteChanges());
        const int id = idOf(QStringLiteral("Do usunięcia"), 1);
        // Mapping rows go with the position whatever MAP says.
        execSql(mainDatabase(),
                QStringLiteral("insert into BILMAP (ID_Wom, ID_Zq, ROK, OKRES, OKRES2, POLE1, POLE2, "
                               "CZESC) values (%1, 1, '03', '4', 0, %2, 7, 100)")
                    .arg(kTestWom)
                    .arg(id));
        // A report row exists only when the case gives an amount. A null closedOn writes DATAZAK
        // as NULL, which is the open report.
        if (c.amount) {
            execSql(
                mainDatabase(),
                QStringLiteral("insert into ZqSPRAWOZD (IDSPRAW, ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, "
                               "WERSJA, DATAZAK) values (500, 1, %1, '03', '4', 0, 'BILJ', 0, %2)")
                    .arg(kTestWom)
                    .arg(c.closedOn ? QStringLiteral("'%1'").arg(QLatin1String(c.closedOn))
                                    : QStringLiteral("NULL")));
            // The report row ties the position to report 500 with the case's opening amount,
            // SPOCZ.
            execSql(mainDatabase(),
                    QStringLiteral("insert into ZqBILJ (IDSPRAW, ID_Zq, ID_Wom, ROK, KWARTAL, "
                                   "ID_BILPOZ, SPOCZ, SKON) values (500, 1, %1, '03', '4', %2, %3, 0)")
                        .arg(kTestWom)
                        .arg(id)
                        .arg(QLatin1String(c.amount)));
        }
        m_dialogs->clear();
        MemTable &a = m().Aktywa();
        at(a, id);
        // Deletion happens only when CanDeletePosition allows it; otherwise the position is
        // hidden. Any refusal message must show up among the dialog texts checked below.
        if (m().CanDeletePosition(a, true))
            m().DeletePosition(a);
        else
            m().HidePosition(a);
        ASSERT_TRUE(m().WriteChanges());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ where ID_BILPOZ=%1").arg(id)),
                  c.deleted ? 0 : 1);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from BILMAP where POLE1=%1").arg(id)),
                  c.deleted ? 0 : 1);
        if (!c.deleted) {
            // A hidden position keeps its row with STATUS D and WIDOCZNE N, read here as the
            // single string "DN".
            EXPECT_EQ(
                text(QStringLiteral("select STATUS || WIDOCZNE from ZqBILPOZ where ID_BILPOZ=%1").arg(id)),
                QStringLiteral("DN"));
        }
        if (c.message)
            EXPECT_TRUE(m_dialogs->texts().value(0).contains(QString::fromUtf8(c.message)))
                << m_dialogs->texts().join(QStringLiteral("|")).toStdString();
        else
            EXPECT_TRUE(m_dialogs->texts().isEmpty());
        // The report is removed, so the next case starts without one. Its rows in ZqBILJ are
        // emptied at the top of the loop.
        execSql(mainDatabase(), QStringLiteral("delete from ZqSPRAWOZD"));
    }
}

TEST_P(BilPozTest, DeletionBecomesHidingWhenAReportTookThePositionMeanwhile)
{
    if (!m_ready)
        return;
    synchronised();
    m().setSelection(false, false, 1);
    at(m().Aktywa(), idOf(kOtherFixed));
    m().AddPosition(m().Aktywa(), QStringLiteral("W użyciu"));
    ASSERT_TRUE(m().WriteChanges());
    const int id = idOf(QStringLiteral("W użyciu"), 1);
    at(m().Aktywa(), id);
    // At this point nothing uses the position, so deletion is allowed, but it is held in memory
    // only.
    ASSERT_TRUE(m().CanDeletePosition(m().Aktywa(), true));
    m().DeletePosition(m().Aktywa());
    // Another workstation writes an amount while the editor holds the deletion in memory:
    // nothing is locked, and the write keeps the position, hidden.
    QSqlDatabase other = QSqlDatabase::cloneDatabase(mainDatabase(), QStringLiteral("other"));
    ASSERT_TRUE(other.open());
    execSql(other, QStringLiteral(
                       "insert into ZqBILJ (IDSPRAW, ID_Zq, ID_Wom, ROK, KWARTAL, ID_BILPOZ, SPOCZ, SKON) "
                       "values (501, 1, %1, '03', '4', %2, 5, 0)")
                       .arg(kTestWom)
                       .arg(id));
    // The write still succeeds but keeps the row, hidden as "DN". The amount written meanwhile is
    // therefore seen when the changes are written, not only when the deletion was allowed.
    ASSERT_TRUE(m().WriteChanges());
    EXPECT_EQ(text(QStringLiteral("select STATUS || WIDOCZNE from ZqBILPOZ where ID_BILPOZ=%1").arg(id)),
              QStringLiteral("DN"));
}

TEST_P(BilPozTest, SynchronisationShowsWhatAnotherWorkstationWrote)
{
    if (!m_ready)
        return;
    synchronised();
    m().setSelection(false, false, 1);
    at(m().Aktywa(), idOf(kOtherFixed));
    m().AddPosition(m().Aktywa(), QStringLiteral("Niezapisana"));
    // Another workstation writes meanwhile; the editor holds no transaction, so nothing waits.
    QSqlDatabase other = QSqlDatabase::cloneDatabase(mainDatabase(), QStringLiteral("other2"));
    ASSERT_TRUE(other.open());
    execSql(other,
            QStringLiteral("update ZqBILPOZ set NAZWA='Zmieniona gdzie indziej' where NAZWA='1.1. Grunty'"));
    // "Synchronizuj ze słownikiem" drops the pending addition and reads the table again.
    m().SynchronizeWithDictionary();
    // Synchronising discards the unsaved addition.
    EXPECT_FALSE(m().Aktywa().locate(QStringLiteral("NAZWA"), QStringLiteral("Niezapisana")));
    EXPECT_TRUE(m().isModified()); // the dictionary name comes back, to be written
    ASSERT_TRUE(m().WriteChanges());
    // The dictionary name that the other connection overwrote is written back, so the dictionary
    // name can be found again.
    EXPECT_GT(idOf(QStringLiteral("1.1. Grunty")), 0);
}

TEST_P(BilPozTest, WriteWithoutRightKeepsChanges)
{
    if (!m_ready)
        return;
    synchronised();
    // Emptying RIGHTS removes the modify right for the active user.
    execSql(mainDatabase(), QStringLiteral("delete from RIGHTS"));
    m().setSelection(false, false, 1);
    at(m().Aktywa(), idOf(kOtherFixed));
    m().AddPosition(m().Aktywa(), QStringLiteral("Bez prawa"));
    // The write is refused with kBalanceNoModifyRight. The addition stays pending in memory, and
    // nothing reaches the table for unit 1.
    EXPECT_FALSE(m().WriteChanges());
    EXPECT_EQ(m_dialogs->texts().value(0), kBalanceNoModifyRight);
    EXPECT_TRUE(m().isModified());
    EXPECT_EQ(idOf(QStringLiteral("Bez prawa"), 1), -1);
}

TEST_P(BilPozTest, MovesAndParentChanges)
{
    if (!m_ready)
        return;
    synchronised();
    m().setSelection(false, false, 1);
    MemTable &a = m().Aktywa();
    const int other = idOf(kOtherFixed);
    at(a, other);
    m().AddPosition(a, QStringLiteral("M1"));
    at(a, other);
    m().AddPosition(a, QStringLiteral("M2"));
    ASSERT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("M2")));
    // Moving up swaps "M2" with "M1" among the parent's children. The cursor stays on "M2", which
    // takes 901.
    m().MovePositionUp(a);
    EXPECT_EQ(a.fieldByName(QStringLiteral("NAZWA")).asString(), QStringLiteral("M2"));
    EXPECT_EQ(a.fieldByName(QStringLiteral("KOLEJ")).asInteger(), 901);
    // Above the first child there is only the dictionary parent, so the move does nothing and the
    // order stays 901.
    m().MovePositionUp(a); // past the dictionary position: refused
    EXPECT_EQ(a.fieldByName(QStringLiteral("KOLEJ")).asInteger(), 901);
    const int m2 = a.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    // Choosing the position itself or one under it would close a loop.
    ASSERT_TRUE(a.locate(QStringLiteral("NAZWA"), QStringLiteral("M1")));
    const int m1 = a.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    // "M1" is put under "M2" directly in the view, so that "M2" has a descendant for the loop
    // check to find.
    a.edit();
    a.fieldByName(QStringLiteral("PARENT")).setValue(m2);
    a.post();
    // ChangeParent takes the id of the moved position and of the new parent. Choosing the
    // position's own child or the position itself returns false.
    EXPECT_FALSE(m().ChangeParent(a, m2, m1));
    EXPECT_FALSE(m().ChangeParent(a, m2, m2));
    EXPECT_EQ(m_dialogs->texts().value(0),
              QStringLiteral("Nie można wybrać pozycji podrzędnej jako nadrzędnej."));
    // A dictionary position is an acceptable parent. "M1" moves along under "M2", as the final
    // check shows.
    EXPECT_TRUE(m().ChangeParent(a, m2, idOf(kFixed)));
    ASSERT_TRUE(m().WriteChanges());
    EXPECT_EQ(scalar(QStringLiteral("select PARENT from ZqBILPOZ where NAZWA='M2'")), idOf(kFixed));
    EXPECT_EQ(scalar(QStringLiteral("select PARENT from ZqBILPOZ where NAZWA='M1'")),
              idOf(QStringLiteral("M2"), 1));
}

TEST_P(BilPozTest, ResetToDictionaryAndCancel)
{
    if (!m_ready)
        return;
    synchronised();
    m().setSelection(false, false, 1);
    at(m().Aktywa(), idOf(kOtherFixed));
    m().AddPosition(m().Aktywa(), QStringLiteral("Własna"));
    ASSERT_TRUE(m().WriteChanges());
    // Reset drops the operator's own position from the view. The drop is pending and not yet
    // written.
    m().ResetToDictionary();
    EXPECT_FALSE(m().Aktywa().locate(QStringLiteral("NAZWA"), QStringLiteral("Własna")));
    // Each CancelChanges asks for confirmation. The queued answer decides: No keeps the pending
    // reset, Yes returns to the last written state, so "Własna" comes back.
    m_dialogs->enqueue(Answer::No);
    m().CancelChanges(); // No keeps the pending deletion
    EXPECT_TRUE(m().isModified());
    m_dialogs->enqueue(Answer::Yes);
    m().CancelChanges();
    EXPECT_FALSE(m().isModified());
    EXPECT_TRUE(m().Aktywa().locate(QStringLiteral("NAZWA"), QStringLiteral("Własna")));
}

// Renames the position with the given id in a view through edit and post. Because this helper
// returns void, a failed ASSERT_TRUE leaves only the helper, and the calling test goes on.
void rename(MemTable &view, int id, const QString &name)
{
    ASSERT_TRUE(view.locate(QStringLiteral("ID_BILPOZ"), id)) << id;
    view.edit();
    view.fieldByName(QStringLiteral("NAZWA")).setValue(name);
    view.post();
}

// Two workstations writing the same year: a write over a position the other one changed or
// removed after it was read writes nothing, names who changed it and when, and may read anew.
TEST_P(BilPozTest, AWriteOverAPositionChangedOrRemovedElsewhereWritesNothing)
{
    if (!m_ready)
        return;
    // The second workstation writes under this user, so the user needs the right to modify
    // reports.
    grant(kRightModifyReports, QStringLiteral("KOWA"));
    synchronised();
    m().setSelection(false, false, 1);
    at(m().Aktywa(), idOf(kOtherFixed));
    m().AddPosition(m().Aktywa(), QStringLiteral("Własna"));
    ASSERT_TRUE(m().WriteChanges());
    const int own = idOf(QStringLiteral("Własna"), 1);
    const int land = idOf(kLand);
    // Reads one column of a stored position as text, so the test can see what each write stamped.
    const auto stored = [&](const char *column, int id) {
        return text(
            QStringLiteral("select %1 from ZqBILPOZ where ID_BILPOZ=%2").arg(QLatin1String(column)).arg(id));
    };
    // A write stamps the active user in OPERATOR and a non-empty TSTAMP. The conflict messages
    // below name that user.
    EXPECT_EQ(stored("OPERATOR", own), QStringLiteral("ADM"));
    EXPECT_NE(stored("TSTAMP", own), QString());

    // B opens its own module before A's rename, so B holds a copy of the positions read before A
    // wrote.
    OtherWorkstation b(QStringLiteral("BILPOZ_B"));
    ASSERT_TRUE(b.isOpen());
    rename(m().Aktywa(), land, QStringLiteral("Grunty A"));
    ASSERT_TRUE(m().WriteChanges());
    EXPECT_EQ(stored("OPERATOR", land), QStringLiteral("ADM"));

    // B renames the same position over A's name: refused, named; "Nie" keeps B's edit.
    rename(b.module.Aktywa(), land, QStringLiteral("Grunty B"));
    m_dialogs->clear();
    // The queued No answers the conflict dialog that B's write raises.
    m_dialogs->enqueue(Answer::No);
    {
        // Inside this scope the second user is active, so B's writes are stamped with that user.
        ScopedActiveUser kowa(QStringLiteral("KOWA"));
        EXPECT_FALSE(b.module.WriteChanges());
    }
    // One dialog only, naming the user who stamped the row that A wrote.
    ASSERT_EQ(m_dialogs->texts().size(), 1);
    EXPECT_TRUE(m_dialogs->texts().at(0).contains(QStringLiteral("zmienione przez użytkownika ADM")))
        << m_dialogs->texts().at(0).toStdString();
    // The stored name stays A's, and B's edit stays pending in B's memory.
    EXPECT_EQ(stored("NAZWA", land), QStringLiteral("Grunty A"));
    EXPECT_TRUE(b.module.isModified());
    // "Tak" reads the positions anew: A's name is there, B's edit is gone.
    m_dialogs->enqueue(Answer::Yes);
    {
        ScopedActiveUser kowa(QStringLiteral("KOWA"));
        // With Yes, the write still returns false, but B reads the positions again, discards its
        // edit and shows A's name.
        EXPECT_FALSE(b.module.WriteChanges());
    }
    EXPECT_FALSE(b.module.isModified());
    at(b.module.Aktywa(), land);
    EXPECT_EQ(b.module.Aktywa().fieldByName(QStringLiteral("NAZWA")).asString(), QStringLiteral("Grunty A"));

    // A deletion of a position B changed meanwhile is refused too.
    rename(b.module.Aktywa(), own, QStringLiteral("Własna B"));
    {
        ScopedActiveUser kowa(QStringLiteral("KOWA"));
        // After B has read the positions anew, its copy is current, so this rename is written and
        // stamped with the second user.
        ASSERT_TRUE(b.module.WriteChanges());
    }
    EXPECT_EQ(stored("OPERATOR", own), QStringLiteral("KOWA"));
    // A's copy of this position predates B's rename, so the deletion A holds in memory conflicts
    // with it.
    at(m().Aktywa(), own);
    ASSERT_TRUE(m().CanDeletePosition(m().Aktywa(), true));
    m().DeletePosition(m().Aktywa());
    m_dialogs->clear();
    m_dialogs->enqueue(Answer::Yes);
    EXPECT_FALSE(m().WriteChanges());
    ASSERT_EQ(m_dialogs->texts().size(), 1);
    EXPECT_TRUE(m_dialogs->texts().at(0).contains(QStringLiteral("zmienione przez użytkownika KOWA")))
        << m_dialogs->texts().at(0).toStdString();
    EXPECT_EQ(stored("NAZWA", own), QStringLiteral("Własna B"));

    // A, having read anew, deletes it; B's change of the removed position is refused.
    at(m().Aktywa(), own);
    ASSERT_TRUE(m().CanDeletePosition(m().Aktywa(), true));
    m().DeletePosition(m().Aktywa());
    // A now deletes the position from a fresh copy, and the row is gone from the table.
    ASSERT_TRUE(m().WriteChanges());
    EXPECT_EQ(idOf(QStringLiteral("Własna B"), 1), -1);
    // B has not read anew since, so it still holds the removed row and can rename it.
    rename(b.module.Aktywa(), own, QStringLiteral("Własna C"));
    m_dialogs->clear();
    m_dialogs->enqueue(Answer::No);
    {
        ScopedActiveUser kowa(QStringLiteral("KOWA"));
        EXPECT_FALSE(b.module.WriteChanges());
    }
    ASSERT_EQ(m_dialogs->texts().size(), 1);
    // B's write is refused with the message for a position removed elsewhere. With No, nothing of
    // B's is written.
    EXPECT_TRUE(m_dialogs->texts().at(0).contains(QStringLiteral("usunięte na innym stanowisku")))
        << m_dialogs->texts().at(0).toStdString();
    EXPECT_EQ(idOf(QStringLiteral("Własna C"), 1), -1);
}

} // namespace

// Runs every BilPozTest case once per back end.
PELLAR_ON_BOTH_BACKENDS(BilPozTest);
// Runs the deletion cases once per back end as well.
PELLAR_ON_BOTH_BACKENDS(BilPozDeleteTest);
