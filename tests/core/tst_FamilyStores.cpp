// The family stores whose rows go through the base store's row routines: every table of every
// kind round-trips by column name, with the control sum of a final save.

#include "StoreFixture.h"

#include "core/dmSprawZq_Bil.h"
#include "core/dmSprawZq_PRB.h"
#include "core/dmSprawZq_PU.h"
#include "core/dmSprawZq_RB.h"
#include "core/dmSprawZq_ZN.h"

#include "shell/ReportKinds.h"

#include <functional>

using namespace pellar;
using namespace pellar::test;

namespace {

// One report kind: the functions that take and give back its store, its memory tables, and whether
// its amounts go into the control sum of a final save.
struct FamilyCase
{
    const char *kind;
    std::function<bool()> acquire;
    std::function<bool()> release;
    QStringList tables; // memory tables of the kind, in loading order
    bool countsIntoControlSum;
};

QList<FamilyCase> familyCases()
{
    return {
        {"Z", AcquireStoreZN, ReleaseStoreZN, {"MemZ2", "MemZ2KZ", "MemZ2PW"}, true},
        {"N", AcquireStoreZN, ReleaseStoreZN, {"MemN2"}, true},
        {"RB30", AcquireStoreRB, ReleaseStoreRB, {"MemRB30"}, true},
        {"RB31", AcquireStoreRB, ReleaseStoreRB, {"MemRB31"}, true},
        {"RB32", AcquireStoreRB, ReleaseStoreRB, {"MemRB32"}, true},
        {"RB33", AcquireStoreRB, ReleaseStoreRB, {"MemRB33"}, true},
        {"RB50", AcquireStoreRB, ReleaseStoreRB, {"MemRB50"}, true},
        {"RBZZ", AcquireStoreRB, ReleaseStoreRB, {"MemRBZZ"}, true},
        {"PRBN", AcquireStorePRB, ReleaseStorePRB, {"MemPRBN"}, true},
        {"PRBZ", AcquireStorePRB, ReleaseStorePRB, {"MemPRBZE", "MEmPRBZF", "MEmPRBZK", "MemPRBZP"}, true},
        {"P", AcquireStorePU, ReleaseStorePU, {"MemP2"}, true},
        {"U", AcquireStorePU, ReleaseStorePU, {"MemU2"}, true},
        {"BILJ", AcquireStoreBil, ReleaseStoreBil, {"MemBILJ"}, false},
        {"BILL", AcquireStoreBil, ReleaseStoreBil, {"MemBILL"}, false},
    };
}

// Distinct values in every field a form edits (all but the header columns, the key and JESTU);
// returns the amounts written.
Money fillRow(MemTable &t, int seed)
{
    // Field names are upper-cased before the lookup, so the case a table uses for a field name
    // does not matter.
    static const QSet<QString> header{
        QStringLiteral("IDD"),     QStringLiteral("IDSPRAW"), QStringLiteral("ID_ZQ"),
        QStringLiteral("ID_WOM"),  QStringLiteral("REGON"),   QStringLiteral("REGON_2"),
        QStringLiteral("WK"),      QStringLiteral("PK"),      QStringLiteral("GK"),
        QStringLiteral("GT"),      QStringLiteral("PT"),      QStringLiteral("ROK"),
        QStringLiteral("KWARTAL"), QStringLiteral("DAT_SKW"), QStringLiteral("JESTU")};
    Money sum;
    for (int i = 0; i < t.fieldCount(); ++i) {
        const FieldDef &f = t.fieldDef(i);
        if (header.contains(f.name.toUpper()))
            continue;
        MemField field = t.field(i);
        // e.g. seed 2, field 5 gives v = 205: a Money field gets 20705 grosze (205 * 101) and a
        // Float field 205.25, summed as 20525 grosze. Integer, date, memo and text fields are
        // written but not summed.
        const int v = seed * 100 + i;
        switch (f.type) {
        case FieldType::Money:
            field.setValue(Money::fromGrosze(v * 101));
            sum += Money::fromGrosze(v * 101);
            break;
        case FieldType::Float:
            field.setValue(v + 0.25);
            sum += Money::fromGrosze(v * 100 + 25);
            break;
        case FieldType::Integer:
            field.setValue(v % 30000);
            break;
        case FieldType::Date:
            field.setValue(QDate(2024, 1, 1).addDays(v % 300));
            break;
        case FieldType::Memo:
            field.setValue(QStringLiteral("uwaga %1").arg(v));
            break;
        default:
            // Text takes the last f.size characters of the number, or the last 8 when the size is
            // 0.
            field.setValue(QString::number(v).right(f.size > 0 ? f.size : 8));
            break;
        }
    }
    return sum;
}

// Walks the table from the first row to the end, leaving the cursor at eof; each row becomes its
// values joined by '|', with IDD and JESTU left out.
QStringList rowTexts(MemTable &t)
{
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const QString name = t.fieldDef(i).name.toUpper();
            if (name != QLatin1String("IDD") && name != QLatin1String("JESTU"))
                values << t.field(i).asString();
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

class FamilyStoreTest : public StoreTest
{
protected:
    // Each store is given back until its accessor returns null, so stores a failed test left taken
    // do not reach the next test.
    void TearDown() override
    {
        while (StoreZN())
            ReleaseStoreZN();
        while (StoreRB())
            ReleaseStoreRB();
        while (StorePRB())
            ReleaseStorePRB();
        while (StorePU())
            ReleaseStorePU();
        while (StoreBil())
            ReleaseStoreBil();
        StoreTest::TearDown();
    }
    // Opens a first version of the kind (a plan entry first for the kinds with subtypes).
    int open(TdtmSprawZq &s, const QString &kind)
    {
        // BILL uses unit 90001, which is added here, and every other kind kUnit; open() sets the
        // period before it loads the headers.
        setPeriod(QStringLiteral("4"), kind == QLatin1String("BILL") ? 90001 : kUnit);
        if (kind == QLatin1String("BILL"))
            addUnit(QStringLiteral("4"), 90001, QStringLiteral("G"), QStringLiteral("G"));
        if (IsRbOrDebtKind(kind)) {
            // The plan entry fixes DZIAL 801, ROZDZIAL 80101 and VAL3 '12'; VAL1 is '07' for debt
            // kinds and 'ABC' for the others.
            exec(QStringLiteral("INSERT INTO ZqSPRAWPLAN "
                                "(ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1,VAL3) "
                                "VALUES (%1,%2,'24','4',0,'%3','801','80101','%4','12')")
                     .arg(kUnit)
                     .arg(kWom)
                     .arg(kind, IsDebtKind(kind) ? QStringLiteral("07") : QStringLiteral("ABC")));
            EXPECT_TRUE(s.OpenPlanEntry(kind));
        }
        // Exactly one header must load; its WERSJA is set to 0 and saved before the IDSPRAW is
        // returned.
        EXPECT_EQ(s.LoadReportHeaders(kind), 1);
        // Started as an opening starts it: rows are stored only under a version 0 or later.
        MemTable &h = s.MemSprawozd();
        h.edit();
        h.fieldByName(QStringLiteral("WERSJA")).setValue(0);
        h.post();
        EXPECT_TRUE(s.SaveReportHeaders());
        return h.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    }
};

} // namespace

TEST_P(FamilyStoreTest, EveryKindRoundTripsItsRows)
{
    for (const FamilyCase &c : familyCases()) {
        SCOPED_TRACE(c.kind);
        const QString kind = QString::fromLatin1(c.kind);
        ASSERT_TRUE(c.acquire());
        // Every family store is used through TdtmSprawZqRows, the type holding the shared row
        // routines and memTable().
        auto *s = static_cast<TdtmSprawZqRows *>(CurrentReportStore());
        const int id = open(*s, kind);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(s->LoadReport(kind, id));
        Money expected;
        QMap<QString, QStringList> written;
        for (const QString &name : c.tables) {
            MemTable &t = s->memTable(name);
            static const QStringList singleRow{QStringLiteral("MemZ2"),    QStringLiteral("MemN2"),
                                               QStringLiteral("MemPRBN"),  QStringLiteral("MemPRBZE"),
                                               QStringLiteral("MEmPRBZF"), QStringLiteral("MemP2"),
                                               QStringLiteral("MemU2")};
            const bool single = singleRow.contains(name);
            // Single-row tables must hold exactly one row after loading and are edited in place;
            // the others start empty and get three appended rows with seeds 1, 2 and 3.
            ASSERT_EQ(t.recordCount(), single ? 1 : 0);
            const int rows = single ? 1 : 3;
            if (single)
                t.edit();
            for (int r = 0; r < rows; ++r) {
                if (!single)
                    t.append();
                expected += fillRow(t, r + 1);
                t.post();
            }
            written.insert(name, rowTexts(t));
        }
        // The last argument true asks for the final save, whose control sum is compared next; it
        // must equal the amounts written, or zero for the balance-sheet kinds.
        ASSERT_TRUE(s->SaveReport(
            kind, id,
            PeriodKey(m_context.ID_Wom, m_context.ID_Zq, QStringLiteral("24"), QStringLiteral("4"), 0), true))
            << s->lastErrorText().toStdString();
        EXPECT_EQ(s->SumaKontrolna(), c.countsIntoControlSum ? expected : Money());
        ASSERT_TRUE(s->LoadReport(kind, id));
        for (const QString &name : c.tables) {
            MemTable &t = s->memTable(name);
            QStringList back = rowTexts(t);
            QStringList sent = written.value(name);
            // RB3x and RB50 rows take values from the plan entry, so only those values and the row
            // count are compared, not the written texts.
            if (IsRb3xKind(kind) || IsRb50Kind(kind)) {
                // The plan entry's division, chapter and symbol (or budget part) go into the rows.
                for (t.first(); !t.eof(); t.next()) {
                    if (IsRb3xKind(kind)) {
                        EXPECT_EQ(t.fieldByName(QStringLiteral("DZIAL")).asString(), QStringLiteral("801"));
                        EXPECT_EQ(t.fieldByName(QStringLiteral("RODZ")).asString(), QStringLiteral("ABC"));
                    } else {
                        EXPECT_EQ(t.fieldByName(QStringLiteral("CZESC")).asString(), QStringLiteral("ABC"));
                    }
                }
                EXPECT_EQ(back.size(), sent.size());
                continue;
            }
            // Debt kinds must carry the plan's '07' in PT and the four-digit year.
            if (IsDebtKind(kind)) {
                t.first();
                EXPECT_EQ(t.fieldByName(QStringLiteral("PT")).asString(), QStringLiteral("07"));
                EXPECT_EQ(t.fieldByName(QStringLiteral("ROK")).asString(), QStringLiteral("2024"));
            }
            // Header columns come from the unit and the period, the rest as written.
            auto tail = [](QStringList rows) {
                for (QString &r : rows)
                    r = r.section(QLatin1Char('|'), 13);
                return rows;
            };
            EXPECT_EQ(tail(back), tail(sent)) << name.toStdString();
        }
        // Each store is given back inside the loop, so none is current once every kind has run.
        EXPECT_TRUE(c.release());
    }
    EXPECT_EQ(CurrentReportStore(), nullptr);
}

TEST_P(FamilyStoreTest, RbZWithoutCreditsAndRbNWithAnEmptyTable)
{
    ASSERT_TRUE(AcquireStoreZN());
    TdtmSprawZq_ZN *s = StoreZN();
    const int z = open(*s, QStringLiteral("Z"));
    // Only a ZqZ2PW row is stored: loading must add one empty MemZ2 row and leave MemZ2KZ empty.
    exec(QStringLiteral("INSERT INTO ZqZ2PW (IDSPRAW,LP,PI) VALUES (%1,1,'A')").arg(z));
    ASSERT_TRUE(s->LoadReport(QStringLiteral("Z"), z));
    EXPECT_EQ(s->MemZ2().recordCount(), 1); // one empty row for a version without one
    EXPECT_TRUE(s->MemZ2().fieldByName(QStringLiteral("E")).isNull());
    EXPECT_EQ(s->MemZ2KZ().recordCount(), 0);
    EXPECT_EQ(s->MemZ2PW().recordCount(), 1);

    const int n = open(*s, QStringLiteral("N"));
    // After the only N row is removed, saving must still store one row with REGON filled in, a
    // null N and a control sum of zero.
    s->MemN2().emptyTable();
    ASSERT_TRUE(s->SaveReport(QStringLiteral("N"), n,
                              PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("4"), 0), true));
    EXPECT_EQ(count(QStringLiteral("ZqN2"), n), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT REGON FROM ZqN2 WHERE IDSPRAW=:ID"), n).toString(),
              QStringLiteral("123456785"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT N FROM ZqN2 WHERE IDSPRAW=:ID"), n).isNull());
    EXPECT_EQ(s->SumaKontrolna(), Money());
}

TEST_P(FamilyStoreTest, BalanceSheetRemarksAreKeptOrReplaced)
{
    ASSERT_TRUE(AcquireStoreBil());
    TdtmSprawZq_Bil *s = StoreBil();
    const int id = open(*s, QStringLiteral("BILJ"));
    exec(QStringLiteral("INSERT INTO ZqUWAGI (IDSPRAW,IDU,UWAGIA1) VALUES (%1,0,'stara')").arg(id));
    ASSERT_TRUE(s->LoadReport(QStringLiteral("BILJ"), id));
    ASSERT_EQ(s->MemUwagi().recordCount(), 1);
    EXPECT_EQ(s->MemUwagi().fieldByName(QStringLiteral("UwagiA1")).asString(), QStringLiteral("stara"));
    // Emptying the remarks table in memory and saving leaves the stored remark in place.
    s->MemUwagi().emptyTable();
    ASSERT_TRUE(s->SaveReport(QStringLiteral("BILJ"), id,
                              PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("4"), 0), true));
    EXPECT_EQ(scalar(QStringLiteral("SELECT UWAGIA1 FROM ZqUWAGI WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("stara"));
    // A new remark replaces the stored one, so one row remains, holding the new text and TYPSPR
    // BILJ.
    s->MemUwagi().append();
    s->MemUwagi().fieldByName(QStringLiteral("UwagiA1")).setValue(QStringLiteral("nowa"));
    s->MemUwagi().post();
    ASSERT_TRUE(s->SaveReport(QStringLiteral("BILJ"), id,
                              PeriodKey(kWom, kUnit, QStringLiteral("24"), QStringLiteral("4"), 0), true));
    EXPECT_EQ(count(QStringLiteral("ZqUWAGI"), id), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT UWAGIA1 FROM ZqUWAGI WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("nowa"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYPSPR FROM ZqUWAGI WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("BILJ"));
    EXPECT_EQ(s->SumaKontrolna(), Money());
}

TEST_P(FamilyStoreTest, DuplicateRb50RowIsRefusedWithTheMessage)
{
    ASSERT_TRUE(AcquireStoreRB());
    TdtmSprawZq_RB *s = StoreRB();
    const int id = open(*s, QStringLiteral("RB50"));
    ASSERT_TRUE(s->LoadReport(QStringLiteral("RB50"), id));
    // Duplicate mode 1 is required for posting to refuse a repeated classification.
    ASSERT_EQ(s->DuplicateMode(), 1);
    MemTable &t = s->MemRB50();
    for (int i = 0; i < 2; ++i) {
        t.append();
        for (const char *f : {"DZIAL", "ROZDZIAL", "PAR", "STATUS", "SYMBOL", "KODN"})
            t.fieldByName(QString::fromLatin1(f)).setValue(f);
        if (i == 0) {
            t.post();
        } else {
            clearMessages();
            // The second post must throw OperationAborted and show only kDuplicateClassification;
            // cancel then drops the refused row, leaving one.
            EXPECT_THROW(t.post(), OperationAborted);
            EXPECT_EQ(messages(), QStringList{kDuplicateClassification});
            t.cancel();
        }
    }
    EXPECT_EQ(t.recordCount(), 1);
}

// A plain test run once: the three stores are taken in turn, and the last one taken (Bil) is the
// current store.
TEST(FamilyStores, SourceOfKindNamesTheDataSource)
{
    ASSERT_TRUE(AcquireStoreRB());
    EXPECT_EQ(StoreRB()->SourceOfKind(QStringLiteral("RB50")), &StoreRB()->MemRB50());
    ASSERT_TRUE(AcquireStorePRB());
    EXPECT_EQ(StorePRB()->SourceOfKind(QStringLiteral("PRBZ")), &StorePRB()->MemPRBZE());
    ASSERT_TRUE(AcquireStoreBil());
    EXPECT_EQ(StoreBil()->SourceOfKind(QStringLiteral("BILJ")), nullptr);
    EXPECT_EQ(CurrentReportStore(), StoreBil());
    ReleaseStoreBil();
    EXPECT_EQ(CurrentReportStore(), nullptr); // cleared, not pointed back at another store
    ReleaseStorePRB();
    ReleaseStoreRB();
}

TEST_P(FamilyStoreTest, PartNamesOfPlanEntries)
{
    // open() writes VAL3 '12' on the plan entry, the CZB_ID of the part inserted here.
    exec(QStringLiteral("DELETE FROM S_CZESCIB")); // the test's own part in place of the shipped ones
    exec(QStringLiteral("INSERT INTO S_CZESCIB (CZB_ID,CZESCBUDZET,NAZWA) VALUES (12,'85','Województwa')"));
    ASSERT_TRUE(AcquireStoreRB());
    TdtmSprawZq_RB *s = StoreRB();
    open(*s, QStringLiteral("RB50"));
    MemTable &plan = s->rxqrZqSprawPlan();
    EXPECT_TRUE(plan.fieldByName(QStringLiteral("CZBNazwa")).isNull());
    // The part name is null until part names are turned on; once they are, it reads as the part
    // code and its name, "85 Województwa".
    s->EnablePartNames();
    EXPECT_EQ(plan.fieldByName(QStringLiteral("CZBNazwa")).asString(), QStringLiteral("85 Województwa"));
    s->DisablePartNames();
    EXPECT_FALSE(s->PartNamesEnabled());
}

PELLAR_ON_BOTH_BACKENDS(FamilyStoreTest);
