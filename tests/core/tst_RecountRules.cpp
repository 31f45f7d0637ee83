#include "core/DataModule1Zq.h"
#include "core/RecountRules.h"
#include "core/ValidationFixture.h"
#include "platform/base/Dialogs.h"
#include "platform/base/Progress.h"
#include "shell/ErrorRecount.h"

#include <QDir>
#include <QFile>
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

PELLAR_ON_BOTH_BACKENDS(RecountWithShippedRules);

} // namespace
