// The register's wizards in the one table of the wizards: the unit wizard, the group wizard, the
// paragraph-group wizard and the new-period wizard.

#include "registry/GroupWizard.h"
#include "registry/NewPeriod.h"
#include "registry/UnitWizard.h"
#include "registry/dmKlasyFb.h"
#include "registry/dmZarzGrpZq.h"
#include "registry/dmZarzadzZq.h"
#include "registry/ui/ClassificationEditor.h"
#include "registry/ui/GroupWindows.h"
#include "registry/ui/NewPeriodWizard.h"
#include "registry/ui/UnitWizardDialog.h"
#include "support/DateTyping.h"
#include "support/WizardTable.h"

#include "RegistryFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

using namespace pellar;
using namespace pellar::test;

namespace {

using WizardsTest = RegistryTest;

TEST_P(WizardsTest, EveryRegisterWizardInTheTable)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false);
    ASSERT_TRUE(AcquireRegisterModule());
    ASSERT_TRUE(AcquireGroupModule());
    auto classification = std::make_unique<TdtmKlasyFb>();
    const auto stored = [] {
        return QStringLiteral("units %1, groups %2, paragraph groups %3, periods %4")
            .arg(scalar(QStringLiteral("select count(*) from ZqDOP where TYP_Zq is null or TYP_Zq <> 'G'")))
            .arg(scalar(QStringLiteral("select count(*) from ZqDOP where TYP_Zq = 'G'")))
            .arg(scalar(QStringLiteral("select count(*) from S_GRPPAR")))
            .arg(scalar(QStringLiteral("select count(*) from OKRESD")));
    };

    // The wizards' data sides live as long as their windows; each opening makes new ones.
    auto unit = std::make_shared<std::unique_ptr<UnitWizard>>();
    auto group = std::make_shared<std::unique_ptr<GroupWizard>>();
    int unitsNamed = 0;
    int nextYear = 2005;

    QList<WizardRow> rows;
    {
        WizardRow row{"unit wizard", {}, {}, {}, {}, {}, stored, {}, 0};
        row.open = [unit]() -> std::unique_ptr<QDialog> {
            unit->reset();
            *unit = std::make_unique<UnitWizard>(*RegisterModule(), UnitWizard::AddUnit);
            EXPECT_TRUE((*unit)->Prepare());
            return std::make_unique<TfrmWizDodajZq>(**unit);
        };
        row.refuseFirstPage = [](QDialog *d) {
            static_cast<TfrmWizDodajZq *>(d)->edit(QStringLiteral("URZAD"))->clear();
        };
        row.fillPage = [&unitsNamed](QDialog *d, int page) {
            if (page != 0)
                return;
            auto *w = static_cast<TfrmWizDodajZq *>(d);
            ++unitsNamed;
            w->edit(QStringLiteral("URZAD"))->setText(QStringLiteral("Przedszkole nr %1").arg(unitsNamed));
            w->edit(QStringLiteral("REGON"))->setText(QStringLiteral("130000002"));
            w->edit(QStringLiteral("REGON_2"))
                ->setText(QStringLiteral("%1").arg(unitsNamed, 5, 10, QLatin1Char('0')));
        };
        row.dateField = [](QDialog *d) { return static_cast<TfrmWizDodajZq *>(d)->dkon; };
        rows << row;
    }
    {
        WizardRow row{"group wizard", {}, {}, {}, {}, {}, stored, {}, 0};
        row.open = [group]() -> std::unique_ptr<QDialog> {
            group->reset();
            *group = std::make_unique<GroupWizard>(*GroupModule(), GroupWizard::NewGroup);
            EXPECT_TRUE((*group)->Prepare());
            return std::make_unique<TfrmWizAddGrpZq>(**group);
        };
        row.refuseFirstPage = [](QDialog *d) { static_cast<TfrmWizAddGrpZq *>(d)->edtName->clear(); };
        row.fillPage = [](QDialog *d, int page) {
            if (page == 0)
                static_cast<TfrmWizAddGrpZq *>(d)->edtName->setText(QStringLiteral("Szkoły"));
        };
        row.enterField = [](QDialog *d, int page) -> QWidget * {
            auto *w = static_cast<TfrmWizAddGrpZq *>(d);
            return page == 0 ? static_cast<QWidget *>(w->edtName) : static_cast<QWidget *>(w->gridAvailable);
        };
        row.dateField = [](QDialog *d) { return static_cast<TfrmWizAddGrpZq *>(d)->dpocz; };
        rows << row;
    }
    {
        TdtmKlasyFb *module = classification.get();
        WizardRow row{"paragraph-group wizard", {}, {}, {}, {}, {}, stored, {}, 0};
        row.open = [module]() -> std::unique_ptr<QDialog> {
            return std::make_unique<TfrmWizGrpPar>(*module, 0);
        };
        row.refuseFirstPage = [](QDialog *d) { static_cast<TfrmWizGrpPar *>(d)->edtNazwa->clear(); };
        row.fillPage = [](QDialog *d, int page) {
            auto *w = static_cast<TfrmWizGrpPar *>(d);
            if (page == 0) {
                w->edtNazwa->setText(QStringLiteral("Płace"));
                w->cbTyp->setCurrentIndex(1);
            }
        };
        row.enterField = [](QDialog *d, int page) -> QWidget * {
            auto *w = static_cast<TfrmWizGrpPar *>(d);
            return page == 0 ? static_cast<QWidget *>(w->edtNazwa) : static_cast<QWidget *>(w->gridMemParAll);
        };
        rows << row;
    }
    {
        WizardRow row{"new-period wizard", {}, {}, {}, {}, {}, stored, {}, 0};
        row.open = []() -> std::unique_ptr<QDialog> { return std::make_unique<TfrmNowyOkres>(false); };
        row.refuseFirstPage = [](QDialog *d) { static_cast<TfrmNowyOkres *>(d)->eRok->setValue(1899); };
        row.fillPage = [&nextYear](QDialog *d, int page) {
            auto *w = static_cast<TfrmNowyOkres *>(d);
            if (page == 0) {
                w->eRok->setValue(nextYear++);
                w->cOkres->setCurrentIndex(0);
                w->chkPlanRb->setChecked(false);
            }
        };
        row.enterField = [](QDialog *d, int page) -> QWidget * {
            return page == 0 ? static_cast<QWidget *>(static_cast<TfrmNowyOkres *>(d)->eRok)
                             : d->focusWidget();
        };
        rows << row;
    }
    RunWizardTable(
        rows, [this] { return m_dialogs->texts(); }, [this] { m_dialogs->clear(); });

    unit->reset();
    group->reset();
    classification.reset();
    ReleaseGroupModule();
    ReleaseRegisterModule();
}

// The table of typed dates over the ways out: "Anuluj" (a click or Alt+A) and Esc of the group
// wizard, and "Anuluj zmiany" of the classification editor, give up whatever is typed, said
// nothing; the unit wizard's calendar writes the day picked as a typed date.
TEST_P(WizardsTest, DatesOnTheWaysOut)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false);
    ASSERT_TRUE(AcquireGroupModule());
    const auto messages = [this] { return m_dialogs->texts(); };
    const auto clearMessages = [this] { m_dialogs->clear(); };
    const auto cancels = [](const char *name, bool closes) { return DateWayOut{name, {}, false, closes}; };
    auto group = std::make_shared<std::unique_ptr<GroupWizard>>();
    DateWindowCase groupCase{
        "group wizard: Data od",
        [group]() -> std::unique_ptr<QWidget> {
            group->reset();
            *group = std::make_unique<GroupWizard>(*GroupModule(), GroupWizard::NewGroup);
            EXPECT_TRUE((*group)->Prepare());
            auto w = std::make_unique<TfrmWizAddGrpZq>(**group);
            w->show();
            return w;
        },
        [](QWidget *w) -> DateEdit * { return static_cast<TfrmWizAddGrpZq *>(w)->dpocz; },
        [] {
            return QDate::fromString(
                text(QStringLiteral("select max(DPOCZ) from ZqDOP where TYP_Zq='G'")).left(10), Qt::ISODate);
        },
        {}};
    DateWayOut esc = cancels("Esc", true);
    esc.take = [](QWidget *, DateEdit *field) { QTest::keyClick(field, Qt::Key_Escape); };
    DateWayOut click = cancels("Anuluj", true);
    click.take = [](QWidget *w, DateEdit *) {
        QTest::mouseClick(static_cast<TfrmWizAddGrpZq *>(w)->btnCancel, Qt::LeftButton);
    };
    DateWayOut mnemonic = cancels("Alt+A", true);
    mnemonic.take = [](QWidget *, DateEdit *field) { QTest::keyClick(field, Qt::Key_A, Qt::AltModifier); };
    groupCase.ways = {esc, click, mnemonic};
    TypeDateWaysOut(groupCase, messages, clearMessages);
    group->reset();
    ReleaseGroupModule();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where TYP_Zq='G'")), 0);

    auto module = std::make_unique<TdtmKlasyFb>();
    TdtmKlasyFb *klas = module.get();
    DateWindowCase classification{
        "classification editor: od",
        [klas]() -> std::unique_ptr<QWidget> {
            auto w = std::make_unique<TFrmKlasyfB>(*klas);
            w->show();
            w->pgKlasyfikacja->setCurrentIndex(TFrmKlasyfB::PageChapters);
            w->page(KlasTable::Chapters).btnEdit->click();
            w->unlockDateFields();
            return w;
        },
        [](QWidget *w) -> DateEdit * {
            return static_cast<TFrmKlasyfB *>(w)->page(KlasTable::Chapters).from;
        },
        [klas] { return klas->table(KlasTable::Chapters).fieldByName(QStringLiteral("DPOCZ")).asDate(); },
        {}};
    DateWayOut dropRow = cancels("Anuluj zmiany", false);
    dropRow.take = [](QWidget *w, DateEdit *) {
        QTest::mouseClick(static_cast<TFrmKlasyfB *>(w)->page(KlasTable::Chapters).btnCancel, Qt::LeftButton);
    };
    classification.ways = {dropRow};
    TypeDateWaysOut(classification, messages, clearMessages);

    ASSERT_TRUE(AcquireRegisterModule());
    {
        UnitWizard logic(*RegisterModule(), UnitWizard::AddUnit);
        ASSERT_TRUE(logic.Prepare());
        TfrmWizDodajZq wizard(logic);
        wizard.show();
        QApplication::setActiveWindow(&wizard);
        PickDateRows({"unit wizard: Data do", wizard.dkon, [&wizard] { return wizard.dkon->date(); }},
                     messages, clearMessages);
        wizard.reject();
    }
    ReleaseRegisterModule();
}

PELLAR_ON_BOTH_BACKENDS(WizardsTest);

} // namespace
