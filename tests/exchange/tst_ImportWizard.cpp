/*
 * GUI tests that drive the import wizard TfrmDyskWizZq through its pages the way an operator
 * would, on both back ends. Each test exports or writes a file into the inbox, chooses it, and
 * clicks Next and Back. Along the way it checks the page index (0 file choice, 1 dBASE view, 2
 * events, 3 unit matching, 5 staged reports, 6 control data, 7 summary), the grids, the dialog
 * texts and the rows that reach the main and buffer databases. Questions are answered in advance
 * through ScopedScriptedDialogs. Module hooks such as SetCurrentPeriod and SelectImportUnit are
 * replaced with recorders. A final test outside the fixture runs the demo maker against a Firebird
 * server.
 */
#include "exchange/ImportFixture.h"

#include "common/ui/MoveNavigator.h"
#include "common/ui/WizardNotebook.h"
#include "core/ReportServices.h"
#include "exchange/ImportPreview.h"
#include "exchange/ui/ExchangeActions.h"
#include "exchange/ui/DyskWizZq.h"
#include "shell/ui/HelpWindow.h"
#include "support/SqliteFile.h"
#include "support/TestDatabase.h"
#include "support/WizardTable.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <functional>

namespace pellar::test {

namespace {

// The fixture adds nothing; PELLAR_ON_BOTH_BACKENDS runs each TEST_P once per back end.
class ImportWizard : public ImportTest
{
};

TEST_P(ImportWizard, AnArchiveGoesThroughEveryPageWithOneUnitMatchedByHand)
{
    // The test returns without a verdict when the fixture's databases are not ready.
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    // the register knows the nursery under another number and REGON: it must be matched by hand
    exec("update ZqOBS set ID_Zq = 7, REGON = '555555555', NAZWA = 'Żłobek nr 2' where ID_Zq = 2");
    // Forgets the messages from the export, so the checks below see only the wizard's messages.
    dialogs->clear();

    QStringList moves;
    // Records each period move as "year/period" instead of moving a real main window.
    module().SetCurrentPeriod = [&](const QString &year, const QString &period) { moves << year + "/" + period; };
    TfrmDyskWizZq wizard(&module());
    wizard.show();
    wizard.chooseFolder(inbox());
    wizard.chooseFile(name);
    EXPECT_EQ(wizard.edFile->text(), name);
    EXPECT_TRUE(wizard.btnNext->isEnabled());
    // Choosing an archive turns Next into the unpacking button.
    EXPECT_EQ(wizard.btnNext->text(), QStringLiteral("&Rozpakuj"));

    // unpacking stays on the first page with the archive's list of reports chosen
    wizard.btnNext->click();
    // After unpacking, the wizard stays on the first page, where Back is hidden.
    EXPECT_EQ(wizard.wzrdImport->PageIndex(), 0);
    EXPECT_EQ(wizard.edFile->text(), QStringLiteral("X4A00102ZQ.DBF"));
    EXPECT_TRUE(wizard.btnNext->isEnabled()) << wizard.memDescription->toPlainText().toStdString();
    EXPECT_FALSE(wizard.btnBack->isVisible());

    // Unpacking alone does not move the period.
    EXPECT_TRUE(moves.isEmpty());

    // staging finds nothing wrong: straight to the matching; the main window follows the file's period
    wizard.btnNext->click();
    // Page 3 is reached directly, so the events page was skipped. The period moves once, to the
    // file's 04/A.
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 3) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(moves, QStringList({"04/A"}));
    ASSERT_EQ(wizard.gridMatch->rowCount(), 2);
    // Column 4 holds the matched unit number. The school matches unit 1. The nursery is blank
    // because the register now has it as 7 under another REGON.
    EXPECT_EQ(wizard.gridMatch->item(0, 4)->text(), QStringLiteral("1"));
    EXPECT_EQ(wizard.gridMatch->item(1, 4)->text(), QString());
    // pickUnit asks for confirmation; the queued Yes accepts it.
    dialogs->enqueue(Answer::Yes);
    wizard.pickUnit(1, 7);
    EXPECT_EQ(wizard.gridMatch->item(1, 4)->text(), QStringLiteral("7"));

    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 5);
    EXPECT_EQ(wizard.gridReports->rowCount(), 2);
    // Going on to the list renumbers the buffer's report to unit 7.
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where ID_Zq = 7"), 1);
    // the preview makes the report's unit and the file's period the main window's, then opens the
    // kind's form; a unit not served there is said and nothing is opened over another unit
    InstallImportPreviews();
    // Every kind listed has a preview after InstallImportPreviews, and an unknown kind has none.
    for (const char *kind : {"RB50", "RBZZ", "PRBN", "PRBZ", "Z", "RB31", "U", "BILJ", "BILL"})
        EXPECT_TRUE(importPreview(QString::fromLatin1(kind))) << kind;
    EXPECT_FALSE(importPreview(QStringLiteral("XX")));
    ASSERT_TRUE(importPreview(QStringLiteral("W")));
    QStringList selected;
    bool served = false;
    // Records what the preview asks for. Returning false plays a unit the main window does not
    // serve.
    module().SelectImportUnit = [&](const QString &year, const QString &period, int idZq) {
        selected = {year, period, QString::number(idZq)};
        return served;
    };
    QStringList opened;
    // Row 1 is a 'D' report, so this function receives the preview.
    registerImportPreview(QStringLiteral("D"), [&](const QString &kind, int) { opened = selected << kind; });
    wizard.gridReports->setCurrentCell(1, 0);
    ASSERT_TRUE(wizard.btnPreview->isEnabled());
    dialogs->clear();
    wizard.btnPreview->click();
    EXPECT_TRUE(opened.isEmpty());
    // With served false, one message explains why, and nothing is opened.
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.preview.unit"));
    served = true;
    wizard.btnPreview->click();
    // Once the unit is served, the preview gets year, period, the unit number from column 2 and
    // the kind.
    EXPECT_EQ(opened, QStringList({"04", "A", wizard.gridReports->item(1, 2)->text(), "D"}));
    // Replaces the preview functions, which capture this test's locals by reference, before those
    // locals go out of scope.
    registerImportPreview(QStringLiteral("D"), {});
    registerImportPreview(QStringLiteral("W"), {});
    // Saves a screenshot of this page only when PELLAR_SHOT_DIR is set.
    if (qEnvironmentVariableIsSet("PELLAR_SHOT_DIR"))
        wizard.grab().save(QDir(qEnvironmentVariable("PELLAR_SHOT_DIR")).filePath("import-page5.png"));

    // the errors are counted again for a report that came without them
    execSql(m_buffer, "delete from ZqBLEDY where IDSPRAW in (select IDSPRAW from ZqSPRAWOZD where ID_Zq = 1)");
    // The rule script is set only around the recount and then reset, so other tests run without
    // it.
    setRuleScriptPath(QStringLiteral(PELLAR_DATA_DIR "/rules/definicjaZq.pas"));
    wizard.btnRecount->click();
    setRuleScriptPath(QString());
    EXPECT_GT(bufferInt("select count(*) from ZqBLEDY b join ZqSPRAWOZD s on s.IDSPRAW = b.IDSPRAW where s.ID_Zq = 1"), 0)
        << dialogs->texts().join('|').toStdString();
    // Recounting the errors leaves the report list as it was.
    EXPECT_EQ(wizard.gridReports->rowCount(), 2);

    // Back from the list undoes the renumbering
    wizard.btnBack->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 3);
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where ID_Zq = 7"), 0);
    // The report is back under the nursery's number from the archive.
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where ID_Zq = 2"), 1);

    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 5);
    // Button 1 chooses to load every report in the buffer, as the summary text confirms.
    wizard.rgLoad->button(1)->click();
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 7);
    EXPECT_TRUE(wizard.lblSummary->text().contains(QStringLiteral("Wczytanie wszystkich sprawozdań w buforze")));

    dialogs->clear();
    // Two Yes answers are queued: one to confirm loading everything, one to accept the school's
    // report received again.
    dialogs->enqueue(Answer::Yes); // load them all
    dialogs->enqueue(Answer::Yes); // the school's report again
    wizard.btnNext->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs->messages().last().id, QStringLiteral("import.done")) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(dialogs->messages().last().text, QStringLiteral("Wczytywanie zakończone"));
    // Both reports are marked as imported. The nursery's lands under unit 7, as does its
    // expenditure row through ZqSPRAWAKT.
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where ZDARZIMP = 2"), 2) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where ID_Zq = 7 and TYPSPR = 'D'"), 1);
    EXPECT_EQ(sqlInt("select count(*) from ZqD2 d join ZqSPRAWAKT a on a.IDSPRAW = d.IDSPRAW where a.ID_Zq = 7"), 1);
}

// An archive whose list lacks one unit's report: its rows stay out, the events page says so, and
// the wizard does not end as if everything had come in.
TEST_P(ImportWizard, AReportMissingFromTheListIsLeftOutAndTheEndSaysSo)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    ASSERT_TRUE(changeArchive(name, [&](const QString &folder) {
        const QString list = FindFileNoCase(folder, MemberFileName(name, QStringLiteral("X")));
        // The first field of the offset returns is where the unit 2 'D' record starts. Writing '*'
        // there sets the dBASE deletion flag, so the list no longer names that report.
        const qint64 at = recordWhere(list, {{"ID_Zq", "2"}, {"TYPSPR", "D"}}).first;
        ASSERT_GT(at, 0);
        changeBytes(list, [&](QByteArray &b) { b[at] = '*'; });
    }));
    // Kept to check below that report 103 in the main data is left untouched.
    const QString stampBefore = sqlText("select STAMP from ZqSPRAWOZD where IDSPRAW=103");
    dialogs->clear();
    TfrmDyskWizZq wizard(&module());
    wizard.show();
    wizard.chooseFolder(inbox());
    wizard.chooseFile(name);
    wizard.btnNext->click(); // unpack
    wizard.btnNext->click(); // stage
    // Staging now reports an event, so the wizard stops on the events page.
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 2) << dialogs->texts().join('|').toStdString();
    ASSERT_EQ(module().events.size(), 1);
    EXPECT_TRUE(module().events[0].opis.startsWith(QStringLiteral("Pominięto wiersze sprawozdania \"D\" jednostki 2")));
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 3);
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 5) << dialogs->texts().join('|').toStdString();
    // Only the school's report reaches the list.
    EXPECT_EQ(wizard.gridReports->rowCount(), 1);
    wizard.rgLoad->button(1)->click();
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 7);
    dialogs->clear();
    dialogs->enqueue(Answer::Yes); // load them all
    dialogs->enqueue(Answer::Yes); // the school's report again
    wizard.btnNext->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    const QList<Message> said = dialogs->messages();
    ASSERT_GE(said.size(), 2);
    // The message before the last lists what was not loaded and repeats the event's text.
    EXPECT_EQ(said[said.size() - 2].id, QStringLiteral("import.load.notLoaded"));
    EXPECT_TRUE(said[said.size() - 2].text.contains(module().events[0].opis)) << said[said.size() - 2].text.toStdString();
    EXPECT_EQ(said.last().text, QStringLiteral("Wczytywanie zakończone. Nie wszystkie sprawozdania zostały wczytane."));
    // Only the school's report was loaded; unit 2 got nothing and kept its stamp.
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where ZDARZIMP = 2"), 1);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where ZDARZIMP = 2 and ID_Zq = 2"), 0);
    EXPECT_EQ(sqlText("select STAMP from ZqSPRAWOZD where IDSPRAW=103"), stampBefore);
}

// Sends both key press and release straight to w, whatever has focus, so key handlers on either
// event are reached.
void pressEnter(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Enter must act like the wizard's own buttons rather than like a help key.
TEST_P(ImportWizard, EnterTakesTheChosenFileAndNeverOpensTheHelp)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    TfrmDyskWizZq wizard(&module());
    wizard.show();
    wizard.chooseFolder(inbox());
    wizard.chooseFile(name);
    ASSERT_EQ(wizard.edFile->text(), name);
    pressEnter(wizard.edFile);
    // No help window is open and no dialog mentions help.
    EXPECT_EQ(HelpWindow::current(), nullptr);
    EXPECT_FALSE(dialogs->texts().join('|').contains(QStringLiteral("Help")));
    // Enter unpacked the archive, as "Rozpakuj" does, and its list of reports is the chosen file.
    EXPECT_EQ(wizard.edFile->text(), QStringLiteral("X4A00102ZQ.DBF"));
    EXPECT_EQ(wizard.wzrdImport->PageIndex(), 0);
    wizard.lsFiles->setFocus();
    // Enter on the chosen list file moves past the first page.
    pressEnter(wizard.lsFiles);
    EXPECT_EQ(HelpWindow::current(), nullptr);
    EXPECT_GT(wizard.wzrdImport->PageIndex(), 0) << dialogs->texts().join('|').toStdString();
}

// A path typed into "Plik:" and Enter: a folder opens in the list, a file is taken as Enter on
// it in the list takes it (the archive unpacked, once), a path that is not there is said.
TEST_P(ImportWizard, ATypedPathOpensItsFolderOrTakesItsFile)
{
    // The test returns without a verdict when the fixture is not ready.
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    TfrmDyskWizZq wizard(&module());
    wizard.show();
    // Starts one folder above the inbox, so typing the inbox's path has to change the folder.
    wizard.chooseFolder(QDir(inbox()).filePath(QStringLiteral("..")));
    const QString folder = QDir(inbox()).absolutePath();
    // Focus goes to the field before typing, so Enter reaches it as it would for an operator.
    const auto typeAndEnter = [&](const QString &path) {
        wizard.edFile->setFocus();
        wizard.edFile->setText(path);
        pressEnter(wizard.edFile);
    };

    typeAndEnter(folder);
    EXPECT_EQ(wizard.lblFolder->text(), folder);
    EXPECT_FALSE(wizard.lsFiles->findItems(name, Qt::MatchFixedString).isEmpty());
    // Opening a folder resets the file field to the "*.*" mask and stays on page 0 with no
    // message.
    EXPECT_EQ(wizard.edFile->text(), QStringLiteral("*.*"));
    EXPECT_EQ(wizard.wzrdImport->PageIndex(), 0);
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join('|').toStdString();

    // Moving to the root first shows that the typed path is used as given, not joined to the shown
    // folder.
    wizard.chooseFolder(QDir::rootPath());
    typeAndEnter(QDir(folder).filePath(QStringLiteral("brak.zip")));
    // A missing file gives exactly one message and no page change.
    ASSERT_EQ(dialogs->texts().size(), 1);
    EXPECT_TRUE(dialogs->texts().first().startsWith(QStringLiteral("Nie ma pliku ani katalogu"))) << dialogs->texts().first().toStdString();
    EXPECT_EQ(wizard.wzrdImport->PageIndex(), 0);

    // A full path to the archive is taken as choosing it, and the archive is unpacked.
    typeAndEnter(QDir(folder).filePath(name));
    // Unpacked, as "Rozpakuj" does: its list of reports is the chosen file, still on the first page.
    EXPECT_EQ(wizard.edFile->text(), QStringLiteral("X4A00102ZQ.DBF")) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(wizard.wzrdImport->PageIndex(), 0);
}

TEST_P(ImportWizard, AControlDataFileIsImportedInTheFilesPeriod)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    // Two RIO rows of 1234.56 and 0.01 in a file named for year 04 and period A.
    ASSERT_TRUE(writeControlData(QDir(inbox()).filePath("V4AXY.DBF"), {{"02", "1234.56", "RIO"}, {"02", "0.01", "RIO"}}));
    QStringList moves;
    module().SetCurrentPeriod = [&](const QString &year, const QString &period) { moves << year + "/" + period; };
    TfrmDyskWizZq wizard(&module());
    wizard.show();
    wizard.chooseFolder(inbox());
    wizard.chooseFile(QStringLiteral("V4AXY.DBF"));
    ASSERT_TRUE(wizard.btnNext->isEnabled()) << wizard.memDescription->toPlainText().toStdString();
    // A control data file is not an archive, so Next keeps its usual caption.
    EXPECT_EQ(wizard.btnNext->text(), TWizardNotebook::nextCaption());

    wizard.btnNext->click();
    // The file goes straight to the control data page with both rows shown, and the period moves
    // to 04/A.
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 6) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(wizard.gridControl->rowCount(), 2);
    EXPECT_EQ(moves, QStringList({"04/A"}));
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 7);
    EXPECT_EQ(wizard.lblSummary->text(), QStringLiteral("Wczytanie danych kontrolnych"));
    wizard.btnBack->click();
    // Back from the summary returns to the control data page, not to an earlier one.
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 6);
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 7);

    wizard.btnNext->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    // The only message is the completion text.
    EXPECT_EQ(dialogs->texts(), QStringList({"Wczytywanie zakończone"}));
    EXPECT_EQ(sqlInt("select count(*) from ZqKONTR where ZRODLO='RIO' and ROK='04' and OKRES='A'"), 2);
    // 1234.56 + 0.01 = 1234.57, and times 100 that is 123457, so both amounts arrive to the grosz.
    EXPECT_EQ(sqlText("select sum(KWOTA1) * 100 from ZqKONTR").toDouble(), 123457.0);
}

// A refused unpacking leaves the archive chosen under "Rozpakuj"; trying it again makes no
// second copy of the same file.
TEST_P(ImportWizard, ARefusedUnpackingKeepsItsButtonAndItsOneCopy)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    {
        QFile cut(QDir(inbox()).filePath(name)); // its directory at the end is lost
        ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
        // Halving the file leaves a damaged archive.
        ASSERT_TRUE(cut.resize(cut.size() / 2));
    }
    dialogs->clear();
    TfrmDyskWizZq wizard(&module());
    wizard.show();
    wizard.chooseFolder(inbox());
    wizard.chooseFile(name);
    ASSERT_EQ(wizard.btnNext->text(), QStringLiteral("&Rozpakuj"));
    // Both attempts fail the same way: still on page 0, the archive still chosen, the button still
    // labelled for unpacking and enabled.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        wizard.btnNext->click();
        EXPECT_EQ(wizard.wzrdImport->PageIndex(), 0);
        EXPECT_EQ(wizard.edFile->text(), name);
        EXPECT_EQ(wizard.btnNext->text(), QStringLiteral("&Rozpakuj"));
        EXPECT_TRUE(wizard.btnNext->isEnabled());
    }
    EXPECT_TRUE(dialogs->texts().join('|').contains(QStringLiteral("Prawdopodobnie uszkodzony plik")))
        << dialogs->texts().join('|').toStdString();
    // The copies folder holds one numbered copy of the archive, though unpacking was tried twice.
    EXPECT_EQ(QDir(copies()).entryList({QStringLiteral("R4A00102ZQ.Z[0-9]*")}, QDir::Files),
              QStringList({QStringLiteral("R4A00102ZQ.Z01")}));
}

TEST_P(ImportWizard, TheShownVolumeIsListedAndARefusedNameSaysWhyAndNextStaysOff)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    // An empty file whose name matches no known kind.
    QFile f(QDir(inbox()).filePath("R4A0X102ZQ.ZIP"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TfrmDyskWizZq wizard(&module());
    wizard.show();
    // The description is empty until a file is chosen.
    EXPECT_TRUE(wizard.memDescription->toPlainText().isEmpty());
    ASSERT_GT(wizard.cbDrive->count(), 0);
    // The box shows the volume of the folder shown.
    EXPECT_EQ(wizard.cbDrive->currentText(), QStorageInfo(wizard.lblFolder->text()).rootPath());
    // The folders in the folder list, the files alone in theirs.
    const QDir shown(wizard.lblFolder->text());
    // Files and folders are listed apart. The folder list has one extra entry for the parent
    // unless the shown folder is a root.
    EXPECT_EQ(wizard.lsFiles->count(), shown.entryList(QDir::Files).size());
    EXPECT_EQ(wizard.lsFolders->count(), shown.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() + (shown.isRoot() ? 0 : 1));
    EXPECT_EQ(wizard.lsFolders->toolTip(), QStringLiteral("Wybór katalogu"));
    // No file entry ends in '/', so no folder has slipped into the file list.
    for (int i = 0; i < wizard.lsFiles->count(); ++i)
        EXPECT_FALSE(wizard.lsFiles->item(i)->text().endsWith(QLatin1Char('/')));
    wizard.chooseFolder(inbox());
    wizard.chooseFile(QStringLiteral("R4A0X102ZQ.ZIP"));
    // A refused name keeps Next disabled, and the description says why, quoting the name.
    EXPECT_FALSE(wizard.btnNext->isEnabled());
    EXPECT_EQ(wizard.memDescription->toPlainText(),
              QStringLiteral("Nazwa pliku nie odpowiada żadnemu rodzajowi zbioru: \"R4A0X102ZQ.ZIP\""));
}

// The longest archive name a dispatch makes shows whole in the file list, the wizard no wider than
// a 1366x768 screen.
TEST_P(ImportWizard, TheLongestArchiveNameShowsWhole)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    QTemporaryDir folder;
    // An empty file with this name is enough, since only the list's layout is checked.
    const QString name = QStringLiteral("R5100103ZQ01234567500011.ZIP");
    QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
    TfrmDyskWizZq wizard(&module());
    wizard.show();
    // Lets the shown wizard finish its layout before it is measured.
    QApplication::processEvents();
    wizard.chooseFolder(folder.path());
    ASSERT_EQ(wizard.lsFiles->count(), 1);
    EXPECT_LE(wizard.width(), 1366);
    const QRect item = wizard.lsFiles->visualItemRect(wizard.lsFiles->item(0));
    // The item, cut to the visible viewport, must be at least 4 pixels wider than the name's text.
    EXPECT_GE(qMin(item.width(), wizard.lsFiles->viewport()->width()),
              wizard.lsFiles->fontMetrics().horizontalAdvance(name) + 4)
        << "the file list cuts " << name.toStdString();
}

// The wizard opens in the folder the operator took a file from last, else in the home folder,
// never at the root of the file system; the drive box shows the volume that holds it.
TEST_P(ImportWizard, TheWizardOpensWhereTheLastImportTookItsFile)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    {
        // The wizard in this block is destroyed after unpacking. The next wizards are expected to
        // open in the folder this one used.
        TfrmDyskWizZq wizard(&module());
        wizard.show();
        wizard.chooseFolder(inbox());
        wizard.chooseFile(name);
        wizard.btnNext->click(); // "Rozpakuj"
        ASSERT_EQ(wizard.edFile->text(), QStringLiteral("X4A00102ZQ.DBF"));
    }
    struct Case
    {
        const char *when;
        std::function<void()> before;
        QString folder;
    };
    const Case cases[] = {{"after an import", [] {}, QDir(inbox()).absolutePath()},
                          {"its folder gone", [this] { QDir(inbox()).removeRecursively(); }, QDir::homePath()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.when);
        c.before();
        TfrmDyskWizZq wizard(&module());
        wizard.show();
        EXPECT_EQ(wizard.lblFolder->text(), c.folder);
        // The drive box shows the root of the volume holding the opened folder.
        EXPECT_EQ(wizard.cbDrive->currentText(), QStorageInfo(c.folder).rootPath());
    }
}

// The import wizard in the one table of the wizards: an archive that will not unpack is the
// refused "Dalej" of the first page; Enter goes on from the lists and grids of every later page.
TEST_P(ImportWizard, TheImportWizardInTheTable)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    // A halved copy of the archive in its own folder, so the first page can be shown refusing to
    // unpack it.
    const QString cut = QDir(inbox()).filePath(QStringLiteral("cut"));
    ASSERT_TRUE(QDir().mkpath(cut));
    ASSERT_TRUE(QFile::copy(QDir(inbox()).filePath(name), QDir(cut).filePath(name)));
    {
        QFile f(QDir(cut).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    WizardRow row{"import wizard", {}, {}, {}, {}, {}, {}, {}, 0, {}};
    // Opens a wizard with the good archive already chosen.
    row.open = [this, name]() -> std::unique_ptr<QDialog> {
        auto wizard = std::make_unique<TfrmDyskWizZq>(&module());
        wizard->chooseFolder(inbox());
        wizard->chooseFile(name);
        return wizard;
    };
    // Points the wizard at the damaged copy, whose unpacking is refused.
    row.refuseFirstPage = [cut, name](QDialog *d) {
        auto *w = static_cast<TfrmDyskWizZq *>(d);
        w->chooseFolder(cut);
        w->chooseFile(name);
    };
    row.fillPage = [&dialogs](QDialog *d, int page) {
        auto *w = static_cast<TfrmDyskWizZq *>(d);
        // The first page needs the archive unpacked before Next goes on.
        if (page == 0 && w->btnNext->text() == QStringLiteral("&Rozpakuj"))
            w->btnNext->click(); // unpacked: the archive's list of reports is chosen
        // On the report list, chooses to load everything and queues five Yes answers for the
        // questions of the final load.
        if (page == 5) {
            w->rgLoad->button(1)->click();
            for (int i = 0; i < 5; ++i)
                dialogs->enqueue(Answer::Yes); // load them all; each received again
        }
    };
    // Names the widget on which Enter must move each page on. Pages not listed use whatever has
    // focus.
    row.enterField = [](QDialog *d, int page) -> QWidget * {
        auto *w = static_cast<TfrmDyskWizZq *>(d);
        switch (page) {
        case 0:
            return w->lsFiles;
        case 3:
            return w->gridMatch;
        case 5:
            return w->gridReports;
        default:
            return d->focusWidget();
        }
    };
    // The count of imported reports is what the table records for the wizard.
    row.stored = [this] { return QString::number(sqlInt("select count(*) from ZqSPRAWOZD where ZDARZIMP = 2")); };
    RunWizardTable({row}, [&dialogs] { return dialogs->texts(); }, [&dialogs] { dialogs->clear(); });
}

// The dBASE page's navigator moves through the rows and reads the file anew; the matching grid
// shows long unit names whole in a window of 900 pixels.
TEST_P(ImportWizard, TheDbasePageNavigatesAndTheMatchingShowsNamesWhole)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    const QString longName = QStringLiteral("Miejski Ośrodek Pomocy Społecznej im. Marii Skłodowskiej-Curie w Wieliczce");
    // The long name goes into both the register and ZqDOP, so both matching columns may show it.
    exec(QStringLiteral("update ZqOBS set NAZWA = '%1' where ID_Zq = 1").arg(longName));
    exec(QStringLiteral("update ZqDOP set URZAD = '%1' where ID_Zq = 1").arg(longName));
    TfrmDyskWizZq wizard(&module());
    // A fixed size of 900 by 620 pixels, so the name check below runs at a known width.
    wizard.resize(900, 620);
    wizard.show();
    wizard.chooseFolder(inbox());
    wizard.chooseFile(name);
    wizard.btnNext->click(); // unpacked
    wizard.btnDbf->click();
    // The dBASE button opens page 1 with the unpacked list's rows.
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 1) << dialogs->texts().join('|').toStdString();
    const int rows = wizard.gridDbf->rowCount();
    ASSERT_GT(rows, 1);
    ASSERT_NE(wizard.nvDbf, nullptr);
    EXPECT_TRUE(wizard.nvDbf->isVisible());
    // Clicks a navigator button and returns the grid row it selected.
    const auto press = [&](TMoveNavigator::Move move) {
        wizard.nvDbf->button(move)->click();
        return wizard.gridDbf->currentRow();
    };
    EXPECT_EQ(press(TMoveNavigator::Last), rows - 1);
    EXPECT_EQ(press(TMoveNavigator::Prior), rows - 2);
    EXPECT_EQ(press(TMoveNavigator::First), 0);
    EXPECT_EQ(press(TMoveNavigator::Next), 1);
    // Emptying the grid makes the Refresh check show that the rows are read again from the file.
    wizard.gridDbf->setRowCount(0); // read anew by refresh
    press(TMoveNavigator::Refresh);
    EXPECT_EQ(wizard.gridDbf->rowCount(), rows);

    wizard.btnNext->click();
    // The events page appears only when staging found something.
    if (wizard.wzrdImport->PageIndex() == 2)
        wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 3) << dialogs->texts().join('|').toStdString();
    // Lets the matching grid lay out its rows before cells are measured.
    QApplication::processEvents();
    bool seen = false;
    for (int r = 0; r < wizard.gridMatch->rowCount(); ++r) {
        // Columns 3 and 5 hold unit names. Empty cells are skipped.
        for (int c : {3, 5}) {
            QTableWidgetItem *item = wizard.gridMatch->item(r, c);
            if (!item || item->text().isEmpty())
                continue;
            seen = seen || item->text() == longName;
            const QRect cell = wizard.gridMatch->visualItemRect(item);
            // The text, word-wrapped into the cell's width less 8 pixels, must fit within the
            // cell's height and width.
            const QRect needed = wizard.gridMatch->fontMetrics().boundingRect(
                QRect(0, 0, cell.width() - 8, 10000), Qt::TextWordWrap, item->text());
            EXPECT_LE(needed.height(), cell.height()) << item->text().toStdString();
            EXPECT_LE(needed.width(), cell.width()) << item->text().toStdString();
        }
    }
    // The long name appeared in at least one cell, so a short name cannot pass the check alone.
    EXPECT_TRUE(seen);
}

#ifdef PELLAR_MAKE_DEMO
// The demo's own archive goes into the demo's database (local) through a buffer of each back end.
TEST_P(ImportWizard, TheDemosSampleArchiveGoesThroughEveryPage)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString demo = m_dir.filePath(QStringLiteral("demo"));
    QString out;
    // Builds the demo folder with the demo tool and fails with its output when it exits non-zero.
    ASSERT_EQ(runTool(QStringLiteral(PELLAR_MAKE_DEMO), {demo}, &out), 0) << out.toStdString();
    const QString inbox = QDir(demo).filePath(QStringLiteral("wysylka"));
    ASSERT_TRUE(QFile::exists(QDir(inbox).filePath(QStringLiteral("R4200101ZQ.ZIP"))));
    ASSERT_TRUE(QFile::exists(QDir(inbox).filePath(QStringLiteral("D4200101ZQ.DBF"))));
    SqliteFile demoDb(QStringLiteral("DEMO_MAIN"), QDir(demo).filePath(QStringLiteral("dane/Pellar.sqlite")));
    ASSERT_TRUE(demoDb.db.isOpen());
    auto demoInt = [&](const QString &sql) {
        SqlQuery q(demoDb.db, sql);
        q.exec();
        // Returns -1 when the query yields no row.
        return q.next() ? q.value(0).toInt() : -1;
    };
    // the register knows the kindergarten under another REGON and name: it is matched by hand
    execSql(demoDb.db, "update ZqOBS set REGON = '555555555', NAZWA = 'Przedszkole nr 2' where ID_Zq = 4");
    // ZqDop gets the same REGON, so no register row matches the archive's unit automatically.
    execSql(demoDb.db, "update ZqDop set REGON = '555555555' where ID_Zq = 4");
    const int before = demoInt("select count(*) from ZqSPRAWOZD");

    ArchivePlace place = testPlace();
    place.rok = QStringLiteral("04");
    place.okres = QStringLiteral("2");
    // The import works in the demo's period 04/2, under the demo's own ID_Wom.
    place.idWom = demoInt("select IDWOM from PARAMS");
    TdtmUnArchZq importer(demoDb.db, m_buffer, place);
    importer.setFolders(appConfig().PathTemp, copies());
    // The password check always passes here.
    importer.passwordCheck = [] { return true; };

    // This wizard runs over the demo importer rather than the fixture's module.
    TfrmDyskWizZq wizard(&importer);
    wizard.show();
    wizard.chooseFolder(inbox);
    wizard.chooseFile(QStringLiteral("R4200101ZQ.ZIP"));
    EXPECT_EQ(wizard.btnNext->text(), QStringLiteral("&Rozpakuj"));
    // Recognising the archive describes it with the year 2004.
    EXPECT_TRUE(importer.wczytPlik.Description.contains(QStringLiteral("2004"))) << importer.wczytPlik.Description.toStdString();
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 0);
    EXPECT_EQ(wizard.edFile->text(), QStringLiteral("X4200101ZQ.DBF"));

    // the list file's contents, then staging
    wizard.btnDbf->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 1) << dialogs->texts().join('|').toStdString();
    EXPECT_GT(wizard.gridDbf->rowCount(), 0);
    wizard.btnNext->click();
    if (wizard.wzrdImport->PageIndex() == 2) // what the buffer tests found, if anything
        wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 3) << dialogs->texts().join('|').toStdString();
    int handRow = -1;
    for (int r = 0; r < wizard.gridMatch->rowCount(); ++r) {
        // The row with this REGON has no unit; every other row must already be matched.
        if (wizard.gridMatch->item(r, 1)->text() == QStringLiteral("000993621")) {
            handRow = r;
            EXPECT_EQ(wizard.gridMatch->item(r, 4)->text(), QString());
        } else {
            EXPECT_FALSE(wizard.gridMatch->item(r, 4)->text().isEmpty()) << r;
        }
    }
    ASSERT_GE(handRow, 0);
    dialogs->enqueue(Answer::Yes);
    // Matches that row to unit 4 by hand, after the queued Yes confirms.
    wizard.pickUnit(handRow, 4);
    EXPECT_EQ(wizard.gridMatch->item(handRow, 4)->text(), QStringLiteral("4"));

    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 5) << dialogs->texts().join('|').toStdString();
    const int staged = wizard.gridReports->rowCount();
    // The demo archive stages five reports.
    EXPECT_EQ(staged, 5);
    // Back from the list undoes the matching; forward again
    wizard.btnBack->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 3);
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 5);

    wizard.rgLoad->button(1)->click();
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 7);
    dialogs->clear();
    // Queues 2 × 5 + 1 = 11 Yes answers: one to confirm loading everything and two for each staged
    // report.
    for (int i = 0; i < 2 * staged + 1; ++i)
        dialogs->enqueue(Answer::Yes); // load them all; each received again
    wizard.btnNext->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(demoInt("select count(*) from ZqSPRAWOZD where ZDARZIMP = 2"), staged)
        << dialogs->texts().join('|').toStdString();
    // Loading never lowers the main report count.
    EXPECT_GE(demoInt("select count(*) from ZqSPRAWOZD"), before);
    // Both of unit 4's reports for 04/2 arrive through the hand match.
    EXPECT_EQ(demoInt("select count(*) from ZqSPRAWOZD s join ZqSPRAWAKT a on a.IDSPRAW = s.IDSPRAW "
                      "where a.ID_Zq = 4 and a.ROK = '04' and a.OKRES = '2' and s.ZDARZIMP = 2"),
              2);
}
#endif

// Instantiates ImportWizard for each back end.
PELLAR_ON_BOTH_BACKENDS(ImportWizard);

// The demo maker fills two empty databases of the server as it fills a local data folder.
TEST(DemoMaker, FillsTheServerDatabases)
{
    QString why;
    // Reads the server's settings from the environment. why receives the reason when no server is
    // available.
    const std::optional<FirebirdTestServer> server = FirebirdTestServer::fromEnvironment(&why);
    if (!server) {
        // A missing server fails the test when one is required, and skips it otherwise.
        if (FirebirdTestServer::required())
            FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    // Two empty Firebird databases for the demo's main data and buffer.
    const std::unique_ptr<TestDatabase> main = TestDatabase::create(Backend::Firebird, {}, &why);
    const std::unique_ptr<TestDatabase> buffer = TestDatabase::create(Backend::Firebird, {}, &why);
    ASSERT_TRUE(main && buffer) << why.toStdString();
    QTemporaryDir dir;
    QProcess maker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The database paths and the Firebird ISC_USER and ISC_PASSWORD credentials reach the demo
    // tool through its environment.
    env.insert(QStringLiteral("PELLAR_DEMO_GDBPATH"), main->settings().gdbPath);
    env.insert(QStringLiteral("PELLAR_DEMO_GDBBUFORPATH"), buffer->settings().gdbPath);
    env.insert(QStringLiteral("ISC_USER"), server->user);
    env.insert(QStringLiteral("ISC_PASSWORD"), server->password);
    maker.setProcessEnvironment(env);
    maker.setProcessChannelMode(QProcess::MergedChannels);
    maker.start(QStringLiteral(PELLAR_MAKE_DEMO), {dir.filePath(QStringLiteral("demo"))});
    // Closing stdin means the tool sees end of input instead of waiting for it.
    maker.closeWriteChannel();
    // Waits up to 600000 ms, ten minutes.
    ASSERT_TRUE(maker.waitForFinished(600000));
    const QString out = QString::fromUtf8(maker.readAll());
    EXPECT_EQ(maker.exitCode(), 0) << out.toStdString();
    // With server paths given, no local SQLite data file is written.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("demo/dane/Pellar.sqlite"))));
    QSqlDatabase db = main->open(QStringLiteral("DEMO_SERVER"));
    SqlQuery q(db, QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD WHERE NODATA = 'N'"));
    q.exec();
    // The main server database holds at least one report with NODATA 'N'.
    EXPECT_TRUE(q.next() && q.value(0).toInt() > 0) << out.toStdString();
}

} // namespace

} // namespace pellar::test
