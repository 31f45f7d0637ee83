#include "core/DataModule1Zq.h"
#include "core/RecountRules.h"
#include "core/ValidationFixture.h"
#include "platform/base/Dialogs.h"
#include "platform/base/Progress.h"
#include "platform/data/Transaction.h"
#include "shell/ErrorRecount.h"
#include "shell/UserRights.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>
#include <utility>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(RecountRules, RuleScriptOfTheProgramFolderWhateverItsCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Missing: the path it should have, so the check names the file.
    EXPECT_EQ(RuleScriptPath(dir.path()), dir.path() + "/definicjaZq.pas");

    touch(dir.filePath("DEFINICJAZQ.PAS"));
    EXPECT_EQ(RuleScriptPath(dir.path()), dir.filePath("DEFINICJAZQ.PAS"));

    touch(dir.filePath(kRuleScriptFile));
    EXPECT_EQ(RuleScriptPath(dir.path()), dir.filePath("definicjaZq.pas"));
}

TEST(RecountRules, KindsCheckedRowByRowAreCheckedOverTheirStoredRows)
{
    const struct
    {
        const char *kind;
        bool stored;
    } cases[] = {
        {"N", true},     {"Z", true},      {"PRBN", true}, {"PRBZ", true}, {"P", true},
        {"U", true},     {"F", true},      {"D", false},   {"W", false},   {"RB31", false},
        {"BILL", false}, {"PRBZE", false}, {"n", false},   {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ChecksStoredRows(QString::fromLatin1(c.kind)), c.stored);
    }
}

// The recount over every kind ("Zaznacz wszystkie" ticks the tax-income report too), with the
// shipped rules: the tax-income report is checked on its stored rows and the plan reports after
// it are recounted.
class RecountWithShippedRules : public test::ValidationTest
{
protected:
    // A current version 0 of the context's unit and period.
    int addReport(const QString &kind)
    {
        const int id = addHeader(kind, {{QStringLiteral("WERSJA"), 0}});
        SqlQuery q(db(),
                   QStringLiteral("INSERT INTO ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, "
                                  "PODTYP, WERSJA, IDSPRAW) VALUES (7, 3, '24', '4', 0, :T, 0, 0, :I)"));
        q.setParam(QStringLiteral("T"), kind);
        q.setParam(QStringLiteral("I"), id);
        q.exec();
        return id;
    }

    void addRow(const QString &table, int id, QList<std::pair<QString, QVariant>> values)
    {
        values.prepend({QStringLiteral("KWARTAL"), QStringLiteral("4")});
        values.prepend({QStringLiteral("ROK"), QStringLiteral("24")});
        values.prepend({QStringLiteral("IDSPRAW"), id});
        insertReturningKey(db(), table, QStringLiteral("IDD"), values);
    }

    ScopedScriptedDialogs m_dialogs;
};

TEST_P(RecountWithShippedRules, ATaxIncomeReportDoesNotStopTheKindsAfterIt)
{
    const int p = addReport(QStringLiteral("P"));
    addRow(QStringLiteral("ZqP2"), p,
           {{QStringLiteral("A1WP"), QVariant::fromValue(Money::fromGrosze(300))},
            {QStringLiteral("A2W"), QVariant::fromValue(Money::fromGrosze(300))}});
    const int rb31 = addReport(QStringLiteral("RB31"));
    addRow(QStringLiteral("ZqRB31"), rb31,
           {{QStringLiteral("KOD"), QStringLiteral("S")},
            {QStringLiteral("PAR"), QStringLiteral("010")},
            {QStringLiteral("R4"), QVariant::fromValue(Money::fromGrosze(-1))}});
    ReportList list;
    list.reload(db(), ReportListKey{7, 3, QStringLiteral("24"), QStringLiteral("4")});

    TDataModule1Zq module;
    module.ReportYear = QStringLiteral("24");
    module.ReportPeriod = QStringLiteral("4");
    const QString rules = QStringLiteral(PELLAR_DATA_DIR "/rules");
    NullProgress progress;
    RecountCounts counts;
    RecountErrors(
        RecountKindOrder(), list, db(),
        [&](int id, const QString &kind) {
            return RecountReport(module, id, kind, 3, QStringLiteral("G"), rules);
        },
        progress, counts);

    EXPECT_EQ(counts.recounted, 2);
    EXPECT_TRUE(counts.notChecked.isEmpty()) << counts.notChecked.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(counts.warnings, 1);
    EXPECT_EQ(counts.errors, 0);
    SqlQuery q(db(), QStringLiteral("SELECT s.TYPSPR, s.COUNTO, b.FUNKCJA, b.KTO FROM ZqSPRAWOZD s "
                                    "JOIN ZqBLEDY b ON b.IDSPRAW = s.IDSPRAW"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.string(QStringLiteral("TYPSPR")), QStringLiteral("RB31"));
    EXPECT_EQ(q.integer(QStringLiteral("COUNTO")), 1);
    EXPECT_EQ(q.string(QStringLiteral("FUNKCJA")), QStringLiteral("RB3X_UJEMNE"));
    EXPECT_EQ(q.string(QStringLiteral("KTO")), QStringLiteral("Zq"));
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(m_dialogs->messages().isEmpty()) << m_dialogs->texts().join(QLatin1Char('\n')).toStdString();
}

// What the recount writes of a version (its error rows, its counters) describes the figures and
// claims none of them: the stamp stays as the last save left it, so a window holding the version
// is not refused its save. A recount that finds what it found before writes nothing at all.
TEST_P(RecountWithShippedRules, ARecountMovesNoStampAndWritesOnlyWhatChanged)
{
    if (!m_database)
        return;
    const int rb31 = addReport(QStringLiteral("RB31"));
    addRow(QStringLiteral("ZqRB31"), rb31,
           {{QStringLiteral("KOD"), QStringLiteral("S")},
            {QStringLiteral("PAR"), QStringLiteral("010")},
            {QStringLiteral("R4"), QVariant::fromValue(Money::fromGrosze(-1))}});
    const QDateTime written(QDate(2024, 10, 1), QTime(12, 0));
    {
        SqlQuery q(db(), QStringLiteral("UPDATE ZqSPRAWOZD SET LASTMODIFY=:W, OPERATOR='KOWA' WHERE IDSPRAW=:I"));
        q.setParam(QStringLiteral("W"), written);
        q.setParam(QStringLiteral("I"), rb31);
        q.exec();
    }
    // The version's header and error rows, every column.
    const auto stored = [&] {
        QStringList rows;
        for (const char *sql : {"SELECT * FROM ZqSPRAWOZD WHERE IDSPRAW=:I", "SELECT * FROM ZqBLEDY WHERE IDSPRAW=:I"}) {
            SqlQuery q(db(), QString::fromLatin1(sql));
            q.setParam(QStringLiteral("I"), rb31);
            q.exec();
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.isNull(q.record().fieldName(i)) ? QStringLiteral("<null>") : q.value(i).toString());
                rows << values.join(u';');
            }
        }
        rows.sort();
        return rows;
    };
    TDataModule1Zq module;
    module.ReportYear = QStringLiteral("24");
    module.ReportPeriod = QStringLiteral("4");
    const QString rules = QStringLiteral(PELLAR_DATA_DIR "/rules");
    ScopedActiveUser as(QStringLiteral("ADM"));
    const auto recount = [&] { return RecountReport(module, rb31, QStringLiteral("RB31"), 3, QStringLiteral("G"), rules); };

    EXPECT_EQ(recount(), ValidationOutcome::ErrorsFound);
    SqlQuery q(db(), QStringLiteral("SELECT LASTMODIFY, OPERATOR, COUNTO FROM ZqSPRAWOZD WHERE IDSPRAW=:I"));
    q.setParam(QStringLiteral("I"), rb31);
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.dateTime(QStringLiteral("LASTMODIFY")), written);
    EXPECT_EQ(q.string(QStringLiteral("OPERATOR")).trimmed(), QStringLiteral("KOWA"));
    EXPECT_EQ(q.integer(QStringLiteral("COUNTO")), 1);

    const QStringList before = stored();
    EXPECT_EQ(recount(), ValidationOutcome::ErrorsFound);
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(m_dialogs->messages().isEmpty()) << m_dialogs->texts().join(QLatin1Char('\n')).toStdString();
}

// A report checked over the rows it read: when the figures are saved after that read, the results
// would describe figures no longer stored. The recount writes nothing of the report then and
// names it, to be recounted again. The save lands in the check's own transaction, just begun:
// the one moment between the read of the rows and the write of the results a test can reach on
// both back ends (it goes with the check's rollback).
TEST_P(RecountWithShippedRules, ARecountWritesNothingOverFiguresSavedAfterItReadThem)
{
    if (!m_database)
        return;
    const int p = addReport(QStringLiteral("P"));
    addRow(QStringLiteral("ZqP2"), p,
           {{QStringLiteral("A1WP"), QVariant::fromValue(Money::fromGrosze(300))},
            {QStringLiteral("A2W"), QVariant::fromValue(Money::fromGrosze(300))}});
    ReportList list;
    list.reload(db(), ReportListKey{7, 3, QStringLiteral("24"), QStringLiteral("4")});
    TDataModule1Zq module;
    module.ReportYear = QStringLiteral("24");
    module.ReportPeriod = QStringLiteral("4");
    const QString rules = QStringLiteral(PELLAR_DATA_DIR "/rules");
    auto saved = std::make_shared<bool>(false);
    const QSqlDatabase writes = module.reportWriteDatabase();
    Transaction::setAfterBegin([saved, writes, p] {
        if (std::exchange(*saved, true))
            return;
        SqlQuery rows(writes, QStringLiteral("UPDATE ZqP2 SET A2W=A2W+1 WHERE IDSPRAW=:I"));
        rows.setParam(QStringLiteral("I"), p);
        rows.exec();
        SqlQuery stamp(writes, QStringLiteral("UPDATE ZqSPRAWOZD SET LASTMODIFY=:W, OPERATOR='ADM' WHERE IDSPRAW=:I"));
        stamp.setParam(QStringLiteral("W"), QDateTime(QDate(2024, 12, 1), QTime(9, 0)));
        stamp.setParam(QStringLiteral("I"), p);
        stamp.exec();
    });
    struct Unhook
    {
        ~Unhook() { Transaction::setAfterBegin({}); }
    } unhook;
    NullProgress progress;
    RecountCounts counts;
    RecountErrors(
        {QStringLiteral("P")}, list, db(),
        [&](int id, const QString &kind) { return RecountReport(module, id, kind, 3, QStringLiteral("G"), rules); },
        progress, counts);

    EXPECT_TRUE(*saved);
    EXPECT_EQ(counts.recounted, 0);
    ASSERT_EQ(counts.notChecked.size(), 1);
    EXPECT_TRUE(counts.notChecked.constFirst().endsWith(kRecountAgain)) << counts.notChecked.constFirst().toStdString();
    SqlQuery q(db(), QStringLiteral("SELECT COUNTB, COUNTO, COUNTI FROM ZqSPRAWOZD WHERE IDSPRAW=:I"));
    q.setParam(QStringLiteral("I"), p);
    q.exec();
    ASSERT_TRUE(q.next());
    for (const char *counter : {"COUNTB", "COUNTO", "COUNTI"})
        EXPECT_TRUE(q.isNull(QString::fromLatin1(counter))) << counter;
}

PELLAR_ON_BOTH_BACKENDS(RecountWithShippedRules);

} // namespace
