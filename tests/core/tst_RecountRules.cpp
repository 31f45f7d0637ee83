#include "core/DataModule1Zq.h"
#include "core/RecountRules.h"
#include "core/ValidationFixture.h"
#include "platform/base/Dialogs.h"
#include "platform/base/Progress.h"
#include "shell/ErrorRecount.h"
#include "shell/UserRights.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>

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

// What the recount writes of a version (its error rows, its counters) is a write of the version:
// it is stamped, so that a window holding it elsewhere is refused rather than writing its old
// counters back. A recount that finds what it found before writes nothing, the stamp neither.
TEST_P(RecountWithShippedRules, ARecountStampsTheVersionItWritesAndOnlyThen)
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
    EXPECT_GT(q.dateTime(QStringLiteral("LASTMODIFY")), written);
    EXPECT_EQ(q.string(QStringLiteral("OPERATOR")).trimmed(), QStringLiteral("ADM"));
    EXPECT_EQ(q.integer(QStringLiteral("COUNTO")), 1);

    const QStringList before = stored();
    EXPECT_EQ(recount(), ValidationOutcome::ErrorsFound);
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(m_dialogs->messages().isEmpty()) << m_dialogs->texts().join(QLatin1Char('\n')).toStdString();
}

PELLAR_ON_BOTH_BACKENDS(RecountWithShippedRules);

} // namespace
