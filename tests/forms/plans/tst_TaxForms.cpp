// The tax forms on the offscreen platform: Rb-PDP (P) and the lost-income application (U), their
// layouts by year, key moves, the periods they are due in, saving, correction and printing.
// PELLAR_SCREENSHOT_DIR set: the windows are saved there as pictures.

#include "core/ReportFormFixture.h"
#include "forms/plans/FormTestSupport.h"

#include "core/FieldNavigation.h"
#include "core/dmSprawZq_PU.h"
#include "forms/plans/DebtPrint.h"
#include "forms/plans/TaxForms.h"
#include "forms/plans/ui/DebtReportOpen.h"
#include "forms/plans/ui/InpPZq.h"
#include "forms/plans/ui/InpUZq.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace pellar;
using namespace pellar::test;

namespace {

// Checks the tax-form layout functions directly, then drives the two dialogs through the
// TaxFormTest fixture, which the last line instantiates once per back end. The layout checks cover
// the due periods, the key moves between fields, and the field and sheet lists of each year. The
// dialog tests open a report header with setPeriod and openReport, build a form, move through it
// by keys, and check what was stored or printed. The layout comes from the context year, so
// setYear must be called before the form it is meant for is constructed.
const QString kTemplates = QStringLiteral(PELLAR_DATA_DIR "/templates");

// --- layouts and moves ----------------------------------------------------------------------------

TEST(TaxFormLayouts, DueInTheSecondAndFourthPeriodsOnly)
{
    // Only the exact strings "2" and "4" are due; "24" is refused too, so the check is not a mere
    // search for a digit.
    for (const char *okres : {"2", "4"})
        EXPECT_TRUE(IsTaxFormPeriod(QString::fromLatin1(okres))) << okres;
    for (const char *okres : {"1", "3", "", "B", "24"})
        EXPECT_FALSE(IsTaxFormPeriod(QString::fromLatin1(okres))) << okres;
}

TEST(TaxFormLayouts, TaxIncomeMovesByColumnAndYear)
{
    // Each case is a start field, a move, the layout year and the field expected; an empty result
    // means the move has nowhere to go from that field.
    struct Case
    {
        const char *from;
        TaxMove move;
        bool from2003;
        const char *to;
    } cases[] = {
        {"U1", TaxMove::Down, true, "U4"},     {"A3W", TaxMove::Down, true, "A4W"},
        {"UU5", TaxMove::Down, false, "UU6"},  {"UU8", TaxMove::Up, true, "UU7"},
        {"A2W", TaxMove::Up, true, "A1WP"},    {"U5", TaxMove::Down, false, ""},
        {"U5", TaxMove::Down, true, "U6"},     {"U6", TaxMove::Down, true, "U7"},
        {"U7", TaxMove::Down, true, ""},       {"A111W", TaxMove::Down, true, ""},
        {"A1WP", TaxMove::Up, true, ""},       {"UU111", TaxMove::Next, true, ""},
        {"A1WP", TaxMove::Previous, true, ""}, {"UU1P", TaxMove::Next, true, "A2W"},
        {"UU5", TaxMove::Next, false, "A6W"},  {"UU5", TaxMove::Next, true, "A6W"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TaxIncomeStep(QString::fromLatin1(c.from), c.move, c.from2003), QString::fromLatin1(c.to))
            << c.from << " " << int(c.move) << " " << c.from2003;
    // The 2003 layout holds two fields more than the older one, 27 against 25.
    EXPECT_EQ(TaxIncomeFields(false).size(), 25);
    EXPECT_EQ(TaxIncomeFields(true).size(), 27);
}

TEST(TaxFormLayouts, LostIncomeHasThreePartsBefore2003AndTwoFrom2003)
{
    // IsLayoutFrom2003 is false for year "02" and true for "03", which picks three sheets or two.
    const QList<LostIncomeSheet> before = LostIncomeSheets(IsLayoutFrom2003(QStringLiteral("02")));
    const QList<LostIncomeSheet> after = LostIncomeSheets(IsLayoutFrom2003(QStringLiteral("03")));
    ASSERT_EQ(before.size(), 3);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(before.at(2).title, QStringLiteral("Część III"));
    EXPECT_EQ(after.at(1).title, QStringLiteral("Część II (H I J)"));
    EXPECT_EQ(before.at(0).lines.last().field, QStringLiteral("G8"));
    EXPECT_EQ(after.at(0).lines.last().field, QStringLiteral("G9"));
    QStringList shown;
    for (const LostIncomeSheet &s : after)
        for (const LostIncomeLine &l : s.lines)
            shown << l.field;
    for (const QString &hidden : LostIncomeHiddenFrom2003())
        EXPECT_FALSE(shown.contains(hidden)) << hidden.toStdString();
    // The hidden fields never appear on a sheet, so this sum shows the 2003 sheets and the hidden
    // list together account for all 27 fields with no overlap.
    EXPECT_EQ(shown.size() + LostIncomeHiddenFrom2003().size(), 27);
}

class TaxFormTest : public ReportFormTest
{
protected:
    // The layout is chosen by the year the form is created in.
    void setYear(const char *year)
    {
        // The report context source returns a copy of m_context, so a form built after this call
        // sees the new year.
        m_context.ROK = QString::fromLatin1(year);
        // The lambda captures this, so the fixture must outlive every form that reads the context.
        setReportContextSource([this] { return m_context; });
    }
    // Prepares the debt print of the kind from the shipped templates and renders it into a PDF
    // under a temporary directory, then returns the PDF's text; the directory is removed on
    // return, after pdfText has read the file.
    QString printText(const QString &kind, const QString &file)
    {
        ReportEngine engine;
        EXPECT_TRUE(PrepareDebtPrint(engine, kind, QStringLiteral(PELLAR_DATA_DIR "/templates")));
        EXPECT_TRUE(engine.prepare()) << engine.errorString().toStdString();
        QTemporaryDir dir;
        return pdfText(engine.preparedReport(), dir.filePath(file));
    }
};

TEST_P(TaxFormTest, RefusedOutsideTheSecondAndFourthPeriods)
{
    // In period 1 the open call still reports it handled the request, but only the notice is
    // shown, nothing stays held and no header row is written.
    for (const char *kind : {"P", "U"}) {
        setPeriod(QStringLiteral("1"));
        clearMessages();
        EXPECT_TRUE(OpenDebtReportForm(QString::fromLatin1(kind), false, 0));
        EXPECT_EQ(messages(), QStringList{kNotDueInPeriod}) << kind;
        EXPECT_TRUE(nothingHeld()) << kind;
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(), 0);
    }
    // "D" is not a debt-report kind, so the debt opener returns false.
    EXPECT_FALSE(OpenDebtReportForm(QStringLiteral("D"), false, 0));
}

TEST_P(TaxFormTest, TaxIncomeKeysSavingRulesAndPrint)
{
    setPeriod(QStringLiteral("2"));
    openReport(QStringLiteral("P"));
    // The header created by openReport; the rows the form stores are looked up by this id.
    const int id = headerId();
    {
        // The form lives in a block, so it is closed and destroyed before the stored rows are
        // queried below.
        TFrmInpP2Zq form;
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(form.from2003());
        // Focus starts on A1WP, and Down then reaches A2W, as TaxIncomeStep predicts for the 2003
        // layout.
        ASSERT_EQ(nameOfFocus(), QStringLiteral("Ed_A1WP"));
        keyClicks(focused(), QStringLiteral("100"));
        keyClick(focused(), Qt::Key_Down);
        EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_A2W"));
        keyClicks(focused(), QStringLiteral("40"));
        form.field(QStringLiteral("U1"))->setFocus();
        keyClick(focused(), Qt::Key_Down);
        EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_U4"));
        // Ctrl+Right is the Next move: it goes from U4 to UU4, and from UU111, where TaxIncomeStep
        // gives no target, focus stays put.
        keyClick(focused(), Qt::Key_Right, {}, Qt::ControlModifier);
        EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_UU4"));
        form.field(QStringLiteral("UU111"))->setFocus();
        keyClick(focused(), Qt::Key_Right, {}, Qt::ControlModifier);
        EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_UU111"));
        clearMessages();
        // Enter on the last field shows the notice instead of moving on.
        enter(focused());
        EXPECT_EQ(messages(), QStringList{kLastFieldNotice});
        // A1 is not A2 + ... + A11: the rule says so when A1 is entered.
        form.BtnWeryfikujClick();
        form.field(QStringLiteral("A2W"))->setFocus();
        form.field(QStringLiteral("A1WP"))->setFocus();
        EXPECT_FALSE(form.EdBl()->text().isEmpty());
        shoot(&form, QStringLiteral("rb-pdp"));
        form.close();
    }
    // The typed 100 is stored in A1WP, while the untouched U6 and UU111 are stored as zero, not
    // NULL.
    EXPECT_EQ(scalar(QStringLiteral("SELECT A1WP FROM ZqP2 WHERE IDSPRAW=:ID"), id).toDouble(), 100.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqP2 WHERE IDSPRAW=:ID AND U6=0 AND UU111=0"), id)
                  .toInt(),
              1);
    const QString text = printText(QStringLiteral("P"), QStringLiteral("rb-pdp.pdf"));
    // Amounts print in the comma-decimal form, so a typed 100 appears as "100,00".
    for (const char *expected :
         {"Rb-PDP", "Ogółem podstawowe dochody podatkowe", "100,00", "40,00", "podatek leśny"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    // Before 2003 the middle column has no fields in A6 and A7.
    setYear("02");
    // Built after setYear("02"), this form has no U6 widget, so Down from U5 leaves focus on U5.
    TFrmInpP2Zq old;
    old.show();
    QApplication::setActiveWindow(&old);
    EXPECT_FALSE(old.from2003());
    EXPECT_EQ(old.field(QStringLiteral("U6")), nullptr);
    old.field(QStringLiteral("U5"))->setFocus();
    keyClick(focused(), Qt::Key_Down);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_U5"));
    old.close();
}

TEST_P(TaxFormTest, LostIncomeFrom2003TwoPartsZeroesHiddenColumnsInACorrection)
{
    setPeriod(QStringLiteral("4"));
    openReport(QStringLiteral("U"));
    const int id = headerId();
    TFrmInpU2Zq form;
    form.show();
    QApplication::setActiveWindow(&form);
    // The 2003 lost-income layout shows exactly two sheets.
    ASSERT_EQ(form.PCtrl()->count(), 2);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_1G"));
    // "12,5" is read as 12.50; it comes back below as 1250 grosze.
    keyClicks(focused(), QStringLiteral("12,5"));
    form.field(QStringLiteral("G9"))->setFocus();
    // Enter on G9, the last line of the first sheet, turns to sheet 1 and lands on its first
    // field, 1H.
    enter(focused());
    EXPECT_EQ(form.PCtrl()->currentIndex(), 1);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_1H"));
    form.field(QStringLiteral("J"))->setFocus();
    clearMessages();
    enter(focused());
    EXPECT_EQ(messages(), QStringList{kLastFieldNotice});
    shoot(&form, QStringLiteral("u-2003"));
    // The save stores the hidden columns K and L, and the untouched G9, as zero.
    EXPECT_TRUE(form.SaveAll().stored());
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM ZqU2 WHERE IDSPRAW=:ID AND K=0 AND L=0 AND G9=0"), id)
            .toInt(),
        1);
    // An older version carries an amount in a column this layout hides; its correction drops it.
    exec(QStringLiteral("UPDATE ZqU2 SET K=7 WHERE IDSPRAW=%1").arg(id));
    // Reloads the store so that its in-memory copy carries the K=7 written directly to the
    // database.
    StorePU()->LoadCurrentReport(QStringLiteral("U"));
    (*m_dialogs)->enqueue(Answer::No);
    // The answer No is queued for the approval's question; the assertion that follows requires a
    // closing date to be set.
    form.BtnZakonczClick();
    ASSERT_FALSE(closingDate(id).isNull());
    (*m_dialogs)->enqueue(Answer::Yes);
    // With Yes queued the correction is made, and its rows drop K, which this layout hides, while
    // G keeps 12,50.
    form.BtnKorClick();
    MemTable &u = StorePU()->MemU2();
    EXPECT_EQ(u.fieldByName(QStringLiteral("K")).asMoney(), Money());
    EXPECT_EQ(u.fieldByName(QStringLiteral("G")).asMoney(), Money::fromGrosze(1250));
    form.close();

    const QString text = printText(QStringLiteral("U"), QStringLiteral("u.pdf"));
    for (const char *expected : {"Część I (G)", "Część II (H I J)", "12,50", "G9. Wystąpienia klęski"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_P(TaxFormTest, LostIncomeBefore2003HasThreeParts)
{
    setPeriod(QStringLiteral("2"));
    openReport(QStringLiteral("U"));
    // The header is opened first and the year changed afterwards, so the form built next uses the
    // pre-2003 layout with three sheets.
    setYear("02");
    TFrmInpU2Zq form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_EQ(form.PCtrl()->count(), 3);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_G"));
    form.field(QStringLiteral("G8"))->setFocus();
    // Enter on the last field of each sheet turns to the next sheet: G8 leads to H, and H2B leads
    // to L.
    enter(focused());
    EXPECT_EQ(form.PCtrl()->currentIndex(), 1);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_H"));
    form.field(QStringLiteral("H2B"))->setFocus();
    enter(focused());
    EXPECT_EQ(form.PCtrl()->currentIndex(), 2);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_L"));
    EXPECT_EQ(form.field(QStringLiteral("G9")), nullptr);
    shoot(&form, QStringLiteral("u-2002"));
    form.close();
    // The print template of kind U is chosen by year, with a separate file for the pre-2003
    // layout.
    EXPECT_EQ(DebtTemplateFile(QStringLiteral("U"), QStringLiteral("02")), QStringLiteral("zq_frSprU_1.frf"));
    EXPECT_EQ(DebtTemplateFile(QStringLiteral("U"), QStringLiteral("03")), QStringLiteral("zq_frSprU.frf"));
}

PELLAR_ON_BOTH_BACKENDS(TaxFormTest);

} // namespace
