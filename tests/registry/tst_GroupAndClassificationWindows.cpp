// The group manager, the group wizard, the group list and the classification editor with its
// paragraph-group wizard, driven as an operator would. With PELLAR_SHOT_DIR set the windows are
// also saved as pictures there.

#include "common/ui/WizardNotebook.h"
#include "platform/base/ui/MemoTabs.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include "registry/NewPeriod.h"
#include "registry/dmZarzGrpZq.h"
#include "registry/ui/ClassificationEditor.h"
#include "registry/ui/GroupWindows.h"

#include "RegistryFixture.h"
#include "support/OtherWorkstation.h"

#include "platform/data/RowLock.h"
#include "registry/dmKlasyFb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <functional>

using namespace pellar;
using namespace pellar::test;

namespace {

// Runs step on the first modal window that is active once control is back in an event loop. It is
// registered just before the click that opens the window, because that click blocks inside the
// window's own event loop, where the zero-delay timer then fires. Until a modal widget is active
// it keeps re-arming itself, so a step whose window never opens is never run.
void onNextModal(const std::function<void(QWidget *)> &step)
{
    QTimer::singleShot(0, [step] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            onNextModal(step);
            return;
        }
        step(w);
    });
}

// Saves the widget as "<name>.png" in the directory named by PELLAR_SHOT_DIR; it shows and grabs
// nothing when the variable is unset or empty.
void shot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("PELLAR_SHOT_DIR");
    if (dir.isEmpty())
        return;
    // The widget is shown and pending events are handled so that grab() captures a laid-out,
    // painted window.
    w->show();
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png")));
}

using GroupWindowsTest = RegistryTest;

TEST_P(GroupWindowsTest, GroupAddedWithTwoUnitsListedAndBroughtIntoThePeriods)
{
    // Without a ready fixture the test ends with no checks at all.
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    addUnit(1, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("130000002"), QDate(2004, 1, 1));
    addUnit(2, QStringLiteral("Przedszkole nr 3"), QStringLiteral("130000003"),
            QDate(2004, 1, 1));                                   // bad REGON
    // Quarter index 3 is period '4', the OKRES value the queries below filter on.
    OpenChosenPeriod(PeriodChoice{2004, 3}, false, false, false); // the fourth quarter

    // Queued before OpenGroupManager at the end of the test, which blocks in the manager's modal
    // loop while this step drives it.
    onNextModal([this](QWidget *w) {
        auto *manager = qobject_cast<TfrmZarzGrpZq *>(w);
        ASSERT_NE(manager, nullptr);
        EXPECT_TRUE(manager->btnDodajGrupe->isEnabled());
        EXPECT_FALSE(manager->btnUsunGrupe->isEnabled()); // no group yet

        onNextModal([this](QWidget *w2) {
            auto *wizard = qobject_cast<TfrmWizAddGrpZq *>(w2);
            ASSERT_NE(wizard, nullptr);
            // The wizard proposes 90000 for a new group, and the identifier is editable.
            EXPECT_EQ(wizard->edtId->text(), QStringLiteral("90000"));
            EXPECT_FALSE(wizard->edtId->isReadOnly());
            // An identifier of the units' range is refused and the former one comes back.
            wizard->edtId->setText(QStringLiteral("89999"));
            // setText does not emit editingFinished, so the signal that runs the identifier check
            // is emitted by hand.
            emit wizard->edtId->editingFinished();
            EXPECT_EQ(wizard->edtId->text(), QStringLiteral("90000"));
            wizard->btnNext->click(); // no name: stays
            EXPECT_EQ(wizard->Wizard->PageIndex(), 0);
            wizard->edtName->setText(QStringLiteral("Oświata gminy"));
            wizard->edtAddressee->setPlainText(QStringLiteral("Wydział Oświaty"));
            shot(wizard, "group-wizard-page0");
            wizard->btnNext->click();
            ASSERT_EQ(wizard->Wizard->PageIndex(), 1);
            // Row 0 is selected on both passes, and two units are then expected among the added
            // ones, so after the first Add the remaining unit is the one at row 0.
            for (int row = 0; row < 2; ++row) {
                wizard->gridAvailable->selectRow(0);
                wizard->btnAdd->click();
            }
            EXPECT_EQ(GroupModule()->tblZqDopDodane().recordCount(), 2);
            shot(wizard, "group-wizard-page1");
            wizard->btnNext->click(); // "Zakończ"
        });
        // Opens the wizard step registered above and returns once it has finished.
        manager->btnDodajGrupe->click();
        // Two rows, one for each member unit, are stored for group 90000 in period '4'.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqGRUPS where ID_GRUPY=90000 and OKRES='4'")),
                  2);
        EXPECT_EQ(GroupModule()->tblZqGrups().recordCount(), 2);
        shot(manager, "group-manager");

        // The list as the preview would print it.
        ReportEngine engine;
        // The group list is prepared on a local engine, outside any preview window, and then
        // written as a PDF into the test directory.
        ASSERT_TRUE(GroupModule()->PrepareGroupList(engine));
        ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
        const QString pdf = m_dir.filePath(QStringLiteral("grupy.pdf"));
        QString error;
        ASSERT_TRUE(
            ReportRenderer::writePdf(engine.preparedReport(), pdf, &error, QStringLiteral("Wykaz grup")));
        // The PDF is also copied next to the pictures when PELLAR_SHOT_DIR is set.
        if (!qEnvironmentVariable("PELLAR_SHOT_DIR").isEmpty())
            QFile::copy(pdf,
                        QDir(qEnvironmentVariable("PELLAR_SHOT_DIR")).filePath(QStringLiteral("grupy.pdf")));
        QProcess text;
        // With "-" as its output file, pdftotext writes the text layout to standard output, where
        // it is read after the process finishes.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // Fails when pdftotext does not start or does not end within 20 seconds.
        ASSERT_TRUE(text.waitForFinished(20000)) << "pdftotext (poppler-utils) is needed";
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("Oświata gminy")));
        EXPECT_TRUE(out.contains(QStringLiteral("Adresat sprawozdań: Wydział Oświaty")));
        EXPECT_TRUE(out.contains(QStringLiteral("Przedszkole nr 3")));
        // Only the unit with the bad REGON gets the "!" after its number; the valid 130000002 has
        // none.
        EXPECT_TRUE(out.contains(QStringLiteral("130000003 !"))); // the bad REGON is marked
        EXPECT_FALSE(out.contains(QStringLiteral("130000002 !")));
        // The members only: straight to the second page, one unit taken out.
        onNextModal([](QWidget *w2) {
            auto *wizard = qobject_cast<TfrmWizAddGrpZq *>(w2);
            ASSERT_NE(wizard, nullptr);
            EXPECT_EQ(wizard->Wizard->PageIndex(), 1);
            // Opened from "Jednostki", the wizard starts on its members page, where Next already
            // finishes (the "&" is the button's mnemonic).
            EXPECT_EQ(wizard->btnNext->text(), QStringLiteral("&Zakończ"));
            // Locating unit 2 makes it the current member, so Remove takes that unit out.
            ASSERT_TRUE(GroupModule()->tblZqDopDodane().locate(QStringLiteral("ID_Zq"), 2));
            wizard->btnRemove->click();
            wizard->btnNext->click();
        });
        // After this wizard, only unit 1 is left in group 90000 for the period.
        manager->btnJednostki->click();
        EXPECT_EQ(scalar(QStringLiteral("select ID_Zq from ZqGRUPS where ID_GRUPY=90000 and OKRES='4'")), 1);
        EXPECT_EQ(GroupModule()->tblZqGrups().recordCount(), 1);
        // Closing ends the manager's modal loop, so OpenGroupManager below returns.
        manager->btnZamknij->click();
    });
    ASSERT_TRUE(OpenGroupManager());
    // "Zamknij" after the change brought the group into the period with its combined balance.
    EXPECT_EQ(text(QStringLiteral("select NAZWA from ZqOBS where ID_Zq=90000 and OKRES='4'")),
              QStringLiteral("Oświata gminy"));
    EXPECT_EQ(text(QStringLiteral("select TYPSPR from ZqSPRAWOZD where ID_Zq=90000")),
              QStringLiteral("BILL"));
}

TEST_P(GroupWindowsTest, ChangedGroupDataAreShownAgainAndKeptByTheNextChange)
{
    if (!m_ready)
        return;
    grant(kRightModifyReports);
    addUnit(1, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("130000002"), QDate(2004, 1, 1));
    // A group whose register row is not the first of its history.
    addUnit(90001, QStringLiteral("Oświata"), QString(), QDate(2004, 1, 1), QDate(2080, 12, 31),
            QStringLiteral("G"), 1);
    OpenChosenPeriod(PeriodChoice{2004, 3}, false, false, false);

    // One change through "Zmień dane grupy": the name and the addressee.
    const auto change = [](const QString &name, const QString &addressee) {
        // Empty arguments leave that wizard field as it stands, so a caller can change the name or
        // the addressee alone.
        onNextModal([name, addressee](QWidget *w) {
            auto *wizard = qobject_cast<TfrmWizAddGrpZq *>(w);
            ASSERT_NE(wizard, nullptr);
            if (!name.isEmpty())
                wizard->edtName->setText(name);
            if (!addressee.isEmpty())
                wizard->edtAddressee->setPlainText(addressee);
            wizard->btnNext->click();
            ASSERT_EQ(wizard->Wizard->PageIndex(), 1);
            wizard->btnNext->click(); // "Zakończ"
        });
    };
    // Reads column 1 of the grid's current row, or of row 0 when the grid has no current index.
    const auto shownName = [](TfrmZarzGrpZq *manager) {
        QAbstractItemModel *m = manager->gridGrupy->model();
        const int row = manager->gridGrupy->currentIndex().isValid() ? manager->gridGrupy->currentIndex().row() : 0;
        return m->data(m->index(row, 1)).toString();
    };

    // Captures change and shownName by reference. This is sound because the step runs while
    // OpenGroupManager blocks a few lines below, while they are still alive.
    onNextModal([&](QWidget *w) {
        auto *manager = qobject_cast<TfrmZarzGrpZq *>(w);
        ASSERT_NE(manager, nullptr);
        change(QStringLiteral("Oświata gminy"), QStringLiteral("Wydział Oświaty"));
        manager->btnZmienDane->click();
        // After the wizard closes, the manager's grid already shows the new name without being
        // reopened.
        EXPECT_EQ(shownName(manager), QStringLiteral("Oświata gminy"));
        // The wizard opened again shows what was stored; a change of the addressee alone keeps the name.
        onNextModal([](QWidget *w2) {
            auto *wizard = qobject_cast<TfrmWizAddGrpZq *>(w2);
            ASSERT_NE(wizard, nullptr);
            EXPECT_EQ(wizard->edtName->text(), QStringLiteral("Oświata gminy"));
            EXPECT_EQ(wizard->edtAddressee->toPlainText(), QStringLiteral("Wydział Oświaty"));
            wizard->edtAddressee->setPlainText(QStringLiteral("Wydział Edukacji"));
            // The first Next leaves page 0, and the second finishes on page 1.
            wizard->btnNext->click();
            wizard->btnNext->click();
        });
        manager->btnZmienDane->click();
        manager->btnZamknij->click();
    });
    ASSERT_TRUE(OpenGroupManager());
    // The group's name is stored in URZAD and its addressee in UWAGI. The second change touched
    // only the addressee, and the name from the first change is still there.
    EXPECT_EQ(text(QStringLiteral("select URZAD from ZqDOP where ID_Zq=90001")), QStringLiteral("Oświata gminy"));
    EXPECT_EQ(text(QStringLiteral("select UWAGI from ZqDOP where ID_Zq=90001")), QStringLiteral("Wydział Edukacji"));

    // Reopened, the manager lists the group as stored.
    onNextModal([&](QWidget *w) {
        auto *manager = qobject_cast<TfrmZarzGrpZq *>(w);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(shownName(manager), QStringLiteral("Oświata gminy"));
        manager->btnZamknij->click();
    });
    // The manager is opened only for the listing check in the step above, so its return value is
    // not asserted.
    OpenGroupManager();
}

TEST_P(GroupWindowsTest, ClassificationEditsRefusalsAndAParagraphGroup)
{
    if (!m_ready)
        return;
    // Adds a second, archived row for division 801 (HISTORIA 1, valid only through 1999), so the
    // grid holds a current row and an archived one.
    execSql(mainDatabase(), QStringLiteral("insert into S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) values "
                                           "('801', 1, 'Oświata (dawniej)', '1999-01-01', '1999-12-31')"));
    onNextModal([this](QWidget *w) {
        auto *editor = qobject_cast<TFrmKlasyfB *>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->pgKlasyfikacja->currentIndex(), TFrmKlasyfB::PageDivisions);
        // The archived row is painted apart, the current one not.
        ASSERT_TRUE(editor->module().TblDzialy().locate(QStringLiteral("DZIAL;HISTORIA"),
                                                        {QStringLiteral("801"), 1}));
        // recNo() less one is used as the grid row of the archived record.
        const int archived = editor->module().TblDzialy().recNo() - 1;
        QAbstractItemModel *divisions = editor->gridDzialy->model();
        EXPECT_TRUE(divisions->data(divisions->index(archived, 1), Qt::BackgroundRole).isValid());
        // The row just above it, expected to be the current 801 row, has no background of its own.
        EXPECT_FALSE(divisions->data(divisions->index(archived - 1, 1), Qt::BackgroundRole).isValid());
        shot(editor, "klasyfikacja-dzialy");
        // Locating by DZIAL alone makes 801 the current division, which the chapter page then uses
        // as its prefix.
        ASSERT_TRUE(editor->module().TblDzialy().locate(QStringLiteral("DZIAL"), QStringLiteral("801")));
        editor->pgKlasyfikacja->setCurrentIndex(TFrmKlasyfB::PageChapters);
        TFrmKlasyfB::EditPage &p = editor->page(KlasTable::Chapters);
        // Validity is set from quarter II of 2004 (index 1) to quarter IV of 2080 (index 3). It is
        // stored as the first day of the first quarter, 2004-04-01, and the last day of the last,
        // 2080-12-31.
        p.yearFrom->setValue(2004);
        p.quarterFrom->setCurrentIndex(1); // "II kwart."
        p.yearTo->setValue(2080);
        p.quarterTo->setCurrentIndex(3);
        // Add starts an operation: the code field is prefilled from the division and the grid is
        // locked until the operation is accepted or cancelled.
        p.btnAdd->click();
        EXPECT_EQ(p.code->text(), QStringLiteral("801")); // the division prefilled
        EXPECT_FALSE(p.grid->isEnabled());
        // The recorded dialogs are cleared, so only the three refusals below are compared.
        m_dialogs->clear();
        // A four-digit chapter code is refused with the code-length message, and the operation
        // stays open.
        p.code->setText(QStringLiteral("8019"));
        p.name->setText(QStringLiteral("Szkoły artystyczne"));
        p.btnAccept->click();
        // With an operation open, neither a tab change nor closing the window is allowed: the page
        // snaps back and the editor stays visible.
        editor->pgKlasyfikacja->setCurrentIndex(TFrmKlasyfB::PageIncome);
        EXPECT_EQ(editor->pgKlasyfikacja->currentIndex(), TFrmKlasyfB::PageChapters);
        editor->btnZamknij->click();
        EXPECT_TRUE(editor->isVisible());
        // The three messages must appear in exactly this order: code length, tab change, then
        // closing.
        EXPECT_EQ(
            m_dialogs->texts(),
            (QStringList{
                kChapterCodeLength,
                QStringLiteral("Przed zmianą zakładki musisz dokończyć lub anulować rozpoczętą operację!"),
                QStringLiteral("Przed zamknięciem formularza musisz dokończyć lub anulować rozpoczętą "
                               "operację!")}));
        // With a five-digit code the same acceptance goes through and ends the operation.
        p.code->setText(QStringLiteral("80199"));
        shot(editor, "klasyfikacja-rozdzial");
        p.btnAccept->click();
        EXPECT_FALSE(editor->operationInProgress());
        EXPECT_EQ(text(QStringLiteral("select DPOCZ from S_ROZDZ where ROZDZIAL='80199'")).left(10),
                  QStringLiteral("2004-04-01"));
        EXPECT_EQ(text(QStringLiteral("select DKON from S_ROZDZ where ROZDZIAL='80199'")).left(10),
                  QStringLiteral("2080-12-31"));

        // Editing only the end quarter of the row: I kwart. 2005.
        p.btnEdit->click();
        p.yearTo->setValue(2005);
        emit p.yearTo->editingFinished();
        p.quarterTo->setCurrentIndex(0);
        emit p.quarterTo->activated(0);
        p.btnAccept->click();
        EXPECT_EQ(text(QStringLiteral("select DKON from S_ROZDZ where ROZDZIAL='80199'")).left(10),
                  QStringLiteral("2005-03-31"));
        // Browsing: another quarter snaps back to the stored one.
        p.quarterTo->setCurrentIndex(2);
        // Outside an edit, picking another quarter is undone and the stored index 0 is shown
        // again.
        emit p.quarterTo->activated(2);
        EXPECT_EQ(p.quarterTo->currentIndex(), 0);

        // An expenditure paragraph's flags, ticked while editing, are stored in their order.
        editor->pgKlasyfikacja->setCurrentIndex(TFrmKlasyfB::PageExpenditure);
        // Paragraph 401 is made current before Edit, so the flags below belong to it.
        TFrmKlasyfB::EditPage &w2 = editor->page(KlasTable::Expenditure);
        ASSERT_TRUE(editor->module().TblParW().locate(QStringLiteral("PAR"), QStringLiteral("401")));
        w2.btnEdit->click();
        // All flags are cleared first, so only the two ticked next remain. They are ticked 5
        // before 0, yet the stored value is expected in the flags' own order.
        for (QCheckBox *c : w2.flags)
            c->setChecked(false);
        w2.flags[5]->setChecked(true);     // RB-3x
        w2.flags[0]->setChecked(true);     // gmin
        w2.name->setText(w2.name->text()); // a field edit keeps the ticks
        w2.btnAccept->click();
        EXPECT_EQ(text(QStringLiteral("select GPW from S_PARW where PAR='401'")), QStringLiteral("GS"));
        shot(editor, "klasyfikacja-wydatki");

        // On the groups page, "Nowa grupa" opens the paragraph-group wizard handled by the step
        // below.
        editor->pgKlasyfikacja->setCurrentIndex(TFrmKlasyfB::PageGroups);
        onNextModal([editor](QWidget *w3) {
            auto *wizard = qobject_cast<TfrmWizGrpPar *>(w3);
            ASSERT_NE(wizard, nullptr);
            // The group is stored only when the wizard finishes: a program ended meanwhile
            // leaves no empty group row.
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from S_GRPPAR")), 0);
            wizard->edtNazwa->setText(QStringLiteral("Wynagrodzenia"));
            wizard->cbTyp->setCurrentIndex(1); // "Wydatkowe"
            wizard->btnNext->click();
            ASSERT_EQ(wizard->Wizard->PageIndex(), 1);
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from S_GRPPAR")), 0);
            // Locating each paragraph in the full paragraph table makes it current, so Dodaj adds
            // that paragraph to the group.
            MemTable &all = editor->module().MemParAll();
            for (const char *par : {"401", "411"}) {
                ASSERT_TRUE(all.locate(QStringLiteral("PAR"), QLatin1String(par)));
                wizard->btnDodaj->click();
            }
            shot(wizard, "grupa-paragrafow");
            wizard->btnNext->click(); // "Zakończ"
        });
        editor->btnNowaGrupa->click();
        EXPECT_EQ(text(QStringLiteral("select NAZWA from S_GRPPAR")), QStringLiteral("Wynagrodzenia"));
        // Both paragraphs, 401 and 411, now point to the new group, and the editor's group grid
        // lists them without being reopened.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from S_PARW where ID_GrpPar is not null")), 2);
        EXPECT_EQ(editor->gridGrupyParagrafy->model()->rowCount(), 2);
        shot(editor, "klasyfikacja-grupy");
        editor->btnZamknij->click();
    });
    // Blocks in the editor's modal loop until the step above closes the editor.
    OpenClassificationEditor();
    // The chapter is still stored after the editor has closed.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from S_ROZDZ where ROZDZIAL='80199'")), 1);
}

TEST_P(GroupWindowsTest, ClassificationEditKeepsTheValidityDatesNotEditedAndTabLeavesTheRemark)
{
    if (!m_ready)
        return;
    InstallMemoTabs(*qApp); // as the program does
    // 80101 is valid from 2000-01-01 (the shipped dictionary); 80110 from a day within a quarter.
    execSql(mainDatabase(), QStringLiteral("update S_ROZDZ set DPOCZ='2004-02-15' where ROZDZIAL='80110'"));
    onNextModal([](QWidget *w) {
        auto *editor = qobject_cast<TFrmKlasyfB *>(w);
        ASSERT_NE(editor, nullptr);
        // The editor is made the active window, which lets setFocus and the sent Tab keys move
        // focus between its fields.
        QApplication::setActiveWindow(editor);
        ASSERT_TRUE(editor->module().TblDzialy().locate(QStringLiteral("DZIAL"), QStringLiteral("801")));
        editor->pgKlasyfikacja->setCurrentIndex(TFrmKlasyfB::PageChapters);
        TFrmKlasyfB::EditPage &p = editor->page(KlasTable::Chapters);
        // For each chapter, its grid row is found by the code in column 0, and that row is made
        // current before editing.
        for (const char *chapter : {"80101", "80110"}) {
            SCOPED_TRACE(chapter);
            QAbstractItemModel *m = p.grid->model();
            int row = -1;
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->data(m->index(r, 0)).toString() == QLatin1String(chapter))
                    row = r;
            ASSERT_GE(row, 0);
            p.grid->setCurrentIndex(m->index(row, 0));
            if (QLatin1String(chapter) == QLatin1String("80101")) {
                EXPECT_EQ(p.yearFrom->value(), 2000);
                EXPECT_EQ(p.quarterFrom->currentText(), QStringLiteral("I kwart."));
            }
            // Edit, Tab from the remark and through the period fields, accept: the dates stay as
            // stored, and Tab moves on from the remark as from every field, leaving no tab in it.
            p.btnEdit->click();
            p.remarks->setFocus();
            p.remarks->setPlainText(QStringLiteral("u"));
            QApplication::processEvents();
            // The Tab carries the text "\t", as a real key press does. With MemoTabs installed it
            // moves the focus on, and the remark keeps just "u".
            QKeyEvent leave(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            QApplication::sendEvent(p.remarks, &leave);
            EXPECT_NE(QApplication::focusWidget(), p.remarks) << "Tab moves on";
            // Four Tabs from the start year pass through the period fields. This gives each field
            // its editing-finished handling without changing any value.
            p.yearFrom->setFocus();
            QApplication::processEvents();
            for (int i = 0; i < 4; ++i) {
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(QApplication::focusWidget(), &tab);
                QApplication::processEvents();
            }
            p.btnAccept->click();
        }
        editor->btnZamknij->click();
    });
    OpenClassificationEditor();
    // After acceptance 80101 keeps 2000-01-01, and 80110 keeps its mid-quarter start and its end.
    // The remark is exactly "u", with no tab character in it.
    EXPECT_EQ(text(QStringLiteral("select DPOCZ from S_ROZDZ where ROZDZIAL='80101'")).left(10),
              QStringLiteral("2000-01-01"));
    EXPECT_EQ(text(QStringLiteral("select DPOCZ from S_ROZDZ where ROZDZIAL='80110'")).left(10),
              QStringLiteral("2004-02-15"));
    EXPECT_EQ(text(QStringLiteral("select DKON from S_ROZDZ where ROZDZIAL='80110'")).left(10),
              QStringLiteral("2080-12-31"));
    EXPECT_EQ(text(QStringLiteral("select UWAGI from S_ROZDZ where ROZDZIAL='80101'")), QStringLiteral("u"));
}

PELLAR_ON_BOTH_BACKENDS(GroupWindowsTest);

// Another workstation's write holds the paragraph (its transaction open): "Popraw" with a name
// typed and "Usuń" say the lock's sentence, store nothing and keep the window, the typing too;
// once the hold is released the same acceptance is stored.
TEST_P(GroupWindowsTest, ClassificationWriteMeetingAHeldRowSaysTheLock)
{
    if (!m_ready)
        return;
    // A second connection, KLAS_B, plays the other workstation that holds the row.
    OtherConnection other(QStringLiteral("KLAS_B"));
    ASSERT_TRUE(other.isOpen());
    const ShortLockWaits shortWaits({kMainConnection, other.name()});
    // The test works on income paragraph 001 in its HIST=0 row; its name is read first so it can
    // later prove that nothing was stored.
    const QString where = QStringLiteral("PAR='001' and HIST=0");
    const QString name = text(QStringLiteral("select NAZWA from S_PARD where ") + where);
    // The window is built directly and never run modally, so each click below completes before the
    // next line.
    TdtmKlasyFb module;
    TFrmKlasyfB window(module);
    window.pgKlasyfikacja->setCurrentIndex(TFrmKlasyfB::PageIncome);
    TFrmKlasyfB::EditPage &p = window.page(KlasTable::Income);
    // The income page must start on paragraph 001, the row the other connection holds.
    ASSERT_EQ(p.code->text(), QStringLiteral("001"));
    {
        // A no-op update run on the other connection, with its transaction left open, holds the
        // row for this block; the hold is released when the block ends.
        HeldWrite held(other.name(), QStringLiteral("update S_PARD set NAZWA=NAZWA where ") + where);
        ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
        p.btnEdit->click();
        p.name->setText(QStringLiteral("Wpływy z PIT"));
        m_dialogs->clear();
        p.btnAccept->click();
        // The only message shown is the lock sentence. The edit stays open and the typed name is
        // kept for a later retry.
        EXPECT_EQ(m_dialogs->texts(), QStringList{kRowLockedText});
        EXPECT_TRUE(window.operationInProgress());
        EXPECT_EQ(p.name->text(), QStringLiteral("Wpływy z PIT"));
    }
    // With the hold released, the stored name is still the original.
    EXPECT_EQ(text(QStringLiteral("select NAZWA from S_PARD where ") + where), name);
    m_dialogs->clear();
    // The same acceptance is repeated with no new typing, and now it stores the name and shows no
    // message.
    p.btnAccept->click();
    // On failure, the unexpected messages are printed joined by "|".
    EXPECT_TRUE(m_dialogs->texts().isEmpty()) << m_dialogs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(window.operationInProgress());
    EXPECT_EQ(text(QStringLiteral("select NAZWA from S_PARD where ") + where), QStringLiteral("Wpływy z PIT"));

    // This second hold lives to the end of the test and is released by the explicit rollback
    // below.
    HeldWrite held(other.name(), QStringLiteral("update S_PARD set NAZWA=NAZWA where ") + where);
    ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
    ASSERT_EQ(p.code->text(), QStringLiteral("001"));
    m_dialogs->clear();
    // The queued Yes answers the delete confirmation, so the second recorded text is the lock
    // sentence met by the delete.
    m_dialogs->enqueue(Answer::Yes);
    p.btnDelete->click();
    ASSERT_EQ(m_dialogs->texts().size(), 2);
    EXPECT_EQ(m_dialogs->texts().at(1), kRowLockedText);
    // After the rollback, the refused delete has left the row in place.
    held.rollback();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from S_PARD where ") + where), 1);
}

} // namespace
