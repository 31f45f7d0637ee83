#include "platform/base/PolishOrder.h"

#include <gtest/gtest.h>

using namespace pellar;

// The voivodeships, the way a reader of Polish looks for them: Ł after L, Ś after S.
TEST(PolishOrder, SortsNamesByThePolishAlphabet)
{
    const QStringList expected = {
        "DOLNOŚLĄSKIE",  "KUJAWSKO-POMORSKIE", "LUBELSKIE", "LUBUSKIE",       "ŁÓDZKIE",
        "MAŁOPOLSKIE",   "MAZOWIECKIE",        "OPOLSKIE",  "PODKARPACKIE",   "PODLASKIE",
        "POMORSKIE",     "SZCZECIN",           "ŚLĄSKIE",   "ŚWIĘTOKRZYSKIE", "WARMIŃSKO-MAZURSKIE",
        "WIELKOPOLSKIE", "ZACHODNIOPOMORSKIE", "Źródła",    "Żagań",
    };
    QStringList names = expected;
    std::reverse(names.begin(), names.end());
    sortPolish(names);
    EXPECT_EQ(names, expected);
}

// Case and accents alone never make two different names equal; letters decide before case.
TEST(PolishOrder, CaseDecidesOnlyBetweenOtherwiseEqualNames)
{
    EXPECT_LT(comparePolish("gmina Łask", "Gmina Łódź"), 0);
    EXPECT_NE(comparePolish("Łask", "łask"), 0);
    EXPECT_EQ(comparePolish("Łask", "Łask"), 0);

    struct Unit
    {
        QString name;
        int id;
    };
    QList<Unit> units = {{"Mazowsze", 1}, {"Łowicz", 2}, {"Mazowsze", 3}, {"Lublin", 4}};
    sortByPolishName(units, [](const Unit &u) { return u.name; });
    QList<int> ids;
    for (const Unit &u : units)
        ids << u.id;
    EXPECT_EQ(ids, QList<int>({4, 2, 1, 3}));
}
