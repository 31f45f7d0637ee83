/*
 * Seeds a balance-position tree for ROK '03', OKRES '4' into ZqBILPOZ and registers units 1 and 2
 * under one group in ZqGRUPS, so tests can write unit sheets and read combined results. SetUp only
 * seeds when the base registry fixture reports m_ready, and it stores each generated position key
 * in a field for tests to reference. The sheet helper writes a ZqSPRAWOZD header, a ZqSPRAWAKT
 * current-version pointer and ZqBILJ amounts, while context and at build the matching
 * BalanceSheetContext and read amounts back. TearDown releases the combined module and clears its
 * newly-initialised flag before the base teardown runs.
 */
#pragma once

// A small year of balance positions (2003, Wieliczka) written straight into ZqBILPOZ, two units
// in a group of IV kwartał 2003, and helpers for their unit sheets.

#include "core/dmSprawZq_Bil.h"
#include "forms/plans/BalanceSheetData.h"
#include "forms/plans/dtmSprLaczne.h"

#include "registry/RegistryFixture.h"

namespace pellar::test {

// Group id written into the ZqGRUPS row of each of the two units, tying them into one group for
// the period.
inline constexpr int kGroup = 90001;

class BalanceSheetTest : public RegistryTest
{
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // Without a ready registry nothing is seeded and every position field stays 0.
        if (!m_ready)
            return;
        grant(kRightModifyReports);
        // Parent 0 makes a top-level position, and KOLEJ orders siblings. The two "Inne papiery
        // wartościowe" positions share a name and differ only by parent, and both allow additions
        // (MOZNADODAC "T").
        fixed = pos("A", "A. Aktywa trwałe", 100, 0);
        intangible = pos("A", "I. Wartości niematerialne i prawne", 200, fixed);
        tangible = pos("A", "II. Rzeczowe aktywa trwałe", 300, fixed);
        buildings = pos("A", "1. Środki trwałe", 400, tangible);
        longPapers = pos("A", "Inne papiery wartościowe", 500, fixed, 0, "T");
        current = pos("A", "B. Aktywa obrotowe", 600, 0);
        shortPapers = pos("A", "Inne papiery wartościowe", 700, current, 0, "T");
        totalA = pos("A", "Suma aktywów", 10000, 0);
        fund = pos("P", "A. Fundusz", 100, 0);
        totalP = pos("P", "Suma pasywów", 10000, 0);
        // One ZqGRUPS row per unit, both with the same group id and period.
        for (int unit : {1, 2})
            execSql(mainDatabase(),
                    QStringLiteral("insert into ZqGRUPS (ID_GRUPY, ID_Zq, ROK, OKRES, OKRES2, ID_Wom) "
                                   "values (%1, %2, '03', '4', 0, %3)")
                        .arg(kGroup)
                        .arg(unit)
                        .arg(kTestWom));
        // The period matches the ROK and OKRES used for every seeded row.
        period.ID_Wom = kTestWom;
        period.ROK = QStringLiteral("03");
        period.OKRES = QStringLiteral("4");
        // Drops dialogs recorded during setup, so each test sees only its own.
        m_dialogs->clear();
    }

    void TearDown() override
    {
        // Releases repeatedly until CombinedModule() is falsy, so every acquisition a test made is
        // undone.
        while (CombinedModule())
            ReleaseCombinedModule();
        SetCombinedNewlyInitialised(false);
        RegistryTest::TearDown();
    }

    // Returns the generated ID_BILPOZ. The DPOCZ–DKON range spans 2003, and unit 0 is the default
    // ID_Zq.
    int pos(const char *typ, const char *name, int kolej, int parent, int unit = 0, const char *can = "N",
            const char *status = "B", const char *visible = "T")
    {
        return int(insertReturningKey(mainDatabase(), QStringLiteral("ZqBILPOZ"), QStringLiteral("ID_BILPOZ"),
                                      {{QStringLiteral("ID_Wom"), kTestWom},
                                       {QStringLiteral("ID_Zq"), unit},
                                       {QStringLiteral("ROK"), QStringLiteral("03")},
                                       {QStringLiteral("OKRES"), QStringLiteral("4")},
                                       {QStringLiteral("OKRES2"), 0},
                                       {QStringLiteral("TYP"), QLatin1String(typ)},
                                       {QStringLiteral("NAZWA"), QString::fromUtf8(name)},
                                       {QStringLiteral("MOZNADODAC"), QLatin1String(can)},
                                       {QStringLiteral("WIDOCZNE"), QLatin1String(visible)},
                                       {QStringLiteral("KOLEJ"), kolej},
                                       {QStringLiteral("PARENT"), parent},
                                       {QStringLiteral("TYPSPR"), QStringLiteral("BILJ")},
                                       {QStringLiteral("DPOCZ"), QDate(2000, 1, 1)},
                                       {QStringLiteral("DKON"), QDate(2080, 12, 31)},
                                       {QStringLiteral("STATUS"), QLatin1String(status)},
                                       {QStringLiteral("MAP"), QStringLiteral("T")}}));
    }

    // A header and the current-version pointer of a unit's sheet; rows (position, SPOCZ, SKON).
    void sheet(int idSpraw, int unit, int version, const char *closedOn,
               const QList<std::tuple<int, const char *, const char *>> &rows, const QString &okres = "4",
               const QString &kind = QStringLiteral("BILJ"))
    {
        // QString::arg fills the lowest remaining marker first, so the calls must follow marker
        // order: idSpraw %1, unit %2, wom %3, okres and kind %4 and %5, version %6, DATAZAK %7. A
        // null closedOn writes SQL NULL, and any other value is quoted.
        execSql(mainDatabase(),
                QStringLiteral("insert into ZqSPRAWOZD (IDSPRAW, ID_Zq, ID_Wom, ROK, OKRES, OKRES2, "
                               "TYPSPR, WERSJA, DATAZAK) values (%1, %2, %3, '03', '%4', 0, '%5', "
                               "%6, %7)")
                    .arg(idSpraw)
                    .arg(unit)
                    .arg(kTestWom)
                    .arg(okres, kind)
                    .arg(version)
                    .arg(closedOn ? QStringLiteral("'%1'").arg(QLatin1String(closedOn))
                                  : QStringLiteral("NULL")));
        // Deleting first leaves exactly one pointer per unit, OKRES and TYPSPR, so a later call
        // with a new version replaces the current one. The delete does not filter on ROK or
        // ID_Wom.
        execSql(mainDatabase(),
                QStringLiteral("delete from ZqSPRAWAKT where ID_Zq=%1 and OKRES='%2' and TYPSPR='%3'")
                    .arg(unit)
                    .arg(okres, kind));
        execSql(mainDatabase(),
                QStringLiteral("insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, "
                               "PODTYP, WERSJA, IDSPRAW) values (%1, %2, '03', '%3', 0, '%4', 0, %5, "
                               "%6)")
                    .arg(unit)
                    .arg(kTestWom)
                    .arg(okres, kind)
                    .arg(version)
                    .arg(idSpraw));
        // SPOCZ and SKON are pasted unquoted as numeric literals, for example "12.50", and KWARTAL
        // takes the okres value.
        for (const auto &[position, spocz, skon] : rows)
            execSql(mainDatabase(),
                    QStringLiteral("insert into ZqBILJ (IDSPRAW, ID_Zq, ID_Wom, ROK, KWARTAL, "
                                   "ID_BILPOZ, SPOCZ, SKON) values (%1, %2, %3, '03', '%4', %5, %6, "
                                   "%7)")
                        .arg(idSpraw)
                        .arg(unit)
                        .arg(kTestWom)
                        .arg(okres)
                        .arg(position)
                        .arg(QLatin1String(spocz), QLatin1String(skon)));
    }

    // DAT_SKW is fixed at 2004-02-20 and ROK matches the seeded year.
    BalanceSheetContext context(int idSpraw, int unit, const QString &kind = QStringLiteral("BILJ"))
    {
        BalanceSheetContext c;
        c.kind = kind;
        c.IDSPRAW = idSpraw;
        c.ID_Wom = kTestWom;
        c.ID_Zq = unit;
        c.ROK = QStringLiteral("03");
        c.DAT_SKW = QDate(2004, 2, 20);
        return c;
    }

    // Amount of a view row, by position.
    static QString at(MemTable &t, int position, const char *field = "SKON")
    {
        if (!t.locate(QStringLiteral("ID_BILPOZ"), position))
            return QStringLiteral("<none>");
        // Reads the field from the row that locate just found.
        return t.fieldByName(QLatin1String(field)).asMoney().toString();
    }

    // Filled by SetUp with generated keys; all stay 0 when the registry was not ready.
    int fixed = 0, intangible = 0, tangible = 0, buildings = 0, longPapers = 0, current = 0, shortPapers = 0,
        totalA = 0, fund = 0, totalP = 0;
    CombinedPeriod period;
};

} // namespace pellar::test
