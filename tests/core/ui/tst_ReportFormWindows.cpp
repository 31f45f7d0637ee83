// The report-form windows on the offscreen platform: the approval wizard's three pages, the
// label, remark, unit-data and addressee dialogs, the amount fields (typed and pasted), and the
// base report form through a small descendant with two "Ed_" fields.
// PELLAR_SCREENSHOT_DIR set: every window is also saved there as a picture.

#include "common/ui/DateEdit.h"
#include "core/ReportFormFixture.h"
#include "support/DateTyping.h"
#include "support/OtherWorkstation.h"
#include "support/Screenshot.h"

#include "common/ui/WizardNotebook.h"
#include "core/Adresat.h"
#include "core/ClassificationChecks.h"
#include "core/ui/Adresat.h"
#include "core/ui/FrmInpZq.h"
#include "core/ui/InputControls.h"
#include "core/ui/ReportDialogs.h"
#include "core/ui/ReportFormCommands.h"
#include "core/ui/ZatwWizZq.h"
#include "support/WizardTable.h"
#include "platform/data/MemTableModel.h"

#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTableView>
#include <QStandardItemModel>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace pellar;
using namespace pellar::test;

namespace {

// Key presses as the window system delivers them.
void keyClick(QWidget *w, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}
void keyClicks(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            keyClick(w, Qt::Key_Return, QStringLiteral("\r"));
            continue;
        }
        const int key = c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode());
        keyClick(w, key, QString(c));
    }
}
void click(QAbstractButton *b)
{
    b->click();
}


// Runs f once the modal dialog of the given class is up, then closes it the way f chose.
template <class Dialog> void whenShown(std::function<void(Dialog *)> f)
{
    QTimer::singleShot(0, [f] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible()) {
                f(d);
                return;
            }
        }
    });
}

class ReportWindowsTest : public ReportFormTest
{
protected:
    void setHeader(int errors, int critical, int warnings, const char *noData)
    {
        MemTable &h = header();
        h.edit();
        h.fieldByName(QStringLiteral("CountB")).setValue(errors);
        h.fieldByName(QStringLiteral("CountI")).setValue(critical);
        h.fieldByName(QStringLiteral("CountO")).setValue(warnings);
        h.fieldByName(QStringLiteral("NoData")).setValue(QString::fromLatin1(noData));
        h.fieldByName(QStringLiteral("DAT_SKW")).setValue(QDateTime(QDate(2024, 4, 5), QTime()));
        h.post();
    }
    // The report of the base form's tests: Rb-PDP, due in the second quarter; its rows.
    MemTable &openPdp()
    {
        setPeriod(QStringLiteral("2"));
        openReport(QStringLiteral("P"));
        return StorePU()->MemP2();
    }
};

// --- approval wizard
// -----------------------------------------------------------------------------------------

TEST_P(ReportWindowsTest, WizardAsksThePasswordAgainWhenThereAreErrors)
{
    openIncome();
    setHeader(2, 0, 1, "N");
    int checks = 0;
    setApprovalPasswordCheck([&checks](const QString &text) {
        ++checks;
        return text == QLatin1String("tajne");
    });
    TfrmZatwWizZq wizard;
    wizard.setStartText(ApprovalStartText(PeriodText(QStringLiteral("1"), QStringLiteral("24"))));
    wizard.setReportDate(QDateTime(QDate(2024, 4, 5), QTime()));
    wizard.show();
    shoot(&wizard, QStringLiteral("wizard-page0"));
    EXPECT_FALSE(wizard.btnBack()->isVisible());

    click(wizard.btnNext());
    EXPECT_EQ(wizard.wzrdZatw()->PageIndex(), 1);
    EXPECT_TRUE(wizard.ePass()->isVisible());
    EXPECT_FALSE(wizard.btnNext()->isEnabled());
    EXPECT_EQ(wizard.counters().at(0)->text(), QStringLiteral("2"));
    // Every key reaches the field: the password is checked only as the operator goes on.
    keyClicks(wizard.ePass(), QStringLiteral("tajn"));
    EXPECT_EQ(wizard.ePass()->text(), QStringLiteral("tajn"));
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(wizard.btnNext()->isEnabled());
    clearMessages();
    // Enter in the field goes on as "Dalej" does, with a wrong password or a right one; it never
    // opens the list of errors.
    int lists = 0;
    setErrorListViewer([&lists](const QString &, int) { ++lists; });
    keyClick(wizard.ePass(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Błędne hasło")});
    EXPECT_EQ(wizard.wzrdZatw()->PageIndex(), 1);
    EXPECT_TRUE(wizard.ePass()->text().isEmpty());
    EXPECT_FALSE(wizard.btnNext()->isEnabled());
    keyClicks(wizard.ePass(), QStringLiteral("tajne"));
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(wizard.btnNext()->isEnabled());
    shoot(&wizard, QStringLiteral("wizard-page1"));

    keyClick(wizard.ePass(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(lists, 0);
    setErrorListViewer({});
    EXPECT_EQ(wizard.wzrdZatw()->PageIndex(), 2);
    EXPECT_EQ(wizard.btnNext()->text(), TWizardNotebook::finishCaption());
    shoot(&wizard, QStringLiteral("wizard-page2"));
    TypeDateRows({"approval: Data sprawozdania", wizard.DatSpraw(), [&wizard] { return wizard.reportDate().date(); }},
                 [this] { return messages(); }, [this] { clearMessages(); });
    PickDateRows({"approval: Data sprawozdania", wizard.DatSpraw(), [&wizard] { return wizard.reportDate().date(); }},
                 [this] { return messages(); }, [this] { clearMessages(); });
    // A date before the period's end is refused and the header's date comes back.
    clearMessages();
    wizard.DatSpraw()->setDate(QDate(2024, 3, 1));
    EXPECT_FALSE(wizard.DatSprawExit());
    EXPECT_EQ(wizard.DatSpraw()->date(), QDate(2024, 4, 5));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().endsWith(QStringLiteral(". Zmiana w dacie anulowana.")));

    wizard.DatSpraw()->setDate(QDate(2024, 4, 12));
    click(wizard.btnNext());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(wizard.reportDate().date(), QDate(2024, 4, 12));
    EXPECT_FALSE(messages().contains(kApprovalDone)); // said by the approval once it is stored
    setApprovalPasswordCheck({});
}

TEST_P(ReportWindowsTest, WizardBlocksCriticalErrorsAndShowsANegativeReport)
{
    openIncome();
    setHeader(1, 1, 0, "N");
    {
        TfrmZatwWizZq wizard;
        wizard.show();
        click(wizard.btnNext());
        EXPECT_EQ(wizard.lblErrInfo()->text(),
                  QStringLiteral("Nie można zatwierdzić sprawozdania z błędami krytycznymi."));
        EXPECT_FALSE(wizard.btnNext()->isEnabled());
        shoot(&wizard, QStringLiteral("wizard-critical"));
        click(wizard.btnBack());
        EXPECT_EQ(wizard.wzrdZatw()->PageIndex(), 0);
        EXPECT_TRUE(wizard.btnNext()->isEnabled());
        click(wizard.btnNext());
        EXPECT_FALSE(wizard.btnNext()->isEnabled());
    }
    setHeader(0, 0, 0, "T");
    clearMessages();
    TfrmZatwWizZq wizard;
    wizard.show();
    click(wizard.btnNext());
    EXPECT_EQ(messages(), QStringList{kNoData});
    EXPECT_TRUE(
        wizard.lblErrInfo()->text().startsWith(QStringLiteral("Brak danych - sprawozdanie zostanie")));
    EXPECT_FALSE(wizard.counters().at(0)->isVisible());
    EXPECT_FALSE(wizard.btnPokazBledy()->isVisible());
    EXPECT_FALSE(wizard.ePass()->isVisible());
    EXPECT_TRUE(wizard.btnNext()->isEnabled());
    click(wizard.btnCancel());
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
}

// The approval wizard in the one table of the wizards: "Zakończ" with a date before the period's
// end says why, stays on the date and approves nothing.
TEST_P(ReportWindowsTest, TheApprovalWizardInTheTable)
{
    openIncome();
    setHeader(0, 0, 0, "N");
    const int id = headerId();
    WizardRow row{"approval wizard", {}, {}, {}, {}, {}, {}, {}, 2, {}};
    row.open = []() -> std::unique_ptr<QDialog> {
        auto wizard = std::make_unique<TfrmZatwWizZq>();
        wizard->setReportDate(QDateTime(QDate(2024, 4, 5), QTime()));
        return wizard;
    };
    row.refuseFinish = [](QDialog *d) -> QWidget * {
        DateEdit *date = static_cast<TfrmZatwWizZq *>(d)->DatSpraw();
        date->setFocus(Qt::OtherFocusReason);
        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("2024-02-29"));
        return date;
    };
    row.dateField = [](QDialog *d) { return static_cast<TfrmZatwWizZq *>(d)->DatSpraw(); };
    row.stored = [this, id] {
        return closingDate(id).toString() + QLatin1Char('|') +
               scalar(QStringLiteral("SELECT DAT_SKW FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString();
    };
    RunWizardTable({row}, [this] { return messages(); }, [this] { clearMessages(); });
}

// The table of typed dates over the ways out of the date page: Esc and "Anuluj" give the wizard up
// saying nothing; "Zakończ" takes a whole date and finishes, and refuses another with why.
TEST_P(ReportWindowsTest, ApprovalDateOnTheWaysOut)
{
    openIncome();
    setHeader(0, 0, 0, "N");
    QPointer<TfrmZatwWizZq> current;
    DateWindowCase c{"approval: Data sprawozdania",
                     [&current]() -> std::unique_ptr<QWidget> {
                         auto wizard = std::make_unique<TfrmZatwWizZq>();
                         wizard->setReportDate(QDateTime(QDate(2024, 4, 5), QTime()));
                         wizard->show();
                         click(wizard->btnNext());
                         click(wizard->btnNext());
                         EXPECT_EQ(wizard->wzrdZatw()->PageIndex(), 2);
                         current = wizard.get();
                         return wizard;
                     },
                     [](QWidget *w) -> DateEdit * { return static_cast<TfrmZatwWizZq *>(w)->DatSpraw(); },
                     [&current] {
                         return current && current->result() == QDialog::Accepted ? current->reportDate().date()
                                                                                   : QDate(2024, 4, 5);
                     },
                     {}};
    c.ways = {DateWayOut{"Esc", [](QWidget *, DateEdit *f) { QTest::keyClick(f, Qt::Key_Escape); }, false, true},
              DateWayOut{"Anuluj",
                         [](QWidget *w, DateEdit *) {
                             QTest::mouseClick(static_cast<TfrmZatwWizZq *>(w)->btnCancel(), Qt::LeftButton);
                         },
                         false, true},
              DateWayOut{"Alt+A", [](QWidget *, DateEdit *f) { QTest::keyClick(f, Qt::Key_A, Qt::AltModifier); }, false,
                         true},
              DateWayOut{"Zakończ", [](QWidget *, DateEdit *f) { QTest::keyClick(f, Qt::Key_Z, Qt::AltModifier); },
                         true, true}};
    TypeDateWaysOut(c, [this] { return messages(); }, [this] { clearMessages(); });
}

// "Data sprawozdania" emptied, then Enter: the report date's own refusal, and the header's date
// back in the edit.
TEST_P(ReportWindowsTest, ApprovalWizardRefusesAnEmptiedDateAndPutsTheHeadersBack)
{
    openIncome();
    setHeader(0, 0, 0, "N");
    TfrmZatwWizZq wizard;
    wizard.setReportDate(QDateTime(QDate(2024, 4, 5), QTime()));
    wizard.show();
    QApplication::setActiveWindow(&wizard);
    click(wizard.btnNext());
    click(wizard.btnNext());
    ASSERT_EQ(wizard.wzrdZatw()->PageIndex(), 2);
    DateEdit *date = wizard.DatSpraw();
    date->setFocus(Qt::OtherFocusReason);
    date->selectAll();
    clearMessages();
    QTest::keyClick(date, Qt::Key_Backspace);
    QTest::keyClick(date, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Błąd! Data sprawozdania jest pusta. Zmiana w dacie anulowana.")});
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(date->text(), QStringLiteral("2024-04-05"));
    EXPECT_EQ(wizard.result(), 0);
}

// "Zatwierdź" with the wizard itself: a date the wizard refuses on "Zakończ" (typed, then Enter)
// keeps it open; given up, the report stays open and its closing date empty.
TEST_P(ReportWindowsTest, ApprovalRefusedOnTheDatePageApprovesNothing)
{
    openIncome();
    m_emptyApprovable = true; // approved as a negative report: no errors to pass
    const int id = headerId();
    setApprovalWizardRunner(&RunApprovalWizard);
    setApprovalPasswordCheck([](const QString &) { return true; });
    bool refusedAndOpen = false;
    whenShown<TfrmZatwWizZq>([&](TfrmZatwWizZq *wizard) {
        QApplication::setActiveWindow(wizard);
        click(wizard->btnNext());
        if (wizard->ePass()->isVisible())
            QTest::keyClicks(wizard->ePass(), QStringLiteral("hasło"));
        click(wizard->btnNext());
        EXPECT_EQ(wizard->wzrdZatw()->PageIndex(), 2);
        wizard->DatSpraw()->setFocus();
        wizard->DatSpraw()->selectAll();
        QTest::keyClicks(wizard->DatSpraw(), QStringLiteral("2024-02-29"));
        clearMessages();
        QTest::keyClick(wizard->DatSpraw(), Qt::Key_Return);
        refusedAndOpen = wizard->isVisible() && messages().size() == 1 &&
                         messages().first().endsWith(QStringLiteral(". Zmiana w dacie anulowana.")) &&
                         wizard->DatSpraw()->hasFocus();
        click(wizard->btnCancel());
    });
    EXPECT_FALSE(ApproveReport());
    EXPECT_TRUE(refusedAndOpen) << messages().join('|').toStdString();
    EXPECT_FALSE(messages().contains(kApprovalDone));
    EXPECT_TRUE(closingDate(id).isNull() || closingDate(id).toString().isEmpty());
    setApprovalPasswordCheck({});
}

// --- dialogs
// ------------------------------------------------------------------------------------------------

TEST_P(ReportWindowsTest, LabelEditsTheHeaderOnlyWhenEditable)
{
    openIncome();
    {
        TFrmMetka label(&header());
        label.editable = false;
        label.show();
        EXPECT_TRUE(label.MemoUwagi()->isReadOnly());
        EXPECT_FALSE(label.DBCheck_DOPOPR()->isEnabled());
        EXPECT_TRUE(label.DBEdit_KTOPOPR()->isReadOnly());
        EXPECT_TRUE(label.EdDataS()->isReadOnly());
    }
    TFrmMetka label(&header());
    label.editable = true;
    label.show();
    keyClicks(label.MemoUwagi(), QStringLiteral("Poprawić dział 010"));
    label.DBCheck_DOPOPR()->setChecked(true);
    label.DBEdit_KTOPOPR()->setText(QStringLiteral("Kowalska"));
    emit label.DBEdit_KTOPOPR()->editingFinished();
    shoot(&label, QStringLiteral("label"));
    TypeDateRows({"Metka: Do kiedy", label.EdDataS(),
                  [this] { return header().fieldByName(QStringLiteral("DOKIEDY")).asDate(); }},
                 [this] { return messages(); }, [this] { clearMessages(); });
    label.accept();
    EXPECT_FALSE(label.isVisible());
    PostWithoutBeforePost(&header(), false);
    EXPECT_EQ(header().fieldByName(QStringLiteral("Uwagi")).asString(), QStringLiteral("Poprawić dział 010"));
    EXPECT_EQ(header().fieldByName(QStringLiteral("DOPOPR")).asString(), QStringLiteral("T"));
    EXPECT_EQ(header().fieldByName(QStringLiteral("KTOPOPR")).asString(), QStringLiteral("Kowalska"));
    EXPECT_EQ(header().fieldByName(QStringLiteral("DOKIEDY")).asDate(), QDate(2025, 12, 31)); // the table's last
}

TEST_P(ReportWindowsTest, RemarkWritesIntoAReadOnlyTableAndRestoresIt)
{
    openIncome();
    MemTable &rows = StoreDW()->MemD2();
    rows.setReadOnly(true);
    TFrmUwagiZq remark;
    remark.bindMemo(&rows, QStringLiteral("UWAGI"));
    remark.editable = true;
    remark.show();
    EXPECT_FALSE(rows.isReadOnly());
    EXPECT_FALSE(remark.MemoUwagi()->isReadOnly());
    keyClicks(remark.MemoUwagi(), QStringLiteral("Zwrot nadpłaty"));
    shoot(&remark, QStringLiteral("remark"));
    remark.accept();
    EXPECT_TRUE(rows.isReadOnly());
    EXPECT_FALSE(rows.isEditing());
    EXPECT_EQ(rows.fieldByName(QStringLiteral("UWAGI")).asString(), QStringLiteral("Zwrot nadpłaty"));

    // Closed before its window was made active (a key pressed at once): the activation that comes
    // after gives the memo the focus it still holds as the window is freed, and the remark stays.
    {
        rows.setReadOnly(false);
        TFrmUwagiZq quick;
        quick.bindMemo(&rows, QStringLiteral("UWAGI"));
        quick.editable = true;
        quick.show();
        quick.reject();
        QApplication::setActiveWindow(&quick);
        quick.MemoUwagi()->setFocus();
    }
    EXPECT_EQ(rows.fieldByName(QStringLiteral("UWAGI")).asString(), QStringLiteral("Zwrot nadpłaty"));

    // Not editable: read-only, whatever the table allows.
    TFrmUwagiZq readOnly;
    readOnly.bindMemo(&rows, QStringLiteral("UWAGI"));
    readOnly.show();
    EXPECT_TRUE(readOnly.MemoUwagi()->isReadOnly());
    readOnly.reject();
}

TEST_P(ReportWindowsTest, UnitDataShowsTheUnitReadOnly)
{
    MemTable address;
    for (const char *f :
         {"Urzad", "WK", "PK", "GK", "GT", "MIEJSC", "ULICA", "POCZTA", "KODPOCZ", "FAKS", "KONTAKT",
          "TELEFON", "TELFAX", "EMAIL", "PRZEWZARZ", "SKARNIK", "REGON", "REGON_2"})
        address.addField(QString::fromLatin1(f), FieldType::String, 80);
    MemTable units;
    units.addField(QStringLiteral("WOJEWODZTWO"), FieldType::String, 40);
    units.addField(QStringLiteral("POWIAT"), FieldType::String, 40);
    address.open();
    units.open();
    address.append();
    address.fieldByName(QStringLiteral("Urzad"))
        .setValue(QStringLiteral("Szkoła Podstawowa nr 1 w Liszkach"));
    address.fieldByName(QStringLiteral("MIEJSC")).setValue(QStringLiteral("Liszki"));
    address.fieldByName(QStringLiteral("REGON")).setValue(QStringLiteral("123456785"));
    address.post();
    units.append();
    units.fieldByName(QStringLiteral("WOJEWODZTWO")).setValue(QStringLiteral("małopolskie"));
    units.fieldByName(QStringLiteral("POWIAT")).setValue(QStringLiteral("krakowski"));
    units.post();
    TfrmDaneWomZq dialog(&address, &units);
    dialog.show();
    shoot(&dialog, QStringLiteral("unit-data"));
    ASSERT_EQ(dialog.edits().size(), 20);
    for (QLineEdit *e : dialog.edits())
        EXPECT_TRUE(e->isReadOnly());
    EXPECT_EQ(dialog.edits().at(0)->text(), QStringLiteral("Szkoła Podstawowa nr 1 w Liszkach"));
    EXPECT_EQ(dialog.edits().at(1)->text(), QStringLiteral("małopolskie"));
}

TEST_P(ReportWindowsTest, AddresseeChoiceIsKeptUntilExit)
{
    setChosenAddressee(0, QString());
    {
        TfrmAdresat dialog(db());
        dialog.show();
        click(dialog.navigatorButton(QStringLiteral("Dodaj adresata")));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ADRESAT")).toInt(), 1); // written at once
        keyClicks(dialog.dbeAdresat(), QStringLiteral("RIO Kraków"));
        keyClicks(dialog.dbmAdres(), QStringLiteral("Regionalna Izba Obrachunkowa\nul. Zielona 1"));
        shoot(&dialog, QStringLiteral("addressee"));
        click(dialog.findChild<QPushButton *>(QStringLiteral("btnZamknij")));
    }
    EXPECT_GT(ChosenAddresseeId(), 0);
    EXPECT_EQ(ChosenAddressee(), QStringLiteral("Regionalna Izba Obrachunkowa\nul. Zielona 1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ADRESAT FROM ADRESAT")).toString(), QStringLiteral("RIO Kraków"));
    const int chosen = ChosenAddresseeId();
    {
        // A second addressee added, then the window closed by its close box: the choice stays.
        TfrmAdresat dialog(db());
        ASSERT_TRUE(dialog.addressees().locateId(chosen));
        dialog.show();
        click(dialog.navigatorButton(QStringLiteral("Dodaj adresata")));
        keyClicks(dialog.dbeAdresat(), QStringLiteral("Urząd Gminy"));
        dialog.reject();
    }
    EXPECT_EQ(ChosenAddresseeId(), chosen);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ADRESAT")).toInt(), 2);
    setChosenAddressee(0, QString());
}

// --- amount fields ----------------------------------------------------------------------------------------

TEST(AmountFields, TypedAndPastedTextObeyTheSameRules)
{
    bool checks = true;
    QWidget form;
    auto *edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("Ed_R1"));
    edit->setValidator(new AmountValidator(true, edit, [&checks] { return checks; }));
    form.show();
    edit->setFocus();
    FieldKeyHandler keys(&form, true);
    keys.watch(edit);

    // Every key of an amount stays as typed ("." becomes ","); what is no amount of at most two
    // decimals is refused as the edit is left, naming the field and the text.
    const struct
    {
        const char *typed, *shown, *refusal;
    } typings[] = {
        {"12.34", "12,34", ""},
        {"12.345", "12,345", "Wprowadź tylko dwie cyfry po przecinku.\r\nW polu R1 wpisano 12,345."},
        {"1.234,56", "1,234,56", "\"1,234,56\" nie jest poprawną liczbą (pole R1)."},
        {"12-34", "12-34", "\"12-34\" nie jest poprawną liczbą (pole R1)."},
        {"12a", "12", ""},
    };
    for (const auto &t : typings) {
        SCOPED_TRACE(t.typed);
        edit->clear();
        keyClicks(edit, QString::fromUtf8(t.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(t.shown));
        EXPECT_EQ(AmountRefusal(edit), QString::fromUtf8(t.refusal));
    }

    edit->clear();
    QApplication::clipboard()->setText(QStringLiteral("12,345"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("12,345")); // taken whole, refused when left
    edit->clear();
    QApplication::clipboard()->setText(QStringLiteral("1 234.5"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("1 234,5"));
    QApplication::clipboard()->setText(QStringLiteral("12x"));
    edit->clear();
    edit->paste();
    EXPECT_EQ(edit->text(), QString()); // no key could have typed it: refused as a whole

    checks = false; // read-only report or loading: no decimal rule
    edit->clear();
    QApplication::clipboard()->setText(QStringLiteral("12,345"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("12,345"));
    EXPECT_EQ(AmountRefusal(edit), QString());
}

// The window's check of its amount fields before a close leaves a grid's open cell to the grid,
// which takes it (and refuses it, once) itself: a second message for one value would follow.
TEST(AmountFields, TheWindowsCheckLeavesAGridsOpenCellToTheGrid)
{
    ScopedScriptedDialogs dialogs;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    QStandardItemModel model(1, 1);
    auto *grid = new QTableView(&form);
    grid->setModel(&model);
    layout->addWidget(grid);
    form.show();
    grid->setCurrentIndex(model.index(0, 0));
    grid->edit(model.index(0, 0));
    auto *cell = qobject_cast<QLineEdit *>(grid->indexWidget(model.index(0, 0)));
    ASSERT_TRUE(cell);
    cell->setValidator(new AmountValidator(true, cell, [] { return true; }));
    keyClicks(cell, QStringLiteral("12,345"));
    ASSERT_FALSE(AmountRefusal(cell).isEmpty());
    EXPECT_TRUE(AmountFieldsAccept(&form));
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(u'|').toStdString();

    // The same text in a field of the window is refused.
    auto *field = new QLineEdit(&form);
    field->setObjectName(QStringLiteral("Ed_R1"));
    field->setValidator(new AmountValidator(true, field, [] { return true; }));
    layout->addWidget(field);
    field->show();
    keyClicks(field, QStringLiteral("12,345"));
    EXPECT_FALSE(AmountFieldsAccept(&form));
    EXPECT_EQ(dialogs->texts().size(), 1);
}

// Every typed amount is one both back ends keep to the grosz, or it is refused with the largest
// (smallest) amount the field takes, in the field's own form: grosze, whole złoty, the narrower
// bounds of a form. What was typed or pasted stays whole in the field (no key that passed the limit
// is dropped from the middle of it) and is refused when the window takes its fields, the error line
// saying why. Text that is no amount is left to the other rules.
TEST(AmountFields, AmountBeyondTheLargestIsKeptWholeAndRefusedNamingTheLargest)
{
    const Money rb50 = Money::fromGrosze(100'000'000'000LL);
    struct Case
    {
        bool amounts;
        Money largest;
        const char *typed;
        const char *pasted;  // then pasted into the emptied field
        const char *kept;    // the field's text afterwards
        const char *message; // why the field refuses it, empty when it does not
    };
    const Case cases[] = {
        {true, kLargestTypedAmount, "999999999999,99", nullptr, "999999999999,99", ""},
        {true, kLargestTypedAmount, "-999 999 999 999,99", nullptr, "-999 999 999 999,99", ""},
        {true, kLargestTypedAmount, "00999999999999,99", nullptr, "00999999999999,99", ""},
        {true, kLargestTypedAmount, "9999999999999", nullptr, "9999999999999",
         "Kwota jest za duża: największa kwota, jaką można wpisać, to 999 999 999 999,99."},
        {true, kLargestTypedAmount, "1000000000000", nullptr, "1000000000000",
         "Kwota jest za duża: największa kwota, jaką można wpisać, to 999 999 999 999,99."},
        {true, kLargestTypedAmount, "-9999999999999", nullptr, "-9999999999999",
         "Kwota jest za mała: najmniejsza kwota, jaką można wpisać, to -999 999 999 999,99."},
        {true, kLargestTypedAmount, "", "99 999 999 999 999,99", "99 999 999 999 999,99",
         "Kwota jest za duża: największa kwota, jaką można wpisać, to 999 999 999 999,99."},
        {true, kLargestTypedAmount, "", "123456789012345,67", "123456789012345,67",
         "Kwota jest za duża: największa kwota, jaką można wpisać, to 999 999 999 999,99."},
        {false, kLargestTypedAmount, "999999999999", nullptr, "999999999999", ""},
        {false, kLargestTypedAmount, "99999999999999", nullptr, "99999999999999",
         "Kwota jest za duża: największa kwota, jaką można wpisać, to 999 999 999 999."},
        {true, rb50, "1000000000", nullptr, "1000000000", ""},
        {true, rb50, "1000000000,01", nullptr, "1000000000,01",
         "Kwota jest za duża: największa kwota, jaką można wpisać, to 1 000 000 000,00."},
        {true, rb50, "-9999999999", nullptr, "-9999999999",
         "Kwota jest za mała: najmniejsza kwota, jaką można wpisać, to -1 000 000 000,00."},
    };
    ScopedScriptedDialogs dialogs;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.pasted ? c.pasted : ""));
        dialogs->clear();
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *edit = new QLineEdit(&form);
        edit->setObjectName(QStringLiteral("Ed_R1"));
        edit->setValidator(new AmountValidator(
            c.amounts, edit, [] { return true; }, c.largest));
        auto *errors = new QLineEdit(&form);
        errors->setObjectName(QStringLiteral("EdBl"));
        layout->addWidget(edit);
        layout->addWidget(errors);
        form.show();
        edit->setFocus();
        keyClicks(edit, QString::fromUtf8(c.typed));
        if (c.pasted) {
            QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
            edit->paste();
        }
        EXPECT_EQ(edit->text().toStdString(), c.kept) << "kept whole as typed";
        EXPECT_EQ(errors->text().toStdString(), "") << "nothing said while typing";
        EXPECT_EQ(AmountRefusal(edit).toStdString(), c.message);
        EXPECT_EQ(AmountFieldsAccept(&form), *c.message == 0);
        EXPECT_EQ(errors->text().toStdString(), c.message);
        EXPECT_EQ(dialogs->texts().join(u'|').toStdString(), c.message);
        EXPECT_EQ(edit->text().toStdString(), c.kept) << "and still there after the refusal";
    }
}

// An amount field never cuts its digits silently: a wider amount in a smaller font, and one that
// does not fit even so with the mark of a cut and the whole amount as its tool tip.
TEST(AmountFields, FieldShowsItsAmountWholeOrMarkedAsCut)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit(&form);
    edit->setToolTip(QStringLiteral("Suma rozdziału"));
    edit->setReadOnly(true);
    edit->setFixedWidth(150);
    FitAmountField(edit);
    layout->addWidget(edit);
    layout->addWidget(new QLineEdit(&form));
    form.show();
    QApplication::processEvents();
    const QFont own = edit->font();
    const auto whole = [edit] {
        return QFontMetricsF(edit->font()).horizontalAdvance(edit->text()) <= FieldTextRoom(edit);
    };

    edit->setText(QStringLiteral("1 234,56"));
    EXPECT_TRUE(whole());
    EXPECT_EQ(edit->font(), own);
    EXPECT_FALSE(AmountFieldCut(edit));

    edit->setText(QStringLiteral("-9 999 999 999 999 999,99"));
    EXPECT_TRUE(whole());
    EXPECT_LT(edit->font().pointSizeF(), own.pointSizeF());
    EXPECT_FALSE(AmountFieldCut(edit));
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Suma rozdziału"));

    edit->setFixedWidth(60);
    QApplication::processEvents();
    EXPECT_FALSE(whole());
    EXPECT_TRUE(AmountFieldCut(edit));
    EXPECT_EQ(edit->toolTip(), edit->text());
    EXPECT_EQ(edit->text(), QStringLiteral("-9 999 999 999 999 999,99")); // what the field holds stays
    shoot(&form, QStringLiteral("amount-field-cut"));

    edit->setText(QStringLiteral("12,00"));
    EXPECT_TRUE(whole());
    EXPECT_FALSE(AmountFieldCut(edit));
    EXPECT_EQ(edit->font(), own);
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Suma rozdziału"));
}

TEST(AmountFields, RangeOfAmountTextIsJudgedDigitByDigit)
{
    struct Case
    {
        const char *text;
        bool amounts;
        bool refused;
    };
    const Case cases[] = {
        {"999 999 999 999,99", true, false},
        {"999999999999.99", true, false},
        {"-999999999999,99", true, false},
        {"999999999999,991", true, false},
        {"1 000 000 000 000", true, true},
        {"999999999999,995", true, true},
        {"-1000000000000", true, true},
        {"99999999999999999999999", true, true},
        {"0000000000000001", true, false},
        {"999999999999", false, false},
        {"1000000000000", false, true},
        {"abc", true, false},
        {"", true, false},
        {"-", true, false},
        {"12,3,4", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(!AmountOutOfRangeText(QString::fromUtf8(c.text), c.amounts).isEmpty(), c.refused);
    }
}

TEST(AmountFields, EnterMovesOnAndTheLastFieldSaysSo)
{
    ScopedScriptedDialogs dialogs;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *first = new QLineEdit(&form);
    first->setObjectName(QStringLiteral("Ed_A"));
    // A field's caption stands between the fields in the chain; Enter passes over it.
    auto *caption = new QLabel(QStringLiteral("B."), &form);
    auto *last = new QLineEdit(&form);
    last->setObjectName(QStringLiteral("Ed_B"));
    layout->addWidget(first);
    layout->addWidget(caption);
    layout->addWidget(last);
    form.show();
    QApplication::setActiveWindow(&form);
    FieldKeyHandler keys(&form, true);
    keys.watchAll();
    keys.setLastField(last);
    first->setFocus();
    keyClick(first, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(QApplication::focusWidget(), last);
    keyClick(last, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(dialogs->texts(), QStringList{kLastFieldNotice});
}

TEST(AmountFields, ArrowsMoveThroughTheFieldMatrix)
{
    ScopedScriptedDialogs dialogs;
    QWidget form;
    auto *page = new QWidget(&form);
    QList<QLineEdit *> fields;
    for (int i = 0; i < 4; ++i) { // two rows of two fields: tab orders 0 1 / 2 3
        auto *e = new QLineEdit(page);
        e->setObjectName(QStringLiteral("Ed_%1").arg(i));
        e->move(10 + (i % 2) * 120, 10 + (i / 2) * 30);
        fields << e;
    }
    form.show();
    QApplication::setActiveWindow(&form);
    const ArrCtrls matrix = BuildFieldMatrix({page}, {2});
    EXPECT_EQ(matrix.at(1), (QList<int>{3, 0, 1, 2, 3}));
    FieldKeyHandler keys(&form, true);
    keys.setMatrix(matrix, [] { return 1; });
    keys.watchAll();
    fields[0]->setFocus();
    keyClick(fields[0], Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), fields[1]);
    QKeyEvent ctrlRight(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(fields[1], &ctrlRight);
    EXPECT_EQ(QApplication::focusWidget(), fields[3]);
    keyClick(fields[3], Qt::Key_Down);
    EXPECT_EQ(dialogs->texts(), QStringList{kLastFieldNotice});
    keyClick(fields[3], Qt::Key_Left); // plain Left: used up, nothing moves
    EXPECT_EQ(QApplication::focusWidget(), fields[3]);
}

TEST_P(ReportWindowsTest, QuarterWithoutTheChambersSeatAsksTheAddressee)
{
    setChosenAddressee(0, QString());
    bool asked = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        if (auto *dialog = qobject_cast<TfrmAdresat *>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->reject();
        }
    });
    answer.start();
    ChooseAddressee(false); // the context is the first quarter, PARAMS holds no seat
    EXPECT_TRUE(asked);
    EXPECT_FALSE(ChosenAddressee().startsWith(QStringLiteral("REGIONALNA IZBA"))) << ChosenAddressee().toStdString();
    EXPECT_TRUE(messages().isEmpty());
    setChosenAddressee(0, QString());
}

// --- base form through a small descendant
// ---------------------------------------------------------------------

class TFrmTestInp : public TFrmInpZq
{
public:
    explicit TFrmTestInp(MemTable &rows)
    {
        Kind = QStringLiteral("P");
        Store = CurrentReportStore();
        auto *layout = new QVBoxLayout(CentralPanel());
        for (const char *field : {"A2W", "A3W"}) {
            auto *edit = new QLineEdit(CentralPanel());
            edit->setObjectName(QStringLiteral("Ed_") + QString::fromLatin1(field));
            layout->addWidget(edit);
            addAmountField(edit, &rows, QString::fromLatin1(field));
            m_edits << edit;
        }
        layout->addStretch();
    }
    void PostPending(bool keepCheck) override
    {
        ++postPending;
        PostWithoutBeforePost(Store ? Store->SourceOfKind(Kind) : nullptr, keepCheck);
    }
    bool PrepareSave() override
    {
        ++prepareSave;
        return true;
    }
    void RefreshView() override
    {
        ++refreshView;
        TFrmInpZq::RefreshView();
    }
    void FocusFirstField() override
    {
        if (!m_edits.isEmpty())
            m_edits.first()->setFocus();
    }
    QList<QLineEdit *> m_edits;
    int postPending = 0;
    int prepareSave = 0;
    int refreshView = 0;
};

TEST_P(ReportWindowsTest, BaseFormSavesItsFieldsAndKeepsSavingAfterARefusedDeletion)
{
    MemTable &rows = openPdp();
    const int id = headerId();
    TFrmTestInp form(rows);
    form.show();
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Rb-PDP - Szkoła Podstawowa nr 1"));
    EXPECT_GT(form.refreshView, 0);
    EXPECT_EQ(form.BtnWeryfikuj()->text(), QStringLiteral("Weryfikacja"));
    EXPECT_TRUE(form.BtnZakoncz()->isEnabled());
    EXPECT_FALSE(form.LblKor()->isVisible());
    EXPECT_TRUE(form.BtnZakoncz()->toolTip().endsWith(
        QStringLiteral(" - Powoduje zapis wprowadzonych zmian do bazy !")));
    EXPECT_EQ(form.BtnTak()->text(), QStringLiteral("&Tak"));
    auto *info = form.findChild<QAbstractButton *>(QStringLiteral("BtnInfo"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->toolTip(), QStringLiteral("Informacje o j.s.t."));

    QLineEdit *a2 = form.m_edits.at(0);
    a2->setFocus();
    keyClicks(a2, QStringLiteral("1500.5"));
    keyClick(a2, Qt::Key_Return, QStringLiteral("\r")); // on to the next field
    EXPECT_EQ(QApplication::focusWidget(), form.m_edits.at(1));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("A2W")).asMoney(), Money::fromGrosze(150050));
    shoot(&form, QStringLiteral("base-form"));

    // The version was sent: deleting it is refused, and later edits are still saved at closing.
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAWYSLANIA=CURRENT_TIMESTAMP WHERE IDSPRAW=%1").arg(id));
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes);
    EXPECT_FALSE(form.DeleteCurrentReport());
    EXPECT_TRUE(messages().contains(QStringLiteral("Sprawozdania nie można usunąć")));
    EXPECT_TRUE(form.SaveOnClose);
    QLineEdit *a3 = form.m_edits.at(1);
    a3->selectAll();
    keyClicks(a3, QStringLiteral("20"));
    form.close();

    EXPECT_GT(form.postPending, 0);
    EXPECT_GT(form.prepareSave, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT A3W FROM ZqP2 WHERE IDSPRAW=:ID"), id).toDouble(), 20.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT A2W FROM ZqP2 WHERE IDSPRAW=:ID"), id).toDouble(), 1500.5);
}

// A save's rows, header and NODATA are one commit: rows that cannot be written leave the header
// as it was, not marked as holding data.
// "Data sprawozdania" refused for the period keeps the focus: the next key goes to the date, not
// where Tab was going; an emptied date is said to be empty.
TEST_P(ReportWindowsTest, RefusedReportDateKeepsTheFocusAndSaysWhy)
{
    TFrmTestInp form(openPdp());
    form.show();
    QApplication::setActiveWindow(&form);
    DateEdit *date = form.EdDataS();
    const QDate stored = header().fieldByName(QStringLiteral("DAT_SKW")).asDate();
    date->setFocus(Qt::OtherFocusReason);
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("2024-02-29"));
    clearMessages();
    QTest::keyClick(date, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(messages().join('|').toStdString(),
              "Błąd! Data sprawozdania przed końcem okresu sprawozdawczego. Zmiana w dacie anulowana.");
    EXPECT_EQ(QApplication::focusWidget(), date) << "the exit is refused";
    EXPECT_EQ(header().fieldByName(QStringLiteral("DAT_SKW")).asDate(), stored);
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("2"));
    EXPECT_EQ(date->text(), QStringLiteral("2")) << "the next key goes to the date";
    date->setDate(stored);

    // A header without a date, left while it is being edited.
    MemTable &h = header();
    h.edit();
    h.fieldByName(QStringLiteral("DAT_SKW")).setValue(QVariant());
    h.post();
    date->setDate(QDate());
    h.edit();
    date->setFocus(Qt::OtherFocusReason);
    clearMessages();
    QTest::keyClick(date, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(messages().join('|').toStdString(), "Błąd! Data sprawozdania jest pusta. Zmiana w dacie anulowana.");
    EXPECT_EQ(QApplication::focusWidget(), date);
    form.SaveOnClose = false;
    form.close();
}

TEST_P(ReportWindowsTest, BaseFormSavesRowsAndHeaderInOneCommit)
{
    MemTable &rows = openPdp();
    const int id = headerId();
    ASSERT_EQ(scalar(QStringLiteral("SELECT NODATA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("T"));
    TFrmTestInp form(rows);
    form.show();
    QApplication::setActiveWindow(&form);
    QLineEdit *a2 = form.m_edits.at(0);
    a2->setFocus();
    keyClicks(a2, QStringLiteral("700"));
    failOn(QStringLiteral("ZqP2"), QStringLiteral("INSERT"), QStringLiteral("1=1"));
    clearMessages();
    form.close();
    EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("ZqP2"), id), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NODATA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("T"));
}

// Written elsewhere while the form was open: "Zamknij" asks the one question; "Nie" keeps the form
// with what was typed, as the question says, and "Tak" shows what is stored; nothing is written.
TEST_P(ReportWindowsTest, BaseFormRefusedOnClosingForAChangeElsewhereStaysOpen)
{
    MemTable &rows = openPdp();
    const int id = headerId();
    TFrmTestInp form(rows);
    form.show();
    QApplication::setActiveWindow(&form);
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET LASTMODIFY='2031-01-02 03:04:05', OPERATOR='KOWA' WHERE IDSPRAW=%1").arg(id));
    QLineEdit *a2 = form.m_edits.at(0);
    a2->setFocus();
    keyClicks(a2, QStringLiteral("700"));
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        clearMessages();
        (*m_dialogs)->enqueue(answer);
        form.close();
        ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
        EXPECT_TRUE(messages().at(0).contains(QStringLiteral("przez użytkownika KOWA"))) << messages().at(0).toStdString();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(count(QStringLiteral("ZqP2"), id), 0);
        EXPECT_EQ(rows.fieldByName(QStringLiteral("A2W")).isNull(), answer == Answer::Yes) << "read anew on Tak";
    }
    clearMessages();
    form.close();
    EXPECT_FALSE(form.isVisible()) << messages().join(u'|').toStdString();
}

// Another workstation's transaction holds the report's header (an update not yet committed):
// "Zamknij" is refused after a bounded wait with the one sentence, and the form stays open with
// what was typed; closed again once that transaction ended, it stores it.
TEST_P(ReportWindowsTest, BaseFormClosingWhileTheHeaderIsHeldElsewhereStaysOpen)
{
    MemTable &rows = openPdp();
    const int id = headerId();
    const QString other = QStringLiteral("WORKSTATION_B");
    database().open(other);
    const ShortLockWaits shortWaits({kMainConnection, kImportConnection});
    TFrmTestInp form(rows);
    form.show();
    QApplication::setActiveWindow(&form);
    QLineEdit *a2 = form.m_edits.at(0);
    a2->setFocus();
    keyClicks(a2, QStringLiteral("700"));
    {
        HeldWrite held(other, QStringLiteral("UPDATE ZqSPRAWOZD SET UWAGI='Uwaga' WHERE IDSPRAW=%1").arg(id));
        ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
        clearMessages();
        form.close();
        ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
        EXPECT_TRUE(messages().at(0).contains(kRowLockedText)) << messages().at(0).toStdString();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(rows.fieldByName(QStringLiteral("A2W")).asMoney(), Money::fromGrosze(70000));
    }
    EXPECT_EQ(count(QStringLiteral("ZqP2"), id), 0);
    clearMessages();
    form.close();
    EXPECT_FALSE(form.isVisible()) << messages().join(u'|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT A2W FROM ZqP2 WHERE IDSPRAW=:ID"), id).toDouble(), 700.0);
}

TEST_P(ReportWindowsTest, BaseFormOfAClosedReportIsReadOnly)
{
    MemTable &rows = openPdp();
    ASSERT_TRUE(ApproveReport());
    // Approved and sent: it can never be deleted, so "Usuń" is off, and says why without asking.
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAWYSLANIA=CURRENT_TIMESTAMP WHERE IDSPRAW=%1").arg(headerId()));
    ReloadHeaders(QStringLiteral("P"));
    TFrmTestInp form(rows);
    form.show();
    EXPECT_FALSE(form.btnUsunSpr()->isEnabled());
    clearMessages();
    EXPECT_FALSE(form.DeleteCurrentReport());
    EXPECT_EQ(messages(), QStringList{kDeleteApprovedSentRefused}) << "nothing asked";
    EXPECT_EQ(form.BtnWeryfikuj()->text(), QStringLiteral("Błędy"));
    EXPECT_FALSE(form.BtnZakoncz()->isEnabled());
    EXPECT_FALSE(form.DBNavigator1()->isEnabled());
    EXPECT_TRUE(form.m_edits.at(0)->isReadOnly());
    EXPECT_TRUE(form.BtnKor()->isEnabled());
    form.setBandExpanded(true);
    EXPECT_EQ(form.GridWybS()->model()->index(0, 0).data().toString(), QStringLiteral("0"));
    shoot(&form, QStringLiteral("base-form-closed"));
    form.BtnAnulujClick();
    EXPECT_FALSE(form.bandExpanded());
}

TEST_P(ReportWindowsTest, IncomeGridKeysFormatsAndParagraphLookup)
{
    openIncome();
    MemTable &rows = StoreDW()->MemD2();
    QWidget form;
    auto *grid = new TInpGrid(&form);
    grid->setObjectName(QStringLiteral("GridD2"));
    auto *model = new MemTableModel(&rows, grid);
    for (const char *f : {"DZIAL", "ROZDZIAL", "PAR", "R1"})
        model->addColumn(QString::fromLatin1(f));
    SetFieldFormats(model, false);
    grid->setModel(model);
    grid->resize(500, 200);
    grid->setCodeListName(QStringLiteral("RxLook"));
    CodeColumn paragraph;
    paragraph.escFloor = QStringLiteral("PAR");
    DeclareParagraphColumns(
        grid, [] { return QStringLiteral("D"); }, paragraph);
    QComboBox *list = grid->codeList();
    form.resize(520, 220);
    form.show();
    EXPECT_EQ(FindGridForTable(&form, QStringLiteral("TblD2")), grid);
    EXPECT_EQ(FindGridForTable(&form, QStringLiteral("TblW2")), nullptr);

    rows.first();
    rows.edit();
    rows.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(123456));
    rows.post();
    EXPECT_EQ(model->index(0, 3).data().toString(), QStringLiteral("1 235")); // whole złoty

    // Keys of an open report: letters refused in amounts, "." passes as the separator,
    // Enter in the last column goes to the first column of the next row.
    grid->setCurrentIndex(model->index(0, 3));
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_TRUE(GridKeyFilter(grid, &letter, true));
    QKeyEvent dot(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    EXPECT_FALSE(GridKeyFilter(grid, &dot, true));
    rows.append();
    rows.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("002"));
    rows.post();
    rows.first();
    QApplication::processEvents(); // the grid follows the posted row first
    grid->setCurrentIndex(model->index(0, 3));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(GridKeyFilter(grid, &enter, true));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->currentIndex().column(), 0);
    RefreshGridRow(grid); // redraws the row and leaves it current
    QApplication::processEvents();
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // A paragraph typed short is padded to the known one: no list, nothing said.
    rows.first();
    rows.edit();
    rows.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("1"));
    grid->setCurrentIndex(model->index(0, 2));
    clearMessages();
    EXPECT_FALSE(grid->lookUpCode(2, false));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("001"));
    EXPECT_TRUE(messages().isEmpty());

    // An unknown paragraph: the message, the list over the cell, the typed code kept until chosen.
    rows.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("999"));
    QTimer::singleShot(0, list, [list] { list->hidePopup(); });
    EXPECT_TRUE(grid->lookUpCode(2, false));
    EXPECT_EQ(messages(), QStringList{kNoSuchClassification});
    EXPECT_TRUE(list->isVisible());
    EXPECT_GT(list->count(), 100);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("999"));
    const QRect cell = grid->visualRect(model->index(0, 2));
    EXPECT_EQ(list->geometry().topLeft(), cell.topLeft());
    shoot(&form, QStringLiteral("grid-lookup"));
    list->activated(1);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("PAR")).asString(), list->itemData(1).toString());

    // Esc in the list after F5 puts the cursor back in the code's cell as the grid follows its
    // record: no check of a column left runs on the way (no second lookup, no post).
    rows.edit();
    rows.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("999"));
    grid->setCurrentIndex(model->index(0, 2));
    EXPECT_TRUE(grid->lookUpCode(2, true));
    {
        const QSignalBlocker held(grid->selectionModel()); // the cursor in the amount, the list kept
        grid->setCurrentIndex(model->index(0, 3));
    }
    int changes = 0;
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, list, [&] { ++changes; });
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(list->view(), &esc);
    QApplication::processEvents();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(grid->currentIndex(), model->index(0, 2));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(rows.fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("999")) << "the typed code stays";
    list->hidePopup();
    rows.cancel();
}

TEST_P(ReportWindowsTest, ClassificationDescriptionNamesExpenditureFromItsDictionary)
{
    openIncome();
    OpenReportDictionaries(QStringLiteral("W"));
    QString title, text;
    whenShown<TFrmUwagiZq>([&title, &text](TFrmUwagiZq *d) {
        title = d->windowTitle();
        text = d->RxRichE()->toPlainText();
        shoot(d, QStringLiteral("classification"));
        d->accept();
    });
    ShowClassificationDescription(QStringLiteral("010"), QStringLiteral("01001"), QStringLiteral("201"),
                                  QStringLiteral("0"), true);
    EXPECT_EQ(title, QStringLiteral("010 01001 2010"));
    EXPECT_TRUE(text.contains(QStringLiteral("Dział 010\nRolnictwo i łowiectwo"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Paragraf 2010\nDotacja celowa przekazana")))
        << text.toStdString();
}

TEST(ShadowButton, DisabledIsGreyAndTheRemarksButtonIsRound)
{
    TShadowButton b;
    b.setText(QString());
    b.setColor(Qt::green);
    b.setDeepth(0);
    b.resize(40, 40);
    b.setEnabled(false);
    const QImage disabled = b.grab().toImage();
    const QColor centre = disabled.pixelColor(20, 20);
    EXPECT_EQ(centre.red(), centre.green());
    EXPECT_EQ(centre.green(), centre.blue());
    b.setEnabled(true);
    EXPECT_EQ(b.grab().toImage().pixelColor(20, 20), QColor(Qt::green));
    QWidget parent;
    TShadowButton *u = CreateRemarksButton(&parent);
    EXPECT_EQ(u->text(), QStringLiteral("U"));
    EXPECT_EQ(u->size(), QSize(25, 25));
    EXPECT_EQ(u->Shape(), TShadowButton::stRoundRect);
}

PELLAR_ON_BOTH_BACKENDS(ReportWindowsTest);

} // namespace
