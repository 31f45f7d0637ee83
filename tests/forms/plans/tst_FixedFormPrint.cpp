// The print button of each fixed-layout report form (Rb-Z, Rb-N, Rb-PDP, the public-debt pair,
// Rb-U) pressed as the officer presses it, on a report with amounts typed into its fields and a
// security on the debt lists: each amount prints on its position's line, and the report's date
// above "(rok, miesiąc, dzień)".

#include "core/ReportFormFixture.h"
#include "forms/plans/FormTestSupport.h"

#include "core/ui/Adresat.h"
#include "forms/plans/ui/DebtListSheet.h"
#include "forms/plans/ui/InpN2Zq.h"
#include "forms/plans/ui/InpPRBNZq.h"
#include "forms/plans/ui/InpPRBZZq.h"
#include "forms/plans/ui/InpPZq.h"
#include "forms/plans/ui/InpUZq.h"
#include "forms/plans/ui/InpZ2Zq.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "support/PreviewText.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using namespace pellar;
using namespace pellar::test;

namespace {

class FixedFormPrintTest : public ReportFormTest
{
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        if (!m_database)
            return;
        // Rb-PDP and Rb-U are due in the second and fourth quarter only.
        setPeriod(QStringLiteral("4"));
        printFromShippedTemplates();
    }

    // Opens the report; the public-debt pair through an entry of the plan of reports.
    void open(const QString &kind, const QString &group)
    {
        if (group.isEmpty()) {
            openReport(kind);
            return;
        }
        exec(QStringLiteral(
                 "INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1,VAL3) "
                 "VALUES (%1,%2,'24','4',0,'%3','801','80101','%4','12')")
                 .arg(kUnit)
                 .arg(kWom)
                 .arg(kind, group));
        const int subtype = scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt();
        (*m_dialogs)->enqueue(Answer::Yes);
        m_opening.emplace();
        ASSERT_TRUE(m_opening->open(true, kind, subtype));
    }

};

struct Case
{
    const char *kind;
    const char *group; // the plan entry's group of the public-debt pair
    std::function<std::unique_ptr<TFrmDebtInpZq>()> make;
    QList<std::pair<const char *, const char *>> typed; // field, what is typed
    QList<QStringList> lines;                           // parts printed on one line, in order
    const char *interest = nullptr;                     // Rb-Z, PRBZ: a security, with its interest field
};

// A security of the list, its amount in whole złoty so that both forms take it.
void addSecurity(TFrmDebtInpZq &form, const char *interest)
{
    form.PCtrl()->setCurrentIndex(2);
    DebtListSheet *securities = form.list(0);
    ASSERT_NE(securities, nullptr);
    insertRowByKey(securities->grid());
    MemTable &t = securities->table();
    t.fieldByName(QLatin1String(interest)).setValue(QStringLiteral("z"));
    t.fieldByName(QStringLiteral("PWE")).setValue(QStringLiteral("PLN"));
    t.fieldByName(QStringLiteral("PDE")).setValue(QDate(2002, 9, 16));
    t.fieldByName(QStringLiteral("PDW")).setValue(QDate(2009, 9, 16));
    t.fieldByName(QStringLiteral("PWN")).setValue(Money::fromGrosze(500000000));
    ASSERT_TRUE(securities->postRow());
    form.PCtrl()->setCurrentIndex(0);
}

TEST_P(FixedFormPrintTest, ThePrintButtonPrintsTheTypedAmountsAndTheReportDate)
{
    if (!m_database)
        return;
    // The total position's amount stands beside its caption's first line; the others on it.
    const QList<Case> cases{
        {"Z", "", [] { return std::make_unique<TFrmInpZ2Zq>(); },
         {{"E", "1234567,89"}, {"E1KO", "2345,67"}, {"F2", "3456,78"}},
         {{QStringLiteral("1 234 567,89"), QStringLiteral("0,00")},
          {QStringLiteral("E1. papiery wartościowe"), QStringLiteral("0,00"), QStringLiteral("2 345,67")},
          {QStringLiteral("F1."), QStringLiteral("3 456,78"), QStringLiteral("0,00")},
          {QStringLiteral("1"), QStringLiteral("z"), QStringLiteral("5 000 000,00"), QStringLiteral("PLN"),
           QStringLiteral("2002-09-16"), QStringLiteral("2009-09-16")}},
         "PI"},
        {"N", "", [] { return std::make_unique<TFrmInpN2Zq>(); },
         {{"N", "7654321,09"}, {"N1KO", "4321,05"}},
         {{QStringLiteral("7 654 321,09"), QStringLiteral("0,00")},
          {QStringLiteral("N1. papiery wartościowe"), QStringLiteral("0,00"), QStringLiteral("4 321,05")}}},
        {"P", "", [] { return std::make_unique<TFrmInpP2Zq>(); },
         {{"A1WP", "9876,54"}, {"U1", "123,45"}, {"UU1P", "678,90"}},
         {{QStringLiteral("A1."), QStringLiteral("9 876,54"), QStringLiteral("123,45"),
           QStringLiteral("678,90")}}},
        {"PRBN", "03", [] { return std::make_unique<TfrmInpPRBNZq>(); },
         {{"N", "555666"}, {"N1KO", "4321"}},
         {{QStringLiteral("555 666"), QStringLiteral("0")},
          {QStringLiteral("N1. papiery wartościowe"), QStringLiteral("0"), QStringLiteral("4 321")}}},
        {"PRBZ", "02", [] { return std::make_unique<TfrmInpPRBZZq>(); },
         {{"E", "777888"}, {"E1KO", "2345"}},
         {{QStringLiteral("777 888"), QStringLiteral("0")},
          {QStringLiteral("E1. papiery wartościowe"), QStringLiteral("0"), QStringLiteral("2 345")},
          {QStringLiteral("1"), QStringLiteral("z"), QStringLiteral("5 000 000"), QStringLiteral("PLN"),
           QStringLiteral("2002-09-16"), QStringLiteral("2009-09-16")}},
         "PRI"},
        {"U", "", [] { return std::make_unique<TFrmInpU2Zq>(); },
         {{"G", "4444,44"}, {"G1", "12,34"}},
         {{QStringLiteral("G"), QStringLiteral("4 444,44")},
          {QStringLiteral("G1"), QStringLiteral("12,34")}}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString kind = QLatin1String(c.kind);
        open(kind, QLatin1String(c.group));
        ASSERT_TRUE(CurrentReportStore());
        // The report's date, as an approval fixes it.
        header().edit();
        header().fieldByName(QStringLiteral("DAT_SKW"))
            .setValue(QDateTime(QDate(2024, 12, 20), QTime(10, 0)));
        header().post();
        {
            std::unique_ptr<TFrmDebtInpZq> form = c.make();
            form->show();
            QApplication::setActiveWindow(form.get());
            for (const auto &[field, text] : c.typed) {
                QLineEdit *e = form->field(QLatin1String(field));
                ASSERT_NE(e, nullptr) << field;
                e->setFocus();
                e->selectAll();
                keyClicks(e, QString::fromUtf8(text));
            }
            if (c.interest)
                addSecurity(*form, c.interest);
            clearMessages();
            const QString printed =
                printedThrough(form->btnView(), dir.filePath(kind + QStringLiteral(".pdf")));
            ASSERT_FALSE(printed.isEmpty()) << messages().join(u'|').toStdString();
            for (const QStringList &parts : c.lines)
                EXPECT_FALSE(lineWith(printed, parts).isEmpty())
                    << parts.join(u' ').toStdString() << "\n" << printed.toStdString();
            // The date stands above its caption in the signature block.
            const QStringList lines = printed.split(u'\n');
            qsizetype date = -1, caption = -1;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (lines.at(i).contains(QStringLiteral("2024-12-20")))
                    date = i;
                if (lines.at(i).contains(QStringLiteral("(rok, miesiąc, dzień)")))
                    caption = i;
            }
            EXPECT_GE(date, 0) << printed.toStdString();
            EXPECT_TRUE(caption > date && caption - date <= 5) << printed.toStdString();
            form->close();
        }
        m_opening.reset();
    }
}

} // namespace

PELLAR_ON_BOTH_BACKENDS(FixedFormPrintTest);
