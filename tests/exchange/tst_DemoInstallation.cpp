// The demo installation shows what an officer's forms make: every income and expenditure report
// carries the chapter sums and control numbers the form computes, entered and computed alike, and
// its quarterly reports go to the regional chamber of its voivodeship.
#include "ExchangeFixture.h"
#include "support/SqliteFile.h"

#include "core/StampCod.h"
#include "platform/data/SqlQuery.h"

#include <QDir>
#include <QMap>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <QProcess>

#include <cmath>

namespace pellar::test {

namespace {

#ifdef PELLAR_MAKE_DEMO

// A chapter's control number and its R1 and R4 amounts in grosze; the member-wise equality lets
// whole QMaps of chapters be compared with EXPECT_EQ.
struct Chapter
{
    qint64 control = 0;
    qint64 r1 = 0; // grosze
    qint64 r4 = 0;
    bool operator==(const Chapter &o) const { return control == o.control && r1 == o.r1 && r4 == o.r4; }
};

// Scales to grosze and rounds to the nearest one rather than truncating, so a binary fraction just
// under a whole grosz is not lost; a null value counts as 0, and 0.10 gives 10.
qint64 grosze(const QVariant &v)
{
    return v.isNull() ? 0 : qint64(std::llround(v.toDouble() * 100));
}

// Renders every chapter as "key: control r1 r4; " in key order, for the failure message beside a
// map comparison.
std::string describe(const QMap<QString, Chapter> &m)
{
    QString s;
    for (auto it = m.begin(); it != m.end(); ++it)
        s += QStringLiteral("%1: %2 %3 %4; ").arg(it.key()).arg(it->control).arg(it->r1).arg(it->r4);
    return s.toStdString();
}

// An option is answered with the usage and never made into a folder of its name.
TEST(DemoInstallation, OptionsAreAnsweredWithTheUsageNotMadeIntoAFolder)
{
    // Each option with the exit code the tool must give for it.
    struct Row
    {
        const char *arg;
        int exitCode;
    };
    // The help options must end with 0 and the unknown option with 2, but all three must print the
    // usage.
    for (const Row &row : {Row{"--help", 0}, Row{"-h", 0}, Row{"--bogus", 2}}) {
        SCOPED_TRACE(row.arg);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(PELLAR_MAKE_DEMO), {QString::fromLatin1(row.arg)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), row.exitCode);
        EXPECT_TRUE(QString::fromUtf8(p.readAll()).startsWith(QStringLiteral("Użycie: pellar-make-demo")));
        // The working folder must stay empty, hidden entries included, which shows the option was
        // not taken as the demo's target folder.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
}

// Builds the demo into a temporary folder with the tool, then reads the tool's SQLite database
// directly.
TEST(DemoInstallation, EveryIncomeAndExpenditureReportCarriesTheChapterSumsOfItsForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString demo = QDir(dir.path()).filePath(QStringLiteral("demo"));
    QString out;
    ASSERT_EQ(runTool(QStringLiteral(PELLAR_MAKE_DEMO), {demo}, &out), 0) << out.toStdString();
    SqliteFile demoDb(QStringLiteral("DEMO_SUMS"), QDir(demo).filePath(QStringLiteral("dane/Pellar.sqlite")));
    ASSERT_TRUE(demoDb.db.isOpen());

    int reports = 0, approvedIncome = 0;
    // The same checks run for every report id found in each of the two row tables.
    for (const QString &table : {QStringLiteral("ZqD2"), QStringLiteral("ZqW2")}) {
        QList<int> ids;
        {
            SqlQuery q(demoDb.db, QStringLiteral("SELECT DISTINCT IDSPRAW FROM %1").arg(table));
            q.exec();
            while (q.next())
                ids << q.value(0).toInt();
        }
        for (int id : ids) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(table).arg(id).toStdString());
            ++reports;
            // All three maps are keyed "DZIAL/ROZDZIAL": positions are summed from the ordinary
            // rows, entered comes from the row with STATUS 1, computed comes from the table's SUM
            // companion.
            QMap<QString, Chapter> positions, entered, computed;
            SqlQuery rows(demoDb.db, QStringLiteral("SELECT DZIAL, ROZDZIAL, STATUS, PAR, PAR4, R1, R4 FROM %1 "
                                                    "WHERE IDSPRAW=:ID")
                                         .arg(table));
            rows.setParam(QStringLiteral("ID"), id);
            rows.exec();
            while (rows.next()) {
                const QString dzial = rows.string(QStringLiteral("DZIAL"));
                const QString rozdzial = rows.string(QStringLiteral("ROZDZIAL"));
                const QString key = dzial + QLatin1Char('/') + rozdzial;
                // A STATUS "1" row holds the chapter's sums as entered, with its control number in
                // PAR; it is kept out of the positions so it is not added to itself.
                if (rows.string(QStringLiteral("STATUS")) == QLatin1String("1")) {
                    Chapter &c = entered[key];
                    c.control = rows.string(QStringLiteral("PAR")).toLongLong();
                    c.r1 = grosze(rows.value(QStringLiteral("R1")));
                    c.r4 = grosze(rows.value(QStringLiteral("R4")));
                    continue;
                }
                Chapter &c = positions[key];
                // The control starts once at DZIAL plus ROZDZIAL, then each row adds PAR and PAR4
                // joined as text: 801 and 80101 give 80902, and a row with PAR "0690" and PAR4 "0"
                // adds 6900, for 87802.
                if (c.control == 0)
                    c.control = dzial.toLongLong() + rozdzial.toLongLong();
                c.control += (rows.string(QStringLiteral("PAR")) + rows.string(QStringLiteral("PAR4"))).toLongLong();
                c.r1 += grosze(rows.value(QStringLiteral("R1")));
                c.r4 += grosze(rows.value(QStringLiteral("R4")));
            }
            SqlQuery sums(demoDb.db,
                          QStringLiteral("SELECT DZIAL, ROZDZIAL, APAR, AR1, AR4 FROM %1SUM WHERE IDSPRAW=:ID").arg(table));
            sums.setParam(QStringLiteral("ID"), id);
            sums.exec();
            while (sums.next()) {
                Chapter &c = computed[sums.string(QStringLiteral("DZIAL")) + QLatin1Char('/') +
                                      sums.string(QStringLiteral("ROZDZIAL"))];
                c.control = sums.string(QStringLiteral("APAR")).toLongLong();
                c.r1 = grosze(sums.value(QStringLiteral("AR1")));
                c.r4 = grosze(sums.value(QStringLiteral("AR4")));
            }
            // Without this, a report with no position rows would pass, since its empty maps would
            // all compare equal.
            ASSERT_FALSE(positions.isEmpty());
            // QMap equality compares keys as well as values, so a missing or extra chapter fails
            // just as a wrong amount does.
            EXPECT_EQ(computed, positions) << describe(computed) << " / " << describe(positions);
            EXPECT_EQ(entered, positions) << describe(entered) << " / " << describe(positions);

            // An approved report's stamp is its own.
            SqlQuery head(demoDb.db, QStringLiteral("SELECT s.DATAZAK, a.ROK, a.OKRES, a.TYPSPR, s.STAMP FROM "
                                                    "ZqSPRAWAKT a JOIN ZqSPRAWOZD s ON s.IDSPRAW = a.IDSPRAW "
                                                    "WHERE a.IDSPRAW=:ID"));
            head.setParam(QStringLiteral("ID"), id);
            head.exec();
            ASSERT_TRUE(head.next());
            // Only reports with a DATAZAK have their stamp checked; the others are skipped after
            // the sum checks.
            if (head.value(QStringLiteral("DATAZAK")).isNull())
                continue; // not approved
            QString year, period, kind;
            int version = -1, unit = -1;
            // The stamp must decode, and the kind and period it carries must equal the report's
            // own TYPSPR and OKRES.
            ASSERT_TRUE(DecodeStamp(head.string(QStringLiteral("STAMP")), year, period, kind, version, unit));
            EXPECT_EQ(kind, head.string(QStringLiteral("TYPSPR")));
            EXPECT_EQ(period, head.string(QStringLiteral("OKRES")));
            // Counts approved reports of kind D for year "04" and period "2", which the later
            // check needs at least three of.
            if (kind == QLatin1String("D") && head.string(QStringLiteral("ROK")) == QLatin1String("04") &&
                period == QLatin1String("2"))
                ++approvedIncome;
        }
    }
    // At least six reports in all must have passed through the loop, so an almost empty demo does
    // not pass.
    EXPECT_GE(reports, 6);
    EXPECT_GE(approvedIncome, 3); // the social-care centre's and the planned ones of two other units

    // The quarterly reports' addressee is whole: the regional chamber of the commune's voivodeship.
    SqlQuery params(demoDb.db, QStringLiteral("SELECT RIOW FROM PARAMS"));
    params.exec();
    ASSERT_TRUE(params.next());
    EXPECT_EQ(params.string(QStringLiteral("RIOW")), QStringLiteral("Wrocławiu"));

    // Each report's "no data" flag says what its rows say, so a form opened and closed on it has
    // nothing to mend: "N" beside an amount, "T" without one.
    const auto amountsOf = [&](const QString &table) {
        QStringList columns;
        SqlQuery info(demoDb.db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
        info.exec();
        while (info.next()) {
            const QString type = info.string(QStringLiteral("type")).toUpper();
            if (type.startsWith(QLatin1String("NUMERIC")) || type.startsWith(QLatin1String("DOUBLE")))
                columns << info.string(QStringLiteral("name"));
        }
        return columns;
    };
    // Every report kind with the tables that hold its rows; some kinds span several tables, and
    // BILJ and BILL share ZqBILJ.
    const QList<std::pair<const char *, QStringList>> kinds = {
        {"D", {"ZqD2"}},       {"W", {"ZqW2"}},       {"Z", {"ZqZ2", "ZqZ2KZ", "ZqZ2PW"}},
        {"N", {"ZqN2"}},       {"P", {"ZqP2"}},       {"RB50", {"ZqRB50"}},
        {"RBZZ", {"ZqRBZZ"}},  {"RB30", {"ZqRB30"}},  {"RB31", {"ZqRB31"}},
        {"RB32", {"ZqRB32"}},  {"RB33", {"ZqRB33"}},  {"PRBN", {"ZqPRBN"}},
        {"PRBZ", {"ZqPRBZE", "ZqPRBZF", "ZqPRBZK", "ZqPRBZP"}},  {"BILJ", {"ZqBILJ"}},
        {"BILL", {"ZqBILJ"}},  {"U", {"ZqU2"}},
    };
    int flagged = 0;
    for (const auto &[kind, tables] : kinds) {
        QStringList withData;
        for (const QString &table : tables)
            withData << QStringLiteral("EXISTS (SELECT 1 FROM %1 r WHERE r.IDSPRAW = s.IDSPRAW AND (r.%2 <> 0))")
                            .arg(table, amountsOf(table).join(QStringLiteral(" <> 0 OR r.")));
        // The expected flag is "N" when any of the kind's tables has an amount and "T" otherwise;
        // a null NODATA is compared as an empty string, so it never matches and is always
        // reported, and only reports with WERSJA of 0 or more are checked.
        SqlQuery wrong(demoDb.db, QStringLiteral("SELECT s.IDSPRAW, s.NODATA FROM ZqSPRAWOZD s WHERE s.TYPSPR = :K AND "
                                                 "s.WERSJA >= 0 AND (CASE WHEN %1 THEN 'N' ELSE 'T' END) <> "
                                                 "COALESCE(s.NODATA, '')")
                                      .arg(withData.join(QStringLiteral(" OR "))));
        wrong.setParam(QStringLiteral("K"), QString::fromLatin1(kind));
        wrong.exec();
        // Each report with the wrong flag is its own failure, naming its kind, id and stored flag.
        while (wrong.next()) {
            ADD_FAILURE() << kind << " " << wrong.value(0).toInt() << " NODATA "
                          << wrong.string(QStringLiteral("NODATA")).toStdString();
            ++flagged;
        }
    }
    // Sums the mismatches over all kinds, so the test fails as a whole even though each one was
    // reported on its own.
    EXPECT_EQ(flagged, 0);
}

#endif

} // namespace

} // namespace pellar::test
