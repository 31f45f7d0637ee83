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

#include <cmath>

namespace pellar::test {

namespace {

#ifdef PELLAR_MAKE_DEMO

struct Chapter
{
    qint64 control = 0;
    qint64 r1 = 0; // grosze
    qint64 r4 = 0;
    bool operator==(const Chapter &o) const { return control == o.control && r1 == o.r1 && r4 == o.r4; }
};

qint64 grosze(const QVariant &v)
{
    return v.isNull() ? 0 : qint64(std::llround(v.toDouble() * 100));
}

std::string describe(const QMap<QString, Chapter> &m)
{
    QString s;
    for (auto it = m.begin(); it != m.end(); ++it)
        s += QStringLiteral("%1: %2 %3 %4; ").arg(it.key()).arg(it->control).arg(it->r1).arg(it->r4);
    return s.toStdString();
}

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
                if (rows.string(QStringLiteral("STATUS")) == QLatin1String("1")) {
                    Chapter &c = entered[key];
                    c.control = rows.string(QStringLiteral("PAR")).toLongLong();
                    c.r1 = grosze(rows.value(QStringLiteral("R1")));
                    c.r4 = grosze(rows.value(QStringLiteral("R4")));
                    continue;
                }
                Chapter &c = positions[key];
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
            ASSERT_FALSE(positions.isEmpty());
            EXPECT_EQ(computed, positions) << describe(computed) << " / " << describe(positions);
            EXPECT_EQ(entered, positions) << describe(entered) << " / " << describe(positions);

            // An approved report's stamp is its own.
            SqlQuery head(demoDb.db, QStringLiteral("SELECT s.DATAZAK, a.ROK, a.OKRES, a.TYPSPR, s.STAMP FROM "
                                                    "ZqSPRAWAKT a JOIN ZqSPRAWOZD s ON s.IDSPRAW = a.IDSPRAW "
                                                    "WHERE a.IDSPRAW=:ID"));
            head.setParam(QStringLiteral("ID"), id);
            head.exec();
            ASSERT_TRUE(head.next());
            if (head.value(QStringLiteral("DATAZAK")).isNull())
                continue; // not approved
            QString year, period, kind;
            int version = -1, unit = -1;
            ASSERT_TRUE(DecodeStamp(head.string(QStringLiteral("STAMP")), year, period, kind, version, unit));
            EXPECT_EQ(kind, head.string(QStringLiteral("TYPSPR")));
            EXPECT_EQ(period, head.string(QStringLiteral("OKRES")));
            if (kind == QLatin1String("D") && head.string(QStringLiteral("ROK")) == QLatin1String("04") &&
                period == QLatin1String("2"))
                ++approvedIncome;
        }
    }
    EXPECT_GE(reports, 6);
    EXPECT_GE(approvedIncome, 3); // the social-care centre's and the planned ones of two other units

    // The quarterly reports' addressee is whole: the regional chamber of the commune's voivodeship.
    SqlQuery params(demoDb.db, QStringLiteral("SELECT RIOW FROM PARAMS"));
    params.exec();
    ASSERT_TRUE(params.next());
    EXPECT_EQ(params.string(QStringLiteral("RIOW")), QStringLiteral("Wrocławiu"));
}

#endif

} // namespace

} // namespace pellar::test
