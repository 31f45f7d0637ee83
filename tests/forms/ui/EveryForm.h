#pragma once

// Every report form the main window opens through a unit's plan of reports, opened as the main
// window opens it (modal) and driven while it is shown; windows opened over it (a preview, the
// addressee, the label, a remark) are shut as an operator shuts them.

#include "core/ReportFormFixture.h"

#include "core/ReportServices.h"
#include "core/ui/FrmInpZq.h"
#include "forms/budget/ui/InpDWZq.h"
#include "forms/budget/ui/InpRB50Zq.h"
#include "forms/plans/ui/DebtReportOpen.h"
#include "forms/plans/ui/FrmInpBilJZq.h"
#include "forms/plans/ui/RbPlanFrame.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <initializer_list>

namespace pellar::test {

struct FormKind
{
    const char *kind;
    const char *okres;
};

// Every form the main window opens through the plan of reports of a unit.
inline const FormKind kForms[] = {
    {"D", "1"},    {"W", "1"},    {"RB50", "1"}, {"RBZZ", "1"}, {"RB30", "1"}, {"RB31", "1"}, {"RB32", "1"},
    {"RB33", "1"}, {"Z", "1"},    {"N", "1"},    {"PRBN", "1"}, {"PRBZ", "1"}, {"P", "2"},    {"U", "2"},
    {"BILJ", "4"},
};

class EveryFormTest : public ReportFormTest
{
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        if (!m_database)
            return;
        printFromShippedTemplates();
        setPlanEntryChooser([](const QString &) { return true; });
        setErrorListViewer([](const QString &, int) {});
    }
    void TearDown() override
    {
        setPlanEntryChooser({});
        setErrorListViewer({});
        ReportFormTest::TearDown();
    }

    // Balance positions of the year, one of each type given, 100 apart in their order.
    void addBalancePositions(const QString &okres, std::initializer_list<const char *> types)
    {
        int kolej = 100;
        for (const char *typ : types) {
            insertReturningKey(db(), QStringLiteral("ZqBILPOZ"), QStringLiteral("ID_BILPOZ"),
                               {{QStringLiteral("ID_Wom"), kWom},
                                {QStringLiteral("ID_Zq"), 0},
                                {QStringLiteral("ROK"), QStringLiteral("24")},
                                {QStringLiteral("OKRES"), okres},
                                {QStringLiteral("OKRES2"), 0},
                                {QStringLiteral("TYP"), QLatin1String(typ)},
                                {QStringLiteral("NAZWA"), QStringLiteral("Pozycja %1").arg(kolej)},
                                {QStringLiteral("MOZNADODAC"), QStringLiteral("N")},
                                {QStringLiteral("WIDOCZNE"), QStringLiteral("T")},
                                {QStringLiteral("KOLEJ"), kolej},
                                {QStringLiteral("PARENT"), 0},
                                {QStringLiteral("TYPSPR"), QStringLiteral("BILJ")},
                                {QStringLiteral("DPOCZ"), QDate(2000, 1, 1)},
                                {QStringLiteral("DKON"), QDate(2080, 12, 31)},
                                {QStringLiteral("STATUS"), QStringLiteral("B")},
                                {QStringLiteral("MAP"), QStringLiteral("T")}});
            kolej += 100;
        }
    }

    // The plan entry a kind needs; its subtype (0 for kinds without one).
    int addPlanEntry(const QString &kind, const QString &okres)
    {
        if (kind == u"RB50" || kind == u"RBZZ") {
            addBudgetPartPlanEntry(kind, okres);
        } else if (kind.startsWith(QLatin1String("RB3"))) {
            exec(QStringLiteral("INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1) "
                                "VALUES (%1,%2,'24','%3',0,'%4','750','75023','3')")
                     .arg(kUnit)
                     .arg(kWom)
                     .arg(okres, kind));
        } else if (kind == u"PRBN" || kind == u"PRBZ") {
            exec(QStringLiteral("INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1,VAL3) "
                                "VALUES (%1,%2,'24','%3',0,'%4','801','80101','02','12')")
                     .arg(kUnit)
                     .arg(kWom)
                     .arg(okres, kind));
        } else if (kind == u"BILJ") {
            // A small year of balance positions of the unit's voivodeship office.
            addBalancePositions(okres, {"A", "A", "P"});
            return 0;
        } else {
            return 0;
        }
        return scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt();
    }

    // The kind's report started in its period ("Tak"): the form opened, handed to `drive`, and
    // closed, which stores it; its plan entry's subtype.
    int startReport(const FormKind &f, const std::function<void(QDialog &)> &drive = {})
    {
        const QString kind = QString::fromLatin1(f.kind);
        setPeriod(QString::fromLatin1(f.okres));
        m_context.TYPWom = kind == u"RBZZ" ? QStringLiteral("Z") : QStringLiteral("G");
        const int subtype = addPlanEntry(kind, QString::fromLatin1(f.okres));
        (*m_dialogs)->enqueue(Answer::Yes);
        openAndDrive(kind, subtype, drive);
        return subtype;
    }
    int reportId(const QString &kind)
    {
        return scalar(QStringLiteral("SELECT MAX(IDSPRAW) FROM ZqSPRAWOZD WHERE TYPSPR='%1'").arg(kind)).toInt();
    }

    // Opens the kind's form as the main window does and closes it at once ("Zamknij").
    void openAndClose(const QString &kind, int subtype) { openAndDrive(kind, subtype, {}); }

    static bool isReportForm(const QWidget *w)
    {
        return qobject_cast<const TFrmInpZq *>(w) || qobject_cast<const TfrmInpDWZq *>(w);
    }

    // Opens the kind's form as the main window does, hands it to `drive` and closes it ("Zamknij").
    void openAndDrive(const QString &kind, int subtype, const std::function<void(QDialog &)> &drive)
    {
        bool closed = false;
        int tries = 0;
        QTimer closer;
        closer.setInterval(0);
        // A window the drive opens over the form is shut as an operator shuts it: the closer waits
        // inside the drive meanwhile (a timer does not fire again inside its own handler).
        QTimer dismisser;
        dismisser.setInterval(10);
        QObject::connect(&dismisser, &QTimer::timeout, [] {
            if (auto *over = qobject_cast<QDialog *>(QApplication::activeModalWidget()); over && !isReportForm(over))
                over->reject();
        });
        dismisser.start();
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget()); form && isReportForm(form)) {
                if (drive && tries == 0)
                    drive(*form);
                if (!form->isVisible()) {
                    closed = true;
                    return;
                }
                form->close();
                closed = closed || !form->isVisible();
                // A form that refuses to close is a failure, not a test that never ends.
                if (form->isVisible() && ++tries > 20)
                    form->QWidget::hide();
            }
        });
        closer.start();
        bool opened = true;
        if (kind == u"D")
            OpenInpD2(false);
        else if (kind == u"W")
            OpenInpW2(false);
        else if (kind == u"RB50" || kind == u"RBZZ")
            opened = OpenRb50ReportForm(kind, false, subtype);
        else if (kind.startsWith(QLatin1String("RB3")))
            opened = OpenPlanReportForm(kind, false, subtype);
        else if (kind == u"BILJ")
            OpenBalanceReport(false, kind);
        else
            opened = OpenDebtReportForm(kind, false, subtype);
        closer.stop();
        dismisser.stop();
        EXPECT_TRUE(opened);
        EXPECT_TRUE(closed) << "the form was shown and closed: " << messages().join(u'|').toStdString();
    }
};

} // namespace pellar::test
