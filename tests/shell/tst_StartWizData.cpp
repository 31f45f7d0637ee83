/*
 * Tests the start wizard: page order chosen by the kind of unit, checks on the administrator's
 * identifier and password, and TStartWizData, which lists provinces, counties, communes and unions
 * from the unit dictionary and whose finish writes PARAMS, marks the unit in WomDOP and creates
 * the administrator. Data tests run on both backends; when creating the administrator fails with
 * DatabaseError, finish leaves nothing in PARAMS or WomDOP.
 */
#include "platform/data/SqlQuery.h"
#include "shell/PasswordHash.h"
#include "shell/StartWizData.h"
#include "shell/UserRights.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace pellar;

namespace {

TEST(StartWizNavigation, PagesFollowTheKindOfUnit)
{
    struct Case
    {
        WomKind kind;
        std::vector<int> forward; // pages Next visits from the type page
        // The page Back leads to from the check page.
        int backFromCheck;
    };
    const Case cases[] = {
        {WomKind::Gmina, {PageType, PageProvince, PageCounty, PageCommune, PageCheck}, PageCommune},
        {WomKind::Powiat, {PageType, PageProvince, PageCounty, PageCheck}, PageCounty},
        {WomKind::Miasto, {PageType, PageProvince, PageCounty, PageCheck}, PageCounty},
        {WomKind::Wojewodztwo, {PageType, PageProvince, PageCheck}, PageProvince},
        {WomKind::Zwiazek, {PageType, PageUnion, PageCheck}, PageUnion},
    };
    for (const Case &c : cases) {
        std::vector<int> visited{PageType};
        // Follows Next from the type page up to the check page; the size cap makes a navigation
        // loop fail the test instead of hanging.
        for (int page = PageType; page != PageCheck;) {
            page = StartWizNextPage(page, c.kind);
            visited.push_back(page);
            ASSERT_LE(visited.size(), 6u);
        }
        EXPECT_EQ(visited, c.forward) << int(c.kind);
        EXPECT_EQ(StartWizBackPage(PageCheck, c.kind), c.backFromCheck) << int(c.kind);
    }
    // Back climbs one step: from the union page straight to the type page, from the commune page
    // to the county page.
    EXPECT_EQ(StartWizBackPage(PageUnion, WomKind::Zwiazek), PageType);
    EXPECT_EQ(StartWizBackPage(PageCommune, WomKind::Gmina), PageCounty);
    EXPECT_EQ(StartWizBackPage(PageCounty, WomKind::Gmina), PageProvince);
    EXPECT_EQ(StartWizBackPage(PageProvince, WomKind::Gmina), PageType);
    // Only Miasto lists counties of kind "M"; other kinds use "P".
    EXPECT_EQ(countyListKind(WomKind::Miasto), QStringLiteral("M"));
    EXPECT_EQ(countyListKind(WomKind::Powiat), QStringLiteral("P"));
    EXPECT_EQ(countyListKind(WomKind::Gmina), QStringLiteral("P"));
}

TEST(StartWizNavigation, AdministratorDataRefusals)
{
    // A blank identifier is refused, the repeat must match including case, and an empty string
    // means the data are accepted.
    EXPECT_EQ(checkAdministratorData(QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("a")),
              QStringLiteral("Użytkownik musi mieć identyfikator"));
    EXPECT_EQ(checkAdministratorData(QStringLiteral("ADM"), QString(), QString()),
              QStringLiteral("Administrator programu musi mieć hasło."));
    EXPECT_EQ(checkAdministratorData(QStringLiteral("ADM"), QStringLiteral("a"), QStringLiteral("A")),
              QStringLiteral("Powtórzone hasło różni się od hasła."));
    EXPECT_EQ(checkAdministratorData(QStringLiteral("ADM"), QStringLiteral("a"), QStringLiteral("a")), QString());
}

// Renders name=value pairs in order, joined by ';', so a whole parameter list compares as one
// string.
QString join(const QList<std::pair<QString, QVariant>> &values)
{
    QStringList parts;
    for (const auto &[name, value] : values)
        parts << name + QLatin1Char('=') + value.toString();
    return parts.join(QLatin1Char(';'));
}

class StartWizDataTest : public test::BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    void TearDown() override
    {
        // Logging out first keeps a session opened by one test out of the next.
        UserSession::logOut();
        test::BothBackendsTest::TearDown();
    }

    // An absent name records a non-fatal failure and returns a default unit so the test can go on.
    WomUnit byName(const QList<WomUnit> &list, const QString &name)
    {
        for (const WomUnit &u : list) {
            if (u.NAZWA == name)
                return u;
        }
        ADD_FAILURE() << "no " << name.toStdString();
        return WomUnit();
    }

    QString row(const QString &sql)
    {
        SqlQuery q(db(), sql);
        q.exec();
        if (!q.next())
            return QStringLiteral("<none>");
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        return values.join(QLatin1Char(';'));
    }

    // Gmina Bolesławiec (urban) in the county of Bolesławiec, Lower Silesia.
    StartWizChoice communeChoice(TStartWizData &data)
    {
        StartWizChoice c;
        c.kind = WomKind::Gmina;
        c.province = byName(data.provinces(), QStringLiteral("DOLNOŚLĄSKIE"));
        // Counties are looked up by province code and kind, communes by province and county codes.
        c.county = byName(data.counties(c.province.WK, QStringLiteral("P")), QStringLiteral("bolesławiecki"));
        const QList<WomUnit> communes = data.communes(c.county.WK, c.county.PK);
        EXPECT_EQ(communes.size(), 6);
        for (const WomUnit &u : communes) {
            if (u.ID_Wom.toInt() == 201022) // the rural one of the two named "Bolesławiec"
                c.commune = u;
        }
        return c;
    }
};

TEST_P(StartWizDataTest, ListsComeFromTheDictionaryByKind)
{
    TStartWizData data(db());
    const QList<WomUnit> provinces = data.provinces();
    QStringList names;
    for (const WomUnit &u : provinces)
        names << u.NAZWA;
    // In the order of the Polish alphabet, as the operator looks for a name.
    EXPECT_EQ(names, QStringList({"DOLNOŚLĄSKIE", "KUJAWSKO-POMORSKIE", "LUBELSKIE", "LUBUSKIE", "ŁÓDZKIE",
                                  "MAŁOPOLSKIE", "MAZOWIECKIE", "OPOLSKIE", "PODKARPACKIE", "PODLASKIE",
                                  "POMORSKIE", "ŚLĄSKIE", "ŚWIĘTOKRZYSKIE", "WARMIŃSKO-MAZURSKIE",
                                  "WIELKOPOLSKIE", "ZACHODNIOPOMORSKIE"}));
    // Each county returned has TYPWom equal to the kind asked for.
    const QList<WomUnit> cities = data.counties(QStringLiteral("02"), QStringLiteral("M"));
    ASSERT_FALSE(cities.isEmpty());
    for (const WomUnit &u : cities)
        EXPECT_EQ(u.TYPWom, QStringLiteral("M"));
    for (const WomUnit &u : data.counties(QStringLiteral("02"), QStringLiteral("P")))
        EXPECT_EQ(u.TYPWom, QStringLiteral("P"));
    const QList<WomUnit> communes = data.communes(QStringLiteral("02"), QStringLiteral("01"));
    ASSERT_FALSE(communes.isEmpty());
    EXPECT_EQ(byName(communes, QStringLiteral("Gromadka")).TYPGMINY, QStringLiteral("gmina wiejska"));
    EXPECT_TRUE(data.unions().isEmpty());
}

TEST_P(StartWizDataTest, FinishWritesParamsWomDopAndTheAdministrator)
{
    TStartWizData data(db());
    // needsAdministrator stays true until finish creates one.
    ASSERT_TRUE(data.needsAdministrator());
    const StartWizChoice c = communeChoice(data);
    data.finish(c, QStringLiteral("adm"), QStringLiteral("Start1"));

    // The identifier is given as "adm" but read back below as "ADM".
    EXPECT_EQ(row(QStringLiteral("SELECT TYPUZYTK, IDWOM, TYPWOM, JEDB, WK, PK, GK, GT, PT, NAZWA, WOJEWODZTWO, "
                                 "POWIAT, GMINA, TYPGMINY FROM PARAMS")),
              QStringLiteral("J;201022;G;T;02;01;02;2;0;Bolesławiec;DOLNOŚLĄSKIE;bolesławiecki;Bolesławiec;"
                             "gmina wiejska"));
    EXPECT_EQ(row(QStringLiteral("SELECT ID_Wom, OBSLUG FROM WomDOP")), QStringLiteral("201022;T"));
    EXPECT_FALSE(data.needsAdministrator());
    int ptype = -1;
    // The administrator gets PTYPE 1 and a hashed password.
    const StoredPassword stored = storedUserPassword(db(), QStringLiteral("ADM"), &ptype);
    EXPECT_EQ(ptype, 1);
    EXPECT_TRUE(stored.hashed);
    EXPECT_TRUE(isPasswordHash(stored.text));
    ScopedActiveUser admin(QStringLiteral("ADM"));
    EXPECT_TRUE(VerifyUserPassword(QStringLiteral("Start1")));
    EXPECT_TRUE(HasRight(kRightsGroup, kRightAdministrator));
    EXPECT_TRUE(HasRight(kRightsGroup, kRightDeleteReports));
}

TEST_P(StartWizDataTest, ParamsValuesOfEachKind)
{
    TStartWizData data(db());
    StartWizChoice c = communeChoice(data);
    c.kind = WomKind::Wojewodztwo;
    // A province choice writes "00" for the county and commune codes, a county choice "00" for the
    // commune code.
    EXPECT_EQ(join(startParamsValues(c)),
              QStringLiteral("typuzytk=J;idwom=200000;typwom=W;jedb=T;regon=;wk=02;pk=00;gk=00;gt=0;pt=0;"
                             "nazwa=DOLNOŚLĄSKIE;wojewodztwo=DOLNOŚLĄSKIE;powiat=;gmina=;typgminy="));
    c.kind = WomKind::Powiat;
    EXPECT_EQ(join(startParamsValues(c)),
              QStringLiteral("typuzytk=J;idwom=201000;typwom=P;jedb=T;regon=;wk=02;pk=01;gk=00;gt=0;pt=0;"
                             "nazwa=bolesławiecki;wojewodztwo=DOLNOŚLĄSKIE;powiat=bolesławiecki;gmina=;typgminy="));
    c.kind = WomKind::Zwiazek;
    c.unionUnit.ID_Wom = 999001;
    c.unionUnit.NAZWA = QStringLiteral("Związek Gmin Testowych");
    c.unionUnit.WK = QStringLiteral("04");
    c.unionUnit.PK = QStringLiteral("05");
    c.unionUnit.GK = QStringLiteral("06");
    c.unionUnit.GT = QStringLiteral("7");
    c.unionUnit.PT = QStringLiteral("0");
    c.unionUnit.REGON = QStringLiteral("123456785");
    // A union takes every code, the REGON and the name from unionUnit and leaves the province,
    // county and commune names empty.
    EXPECT_EQ(join(startParamsValues(c)),
              QStringLiteral("typuzytk=J;idwom=999001;typwom=Z;jedb=T;regon=123456785;wk=04;pk=05;gk=06;gt=7;pt=0;"
                             "nazwa=Związek Gmin Testowych;wojewodztwo=;powiat=;gmina=;typgminy="));
    // For a union the province code comes from unionUnit, otherwise from the chosen province.
    EXPECT_EQ(choiceProvinceCode(c), QStringLiteral("04"));
    c.kind = WomKind::Gmina;
    EXPECT_EQ(choiceProvinceCode(c), QStringLiteral("02"));
}

TEST_P(StartWizDataTest, AnExistingWomDopRowIsKeptAndMarked)
{
    // The existing row has OBSLUG 'N'; finish must reuse it rather than add a second.
    execSql(db(), QStringLiteral("INSERT INTO WomDOP (ID_Wom, URZAD, OBSLUG) VALUES (201022, 'Urząd Gminy', 'N')"));
    TStartWizData data(db());
    data.finish(communeChoice(data), QStringLiteral("ADM"), QStringLiteral("x"));
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM WomDOP")), QStringLiteral("1"));
    EXPECT_EQ(row(QStringLiteral("SELECT URZAD, OBSLUG FROM WomDOP")), QStringLiteral("Urząd Gminy;T"));
}

TEST_P(StartWizDataTest, AFailedFinishWritesNothing)
{
    // An operator of that identifier exists already: the administrator cannot be created.
    execSql(db(), QStringLiteral("INSERT INTO USER_ (USERID, RIGHTS, PTYPE) VALUES ('ADM', 'U', 0)"));
    TStartWizData data(db());
    EXPECT_THROW(data.finish(communeChoice(data), QStringLiteral("ADM"), QStringLiteral("x")), DatabaseError);
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM PARAMS")), QStringLiteral("0"));
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM WomDOP")), QStringLiteral("0"));
}

PELLAR_ON_BOTH_BACKENDS(StartWizDataTest);

} // namespace
