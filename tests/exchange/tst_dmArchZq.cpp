// The export: names, the tables of every kind read back by Debian's dbfread, the packings as
// Info-ZIP sees them, and the recording that stays only when the delivery succeeded.

#include "ExchangeFixture.h"

#include "exchange/ExchangeLayouts.h"
#include "exchange/ExportDispatch.h"
#include "exchange/dmArchZq.h"
#include "platform/base/DiskFull.h"
#include "shell/FolderHelpers.h"
#include "support/SmallDisk.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <unistd.h>

using namespace pellar;
using namespace pellar::test;

namespace {

// Tests the export of reports into exchange archives. The naming functions are checked against
// fixed tables, and the column order of each exchange layout is checked against the format. The
// ExportTest fixture drives TdtmArchZq dispatches with a delivery callback, then reads the result
// back: the external unzip tool unpacks the archive, dbfreadRecords and dbfreadFields read the
// tables, and SQL counts show the recorded event (ZDARZEN), its reports (ZDARZSPR) and the sending
// dates. The tests show that these records appear only once the delivery has returned true. Other
// tests cover cleanup of left working folders, a save on another connection during the delivery,
// full disks, a missing target folder, and missing rights. Each ExportTest case returns at once
// when m_ready is false.
struct NameCase
{
    // When regon is null the base name is built from the place alone, and regon2 is then unused.
    const char *typWom, *wk, *pk, *gk, *zwk, *regon, *regon2;
    ArchiveKind kind;
    const char *expected;
};

class ArchiveNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ArchiveNames, FollowTheFixedPositions)
{
    const NameCase &c = GetParam();
    ArchivePlace p = testPlace();
    p.typWom = QLatin1String(c.typWom);
    p.wk = QLatin1String(c.wk);
    p.pk = QLatin1String(c.pk);
    p.gk = QLatin1String(c.gk);
    p.zwk = QLatin1String(c.zwk);
    const QString base =
        c.regon ? ArchiveBaseName(p, QLatin1String(c.regon), QLatin1String(c.regon2)) : ArchiveBaseName(p);
    // The table shows the leading letter following the kind: R for Basic, M for Rb50, B for
    // Balance.
    EXPECT_EQ(ArchiveFileName(c.kind, base), QLatin1String(c.expected));
}

// Each row is one case; only the last row sets zwk.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveNames,
    ::testing::Values(
        NameCase{"G", "02", "01", "02", "", nullptr, nullptr, ArchiveKind::Basic, "R4A00102ZQ.ZIP"},
        NameCase{"G", "02", "01", "02", "", "123456789", "00012", ArchiveKind::Basic,
                 "R4A00102ZQ12345678900012.ZIP"},
        NameCase{"G", "24", "01", "02", "", nullptr, nullptr, ArchiveKind::Rb50, "M4AB0102ZQ.ZIP"},
        NameCase{"P", "32", "07", "00", "", nullptr, nullptr, ArchiveKind::Balance, "B4AF0700ZQ.ZIP"},
        NameCase{"M", "20", "61", "01", "", nullptr, nullptr, ArchiveKind::Basic, "R4A96100ZQ.ZIP"},
        NameCase{"W", "22", "00", "00", "", nullptr, nullptr, ArchiveKind::Basic, "R4AA0000ZQ.ZIP"},
        NameCase{"Z", "12", "00", "00", "1123", nullptr, nullptr, ArchiveKind::Basic, "R4A5Z123ZQ.ZIP"}));

TEST(ArchiveNamesTest, TableNamesAndTheIncomeFile)
{
    const QString base = ArchiveBaseName(testPlace());
    // Entry 1 of the Basic files is a table named from the base, giving D4A00102ZQ.DBF. Entry 0
    // keeps its fixed name, conf.dbf.
    EXPECT_EQ(ExchangeFileName(ArchiveFiles(ArchiveKind::Basic).at(1), base),
              QStringLiteral("D4A00102ZQ.DBF"));
    EXPECT_EQ(ExchangeFileName(ArchiveFiles(ArchiveKind::Basic).at(0), base), QStringLiteral("conf.dbf"));
    // MemberFileName drops the archive's directory and swaps its leading letter and extension. For
    // example, R4A00102ZQ.ZIP with J gives J4A00102ZQ.DBF.
    EXPECT_EQ(MemberFileName(QStringLiteral("/x/R4A00102ZQ.ZIP"), QStringLiteral("J")),
              QStringLiteral("J4A00102ZQ.DBF"));
    // For the public-debt form, the letter goes into the fifth position, filling the second
    // underscore: PRB__… becomes PRB_X….
    EXPECT_EQ(MemberFileName(QStringLiteral("PRB__123456789_A_04ZQ00000.ZIP"), QStringLiteral("X")),
              QStringLiteral("PRB_X123456789_A_04ZQ00000.DBF"));
}

// The report files carry the columns of the exchange format, in its order: the unit and period
// columns every report file opens with, then the kind's own.
TEST(ExchangeLayoutsTest, ReportFilesCarryTheirKindsColumnsInOrder)
{
    // exchangeLayout reads this schema file. The local Back object resets it on leaving the test,
    // even after a failed assertion.
    setExchangeSchemaFile(QStringLiteral(PELLAR_DATA_DIR "/schema/pellar.sql"));
    struct Back
    {
        ~Back() { setExchangeSchemaFile({}); }
    } back;
    // The twelve columns every report file opens with, before the kind's own.
    const QStringList opening{"ID_ZQ", "REGON", "REGON_2", "WK", "PK", "GK", "GT", "PT", "ROK", "KWARTAL",
                              "DAT_SKW", "UWAGI"};
    const struct
    {
        const char *letter;
        QStringList own;
    } cases[] = {
        {"D", {"DZIAL", "ROZDZIAL", "STATUS", "PAR", "R1", "R2", "R3", "R4", "R9", "R10", "R5", "R6", "R7", "R8"}},
        {"W", {"DZIAL", "ROZDZIAL", "STATUS", "PAR", "R1", "R10", "R4", "R11", "R12", "R9"}},
        {"B", {"RODZ", "DZIAL", "ROZDZIAL", "KOD", "PAR", "R1", "R4", "R5"}},
        {"G", {"RODZ", "DZIAL", "ROZDZIAL", "KOD", "PAR", "R1", "R4", "R5"}},
        {"S", {"RODZ", "DZIAL", "ROZDZIAL", "KOD", "PAR", "R1", "R4"}},
        {"C", {"RODZ", "DZIAL", "ROZDZIAL", "KOD", "PAR", "R1", "R4", "R5"}},
        {"E", {"CZESC", "SYMBOL", "KODN", "KOD", "DZIAL", "ROZDZIAL", "STATUS", "PAR", "KW1", "KW2"}},
        {"L", {"CZESC", "DZIAL", "ROZDZIAL", "STATUS", "PAR", "R1", "R2", "R4", "R11", "R12", "R10", "R5", "R6"}},
    };
    for (const auto &c : cases) {
        const ExchangeLayout &layout = exchangeLayout(QLatin1String(c.letter));
        QStringList names;
        for (const ExchangeColumn &column : layout.columns)
            names << column.name;
        EXPECT_EQ(names, opening + c.own) << c.letter;
        // every amount travels as a number with its two decimals
        static const QRegularExpression amount(QStringLiteral("^(R|KW)\\d+$"));
        for (const ExchangeColumn &column : layout.columns) {
            if (amount.match(column.name).hasMatch()) {
                // Each amount must be numeric ('N') with two decimals.
                EXPECT_EQ(column.type, 'N') << c.letter << " " << column.name.toStdString();
                EXPECT_EQ(column.decimals, 2) << c.letter << " " << column.name.toStdString();
            }
        }
    }
}

TEST(ArchiveNamesTest, PublicDebtNamesCarryTheRegon2OfTheirRegon)
{
    const ArchivePlace p = testPlace();
    // The false flag builds the name from the dispatcher's regon, giving
    // PRB__351556080_A_04ZQ00000 for all units.
    const DebtBaseName all = ZnArchiveBaseName(p, QStringLiteral("351556080"), false);
    EXPECT_EQ(ZnArchiveFileName(ArchiveKind::DebtZip, all.name),
              QStringLiteral("PRB__351556080_A_04ZQ00000.ZIP"));
    EXPECT_TRUE(all.regonPoprawny);
    // With the flag set, the given unit's regon replaces the dispatcher's at the front, and its
    // regon2 goes into the tail.
    const DebtBaseName one = ZnArchiveBaseName(p, QStringLiteral("351556080"), true,
                                               QStringLiteral("123456789"), QStringLiteral("00012"));
    EXPECT_EQ(one.name, QStringLiteral("123456789_A_04ZQ0001200012"));
    // A 14-digit and a 7-digit regon are both rejected, and the name falls back to a form built
    // from the place.
    for (const char *bad : {"35155608012345", "3515560"}) {
        const DebtBaseName gu = ZnArchiveBaseName(p, QLatin1String(bad), false);
        EXPECT_FALSE(gu.regonPoprawny);
        EXPECT_EQ(gu.name, QStringLiteral("GU0201022_A_04ZQ00000"));
    }
    // For the separate-tables kind, the name is a pattern (PRB*.DBF), not one file.
    EXPECT_EQ(ZnArchiveFileName(ArchiveKind::DebtDbf, all.name), QStringLiteral("PRB*.DBF"));
    // The password is chosen by file name. Public-debt and M archives get none, while R and B
    // archives get one.
    EXPECT_TRUE(ArchivePassword(QStringLiteral("PRB__351556080_A_04ZQ00000.ZIP")).isEmpty());
    EXPECT_TRUE(ArchivePassword(QStringLiteral("M4A00102ZQ.ZIP")).isEmpty());
    EXPECT_FALSE(ArchivePassword(QStringLiteral("R4A00102ZQ.ZIP")).isEmpty());
    EXPECT_FALSE(ArchivePassword(QStringLiteral("B4A00102ZQ.ZIP")).isEmpty());
}

class ExportTest : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        QDir().mkpath(target());
    }
    QString target() const { return m_dir.filePath(QStringLiteral("pendrive")); }

    // A folder delivery as the wizard makes it.
    DispatchDelivery toFolder()
    {
        // Records what was delivered in m_delivered. A packed archive is copied alone; otherwise
        // the tables are copied one by one, stopping at the first failed copy. Returning false
        // makes the dispatch fail and record nothing.
        return [this](const DispatchFiles &files) {
            m_delivered = files;
            if (!files.archivePath.isEmpty())
                return TdtmArchZq::CopyExportFile(files.archivePath, target());
            for (const QString &f : files.dbfFiles)
                if (!TdtmArchZq::CopyExportFile(f, target()))
                    return false;
            return true;
        };
    }

    QString unpack(const QString &zip, const QString &password)
    {
        // One output folder per archive name, cleared first. Repeated unpacking of the same name,
        // as in the loop over changes, therefore never mixes old files in.
        const QString dir = m_dir.filePath(QStringLiteral("out-") + QFileInfo(zip).fileName());
        QDir(dir).removeRecursively();
        // -q keeps unzip quiet and -o overwrites without asking; -P is passed only when a password
        // is given.
        QStringList args{QStringLiteral("-q"), QStringLiteral("-o")};
        if (!password.isEmpty())
            args << QStringLiteral("-P") << password;
        args << zip << QStringLiteral("-d") << dir;
        EXPECT_EQ(runTool(QStringLiteral("unzip"), args), 0) << zip.toStdString();
        return dir;
    }

    DispatchFiles m_delivered;
};

TEST_P(ExportTest, BasicDispatchToAFolderWritesEveryTableAndRecordsIt)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    // A wizard's note of a draft names this computer: it stays here.
    exec(QStringLiteral("INSERT INTO CONF (KOD, OPIS, PARSTR) VALUES ('Szkic', 'host', 'run')"));
    TdtmArchZq module(db(), testPlace(), QStringLiteral("351556080"));
    // The arguments after the kind are the unit and the event: 0 and 0 here, while OneUnit passes
    // a unit and Repeat passes an event.
    const DispatchResult r = module.Dispatch(DispatchMode::All, ArchiveKind::Basic, 0, 0, toFolder());
    ASSERT_TRUE(r.ok) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    // Of the three seeded reports, two are approved and exported, and report 102 is unapproved and
    // stays without a sending date.
    EXPECT_EQ(r.exported, 2);
    EXPECT_EQ(r.unapproved, 1);
    EXPECT_EQ(r.archiveName, QStringLiteral("R4A00102ZQ.ZIP"));
    EXPECT_EQ(sqlText("select KOMENTARZ from ZDARZEN"),
              QStringLiteral("Eksport sprawozdań. Wysłano 2, spr. nie zatw. 1."));
    EXPECT_EQ(sqlText("select TYP from ZDARZEN"), QStringLiteral("Eksp"));
    EXPECT_EQ(sqlInt("select count(*) from ZDARZSPR"), 2);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where DATAWYSLANIA is not null"), 2);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where IDSPRAW = 102 and DATAWYSLANIA is null"), 1);

    const QString zip = QDir(target()).filePath(r.archiveName);
    ASSERT_TRUE(QFileInfo::exists(zip));
    // The delivered archive needs its password; the archive copy does not, and holds tables only.
    EXPECT_NE(runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), zip}), 0);
    EXPECT_NE(runTool(QStringLiteral("unzip"),
                      {QStringLiteral("-P"), QStringLiteral("zlehaslo"), QStringLiteral("-t"), zip}),
              0);
    EXPECT_EQ(runTool(QStringLiteral("unzip"),
                      {QStringLiteral("-P"), ArchivePassword(zip), QStringLiteral("-t"), zip}),
              0);
    // The copy kept in PathArch is tested without a password, so it is stored unencrypted.
    const QString copy = QDir(appConfig().PathArch).filePath(r.archiveName);
    EXPECT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), copy}), 0);
    EXPECT_EQ(r.archiveCopy, copy);

    QStringList expected{QStringLiteral("conf.dbf")};
    // Twenty table letters. Each gets a .DBF, and a .DBT too when its layout has a memo column,
    // all named from base 4A00102ZQ.
    for (const char *letter : {"D", "W", "F", "Z", "K", "A", "N", "P", "U", "B",
                               "G", "S", "C", "E", "L", "X", "Q", "J", "I", "Y"}) {
        expected << QLatin1String(letter) + QStringLiteral("4A00102ZQ.DBF");
        if (exchangeLayout(QLatin1String(letter)).hasMemo())
            expected << QLatin1String(letter) + QStringLiteral("4A00102ZQ.DBT");
    }
    QStringList entries = zipEntries(zip);
    QStringList copyEntries = zipEntries(copy);
    // Both lists are sorted, so the order of entries inside the archives is not asserted.
    std::sort(expected.begin(), expected.end());
    std::sort(entries.begin(), entries.end());
    std::sort(copyEntries.begin(), copyEntries.end());
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(copyEntries, expected);

    const QString dir = unpack(zip, ArchivePassword(zip));
    // Income rows: ID_Zq first, the paragraph joined with its fourth digit, amounts exact.
    const QJsonArray d = dbfreadRecords(QDir(dir).filePath(QStringLiteral("D4A00102ZQ.DBF")));
    ASSERT_EQ(d.size(), 3);
    EXPECT_EQ(dbfreadFields(QDir(dir).filePath(QStringLiteral("D4A00102ZQ.DBF"))).mid(0, 3),
              (QStringList{"ID_ZQ", "REGON", "REGON_2"}));
    const QJsonObject first = d.at(0).toObject();
    EXPECT_EQ(first.value("ID_ZQ").toString(), QStringLiteral("1"));
    EXPECT_EQ(first.value("PAR").toString(), QStringLiteral("0690"));
    EXPECT_EQ(first.value("R1").toString(), QStringLiteral("1234.56"));
    EXPECT_EQ(first.value("R2").toString(), QStringLiteral("0.10"));
    EXPECT_EQ(first.value("UWAGI").toString(), QStringLiteral("Pozycja: łąka"));
    EXPECT_EQ(d.at(1).toObject().value("R1").toString(), QStringLiteral("-0.01"));
    // The largest amount, 99999999999.99, must come back exactly, as must the negative -0.01 in
    // the row before.
    EXPECT_EQ(d.at(2).toObject().value("R1").toString(), QStringLiteral("99999999999.99"));
    // After the twelve opening columns come the D kind's own, in the order the layout test
    // expects.
    EXPECT_EQ(dbfreadFields(QDir(dir).filePath(QStringLiteral("D4A00102ZQ.DBF"))).mid(12),
              (QStringList{"DZIAL", "ROZDZIAL", "STATUS", "PAR", "R1", "R2", "R3", "R4", "R9", "R10", "R5",
                           "R6", "R7", "R8"}));

    // Headers: 37 columns, the sending date, counters of the travelling errors only.
    const QString xPath = QDir(dir).filePath(QStringLiteral("X4A00102ZQ.DBF"));
    EXPECT_EQ(dbfreadFields(xPath).size(), 37);
    // DBF field names hold at most ten characters, hence DATAWYSLAN for the sending date.
    EXPECT_EQ(dbfreadFields(xPath).at(11), QStringLiteral("DATAWYSLAN"));
    const QJsonArray x = dbfreadRecords(xPath);
    ASSERT_EQ(x.size(), 2);
    const QJsonObject h = x.at(0).toObject();
    EXPECT_EQ(h.value("IDSPRAW").toString(), QStringLiteral("101"));
    EXPECT_EQ(h.value("COUNTB").toString(), QStringLiteral("2"));
    EXPECT_EQ(h.value("COUNTO").toString(), QStringLiteral("0"));
    EXPECT_EQ(h.value("COUNTI").toString(), QStringLiteral("1"));
    // The header carries the day of the dispatch, so the expected date is today's.
    EXPECT_EQ(h.value("DATAWYSLAN").toString(), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(h.value("UWAGI").toString(), QStringLiteral("Uwagi: źdźbło"));
    EXPECT_EQ(dbfreadRecords(QDir(dir).filePath(QStringLiteral("Y4A00102ZQ.DBF"))).size(), 3);
    // The plan keeps the fields the other programs read: who wrote an entry last stays here.
    EXPECT_EQ(dbfreadFields(QDir(dir).filePath(QStringLiteral("Q4A00102ZQ.DBF"))),
              (QStringList{"PODTYP", "ID_ZQ",    "ID_WOM", "REGON",   "REGON_2", "WK",      "PK",    "GK",
                           "GT",     "PT",       "ROK",    "KWARTAL", "OKRES2",  "DAT_SKW", "UWAGI", "TYPSPR",
                           "DZIAL",  "ROZDZIAL", "VAL1",   "VAL2",    "VAL3",    "TYMCZ"}));
    EXPECT_EQ(dbfreadRecords(QDir(dir).filePath(QStringLiteral("W4A00102ZQ.DBF"))).size(), 0);
    EXPECT_EQ(dbfreadRecords(QDir(dir).filePath(QStringLiteral("J4A00102ZQ.DBF"))).size(), 2);
    // The register row valid at the period's end, not the older one.
    const QJsonArray i = dbfreadRecords(QDir(dir).filePath(QStringLiteral("I4A00102ZQ.DBF")));
    ASSERT_EQ(i.size(), 2);
    EXPECT_EQ(i.at(0).toObject().value("URZAD").toString(), QStringLiteral("Szkoła Podstawowa nr 1 w Łodzi"));
    EXPECT_EQ(i.at(0).toObject().value("UWAGI").toString(), QStringLiteral("Uwaga: zażółć gęślą jaźń"));
    // conf.dbf holds every CONF row but the draft note inserted above.
    EXPECT_EQ(dbfreadRecords(QDir(dir).filePath(QStringLiteral("conf.dbf"))).size(),
              sqlInt("select count(*) from CONF") - 1);
}

TEST_P(ExportTest, AFailedDeliveryRecordsNothing)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    TdtmArchZq module(db(), testPlace(), QString());
    const DispatchResult r = module.Dispatch(DispatchMode::All, ArchiveKind::Basic, 0, 0,
                                             [](const DispatchFiles &) { return false; });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(sqlInt("select count(*) from ZDARZEN"), 0);
    EXPECT_EQ(sqlInt("select count(*) from ZDARZSPR"), 0);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where DATAWYSLANIA is not null"), 0);
    EXPECT_FALSE(QFileInfo::exists(QDir(appConfig().PathArch).filePath(QStringLiteral("R4A00102ZQ.ZIP"))));
    // The private folder went with the dispatch; the temporary folder keeps nothing.
    EXPECT_TRUE(QDir(appConfig().PathTemp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// A dispatch cut short while its archive is on its way (the program killed during the copy)
// leaves no records, since they go in only once the archive has left: what another connection
// sees during the delivery is what such a kill leaves. The working folder it leaves goes at the
// next dispatch, while one whose dispatch still runs stays.
TEST_P(ExportTest, ADispatchKilledDuringItsDeliveryRecordsNothingAndItsFolderGoesNextTime)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString temp = appConfig().PathTemp;
    // A left working folder with the wysylka- prefix and no lock, standing for a killed dispatch.
    const QString abandoned = QDir(temp).filePath(QStringLiteral("wysylka-k1LL3d"));
    ASSERT_TRUE(QDir().mkpath(abandoned + QStringLiteral("/pliki")));
    {
        QFile left(abandoned + QStringLiteral("/pliki/D4A00102ZQ.DBF"));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("x");
    }
    const QString running = QDir(temp).filePath(QStringLiteral("wysylka-Run1ng"));
    ASSERT_TRUE(QDir().mkpath(running));
    // Holding this lock marks the folder as belonging to a dispatch that still runs, so the
    // cleanup must keep it.
    QLockFile runningLock(running + QStringLiteral("/.wysylka.lock"));
    ASSERT_TRUE(runningLock.lock());

    // A second connection sees only committed data, which is what a kill during the copy would
    // leave behind.
    const QSqlDatabase observer = database().open(QStringLiteral("observer"));
    auto seen = [&](const char *sql) {
        SqlQuery q(observer, QLatin1String(sql));
        q.exec();
        // -1 when the query gives no row.
        return q.next() ? q.value(0).toInt() : -1;
    };
    // Set to -1 so that, if the delivery never runs, the expectations of 0 fail.
    int events = -1;
    int eventReports = -1;
    int sendingDates = -1;
    const DispatchDelivery deliver = toFolder();
    TdtmArchZq module(db(), testPlace(), QString());
    const DispatchResult r =
        module.Dispatch(DispatchMode::All, ArchiveKind::Basic, 0, 0, [&](const DispatchFiles &files) {
            if (!deliver(files))
                return false;
            // Counted after the archive is delivered but before the callback returns, the point a
            // kill during the copy would stop at.
            events = seen("select count(*) from ZDARZEN");
            eventReports = seen("select count(*) from ZDARZSPR");
            sendingDates = seen("select count(*) from ZqSPRAWOZD where DATAWYSLANIA is not null");
            return true;
        });
    ASSERT_TRUE(r.ok) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(target()).filePath(r.archiveName)));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(eventReports, 0);
    EXPECT_EQ(sendingDates, 0);
    // Delivered, the dispatch is recorded.
    EXPECT_EQ(sqlInt("select count(*) from ZDARZEN"), 1);
    EXPECT_EQ(sqlInt("select count(*) from ZDARZSPR"), 2);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where DATAWYSLANIA is not null"), 2);
    // Hidden entries are listed too. The result shows both the abandoned folder and this
    // dispatch's own folder gone, with only the locked one left.
    EXPECT_EQ(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("wysylka-Run1ng")});
}

// Of the folders left in the temporary folder, a dispatch removes only its user's own, and
// never through a link: a link named as a dispatch's folder, or one inside a left folder, takes
// nothing of where it points; another user's folder stays.
TEST_P(ExportTest, ADispatchRemovesOnlyItsUsersLeftFoldersNeverThroughALink)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString temp = appConfig().PathTemp;
    QTemporaryDir elsewhere;
    const QString privateFolder = elsewhere.filePath(QStringLiteral("prywatny"));
    ASSERT_TRUE(QDir().mkpath(privateFolder));
    const QString privateFile = privateFolder + QStringLiteral("/dane.txt");
    {
        QFile file(privateFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PRYWATNE");
    }
    // A link named like a dispatch folder but pointing to a private folder elsewhere.
    ASSERT_TRUE(QFile::link(privateFolder, QDir(temp).filePath(QStringLiteral("wysylka-L1nk3d"))));
    const QString own = QDir(temp).filePath(QStringLiteral("wysylka-k1LL3d"));
    ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/pliki")));
    // A link inside a left folder of this user, pointing to the same private folder.
    ASSERT_TRUE(QFile::link(privateFolder, own + QStringLiteral("/pliki/inny")));
    const QString foreign = QDir(temp).filePath(QStringLiteral("wysylka-Cudzy1"));
    const bool root = ::geteuid() == 0; // only root makes a folder of another user here
    if (root) {
        ASSERT_TRUE(QDir().mkpath(foreign + QStringLiteral("/pliki")));
        // The folder is handed to another uid, with its group left unchanged.
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 4246, gid_t(-1)), 0);
    }

    TdtmArchZq module(db(), testPlace(), QString());
    const DispatchResult r = module.Dispatch(DispatchMode::All, ArchiveKind::Basic, 0, 0, toFolder());
    ASSERT_TRUE(r.ok) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    QFile kept(privateFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The private file is intact, so neither link was followed during removal.
    EXPECT_EQ(kept.readAll(), QByteArray("PRYWATNE"));
    EXPECT_FALSE(QFileInfo::exists(own));
    // The link named like a dispatch folder is still a link: it was neither followed nor replaced.
    EXPECT_TRUE(QFileInfo(QDir(temp).filePath(QStringLiteral("wysylka-L1nk3d"))).isSymLink());
    if (root) {
        EXPECT_TRUE(QFileInfo::exists(foreign + QStringLiteral("/pliki")));
    }
}

// Answers from the queue, but first lets the test act while the target folder's question is
// still open: the operator has not answered yet.
class QuestionHeldOpen : public ScriptedDialogService
{
public:
    // Run at most once: std::exchange clears it before the call, so later questions get only
    // queued answers.
    std::function<void()> whileOpen;
    Answer show(const Message &message) override
    {
        // Waits for the missing target folder's question, whose text begins "Docelowy katalog".
        if (whileOpen && message.text.startsWith(QStringLiteral("Docelowy katalog")))
            std::exchange(whileOpen, {})();
        return ScriptedDialogService::show(message);
    }
};

struct OtherWrite
{
    // stored is true only when every statement and the commit succeeded; error holds the first
    // failure's text.
    bool stored = false;
    QString error;
};

// Another workstation's write, on a connection of its own in a thread of its own, as a save
// commits it: its statements in one transaction. The test waits for it while the question is
// open; a write still held after the wait is given up on, so that an export holding a lock lets
// it go when the question is answered and the test ends.
std::function<OtherWrite()> writeOnAnotherWorkstation(const ConnectionSettings &settings,
                                                      const QStringList &statements)
{
    // Shared pointers let the thread and the returned closure share the result, the thread and the
    // signal after this function returns.
    auto outcome = std::make_shared<OtherWrite>();
    auto worker = std::make_shared<std::thread>();
    auto finished = std::make_shared<std::promise<void>>();
    std::shared_future<void> done = finished->get_future().share();
    const QString name = QStringLiteral("another-workstation");
    *worker = std::thread([=] {
        try {
            // Any std::exception thrown while opening or writing ends up in error, with stored
            // left false.
            QSqlDatabase other = openConnection(name, settings);
            bool ok = other.transaction();
            for (const QString &sql : statements) {
                QSqlQuery q(other);
                // After the first failed statement the rest are skipped, so the first error text
                // is kept.
                if (ok && !q.exec(sql)) {
                    ok = false;
                    outcome->error = q.lastError().text();
                }
            }
            if (ok && !other.commit()) {
                ok = false;
                outcome->error = other.lastError().text();
            }
            if (!ok)
                other.rollback();
            outcome->stored = ok;
            other.close();
        } catch (const std::exception &e) {
            outcome->error = QString::fromUtf8(e.what());
        }
        // Removed in the thread after the try block has destroyed its handle.
        QSqlDatabase::removeDatabase(name);
        finished->set_value();
    });
    // The wait gives up after 20 seconds. A write blocked by the export's lock then returns here
    // unfinished and completes once the question is answered.
    done.wait_for(std::chrono::seconds(20));
    // Calling the closure joins the thread, closes the connection name and hands back the outcome.
    return [=] {
        worker->join();
        closeConnection(name);
        return *outcome;
    };
}

// While the export waits for the operator (the target folder's question left open), another
// workstation saves a report of the dispatch: the save is stored at once, the delivered archive
// holds the figures as they were packed, and the export names the report that went with them,
// leaves it unsent and records the others.
TEST_P(ExportTest, ASaveElsewhereDuringTheDeliveryIsStoredAtOnceAndTheReportIsNamed)
{
    if (!m_ready)
        return;
    struct Change
    {
        const char *name;
        QStringList statements;
        QString said;
    };
    // The deletion last: nothing is put back after it.
    const QList<Change> changes = {
        {"figures saved",
         {"update ZqD2 set R1 = 4321.00 where IDSPRAW = 101 and PAR = '069'",
          "update ZqSPRAWOZD set LASTMODIFY = '2004-02-20 10:15:00', OPERATOR = 'JAN' where IDSPRAW = 101"},
         QStringLiteral(
             "Sprawozdanie \"D\" (wersja 0) jednostki Szkoła Podstawowa nr 1 w Łodzi zostało w trakcie "
             "wysyłki zmienione przez użytkownika JAN (2004-02-20 10:15:00). Wysłano je z danymi sprzed "
             "tej zmiany, dlatego nie zostało oznaczone jako wysłane; należy wysłać je ponownie.")},
        {"approval withdrawn",
         {"update ZqSPRAWOZD set DATAZAK = null, STAMP = 'wersja robocza' where IDSPRAW = 101"},
         QStringLiteral(
             "Zatwierdzenie sprawozdania \"D\" (wersja 0) jednostki Szkoła Podstawowa nr 1 w Łodzi "
             "zostało w trakcie wysyłki zmienione.")},
        {"deleted",
         {"delete from ZqD2 where IDSPRAW = 101", "delete from ZqBLEDY where IDSPRAW = 101",
          "delete from ZqSPRAWOZD where IDSPRAW = 101"},
         QStringLiteral(
             "Sprawozdanie \"D\" (wersja 0) jednostki Szkoła Podstawowa nr 1 w Łodzi zostało w trakcie "
             "wysyłki usunięte.")},
    };
    int run = 0;
    // Each change in turn: the seeded state is reset, the other write runs while the question is
    // open, and the result is checked.
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        // Each change meets the seeded report, never yet sent.
        exec("delete from ZDARZSPR");
        exec("delete from ZDARZEN");
        exec("update ZqSPRAWOZD set DATAWYSLANIA = null");
        auto held = std::make_unique<QuestionHeldOpen>();
        QuestionHeldOpen &dialogs = *held;
        // The held-open service replaces the current one, and the old one is put back before any
        // assertion can end the test.
        std::unique_ptr<DialogService> previous = setDialogService(std::move(held));
        std::function<OtherWrite()> otherWrite;
        dialogs.whileOpen = [&] {
            otherWrite = writeOnAnotherWorkstation(database().settings(), change.statements);
        };
        // Answers the question once whileOpen has returned, so the other write has been stored, or
        // waited on, first.
        dialogs.enqueue(Answer::Yes); // the folder is made once the save is through

        TdtmArchZq module(db(), testPlace(), QString());
        DispatchRequest request;
        // A new, missing folder each run, so the question is asked every time.
        request.folder = m_dir.filePath(QStringLiteral("nowy-%1").arg(++run));
        const DispatchOutcome out = RunDispatch(module, nullptr, request);
        const QStringList texts = dialogs.texts();
        setDialogService(std::move(previous));
        ASSERT_TRUE(otherWrite);
        const OtherWrite other = otherWrite();

        EXPECT_TRUE(other.stored) << other.error.toStdString();
        ASSERT_TRUE(out.ok) << texts.join(QLatin1Char('|')).toStdString();
        // The texts checked are the folder question and, second, the success warning that names
        // the changed report; the third is not checked.
        ASSERT_EQ(texts.size(), 3) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts.at(1).startsWith(QStringLiteral("Wysyłka powiodła się.")));
        EXPECT_TRUE(texts.at(1).contains(change.said)) << texts.at(1).toStdString();
        EXPECT_EQ(dialogs.messages().at(1).kind, MessageKind::Warning);
        // The other report is recorded; the changed one is not marked as sent.
        EXPECT_EQ(sqlText("select KOMENTARZ from ZDARZEN"),
                  QStringLiteral("Eksport sprawozdań. Wysłano 2, spr. nie zatw. 1."));
        EXPECT_EQ(sqlText("select IDSPRAW from ZDARZSPR"), QStringLiteral("103"));
        EXPECT_EQ(sqlInt("select count(*) from ZDARZSPR"), 1);
        EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where DATAWYSLANIA is not null"), 1);
        EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where IDSPRAW = 103 and DATAWYSLANIA is not null"),
                  1);
        // The archive holds what was packed.
        const QString zip = QDir(request.folder).filePath(out.archiveName);
        const QJsonArray d = dbfreadRecords(
            QDir(unpack(zip, ArchivePassword(zip))).filePath(QStringLiteral("D4A00102ZQ.DBF")));
        ASSERT_EQ(d.size(), 3);
        // The archive holds the packed 1234.56, not the 4321.00 the other workstation saved.
        EXPECT_EQ(d.at(0).toObject().value("R1").toString(), QStringLiteral("1234.56"));

        // Put back for the next change.
        exec("update ZqD2 set R1 = 1234.56 where IDSPRAW = 101 and PAR = '069'");
        exec("update ZqSPRAWOZD set LASTMODIFY = null, OPERATOR = null, DATAZAK = '2004-02-10', STAMP = "
             "'A1234E9x01' "
             "where IDSPRAW = 101");
    }
}

// An export that finds no room in the temporary folder says so, as a save and an import do, and
// records nothing.
TEST_P(ExportTest, AnExportOnAFullDiskSaysSoAndRecordsNothing)
{
    if (!m_ready)
        return;
    // Skipped where no small file system can be mounted.
    test::SmallDisk disk(256);
    if (!disk.ready())
        GTEST_SKIP() << "no small file system can be mounted here";
    // The temporary folder is moved onto the small, nearly filled disk, so the export runs out of
    // room while packing.
    appConfig().PathTemp = disk.filePath(QStringLiteral("Temp"));
    ASSERT_TRUE(QDir().mkpath(appConfig().PathTemp));
    disk.fill(20 * 1024);
    ScopedScriptedDialogs dialogs;
    TdtmArchZq module(db(), testPlace(), QString());
    const DispatchResult r = module.Dispatch(DispatchMode::All, ArchiveKind::Basic, 0, 0, toFolder());
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(dialogs->texts().size(), 1) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    const QString text = dialogs->texts().at(0);
    const QString expected = diskFullMessage(appConfig().PathTemp);
    // The folder named is the export's own within the temporary folder.
    EXPECT_TRUE(text.startsWith(expected.left(expected.indexOf(QLatin1Char('"')) + 1) + appConfig().PathTemp))
        << text.toStdString();
    // The message ends with diskFullMessage's text from its last quote on.
    EXPECT_TRUE(text.endsWith(expected.mid(expected.lastIndexOf(QLatin1Char('"'))))) << text.toStdString();
    EXPECT_EQ(sqlInt("select count(*) from ZDARZEN"), 0);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where DATAWYSLANIA is not null"), 0);
    EXPECT_TRUE(QDir(target()).isEmpty());
    disk.empty();
}

// A full target folder: the copy's sentence, then the reason (the disk named), and the dispatch
// is neither delivered nor recorded.
TEST_P(ExportTest, AFullTargetFolderSaysTheCopyFailedAndWhy)
{
    if (!m_ready)
        return;
    test::SmallDisk disk(256);
    if (!disk.ready())
        GTEST_SKIP() << "no small file system can be mounted here";
    const QString folder = disk.filePath(QStringLiteral("pendrive"));
    ASSERT_TRUE(QDir().mkpath(folder));
    disk.fill(1024);
    ScopedScriptedDialogs dialogs;
    TdtmArchZq module(db(), testPlace(), QString());
    DispatchRequest request;
    request.folder = folder;
    const DispatchOutcome out = RunDispatch(module, nullptr, request);
    EXPECT_FALSE(out.ok);
    // Exactly two messages: the copy's failure with the native folder path, followed by the
    // disk-full reason after "\r\n", and then kDispatchFailed.
    EXPECT_EQ(dialogs->texts(),
              (QStringList{QStringLiteral("Kopiowanie pliku do katalogu:\r%1\rnie powiodło się!\r\n%2")
                               .arg(QDir::toNativeSeparators(folder), diskFullMessage(folder)),
                           kDispatchFailed}));
    EXPECT_EQ(sqlInt("select count(*) from ZDARZEN"), 0);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where DATAWYSLANIA is not null"), 0);
    // No partial archive is left in the full folder.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    disk.empty();
}

// The wizard's finish into a folder that is not there: asked once; No abandons the dispatch and
// keeps nothing, Yes makes the folder and copies under the progress window, for the basic and
// the public-debt archives.
TEST_P(ExportTest, AMissingTargetFolderIsOfferedAndTheCopyShowsItsProgress)
{
    if (!m_ready)
        return;
    // Four runs: basic and public debt, each answered No and Yes.
    for (const bool debt : {false, true}) {
        for (const Answer answer : {Answer::No, Answer::Yes}) {
            SCOPED_TRACE(std::string(debt ? "public debt" : "basic") + (answer == Answer::Yes ? " Yes" : " No"));
            ScopedScriptedDialogs dialogs;
            ScopedProgressWindows progress;
            std::unique_ptr<TdtmArchZq> module;
            // The public-debt module is held through a TdtmArchZq pointer, so the same RunDispatch
            // call serves both.
            if (debt)
                module = std::make_unique<TdtmArch_ZNZq>(db(), testPlace(), QStringLiteral("351556080"));
            else
                module = std::make_unique<TdtmArchZq>(db(), testPlace(), QString());
            // A missing folder nested under another missing one, with a distinct name per run. For
            // example, the public-debt Yes run uses nowy-prb-1/raporty.
            const QString folder = m_dir.filePath(QStringLiteral("nowy-%1-%2/raporty")
                                                      .arg(debt ? QStringLiteral("prb") : QStringLiteral("r"))
                                                      .arg(answer == Answer::Yes ? 1 : 0));
            DispatchRequest request;
            request.kind = debt ? ArchiveKind::DebtZip : ArchiveKind::Basic;
            request.folder = folder;
            const int eventsBefore = sqlInt("select count(*) from ZDARZEN");
            dialogs->enqueue(answer);
            const DispatchOutcome out = RunDispatch(*module, nullptr, request);

            ASSERT_FALSE(dialogs->messages().isEmpty());
            // The question offers Yes and No only.
            EXPECT_EQ(dialogs->messages().at(0).buttons, Buttons::YesNo);
            EXPECT_EQ(dialogs->texts().at(0), QStringLiteral("Docelowy katalog ") +
                                                  QDir::toNativeSeparators(folder) +
                                                  QStringLiteral(" nie istnieje...\n\nCzy chcesz go utworzyć?"));
            if (answer == Answer::No) {
                EXPECT_FALSE(out.ok);
                // No abandons the dispatch with "Proces zaniechany", with no copy failure, no
                // folder, no event and no progress window.
                EXPECT_EQ(dialogs->texts().value(1), QStringLiteral("Proces zaniechany"));
                EXPECT_FALSE(dialogs->texts().join(QLatin1Char('|')).contains(QStringLiteral("nie powiodło się!")));
                EXPECT_FALSE(QFileInfo::exists(folder));
                EXPECT_EQ(sqlInt("select count(*) from ZDARZEN"), eventsBefore);
                EXPECT_TRUE(progress.windows().isEmpty());
            } else {
                ASSERT_TRUE(out.ok) << dialogs->texts().join(QLatin1Char('|')).toStdString();
                EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(out.archiveName)));
                EXPECT_EQ(sqlInt("select count(*) from ZDARZEN"), eventsBefore + 1);
                // The delivery, then the archive copy, each under its own window that ends full.
                ASSERT_EQ(progress.windows().size(), 2);
                for (const ScopedProgressWindows::Window &w : progress.windows()) {
                    EXPECT_EQ(w.title, QStringLiteral("Kopiowanie pliku ") + out.archiveName);
                    EXPECT_EQ(w.position, 100);
                }
            }
        }
    }
}

TEST_P(ExportTest, NotSentAfterAllSelectsOnlyNewVersionsAndRepeatRecordsNothing)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    TdtmArchZq module(db(), testPlace(), QString());
    ASSERT_TRUE(module.Dispatch(DispatchMode::All, ArchiveKind::Basic, 0, 0, toFolder()).ok);
    // The event id of the first dispatch, used for Repeat below.
    const int event = sqlInt("select ID_ZD from ZDARZEN");
    DispatchResult again = module.Dispatch(DispatchMode::NotSent, ArchiveKind::Basic, 0, 0, toFolder());
    ASSERT_TRUE(again.ok);
    // Both approved reports were already sent, so nothing new is exported, yet a second event is
    // still recorded.
    EXPECT_EQ(again.exported, 0);
    EXPECT_EQ(again.unapproved, 1);
    EXPECT_EQ(sqlInt("select count(*) from ZDARZEN"), 2);

    const QString sent = sqlText("select DATAWYSLANIA from ZqSPRAWOZD where IDSPRAW = 101");
    const DispatchResult repeat =
        module.Dispatch(DispatchMode::Repeat, ArchiveKind::Basic, 0, event, toFolder());
    ASSERT_TRUE(repeat.ok);
    EXPECT_EQ(repeat.exported, 2);
    EXPECT_EQ(sqlInt("select count(*) from ZDARZEN"), 2);
    EXPECT_EQ(sqlInt("select count(*) from ZDARZSPR"), 2);
    EXPECT_EQ(sqlText("select DATAWYSLANIA from ZqSPRAWOZD where IDSPRAW = 101"), sent);
    EXPECT_EQ(module.SelectExportEvents(ArchiveKind::Basic).size(), 2);
    EXPECT_EQ(module.EventReports(event).size(), 2);
    // The event's reports by unit name in the order of the Polish alphabet.
    exec("update ZqOBS set NAZWA = 'Mazowsze' where ID_Zq = 1");
    exec("update ZqOBS set NAZWA = 'Łowicz' where ID_Zq = 2");
    const RowSet reports = module.EventReports(event);
    QStringList names;
    for (int r = 0; r < reports.size(); ++r)
        names << reports.value(r, QStringLiteral("NAZWA")).toString();
    EXPECT_EQ(names, QStringList({QStringLiteral("Łowicz"), QStringLiteral("Mazowsze")}));
}

TEST_P(ExportTest, OneUnitDispatchNamesTheUnit)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    TdtmArchZq module(db(), testPlace(), QString());
    // For a given unit, the name gets that unit's regon and regon2 appended.
    EXPECT_EQ(module.ArchiveFileName(ArchiveKind::Basic, 1), QStringLiteral("R4A00102ZQ12345678900012.ZIP"));
    // Unit 2 alone: one report exported, and the name carries unit 2's numbers.
    const DispatchResult r = module.Dispatch(DispatchMode::OneUnit, ArchiveKind::Basic, 2, 0, toFolder());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.archiveName, QStringLiteral("R4A00102ZQ98765432100001.ZIP"));
    EXPECT_EQ(r.exported, 1);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where DATAWYSLANIA is not null"), 1);
}

TEST_P(ExportTest, Rb50AndPublicDebtArchivesAreNotEncrypted)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    TdtmArchZq module(db(), testPlace(), QString());
    const DispatchResult m = module.Dispatch(DispatchMode::All, ArchiveKind::Rb50, 0, 0, toFolder());
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.archiveName, QStringLiteral("M4A00102ZQ.ZIP"));
    // An Rb50 dispatch is recorded under its own event type, ExZZ.
    EXPECT_EQ(sqlText("select TYP from ZDARZEN"), QStringLiteral("ExZZ"));
    const QString mZip = QDir(target()).filePath(m.archiveName);
    // An M archive is tested without a password.
    EXPECT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), mZip}), 0);
    const QString dir = unpack(mZip, QString());
    const QJsonArray e = dbfreadRecords(QDir(dir).filePath(QStringLiteral("E4A00102ZQ.DBF")));
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e.at(0).toObject().value("KW1").toString(), QStringLiteral("10.00"));
    EXPECT_EQ(dbfreadRecords(QDir(dir).filePath(QStringLiteral("Q4A00102ZQ.DBF"))).size(), 1);

    TdtmArch_ZNZq debt(db(), testPlace(), QStringLiteral("351556080"));
    const DispatchResult z = debt.Dispatch(DispatchMode::All, ArchiveKind::DebtZip, 0, 0, toFolder());
    ASSERT_TRUE(z.ok);
    EXPECT_TRUE(debt.RegonPoprawny());
    EXPECT_EQ(z.archiveName, QStringLiteral("PRB__351556080_A_04ZQ00000.ZIP"));
    EXPECT_EQ(z.exported, 2);
    const QString zZip = QDir(target()).filePath(z.archiveName);
    EXPECT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), zZip}), 0);
    // Nineteen entries in all, as the sum gives.
    EXPECT_EQ(zipEntries(zZip).size(), 1 + 5 * 2 + 2 + 2 + 1 + 2 + 1);
    const QString zDir = unpack(zZip, QString());
    // The member's letter sits in the fifth position, as in MemberFileName's public-debt example.
    const QJsonArray n = dbfreadRecords(QDir(zDir).filePath(QStringLiteral("PRBN351556080_A_04ZQ00000.DBF")));
    ASSERT_EQ(n.size(), 1);
    EXPECT_EQ(n.at(0).toObject().value("N").toString(), QStringLiteral("500.00"));
    EXPECT_EQ(n.at(0).toObject().value("ROK").toString(), QStringLiteral("2004"));
}

TEST_P(ExportTest, PublicDebtFilesGoToTheFolderAndTheirArchiveToTheArchiveFolder)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    // An eight-digit regon is rejected, so all names use the place-based GU… form.
    TdtmArch_ZNZq debt(db(), testPlace(), QStringLiteral("35155608"));
    EXPECT_EQ(debt.ArchiveFileName(ArchiveKind::DebtDbf), QStringLiteral("PRB*.DBF"));
    const DispatchResult r = debt.Dispatch(DispatchMode::All, ArchiveKind::DebtDbf, 0, 0, toFolder());
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(debt.RegonPoprawny());
    // The tables are delivered separately, ten files, the .DBF and .DBT pairs, from the first
    // PRBZE… to the last PRBN….DBT.
    EXPECT_EQ(m_delivered.dbfFiles.size(), 10);
    EXPECT_TRUE(m_delivered.dbfFiles.at(0).endsWith(QStringLiteral("PRBZEGU0201022_A_04ZQ00000.DBF")));
    EXPECT_TRUE(m_delivered.dbfFiles.at(9).endsWith(QStringLiteral("PRBNGU0201022_A_04ZQ00000.DBT")));
    EXPECT_EQ(QDir(target()).entryList(QDir::Files).size(), 10);
    // Those ten tables are also kept packed as one unencrypted archive in PathArch.
    const QString copy =
        QDir(appConfig().PathArch).filePath(QStringLiteral("PRB__GU0201022_A_04ZQ00000.ZIP"));
    EXPECT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), copy}), 0);
    EXPECT_EQ(zipEntries(copy).size(), 10);
    EXPECT_EQ(sqlText("select TYP from ZDARZEN"), QStringLiteral("ExZN"));
}

TEST_P(ExportTest, BalanceArchiveWritesPositionsOnceAndRemarksOfUnitBalancesOnly)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    TdtmArchZq module(db(), testPlace(), QString());
    const DispatchResult r = module.Dispatch(DispatchMode::All, ArchiveKind::Balance, 0, 0, toFolder());
    ASSERT_TRUE(r.ok) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.archiveName, QStringLiteral("B4A00102ZQ.ZIP"));
    const QString zip = QDir(target()).filePath(r.archiveName);
    const QString dir = unpack(zip, ArchivePassword(zip));
    // The balance archive has two O rows, and one T row with IDU 0 carrying the balance note.
    EXPECT_EQ(dbfreadRecords(QDir(dir).filePath(QStringLiteral("O4A00102ZQ.DBF"))).size(), 2);
    const QJsonArray t = dbfreadRecords(QDir(dir).filePath(QStringLiteral("T4A00102ZQ.DBF")));
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t.at(0).toObject().value("IDU").toString(), QStringLiteral("0"));
    EXPECT_EQ(t.at(0).toObject().value("UWAGIM1").toString(), QStringLiteral("Notatka bilansowa"));
    const QJsonArray m = dbfreadRecords(QDir(dir).filePath(QStringLiteral("M4A00102ZQ.DBF")));
    EXPECT_EQ(dbfreadFields(QDir(dir).filePath(QStringLiteral("M4A00102ZQ.DBF"))),
              (QStringList{"ID_BILPOZ", "ID_WOM", "ID_ZQ", "ROK", "OKRES", "OKRES2", "TYP", "NAZWA",
                           "MOZNADODAC", "WIDOCZNE", "KOLEJ", "PARENT", "TYPSPR", "DPOCZ", "DKON", "STATUS",
                           "MAP", "ID_S_BILPO"}));
    ASSERT_EQ(m.size(), 3); // position 1 is common to both units and written once
    EXPECT_EQ(m.at(0).toObject().value("MAP").toString(), QStringLiteral("T"));
    EXPECT_EQ(m.at(1).toObject().value("MAP").toString(), QStringLiteral("F"));
    EXPECT_EQ(m.at(1).toObject().value("NAZWA").toString(), QStringLiteral("Środki trwałe"));
}

TEST_P(ExportTest, WithoutTheRightNothingIsDispatched)
{
    if (!m_ready)
        return;
    // With every right removed, the dispatch refuses before packing: the delivery is never called
    // and a single message says why.
    exec("delete from RIGHTS");
    ScopedScriptedDialogs dialogs;
    TdtmArchZq module(db(), testPlace(), QString());
    bool delivered = false;
    const DispatchResult r =
        module.Dispatch(DispatchMode::All, ArchiveKind::Basic, 0, 0, [&](const DispatchFiles &) {
            delivered = true;
            return true;
        });
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(delivered);
    EXPECT_EQ(dialogs->texts(),
              QStringList{QStringLiteral("Nie posiadasz uprawnień do wysyłki sprawozdań.")});
    EXPECT_EQ(sqlInt("select count(*) from ZDARZEN"), 0);
}

TEST_P(ExportTest, PreviewListsApprovedReportsWithTheirNames)
{
    if (!m_ready)
        return;
    TdtmArchZq module(db(), testPlace(), QString());
    // The last flag limits the preview to approved reports: three in all, two approved.
    const RowSet all = module.SelectPreviewReports(DispatchMode::All, ArchiveKind::Basic, 0, 0, false);
    EXPECT_EQ(all.size(), 3);
    const RowSet approved = module.SelectPreviewReports(DispatchMode::All, ArchiveKind::Basic, 0, 0, true);
    ASSERT_EQ(approved.size(), 2);
    EXPECT_EQ(approved.value(0, QStringLiteral("NAZWA_ZQ")).toString(),
              QStringLiteral("Szkoła Podstawowa nr 1 w Łodzi"));
    // The Rb50 preview's TYP1 ends with the part number.
    const RowSet rb = module.SelectPreviewReports(DispatchMode::All, ArchiveKind::Rb50, 0, 0, true);
    ASSERT_EQ(rb.size(), 1);
    EXPECT_TRUE(rb.value(0, QStringLiteral("TYP1")).toString().endsWith(QStringLiteral(" Część: 85")));
    EXPECT_EQ(module.SelectExportUnits(DispatchMode::All).size(), 2);
}

} // namespace

// The parameterised ExportTest cases are instantiated here through PELLAR_ON_BOTH_BACKENDS.
PELLAR_ON_BOTH_BACKENDS(ExportTest);
