// The error list: what it shows of each error row, which kinds get the classification panel and
// the jump, the printout's title, and the approval it can cancel.

#include "core/ReportFormFixture.h"

#include "core/ui/BledyZq.h"
#include "core/ErrorPosition.h"
#include "core/ui/InputControls.h"
#include "core/ui/ZatwWizZq.h"
#include "platform/report/PreparedReport.h"
#include "shell/AppConfig.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace pellar;
using namespace pellar::test;

namespace {

// Fixture over ReportFormTest. The macro at the end of the namespace runs every test on both back
// ends.
class ErrorListTest : public ReportFormTest
{
protected:
    // Inserts one ZqBLEDY row for header `id` in chapter 756/75615. POLEOPIS is "Pole <pole>",
    // LEWA is -100000, PRAWA is 0 and OPIS is 'opis'. The arguments are spliced straight into the
    // SQL text, so they must contain no single quote.
    void addError(int id, const char *pole, const char *par, const char *status, const char *op)
    {
        exec(QStringLiteral("INSERT INTO ZqBLEDY "
                            "(IDSPRAW,POLE,POLEOPIS,DZIAL,ROZDZIAL,PAR,STATUS,OPERATOR,LEWA,PRAWA,OPIS) "
                            "VALUES (%1,'%2','Pole %2','756','75615','%3','%4','%5',-100000,0,'opis')")
                 .arg(id)
                 .arg(QString::fromLatin1(pole), QString::fromLatin1(par), QString::fromLatin1(status),
                      QString::fromLatin1(op)));
    }
};

// The first row stands for the chapter sum with the "!" operator and no paragraph; the second is
// an ordinary R1 check at paragraph 0310. The jump and the comparison must follow whichever row is
// current.
TEST_P(ErrorListTest, JumpIsOffForChapterSumRowsAndTheComparisonForNoCondition)
{
    openIncome();
    const int id = headerId();
    // POLE "PAR" with STATUS "1" and operator "!" is the chapter-sum row. The sort by POLE puts it
    // before "R1".
    addError(id, "PAR", "", "1", "!");
    addError(id, "R1", "0310", "", ">=");
    TFrmBledyZq list(QStringLiteral("D"));
    list.show();
    ASSERT_EQ(list.errorCount(), 2);
    list.setCurrentError(0); // ordered by POLE: the sum row's PAR first
    EXPECT_FALSE(list.BtnSkocz()->isEnabled());
    // The "!" row has no condition to compare, so the panel holding the left and right amounts
    // stays hidden.
    EXPECT_FALSE(list.ComparisonPanel()->isVisibleTo(&list));
    list.setCurrentError(1);
    EXPECT_TRUE(list.BtnSkocz()->isEnabled());
    EXPECT_TRUE(list.ComparisonPanel()->isVisibleTo(&list));
    // The comparison as the check made it, a round amount as exact as any other.
    const auto shown = [&](const char *name) {
        auto *edit = list.findChild<QLineEdit *>(QLatin1String(name));
        return edit ? edit->text() : QStringLiteral("<none>");
    };
    // LEWA -100000 and PRAWA 0 are shown with a space as thousands separator and two decimals
    // after a comma. The whole amount keeps its ",00", and the operator ">=" appears verbatim
    // between them.
    EXPECT_EQ(shown("EdLewa") + u' ' + shown("EdOperator") + u' ' + shown("EdPrawa"),
              QStringLiteral("-100 000,00 >= 0,00"));
    EXPECT_TRUE(list.PanelKlas()->isVisibleTo(&list));
    EXPECT_TRUE(list.TitleLabel()->text().endsWith(QStringLiteral("Lista błędów")));
    QVariant title;
    // The title comes from the report variable callback. It must carry the reporting period, then
    // a CRLF, then the unit line.
    list.reportVariable(QStringLiteral("tytul"), title);
    EXPECT_TRUE(
        title.toString().contains(QStringLiteral(" za 1 kwartał 2024 roku.\r\nRaport błędów dla Wom Liszki")))
        << title.toString().toStdString();
    // The printout lists both rows under that title.
    struct KeepFolder
    {
        QString kept = appConfig().PathFrm;
        ~KeepFolder() { appConfig().PathFrm = kept; }
    } keepFolder;
    appConfig().PathFrm = QStringLiteral(PELLAR_DATA_DIR "/templates");
    // The template is looked up in the folder set just above. Preparing it runs the report, which
    // asks the list for "tytul" and the row fields.
    ASSERT_TRUE(LoadReportTemplate(list.frReport1(), QStringLiteral("zq_frErr.frf")));
    ASSERT_TRUE(list.frReport1().prepare()) << list.frReport1().errorString().toStdString();
    const PreparedReport &printed = list.frReport1().preparedReport();
    ASSERT_FALSE(printed.textsOf(QStringLiteral("tytul")).isEmpty());
    EXPECT_TRUE(
        printed.textsOf(QStringLiteral("tytul")).first().contains(QStringLiteral("Raport błędów dla Wom")));
    // One "poleopis" text per inserted error row, so exactly two.
    EXPECT_EQ(printed.textsOf(QStringLiteral("poleopis")).size(), 2);
    QVariant poczta;
    list.reportVariable(QStringLiteral("poczta"), poczta);
    // With no mail data the variable is a single space, not empty.
    EXPECT_EQ(poczta.toString(), QStringLiteral(" "));
}

// Expected visibility of the classification panel and of the jump button for one report kind.
struct PanelCase
{
    const char *kind;
    bool panel, jump;
};

TEST_P(ErrorListTest, ClassificationPanelByKind)
{
    openIncome();
    // D and W get both. RB30 and RB50 get the panel but no jump, and Z gets neither.
    const QList<PanelCase> cases{{"D", true, true},
                                 {"W", true, true},
                                 {"RB30", true, false},
                                 {"RB50", true, false},
                                 {"Z", false, false}};
    for (const PanelCase &c : cases) {
        SCOPED_TRACE(c.kind);
        // No error rows are inserted here; only the widgets' visibility for the kind is checked.
        TFrmBledyZq list(QString::fromLatin1(c.kind));
        list.show();
        EXPECT_EQ(list.PanelKlas()->isVisibleTo(&list), c.panel);
        EXPECT_EQ(list.BtnSkocz()->isVisibleTo(&list), c.jump);
    }
}

// The printout names the local-government unit by its name: a county, a city with county rights, a
// province and a union have no commune name.
TEST_P(ErrorListTest, PrintoutTitleNamesEveryKindOfLocalGovernmentUnit)
{
    openIncome();
    const QStringList names{QStringLiteral("Liszki"), QStringLiteral("Powiat krakowski"),
                            QStringLiteral("Miasto Kraków"), QStringLiteral("Województwo Małopolskie"),
                            QStringLiteral("Związek Gmin Dorzecza Wisły")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // The first name is the commune, so only it gets Gmina. The county, city, province and
        // union cases leave Gmina empty and set only WomNazwa.
        setPrintUnitSource([&] {
            PrintUnitData d;
            d.Gmina = name == names.first() ? name : QString();
            d.WomNazwa = name;
            return d;
        });
        TFrmBledyZq list(QStringLiteral("D"));
        QVariant title;
        list.reportVariable(QStringLiteral("tytul"), title);
        // Whether or not Gmina is set, the title must end with the unit line built from WomNazwa.
        EXPECT_TRUE(title.toString().endsWith(QStringLiteral(".\r\nRaport błędów dla Wom ") + name))
            << title.toString().toStdString();
    }
}

TEST_P(ErrorListTest, CancellingFromTheListEndsTheApproval)
{
    openIncome();
    const int id = headerId();
    addError(id, "R1", "0310", "", ">=");
    bool cancelVisible = false;
    int result = -1;
    // The wizard is up; the operator opens the list from it and cancels the approval there.
    QTimer::singleShot(0, [&] {
        TfrmZatwWizZq *wizard = ActiveApprovalWizard();
        ASSERT_NE(wizard, nullptr);
        QTimer::singleShot(0, [&] {
            auto *list = qobject_cast<TFrmBledyZq *>(QApplication::activeModalWidget());
            ASSERT_NE(list, nullptr);
            cancelVisible = list->BtnAnulujZatw()->isVisible();
            list->BtnAnulujZatw()->click();
        });
        ShowErrorList(QStringLiteral("D"), 0);
        result = wizard->result();
    });
    QDateTime chosen;
    // Cancelling makes RunApprovalWizard return false.
    EXPECT_FALSE(RunApprovalWizard(QStringLiteral("start"), QDateTime(QDate(2024, 4, 5), QTime()), &chosen));
    EXPECT_TRUE(cancelVisible);
    // The wizard itself ended as Rejected, so cancelling in the list closed the approval rather
    // than just the list.
    EXPECT_EQ(result, int(QDialog::Rejected));
}

// Rb-28S: −12,34 typed in R4 of 801/80104/4300, then "Weryfikacja". The position's error names
// R4 and "Skocz do pozycji" lights R4 of that row; the chapter sum's error cannot be jumped to.
// The comparison shows the largest amount whole.
TEST_P(ErrorListTest, ANegativeAmountJumpsToItsOwnColumnAndNeverFromTheChapterSum)
{
    TdtmSprawZq &s = openReport(QStringLiteral("W"));
    const int id = headerId();
    // The position row has PAR 430 and PAR4 0. The STATUS 1 row is the chapter sum, and its R4 of
    // -12.34 is written straight into the table.
    exec(QStringLiteral("INSERT INTO ZqW2 (IDSPRAW,DZIAL,ROZDZIAL,STATUS,PAR,PAR4,R1,R4) VALUES "
                        "(%1,'801','80104','0','430','0',7000,0)")
             .arg(id));
    exec(QStringLiteral("INSERT INTO ZqW2 (IDSPRAW,DZIAL,ROZDZIAL,STATUS,PAR,R1,R4) VALUES "
                        "(%1,'801','80104','1','',7000,-12.34)")
             .arg(id));
    // Reloads so the in-memory W2 table holds both inserted rows before the edit.
    ASSERT_TRUE(s.LoadCurrentReport(QStringLiteral("W")));
    MemTable &rows = StoreDW()->MemW2();
    ASSERT_TRUE(LocateErrorPosition(rows, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80104"),
                                    QStringLiteral("4300")));
    rows.edit();
    // -1234 grosze is -12,34, typed into R4 of the located position row.
    rows.fieldByName(QStringLiteral("R4")).setValue(Money::fromGrosze(-1234));
    rows.post();
    ASSERT_TRUE(s.SaveCurrentReportWithHeaders(QStringLiteral("W"), false));
    EXPECT_NE(VerifyReportOutcome(), VerifyOutcome::NotChecked);

    QString lit;
    // Records the field name a jump highlights. Untarget removes the hook when the test leaves,
    // even after a failed ASSERT.
    setErrorFieldTarget(QStringLiteral("W"), [&](const QString &field) { lit = field; });
    struct Untarget
    {
        ~Untarget() { setErrorFieldTarget(QStringLiteral("W"), {}); }
    } untarget;
    TFrmBledyZq list(QStringLiteral("W"));
    list.show();
    int position = -1, sum = -1;
    // Scans every error row for the W_UJEMNE check. STATUS "1" marks the chapter-sum error and any
    // other status the position's error; a later match overwrites an earlier one.
    for (int r = 0; r < list.errorCount(); ++r) {
        list.setCurrentError(r);
        if (list.errorValue(QStringLiteral("FUNKCJA")).toString().trimmed() != QLatin1String("W_UJEMNE"))
            continue;
        (list.errorValue(QStringLiteral("STATUS")).toString() == QLatin1String("1") ? sum : position) = r;
    }
    ASSERT_GE(position, 0);
    ASSERT_GE(sum, 0);
    list.setCurrentError(sum);
    EXPECT_FALSE(list.BtnSkocz()->isEnabled());
    list.setCurrentError(position);
    EXPECT_TRUE(list.BtnSkocz()->isEnabled());
    EXPECT_TRUE(list.errorValue(QStringLiteral("OPIS")).toString().endsWith(QStringLiteral("Kolumna: R4")));
    // Feeds the current error's chapter, section, paragraph and field to the jump, as the button
    // would.
    ASSERT_TRUE(GoToErrorField(QStringLiteral("W"), list.errorValue(QStringLiteral("DZIAL")).toString(),
                               list.errorValue(QStringLiteral("ROZDZIAL")).toString(),
                               list.errorValue(QStringLiteral("PAR")).toString(),
                               list.errorValue(QStringLiteral("POLE")).toString()));
    EXPECT_EQ(lit, QStringLiteral("R4"));
    // The jump moved the W2 cursor to the position row stored with PAR 430.
    EXPECT_EQ(rows.fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("430"));

    // The largest amount shows whole in the comparison.
    exec(QStringLiteral("UPDATE ZqBLEDY SET LEWA=-999999999999.99 WHERE IDSPRAW=%1").arg(id));
    TFrmBledyZq large(QStringLiteral("W"));
    large.show();
    large.setCurrentError(0);
    auto *lewa = large.findChild<QLineEdit *>(QStringLiteral("EdLewa"));
    ASSERT_NE(lewa, nullptr);
    EXPECT_EQ(lewa->text(), QStringLiteral("-999 999 999 999,99"));
    // The widest value must be neither cut nor wider than the edit's text area.
    EXPECT_FALSE(AmountFieldCut(lewa));
    EXPECT_LE(lewa->fontMetrics().horizontalAdvance(lewa->text()), FieldTextRoom(lewa));
}

PELLAR_ON_BOTH_BACKENDS(ErrorListTest);

} // namespace
