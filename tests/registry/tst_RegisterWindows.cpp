// The windows driven as an operator would: the first period of a fresh database, then a unit
// added, corrected, transformed and liquidated in the register window, and its list printed.

#include "common/ui/DateEdit.h"
#include "common/ui/WizardNotebook.h"
#include "platform/report/ReportRenderer.h"
#include "registry/NewPeriod.h"
#include "registry/UnitWizard.h"
#include "registry/dmWykazZq.h"
#include "registry/ui/NewPeriodWizard.h"
#include "registry/ui/RegisterWindow.h"
#include "registry/ui/UnitWizardDialog.h"
#include "registry/ui/ClassificationEditor.h"
#include "registry/ui/GroupWindows.h"
#include "support/DateTyping.h"

#include "RegistryFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QLabel>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <functional>

using namespace pellar;
using namespace pellar::test;

namespace {

// Runs the step on the modal window that the next exec() opens.
void onNextModal(const std::function<void(QWidget *)> &step)
{
    QTimer::singleShot(0, [step] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            onNextModal(step); // not shown yet
            return;
        }
        step(w);
    });
}

// Fills the unit wizard and clicks through both pages.
void fillUnitWizard(const QVariantMap &values, const QDate &end = {})
{
    onNextModal([values, end](QWidget *w) {
        auto *wizard = qobject_cast<TfrmWizDodajZq *>(w);
        ASSERT_NE(wizard, nullptr);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            wizard->edit(it.key())->setText(it.value().toString());
        if (end.isValid())
            wizard->dkon->setDate(end);
        wizard->btnNext->click(); // to the additional page
        wizard->btnNext->click(); // "Zakończ"
    });
}

using RegisterWindowsTest = RegistryTest;

TEST_P(RegisterWindowsTest, FirstPeriodThenAUnitAddedCorrectedTransformedAndLiquidated)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);

    // Start-up on a fresh database reaches the new-period wizard.
    ASSERT_FALSE(dtmMainZq().period().HasOpenedPeriod());
    onNextModal([this](QWidget *w) {
        auto *wizard = qobject_cast<TfrmNowyOkres *>(w);
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->eRok->value(), 2003);
        EXPECT_EQ(wizard->cOkres->currentText(), QStringLiteral("01 Styczeń"));
        EXPECT_TRUE(wizard->ChkPrzepiszPlan->isHidden());
        // A year out of range is refused and kept as typed, not changed.
        wizard->eRok->setValue(1899);
        wizard->btnNext->click();
        EXPECT_EQ(wizard->wzrdNowyOkres->PageIndex(), 0);
        EXPECT_EQ(wizard->eRok->value(), 1899);
        EXPECT_TRUE(wizard->btnBack->isHidden()); // still the first page
        EXPECT_EQ(wizard->gridOkresy->rowCount(), 0);
        if (!qEnvironmentVariableIsEmpty("PELLAR_SHOT"))
            wizard->grab().save(qEnvironmentVariable("PELLAR_SHOT"));
        EXPECT_EQ(m_dialogs->texts(),
                  QStringList{QStringLiteral("Rok okresu sprawozdawczego musi mieścić się w przedziale od 2001 do 2080.")});
        m_dialogs->clear();
        wizard->eRok->setValue(2004);
        wizard->cOkres->setCurrentIndex(0); // I kwartał
        wizard->chkPlanRb->setChecked(false); // the plan of reports is left for later
        wizard->btnNext->click();
        wizard->btnNext->click();
    });
    ASSERT_TRUE(OpenNewPeriodWizard(true));
    EXPECT_EQ(text(QStringLiteral("select OPZAM from OKRESD")), QStringLiteral("1000"));
    EXPECT_EQ(dtmMainZq().MemMain().fieldByName(QStringLiteral("OKRES")).asString(), QStringLiteral("1"));

    grant(kRightDeleteReports);
    onNextModal([this](QWidget *w) {
        auto *window = qobject_cast<TfrmZarzadzZq *>(w);
        ASSERT_NE(window, nullptr);

        fillUnitWizard({{QStringLiteral("URZAD"), QStringLiteral("Szkoła Podstawowa nr 1")},
                        {QStringLiteral("REGON"), QStringLiteral("130000002")},
                        {QStringLiteral("MIEJSC"), QStringLiteral("Wieliczka")}});
        window->btnDodajJednostke->click();
        EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq=1")), QStringLiteral("Szkoła Podstawowa nr 1"));

        // A date past the register's open end is refused with a message, and the field keeps it.
        onNextModal([this](QWidget *w2) {
            auto *wizard = qobject_cast<TfrmWizDodajZq *>(w2);
            ASSERT_NE(wizard, nullptr);
            wizard->dkon->setDate(QDate(2090, 1, 1));
            wizard->btnNext->click();
            EXPECT_EQ(wizard->dkon->date(), QDate(2090, 1, 1));
            EXPECT_EQ(m_dialogs->texts(), QStringList{QStringLiteral(
                                              "Data okresu obowiązywania wpisu nie może być późniejsza niż 2080-12-31.")});
            m_dialogs->clear();
            wizard->btnCancel->click();
        });
        window->btnZmienDaneJednostki->click();

        fillUnitWizard({{QStringLiteral("URZAD"), QStringLiteral("Szkoła Podstawowa im. Kopernika")}});
        window->btnZmienDaneJednostki->click();
        EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq=1")),
                  QStringLiteral("Szkoła Podstawowa im. Kopernika"));

        // Liquidation proposes the end of the last quarter opened.
        onNextModal([](QWidget *w2) {
            auto *wizard = qobject_cast<TfrmWizDodajZq *>(w2);
            ASSERT_NE(wizard, nullptr);
            EXPECT_EQ(wizard->dkon->date(), QDate(2004, 3, 31));
            EXPECT_TRUE(wizard->edit(QStringLiteral("URZAD"))->isReadOnly());
            wizard->btnNext->click();
            wizard->btnNext->click();
        });
        window->btnLikwidacja->click();
        EXPECT_EQ(text(QStringLiteral("select DKON from ZqDOP where ID_Zq=1")).left(10), QStringLiteral("2004-03-31"));

        fillUnitWizard({{QStringLiteral("URZAD"), QStringLiteral("Zespół Szkół w Wieliczce")}}, QDate(2080, 12, 31));
        window->btnWpisPoprawkowy->click();
        EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq=1 and HISTORIA=1")),
                  QStringLiteral("Zespół Szkół w Wieliczce"));
        EXPECT_EQ(text(QStringLiteral("select DPOCZ from ZqDOP where ID_Zq=1 and HISTORIA=1")).left(10),
                  QStringLiteral("2004-04-01"));

        // A wizard closed by its window's own button leaves no row behind.
        onNextModal([](QWidget *w2) { w2->close(); });
        window->btnDodajJednostke->click();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP")), 2);

        TdtmWykazZq list;
        ASSERT_TRUE(list.isReady());
        ASSERT_TRUE(list.frReport().prepare()) << list.frReport().errorString().toStdString();
        EXPECT_GE(list.frReport().preparedReport().pages.size(), 1);
        if (!qEnvironmentVariableIsEmpty("PELLAR_PDF")) {
            QString error;
            ReportRenderer::writePdf(list.frReport().preparedReport(), qEnvironmentVariable("PELLAR_PDF"), &error,
                                     QStringLiteral("Wykaz"));
        }

        window->btnZamknij->click();
    });
    ASSERT_TRUE(OpenUnitRegister());
    // Closing after the changes put the unit into the units served of the first quarter.
    EXPECT_EQ(text(QStringLiteral("select NAZWA from ZqOBS where ID_Zq=1 and ROK='04' and OKRES='1'")),
              QStringLiteral("Szkoła Podstawowa im. Kopernika"));
    EXPECT_GT(scalar(QStringLiteral("select count(*) from ZqSPRAWAKT where ID_Zq=1 and OKRES='1'")), 0);
}

// A unit whose name has 252 characters: the window still fits the laptop's 1366 pixels, the name
// wraps in its place.
TEST_P(RegisterWindowsTest, ALongUnitNameKeepsTheWindowOnTheScreen)
{
    if (!m_ready)
        return;
    QString name;
    while (name.size() < 252)
        name += QStringLiteral("Zespół Obsługi Ekonomiczno-Administracyjnej Szkół ");
    name = name.left(252);
    addUnit(1, name, QStringLiteral("130000002"), QDate(2004, 1, 1));
    bool seen = false;
    onNextModal([&](QWidget *w) {
        auto *window = qobject_cast<TfrmZarzadzZq *>(w);
        ASSERT_NE(window, nullptr);
        seen = true;
        window->grid->selectRow(0);
        QApplication::processEvents();
        EXPECT_LE(window->minimumSizeHint().width(), 1366);
        EXPECT_LE(window->width(), 1366);
        window->btnZamknij->click();
    });
    OpenUnitRegister();
    EXPECT_TRUE(seen);
}

// A unit added in the register is among the period's units served as soon as the register
// closes, however it is closed, and the main window's list read anew shows it.
TEST_P(RegisterWindowsTest, AUnitAddedShowsInThePeriodsListHoweverTheRegisterCloses)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    OpenChosenPeriod(PeriodChoice{2004, 7}, false, false, false); // "04 Kwiecień"
    onNextModal([](QWidget *w) {
        auto *window = qobject_cast<TfrmZarzadzZq *>(w);
        ASSERT_NE(window, nullptr);
        fillUnitWizard({{QStringLiteral("URZAD"), QStringLiteral("Przedszkole nr 3")},
                        {QStringLiteral("REGON"), QStringLiteral("130000002")}});
        window->btnDodajJednostke->click();
        window->reject(); // Esc or the title bar's button
    });
    OpenUnitRegister();
    EXPECT_EQ(text(QStringLiteral("select NAZWA from ZqOBS where ID_Zq=1 and ROK='04' and OKRES='D'")),
              QStringLiteral("Przedszkole nr 3"));
    dtmMainZq().period().ReopenPeriodViews();
    EXPECT_TRUE(dtmMainZq().period().rxqrZqObs().locate(QStringLiteral("ID_Zq"), 1));
}

// The table of typed dates over the date fields of the register's windows: the unit wizard's and
// the group wizard's validity, the classification editor's (unlocked as its label's double click
// does). Nothing is written while they are typed.
TEST_P(RegisterWindowsTest, DateFieldsTakeTheTypedDatesTable)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false);
    const auto messages = [this] { return m_dialogs->texts(); };
    const auto clearMessages = [this] { m_dialogs->clear(); };
    const auto taken = [](DateEdit *field) { return [field] { return field->date(); }; };
    onNextModal([&](QWidget *w) {
        auto *window = qobject_cast<TfrmZarzadzZq *>(w);
        ASSERT_NE(window, nullptr);
        onNextModal([&](QWidget *w2) {
            auto *wizard = qobject_cast<TfrmWizDodajZq *>(w2);
            ASSERT_NE(wizard, nullptr);
            wizard->edit(QStringLiteral("URZAD"))->setText(QStringLiteral("Przedszkole nr 3"));
            TypeDateRows({"unit: Data od", wizard->dpocz, taken(wizard->dpocz)}, messages, clearMessages);
            TypeDateRows({"unit: Data do", wizard->dkon, taken(wizard->dkon)}, messages, clearMessages);
            wizard->btnCancel->click();
        });
        window->btnDodajJednostke->click();
        window->btnZamknij->click();
    });
    OpenUnitRegister();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP")), 0);

    onNextModal([&](QWidget *w) {
        auto *manager = qobject_cast<TfrmZarzGrpZq *>(w);
        ASSERT_NE(manager, nullptr);
        onNextModal([&](QWidget *w2) {
            auto *wizard = qobject_cast<TfrmWizAddGrpZq *>(w2);
            ASSERT_NE(wizard, nullptr);
            TypeDateRows({"group: Data od", wizard->dpocz, taken(wizard->dpocz)}, messages, clearMessages);
            wizard->btnCancel->click();
        });
        manager->btnDodajGrupe->click();
        manager->btnZamknij->click();
    });
    OpenGroupManager();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqGRUPS")), 0);

    onNextModal([&](QWidget *w) {
        auto *editor = qobject_cast<TFrmKlasyfB *>(w);
        ASSERT_NE(editor, nullptr);
        editor->pgKlasyfikacja->setCurrentIndex(TFrmKlasyfB::PageChapters);
        TFrmKlasyfB::EditPage &p = editor->page(KlasTable::Chapters);
        p.btnEdit->click();
        QMouseEvent unlock(QEvent::MouseButtonDblClick, QPointF(2, 2), editor->lblZakresDat->mapToGlobal(QPointF(2, 2)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->lblZakresDat, &unlock);
        ASSERT_FALSE(p.from->isReadOnly());
        TypeDateRows({"classification: od", p.from, taken(p.from)}, messages, clearMessages);
        TypeDateRows({"classification: do", p.to, taken(p.to)}, messages, clearMessages);
        p.btnCancel->click();
        editor->btnZamknij->click();
    });
    OpenClassificationEditor();
}

// The basic page names the unit's kind from the shipped list of kinds (a new unit is a "jednostka
// budżetowa") and stores the kind chosen; the territorial codes stand under "Kod GUS Wom".
TEST_P(RegisterWindowsTest, UnitWizardOffersTheKindsOfUnitAndTheTerritorialCodesCaption)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false);
    ASSERT_TRUE(AcquireRegisterModule());
    {
        UnitWizard logic(*RegisterModule(), UnitWizard::AddUnit);
        ASSERT_TRUE(logic.Prepare());
        TfrmWizDodajZq wizard(logic);
        wizard.show();
        ASSERT_NE(wizard.lcRodzJedn, nullptr);
        QStringList kinds;
        for (int i = 0; i < wizard.lcRodzJedn->count(); ++i)
            kinds << wizard.lcRodzJedn->itemText(i);
        EXPECT_EQ(kinds, (QStringList{QStringLiteral("gospodarstwo pomocnicze jednostki budżetowej"),
                                      QStringLiteral("jednostka budżetowa"), QStringLiteral("zakład budżetowy")}));
        EXPECT_EQ(wizard.lcRodzJedn->currentText(), QStringLiteral("jednostka budżetowa"));
        auto *codes = wizard.findChild<QGroupBox *>(QStringLiteral("gbKodGusWom"));
        ASSERT_NE(codes, nullptr);
        EXPECT_EQ(codes->title(), QStringLiteral("Kod GUS Wom"));
        for (const char *code : {"WK", "PK", "GK", "PT", "GT"}) {
            QLineEdit *e = wizard.edit(QLatin1String(code));
            ASSERT_NE(e, nullptr) << code;
            EXPECT_TRUE(codes->isAncestorOf(e)) << code;
            EXPECT_TRUE(e->isReadOnly()) << code;
        }
        wizard.edit(QStringLiteral("URZAD"))->setText(QStringLiteral("Zakład Gospodarki Komunalnej"));
        wizard.edit(QStringLiteral("REGON"))->setText(QStringLiteral("130000002"));
        wizard.lcRodzJedn->setCurrentIndex(wizard.lcRodzJedn->findText(QStringLiteral("zakład budżetowy")));
        wizard.btnNext->click();
        wizard.btnNext->click();
        EXPECT_EQ(wizard.result(), QDialog::Accepted) << m_dialogs->texts().join('|').toStdString();
    }
    EXPECT_EQ(text(QStringLiteral("select RODZ_JEDN from ZqDOP where URZAD='Zakład Gospodarki Komunalnej'")),
              QStringLiteral("ZB"));
    ReleaseRegisterModule();
}

// A refused "Dalej" puts the cursor in the field the message is about, wherever it was.
TEST_P(RegisterWindowsTest, UnitWizardRefusalGoesToTheFieldItIsAbout)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false);
    ASSERT_TRUE(AcquireRegisterModule());
    struct Case
    {
        const char *emptied;
        QString message;
    };
    const Case cases[] = {{"URZAD", QStringLiteral("Nazwa nie może być pusta.")},
                          {"REGON", QStringLiteral("REGON nie może być pusty.")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.emptied);
        UnitWizard logic(*RegisterModule(), UnitWizard::AddUnit);
        ASSERT_TRUE(logic.Prepare());
        TfrmWizDodajZq wizard(logic);
        wizard.show();
        QApplication::setActiveWindow(&wizard);
        wizard.edit(QStringLiteral("URZAD"))->setText(QStringLiteral("Zakład Gospodarki Komunalnej"));
        wizard.edit(QStringLiteral("REGON"))->setText(QStringLiteral("130000002"));
        wizard.edit(QLatin1String(c.emptied))->clear();
        wizard.edit(QStringLiteral("REGON_2"))->setFocus(Qt::OtherFocusReason);
        m_dialogs->clear();
        wizard.btnNext->click();
        EXPECT_EQ(m_dialogs->texts(), QStringList{c.message});
        EXPECT_EQ(wizard.Wizard->PageIndex(), 0);
        EXPECT_EQ(QApplication::focusWidget(), wizard.edit(QLatin1String(c.emptied)));
        wizard.reject();
    }
    ReleaseRegisterModule();
}

// The first page lists the periods this program opened, read-only, as the demo opens them: IV
// kwartał 2003, then I and II kwartał 2004; a period only the sibling program opened is not
// listed. "Dalej" refused on an opened period keeps the first page without "<< Cofnij".
TEST_P(RegisterWindowsTest, NewPeriodWizardListsThePeriodsOpened)
{
    if (!m_ready)
        return;
    for (const PeriodChoice &period : {PeriodChoice{2003, 3}, PeriodChoice{2004, 0}, PeriodChoice{2004, 1}})
        OpenChosenPeriod(period, false, false, false);
    execSql(mainDatabase(), QStringLiteral("insert into OKRESD (ROK, OKRES, OKRES2, TYPOKRESU, OPOTW) "
                                           "values ('04', '3', 0, 'K', 'A')"));
    TfrmNowyOkres wizard(false);
    wizard.show();
    QTableWidget *grid = wizard.gridOkresy;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Rok"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Okres spraw."));
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r)
        rows << grid->item(r, 0)->text() + QLatin1Char(' ') + grid->item(r, 1)->text();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2003 kwart. 4"), QStringLiteral("2004 kwart. 1"),
                                 QStringLiteral("2004 kwart. 2")}));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(wizard.cOkres->currentText(), QStringLiteral("07 Lipiec"));

    wizard.eRok->setValue(2004);
    wizard.cOkres->setCurrentIndex(0); // I kwartał, opened
    m_dialogs->clear();
    wizard.btnNext->click();
    EXPECT_EQ(m_dialogs->texts(), QStringList{kPeriodAlreadyOpened});
    EXPECT_EQ(wizard.wzrdNowyOkres->PageIndex(), 0);
    EXPECT_TRUE(wizard.btnBack->isHidden());

    // Back from the summary, the keys go to "Rok:" again, not to the list above it.
    QApplication::setActiveWindow(&wizard);
    wizard.eRok->setValue(2005);
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdNowyOkres->PageIndex(), 1);
    wizard.btnBack->click();
    EXPECT_EQ(wizard.wzrdNowyOkres->PageIndex(), 0);
    EXPECT_TRUE(wizard.eRok->hasFocus())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    wizard.btnCancel->click();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from OKRESD")), 4);
}

// The unit list and the group list mark the same numbers: a bad REGON, and a REGON cd. that is
// not five characters, an empty one included.
TEST(UnitList, MarksBadRegonNumbers)
{
    MemTable t;
    t.addField(QStringLiteral("REGON"), FieldType::String, 9);
    t.addField(QStringLiteral("REGON_2"), FieldType::String, 5);
    t.open();
    struct Case
    {
        const char *regon, *regon2;
        bool r1, r2;
    };
    const Case cases[] = {{"130000002", "00011", false, false}, {"130000003", "00011", true, false},
                          {"130000002", "", false, true},       {"130000002", "     ", false, true},
                          {"12", "123", true, true}};
    for (const Case &c : cases) {
        t.emptyTable();
        t.append();
        t.fieldByName(QStringLiteral("REGON")).setValue(QLatin1String(c.regon));
        t.fieldByName(QStringLiteral("REGON_2")).setValue(QLatin1String(c.regon2));
        t.post();
        QVariant r1, r2, other;
        UnitListVariable(t, QStringLiteral("r1"), r1);
        UnitListVariable(t, QStringLiteral("r2"), r2);
        UnitListVariable(t, QStringLiteral("URZAD"), other);
        EXPECT_EQ(r1.isValid(), c.r1) << c.regon;
        EXPECT_EQ(r2.isValid(), c.r2) << c.regon2;
        EXPECT_FALSE(other.isValid());
        // The group list's member rows.
        EXPECT_EQ(RegonListMark(QStringLiteral("r2"), QLatin1String(c.regon), QLatin1String(c.regon2)).isValid(),
                  c.r2)
            << c.regon2;
    }
}

PELLAR_ON_BOTH_BACKENDS(RegisterWindowsTest);

} // namespace
