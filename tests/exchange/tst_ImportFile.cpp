#include "exchange/ImportFixture.h"

namespace pellar::test {

namespace {

struct NameCase
{
    const char *name;
    bool accepted;
    int kind;
    const char *year;
    const char *regon;
    const char *regon2;
    int unitId;
};

class Recognition : public ImportTest
{
};

TEST_P(Recognition, NamesAreReadByPositionAndCheckedAgainstTheDatabase)
{
    if (!m_ready)
        return;
    const NameCase cases[] = {
        {"D4A00102ZQ123456789.DBF", true, 3, "04", "123456789", "", 0},
        {"R4A00102ZQ12345678900012.ZIP", true, 3, "04", "123456789", "00012", 1},
        {"r4a00102zq.zip", true, 3, "04", "", "", 0},
        {"M4A00102ZQ.ZIP", true, 3, "04", "", "", 0},
        {"B4A00102ZQ.ZIP", true, 5, "04", "", "", 0},
        {"R4A0102ZQ123456789.ZIP", false, 0, "", "", "", 0}, // a typo: "2Z" is no commune code
        {"D0A00102ZQ.DBF", false, 0, "", "", "", 0},
        {"D4M00102ZQ.DBF", false, 0, "", "", "", 0},
        {"O4A00102ZQ.DBF", false, 0, "", "", "", 0},
        {"M4A00102ZQ.DBF", false, 0, "", "", "", 0},
        {"A4A00102ZQ.DBF", false, 0, "", "", "", 0},
        {"K4A00102ZQ.DBF", false, 0, "", "", "", 0},
        {"V4AXY.DBF", true, 1, "04", "", "", 0}, // control data: no unit, the period opened
        {"H4AXY.DBF", false, 2, "04", "", "", 0},
        {"R4A0X102ZQ.ZIP", false, 0, "", "", "", 0},       // county code with a letter
        {"R4A00102ZQ12345678X00012.ZIP", false, 0, "", "", "", 0},
        {"R4A00102ZQ123456789'OR1.ZIP", false, 0, "", "", "", 0},
        {"R4B00102ZQ.ZIP", false, 3, "04", "", "", 0},     // February is not opened: a year opened
        {"R4A90102ZQ.ZIP", false, 3, "04", "", "", 0},     // a province nobody serves
        {"PRBN123456789_1_04ZQ12345.DBF", true, 4, "04", "123456789", "12345", 0},
        {"PRB__351556080_1_04ZQ00000.ZIP", true, 4, "04", "351556080", "00000", 0},
        {"PRBN123456789_1_04.DBF", false, 4, "04", "123456789", "", 0},
        {"X.DBF", false, 0, "", "", "", 0},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.name);
        TWczytywanyPlik p;
        p.FileName = QLatin1String(c.name);
        EXPECT_EQ(RecognizeImportFile(p, db()), c.accepted);
        EXPECT_EQ(p.FileName, QString::fromLatin1(c.name).toUpper());
        EXPECT_EQ(p.Kind, c.kind);
        EXPECT_EQ(p.Year, QLatin1String(c.year));
        EXPECT_EQ(p.Regon, QLatin1String(c.regon));
        EXPECT_EQ(p.Regon2, QLatin1String(c.regon2));
        EXPECT_EQ(p.UnitId, c.unitId);
    }
}

TEST_P(Recognition, DescriptionTellsKindPeriodSenderAndWarnings)
{
    if (!m_ready)
        return;
    TWczytywanyPlik p;
    p.FileName = QStringLiteral("R4A00102ZQ12345678900012.ZIP");
    ASSERT_TRUE(RecognizeImportFile(p, db()));
    EXPECT_EQ(p.WK, QStringLiteral("02"));
    EXPECT_EQ(p.PK, QStringLiteral("01"));
    EXPECT_EQ(p.GK, QStringLiteral("02"));
    EXPECT_EQ(p.GT, QStringLiteral("2"));
    EXPECT_TRUE(p.Description.startsWith(QStringLiteral("Plik zawiera sprawozdania dla Zq   \r\nPlik ze sprawozdaniami - Rok "
                                                        "2004, Styczeń z Wom 0201022")))
        << p.Description.toStdString();

    // A period not opened: the year and the unit's code as the database knows them all the same.
    p.FileName = QStringLiteral("R4B00102ZQ.ZIP");
    EXPECT_FALSE(RecognizeImportFile(p, db()));
    EXPECT_EQ(p.Year, QStringLiteral("04"));
    EXPECT_EQ(p.GT, QStringLiteral("2"));
    EXPECT_TRUE(p.Description.contains(QStringLiteral("- Rok 2004, Luty z Wom 0201022")))
        << p.Description.toStdString();
    EXPECT_TRUE(p.Description.endsWith(QStringLiteral("\r\nUWAGA! W programie nie zainicjowano takiego okresu.")))
        << p.Description.toStdString();

    // No year of the database ends in the digit: the name's own year, never today's decade.
    p.FileName = QStringLiteral("R7A00102ZQ.ZIP");
    EXPECT_FALSE(RecognizeImportFile(p, db()));
    EXPECT_EQ(p.Year, QStringLiteral("07"));
    EXPECT_TRUE(p.Description.contains(QStringLiteral("- Rok 2007, Styczeń"))) << p.Description.toStdString();

    p.FileName = QStringLiteral("V4AXY.DBF");
    EXPECT_TRUE(RecognizeImportFile(p, db()));
    EXPECT_EQ(p.Description, QStringLiteral("Plik nie zawiera sprawozdań dla Zq   \r\nPlik z danymi kontrolnymi - Rok "
                                            "2004, Styczeń dla wykonawcy XY"));

    // a refused name says so, its control characters shown escaped
    const std::pair<QString, QString> refused[] = {
        {"R4A0X102ZQ.ZIP", "\"R4A0X102ZQ.ZIP\""},
        {"R4A00102ZQ12345\"789.ZIP", "\"R4A00102ZQ12345\"789.ZIP\""},
        {"R4AG0102ZQ.ZIP", "\"R4AG0102ZQ.ZIP\""}, // no such province code
        {"D4A00102ZQ12\n\x1b[2J.DBF", "\"D4A00102ZQ12\\x0A\\x1B[2J.DBF\""},
        {"notatki.txt", "\"NOTATKI.TXT\""},
    };
    for (const auto &[name, shown] : refused) {
        p.FileName = name;
        EXPECT_FALSE(RecognizeImportFile(p, db())) << name.toStdString();
        EXPECT_EQ(p.Description, QStringLiteral("Nazwa pliku nie odpowiada żadnemu rodzajowi zbioru: ") + shown);
    }
    p.FileName = QStringLiteral("*.*");
    EXPECT_FALSE(RecognizeImportFile(p, db()));
    EXPECT_TRUE(p.Description.isEmpty());
}

// A PRB file named by the commune's territorial code ("G" and a letter before it) names its
// sender as one named by REGON does.
TEST_P(Recognition, APrbFileNamedByTheCommuneCodeNamesItsSender)
{
    if (!m_ready)
        return;
    execSql(db(), QStringLiteral("insert into WomOBS (ROK, OKRES, OKRES2, ID_Wom, WK, PK, GK, GT) values "
                                 "('04', '1', 0, %1, '12', '19', '05', '3')")
                      .arg(kWom));
    for (const char *name : {"PRB__351556080_1_04ZQ00000.ZIP", "PRB__GU1219053_1_04ZQ00000.ZIP"}) {
        SCOPED_TRACE(name);
        TWczytywanyPlik p;
        p.FileName = QLatin1String(name);
        RecognizeImportFile(p, db());
        EXPECT_TRUE(p.Description.contains(QStringLiteral(" z Wom  - Wieliczka"))) << p.Description.toStdString();
    }
}

TEST_P(Recognition, OneYearDigitMeansTheLatestOpenedYearEndingInIt)
{
    if (!m_ready)
        return;
    EXPECT_EQ(YearFromDigit(db(), QLatin1Char('4'), QStringLiteral("A")), QStringLiteral("04"));
    exec("insert into OKRESD (ROK, OKRES, OKRES2) values ('14', '1', -200)");
    EXPECT_EQ(YearFromDigit(db(), QLatin1Char('4'), QStringLiteral("A")), QStringLiteral("14"));
    // no year ending in it opened: "0" and the digit, whatever today's decade
    EXPECT_EQ(YearFromDigit(db(), QLatin1Char('7'), QStringLiteral("A")), QStringLiteral("07"));
    // no period of that kind opened: the latest year opened that ends in it
    EXPECT_EQ(YearFromDigit(db(), QLatin1Char('4'), QStringLiteral("2")),
              QStringLiteral("14"));
}

PELLAR_ON_BOTH_BACKENDS(Recognition);

} // namespace

} // namespace pellar::test
