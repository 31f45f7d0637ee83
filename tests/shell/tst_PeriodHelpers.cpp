/*
 * Tests the shell's helpers. Tables check period names, dates and codes, report kinds, flags, list
 * splitting, folder and province helpers and archive passwords as pure functions. ClearFolder's
 * refusals are checked against a swapped app configuration, and ExecInTransaction runs on a
 * temporary SQLite file: it commits its own transaction, rolls back on failure and leaves an open
 * transaction to the caller.
 */
#include "platform/data/Transaction.h"
#include "shell/AppConfig.h"
#include "shell/PeriodHelpers.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellar;

namespace {

struct NameCase
{
    const char *code;
    const char *name;
    const char *arabic;
    const char *capital;
};

// Codes 1 to 4 name quarters, with Roman numerals in two forms, and the uppercase letters A to L
// name months. Only the first character counts, so unknown codes, lowercase codes and empty codes
// give empty names.
TEST(PeriodHelpers, PeriodNames)
{
    const NameCase cases[] = {
        {"1", "I kwartał", "1 kwartał", "I Kwartał"},
        {"4", "IV kwartał", "4 kwartał", "IV Kwartał"},
        {"A", "Styczeń", "Styczeń", "Styczeń"},
        {"J", "Październik", "Październik", "Październik"},
        {"L1", "Grudzień", "Grudzień", "Grudzień"}, // only the first character counts
        {"", "", "", ""},
        {"5", "", "", ""},
        {"a", "", "", ""},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PeriodName(QString::fromUtf8(c.code)), QString::fromUtf8(c.name));
        EXPECT_EQ(PeriodNameArabic(QString::fromUtf8(c.code)), QString::fromUtf8(c.arabic));
        EXPECT_EQ(PeriodNameCapital(QString::fromUtf8(c.code)), QString::fromUtf8(c.capital));
    }
}

struct DayCase
{
    const char *year;
    const char *code;
    QDate first;
    QDate last;
    const char *endText;
};

// Two-digit years count from 2000, so "00" is a leap year ending February on the 29th. Quarter 1
// runs from January 1 to March 31. A bad code, or an empty or non-numeric year, gives invalid
// dates and an empty end text.
TEST(PeriodHelpers, FirstLastDaysAndEndText)
{
    const DayCase cases[] = {
        {"04", "B", QDate(2004, 2, 1), QDate(2004, 2, 29), "29 lutego"},
        {"05", "B", QDate(2005, 2, 1), QDate(2005, 2, 28), "28 lutego"},
        {"00", "B", QDate(2000, 2, 1), QDate(2000, 2, 29), "29 lutego"},
        {"04", "1", QDate(2004, 1, 1), QDate(2004, 3, 31), "31 marca"},
        {"04", "2", QDate(2004, 4, 1), QDate(2004, 6, 30), "30 czerwca"},
        {"04", "3", QDate(2004, 7, 1), QDate(2004, 9, 30), "30 września"},
        {"04", "4", QDate(2004, 10, 1), QDate(2004, 12, 31), "31 grudnia"},
        {"10", "H", QDate(2010, 8, 1), QDate(2010, 8, 31), "31 sierpienia"},
        {"10", "K", QDate(2010, 11, 1), QDate(2010, 11, 30), "30 listopada"},
        {"04", "X", QDate(), QDate(), ""},
        {"04", "", QDate(), QDate(), ""},
        {"ab", "1", QDate(), QDate(), ""},
        {"", "1", QDate(), QDate(), ""},
    };
    for (const DayCase &c : cases) {
        // Year and code together label the failing row.
        SCOPED_TRACE(std::string(c.year) + "/" + c.code);
        const QString year = QString::fromLatin1(c.year);
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(PeriodFirstDay(year, code), c.first);
        EXPECT_EQ(PeriodLastDay(year, code), c.last);
        EXPECT_EQ(PeriodEndDayText(year, code), QString::fromUtf8(c.endText));
    }
}

// The day after the period's last day: quarter 4 of "04" rolls over to 2005-01-01; invalid input
// gives an invalid date.
TEST(PeriodHelpers, EndNextDay)
{
    EXPECT_EQ(PeriodEndNextDay("04", "4"), QDate(2005, 1, 1));
    EXPECT_EQ(PeriodEndNextDay("04", "B"), QDate(2004, 3, 1));
    EXPECT_FALSE(PeriodEndNextDay("04", "Z").isValid());
    EXPECT_FALSE(PeriodEndNextDay("x", "1").isValid());
}

// Sub-periods -200, -100 and -50 pick the first, second and third month of a quarter, so quarter 2
// with -50 gives F. Any other sub, a month letter or an empty code comes back unchanged.
TEST(PeriodHelpers, SubPeriodToMonthCode)
{
    struct Case
    {
        const char *code;
        int sub;
        const char *result;
    } const cases[] = {
        {"1", -200, "A"}, {"1", -100, "B"}, {"1", -50, "C"},  {"2", -200, "D"},
        {"2", -50, "F"},  {"3", -100, "H"}, {"4", -200, "J"}, {"4", -50, "L"},
        {"3", 0, "3"},    {"H", -100, "H"}, {"3", -150, "3"}, {"", -100, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.sub));
        EXPECT_EQ(SubPeriodToMonthCode(QString::fromLatin1(c.code), c.sub), QString::fromLatin1(c.result));
    }
    EXPECT_EQ(ConvertedSubPeriod("H"), 0);
}

// The inverse mapping: a month letter gives its quarter and sub, so H gives "3" and -100. A
// quarter digit or an unknown letter comes back as is with 0, and the call still returns true.
TEST(PeriodHelpers, MonthCodeToSubPeriod)
{
    struct Case
    {
        const char *code;
        const char *quarter;
        int sub;
    } const cases[] = {
        {"A", "1", -200}, {"B", "1", -100}, {"C", "1", -50},  {"D", "2", -200}, {"E", "2", -100},
        {"F", "2", -50},  {"G", "3", -200}, {"H", "3", -100}, {"I", "3", -50},  {"J", "4", -200},
        {"K", "4", -100}, {"L", "4", -50},  {"3", "3", 0},    {"X", "X", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QString quarter;
        int sub = 99;
        EXPECT_TRUE(MonthCodeToSubPeriod(QString::fromLatin1(c.code), quarter, sub));
        EXPECT_EQ(quarter, QString::fromLatin1(c.quarter));
        EXPECT_EQ(sub, c.sub);
        // Round trip for the month letters.
        if (c.sub != 0) {
            EXPECT_EQ(SubPeriodToMonthCode(quarter, sub), QString::fromLatin1(c.code));
        }
    }
    QString quarter = "keep";
    int sub = 7;
    // Empty input returns false and leaves both outputs untouched.
    EXPECT_FALSE(MonthCodeToSubPeriod(QString(), quarter, sub));
    EXPECT_EQ(quarter, "keep");
    EXPECT_EQ(sub, 7);
    EXPECT_EQ(FullYear("04"), "2004");
}

// Padding never shortens a longer text, and TruncateText keeps at most n characters, so n = 0
// gives an empty text.
TEST(PeriodHelpers, Padding)
{
    EXPECT_EQ(PadLeft("7", 3, '0'), "007");
    EXPECT_EQ(PadRight("7", 3, '0'), "700");
    EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
    EXPECT_EQ(PadRight("1234", 3, ' '), "1234");
    EXPECT_EQ(PadLeft("", 2, ' '), "  ");
    EXPECT_EQ(TruncateText("abcdef", 3), "abc");
    EXPECT_EQ(TruncateText("ab", 3), "ab");
    EXPECT_EQ(TruncateText("ab", 0), "");
}

// Kind codes name their tables. BILL shares BILJ's table and PRBZ gets an extra E, while BILS,
// lowercase codes, empty codes and unknown codes map to nothing.
TEST(ReportKinds, KindToTable)
{
    const std::pair<const char *, const char *> cases[] = {
        {"D", "ZqD2"},       {"W", "ZqW2"},      {"F", "ZqF2"},      {"Z", "ZqZ2"},
        {"ZKZ", "ZqZ2KZ"},   {"ZPW", "ZqZ2PW"},  {"N", "ZqN2"},      {"P", "ZqP2"},
        {"U", "ZqU2"},       {"RB30", "ZqRB30"}, {"RB31", "ZqRB31"}, {"RB32", "ZqRB32"},
        {"RB33", "ZqRB33"},  {"RB50", "ZqRB50"}, {"RBZZ", "ZqRBZZ"}, {"PRBN", "ZqPRBN"},
        {"PRBZ", "ZqPRBZE"}, {"BILJ", "ZqBILJ"}, {"BILL", "ZqBILJ"}, {"BILS", ""},
        {"d", ""},           {"", ""},           {"RB34", ""},
    };
    for (const auto &[kind, table] : cases) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(ReportKindToTable(QString::fromLatin1(kind)), QString::fromLatin1(table));
    }
}

// The predicates are case-sensitive: RB31 is RB, RB3x and basic, RB50 and RBZZ are RB50 and RB but
// not basic, and D and U are only basic.
TEST(ReportKinds, Predicates)
{
    struct Case
    {
        const char *kind;
        bool balance, debt, rb50, rb, rb3x, rbOrDebt, basic;
    } const cases[] = {
        {"D", false, false, false, false, false, false, true},
        {"U", false, false, false, false, false, false, true},
        {"RB31", false, false, false, true, true, true, true},
        {"RB50", false, false, true, true, false, true, false},
        {"RBZZ", false, false, true, true, false, true, false},
        {"PRBN", false, true, false, false, false, true, false},
        {"PRBZ", false, true, false, false, false, true, false},
        {"BILS", true, false, false, false, false, false, false},
        {"BILB", true, false, false, false, false, false, false},
        {"BILJ", true, false, false, false, false, false, false},
        {"BILL", true, false, false, false, false, false, false},
        {"rb31", false, false, false, false, false, false, false},
        {"ZKZ", false, false, false, false, false, false, false},
        {"", false, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString kind = QString::fromLatin1(c.kind);
        EXPECT_EQ(IsBalanceKind(kind), c.balance);
        EXPECT_EQ(IsDebtKind(kind), c.debt);
        EXPECT_EQ(IsRb50Kind(kind), c.rb50);
        EXPECT_EQ(IsRbKind(kind), c.rb);
        EXPECT_EQ(IsRb3xKind(kind), c.rb3x);
        EXPECT_EQ(IsRbOrDebtKind(kind), c.rbOrDebt);
        EXPECT_EQ(IsBasicReportKind(kind), c.basic);
    }
}

// Kind D counts from year "04" on, whatever the period, but never lowercase d. DataSourceText
// knows only the three uppercase codes.
TEST(ReportKinds, IncomeKind2004AndDataSource)
{
    EXPECT_FALSE(IsIncomeKind2004("03", "1", "D"));
    EXPECT_TRUE(IsIncomeKind2004("04", "1", "D"));
    EXPECT_TRUE(IsIncomeKind2004("10", "Z", "D"));
    EXPECT_FALSE(IsIncomeKind2004("10", "1", "W"));
    EXPECT_FALSE(IsIncomeKind2004("04", "1", "d"));

    EXPECT_EQ(DataSourceText("M"), "Edycja");
    EXPECT_EQ(DataSourceText("D"), "Import");
    EXPECT_EQ(DataSourceText("Z"), "Imp. z Wom");
    EXPECT_EQ(DataSourceText("m"), "");
    EXPECT_EQ(DataSourceText(""), "");
}

TEST(ReportKinds, Flags)
{
    // Only the exact text "T" counts; case and trailing spaces matter.
    EXPECT_TRUE(IsFlagT("T"));
    EXPECT_FALSE(IsFlagT("t"));
    EXPECT_FALSE(IsFlagT("T "));
    EXPECT_FALSE(IsFlagT("N"));
    EXPECT_EQ(BoolToTN(true), "T");
    EXPECT_EQ(BoolToTN(false), "N");
}

// Splits at ';' and trims each item, tabs and line ends included. Inner empty items stay, and only
// the empty item after a final ';' is dropped, so ";" gives one empty item and " a ; b ;" gives
// two.
TEST(ReportKinds, SplitSemicolonList)
{
    struct Case
    {
        const char *text;
        QStringList items;
    } const cases[] = {
        {" a ; b ;", {"a", "b"}},
        {"a;b", {"a", "b"}},
        {";a", {"", "a"}},
        {"a;;b", {"a", "", "b"}},
        {"", {}},
        {";", {""}},
        {"\tx\r\n;y", {"x", "y"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // "old" must vanish, which shows the list is replaced rather than appended to.
        QStringList list{"old"};
        SplitSemicolonList(list, QString::fromLatin1(c.text));
        EXPECT_EQ(list, c.items);
    }
}

// A separator is added only to a non-empty path that does not already end in one.
TEST(FolderHelpers, AddBackslash)
{
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/tmp/a"), "/tmp/a/");
    EXPECT_EQ(AddBackslash("/tmp/a/"), "/tmp/a/");
    EXPECT_EQ(AddBackslash("/"), "/");
}

// Two-digit codes give one character: 02 gives 0, 22 gives A, 32 gives F. 00 and non-numeric codes
// give an empty text, and the single digit 1 gives 0.
TEST(FolderHelpers, ProvinceChar)
{
    const std::pair<const char *, const char *> cases[] = {
        {"02", "0"}, {"04", "1"}, {"20", "9"}, {"22", "A"}, {"24", "B"},
        {"32", "F"}, {"xx", ""},  {"", ""},    {"00", ""},  {"1", "0"},
    };
    for (const auto &[code, result] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ProvinceChar(QString::fromLatin1(code)), QString::fromLatin1(result));
    }
}

// Names outside the accepted pattern give no password, and the known pairs fix the output for
// names that fit it.
TEST(FolderHelpers, ArchivePassword)
{
    // Names that carry no password.
    for (const char *name : {"", "R41.ZI", "MABCDEFGZQ.ZIP", "PRB__123456789_1_04ZQ12345.ZIP", "/x/R4A.ZI"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ArchivePassword(QString::fromLatin1(name)).isEmpty());
    }
    // Known values: the units' programs derive the same passwords from the same names.
    const struct
    {
        const char *name;
        const char *password;
    } known[] = {
        {"R4A61201ZQ.ZIP", "K778423"}, {"R4B61201ZQ.ZIP", "K975042"}, {"R5161201ZQ.ZIP", "K40195"},
        {"Z4A30205ZQ.ZIP", "K262474"}, {"N4C14999ZQ.ZIP", "K13939"},  {"R0112345ZQ.ZIP", "K83836"},
        {"B9Z00001ZQ.ZIP", "K29636"},  {"ABCDEFG", "K848318"},
    };
    for (const auto &k : known) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(ArchivePassword(QString::fromLatin1(k.name)), QString::fromLatin1(k.password));
    }
    const QString password = ArchivePassword("R4A61201ZQ.ZIP");
    // Derived from the bare name, whatever the folder or the letter case.
    EXPECT_EQ(ArchivePassword("/tmp/wysylka/r4a61201zq.zip"), password);
    EXPECT_EQ(ArchivePassword("C:\\TEMP\\R4A61201ZQ.ZIP"), password);
    // Another period gives another password.
    EXPECT_NE(ArchivePassword("R4B61201ZQ.ZIP"), password);
}

// appConfig is global, so it is saved before each test and restored after it, because the tests
// change PathData and ProgramFolder.
class ClearFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = appConfig(); }
    void TearDown() override { appConfig() = m_saved; }
    // Writes one byte, so the file exists with content.
    static void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    AppConfig m_saved;
};

// Only top-level files go, hidden ones included; files inside subfolders stay.
TEST_F(ClearFolderTest, DeletesFilesOnlyAtTopLevel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("a.dbf"));
    touch(dir.filePath(".hidden"));
    QDir(dir.path()).mkdir("sub");
    touch(dir.filePath("sub/keep.txt"));

    EXPECT_TRUE(ClearFolder(dir.path()));
    EXPECT_FALSE(QFile::exists(dir.filePath("a.dbf")));
    EXPECT_FALSE(QFile::exists(dir.filePath(".hidden")));
    EXPECT_TRUE(QFile::exists(dir.filePath("sub/keep.txt")));
}

// Refuses blank paths, the root, the home folder, the data folder (also reached through "sub/.."),
// the program folder and a folder that does not exist, and no file is touched.
TEST_F(ClearFolderTest, RefusesDangerousFolders)
{
    QTemporaryDir data;
    QTemporaryDir program;
    touch(data.filePath("Pellar.sqlite"));
    touch(program.filePath("Pellar"));
    appConfig().PathData = data.path() + "/";
    appConfig().ProgramFolder = program.path();

    EXPECT_FALSE(ClearFolder(""));
    EXPECT_FALSE(ClearFolder("   "));
    EXPECT_FALSE(ClearFolder("/"));
    EXPECT_FALSE(ClearFolder(QDir::homePath()));
    EXPECT_FALSE(ClearFolder(data.path()));
    EXPECT_FALSE(ClearFolder(data.path() + "/sub/.."));
    EXPECT_FALSE(ClearFolder(program.path()));
    EXPECT_FALSE(ClearFolder(data.filePath("missing")));
    EXPECT_TRUE(QFile::exists(data.filePath("Pellar.sqlite")));
    EXPECT_TRUE(QFile::exists(program.filePath("Pellar")));
}

// Each test gets its own SQLite file under the connection name "tst_exec", with table T holding
// row 1. TearDown drops the handle before removeDatabase, so no copy of the connection is still in
// use.
class ExecInTransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = QSqlDatabase::addDatabase("QSQLITE", "tst_exec");
        m_db.setDatabaseName(m_dir.filePath("t.sqlite"));
        ASSERT_TRUE(m_db.open());
        QSqlQuery q(m_db);
        ASSERT_TRUE(q.exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO T VALUES (1, 'a')"));
    }
    void TearDown() override
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase("tst_exec");
    }
    // Row count of T, used to see whether an insert survived.
    int count()
    {
        QSqlQuery q(m_db);
        q.exec("SELECT COUNT(*) FROM T");
        q.next();
        return q.value(0).toInt();
    }
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

// A prepared statement runs in its own transaction and commits; the stale error text is cleared.
TEST_F(ExecInTransactionTest, CommitsBoundStatement)
{
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.prepare("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)"));
    q.bindValue(":ID", 2);
    q.bindValue(":NAME", "b");
    QString error = "stale";
    EXPECT_TRUE(ExecInTransaction(m_db, q, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(count(), 2);
    // Committed: a new transaction can begin.
    EXPECT_TRUE(m_db.transaction());
    m_db.rollback();
}

// The duplicate key fails and is rolled back, the error text is filled and no transaction is left
// open.
TEST_F(ExecInTransactionTest, KeyViolationIsReportedAndRolledBack)
{
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.prepare("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)"));
    q.bindValue(":ID", 1);
    q.bindValue(":NAME", "dup");
    QString error;
    EXPECT_FALSE(ExecInTransaction(m_db, q, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(m_db.transaction()); // nothing left open
    m_db.rollback();
}

// In the callable form, the failure text set inside the callable reaches *error. The rollback also
// removes row 5, which had been inserted successfully, so the count stays at 1.
TEST_F(ExecInTransactionTest, FailingCallableRollsBackItsEarlierStatements)
{
    QString error;
    const bool ok = ExecInTransaction(
        m_db,
        [this](QString &failure) {
            QSqlQuery q(m_db);
            if (!q.exec("INSERT INTO T VALUES (5, 'e')"))
                return false;
            if (!q.exec("INSERT INTO T VALUES (1, 'dup')")) {
                failure = q.lastError().text();
                return false;
            }
            return true;
        },
        &error);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(count(), 1);
}

// When a transaction is already open, the call runs the statement but neither commits nor rolls
// back.
TEST_F(ExecInTransactionTest, JoinsCallersTransactionAndLeavesItToTheCaller)
{
    ASSERT_TRUE(m_db.transaction());
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.prepare("INSERT INTO T VALUES (3, 'c')"));
    EXPECT_TRUE(ExecInTransaction(m_db, q));
    // Still the caller's: rolling back drops the row.
    EXPECT_TRUE(m_db.rollback());
    EXPECT_EQ(count(), 1);
}

// A Transaction guard leaving its scope without a commit rolls back the row the call added.
TEST_F(ExecInTransactionTest, JoinsATransactionGuard)
{
    {
        Transaction guard(m_db);
        QSqlQuery q(m_db);
        ASSERT_TRUE(q.prepare("INSERT INTO T VALUES (6, 'f')"));
        EXPECT_TRUE(ExecInTransaction(m_db, q));
        EXPECT_TRUE(Transaction::isActive(m_db));
        // the guard leaves without commit: everything is rolled back
    }
    EXPECT_EQ(count(), 1);
}

// Running a statement on a closed connection returns false and fills the error text.
TEST_F(ExecInTransactionTest, ClosedConnectionIsReported)
{
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.prepare("INSERT INTO T VALUES (4, 'd')"));
    m_db.close();
    QString error;
    EXPECT_FALSE(ExecInTransaction(m_db, q, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
