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

// A name or a contact person the exchange files cannot carry (Windows-1250 lacks a character of
// it) is refused where it is typed: the message names the field and the character, the wizard
// stays on the page and nothing of it is stored; text the code page holds passes.
TEST_P(WizardsTest, TheUnitWizardRefusesTextTheExchangeFilesCannotCarry)
{
    if (!m_ready)
        return;
    ASSERT_TRUE(AcquireRegisterModule());
    struct Case
    {
        const char *field;
        const char *caption;
        int page;
        QString text;
        QString lacking;
    };
    const Case cases[] = {
        {"URZAD", "Nazwa jednostki", 0, QStringLiteral("Szkoła im. Łesi Ukrainki (Леся)"), QStringLiteral("Л")},
        {"KONTAKT", "Osoba do kontaktu", 1, QStringLiteral("José Peña"), QStringLiteral("ñ")},
        {"ULICA", "Ulica i nr", 1, QStringLiteral("Żwirki i Wigury 3 \U0001F3EB"), QStringLiteral("\U0001F3EB")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        UnitWizard logic(*RegisterModule(), UnitWizard::AddUnit);
        ASSERT_TRUE(logic.Prepare());
        TfrmWizDodajZq wizard(logic);
        wizard.show();
        ++n;
        wizard.edit(QStringLiteral("URZAD"))->setText(c.page == 0 ? c.text : QStringLiteral("Przedszkole nr %1").arg(n));
        wizard.edit(QStringLiteral("REGON"))->setText(QStringLiteral("130000002"));
        wizard.edit(QStringLiteral("REGON_2"))->setText(QStringLiteral("%1").arg(90 + n, 5, 10, QLatin1Char('0')));
        wizard.dpocz->setDate(QDate(2004, 1, 1));
        wizard.dkon->setDate(QDate(2004, 12, 31));
        m_dialogs->clear();
        wizard.btnNext->click();
        if (c.page == 1) {
            ASSERT_EQ(wizard.Wizard->PageIndex(), 1) << m_dialogs->texts().join('|').toStdString();
            m_dialogs->clear();
            wizard.edit(QLatin1String(c.field))->setText(c.text);
            wizard.btnNext->click(); // the finish
        }
        EXPECT_EQ(m_dialogs->texts(),
                  QStringList{QStringLiteral("Pole \"%1\" zawiera znak \"%2\", którego nie można zapisać w plikach "
                                             "wymiany danych (kodowanie Windows-1250). Popraw tekst pola.")
                                  .arg(QString::fromUtf8(c.caption), c.lacking)});
        EXPECT_EQ(wizard.Wizard->PageIndex(), c.page);
        EXPECT_TRUE(wizard.isVisible());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where %1 like :TEXT").arg(QLatin1String(c.field)),
                         {{QStringLiteral("TEXT"), QStringLiteral("%") + c.lacking + QStringLiteral("%")}}),
                  0);

        // Mended, the same wizard goes on.
        wizard.edit(QLatin1String(c.field))->setText(c.page == 0 ? QStringLiteral("Szkoła im. Łesi Ukrainki")
                                                                 : QStringLiteral("Józef Żółć"));
        m_dialogs->clear();
        wizard.btnNext->click();
        if (c.page == 0) {
            EXPECT_EQ(wizard.Wizard->PageIndex(), 1) << m_dialogs->texts().join('|').toStdString();
            wizard.reject();
        } else {
            EXPECT_EQ(wizard.result(), int(QDialog::Accepted)) << m_dialogs->texts().join('|').toStdString();
        }
    }
    ReleaseRegisterModule();
}

PELLAR_ON_BOTH_BACKENDS(WizardsTest);

} // namespace
