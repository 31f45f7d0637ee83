// The officer's main acts on a real screen: the built program on a fresh copy of the demo under
// its own X server, driven by real key events: Tab past a new row's last cell in Rb-28S; refused
// codes, their messages and lists, typed through at 50 ms a key on Rb-28S, Rb-27S and Rb-27ZZ; typed
// dates, refused and stored; the forms closed by Alt+Z, the program by its own buttons; a wizard
// gone through by Enter with an Alt chord on the way; on Rb-Z an approval left by Esc and an
// amount beyond the range, on Rb-28S an unknown division stopping the close; on Rb-27ZZ a close
// without saving over an amount beyond the range; on Rb-50 a chapter's sums after a deletion; the
// debt lists' interest-type list and new rows, and whole złoty typed with a separator; and the
// database read row by row afterwards.

#include "app/RealScreen.h"

#include <QThread>

namespace {

using namespace pellar::test;

constexpr int kReportDateX = 1136; // "Data sprawozdania" in the form's top bar
constexpr int kApproveX = 293; // "Zatwierdź" in the form's top bar

class RealScreenTest : public RealScreen
{
protected:
    // The school's report of the kind in II kwartał 2004, as a condition on ZqSPRAWAKT a.
    static QString schoolReport(const QString &kind)
    {
        return QStringLiteral("a.ROK = '04' AND a.OKRES = '2' AND a.TYPSPR = '%1' AND a.ID_Zq = "
                              "(SELECT MAX(ID_Zq) FROM ZqOBS WHERE NAZWA LIKE 'Szko%nr 1%')")
            .arg(kind);
    }

    // Every row of the table, each its values joined, sorted: a table to compare whole.
    QStringList tableRows(const QString &table)
    {
        QStringList rows;
        eachRow(QStringLiteral("SELECT * FROM %1").arg(table), [&rows](const QSqlQuery &q) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(u'|');
        });
        rows.sort();
        return rows;
    }

    // The rows of the school's report of the kind (ZqW2 or ZqD2) in II kwartał 2004.
    Rows schoolRows(const QString &table, const QString &kind) { return schoolQuery(table, kind, false); }
    // The report date of each of those rows, the classification row's too.
    Rows schoolDates(const QString &table, const QString &kind) { return schoolQuery(table, kind, true); }
    // The report date in the header of the school's report of the kind in II kwartał 2004.
    QString schoolHeaderDate(const QString &kind)
    {
        QString date;
        eachRow(QStringLiteral("SELECT s.DAT_SKW FROM ZqSPRAWOZD s JOIN ZqSPRAWAKT a ON a.IDSPRAW = s.IDSPRAW WHERE ") +
                    schoolReport(kind),
                [&date](const QSqlQuery &q) { date = q.value(0).toString(); });
        return date;
    }
    Rows schoolQuery(const QString &table, const QString &kind, bool dates)
    {
        Rows rows;
        eachRow(QStringLiteral("SELECT r.* FROM %1 r JOIN ZqSPRAWAKT a ON a.IDSPRAW = r.IDSPRAW WHERE %2 %3")
                    .arg(table, schoolReport(kind), dates ? QString() : QStringLiteral("AND r.PAR4 IS NOT NULL")),
                [&](const QSqlQuery &q) {
                    const QSqlRecord r = q.record();
                    const QString codes = QStringList{r.value(QStringLiteral("DZIAL")).toString(),
                                                      r.value(QStringLiteral("ROZDZIAL")).toString(),
                                                      r.value(QStringLiteral("PAR")).toString(),
                                                      r.value(QStringLiteral("PAR4")).toString()}
                                              .join(u'/');
                    if (dates) {
                        rows.insert(codes, r.value(QStringLiteral("DAT_SKW")).toString());
                        return;
                    }
                    QStringList amounts;
                    for (int i = 0; i < r.count(); ++i) {
                        const QString name = r.fieldName(i).toUpper();
                        if (name.size() > 1 && name.startsWith(u'R') && name.mid(1).toInt() > 0)
                            amounts << name + u'=' + QString::number(r.value(i).toDouble(), 'f', 2);
                    }
                    rows.insert(codes, amounts.join(u' '));
                });
        return rows;
    }
};

} // namespace

// Rb-28S: Down on the last row, a row typed along that sorts to the top, Tab on past its last cell:
// the row is posted and, as it was the last row when Tab went down, the keys go on in a new row
// wherever the post sorted it, so the next row typed from the paper is a row of its own and the
// record that took the typed row's place on the screen keeps its figures; a message box on the way
// leaves Alt+Z working.
TEST_F(RealScreenTest, TabPastTheLastRowsLastCellGoesOnInANewRow)
{
    const Rows spending = schoolRows(QStringLiteral("ZqW2"), QStringLiteral("W"));
    ASSERT_EQ(spending.size(), 5);
    const QString main = startOnTheSchool();
    ASSERT_FALSE(main.isEmpty());

    const QString w = openSchoolExpenditure(main);
    ASSERT_FALSE(w.isEmpty());
    key(QStringLiteral("Down Down Down Down Down"));
    typeAlong({QStringLiteral("750"), QStringLiteral("75023"), QStringLiteral("401"), QStringLiteral("0")});
    type(QStringLiteral("11"));
    key(QStringLiteral("Tab Tab Tab Tab Tab")); // past the row's last cell
    typeAlong({QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("427"), QStringLiteral("0")});
    type(QStringLiteral("999"));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("alt+z")); // "Zamknij"
    ASSERT_TRUE(gone(QStringLiteral("^Rb-28S")));
    quit(main);

    const Rows after = schoolRows(QStringLiteral("ZqW2"), QStringLiteral("W"));
    const QString typed = QStringLiteral("750/75023/401/0");
    const QString second = QStringLiteral("801/80101/427/0");
    ASSERT_TRUE(after.contains(typed)) << "the typed row is stored";
    ASSERT_TRUE(after.contains(second)) << "the next row typed is a row of its own";
    EXPECT_TRUE(after.value(typed).contains(QStringLiteral("=11.00"))) << after.value(typed).toStdString();
    EXPECT_FALSE(after.value(typed).contains(QStringLiteral("=999.00"))) << after.value(typed).toStdString();
    EXPECT_TRUE(after.value(second).contains(QStringLiteral("=999.00"))) << after.value(second).toStdString();
    EXPECT_EQ(after.size(), spending.size() + 2);
    for (auto it = spending.cbegin(); it != spending.cend(); ++it)
        EXPECT_EQ(after.value(it.key()).toStdString(), it.value().toStdString()) << "row " << it.key().toStdString();
}

// A refused code on the way, typed on at 50 ms a key: its message answered, the list it opens left
// by Esc, and the keys typed meanwhile go on into the same row. Rb-28S: an existing row's paragraph
// retyped; Rb-27S: a new row. Each form is closed by Alt+Z with an amount cell still open, after the
// message box; nothing reaches "Data sprawozdania".
TEST_F(RealScreenTest, KeysAfterARefusedCodeStayInTheRow)
{
    const Rows spending = schoolRows(QStringLiteral("ZqW2"), QStringLiteral("W"));
    const Rows income = schoolRows(QStringLiteral("ZqD2"), QStringLiteral("D"));
    const QStringList spendingDates = schoolDates(QStringLiteral("ZqW2"), QStringLiteral("W")).values();
    const QStringList incomeDates = schoolDates(QStringLiteral("ZqD2"), QStringLiteral("D")).values();
    ASSERT_TRUE(spending.contains(QStringLiteral("801/80101/401/0")));
    const QString main = startOnTheSchool();
    ASSERT_FALSE(main.isEmpty());

    // The refused code's message over the form, answered with Return, then the list at once.
    const auto refused = [&](const QString &form, const QString &after) {
        const QString message = otherWindow(QStringLiteral("^Pellar$"), main);
        ASSERT_FALSE(message.isEmpty()) << "no message for the refused code";
        // The window system's word that the message has the keyboard (keys typed ahead of it have
        // their own test, with the program stopped).
        ASSERT_TRUE(hasKeyboard(message));
        typeAhead(QStringLiteral("Return Escape ") + after);
        ASSERT_FALSE(xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), form}).isEmpty())
            << "the form is open";
    };

    QString w = openSchoolExpenditure(main);
    ASSERT_FALSE(w.isEmpty());
    typeAhead(QStringLiteral("Right Right ") + digits(QStringLiteral("069")) + QStringLiteral(" Tab"));
    refused(QStringLiteral("^Rb-28S"), digits(QStringLiteral("440")) + QStringLiteral(" Tab Tab ") + digits(QStringLiteral("77")));
    key(QStringLiteral("alt+z")); // "Zamknij", the Plan cell open
    ASSERT_TRUE(gone(QStringLiteral("^Rb-28S")));

    click(main, 95, 156); // "Dochody"
    w = window(QStringLiteral("^Rb-27S - Szko"));
    ASSERT_FALSE(w.isEmpty());
    typeAhead(QStringLiteral("Down Down Down ") + digits(QStringLiteral("756")) + QStringLiteral(" Tab ") +
              digits(QStringLiteral("75615")) + QStringLiteral(" Tab ") + digits(QStringLiteral("430")) + QStringLiteral(" Tab"));
    refused(QStringLiteral("^Rb-27S"), digits(QStringLiteral("031")) + QStringLiteral(" Tab 0 Tab ") + digits(QStringLiteral("1000")) +
                                           QStringLiteral(" Tab ") + digits(QStringLiteral("2000")) + QStringLiteral(" Tab 5"));
    key(QStringLiteral("alt+z"));
    ASSERT_TRUE(gone(QStringLiteral("^Rb-27S")));
    quit(main);

    const Rows spent = schoolRows(QStringLiteral("ZqW2"), QStringLiteral("W"));
    EXPECT_FALSE(spent.contains(QStringLiteral("801/80101/401/0")));
    EXPECT_EQ(spent.value(QStringLiteral("801/80101/440/0")).toStdString(),
              QString(spending.value(QStringLiteral("801/80101/401/0"))).replace(QStringLiteral("R1=1850000.00"), QStringLiteral("R1=77.00")).toStdString());
    EXPECT_EQ(spent.size(), spending.size());
    for (auto it = spending.cbegin(); it != spending.cend(); ++it) {
        if (it.key() != QStringLiteral("801/80101/401/0")) {
            EXPECT_EQ(spent.value(it.key()).toStdString(), it.value().toStdString()) << "row " << it.key().toStdString();
        }
    }

    const Rows earned = schoolRows(QStringLiteral("ZqD2"), QStringLiteral("D"));
    const QString typed = earned.value(QStringLiteral("756/75615/031/0"));
    for (const char *amount : {"R1=1000.00", "R2=2000.00", "R3=5.00"})
        EXPECT_TRUE(typed.contains(QLatin1String(amount))) << QStringList(earned.keys()).join(u' ').toStdString();
    EXPECT_EQ(earned.size(), income.size() + 1);
    for (auto it = income.cbegin(); it != income.cend(); ++it)
        EXPECT_EQ(earned.value(it.key()).toStdString(), it.value().toStdString()) << "row " << it.key().toStdString();

    // The report date is the one it had: no key reached the header.
    for (const QString &date : schoolDates(QStringLiteral("ZqW2"), QStringLiteral("W")).values())
        EXPECT_TRUE(spendingDates.contains(date)) << date.toStdString();
    for (const QString &date : schoolDates(QStringLiteral("ZqD2"), QStringLiteral("D")).values())
        EXPECT_TRUE(incomeDates.contains(date)) << date.toStdString();
}

// Rb-27ZZ of the town hall, as an officer typed it at 50 ms a key: a row inserted over
// 852/85214/097 with a paragraph the chapter refuses, the message, the list left by Esc, then the
// chapter and paragraph retyped and two amounts: they stay in that row and nothing reaches the date.
TEST_F(RealScreenTest, Rb27ZZRowRetypedAfterARefusedParagraph)
{
    const auto rows = [this] {
        Rows rows;
        eachRow(QStringLiteral("SELECT DZIAL, ROZDZIAL, PAR, PAR4, R1, R2, R4, DAT_SKW FROM ZqRBZZ "
                               "WHERE ROK = '04' AND KWARTAL = '2' AND PAR4 IS NOT NULL"),
                [&rows](const QSqlQuery &q) {
                    rows.insert(QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                            q.value(3).toString()}
                                    .join(u'/'),
                                QStringLiteral("R1=%1 R2=%2 R4=%3 %4")
                                    .arg(q.value(4).toDouble(), 0, 'f', 2)
                                    .arg(q.value(5).toDouble(), 0, 'f', 2)
                                    .arg(q.value(6).toDouble(), 0, 'f', 2)
                                    .arg(q.value(7).toString()));
                });
        return rows;
    };
    const Rows before = rows();
    ASSERT_TRUE(before.contains(QStringLiteral("852/85214/097/0")));
    const QString date = before.value(QStringLiteral("852/85214/097/0")).section(u' ', 3);

    const QString main = startOnTheSchool(false);
    ASSERT_FALSE(main.isEmpty());
    click(main, 334, 113); // "Rb-3x, 50, 27ZZ"
    click(main, 95, 386);  // "Rb-27ZZ"
    // The budget part, the only one.
    ASSERT_FALSE(window(QStringLiteral("^Wybierz sprawozdanie do edycji")).isEmpty());
    key(QStringLiteral("Return"));
    const QString w = window(QStringLiteral("^Rb-ZZ - Urz"));
    ASSERT_FALSE(w.isEmpty());
    click(w, 120, 207); // 852/85214/097
    typeAhead(QStringLiteral("Insert ") + digits(QStringLiteral("852")) + QStringLiteral(" Tab ") + digits(QStringLiteral("85212")) +
              QStringLiteral(" Tab ") + digits(QStringLiteral("069")) + QStringLiteral(" Tab"));
    const QString message = otherWindow(QStringLiteral("^Pellar$"), main);
    ASSERT_FALSE(message.isEmpty()) << "no message for the refused paragraph";
    ASSERT_TRUE(hasKeyboard(message));
    typeAhead(QStringLiteral("Return Escape ") + digits(QStringLiteral("85216")) + QStringLiteral(" Tab ") + digits(QStringLiteral("069")) +
              QStringLiteral(" Tab 0 Tab ") + digits(QStringLiteral("44")) + QStringLiteral(" Tab ") + digits(QStringLiteral("55")) +
              QStringLiteral(" Tab"));
    key(QStringLiteral("alt+z"));
    ASSERT_TRUE(gone(QStringLiteral("^Rb-ZZ")));
    quit(main);

    const Rows after = rows();
    EXPECT_EQ(after.value(QStringLiteral("852/85216/069/0")).toStdString(),
              QStringLiteral("R1=44.00 R2=55.00 R4=0.00 %1").arg(date).toStdString());
    EXPECT_EQ(after.size(), before.size() + 1);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()).toStdString(), it.value().toStdString()) << "row " << it.key().toStdString();
}

// Rows of the typed-date table with real keys, in one start: "Do kiedy" of "Metka" reached by its
// mnemonic and typed whole, Alt+Z; "Data sprawozdania" over Ctrl+A as a day September lacks and
// left by Tab, then half a date and Alt+Z, both refused with the form kept; then a real date
// without dashes and Alt+Z. The database holds what was typed, each date whole.
TEST_F(RealScreenTest, TypedDatesAreStoredAsTyped)
{
    const QString main = startOnTheSchool();
    ASSERT_FALSE(main.isEmpty());
    const QString w = openSchoolExpenditure(main);
    ASSERT_FALSE(w.isEmpty());
    click(w, 882, 15); // "Metka"
    ASSERT_FALSE(window(QStringLiteral("^Dodatkowe informacje")).isEmpty());
    key(QStringLiteral("alt+d")); // "Do kiedy"
    type(QStringLiteral("2005-11-20"));
    key(QStringLiteral("alt+z"));
    ASSERT_TRUE(gone(QStringLiteral("^Dodatkowe informacje")));

    click(w, kReportDateX, 15); // "Data sprawozdania"
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("2004-09-31"));
    key(QStringLiteral("Tab"));
    ASSERT_FALSE(otherWindow(QStringLiteral("^Pellar$"), main).isEmpty()) << "no message for 2004-09-31";
    key(QStringLiteral("Return"));
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("2004-09-"));
    key(QStringLiteral("alt+z"));
    ASSERT_FALSE(otherWindow(QStringLiteral("^Pellar$"), main).isEmpty()) << "no message for 2004-09-";
    key(QStringLiteral("Return"));
    ASSERT_FALSE(window(QStringLiteral("^Rb-28S - Szko")).isEmpty()) << "the form stays";
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("20040715"));
    key(QStringLiteral("alt+z"));
    ASSERT_TRUE(gone(QStringLiteral("^Rb-28S")));
    quit(main);

    EXPECT_EQ(schoolHeaderDate(QStringLiteral("W")).left(10).toStdString(), "2004-07-15");
    QString until;
    eachRow(QStringLiteral("SELECT s.DOKIEDY FROM ZqSPRAWOZD s JOIN ZqSPRAWAKT a ON a.IDSPRAW = s.IDSPRAW WHERE ") +
                schoolReport(QStringLiteral("W")),
            [&until](const QSqlQuery &q) { until = q.value(0).toString(); });
    EXPECT_EQ(until.left(10).toStdString(), "2005-11-20");
}

// A window of the form's own ("Metka") closed by Alt+Z gives the keyboard back to the form: its
// Alt+Z closes it at once, and the remark typed is stored.
TEST_F(RealScreenTest, FormsMnemonicsWorkAfterItsOwnWindowCloses)
{
    const QString main = startOnTheSchool();
    ASSERT_FALSE(main.isEmpty());
    const QString w = openSchoolExpenditure(main);
    ASSERT_FALSE(w.isEmpty());
    click(w, 882, 15); // "Metka"
    ASSERT_FALSE(window(QStringLiteral("^Dodatkowe informacje")).isEmpty());
    type(QStringLiteral("Uwaga"));
    key(QStringLiteral("alt+z")); // the label's "Zamknij"
    ASSERT_TRUE(gone(QStringLiteral("^Dodatkowe informacje")));
    key(QStringLiteral("alt+z")); // the form's
    ASSERT_TRUE(gone(QStringLiteral("^Rb-28S")));
    quit(main);

    QString remark;
    eachRow(QStringLiteral("SELECT s.UWAGI FROM ZqSPRAWOZD s JOIN ZqSPRAWAKT a ON a.IDSPRAW = s.IDSPRAW WHERE ") +
                schoolReport(QStringLiteral("W")),
            [&remark](const QSqlQuery &q) { remark = q.value(0).toString(); });
    EXPECT_EQ(remark.toStdString(), "Uwaga");
}

// "Zmień dane jednostki" of the town hall as the administrator meets it: Enter in a field of the
// wizard's first page goes on to the second ("Dalej", never back), Alt+D there types nothing into
// "Miejscowość", Enter finishes; the register closes by Alt+Z. The town stored is the one typed.
TEST_F(RealScreenTest, EnterInAWizardGoesOnAndAnAltChordTypesNothing)
{
    const auto towns = [this] {
        QStringList towns;
        eachRow(QStringLiteral("SELECT MIEJSC FROM ZqDOP WHERE ID_Zq = 1"),
                [&towns](const QSqlQuery &q) { towns << q.value(0).toString(); });
        return towns;
    };
    const QStringList before = towns();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_FALSE(before.contains(QStringLiteral("Bolesławiec X")));

    const QString main = startOnTheSchool(false);
    ASSERT_FALSE(main.isEmpty());
    click(main, 794, 113); // "Zarządzanie"
    click(main, 106, 294); // "Zarządzanie Jednostkami"
    const QString units = window(QStringLiteral("Jednostkami"));
    ASSERT_FALSE(units.isEmpty());
    click(units, 349, 577); // "Zmień dane jednostki", the town hall chosen
    ASSERT_FALSE(window(QStringLiteral("^Informacje o jednostce")).isEmpty());
    key(QStringLiteral("Return")); // in "Identyfikator jednostki"
    key(QStringLiteral("End"));    // "Miejscowość", the first field of the second page
    type(QStringLiteral(" X"));
    key(QStringLiteral("alt+d"));
    key(QStringLiteral("Return")); // "Zakończ"
    ASSERT_TRUE(gone(QStringLiteral("^Informacje o jednostce")));
    key(QStringLiteral("alt+z")); // the register's "Zamknij"
    ASSERT_TRUE(gone(QStringLiteral("Jednostkami")));
    quit(main);

    const QStringList after = towns();
    EXPECT_TRUE(after.contains(QStringLiteral("Bolesławiec X"))) << after.join(u'|').toStdString();
    for (const QString &town : after)
        EXPECT_FALSE(town.endsWith(u'd')) << town.toStdString();
}

// More rows of the typed-date table with real keys, in one start on the town hall's 2003 kwartał 4,
// where the "Bilans" tab is. The group wizard's "Data od", reached by Shift+Tab from "Data do": a
// day February lacks, then Alt+D, is refused with the wizard kept on its page and the group as it
// was; a real date and Alt+D go on, Alt+Z finishes. The balance positions editor: a position
// inserted, its "od" reached by Tab, a day February 2003 lacks refused on Tab; a real date over it
// and a "do" without dashes are taken, "Zamknij" saves. The database holds each date as typed and
// nothing else changed.
TEST_F(RealScreenTest, TypedDatesInTheGroupWizardAndBalancePositions)
{
    const auto registerRows = [this] {
        QStringList rows;
        eachRow(QStringLiteral("SELECT ID_Zq, HISTORIA, TYP_Zq, URZAD, UWAGI, DPOCZ, DKON, EDYCJA FROM ZqDOP "
                               "ORDER BY ID_Zq, HISTORIA"),
                [&rows](const QSqlQuery &q) {
                    QStringList values;
                    for (int i = 0; i < 8; ++i)
                        values << q.value(i).toString().left(i == 5 || i == 6 ? 10 : -1);
                    rows << values.join(u'|');
                });
        return rows;
    };
    const auto members = [this] {
        QStringList rows;
        eachRow(QStringLiteral("SELECT ID_GRUPY, ID_Zq, ROK, OKRES FROM ZqGRUPS ORDER BY 1, 2, 3, 4"),
                [&rows](const QSqlQuery &q) {
                    rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                        q.value(3).toString()}
                                .join(u'|');
                });
        return rows;
    };
    // Each balance position by its key: name, dates, status.
    const auto positions = [this] {
        QMap<int, QString> rows;
        eachRow(QStringLiteral("SELECT ID_BILPOZ, NAZWA, DPOCZ, DKON, STATUS FROM ZqBILPOZ"), [&rows](const QSqlQuery &q) {
            rows.insert(q.value(0).toInt(), QStringList{q.value(1).toString(), q.value(2).toString().left(10),
                                                        q.value(3).toString().left(10), q.value(4).toString()}
                                                .join(u'|'));
        });
        return rows;
    };
    const QStringList registered = registerRows();
    const QString group = QStringLiteral("90000|0|G|Placówki oświatowe miasta|Wydział Edukacji Urzędu Miasta|%1|2080-12-31|T");
    ASSERT_TRUE(registered.contains(group.arg(QStringLiteral("2004-01-01")))) << registered.join(u'\n').toStdString();
    const QStringList grouped = members();
    const QMap<int, QString> positioned = positions();
    ASSERT_FALSE(positioned.isEmpty());

    const QString main = startOnTheSchool(false);
    ASSERT_FALSE(main.isEmpty());
    click(main, 270, 20); // "Rok": 2003, its kwartał 4 follows
    key(QStringLiteral("Up Return"));
    click(main, 555, 113); // "Bilans"

    click(main, 104, 310); // "Grupy Zq"
    const QString manager = window(QStringLiteral("grupami$"));
    ASSERT_FALSE(manager.isEmpty());
    click(manager, 188, 655); // "Zmień dane grupy", the first group (90000) chosen
    const QString wizard = window(QStringLiteral("^Grupa jednostek"));
    ASSERT_FALSE(wizard.isEmpty());
    click(wizard, 147, 297); // "Data do"
    key(QStringLiteral("shift+Tab"));
    type(QStringLiteral("2004-02-30"));
    key(QStringLiteral("alt+d")); // "Dalej"
    ASSERT_FALSE(otherWindow(QStringLiteral("^Pellar$"), main).isEmpty()) << "no message for 2004-02-30";
    EXPECT_EQ(registerRows(), registered) << "nothing stored while the date is refused";
    key(QStringLiteral("Return"));
    type(QStringLiteral("2004-02-15")); // over the refused date, selected whole
    key(QStringLiteral("alt+d"));
    // The wizard writes the group as it goes on to the members' page: that page is shown then.
    QElapsedTimer onMembers;
    onMembers.start();
    while (registerRows() == registered && onMembers.elapsed() < kStep)
        QThread::msleep(100);
    key(QStringLiteral("alt+z")); // "Zakończ" on the members' page
    ASSERT_TRUE(gone(QStringLiteral("^Grupa jednostek")));
    key(QStringLiteral("alt+z")); // the manager's "Zamknij"
    ASSERT_TRUE(gone(QStringLiteral("grupami$")));

    click(main, 104, 228); // "Pozycje bilansu"
    const QString editor = window(QStringLiteral("^Edycja pozycji bilansu"));
    ASSERT_FALSE(editor.isEmpty());
    click(editor, 141, 382); // "1.5. Inne środki trwałe", a position that takes others under it
    click(editor, 976, 186); // "Wstaw dla wszystkich jednostek"
    ASSERT_FALSE(window(QStringLiteral("^Nazwa pozycji")).isEmpty());
    type(QStringLiteral("Inne urzadzenia"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(gone(QStringLiteral("^Nazwa pozycji")));
    key(QStringLiteral("Tab")); // from "Nazwa" into "od"
    type(QStringLiteral("2003-02-29"));
    key(QStringLiteral("Tab"));
    ASSERT_FALSE(otherWindow(QStringLiteral("^Pellar$"), main).isEmpty()) << "no message for 2003-02-29";
    key(QStringLiteral("Return"));
    type(QStringLiteral("2003-11-30"));
    key(QStringLiteral("Tab")); // into "do"
    type(QStringLiteral("20791231"));
    key(QStringLiteral("Tab"));
    click(editor, 976, 657); // "Zamknij"
    const QString save = otherWindow(QStringLiteral("^Pellar$"), main); // "Czy chcesz zapisać dane?"
    ASSERT_FALSE(save.isEmpty());
    key(QStringLiteral("Return")); // "Tak"
    ASSERT_TRUE(gone(QStringLiteral("^Edycja pozycji bilansu")));
    quit(main);

    QStringList expected = registered;
    expected.replace(expected.indexOf(group.arg(QStringLiteral("2004-01-01"))), group.arg(QStringLiteral("2004-02-15")));
    EXPECT_EQ(registerRows().join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_EQ(members(), grouped);

    // One position for each unit; the one the editor stood on holds the typed dates, the others the
    // period's start and the open end.
    const QMap<int, QString> after = positions();
    QStringList added;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (positioned.contains(it.key()))
            EXPECT_EQ(it.value().toStdString(), positioned.value(it.key()).toStdString()) << "position " << it.key();
        else
            added << it.value();
    }
    added.sort();
    EXPECT_EQ(added.join(u'\n').toStdString(), QStringList({QStringLiteral("Inne urzadzenia|2003-10-01|2080-12-31|U"),
                                                             QStringLiteral("Inne urzadzenia|2003-10-01|2080-12-31|U"),
                                                             QStringLiteral("Inne urzadzenia|2003-10-01|2080-12-31|U"),
                                                             QStringLiteral("Inne urzadzenia|2003-11-30|2079-12-31|U")})
                                                   .join(u'\n')
                                                   .toStdString());
    EXPECT_EQ(positioned.size() + 4, after.size());
}

// "Zatwierdź" of the social welfare centre's Rb-28S as the officer meets it: Enter on the first
// page, Alt+Z on the error list, the password and Enter; on the date page a day before the
// period's end typed and Enter. The date is refused with why and the wizard stays on it; given up
// by Esc, the report is not approved: its closing date stays empty.
TEST_F(RealScreenTest, ApprovalWithARefusedDateApprovesNothing)
{
    const auto closed = [this] {
        QStringList dates;
        eachRow(QStringLiteral("SELECT s.DATAZAK FROM ZqSPRAWOZD s JOIN ZqSPRAWAKT a ON a.IDSPRAW = s.IDSPRAW "
                               "WHERE a.ROK = '04' AND a.OKRES = '2' AND a.TYPSPR = 'W' AND a.ID_Zq = 3"),
                [&dates](const QSqlQuery &q) { dates << q.value(0).toString(); });
        return dates;
    };
    ASSERT_EQ(closed(), QStringList{QString()}) << "the report is open to start with";

    const QString main = startOnTheSchool(false);
    ASSERT_FALSE(main.isEmpty());
    click(main, 540, 77); // the unit list: the third unit
    key(QStringLiteral("Down Down Return"));
    click(main, 95, 202); // "Wydatki"
    const QString form = window(QStringLiteral("^Rb-28S - Miejski"));
    ASSERT_FALSE(form.isEmpty());
    click(form, kApproveX, 15); // "Zatwierdź"
    const QString wizard = window(QStringLiteral("^Zatwierdzanie sprawozdania"));
    ASSERT_FALSE(wizard.isEmpty());
    key(QStringLiteral("Return")); // "Dalej": the error list comes up over the wizard
    ASSERT_FALSE(window(QStringLiteral("^Lista b")).isEmpty());
    key(QStringLiteral("alt+z")); // the error list's "Zamknij"
    ASSERT_TRUE(gone(QStringLiteral("^Lista b")));
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), wizard});
    // The keys are queued in order: the page turned by Return takes the ones after it.
    type(QStringLiteral("demo"));
    key(QStringLiteral("Return")); // on to the date page
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("2004-02-29"));
    key(QStringLiteral("Return")); // "Zakończ"
    const QString message = otherWindow(QStringLiteral("^Pellar$"), main);
    ASSERT_FALSE(message.isEmpty()) << "no refusal for 2004-02-29";
    key(QStringLiteral("Return")); // OK
    ASSERT_TRUE(windowGone(QStringLiteral("^Pellar$"), message));
    EXPECT_FALSE(window(QStringLiteral("^Zatwierdzanie sprawozdania")).isEmpty()) << "the wizard stays open";
    EXPECT_EQ(closed(), QStringList{QString()}) << "nothing approved while the wizard is open";
    key(QStringLiteral("Escape")); // given up
    ASSERT_TRUE(gone(QStringLiteral("^Zatwierdzanie sprawozdania")));
    key(QStringLiteral("alt+z")); // the form's "Zamknij"
    ASSERT_TRUE(gone(QStringLiteral("^Rb-28S")));
    quit(main);

    EXPECT_EQ(closed(), QStringList{QString()});
}

// Rb-Z: a figure typed into a field, then "Zatwierdź", its wizard left by Esc: nothing is approved,
// the figure stays, and the keys are back in the field (Tab and a digit go to the field below it,
// not into the report's date).
// The school's Rb-Z of kwartał 2, started anew from "Zobowiązania" ("Tak"): its window; and the
// stored row's columns asked for, each a number, a date as yyyy-MM-dd, an empty one as "".
class RealScreenRbZTest : public RealScreenTest
{
protected:
    QString startSchoolLiabilities(const QString &main)
    {
        click(main, 95, 248);
        if (otherWindow(QStringLiteral("^Pellar$"), main).isEmpty())
            return {};
        key(QStringLiteral("Return"));
        return window(QStringLiteral("^Rb-Z - Szko"));
    }
    QStringList storedRbZ(const QString &columns)
    {
        QStringList stored;
        eachRow(QStringLiteral("SELECT %1 FROM ZqZ2 r JOIN ZqSPRAWAKT a ON a.IDSPRAW = r.IDSPRAW JOIN ZqSPRAWOZD s ON "
                               "s.IDSPRAW = r.IDSPRAW WHERE a.ROK = '04' AND a.OKRES = '2' AND a.TYPSPR = 'Z' AND a.ID_Zq = "
                               "(SELECT MAX(ID_Zq) FROM ZqOBS WHERE NAZWA LIKE 'Szko%nr 1%')")
                    .arg(columns),
                [&stored](const QSqlQuery &q) {
                    for (int i = 0; i < q.record().count(); ++i) {
                        const QVariant v = q.value(i);
                        bool number = false;
                        const double amount = v.toString().toDouble(&number);
                        stored << (v.isNull() || v.toString().isEmpty() ? QString()
                                   : number                             ? QString::number(amount)
                                                                        : v.toDate().toString(Qt::ISODate));
                    }
                });
        return stored;
    }
};

TEST_F(RealScreenRbZTest, ApprovalLeftByEscKeepsTheFieldAndTheKeys)
{
    const QString main = startOnTheSchool();
    ASSERT_FALSE(main.isEmpty());
    const QString form = startSchoolLiabilities(main);
    ASSERT_FALSE(form.isEmpty());
    click(form, 262, 353); // E21, "Kwota zadłużenia ogółem"
    type(QStringLiteral("2121"));
    click(form, 1091, 622); // "Zatwierdź"
    ASSERT_FALSE(window(QStringLiteral("^Zatwierdzanie sprawozdania")).isEmpty());
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(gone(QStringLiteral("^Zatwierdzanie sprawozdania")));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("5"));
    key(QStringLiteral("alt+z"));
    ASSERT_TRUE(gone(QStringLiteral("^Rb-Z")));
    quit(main);

    const QStringList stored = storedRbZ(QStringLiteral("r.E21, r.E3, s.DATAZAK, s.DAT_SKW"));
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored[0], QStringLiteral("2121"));
    EXPECT_EQ(stored[1], QStringLiteral("5")) << "the digit after Tab went to the field below";
    EXPECT_EQ(stored[2], QString()) << "not approved";
    EXPECT_EQ(stored[3], QDate::currentDate().toString(Qt::ISODate)) << "the report's date as it was";
}

// Rb-28S: a new row holding only a division the dictionary lacks, then Alt+Z: the close is refused
// aloud and the form stays open with the row (it is typed, not blank); the navigator's cancel drops
// the row, and the form then closes storing nothing of it.
TEST_F(RealScreenTest, UnknownDivisionTypedIntoANewRowStopsTheClose)
{
    const auto rows = [this] {
        int count = 0;
        eachRow(QStringLiteral("SELECT COUNT(*) FROM ZqW2 r JOIN ZqSPRAWAKT a ON a.IDSPRAW = r.IDSPRAW WHERE a.ROK = '04' "
                               "AND a.OKRES = '2' AND a.TYPSPR = 'W' AND r.DZIAL = '999'"),
                [&count](const QSqlQuery &q) { count = q.value(0).toInt(); });
        return count;
    };
    const QString main = startOnTheSchool();
    ASSERT_FALSE(main.isEmpty());
    const QString form = openSchoolExpenditure(main);
    ASSERT_FALSE(form.isEmpty());
    click(form, 222, 156); // R1 of the first row
    key(QStringLiteral("ctrl+End Down"));
    type(QStringLiteral("999"));
    key(QStringLiteral("alt+z"));
    const QString message = otherWindow(QStringLiteral("^Pellar$"), main);
    ASSERT_FALSE(message.isEmpty()) << "the close said nothing";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(windowGone(QStringLiteral("^Pellar$"), message));
    EXPECT_FALSE(window(QStringLiteral("^Rb-28S - Szko")).isEmpty()) << "the form stays open";
    click(form, 628, 15); // the navigator's "✗": the row dropped
    key(QStringLiteral("alt+z"));
    ASSERT_TRUE(gone(QStringLiteral("^Rb-28S")));
    quit(main);
    EXPECT_EQ(rows(), 0);
}

// Rb-Z: an amount beyond the range typed into a field, then a click on another sheet's tab: said
// once, the sheet and the keys stay with the field; mended there, it is stored.
TEST_F(RealScreenRbZTest, AmountBeyondTheRangeKeepsItsSheetAndTheKeys)
{
    const QString main = startOnTheSchool();
    ASSERT_FALSE(main.isEmpty());
    const QString form = startSchoolLiabilities(main);
    ASSERT_FALSE(form.isEmpty());
    click(form, 262, 269); // E1, "Kwota zadłużenia ogółem"
    type(QStringLiteral("1000000000000"));
    click(form, 711, 76); // the tab "Kredyty zagraniczne"
    const QString message = otherWindow(QStringLiteral("^Pellar$"), main);
    ASSERT_FALSE(message.isEmpty()) << "the amount beyond the range was not said";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(windowGone(QStringLiteral("^Pellar$"), message));
    // Said once: the form has the keyboard back, and no second message came.
    ASSERT_TRUE(hasKeyboard(form));
    const QStringList shown = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^Pellar$")})
                                  .split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(shown, QStringList{main}) << "said twice";
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("5"));
    key(QStringLiteral("alt+z"));
    ASSERT_TRUE(gone(QStringLiteral("^Rb-Z")));
    quit(main);

    const QStringList stored = storedRbZ(QStringLiteral("r.E1"));
    EXPECT_EQ(stored, QStringList{QStringLiteral("5")}) << "the field mended where it was refused";
}


// Rb-Z: an amount beyond the range typed into E1, Tab, Return for the box that says so, and the field
// mended and the next one typed, all while the program is stopped, so that every key waits in the
// window system's queue as on a busy computer: the box takes its Return (the window system still
// sends it to the form), and the keys after it go on once the cursor is back in E1. Also with the
// box having the keyboard when the program stops.
class RealScreenKeysAheadTest : public RealScreenRbZTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RealScreenKeysAheadTest, KeysTypedInOneGoWithARefusalGoOnAfterItsBox)
{
    const bool boxHasTheKeyboard = GetParam();
    const QString main = startOnTheSchool();
    ASSERT_FALSE(main.isEmpty());
    const QString form = startSchoolLiabilities(main);
    ASSERT_FALSE(form.isEmpty());
    click(form, 262, 269); // E1, "Kwota zadłużenia ogółem"
    ASSERT_TRUE(hasKeyboard(form));
    const QString afterTheBox = QStringLiteral("Return ctrl+a 5 Tab 7 Tab");
    if (boxHasTheKeyboard) {
        type(QStringLiteral("1000000000000"));
        key(QStringLiteral("Tab"));
        const QString message = otherWindow(QStringLiteral("^Pellar$"), main);
        ASSERT_FALSE(message.isEmpty()) << "the amount beyond the range was not said";
        ASSERT_TRUE(hasKeyboard(message));
        typeWhileStopped(afterTheBox);
    } else {
        typeWhileStopped(digits(QStringLiteral("1000000000000")) + QStringLiteral(" Tab ") + afterTheBox);
    }
    key(QStringLiteral("alt+z"));
    ASSERT_TRUE(gone(QStringLiteral("^Rb-Z"))) << "the box is still open, or the form refused to close";
    quit(main);

    EXPECT_EQ(storedRbZ(QStringLiteral("r.E1, r.E11")), (QStringList{QStringLiteral("5"), QStringLiteral("7")}));
}

INSTANTIATE_TEST_SUITE_P(RealScreen, RealScreenKeysAheadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("BoxHadTheKeyboard") : std::string("AllQueued");
                         });

// Rb-27ZZ of the town hall: an amount beyond the range typed into "Saldo" and left open, then
// "Zamknij bez zapisywania zmian" from the close button's drop-down: the form closes at once, says
// nothing, and writes nothing. Opened again, a figure typed into another row is stored alone.
TEST_F(RealScreenTest, CloseWithoutSavingTakesNothingOfAnAmountBeyondTheRange)
{
    const QStringList rows = tableRows(QStringLiteral("ZqRBZZ"));
    const QStringList reports = tableRows(QStringLiteral("ZqSPRAWOZD"));
    const QString main = startOnTheSchool(false);
    ASSERT_FALSE(main.isEmpty());
    click(main, 334, 113); // "Rb-3x, 50, 27ZZ"
    const auto open = [&] {
        click(main, 95, 386); // "Rb-27ZZ", its only part
        if (window(QStringLiteral("^Wybierz sprawozdanie do edycji")).isEmpty())
            return QString();
        key(QStringLiteral("Return"));
        return window(QStringLiteral("^Rb-ZZ - Urz"));
    };
    QString form = open();
    ASSERT_FALSE(form.isEmpty());
    click(form, 861, 163); // "Saldo" of 750/75011/069
    type(QStringLiteral("1000000000000"));
    // The arrow beside "Zamknij": its menu, a window of its own, waited for.
    const auto shown = [this] {
        return xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral(".")})
            .split(u'\n', Qt::SkipEmptyParts)
            .size();
    };
    const qsizetype windows = shown();
    click(form, 1208, 623);
    QElapsedTimer clock;
    clock.start();
    while (shown() == windows && clock.elapsed() < kStep)
        QThread::msleep(100);
    ASSERT_GT(shown(), windows) << "no menu";
    click(form, 1181, 666); // "Zamknij bez zapisywania zmian"
    ASSERT_TRUE(gone(QStringLiteral("^Rb-ZZ"))) << "the form stays open";
    EXPECT_EQ(xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(".")})
                  .split(u'\n', Qt::SkipEmptyParts),
              QStringList{main})
        << "a message was said";
    EXPECT_EQ(tableRows(QStringLiteral("ZqRBZZ")), rows);
    EXPECT_EQ(tableRows(QStringLiteral("ZqSPRAWOZD")), reports);

    form = open();
    ASSERT_FALSE(form.isEmpty());
    click(form, 232, 183); // "Plan" of 852/85214/097
    type(QStringLiteral("5"));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("alt+z"));
    ASSERT_TRUE(gone(QStringLiteral("^Rb-ZZ")));
    quit(main);
    QStringList saldo, plan;
    eachRow(QStringLiteral("SELECT R10, R1 FROM ZqRBZZ WHERE ROK = '04' AND KWARTAL = '2' AND STATUS = '0' "
                           "ORDER BY DZIAL"),
            [&](const QSqlQuery &q) {
                saldo << QString::number(q.value(0).toDouble(), 'f', 2);
                plan << QString::number(q.value(1).toDouble(), 'f', 2);
            });
    EXPECT_EQ(saldo, (QStringList{QStringLiteral("0.00"), QStringLiteral("0.00")}));
    EXPECT_EQ(plan, (QStringList{QStringLiteral("1200.00"), QStringLiteral("5.00")}));
}

// Rb-50 of the town hall, sheet "3. Gmina - dochody", its sums made automatic ("Tak"): a row
// 750/75011/083 added (10,01 and -5,99), then 750/75011/201 deleted by "−" ("Tak"), and a figure
// typed into 852/85214/201 and posted; Alt+Z. The stored sum row of 750/75011 is the one computed
// after the deletion, not the one before it; 852/85214's holds its new figure.
TEST_F(RealScreenTest, ChapterSumAfterADeletionIsStoredAsComputed)
{
    const QString main = startOnTheSchool(false);
    ASSERT_FALSE(main.isEmpty());
    click(main, 334, 113); // "Rb-3x, 50, 27ZZ"
    click(main, 95, 340);  // "Rb-50", its only part
    ASSERT_FALSE(window(QStringLiteral("^Wybierz sprawozdanie do edycji")).isEmpty());
    key(QStringLiteral("Return"));
    const QString form = window(QStringLiteral("^Rb-50 - Urz"));
    ASSERT_FALSE(form.isEmpty());
    // A question over the form, answered "Tak".
    const auto yes = [&](const char *what) {
        const QString question = otherWindow(QStringLiteral("^Pellar$"), main);
        ASSERT_FALSE(question.isEmpty()) << "no question: " << what;
        key(QStringLiteral("Return"));
        ASSERT_TRUE(windowGone(QStringLiteral("^Pellar$"), question));
    };
    click(form, 16, 571); // "Σ": "Sumuj automatycznie"
    yes("automatic sums");
    click(form, 58, 211); // 852/85214/201, the last row
    key(QStringLiteral("Down"));
    typeAlong({QStringLiteral("750"), QStringLiteral("75011"), QStringLiteral("083"), QStringLiteral("0"),
               QStringLiteral("10,01")});
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--"),
         QStringLiteral("-5,99")}); // a leading minus is no option of xdotool's
    click(form, 127, 623); // "✓"
    click(form, 58, 211);  // 750/75011/201, second now
    click(form, 71, 623);  // "−"
    yes("Usunąć wiersz?");
    click(form, 319, 211); // "Plan" of 852/85214/201, second now
    type(QStringLiteral("7"));
    click(form, 127, 623);
    key(QStringLiteral("alt+z"));
    ASSERT_TRUE(gone(QStringLiteral("^Rb-50")));
    quit(main);

    QStringList stored;
    eachRow(QStringLiteral("SELECT r.STATUS, r.DZIAL, r.ROZDZIAL, r.PAR, r.PAR4, r.KW1, r.KW2 FROM ZqRB50 r "
                           "JOIN ZqSPRAWAKT a ON a.IDSPRAW = r.IDSPRAW WHERE a.ROK = '04' AND a.OKRES = '2' AND "
                           "a.TYPSPR = 'RB50' AND r.SYMBOL = 'D' ORDER BY r.DZIAL, r.STATUS, r.PAR"),
            [&stored](const QSqlQuery &q) {
                stored << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                      q.value(3).toString().trimmed(), q.value(4).toString(),
                                      QString::number(q.value(5).toDouble(), 'f', 2),
                                      QString::number(q.value(6).toDouble(), 'f', 2)}
                              .join(u' ');
            });
    EXPECT_EQ(stored.join(u'\n').toStdString(), QStringList({QStringLiteral("0 750 75011 083 0 10.01 -5.99"),
                                                             QStringLiteral("1 750 75011 76591  10.01 -5.99"),
                                                             QStringLiteral("0 852 85214 201 0 7.00 1987654.00"),
                                                             QStringLiteral("1 852 85214 88076  7.00 1987654.00")})
                                                    .join(u'\n')
                                                    .toStdString());
}

namespace {

// A debt form's case: the steps on its window, separated by "; ", each one of
//   "@X Y"   a click at that point of the form's window,
//   "k KEYS" xdotool key names, "t TEXT" text typed,
//   "said"   a message must come over the form: it is answered with Return;
// then Alt+Z, and the rows the query reads afterwards, each its values joined by spaces.
struct DebtCase
{
    const char *name, *steps, *query;
    QStringList expected;
};

// The school's Rb-Z of I kwartał 2004: its securities (Lp., type, nominal value, currency).
constexpr const char *kSchoolSecurities =
    "SELECT r.LP, r.PI, r.PWN, r.PWE FROM ZqZ2PW r JOIN ZqSPRAWAKT a ON a.IDSPRAW = r.IDSPRAW WHERE a.ROK = '04' AND "
    "a.OKRES = '1' AND a.TYPSPR = 'Z' ORDER BY r.LP";

} // namespace

// The debt forms with real keys, in one start, each case closed by Alt+Z and the database read:
// the school's Rb-Z (its securities) and the town hall's public-debt liabilities, I kwartał 2004.
// The interest-type list dropped by F5 goes with its drop-down on Esc, the cursor and the keys back
// in its cell (a "z" typed then opens the cell, Esc drops it: nothing is picked); an unknown type
// left by Tab is said, the list drops over the cell kept, a type chosen there stays in it and Tab
// goes on to the nominal value; a new security made by Down starts in its type. In whole-złoty
// fields and cells "1,5" enters 15: field E, then Tab and a figure in E1; a security's nominal
// value, then Shift+Tab and a type.
TEST_F(RealScreenTest, DebtListsAndWholeZloty)
{
    const DebtCase schoolCases[] = {
        {"Esc in the dropped list", "@519 76; @174 121; k F5; k Escape; t z; k Escape; k Tab; t 77", kSchoolSecurities,
         {QStringLiteral("1 s 77 PLN")}},
        {"unknown type left by Tab", "@519 76; @174 121; t x; k Tab; said; k Down Return; k Tab; t 55", kSchoolSecurities,
         {QStringLiteral("1 z 55 PLN")}},
        {"Down makes a new security", "@519 76; @310 121; k Down; t s; k Tab; t 200", kSchoolSecurities,
         {QStringLiteral("1 z 55 PLN"), QStringLiteral("2 s 200 PLN")}},
    };
    const DebtCase townCases[] = {
        {"1,5 in field E", "@262 249; k ctrl+a; t 1,5; k Tab; t 7",
         "SELECT r.E, r.E1 FROM ZqPRBZE r JOIN ZqSPRAWAKT a ON a.IDSPRAW = r.IDSPRAW WHERE a.ROK = '04' AND "
         "a.OKRES = '1'",
         {QStringLiteral("15 7")}},
        {"1,5 in a nominal value", "@519 76; @310 121; t 1,5; k shift+Tab; t i",
         "SELECT r.LP, r.PRI, r.PWN FROM ZqPRBZP r JOIN ZqSPRAWAKT a ON a.IDSPRAW = r.IDSPRAW WHERE a.ROK = '04' AND "
         "a.OKRES = '1'",
         {QStringLiteral("1 i 15")}},
    };
    const QString main = startOnTheSchool(false);
    ASSERT_FALSE(main.isEmpty());
    click(main, 435, 20); // "Okres"
    key(QStringLiteral("Up Return")); // "kwart. 1"

    const auto run = [&](const DebtCase &c, const QString &title, const std::function<void()> &open) {
        SCOPED_TRACE(c.name);
        open();
        const QString form = window(title);
        ASSERT_FALSE(form.isEmpty());
        for (const QString &step : QString::fromLatin1(c.steps).split(QStringLiteral("; "))) {
            const QString op = step.section(u' ', 0, 0), arg = step.section(u' ', 1);
            if (op.startsWith(u'@')) {
                click(form, op.mid(1).toInt(), arg.toInt());
            } else if (op == QLatin1String("k")) {
                key(arg);
            } else if (op == QLatin1String("t")) {
                type(arg);
            } else if (op == QLatin1String("said")) {
                const QString message = otherWindow(QStringLiteral("^Pellar$"), main);
                ASSERT_FALSE(message.isEmpty()) << "nothing said";
                key(QStringLiteral("Return"));
                ASSERT_TRUE(windowGone(QStringLiteral("^Pellar$"), message));
            } else {
                FAIL() << "unknown step " << step.toStdString();
            }
        }
        key(QStringLiteral("alt+z"));
        ASSERT_TRUE(gone(title)) << "the form stays open";
        QStringList rows;
        eachRow(QString::fromLatin1(c.query), [&rows](const QSqlQuery &q) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                bool number = false;
                const double amount = q.value(i).toString().toDouble(&number);
                values << (number ? QString::number(amount, 'f', 0 + (amount != qRound64(amount)) * 2)
                                  : q.value(i).toString());
            }
            rows << values.join(u' ');
        });
        EXPECT_EQ(rows.join(u'\n').toStdString(), c.expected.join(u'\n').toStdString());
    };
    for (const DebtCase &c : townCases)
        run(c, QStringLiteral("BP. - Urz"), [&] {
            click(main, 460, 113); // "Dług publiczny"
            click(main, 95, 156);  // "Zobowiązania", its only part
            ASSERT_FALSE(window(QStringLiteral("^Wybierz sprawozdanie do edycji")).isEmpty());
            key(QStringLiteral("Return"));
        });
    click(main, 206, 113); // "Sprawozdania"
    click(main, 540, 77);  // the school, the second unit
    key(QStringLiteral("Down Return"));
    for (const DebtCase &c : schoolCases)
        run(c, QStringLiteral("^Rb-Z - Szko"), [&] { click(main, 95, 248); }); // "Zobowiązania"
    quit(main);
}
