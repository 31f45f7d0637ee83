// The windows as an operator drives them, offscreen: the wizard dispatches to a folder and to a
// local mail server, the archive check examines the result with a stamp typed wrong and right,
// and the list of current reports is prepared from its template.

#include "ExchangeFixture.h"

#include "common/ui/WizardNotebook.h"
#include "core/StampCod.h"
#include "exchange/ExportDispatch.h"
#include "exchange/ListCells.h"
#include "exchange/dmArchZq.h"
#include "exchange/dmDrukWysylka.h"
#include "exchange/dmKontrZip.h"
#include "exchange/dmPoczta.h"
#include "exchange/ui/ExchangeActions.h"
#include "exchange/ui/KontrZip.h"
#include "exchange/ui/WizEksportZq.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/HelpTopics.h"
#include "shell/MailPasswordStore.h"
#include "shell/ui/HelpWindow.h"
#include "support/GridHeadings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

using namespace pellar;
using namespace pellar::test;

namespace {

// Saves what the windows look like when PELLAR_SHOT_DIR names a folder.
void shot(QWidget *w, const QString &name)
{
    // An unset or empty variable gives an empty string, so no grab is made; otherwise the widget's
    // current rendering is written as <dir>/<name>.png.
    const QString dir = qEnvironmentVariable("PELLAR_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Paths are judged by whole components after resolving "..", links and the like: the data folder
// itself and anything below it are refused, while a sibling whose name only begins the same way is
// not.
TEST(ProgramFolders, AreRefusedByPathComponents)
{
    QTemporaryDir dir;
    const QString dane = dir.filePath(QStringLiteral("dane"));
    QDir().mkpath(dane + QStringLiteral("/Temp"));
    QDir().mkpath(dir.filePath(QStringLiteral("dane2")));
    // The list holds the data folder and an empty entry; "dane2" is still accepted with that empty
    // entry present, so an empty entry matches nothing.
    const QStringList program{dane, QString()};
    EXPECT_TRUE(IsInsideProgramFolders(dane, program));
    EXPECT_TRUE(IsInsideProgramFolders(dane + QStringLiteral("/Temp"), program));
    // "Temp/../" leads back to the data folder itself, so the path is normalised before it is
    // compared.
    EXPECT_TRUE(IsInsideProgramFolders(dane + QStringLiteral("/Temp/../"), program));
    EXPECT_FALSE(IsInsideProgramFolders(dir.filePath(QStringLiteral("dane2")), program));
    // A link named "skrot" pointing at the data folder: a path through it into Temp is refused as
    // well, so the check follows the link to its target rather than comparing the text.
    QFile::link(dane, dir.filePath(QStringLiteral("skrot")));
    EXPECT_TRUE(IsInsideProgramFolders(dir.filePath(QStringLiteral("skrot/Temp")), program));
}

// Dates as dates, whichever back end gave them and however; the year with its century.
TEST(ListCells, ShowDatesAsDatesAndTheYearWithItsCentury)
{
    // Each case gives the column name, the raw value as a back end may return it (ISO text with or
    // without milliseconds, QDateTime, QDate or null) and the text expected in the cell. A
    // midnight time drops the time part, any other keeps hours and minutes but not seconds, so a
    // value at 10:20:30 shows "10:20". A two-digit ROK gains its century whatever the column's
    // case ("04" shows as "2004"), while the same digits under WERSJA and a date-like text under
    // KOMENTARZ stay as given; null shows as an empty cell.
    const struct
    {
        const char *column;
        QVariant value;
        const char *shown;
    } cases[] = {
        {"DATA", QString("2026-12-14T00:00:00.000"), "2026-12-14"},
        {"DATA", QString("2026-12-14 10:20:30"), "2026-12-14 10:20"},
        {"DATA", QDateTime(QDate(2026, 12, 14), QTime(0, 0)), "2026-12-14"},
        {"DAT_SKW", QDateTime(QDate(2004, 4, 2), QTime(9, 5, 7)), "2004-04-02 09:05"},
        {"DATAZAK", QDate(2004, 4, 2), "2004-04-02"},
        {"DATAWYSLANIA", QVariant(), ""},
        {"ROK", QString("26"), "2026"},
        {"rok", QString("04"), "2004"},
        {"WERSJA", QString("26"), "26"},
        {"KOMENTARZ", QString("Eksport 2026-12-14T00:00"), "Eksport 2026-12-14T00:00"},
    };
    // The column name is streamed into the failure message, so a failing case names its column.
    for (const auto &c : cases)
        EXPECT_EQ(ListCellText(QLatin1String(c.column), c.value), QString::fromUtf8(c.shown)) << c.column;
}

// Builds the archive, ZN and mail modules the export wizard is given, on top of ExchangeTest's
// database; the fixture owns them and hands each wizard raw pointers.
class WindowsTest : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        // When the base fixture got no database ready the modules stay null, which is why every
        // test returns early on !m_ready before touching them.
        if (!m_ready)
            return;
        // The archive and ZN modules get the same nine-character identifier;
        // PublicDebtSummaryWarnsOfAMissingRegon builds its own ZN module with an eight-character
        // one to reach the warning.
        m_arch = std::make_unique<TdtmArchZq>(db(), testPlace(), QStringLiteral("351556080"));
        m_zn = std::make_unique<TdtmArch_ZNZq>(db(), testPlace(), QStringLiteral("351556080"));
        m_mail = std::make_unique<TdtmPoczta>(db());
    }
    void TearDown() override
    {
        // The modules are released first, while the base fixture's database is still in place.
        m_arch.reset();
        m_zn.reset();
        m_mail.reset();
        ExchangeTest::TearDown();
    }
    // Acts like a click on the wizard's Next button; which page follows depends on the choices on
    // the current page, so tests read the landing page back through PageIndex.
    void next(TfrmWizEksportZq &w) { w.wzrdEksport->nextClick(); }

    std::unique_ptr<TdtmArchZq> m_arch;
    std::unique_ptr<TdtmArch_ZNZq> m_zn;
    std::unique_ptr<TdtmPoczta> m_mail;
};

TEST_P(WindowsTest, WizardDispatchesToAFolderThenTheCheckReadsTheArchive)
{
    if (!m_ready)
        return;
    // The return value is the stamp the check window must accept later, typed first in lower case
    // and then exactly.
    const QString stamp = stampIncomeReport();

    // Message boxes raised while this object lives are recorded instead of waiting for a click;
    // texts() lists them in the order raised, and clear() starts the record afresh.
    ScopedScriptedDialogs dialogs;
    TfrmWizEksportZq wizard(m_arch.get(), m_zn.get(), m_mail.get());
    wizard.show();
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Eksport danych"));
    EXPECT_EQ(wizard.wzrdEksport->lblHeader()->text(), QStringLiteral("Wybór rodzaju eksportu i wysyłki"));
    shot(&wizard, QStringLiteral("wizard-0"));
    // With the default choices the first Next goes straight to page 3, the folder page, passing
    // over page 2 (units) and page 4 (mail) used by the mail dispatch.
    next(wizard); // basic reports, everything, to a folder
    ASSERT_EQ(wizard.wzrdEksport->PageIndex(), 3);
    EXPECT_EQ(wizard.wzrdEksport->lblInfo()->text(), QStringLiteral("Wybierz dysk i katalog"));
    // Proposed: the user's home folder, not the root of the file system.
    EXPECT_EQ(wizard.targetFolder(), QDir::homePath());
    // The label previews the full target: the proposed folder followed by the archive's file name.
    EXPECT_EQ(wizard.lblFolder->text(), QDir::homePath() + QStringLiteral("/R4A00102ZQ.ZIP"));

    // The data folder, and a folder inside it, are refused; the tree stays where it was.
    wizard.chooseFolder(appConfig().PathTemp);
    // The refusal happens on Next, not on choosing: chooseFolder took the path, and the page
    // change is what checks it and raises the kProgramFolderTarget box.
    next(wizard);
    EXPECT_EQ(wizard.wzrdEksport->PageIndex(), 3);
    EXPECT_EQ(dialogs->texts().value(0), kProgramFolderTarget);
    // The static_cast relies on lsDirectory's model being a QFileSystemModel; the selected path is
    // compared with the absolute form of PathTemp.
    const auto *tree = static_cast<const QFileSystemModel *>(wizard.lsDirectory->model());
    EXPECT_EQ(tree->filePath(wizard.lsDirectory->currentIndex()), QDir(appConfig().PathTemp).absolutePath());
    // A fresh folder under the test directory, outside the program's folders, which the wizard
    // accepts.
    const QString target = m_dir.filePath(QStringLiteral("dane2"));
    QDir().mkpath(target);
    wizard.chooseFolder(target);
    EXPECT_TRUE(wizard.lblFolder->text().endsWith(QStringLiteral("dane2/R4A00102ZQ.ZIP")));
    shot(&wizard, QStringLiteral("wizard-3"));
    next(wizard);
    // Page 5 lists the reports that will be sent; only two of the fixture's reports qualify.
    ASSERT_EQ(wizard.wzrdEksport->PageIndex(), 5);
    EXPECT_EQ(wizard.gridReports->rowCount(), 2); // the open report is not listed
    // lblNoReports shows only when the list is empty, as NoApprovedReportMeansNoWayPastTheList
    // checks.
    EXPECT_TRUE(wizard.lblNoReports->isHidden());
    // The year with its century and the report's date as a date, under the captions.
    ASSERT_EQ(wizard.gridReports->horizontalHeaderItem(1)->text(), QStringLiteral("ROK"));
    EXPECT_EQ(wizard.gridReports->item(0, 1)->text(), QStringLiteral("2004"));
    ASSERT_EQ(wizard.gridReports->horizontalHeaderItem(5)->text(), QStringLiteral("DATA"));
    // The date cell may or may not carry a time of day depending on the stored value, so only its
    // shape is checked: a four-digit year, month and day, then optionally hours and minutes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2})?$"))
                    .match(wizard.gridReports->item(0, 5)->text())
                    .hasMatch())
        << wizard.gridReports->item(0, 5)->text().toStdString();
    shot(&wizard, QStringLiteral("wizard-5"));
    next(wizard);
    ASSERT_EQ(wizard.wzrdEksport->PageIndex(), 6);
    // The summary's lines are joined with CR LF, and the folder appears exactly as passed to
    // chooseFolder.
    EXPECT_EQ(wizard.lblSummary->text(),
              QStringLiteral("Wysyłka na dyskietkę do katalogu: ") + target +
                  QStringLiteral("\r\nSprawozdania podstawowe\r\nWysyłka wszystkich "
                                 "zatwierdzonych sprawozdań\r\nNazwa wysyłanego pliku: "
                                 "R4A00102ZQ.ZIP"));
    // On the last page Next carries the finish caption; the following click performs the dispatch
    // and closes the dialog as accepted.
    EXPECT_EQ(wizard.btnNext->text(), TWizardNotebook::finishCaption());
    shot(&wizard, QStringLiteral("wizard-6"));
    // Cleared so the count below covers only boxes raised by the dispatch itself.
    dialogs->clear();
    next(wizard);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    // Exactly two boxes come from the dispatch; only the first, the success message naming the
    // folder, is checked word for word.
    ASSERT_EQ(dialogs->texts().size(), 2) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs->texts().at(0),
              QStringLiteral("Wysyłka powiodła się.\r\nSprawozdania zostały skopiowane do katalogu ") +
                  target + QStringLiteral("\r\n"));
    // The dispatch leaves exactly one row in ZDARZEN.
    EXPECT_EQ(sqlInt("select count(*) from ZDARZEN"), 1);
    const QString zip = QDir(target).filePath(QStringLiteral("R4A00102ZQ.ZIP"));
    ASSERT_TRUE(QFileInfo::exists(zip));
    {
        // The next dispatch proposes the folder used last.
        TfrmWizEksportZq again(m_arch.get(), m_zn.get(), m_mail.get());
        again.show();
        next(again);
        ASSERT_EQ(again.wzrdEksport->PageIndex(), 3);
        // The folder used last is remembered beyond the first wizard object, so a new wizard
        // proposes it instead of the home folder.
        EXPECT_EQ(again.targetFolder(), target);
    }

    // The check: offered the file at opening; the stamp typed in the wrong case, then right.
    dialogs->clear();
    TdtmKontrZip module(db(), appConfig().PathTemp, QStringLiteral("02"), QStringLiteral("01"),
                        QStringLiteral("02"));
    TfrmKontrZip check(module);
    // chooseFile takes the place of the file dialog; offered counts how often the window asked, to
    // show the file is offered only at the first activation.
    int offered = 0;
    check.chooseFile = [&] {
        ++offered;
        return zip;
    };
    QUrl opened;
    // The document opener is replaced by one that records the URL and reports success; the
    // previous opener is kept and put back after the check. An empty URL afterwards shows that
    // help went to the program's own window instead.
    const DocumentOpener previous = setDocumentOpener([&](const QUrl &url) {
        opened = url;
        return true;
    });
    QString logInContents;
    // The hook runs while the first check shows the archive's contents; its clicks drive the stamp
    // test: the lower-case stamp is refused, the exact one accepted, and the last button opens the
    // help page.
    check.showContents = [&](TfrmSpraw &contents) {
        EXPECT_EQ(contents.windowTitle(), QStringLiteral("Zawartość pliku ZIP"));
        EXPECT_EQ(contents.grid->rowCount(), 2);
        EXPECT_EQ(contents.edUnit->text(), QStringLiteral("Szkoła Podstawowa nr 1 w Łodzi"));
        ExpectHeadingsWhole(contents.grid);
        EXPECT_EQ(contents.grid->item(0, 0)->text(), QStringLiteral("2004"));
        shot(&contents, QStringLiteral("contents"));
        contents.edStamp->setText(stamp.toLower());
        contents.btnTestZn->click();
        contents.edStamp->setText(stamp);
        contents.btnTestZn->click();
        contents.btnWhatToDo->click();
    };
    // Help is pointed at the data directory's help folder so the what-to-do button finds its page;
    // it is set back to empty once the window is closed.
    SetHelpFile(QStringLiteral(PELLAR_DATA_DIR "/help"));
    check.show();
    // The first activation asks for a file through chooseFile, analyses it and calls showContents.
    check.startFirstCheck();
    check.startFirstCheck(); // a later activation offers nothing
    setDocumentOpener(previous);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(check.lblPath->text(), zip);
    // The wrong-stamp box comes before the accepted one, so the stamp comparison is
    // case-sensitive.
    EXPECT_EQ(dialogs->texts(), (QStringList{kStampWrongBox, QStringLiteral("Znacznik poprawny")}));
    // "Co zrobić, gdy znaczniki się nie zgadzają" opens in the program's own help window: a computer
    // without a desktop opener for HTML files shows it as well.
    EXPECT_TRUE(opened.isEmpty()) << opened.toString().toStdString();
    ASSERT_TRUE(HelpWindow::current());
    EXPECT_TRUE(HelpWindow::current()->isVisible());
    EXPECT_TRUE(
        HelpWindow::current()->browser()->source().toLocalFile().endsWith(QStringLiteral("/KorZq.html")));
    EXPECT_FALSE(HelpWindow::current()->browser()->toPlainText().trimmed().isEmpty());
    // Closed and unset so no help window or help path reaches the rest of the test or the next
    // one.
    CloseHelpWindow();
    SetHelpFile({});
    // The log is split on newlines: the first line is the analysis heading, and the last is the
    // closing line, its trailing space included, so nothing is written after it.
    const QStringList log = check.memLog->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("==== Kontrola zawartości pliku ZIP: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("    Plik został rozpakowany po podaniu prawidłowego hasła")));
    EXPECT_TRUE(log.contains(QStringLiteral("      Znacznik zweryfikowany: ") + stamp));
    EXPECT_EQ(log.last(), QStringLiteral("------ Koniec analizy ------ "));
    shot(&check, QStringLiteral("check"));

    // "Zapisz" proposes Info-<name> and writes the log; "Inny plik ZIP" with no choice.
    EXPECT_TRUE(check.btnSave->isEnabled());
    QString proposed;
    // chooseSaveFile receives the proposed base name (Info- and the archive name without its
    // extension) and returns where to save; the file must then exist.
    const QString saved = m_dir.filePath(QStringLiteral("Info-R4A00102ZQ.txt"));
    check.chooseSaveFile = [&](const QString &p) {
        proposed = p;
        return saved;
    };
    check.btnSave->click();
    EXPECT_EQ(proposed, QStringLiteral("Info-R4A00102ZQ"));
    EXPECT_TRUE(QFileInfo::exists(saved));
    // Once the log is written, Save is disabled.
    EXPECT_FALSE(check.btnSave->isEnabled());
    // An empty return stands for a cancelled dialog: the path label shows kNoFileChosen and the
    // log ends with its marker line.
    check.chooseFile = [] { return QString(); };
    check.btnOther->click();
    EXPECT_EQ(check.lblPath->text(), kNoFileChosen);
    EXPECT_TRUE(check.memLog->toPlainText().endsWith(QStringLiteral("===Nie wybrano pliku do analizy===")));
}

// The folder tree shows the folder the label names, also when many folders sort before it and
// are read after it was chosen.
TEST_P(WindowsTest, FolderTreeIsScrolledToTheChosenFolder)
{
    if (!m_ready)
        return;
    stampIncomeReport();
    // Eighty folders a00 to a79, padded to two digits, all sort before "zz"; with it the parent
    // holds 81 children.
    const QString parent = m_dir.filePath(QStringLiteral("wysylki"));
    for (int i = 0; i < 80; ++i)
        QDir().mkpath(QDir(parent).filePath(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0'))));
    const QString chosen = QDir(parent).filePath(QStringLiteral("zz"));
    QDir().mkpath(chosen);

    ScopedScriptedDialogs dialogs;
    TfrmWizEksportZq wizard(m_arch.get(), m_zn.get(), m_mail.get());
    // A fixed size gives the viewport a known height, so whether zz is visible depends on
    // scrolling, not on a default window size.
    wizard.resize(900, 600);
    wizard.show();
    next(wizard);
    ASSERT_EQ(wizard.wzrdEksport->PageIndex(), 3);
    auto *tree = static_cast<QFileSystemModel *>(wizard.lsDirectory->model());
    bool loaded = false;
    // The slot is connected before chooseFolder, so a directoryLoaded for the parent emitted
    // during or soon after the choice is not missed; once true it stays true.
    QObject::connect(tree, &QFileSystemModel::directoryLoaded, &wizard,
                     [&loaded, parent](const QString &path) { loaded = loaded || path == parent; });
    wizard.chooseFolder(chosen);
    // The background reading of the folder's neighbours, then what it posts.
    QElapsedTimer clock;
    clock.start();
    // Each pass processes events for at most 50 ms so the model's background reading can deliver
    // its results; the 20 s bound keeps a stalled model from hanging the test.
    while (!loaded && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(loaded);
    // Its neighbours are sorted in after the reading.
    while (tree->rowCount(tree->index(parent)) < 81 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // A few more passes let the view handle the rows just inserted and any scroll it posts before
    // its geometry is measured.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(tree->rowCount(tree->index(parent)), 81);
    const QModelIndex current = wizard.lsDirectory->currentIndex();
    EXPECT_EQ(tree->filePath(current), chosen);
    // The current row's rectangle must lie inside the viewport: the tree scrolled to zz although
    // eighty earlier siblings pushed it down.
    EXPECT_TRUE(wizard.lsDirectory->viewport()->rect().contains(wizard.lsDirectory->visualRect(current)))
        << wizard.lsDirectory->visualRect(current).y() << " in " << wizard.lsDirectory->viewport()->height();
}

// The tree's model reads folders in the background and may move its current row as it does (a
// node read anew takes the row with it): the folder proposed stays until the operator moves.
TEST_P(WindowsTest, OnlyTheOperatorsMoveInTheTreeChangesTheFolder)
{
    if (!m_ready)
        return;
    stampIncomeReport();
    const QString chosen = m_dir.filePath(QStringLiteral("wysylki/zz"));
    QDir().mkpath(chosen);
    ScopedScriptedDialogs dialogs;
    TfrmWizEksportZq wizard(m_arch.get(), m_zn.get(), m_mail.get());
    wizard.resize(900, 600);
    wizard.show();
    next(wizard);
    ASSERT_EQ(wizard.wzrdEksport->PageIndex(), 3);
    wizard.chooseFolder(chosen);
    auto *tree = static_cast<QFileSystemModel *>(wizard.lsDirectory->model());
    // A change of the current index made by code, as the model's own re-reading can make, must
    // leave the target and the label on zz.
    wizard.lsDirectory->setCurrentIndex(tree->index(QDir::homePath()));
    EXPECT_EQ(wizard.targetFolder(), chosen);
    EXPECT_TRUE(wizard.lblFolder->text().contains(QStringLiteral("wysylki/zz/")));

    // Back onto zz first, so the key below starts from a known row; the view gets focus as a real
    // keyboard user's would.
    wizard.lsDirectory->setCurrentIndex(tree->index(chosen));
    wizard.lsDirectory->setFocus();
    QTest::keyClick(wizard.lsDirectory, Qt::Key_Left); // to the folder above
    EXPECT_EQ(wizard.targetFolder(), m_dir.filePath(QStringLiteral("wysylki")));
    // The label now ends in the parent folder followed by the archive name, which begins with "R".
    EXPECT_TRUE(wizard.lblFolder->text().contains(QStringLiteral("wysylki/R")));
    // zz's rectangle is taken after the move; an empty one would mean it is not laid out and the
    // click would miss.
    const QRect zz = wizard.lsDirectory->visualRect(tree->index(chosen));
    ASSERT_FALSE(zz.isEmpty());
    QTest::mouseClick(wizard.lsDirectory->viewport(), Qt::LeftButton, {}, zz.center()); // back by a click
    // A mouse click is an operator's move too, so the target returns to zz.
    EXPECT_EQ(wizard.targetFolder(), chosen);
}

TEST_P(WindowsTest, WizardSendsByMailToTheRecipientTyped)
{
    if (!m_ready)
        return;
    SmtpSink sink;
    // start returns the port the sink listens on, above zero when it started.
    const int port = sink.start(QStringLiteral("login"));
    ASSERT_GT(port, 0);
    // The port and sender user go into PARAMS so the dispatch connects to the sink.
    exec(QStringLiteral("update PARAMS set SMTPPORT = '%1', USERID = 'nadawca'").arg(port));
    // The password is stored under the database's identity so the wizard sends without asking for
    // one.
    ASSERT_TRUE(RememberMailPassword(databaseIdentity(db()), QStringLiteral("Tajne-hasło")));
    ScopedScriptedDialogs dialogs;
    TfrmWizEksportZq wizard(m_arch.get(), m_zn.get(), m_mail.get());
    wizard.show();
    // One-unit mode with way button 1 routes Next to page 2 to pick a unit, then to page 4 for the
    // message, instead of the folder page.
    wizard.rgMode->button(int(DispatchMode::OneUnit))->setChecked(true);
    wizard.rgWay->button(1)->setChecked(true);
    next(wizard);
    ASSERT_EQ(wizard.wzrdEksport->PageIndex(), 2);
    ASSERT_EQ(wizard.gridUnits->rowCount(), 2);
    // Selecting the second unit refreshes the report grid beside it: that unit has one report.
    wizard.gridUnits->selectRow(1);
    EXPECT_EQ(wizard.gridUnitReports->rowCount(), 1);
    next(wizard);
    ASSERT_EQ(wizard.wzrdEksport->PageIndex(), 4);
    EXPECT_EQ(wizard.edTo->text(), QStringLiteral("rio@example.pl"));
    EXPECT_EQ(wizard.edFrom->text(), QStringLiteral("gmina@example.pl"));
    // Unlike the folder dispatch's plain name, the file name here carries a longer suffix after
    // the base name.
    EXPECT_EQ(wizard.edSubjectFile->text(), QStringLiteral("R4A00102ZQ98765432100001.ZIP"));
    EXPECT_EQ(wizard.edSubject->text(), QStringLiteral("HarlomixSystem"));
    EXPECT_EQ(wizard.memBody->toPlainText(), kDefaultMailBody);
    shot(&wizard, QStringLiteral("wizard-4"));
    // An address without "@" is refused on Next: the page stays, a box names the error and the
    // field is cleared for retyping.
    wizard.edTo->setText(QStringLiteral("bez-malpy"));
    next(wizard);
    EXPECT_EQ(wizard.wzrdEksport->PageIndex(), 4);
    EXPECT_EQ(dialogs->texts().value(0), QStringLiteral("Niepoprawny adres odbiorcy"));
    EXPECT_TRUE(wizard.edTo->text().isEmpty());
    wizard.edTo->setText(QStringLiteral("skarbnik@example.pl"));
    next(wizard);
    ASSERT_EQ(wizard.wzrdEksport->PageIndex(), 5);
    EXPECT_EQ(wizard.gridReports->rowCount(), 1);
    // Back from the reports returns to the mail page, and on again.
    wizard.wzrdEksport->backClick();
    EXPECT_EQ(wizard.wzrdEksport->PageIndex(), 4);
    next(wizard);
    // Two steps: from the mail page to the list, then to the summary.
    next(wizard);
    ASSERT_EQ(wizard.wzrdEksport->PageIndex(), 6);
    EXPECT_TRUE(wizard.lblSummary->text().startsWith(
        QStringLiteral("Wysyłka pocztą internetową do odbiorcy: skarbnik@example.pl\r\n")));
    dialogs->clear();
    next(wizard);
    // One message reached the sink; the box texts are printed if the send failed instead.
    ASSERT_EQ(sink.messages().size(), 1) << dialogs->texts().join(QLatin1Char('|')).toStdString();
    QFile eml(sink.messages().at(0));
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    const QByteArray message = eml.readAll();
    EXPECT_TRUE(message.contains("skarbnik@example.pl"));
    // The sent subject joins the file name and the subject field with " - ".
    EXPECT_TRUE(message.contains("R4A00102ZQ98765432100001.ZIP - HarlomixSystem"));
    // Sending sets DATAWYSLANIA on the one report sent.
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where DATAWYSLANIA is not null"), 1);
}

TEST_P(WindowsTest, NoApprovedReportMeansNoWayPastTheList)
{
    if (!m_ready)
        return;
    // With DATAZAK cleared no report is approved, so the list page has nothing to offer.
    exec("update ZqSPRAWOZD set DATAZAK = null");
    ScopedScriptedDialogs dialogs;
    TfrmWizEksportZq wizard(m_arch.get(), m_zn.get(), m_mail.get());
    wizard.show();
    wizard.rgKind->button(3)->setChecked(true); // public-debt dBASE files
    next(wizard);
    // The first choice names a folder that does not exist yet; once mkpath has made it, the same
    // path is chosen again and Next reaches page 5.
    wizard.chooseFolder(m_dir.filePath(QStringLiteral("pendrive")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("pendrive")));
    wizard.chooseFolder(m_dir.filePath(QStringLiteral("pendrive")));
    next(wizard);
    ASSERT_EQ(wizard.wzrdEksport->PageIndex(), 5);
    EXPECT_FALSE(wizard.lblNoReports->isHidden());
    // With the list empty, lblNoReports shows and Next is disabled, so the wizard cannot go on.
    EXPECT_FALSE(wizard.btnNext->isEnabled());
}

TEST_P(WindowsTest, PublicDebtSummaryWarnsOfAMissingRegon)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    // A ZN module with an eight-character identifier; the summary then warns and the archive name
    // uses codes in its place.
    TdtmArch_ZNZq zn(db(), testPlace(), QStringLiteral("35155608"));
    TfrmWizEksportZq wizard(m_arch.get(), &zn, m_mail.get());
    wizard.show();
    wizard.rgKind->button(3)->setChecked(true);
    next(wizard);
    const QString target = m_dir.filePath(QStringLiteral("pendrive"));
    QDir().mkpath(target);
    wizard.chooseFolder(target);
    // Two steps: from the folder page to the list, then to the summary.
    next(wizard);
    next(wizard);
    ASSERT_EQ(wizard.wzrdEksport->PageIndex(), 6);
    EXPECT_TRUE(wizard.lblSummary->text().contains(
        QStringLiteral("Nazwa wysyłanego pliku: PRB__GU0201022_A_04ZQ00000.ZIP")));
    EXPECT_TRUE(wizard.lblSummary->text().endsWith(QStringLiteral(
        "\r\nUWAGA!\r\nBrak poprawnego REGONU. Zamiast numeru REGON w nazwach plików znajdą się kody GUS. "
        "Mogą wystąpić problemy z importem pliku.")));
    next(wizard);
    // The dispatch of this kind leaves ten files in the folder.
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 10);
    // The second box names the archive written; the first is not checked.
    EXPECT_TRUE(dialogs->texts().value(1).contains(QStringLiteral("PRB__GU0201022_A_04ZQ00000.ZIP")));
}

TEST_P(WindowsTest, CurrentReportsListHasItsRowsAndVariables)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    // The template is sought in the configured form folder; hasTemplate reports whether it was
    // found.
    TdmDrukWysylka module(db(), QStringLiteral("04"), QStringLiteral("A"), appConfig().PathFrm);
    ASSERT_TRUE(module.hasTemplate());
    // The fixture holds nine current reports.
    EXPECT_EQ(module.tblZqSprawAkt().recordCount(), 9);
    QVariant value;
    // variable fills value by name as the report asks for its variables; for period "A" KWARTAL
    // gives the first month's name, and rok1 the year with its century.
    module.variable(QStringLiteral("KWARTAL"), value);
    EXPECT_EQ(value.toString(), QStringLiteral("Styczeń"));
    module.variable(QStringLiteral("rok1"), value);
    EXPECT_EQ(value.toString(), QStringLiteral("2004"));
    // NazwaZq comes from the table's current row, so the table is moved to its first row before
    // asking.
    module.tblZqSprawAkt().first();
    module.variable(QStringLiteral("NazwaZq"), value);
    EXPECT_EQ(value.toString(), QStringLiteral("Szkoła Podstawowa nr 1 w Łodzi"));
    // The report error string is printed if preparing fails.
    ASSERT_TRUE(module.frReport().prepare()) << module.frReport().errorString().toStdString();
    const QString dir = qEnvironmentVariable("PELLAR_SHOT_DIR");
    if (!dir.isEmpty())
        ReportRenderer::writePdf(module.frReport().preparedReport(),
                                 QDir(dir).filePath(QStringLiteral("wysylka.pdf")), nullptr);
    // Period "3" becomes its quarter name in Roman numerals; a code with no name comes back
    // unchanged.
    EXPECT_EQ(CurrentReportsPeriodName(QStringLiteral("3")), QStringLiteral("III Kwartał"));
    EXPECT_EQ(CurrentReportsPeriodName(QStringLiteral("X")), QStringLiteral("X"));

    // Given the empty test folder, the module finds no template and raises
    // kCurrentReportsTemplateMissing once while it is built.
    TdmDrukWysylka missing(db(), QStringLiteral("04"), QStringLiteral("A"), m_dir.path());
    EXPECT_FALSE(missing.hasTemplate());
    EXPECT_EQ(dialogs->texts(), QStringList{kCurrentReportsTemplateMissing});

    // The main window's button with the template missing: one box, then the empty preview.
    dialogs->clear();
    // PathFrm now points at the empty folder, so the main window's action meets the missing
    // template as well.
    appConfig().PathFrm = m_dir.path();
    // Captured by value in the timer's lambda, which keeps the string alive however the timing
    // falls.
    auto pages = std::make_shared<QString>(); // the preview's page label, when a preview was shown
    // The timer fires once the preview's modal loop is running; it records the page label and
    // closes the dialog, without which PrintCurrentReportsList would wait for an operator. If no
    // preview is up by then, nothing is closed and pages stays empty.
    QTimer::singleShot(50, [pages] {
        if (auto *preview = qobject_cast<ReportPreviewDialog *>(QApplication::activeModalWidget())) {
            for (const QLabel *label : preview->findChildren<QLabel *>())
                if (label->text().startsWith(QStringLiteral("Strona")))
                    *pages = label->text();
            preview->done(QDialog::Accepted);
        }
    });
    // Returns after the preview is closed; the single box about the missing template came before
    // it.
    PrintCurrentReportsList();
    EXPECT_EQ(dialogs->texts(), QStringList{kCurrentReportsTemplateMissing});
    // "0 of 0" pages: an empty preview is shown rather than none.
    EXPECT_EQ(*pages, QStringLiteral("Strona 0 z 0"));
}

} // namespace

// Runs each test of the fixture once per database back end.
PELLAR_ON_BOTH_BACKENDS(WindowsTest);
