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

#include "shell/WizardDrafts.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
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
    // The right to modify reports is granted before the period is opened and before either module
    // is acquired.
    grant(kRightModifyReports);
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false);
    // Both modules must be held before any row opens, because the unit and group rows build their
    // data sides on RegisterModule() and GroupModule(); they are released at the end in the
    // reverse order.
    ASSERT_TRUE(AcquireRegisterModule());
    ASSERT_TRUE(AcquireGroupModule());
    // The classification module is owned here and handed to the paragraph-group row as a raw
    // pointer, so it has to outlive RunWizardTable; it is reset only after the table has run.
    auto classification = std::make_unique<TdtmKlasyFb>();
    // Builds one line of four counts: units, groups, paragraph groups and periods. A null TYP_Zq
    // needs its own test, since "<> 'G'" is not true for null and such units would drop out of the
    // first count.
    const auto stored = [] {
        return QStringLiteral("units %1, groups %2, paragraph groups %3, periods %4")
            .arg(scalar(QStringLiteral("select count(*) from ZqDOP where TYP_Zq is null or TYP_Zq <> 'G'")))
            .arg(scalar(QStringLiteral("select count(*) from ZqDOP where TYP_Zq = 'G'")))
            .arg(scalar(QStringLiteral("select count(*) from S_GRPPAR")))
            .arg(scalar(QStringLiteral("select count(*) from OKRESD")));
    };

    // The wizards' data sides live as long as their windows; each opening makes new ones.
    auto unit = std::make_shared<std::unique_ptr<UnitWizard>>();
    // The holder is a shared_ptr so that the open lambda, captured by value, can replace the
    // wizard on each opening while this function can still reset it after the table has run.
    auto group = std::make_shared<std::unique_ptr<GroupWizard>>();
    // Counted per fill, by reference, so each unit the table creates gets a name and a REGON_2 of
    // its own.
    int unitsNamed = 0;
    // Each fill of the new-period wizard's first page takes the next year (2005, then 2006 and so
    // on), so no two periods the table stores share a year.
    int nextYear = 2005;

    QList<WizardRow> rows;
    {
        // Only the row's name and the stored snapshot are set in the initializer; the callbacks
        // are assigned below as named members.
        WizardRow row{"unit wizard", {}, {}, {}, {}, {}, stored, {}, 0, {}};
        // The previous UnitWizard is destroyed before the new one is built, so within one opening
        // two data sides never stand on the module at once.
        row.open = [unit]() -> std::unique_ptr<QDialog> {
            unit->reset();
            *unit = std::make_unique<UnitWizard>(*RegisterModule(), UnitWizard::AddUnit);
            // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a lambda
            // that returns a value.
            EXPECT_TRUE((*unit)->Prepare());
            // The dialog is given a reference to the UnitWizard kept in the holder, which is why
            // the holder must outlive the dialog.
            return std::make_unique<TfrmWizDodajZq>(**unit);
        };
        // A name pasted with a character the exchange files cannot carry.
        row.refuseFirstPage = [](QDialog *d) {
            static_cast<TfrmWizDodajZq *>(d)
                ->edit(QStringLiteral("URZAD"))
                ->setText(QStringLiteral("Szkoła \U0001F600"));
        };
        // Only the first page is filled; later pages keep what the wizard put there.
        row.fillPage = [&unitsNamed](QDialog *d, int page) {
            if (page != 0)
                return;
            auto *w = static_cast<TfrmWizDodajZq *>(d);
            // Incremented before use: the first unit is "Przedszkole nr 1" with REGON_2 "00001".
            ++unitsNamed;
            w->edit(QStringLiteral("URZAD"))->setText(QStringLiteral("Przedszkole nr %1").arg(unitsNamed));
            w->edit(QStringLiteral("REGON"))->setText(QStringLiteral("130000002"));
            // Padded to five digits with zeros: 1 gives "00001", 12 gives "00012".
            w->edit(QStringLiteral("REGON_2"))
                ->setText(QStringLiteral("%1").arg(unitsNamed, 5, 10, QLatin1Char('0')));
        };
        row.dateField = [](QDialog *d) { return static_cast<TfrmWizDodajZq *>(d)->dkon; };
        rows << row;
    }
    {
        WizardRow row{"group wizard", {}, {}, {}, {}, {}, stored, {}, 0, {}};
        // Built the same way as the unit row: the previous GroupWizard goes before the new one is
        // prepared and shown.
        row.open = [group]() -> std::unique_ptr<QDialog> {
            group->reset();
            *group = std::make_unique<GroupWizard>(*GroupModule(), GroupWizard::NewGroup);
            EXPECT_TRUE((*group)->Prepare());
            return std::make_unique<TfrmWizAddGrpZq>(**group);
        };
        // Clearing the group name is what makes the first page refuse to go on.
        row.refuseFirstPage = [](QDialog *d) { static_cast<TfrmWizAddGrpZq *>(d)->edtName->clear(); };
        row.fillPage = [](QDialog *d, int page) {
            if (page == 0)
                static_cast<TfrmWizAddGrpZq *>(d)->edtName->setText(QStringLiteral("Szkoły"));
        };
        // Page 0 starts at the name; every later page starts at gridAvailable.
        row.enterField = [](QDialog *d, int page) -> QWidget * {
            auto *w = static_cast<TfrmWizAddGrpZq *>(d);
            return page == 0 ? static_cast<QWidget *>(w->edtName) : static_cast<QWidget *>(w->gridAvailable);
        };
        // The identifier is judged when it is left: one below the groups' range is refused.
        row.refuseOnLeaving = [](QDialog *d) -> QWidget * {
            auto *w = static_cast<TfrmWizAddGrpZq *>(d);
            // Focus goes to the identifier first, so that the field the table later leaves is this
            // one.
            w->edtId->setFocus(Qt::OtherFocusReason);
            // Selected first, so the typed digits replace the current identifier instead of being
            // appended to it.
            w->edtId->selectAll();
            QTest::keyClicks(w->edtId, QStringLiteral("89999"));
            // The identifier is returned as the widget whose leaving the table judges.
            return w->edtId;
        };
        row.dateField = [](QDialog *d) { return static_cast<TfrmWizAddGrpZq *>(d)->dpocz; };
        rows << row;
    }
    {
        // Captured as a raw pointer; ownership stays with classification above.
        TdtmKlasyFb *module = classification.get();
        WizardRow row{"paragraph-group wizard", {}, {}, {}, {}, {}, stored, {}, 0, {}};
        row.open = [module]() -> std::unique_ptr<QDialog> {
            return std::make_unique<TfrmWizGrpPar>(*module, 0);
        };
        // An empty name is this wizard's refused first page.
        row.refuseFirstPage = [](QDialog *d) { static_cast<TfrmWizGrpPar *>(d)->edtNazwa->clear(); };
        row.fillPage = [](QDialog *d, int page) {
            auto *w = static_cast<TfrmWizGrpPar *>(d);
            if (page == 0) {
                w->edtNazwa->setText(QStringLiteral("Płace"));
                // Besides the name, the first page has cbTyp set to its second entry.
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
        WizardRow row{"new-period wizard", {}, {}, {}, {}, {}, stored, {}, 0, {}};
        // This wizard is built with no data side, so there is nothing to reset between openings.
        row.open = []() -> std::unique_ptr<QDialog> { return std::make_unique<TfrmNowyOkres>(false); };
        row.refuseFirstPage = [](QDialog *d) { static_cast<TfrmNowyOkres *>(d)->eRok->setValue(1899); };
        row.fillPage = [&nextYear](QDialog *d, int page) {
            auto *w = static_cast<TfrmNowyOkres *>(d);
            if (page == 0) {
                // Post-increment: the year is used first and then advanced for the next opening.
                w->eRok->setValue(nextYear++);
                w->cOkres->setCurrentIndex(0);
                w->chkPlanRb->setChecked(false);
            }
        };
        // On later pages the field to start from is whatever widget already has the focus.
        row.enterField = [](QDialog *d, int page) -> QWidget * {
            return page == 0 ? static_cast<QWidget *>(static_cast<TfrmNowyOkres *>(d)->eRok)
                             : d->focusWidget();
        };
        rows << row;
    }
    // The two callbacks let the table read and empty the messages collected by m_dialogs.
    RunWizardTable(
        rows, [this] { return m_dialogs->texts(); }, [this] { m_dialogs->clear(); });

    // The data sides built on the modules are dropped before the modules are released.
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
    // If the fixture is not ready, the test returns at once and checks nothing.
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false);
    ASSERT_TRUE(AcquireGroupModule());
    const auto messages = [this] { return m_dialogs->texts(); };
    const auto clearMessages = [this] { m_dialogs->clear(); };
    // Builds a way out that carries only a name and its closes flag; each caller then assigns the
    // action to take.
    const auto cancels = [](const char *name, bool closes) { return DateWayOut{name, {}, false, closes}; };
    // Held in the same way as in the table test, so each opening replaces the previous
    // GroupWizard.
    auto group = std::make_shared<std::unique_ptr<GroupWizard>>();
    DateWindowCase groupCase{
        "group wizard: Data od",
        [group]() -> std::unique_ptr<QWidget> {
            group->reset();
            *group = std::make_unique<GroupWizard>(*GroupModule(), GroupWizard::NewGroup);
            EXPECT_TRUE((*group)->Prepare());
            auto w = std::make_unique<TfrmWizAddGrpZq>(**group);
            // Shown before it is returned, so keys and clicks sent to its widgets are delivered.
            w->show();
            return w;
        },
        [](QWidget *w) -> DateEdit * { return static_cast<TfrmWizAddGrpZq *>(w)->dpocz; },
        [] {
            // The value is read as text and cut to its first ten characters before ISO parsing, so
            // "2004-10-01 00:00:00" reads as 2004-10-01. With no group rows, the empty text gives
            // an invalid QDate.
            return QDate::fromString(
                text(QStringLiteral("select max(DPOCZ) from ZqDOP where TYP_Zq='G'")).left(10), Qt::ISODate);
        },
        {}};
    DateWayOut esc = cancels("Esc", true);
    // Esc is sent to the date field itself, not to the window.
    esc.take = [](QWidget *, DateEdit *field) { QTest::keyClick(field, Qt::Key_Escape); };
    DateWayOut click = cancels("Anuluj", true);
    click.take = [](QWidget *w, DateEdit *) {
        QTest::mouseClick(static_cast<TfrmWizAddGrpZq *>(w)->btnCancel, Qt::LeftButton);
    };
    DateWayOut mnemonic = cancels("Alt+A", true);
    // Alt+A is sent to the focused date field.
    mnemonic.take = [](QWidget *, DateEdit *field) { QTest::keyClick(field, Qt::Key_A, Qt::AltModifier); };
    groupCase.ways = {esc, click, mnemonic};
    TypeDateWaysOut(groupCase, messages, clearMessages);
    // The wizard goes before its module is released; after all three cancellations not one group
    // may be stored.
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
            // The chapters page is switched to editing, and its date fields are unlocked, before
            // the field is typed into.
            w->page(KlasTable::Chapters).btnEdit->click();
            w->unlockDateFields();
            return w;
        },
        [](QWidget *w) -> DateEdit * {
            return static_cast<TFrmKlasyfB *>(w)->page(KlasTable::Chapters).from;
        },
        [klas] { return klas->table(KlasTable::Chapters).fieldByName(QStringLiteral("DPOCZ")).asDate(); },
        {}};
    // Unlike the group wizard's ways out, dropping the row's changes leaves the window open.
    DateWayOut dropRow = cancels("Anuluj zmiany", false);
    dropRow.take = [](QWidget *w, DateEdit *) {
        QTest::mouseClick(static_cast<TFrmKlasyfB *>(w)->page(KlasTable::Chapters).btnCancel, Qt::LeftButton);
    };
    classification.ways = {dropRow};
    TypeDateWaysOut(classification, messages, clearMessages);

    // The register module is acquired only now, after the group module has been released.
    ASSERT_TRUE(AcquireRegisterModule());
    {
        // Block scope: the wizard is destroyed before logic, and both before
        // ReleaseRegisterModule.
        UnitWizard logic(*RegisterModule(), UnitWizard::AddUnit);
        ASSERT_TRUE(logic.Prepare());
        TfrmWizDodajZq wizard(logic);
        wizard.show();
        QApplication::setActiveWindow(&wizard);
        // A single date-picking row: its name, the dkon editor, and a reader of that editor's
        // date.
        PickDateRows({"unit wizard: Data do", wizard.dkon, [&wizard] { return wizard.dkon->date(); }},
                     messages, clearMessages);
        // Closed without accepting, so the unit is not finished.
        wizard.reject();
    }
    ReleaseRegisterModule();
}

// A name, an addressee or a contact person the exchange files cannot carry (Windows-1250 lacks a
// character of it) is refused where it is typed, in the unit wizard and in the group wizard alike:
// the message names the field and the character, the wizard stays on the page and nothing of it
// is stored; text the code page holds passes.
TEST_P(WizardsTest, TheRegisterWizardsRefuseTextTheExchangeFilesCannotCarry)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    // Group 90001 is the existing group that the group cases open for change.
    addUnit(90001, QStringLiteral("Grupy Zq"), QString(), QDate(2003, 1, 1), QDate(2080, 12, 31),
            QStringLiteral("G"));
    OpenChosenPeriod(PeriodChoice{2003, 3}, false, false, false); // the fourth quarter of 2003
    ASSERT_TRUE(AcquireRegisterModule());
    ASSERT_TRUE(AcquireGroupModule());
    // One field per case: the window kind, the column, the caption the message must name, the page
    // the field sits on, the refused text, its lacking character, and a text that passes.
    struct Case
    {
        const char *window;
        const char *field;
        const char *caption;
        int page;
        QString text;
        QString lacking;
        QString mended;
    };
    const Case cases[] = {
        {"unit", "URZAD", "Nazwa jednostki", 0, QStringLiteral("Szkoła im. Łesi Ukrainki (Леся)"),
         QStringLiteral("Л"), QStringLiteral("Szkoła im. Łesi Ukrainki")},
        {"unit", "KONTAKT", "Osoba do kontaktu", 1, QStringLiteral("José Peña"), QStringLiteral("ñ"),
         QStringLiteral("Józef Żółć")},
        {"unit", "ULICA", "Ulica i nr", 1, QStringLiteral("Żwirki i Wigury 3 \U0001F3EB"),
         QStringLiteral("\U0001F3EB"), QStringLiteral("Józef Żółć")},
        {"group", "URZAD", "Nazwa grupy", 0, QStringLiteral("Zespół → oświata"), QStringLiteral("→"),
         QStringLiteral("Zespół oświaty")},
        {"group", "UWAGI", "Adresat sprawozdań", 0, QStringLiteral("Wydział Oświaty\n☎ 12 345"),
         QStringLiteral("☎"), QStringLiteral("Wydział Oświaty\ntel. 12 345")},
    };
    // Counts rows whose column contains the lacking character, in ZqDOP and also in the names in
    // ZqOBS; the column name comes only from the cases above.
    const auto storedWith = [](const char *field, const QString &lacking) {
        const QString like = QStringLiteral("%") + lacking + QStringLiteral("%");
        int count =
            scalar(QStringLiteral("select count(*) from ZqDOP where %1 like :TEXT").arg(QLatin1String(field)),
                   {{QStringLiteral("TEXT"), like}});
        // The name also reaches the units served of the periods.
        count += scalar(QStringLiteral("select count(*) from ZqOBS where NAZWA like :TEXT"),
                        {{QStringLiteral("TEXT"), like}});
        return count;
    };
    // Numbers the unit cases: n = 1 gives "Przedszkole nr 1" and REGON_2 "00091".
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.field);
        const bool group = QLatin1String(c.window) == QLatin1String("group");
        // Declared inside the loop, so each case gets a fresh wizard. The window is declared last,
        // so it is destroyed before the logic it refers to.
        std::unique_ptr<UnitWizard> unitLogic;
        std::unique_ptr<GroupWizard> groupLogic;
        std::unique_ptr<QDialog> window;
        // Types into the field of the case.
        std::function<void(const QString &)> type;
        if (group) {
            // The group cases change the existing group 90001, which must be located first.
            ASSERT_TRUE(GroupModule()->LocateGroup(90001));
            groupLogic = std::make_unique<GroupWizard>(*GroupModule(), GroupWizard::ChangeGroup);
            ASSERT_TRUE(groupLogic->Prepare());
            // Allocated with new and owned by window at once; w stays as the typed pointer for the
            // lambda.
            auto *w = new TfrmWizAddGrpZq(*groupLogic);
            window.reset(w);
            // URZAD goes to the name editor; any other group field goes to the plain-text
            // addressee editor, which keeps the newline of the UWAGI texts.
            type = [w, &c](const QString &value) {
                if (QLatin1String(c.field) == QLatin1String("URZAD"))
                    w->edtName->setText(value);
                else
                    w->edtAddressee->setPlainText(value);
            };
        } else {
            unitLogic = std::make_unique<UnitWizard>(*RegisterModule(), UnitWizard::AddUnit);
            ASSERT_TRUE(unitLogic->Prepare());
            auto *w = new TfrmWizDodajZq(*unitLogic);
            window.reset(w);
            ++n;
            // The required fields of both pages are filled with valid values, so only the case's
            // field can make the wizard refuse.
            w->edit(QStringLiteral("URZAD"))->setText(QStringLiteral("Przedszkole nr %1").arg(n));
            w->edit(QStringLiteral("REGON"))->setText(QStringLiteral("130000002"));
            w->edit(QStringLiteral("REGON_2"))
                ->setText(QStringLiteral("%1").arg(90 + n, 5, 10, QLatin1Char('0')));
            w->dpocz->setDate(QDate(2004, 1, 1));
            w->dkon->setDate(QDate(2004, 12, 31));
            type = [w, &c](const QString &value) { w->edit(QLatin1String(c.field))->setText(value); };
        }
        TWizardNotebook *book = window->findChild<TWizardNotebook *>();
        window->show();
        // A case on the second page first moves there; the failure text carries any messages that
        // stopped it.
        if (c.page == 1) {
            m_dialogs->clear();
            book->btnNext()->click();
            ASSERT_EQ(book->PageIndex(), 1) << m_dialogs->texts().join('|').toStdString();
        }
        type(c.text);
        m_dialogs->clear();
        book->btnNext()->click(); // on, or the finish
        // One message is expected, naming the case's caption and its lacking character.
        EXPECT_EQ(m_dialogs->texts(),
                  QStringList{QStringLiteral("Pole \"%1\" zawiera znak \"%2\", którego nie można zapisać w plikach "
                                             "wymiany danych (kodowanie Windows-1250). Popraw tekst pola.")
                                  .arg(QString::fromUtf8(c.caption), c.lacking)});
        // Refused: the page stays the same, the window stays open, and the character is stored
        // nowhere.
        EXPECT_EQ(book->PageIndex(), c.page);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(storedWith(c.field, c.lacking), 0);

        // Mended, the same wizard goes on.
        type(c.mended);
        m_dialogs->clear();
        book->btnNext()->click();
        // A first-page field, once mended, moves on to page 1 and the wizard is then rejected. A
        // second-page field is on the last page, so Next finishes and accepts.
        if (c.page == 0) {
            EXPECT_EQ(book->PageIndex(), 1) << m_dialogs->texts().join('|').toStdString();
            window->reject();
        } else {
            EXPECT_EQ(window->result(), int(QDialog::Accepted)) << m_dialogs->texts().join('|').toStdString();
        }
    }
    ReleaseGroupModule();
    ReleaseRegisterModule();
}

#ifdef PELLAR_WIZARD_DRAFT_CHILD
// A program killed with "Dodaj jednostkę" and a new group's wizard open: while it runs, a wizard
// here keeps its drafts; once it is gone, the next wizard removes both, and no blank row stays in
// the register.
TEST_P(WizardsTest, AProgramKilledWithItsWizardsOpenLeavesNoDraftAfterTheNextWizard)
{
    if (!m_ready)
        return;
    OpenChosenPeriod(PeriodChoice{2004, 4}, false, false, false);
    QProcess program;
    // The child gets the test directory and, except on SQLite, the path to the database file.
    program.start(QStringLiteral(PELLAR_WIZARD_DRAFT_CHILD),
                  {m_dir.path(), GetParam() == Backend::Sqlite ? QString() : m_db->settings().gdbPath});
    ASSERT_TRUE(program.waitForStarted(60000));
    // Waits for the child's first line; the loop also stops if the child exits first.
    while (!program.canReadLine() && program.state() == QProcess::Running)
        program.waitForReadyRead(60000);
    // The first line must hold two identifiers separated by spaces.
    const QStringList ids = QString::fromLatin1(program.readLine()).split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(ids.size(), 2) << program.readAllStandardError().toStdString();
    // The drafts are the two rows with those identifiers whose EDYCJA is still null.
    const QString drafts = QStringLiteral("select count(*) from ZqDOP where ID_Zq in (%1, %2) and EDYCJA is null")
                               .arg(ids.at(0).toInt())
                               .arg(ids.at(1).toInt());
    ASSERT_EQ(scalar(drafts), 2);

    ASSERT_TRUE(AcquireRegisterModule());
    ASSERT_TRUE(AcquireGroupModule());
    {
        // While the child runs, a unit wizard prepared and cancelled here must leave both drafts
        // in place.
        UnitWizard a(*RegisterModule(), UnitWizard::AddUnit);
        ASSERT_TRUE(a.Prepare());
        a.Cancel();
    }
    EXPECT_EQ(scalar(drafts), 2);

    program.kill();
    ASSERT_TRUE(program.waitForFinished(60000));
    // The server lets a killed client's attachment go as it notices the line closed.
    const QString mark = text(QStringLiteral("select min(PARSTR) from CONF where KOD = 'Szkic'"));
    QDeadlineTimer deadline(60000);
    // Polls for up to 60 seconds until the mark no longer reads as alive; if time runs out, the
    // expectations below decide.
    while (runStateOf(mainDatabase(), mark) == RunState::Alive && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    {
        // Once the child is gone, preparing a group wizard must remove both drafts and their CONF
        // marks.
        GroupWizard b(*GroupModule(), GroupWizard::NewGroup);
        ASSERT_TRUE(b.Prepare());
        b.Cancel();
    }
    EXPECT_EQ(scalar(drafts), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqDOP where EDYCJA is null")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CONF where KOD = 'Szkic'")), 0);
    EXPECT_TRUE(m_dialogs->texts().isEmpty()) << m_dialogs->texts().join('|').toStdString();
    ReleaseGroupModule();
    ReleaseRegisterModule();
}
#endif

// Instantiates every test of this suite on both back ends.
PELLAR_ON_BOTH_BACKENDS(WizardsTest);

} // namespace
