/*
 * Checks that a basic archive exported from the fixture's database keeps its reports when imported
 * into a fresh database on the other back end. The test adds an approved expenditure report's rows
 * and an Rb-NDS report to the source, then exports. It creates an empty main and buffer database
 * on the other back end and registers the same units there under IDs 11 and 12. It then drives the
 * importer step by step: recognise, unpack, stage, match, load. Last, it compares source and
 * target rows through rowsOf, which writes both sides in one text form so SQLite and Firebird
 * values compare equal, skipping the columns that differ by design.
 */
#include "exchange/ImportFixture.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

namespace pellar::test {

namespace {

// Rows as comparable text: amounts to the grosz, dates without the time of day.
QString rowsOf(const QSqlDatabase &on, const QString &sql, const QStringList &skipped)
{
    // Each row becomes "NAME=text" pairs joined by ';', and rows are joined by newlines, in the
    // order the query returns them. Names are upper-cased before the skip test, so the skipped
    // list must be given in upper case.
    SqlQuery q(on, sql);
    q.exec();
    QList<QStringList> rows;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QStringList row;
        // Skipped columns are left out entirely, so rows that differ only in keys or unit numbers
        // still compare equal.
        for (int i = 0; i < rec.count(); ++i) {
            const QString name = rec.fieldName(i).toUpper();
            if (skipped.contains(name))
                continue;
            // A null value prints as empty text, so a null and an empty string give the same
            // "NAME=".
            const QVariant v = rec.value(i);
            QString text;
            if (v.isNull())
                text = QString();
            else if (v.userType() == QMetaType::Double || v.userType() == QMetaType::Float ||
                     rec.field(i).metaType().id() == QMetaType::Double)
                text = QString::number(Money::fromValue(v).value_or(Money()).grosze());
            else if (v.userType() == QMetaType::QDateTime)
                text = v.toDateTime().date().toString(Qt::ISODate);
            else if (v.userType() == QMetaType::QDate)
                text = v.toDate().toString(Qt::ISODate);
            else if (QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d[ T]")).match(v.toString()).hasMatch())
                text = v.toString().left(10); // a time stamp kept as text
            else
                text = v.toString().trimmed();
            // A column is treated as money when either the value or the field's declared type is a
            // double, so a back end that hands a double column back in another form still goes
            // through Money. For example, 1500.25 becomes "150025". A value Money cannot read
            // falls back to a default Money. Text that starts like "2004-02-05 00:00:00" is cut to
            // its first ten characters, "2004-02-05", to match a real date column.
            row << name + QLatin1Char('=') + text;
        }
        rows << row;
    }
    QStringList lines;
    for (const QStringList &row : rows)
        lines << row.join(QLatin1Char(';'));
    return lines.join(QLatin1Char('\n'));
}

// The fixture adds nothing. PELLAR_ON_BOTH_BACKENDS runs each TEST_P once per back end as the
// source.
class RoundTrip : public ImportTest
{
};

TEST_P(RoundTrip, AnExportImportedIntoAFreshDatabaseOnTheOtherBackEndKeepsItsReports)
{
    // When the fixture could not prepare its databases, the test returns without a verdict.
    if (!m_ready)
        return;
    // Collects the messages the import shows and answers its questions from a queue filled with
    // enqueue.
    ScopedScriptedDialogs dialogs;
    // An approved expenditure report: a position and its chapter's sum row, whose entered control
    // number travels in PAR whole.
    exec("update ZqSPRAWOZD set DATAZAK = '2004-02-10', STAMP = 'A1234E9x01' where IDSPRAW = 102");
    // Each string fills STATUS, PAR, PAR4, R1 and R4 in that order. Status '0' is position 401.
    // Status '1' is the sum row with a null PAR4. Both carry 1500.25 and 7.50.
    for (const char *row : {"'0', '401', '0', 1500.25, 7.50", "'1', '81302', null, 1500.25, 7.50"})
        exec(QStringLiteral("insert into ZqW2 (IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, WK, PK, GK, GT, PT, ROK, "
                            "KWARTAL, DZIAL, ROZDZIAL, STATUS, PAR, PAR4, R1, R4) values (102, 1, %1, '123456789', "
                            "'00012', '02', '01', '02', '2', '1', '04', 'A', '801', '80101', %2)")
                 .arg(kWom)
                 .arg(QLatin1String(row)));
    // An approved Rb-NDS report: its row travels in the basic archive too.
    exec(QStringLiteral("insert into ZqSPRAWOZD (IDSPRAW, ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA, "
                        "DATAROZP, DATAZAK, DAT_SKW, STAMP) values (111, 1, %1, '04', 'A', 0, 'F', 0, 0, '2004-02-01', "
                        "'2004-02-10', '2004-02-05 00:00:00', 'A1234E9x01')")
             .arg(kWom));
    // Links report 111 with PRZEKAZ '1', the same marker the error comparison below uses to pick
    // the errors that travel.
    exec(QStringLiteral("insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA, IDSPRAW, "
                        "PRZEKAZ) values (1, %1, '04', 'A', 0, 'F', 0, 0, 111, '1')")
             .arg(kWom));
    // The row mixes non-ASCII text, a negative amount of one grosz, a zero and a large amount, all
    // of which must come back unchanged.
    exec(QStringLiteral("insert into ZqF2 (IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, WK, PK, GK, GT, PT, ROK, KWARTAL, "
                        "UWAGI, R1, R2, R3, R4) values (111, 1, %1, '123456789', '00012', '02', '01', '02', '2', '1', "
                        "'04', 'A', 'Nadwyżka: źródło', 75086.42, -0.01, 0, 12000000.00)")
             .arg(kWom));
    const QString name = exportArchive(ArchiveKind::Basic);
    // The target is always the back end the fixture is not using.
    const Backend other = backend() == Backend::Sqlite ? Backend::Firebird : Backend::Sqlite;
    std::unique_ptr<TestDatabase> b = createOrSkip(other, dataDir());
    std::unique_ptr<TestDatabase> bufferB = createOrSkip(other, dataDir());
    // Either database may be unavailable for the other back end; the test then ends without
    // failing.
    if (!b || !bufferB)
        return;
    const QSqlDatabase mainB = b->open(QStringLiteral("ROUND_TRIP_B"));
    const QSqlDatabase buffer = bufferB->open(QStringLiteral("ROUND_TRIP_B_BUFFER"));
    // Opens the periods in the fresh main database.
    openPeriods(mainB);
    const QString wom = QString::number(kWom);
    execSql(mainB, "insert into USER_ (USERID, USER_, RIGHTS) values ('ADM', 'Administrator', 'ADM')");
    execSql(mainB, "insert into RIGHTS (USERID, GRUPA, OPCJA, VAL1) values ('ADM', 'Uprawnienia', 'Wczytywanie danych', 'Tak')");
    // the same units under other numbers
    for (const auto &[id, regon, regon2, unitName] :
         {std::tuple{11, "123456789", "00012", "Szkoła Podstawowa nr 1 w Łodzi"},
          std::tuple{12, "987654321", "00001", "Żłobek Miejski"}}) {
        // The REGON and REGON_2 values repeat the source's units, so matching by REGON maps them
        // onto 11 and 12. The pairs compared below depend on this.
        execSql(mainB, QStringLiteral("insert into ZqOBS (ROK, OKRES, OKRES2, ID_Zq, ID_Wom, NAZWA, REGON, REGON_2, WK, PK, "
                                      "GK, GT, PT) values ('04', 'A', 0, %1, %2, '%3', '%4', '%5', '02', '01', '02', "
                                      "'2', '1')")
                           .arg(id)
                           .arg(wom, QString::fromUtf8(unitName), QLatin1String(regon), QLatin1String(regon2)));
        // The ZqDOP rows share each unit's REGON and stay valid from 2000 to 2080, covering the
        // 2004 reports.
        execSql(mainB, QStringLiteral("insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, REGON, REGON_2, EDYCJA, DPOCZ, "
                                      "DKON) values (%1, %2, 0, '%3', '%4', '%5', 'T', '2000-01-01', '2080-12-31')")
                           .arg(id)
                           .arg(wom, QString::fromUtf8(unitName), QLatin1String(regon), QLatin1String(regon2)));
    }

    // The importer writes into mainB and stages through buffer. Its steps must run in the order
    // below, each using what the previous one left.
    TdtmUnArchZq import(mainB, buffer, testPlace());
    import.setFolders(appConfig().PathTemp, copies());
    import.Recognize(name);
    ASSERT_TRUE(import.UnpackArchive(inbox(), name));
    // On failure, prints every dialog text to show why staging stopped.
    ASSERT_TRUE(import.StageArchive(import.UnpackedListFile())) << dialogs->texts().join('|').toStdString();
    import.BuildUnitMatchTable();
    // Every staged unit must have found its counterpart by REGON before the budget units are
    // matched.
    ASSERT_TRUE(import.AllUnitsMatched());
    ASSERT_TRUE(import.MatchBudgetUnits());
    dialogs->clear();
    // Loading asks one question; the single Yes answers it, and exactly one message is expected in
    // all.
    dialogs->enqueue(Answer::Yes);
    EXPECT_EQ(import.LoadAllBufferReports(), LoadResult::All);
    EXPECT_EQ(dialogs->messages().size(), 1) << dialogs->texts().join('|').toStdString();

    // What the sender sets on dispatch or keeps for itself differs: the key, the import mark and
    // source, the unit's number, the sending date (a received report was not sent from here) and
    // the error counts (those of the errors that travel).
    const QStringList headerSkipped = {"IDSPRAW", "ZDARZIMP", "ZRODLODAN", "ID_ZQ", "DATAWYSLANIA", "COUNTB", "COUNTO", "COUNTI"};
    // Source report 101 is expected as unit 11's 'D' report, and 103 as unit 12's.
    for (const auto &[idA, idB] : {std::pair{101, 11}, std::pair{103, 12}}) {
        SCOPED_TRACE(idA);
        const QString a = QStringLiteral(" from ZqSPRAWOZD where IDSPRAW = %1").arg(idA);
        const QString bHeader = QStringLiteral(" from ZqSPRAWOZD where ID_Zq = %1 and TYPSPR = 'D'").arg(idB);
        // The target header is found by unit and type because its IDSPRAW is newly assigned on
        // load.
        EXPECT_EQ(rowsOf(mainB, "select *" + bHeader, headerSkipped), rowsOf(db(), "select *" + a, headerSkipped));
        SqlQuery h(mainB, "select IDSPRAW, ZDARZIMP, ZRODLODAN" + bHeader);
        h.exec();
        ASSERT_TRUE(h.next());
        // Loaded reports carry import mark 2 and source 'Z'.
        EXPECT_EQ(h.integer("ZDARZIMP"), 2);
        EXPECT_EQ(h.string("ZRODLODAN"), QStringLiteral("Z"));
        const int target = h.integer("IDSPRAW");
        EXPECT_EQ(rowsOf(mainB, QStringLiteral("select * from ZqD2 where IDSPRAW = %1 order by IDD").arg(target),
                         {"IDD", "IDSPRAW", "ID_ZQ"}),
                  rowsOf(db(), QStringLiteral("select * from ZqD2 where IDSPRAW = %1 order by IDD").arg(idA),
                         {"IDD", "IDSPRAW", "ID_ZQ"}));
        // Only source errors with PRZEKAZ '1' are expected in the target, since the others stay
        // with the sender.
        EXPECT_EQ(rowsOf(mainB, QStringLiteral("select * from ZqBLEDY where IDSPRAW = %1 order by IDBL").arg(target),
                         {"IDBL", "IDSPRAW"}),
                  rowsOf(db(), QStringLiteral("select * from ZqBLEDY where IDSPRAW = %1 and PRZEKAZ = '1' order by IDBL")
                                   .arg(idA),
                         {"IDBL", "IDSPRAW"}));
    }
    SqlQuery w(mainB, "select IDSPRAW from ZqSPRAWOZD where ID_Zq = 11 and TYPSPR = 'W'");
    w.exec();
    ASSERT_TRUE(w.next());
    // Ordering by STATUS before IDD lines up the position row and the sum row on both sides.
    const QString wRows = QStringLiteral("select * from ZqW2 where IDSPRAW = %1 order by STATUS, IDD");
    EXPECT_EQ(rowsOf(mainB, wRows.arg(w.integer("IDSPRAW")), {"IDD", "IDSPRAW", "ID_ZQ"}),
              rowsOf(db(), wRows.arg(102), {"IDD", "IDSPRAW", "ID_ZQ"}));
    SqlQuery f(mainB, "select IDSPRAW from ZqSPRAWOZD where ID_Zq = 11 and TYPSPR = 'F'");
    f.exec();
    ASSERT_TRUE(f.next());
    const QString fRows = QStringLiteral("select * from ZqF2 where IDSPRAW = %1 order by IDD");
    EXPECT_EQ(rowsOf(mainB, fRows.arg(f.integer("IDSPRAW")), {"IDD", "IDSPRAW", "ID_ZQ"}),
              rowsOf(db(), fRows.arg(111), {"IDD", "IDSPRAW", "ID_ZQ"}));
    // The export leaves the source untouched: report 111 still has its one F2 row.
    EXPECT_EQ(sqlInt("select count(*) from ZqF2 where IDSPRAW = 111"), 1);
    // Sum values on the target are checked against fixed amounts. grosze() reads an amount in
    // hundredths.
    SqlQuery sums(mainB, QStringLiteral("select s.APAR, s.AR1, s.AR2 from ZqD2SUM s join ZqSPRAWOZD h on h.IDSPRAW = "
                                        "s.IDSPRAW where h.ID_Zq = 11"));
    sums.exec();
    ASSERT_TRUE(sums.next());
    EXPECT_EQ(sums.string("APAR"), QStringLiteral("82562"));
    EXPECT_EQ(sums.grosze("AR1"), 123455);
    EXPECT_EQ(sums.grosze("AR2"), 10);
    // 10000000 and 1200000000 grosze are 100000.00 and 12000000.00, so large amounts keep their
    // full value after changing back end.
    SqlQuery round(mainB, QStringLiteral("select r.R3, r.R5 from ZqD2 r join ZqSPRAWOZD h on h.IDSPRAW = r.IDSPRAW "
                                         "where h.ID_Zq = 11 and r.PAR = '069'"));
    round.exec();
    ASSERT_TRUE(round.next());
    EXPECT_EQ(round.grosze("R3"), 10000000);
    EXPECT_EQ(round.grosze("R5"), 1200000000);
}

// Instantiates RoundTrip for each back end as the source.
PELLAR_ON_BOTH_BACKENDS(RoundTrip);

} // namespace

} // namespace pellar::test
