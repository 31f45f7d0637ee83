#include "core/DataModule1Zq.h"
#include "core/RecountRules.h"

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

TEST(RecountRules, OnlyKindsWithoutAnOpenFormAreCheckedOverTheirStoredRows)
{
    const struct
    {
        const char *kind;
        bool stored;
    } cases[] = {
        {"N", true},     {"Z", true},     {"PRBN", true},  {"PRBZ", true}, {"F", false},
        {"D", false},    {"W", false},    {"PRBZE", false}, {"n", false},  {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ChecksStoredRows(QString::fromLatin1(c.kind)), c.stored);
    }
}

} // namespace
