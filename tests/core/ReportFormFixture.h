#pragma once

// The report of a form in work on each back end: the unit of StoreFixture.h, a fixed print unit,
// an approval wizard that answers at once, and the income report of the first quarter opened as
// a form opens it.

#include "StoreFixture.h"

#include "core/DataModule1Zq.h"
#include "core/InpZq.h"
#include "core/ReportOpen.h"
#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq_Bil.h"
#include "core/dmSprawZq_PRB.h"
#include "core/dmSprawZq_PU.h"
#include "core/dmSprawZq_RB.h"
#include "core/dmSprawZq_ZN.h"
#include "shell/AppConfig.h"

#include <optional>

namespace pellar::test {

inline const QString kIncome = QStringLiteral("D");

inline bool nothingHeld()
{
    return !dtmInpZq() && !dtmDrukZq() && !DataModule1Zq() && !StoreDW() && !StoreZN() && !StoreRB() &&
           !StorePRB() && !StorePU() && !StoreBil() && !CurrentReportStore();
}

class ReportFormTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (!m_database)
            return;
        setPrintUnitSource([] {
            PrintUnitData d;
            d.Wojewodztwo = QStringLiteral("małopolskie");
            d.Powiat = QStringLiteral("krakowski");
            d.Gmina = QStringLiteral("Liszki");
            d.WomNazwa = QStringLiteral("Liszki");
            d.REGON = QStringLiteral("123456785");
            d.REGON_2 = QStringLiteral("00001");
            d.NAZWA = QStringLiteral("Szkoła Podstawowa nr 1");
            d.GT = QStringLiteral("2");
            d.PK = QStringLiteral("06");
            d.WK = QStringLiteral("12");
            d.GK = QStringLiteral("05");
            d.year2004OrLater = true;
            return d;
        });
        setEmptyApprovalCheck([this](const QString &) { return m_emptyApprovable; });
        setApprovalWizardRunner([this](const QString &text, const QDateTime &date, QDateTime *chosen) {
            ++m_wizardRuns;
            m_wizardText = text;
            *chosen = date;
            return m_wizardAnswer;
        });
        setRuleScriptPath(QStringLiteral(PELLAR_DATA_DIR "/rules/definicjaZq.pas"));
        m_savedConfig = appConfig();
    }

    void TearDown() override
    {
        if (m_database)
            appConfig() = m_savedConfig;
        m_opening.reset();
        setPrintUnitSource({});
        setEmptyApprovalCheck({});
        setApprovalWizardRunner({});
        setRuleScriptPath({});
        StoreTest::TearDown();
    }

    // Opens a report of the context's unit as a form would, answering Yes to its start.
    TdtmSprawZq &openReport(const QString &kind)
    {
        (*m_dialogs)->enqueue(Answer::Yes);
        m_opening.emplace();
        EXPECT_TRUE(m_opening->open(true, kind, 0));
        return *CurrentReportStore();
    }
    TdtmSprawZq &openIncome() { return openReport(kIncome); }

    // Printouts from the templates the installation ships; the configuration is restored after the test.
    static void printFromShippedTemplates() { appConfig().PathFrm = QStringLiteral(PELLAR_DATA_DIR "/templates"); }

    // An Rb-50 or Rb-27ZZ entry of the plan of reports: the voivodeship's part, its code and its
    // dictionary key.
    void addBudgetPartPlanEntry(const QString &kind, const QString &okres = QStringLiteral("1"))
    {
        exec(QStringLiteral("INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,VAL1,VAL3) "
                            "SELECT %1,%2,'24','%3',0,'%4','85/12',CAST(CZB_ID AS VARCHAR(10)) FROM S_CZESCIB "
                            "WHERE CZESCBUDZET='85/12'")
                 .arg(kUnit)
                 .arg(kWom)
                 .arg(okres, kind));
    }

    MemTable &header() { return CurrentReportStore()->MemSprawozd(); }
    int headerId() { return header().fieldByName(QStringLiteral("IDSPRAW")).asInteger(); }
    QVariant closingDate(int id)
    {
        return scalar(QStringLiteral("SELECT DATAZAK FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id);
    }

    void setFirstAmount(qint64 grosze)
    {
        typeFirstAmount(grosze);
        ASSERT_TRUE(CurrentReportStore()->SaveCurrentReport(kIncome, false));
    }

    // The first income row given a code and an amount in memory, not saved.
    void typeFirstAmount(qint64 grosze)
    {
        MemTable &rows = StoreDW()->MemD2();
        rows.first();
        rows.edit();
        rows.fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("010"));
        rows.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QStringLiteral("01010"));
        rows.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("001"));
        rows.fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("0"));
        rows.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(grosze));
        rows.post();
    }

    std::optional<ReportOpening> m_opening;
    AppConfig m_savedConfig;
    bool m_emptyApprovable = true;
    bool m_wizardAnswer = true;
    int m_wizardRuns = 0;
    QString m_wizardText;
};

} // namespace pellar::test
