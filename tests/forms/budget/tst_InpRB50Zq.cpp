// The Rb-50 and Rb-27ZZ forms as an officer uses them, on each back end: a commune enters rows on
// its income and expenditure sheets, changes sheet mid-edit, switches summing, saves, verifies,
// approves (the stamp from the final save), prints both printouts, corrects and deletes; the
// sheets of each unit type; Rb-27ZZ entry with a refused repeat, approval and print; a stored
// report repeating a classification.

#include "core/ReportFormFixture.h"

#include "core/ClassificationChecks.h"
#include "core/ui/Adresat.h"
#include "core/ui/InputControls.h"
#include "core/ui/ReportDialogs.h"
#include "forms/budget/ui/InpRB50Zq.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace pellar;
using namespace pellar::test;

namespace {

// Pictures for a person to look at, when PELLAR_SCREENSHOT_DIR names a folder.
void shoot(QWidget *w, const QString &name)
{
    const QByteArray dir = qgetenv("PELLAR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QApplication::processEvents();
    w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class Rb50FormTest : public ReportFormTest
{
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        if (!m_database)
            return;
        printFromShippedTemplates();
        setPlanEntryChooser([](const QString &) { return true; });
        setErrorListViewer([this](const QString &, int) { ++m_errorLists; });
        // Windows a test does not look at are closed as an operator would close them.
        m_closer.setInterval(20);
        QObject::connect(&m_closer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *preview = qobject_cast<ReportPreviewDialog *>(modal)) {
                ++m_previews;
                preview->reject();
            } else if (auto *addressee = qobject_cast<TfrmAdresat *>(modal)) {
                addressee->reject();
            } else if (auto *remark = qobject_cast<TFrmUwagiZq *>(modal)) {
                ++m_remarks;
                if (!m_remarkTyped.isEmpty()) {
                    // Typed as an operator types: the memo keeps the focus as the window closes.
                    QApplication::setActiveWindow(remark);
                    remark->MemoUwagi()->setFocus();
                    remark->MemoUwagi()->setPlainText(m_remarkTyped);
                }
                remark->reject();
            }
        });
        m_closer.start();
    }
    void TearDown() override
    {
        m_closer.stop();
        m_form.reset();
        setPlanEntryChooser({});
        setErrorListViewer({});
        ReportFormTest::TearDown();
    }


    // Opens the kind's report as its open routine does and prepares the form; null when the form
    // refused to show.
    TfrmInpRB50Zq *openForm(const QString &kind, const QString &unitType = QStringLiteral("G"))
    {
        m_context.TYPWom = unitType;
        addBudgetPartPlanEntry(kind);
        openReport(kind).EnablePartNames();
        m_form = std::make_unique<TfrmInpRB50Zq>(kind, false);
        if (!m_form->PrepareForm())
            return nullptr;
        m_form->show();
        QApplication::processEvents();
        return m_form.get();
    }

    MemTable &pos() { return m_form->sums().Pos(); }
    MemTableModel &model() { return *m_form->GridModel(); }

    // Enters a row through the grid's model, column by column, and posts it.
    // A row appended with its codes and amounts, posted unless `post` is false (left being entered).
    void enterRow(const QStringList &codes, const QList<qint64> &grosze, bool post = true)
    {
        MemTable &t = pos();
        t.checkBrowseMode();
        t.append();
        const int row = model().currentRow();
        const QStringList fields{QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("PAR"),
                                 QStringLiteral("PAR4")};
        for (int i = 0; i < codes.size(); ++i) {
            const int column = m_form->columnOf(fields[i]);
            m_form->Grid()->setCurrentIndex(model().index(row, column));
            ASSERT_TRUE(model().setData(model().index(row, column), codes[i]));
        }
        const QStringList amounts = m_form->sums().amountFields();
        for (int i = 0; i < grosze.size(); ++i)
            ASSERT_TRUE(model().setData(model().index(row, m_form->columnOf(amounts[i])),
                                        QVariant::fromValue(Money::fromGrosze(grosze[i]))));
        if (post)
            t.post();
    }

    // The form of the kind opened anew for a unit of the type, on the sheet (-1: no sheets).
    TfrmInpRB50Zq *openOnSheet(const QString &kind, const QString &unitType, int sheet)
    {
        m_form.reset();
        TfrmInpRB50Zq *form = openForm(kind, unitType);
        if (!form)
            return nullptr;
        QApplication::setActiveWindow(form);
        if (sheet >= 0 && !form->SetSheet(sheet))
            return nullptr;
        return form;
    }

    QString sumField(const QString &edit) { return m_form->sumEdit(edit)->text(); }

    // Rb-27ZZ with the row 750/75011/0691, active; its control number 750 + 75011 + 691.
    TfrmInpRB50Zq *openRbzzWithOneRow()
    {
        TfrmInpRB50Zq *form = openForm(kRbzzKind, QStringLiteral("Z"));
        if (!form)
            return nullptr;
        QApplication::setActiveWindow(form);
        enterRow({"750", "75011", "069", "1"}, {100});
        EXPECT_EQ(sumField(QStringLiteral("Ed_APAR")), QStringLiteral("76452"));
        return form;
    }

    // Writes the prepared printout as a PDF and gives its text.
    QString printedText()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
        QString error;
        EXPECT_TRUE(ReportRenderer::writePdf(m_form->frReport1().preparedReport(), pdf, &error))
            << error.toStdString();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(20000);
        const QByteArray dir = qgetenv("PELLAR_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QFile::copy(pdf, QString::fromLocal8Bit(dir) + QStringLiteral("/") + m_form->lastTemplate() +
                                 QStringLiteral(".pdf"));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir m_dir;
    QTimer m_closer;
    int m_previews = 0;
    int m_errorLists = 0;
    int m_remarks = 0;
    QString m_remarkTyped; // what an operator types into the remark window before shutting it
    std::unique_ptr<TfrmInpRB50Zq> m_form;
};

// The line of the printout's text holding the first of parts; -1 when none does.
qsizetype lineOf(const QStringList &lines, const QString &part)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(part))
            return i;
    return -1;
}

// The printout ends with the signatures of every printout, the report's date above its caption.
void expectSignaturesAtTheEnd(const QString &text)
{
    const QStringList lines = text.trimmed().split(u'\n');
    const qsizetype captions = lineOf(lines, QStringLiteral("(rok, miesiąc, dzień)"));
    ASSERT_GE(captions, 1) << text.toStdString();
    for (const char *caption : {"(główny księgowy)", "(kierownik jednostki)"})
        EXPECT_TRUE(lines.at(captions).contains(QString::fromUtf8(caption))) << lines.at(captions).toStdString();
    qsizetype date = captions - 1;
    while (date > 0 && lines.at(date).trimmed().isEmpty())
        --date;
    EXPECT_TRUE(lines.at(date).contains(QRegularExpression(QStringLiteral("\\b20\\d\\d-\\d\\d-\\d\\d\\b"))))
        << lines.at(date).toStdString();
    // Nothing but the page's footer below them.
    qsizetype below = 0;
    for (qsizetype i = captions + 1; i < lines.size(); ++i)
        below += lines.at(i).trimmed().isEmpty() ? 0 : 1;
    EXPECT_LE(below, 1) << text.toStdString();
}

} // namespace

TEST_P(Rb50FormTest, CommuneEntersSavesApprovesPrintsCorrectsAndDeletes)
{
    if (!m_database)
        return;
    TfrmInpRB50Zq *form = openForm(kRb50Kind);
    ASSERT_TRUE(form);
    // Sheets 3, 4, 9 and 10 of a commune; it opens on the income sheet.
    QStringList shown;
    for (int i = 0; i < form->Sheets()->count(); ++i) {
        if (form->Sheets()->isTabVisible(i))
            shown << form->Sheets()->tabText(i);
    }
    EXPECT_EQ(shown, QStringList({"3. Gmina - dochody", "4. Gmina - wydatki", "9. Gmina - wydatki A",
                                  "10. Gmina - wydatki B"}));
    EXPECT_EQ(form->currentSheet(), 2);
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Rb-50")));
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("małopolskie"))) << form->windowTitle().toStdString();

    enterRow({"756", "75615", "031", "0"}, {150000, 120050});
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_EQ(sumField(QStringLiteral("Ed_APAR")), QString::number(756 + 75615 + 310));
    EXPECT_EQ(sumField(QStringLiteral("Ed_AKW2")), QStringLiteral("1 200,50"));

    // A new row half-typed, the sheet changed: No drops it, Yes keeps it.
    pos().append();
    model().setData(model().index(model().currentRow(), form->columnOf(QStringLiteral("DZIAL"))), QStringLiteral("756"));
    (*m_dialogs)->enqueue(Answer::No);
    ASSERT_TRUE(form->SetSheet(3));
    EXPECT_EQ(pos().recordCount(), 0);
    ASSERT_TRUE(form->SetSheet(2));
    EXPECT_EQ(pos().recordCount(), 1);
    pos().edit();
    pos().fieldByName(QStringLiteral("KW1")).setValue(Money::fromGrosze(160000));
    (*m_dialogs)->enqueue(Answer::Yes);
    ASSERT_TRUE(form->SetSheet(3));
    EXPECT_EQ(form->Sheets()->currentIndex(), 3);

    // Expenditure: the case 801/80101 401/0 gives 84912; a row without a fourth digit is refused.
    enterRow({"801", "80101", "401", "0"}, {100010, 50005});
    EXPECT_EQ(sumField(QStringLiteral("Ed_APAR")), QStringLiteral("84912"));
    clearMessages();
    EXPECT_THROW(enterRow({"801", "80101", "411", ""}, {7, 7}), OperationAborted);
    EXPECT_TRUE(messages().contains(kBadParagraphRow)) << "said, not dropped unseen";
    EXPECT_TRUE(pos().isEditing()) << "kept for mending";
    pos().cancel();
    EXPECT_EQ(pos().recordCount(), 1);
    // The same classification twice on a sheet.
    clearMessages();
    EXPECT_THROW(enterRow({"801", "80101", "401", "0"}, {1, 1}), OperationAborted);
    pos().cancel();
    EXPECT_TRUE(messages().contains(kDuplicateClassification));

    // An amount beyond the bounds is refused with the column named; the old value stays.
    clearMessages();
    {
        const QModelIndex cell = model().index(0, form->columnOf(QStringLiteral("KW1")));
        QStyleOptionViewItem option;
        QWidget *editor = form->Grid()->itemDelegate()->createEditor(form->Grid()->viewport(), option, cell);
        static_cast<QLineEdit *>(editor)->setText(QStringLiteral("1000000000,01"));
        form->Grid()->itemDelegate()->setModelData(editor, &model(), cell);
        delete editor;
    }
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains(QStringLiteral("13"))) << messages().first().toStdString();
    EXPECT_EQ(pos().fieldByName(QStringLiteral("KW1")).asMoney(), Money::fromGrosze(100010));

    // Summing: manual, then automatic refused (No), then accepted (Yes).
    form->SetManualSum(true);
    EXPECT_TRUE(form->manualSum());
    EXPECT_TRUE(form->EnteredPanel()->isVisibleTo(form));
    EXPECT_EQ(header().fieldByName(QStringLiteral("AutoSum")).asString(), QStringLiteral("N"));
    MemTable &sums = form->sums().Sums();
    sums.edit();
    sums.fieldByName(QStringLiteral("KW1")).setValue(Money::fromGrosze(5));
    sums.post();
    (*m_dialogs)->enqueue(Answer::No);
    form->SetManualSum(false);
    EXPECT_TRUE(form->manualSum());
    EXPECT_EQ(sums.fieldByName(QStringLiteral("KW1")).asMoney(), Money::fromGrosze(5));
    (*m_dialogs)->enqueue(Answer::Yes);
    form->SetManualSum(false);
    EXPECT_FALSE(form->manualSum());
    EXPECT_EQ(header().fieldByName(QStringLiteral("AutoSum")).asString(), QStringLiteral("T"));
    EXPECT_EQ(sums.fieldByName(QStringLiteral("KW1")).asMoney(), Money::fromGrosze(100010));
    shoot(form, QStringLiteral("rb50_form"));

    // Save: each chapter's sum row and its positions.
    EXPECT_TRUE(form->SaveAll().stored());
    EXPECT_FALSE(form->isModified());
    const int id = headerId();
    EXPECT_EQ(count(QStringLiteral("ZqRB50"), id), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PAR FROM ZqRB50 WHERE IDSPRAW=:ID AND SYMBOL='W' AND STATUS='1'"), id)
                  .toString(),
              QStringLiteral("84912"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PAR4 FROM ZqRB50 WHERE IDSPRAW=:ID AND SYMBOL='D' AND STATUS='0'"), id)
                  .toString(),
              QStringLiteral("0"));

    // Verification, then approval without any change since the save: the final save still
    // writes, so the stamp carries the report's amounts.
    clearMessages();
    form->BtnWeryfikujClick();
    EXPECT_TRUE(m_errorLists > 0 || messages().contains(kDataCorrect)) << messages().join(QLatin1Char('|')).toStdString();
    (*m_dialogs)->enqueue(Answer::Ok); // "Zatwierdzanie zakończone."
    (*m_dialogs)->enqueue(Answer::No); // no printout after the approval
    form->BtnZakonczClick();
    EXPECT_TRUE(closingDate(id).isValid() && !closingDate(id).isNull());
    EXPECT_GT(CurrentReportStore()->SumaKontrolna().grosze(), 0);
    EXPECT_EQ(form->BtnWeryfikuj()->text(), QStringLiteral("Błędy"));
    EXPECT_FALSE(form->Grid()->editTriggers() & QAbstractItemView::AnyKeyPressed);

    // Both printouts: the commune's part, no remarks page without remarks.
    form->PrintReport(false);
    EXPECT_EQ(form->lastTemplate(), QStringLiteral("zq_frSprRB50.frf"));
    QString text = printedText();
    EXPECT_TRUE(text.contains(QStringLiteral("Rb-50"))) << text.toStdString();
    // The period line is whole, its year and "roku" on the same line.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("do dnia \\d+ \\S+ 20\\d\\d roku"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("123456785")));
    EXPECT_TRUE(text.contains(QStringLiteral("84912")));
    EXPECT_TRUE(text.contains(QStringLiteral("1 000,10")));
    EXPECT_FALSE(text.contains(QStringLiteral("UWAGI")));
    EXPECT_FALSE(text.contains(QStringLiteral("POWIAT")));
    expectSignaturesAtTheEnd(text);
    // The unit stands above the table, not below its column numbers.
    const auto unitAboveTheTable = [](const QString &printout, const QString &unit) {
        const QStringList lines = printout.split(u'\n');
        const qsizetype at = lineOf(lines, unit), heading = lineOf(lines, QStringLiteral("Kod"));
        EXPECT_TRUE(at >= 0 && at < heading) << printout.toStdString();
    };
    unitAboveTheTable(text, QStringLiteral("w złotych z groszami"));
    form->PrintReport(true);
    EXPECT_EQ(form->lastTemplate(), QStringLiteral("zq_frSprRB50_zl.frf"));
    text = printedText();
    EXPECT_TRUE(text.contains(QStringLiteral("1 000"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("1 000,10")));
    expectSignaturesAtTheEnd(text);
    unitAboveTheTable(text, QStringLiteral("w pełnych złotych"));
    EXPECT_EQ(m_previews, 2);

    // Correction: a new open version with the same rows.
    (*m_dialogs)->enqueue(Answer::Yes);
    form->BtnKorClick();
    EXPECT_EQ(header().recordCount(), 2);
    EXPECT_NE(headerId(), id);
    EXPECT_EQ(form->BtnWeryfikuj()->text(), QStringLiteral("Weryfikacja"));
    form->SetSheet(3);
    EXPECT_EQ(pos().recordCount(), 1);
    EXPECT_EQ(pos().fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("401"));

    // Deleting the correction reloads the approved version.
    (*m_dialogs)->enqueue(Answer::Yes);
    EXPECT_TRUE(form->DeleteCurrentReport());
    EXPECT_EQ(header().recordCount(), 1);
    EXPECT_EQ(headerId(), id);
    EXPECT_EQ(pos().recordCount(), 1);
    EXPECT_TRUE(form->SaveOnClose);
}

// The whole-złoty printout recomputed from its own printed figures: each chapter is the sum of
// the rounded positions printed under it, each division's total the sum of its printed chapters,
// the same figure on its chapter page and on the page of divisions, "Ogółem" the sum of them all.
TEST_P(Rb50FormTest, WholeZlotyPrintoutAddsUpFromItsPrintedFigures)
{
    if (!m_database)
        return;
    struct Row
    {
        QStringList codes;
        QList<qint64> grosze;
    };
    struct Sheet
    {
        int index;
        QList<Row> rows;
    };
    const QList<Sheet> sheets{
        {2,
         {{{"756", "75615", "031", "0"}, {1000050, 25}},
          {{"756", "75615", "035", "0"}, {50, 75}},
          {{"756", "75616", "031", "0"}, {149, 150}}}},
        // Chapter 75011: 150 000,25 / 0,50 and 35 000,25 / 0,50.
        {3,
         {{{"750", "75011", "401", "0"}, {15000025, 50}},
          {{"750", "75011", "411", "0"}, {3500025, 50}},
          {{"750", "75023", "430", "0"}, {100049, 49}},
          {{"801", "80101", "401", "0"}, {25050, 150}}}},
        {8, {{{"801", "80101", "401", "0"}, {0, 50}}, {{"801", "80101", "411", "0"}, {0, 50}}}},
        {9, {{{"750", "75011", "401", "0"}, {0, 250}}, {{"750", "75011", "430", "0"}, {0, 250}}}},
    };
    TfrmInpRB50Zq *form = openForm(kRb50Kind);
    ASSERT_TRUE(form);
    for (const Sheet &sheet : sheets) {
        ASSERT_TRUE(form->SetSheet(sheet.index));
        for (const Row &row : sheet.rows)
            enterRow(row.codes, row.grosze);
    }
    EXPECT_TRUE(form->SaveAll().stored());
    form->PrintReport(true);
    ASSERT_EQ(form->lastTemplate(), QStringLiteral("zq_frSprRB50_zl.frf"));

    // The printed amounts of each band, in the order they were printed.
    struct Line
    {
        QString band, first;
        QList<qint64> amounts;
    };
    QList<Line> lines;
    const PreparedReport &printed = form->frReport1().preparedReport();
    const QRegularExpression tableBand(QStringLiteral("^(Rozdzialy|Pozycje|gfDzial|Ogolem|Dzialy)"));
    for (const ReportPreparedPage &page : printed.pages) {
        int instance = -1;
        for (const ReportPlacedObject &o : page.objects) {
            if (!o.bandName.contains(tableBand))
                continue;
            if (o.bandInstance != instance) {
                instance = o.bandInstance;
                lines.append({o.bandName, o.text, {}});
            } else if (o.rect.left() >= 80 - 0.01 && o.type == ReportObjectType::Text) {
                // The amount columns begin 70 mm into the table.
                bool ok = false;
                const qint64 value = QString(o.text).remove(u' ').toLongLong(&ok);
                ASSERT_TRUE(ok) << o.bandName.toStdString() << ": " << o.text.toStdString();
                lines.last().amounts.append(value);
            }
        }
    }
    const auto add = [](QList<qint64> *sum, const QList<qint64> &amounts) {
        if (sum->isEmpty())
            *sum = QList<qint64>(amounts.size(), 0);
        for (qsizetype i = 0; i < amounts.size(); ++i)
            (*sum)[i] += amounts[i];
    };
    QHash<QString, QList<qint64>> divisionTotals; // section + division -> its printed total
    QHash<QString, QList<qint64>> sectionChapters; // section -> its chapters' printed sum
    QList<qint64> chapter, underChapter, division;
    QString section;
    int chapters = 0, footers = 0, divisionRows = 0;
    const auto closeChapter = [&] {
        if (!underChapter.isEmpty()) {
            EXPECT_EQ(chapter, underChapter) << section.toStdString();
        }
        underChapter.clear();
    };
    const auto sectionOf = [](const QString &band, const char *prefix) {
        return band.startsWith(QLatin1String(prefix)) ? band.mid(int(qstrlen(prefix))) : QString();
    };
    for (const Line &line : std::as_const(lines)) {
        if (QString x = sectionOf(line.band, "Rozdzialy"); !x.isEmpty()) {
            closeChapter();
            section = x;
            chapter = line.amounts;
            add(&division, chapter);
            add(&sectionChapters[x], chapter);
            ++chapters;
        } else if (!sectionOf(line.band, "Pozycje").isEmpty()) {
            add(&underChapter, line.amounts);
        } else if (QString x = sectionOf(line.band, "gfDzial"); !x.isEmpty()) {
            closeChapter();
            EXPECT_EQ(line.amounts, division) << line.first.toStdString();
            divisionTotals.insert(x + line.first.section(u' ', -1), line.amounts);
            division.clear();
            ++footers;
        } else if (QString x = sectionOf(line.band, "Ogolem"); !x.isEmpty()) {
            closeChapter();
            EXPECT_EQ(line.amounts, sectionChapters.value(x)) << x.toStdString();
        } else if (QString x = sectionOf(line.band, "Dzialy"); !x.isEmpty()) {
            ASSERT_TRUE(divisionTotals.contains(x + line.first)) << x.toStdString() << line.first.toStdString();
            EXPECT_EQ(line.amounts, divisionTotals.value(x + line.first)) << x.toStdString() << line.first.toStdString();
            ++divisionRows;
        }
    }
    closeChapter();
    EXPECT_EQ(chapters, 7);
    EXPECT_EQ(footers, 5);
    EXPECT_EQ(divisionRows, 5);
    // Division 750: 150 000 + 35 000 + 1 000 and 1 + 1 + 0.
    EXPECT_EQ(divisionTotals.value(QStringLiteral("W0750")), (QList<qint64>{186000, 2}));
    printedText(); // a PDF to look at when PELLAR_SCREENSHOT_DIR is set
}

// Summed by hand, the whole-złoty printout takes each chapter as entered, as the normal
// printout's division sums do: a chapter entered as 0 and 1,60 over positions of 4 200 001 and
// 1 prints 0 and 2 in its chapter line, its division's total, "Ogółem" and the page of divisions.
TEST_P(Rb50FormTest, WholeZlotyPrintoutSummedByHandTakesTheEnteredChapterSums)
{
    if (!m_database)
        return;
    TfrmInpRB50Zq *form = openForm(kRb50Kind);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->SetSheet(3));
    form->SetManualSum(true);
    enterRow({"801", "80101", "401", "0"}, {420000050, 50});
    enterRow({"801", "80101", "411", "0"}, {50, 50});
    MemTable &sums = form->sums().Sums();
    sums.edit();
    sums.fieldByName(QStringLiteral("PAR")).setValue(sums.fieldByName(QStringLiteral("APAR")).asString());
    sums.fieldByName(QStringLiteral("KW1")).setValue(Money());
    sums.fieldByName(QStringLiteral("KW2")).setValue(Money::fromGrosze(160));
    sums.post();
    EXPECT_TRUE(form->SaveAll().stored());

    // The amounts each band of the expenditure sheet printed, by band and its first text.
    const auto printed = [form] {
        QMap<QString, QStringList> lines;
        const QRegularExpression band(QStringLiteral("^(Rozdzialy|gfDzial|Ogolem|Dzialy)W0$"));
        for (const ReportPreparedPage &page : form->frReport1().preparedReport().pages) {
            int instance = -1;
            QString key;
            for (const ReportPlacedObject &o : page.objects) {
                if (!o.bandName.contains(band))
                    continue;
                if (o.bandInstance != instance) {
                    instance = o.bandInstance;
                    // a chapter line opens with its code, often empty
                    key = o.bandName.startsWith(QLatin1String("Rozdzialy")) ? o.bandName
                                                                            : o.bandName + QLatin1Char(' ') + o.text;
                    lines[key];
                } else if (o.rect.left() >= 80 - 0.01 && o.type == ReportObjectType::Text) {
                    lines[key] << o.text;
                }
            }
        }
        return lines;
    };
    form->PrintReport(false);
    EXPECT_EQ(printed().value(QStringLiteral("DzialyW0 801")), (QStringList{"0,00", "1,60"}));
    form->PrintReport(true);
    ASSERT_EQ(form->lastTemplate(), QStringLiteral("zq_frSprRB50_zl.frf"));
    const QMap<QString, QStringList> whole = printed();
    EXPECT_EQ(whole.value(QStringLiteral("RozdzialyW0")), (QStringList{"0", "2"})) << whole.keys().join('|').toStdString();
    EXPECT_EQ(whole.value(QStringLiteral("gfDzialW0 Razem dział 801")), (QStringList{"0", "2"}));
    EXPECT_EQ(whole.value(QStringLiteral("OgolemW0 Ogółem")), (QStringList{"0", "2"}));
    EXPECT_EQ(whole.value(QStringLiteral("DzialyW0 801")), (QStringList{"0", "2"}));
}

TEST_P(Rb50FormTest, SheetsFollowTheUnitType)
{
    if (!m_database)
        return;
    TfrmInpRB50Zq *form = openForm(kRb50Kind, QStringLiteral("M"));
    ASSERT_TRUE(form);
    int visible = 0;
    for (int i = 0; i < form->Sheets()->count(); ++i)
        visible += form->Sheets()->isTabVisible(i) ? 1 : 0;
    EXPECT_EQ(visible, 8);
    EXPECT_EQ(form->currentSheet(), 0);
    // A and B sheets: no plan column, execution titled 13.
    ASSERT_TRUE(form->SetSheet(6));
    EXPECT_TRUE(form->Grid()->isColumnHidden(form->columnOf(QStringLiteral("KW1"))));
    EXPECT_TRUE(model().headerData(form->columnOf(QStringLiteral("KW2")), Qt::Horizontal).toString().endsWith(QStringLiteral("13")));
    enterRow({"801", "80101", "401", ""}, {0, 990});
    EXPECT_EQ(pos().recordCount(), 1); // A rows may go without a fourth digit
    form->RecalcAllChapters();
    EXPECT_EQ(sumField(QStringLiteral("Ed_APAR")), QStringLiteral("84912"));
    // The county's and the commune's parts print, the remark page too.
    pos().edit();
    pos().fieldByName(QStringLiteral("UWAGI")).setValue(QStringLiteral("Uwaga do szkoły"));
    pos().post();
    ASSERT_TRUE(form->SetSheet(2));
    enterRow({"756", "75615", "031", "0"}, {100, 100});
    header().edit();
    header().fieldByName(QStringLiteral("DAT_SKW")).setValue(QDateTime(QDate(2024, 4, 8), QTime(9, 0)));
    header().post();
    form->PrintReport(false);
    const QString text = printedText();
    EXPECT_TRUE(text.contains(QStringLiteral("POWIAT"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Uwaga do szkoły")));
    // The remarks page is titled as the others, the signatures follow the remarks.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^\\s*UWAGI\\b"),
                                                 QRegularExpression::MultilineOption)))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("– UWAGI")));
    expectSignaturesAtTheEnd(text);
    shoot(form, QStringLiteral("rb50_form_typeM"));
    m_form.reset();

    // A type "Z" unit: nothing opens, nothing is said.
    clearMessages();
    m_context.TYPWom = QStringLiteral("Z");
    m_form = std::make_unique<TfrmInpRB50Zq>(kRb50Kind, false);
    EXPECT_FALSE(m_form->PrepareForm());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_P(Rb50FormTest, RbzzEntersRefusesARepeatApprovesAndPrints)
{
    if (!m_database)
        return;
    TfrmInpRB50Zq *form = openForm(kRbzzKind, QStringLiteral("Z"));
    ASSERT_TRUE(form); // every unit type opens Rb-27ZZ
    EXPECT_EQ(form->Sheets(), nullptr);
    EXPECT_EQ(form->sums().amountFields().size(), 8);
    enterRow({"756", "75615", "075", "1"}, {100, 200, 300, 400, 500, 600, 700, 800});
    EXPECT_EQ(sumField(QStringLiteral("Ed_APAR")), QString::number(756 + 75615 + 751));
    enterRow({"756", "75615", "075", ""}, {1, 1, 1, 1, 1, 1, 1, 1});
    // Without its fourth digit the row counts once another row of the chapter is current.
    EXPECT_EQ(sumField(QStringLiteral("Ed_APAR")), QString::number(756 + 75615 + 751));
    model().setCurrentRow(1);
    EXPECT_EQ(sumField(QStringLiteral("Ed_APAR")), QString::number(756 + 75615 + 751 + 75));
    EXPECT_TRUE(form->SaveAll().stored());
    // Reloaded rows refuse a repeat at once.
    form->LoadFromStore();
    clearMessages();
    EXPECT_THROW(enterRow({"756", "75615", "075", "1"}, {1}), OperationAborted);
    pos().cancel();
    EXPECT_TRUE(messages().contains(kDuplicateClassification));
    shoot(form, QStringLiteral("rbzz_form"));
    const int id = headerId();
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Ok); // "Zatwierdzanie zakończone."
    (*m_dialogs)->enqueue(Answer::Yes); // print after the approval
    form->BtnZakonczClick();
    EXPECT_TRUE(!closingDate(id).isNull());
    EXPECT_TRUE(messages().contains(kAskPrint)) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_previews, 1) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->lastTemplate(), QStringLiteral("zq_frSprRBZZ.frf"));
    const QString text = printedText();
    EXPECT_TRUE(text.contains(QStringLiteral("Rb-27ZZ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("75615")));
    EXPECT_FALSE(text.contains(QStringLiteral("UWAGI")));
    expectSignaturesAtTheEnd(text);
}

// A row being entered that its check refuses (a repeated classification), then a remark button,
// the row's own or the form's: the refusal is said, no remark opens, and the row stays being
// entered with what was typed into it.
TEST_P(Rb50FormTest, ARemarkOverARowItsCheckRefusesOpensNothingAndKeepsTheRow)
{
    if (!m_database)
        return;
    TfrmInpRB50Zq *form = openRbzzWithOneRow();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->SaveAll().stored());
    form->LoadFromStore(); // reloaded rows refuse a repeat at its post
    for (const char *button : {"btnIsU", "ButtonUwagi"}) {
        SCOPED_TRACE(button);
        enterRow({"750", "75011", "069", "1"}, {500}, false);
        clearMessages();
        auto *b = form->findChild<QAbstractButton *>(QLatin1String(button));
        ASSERT_TRUE(b);
        b->click();
        QApplication::processEvents();
        EXPECT_TRUE(messages().contains(kDuplicateClassification)) << messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(m_remarks, 0) << "no remark opens";
        ASSERT_TRUE(pos().isEditing()) << "the row stays being entered";
        EXPECT_EQ(pos().fieldByName(m_form->sums().amountFields().first()).asMoney(), Money::fromGrosze(500));
        pos().cancel();
    }
}

TEST_P(Rb50FormTest, RbzzShiftDelEmptiesTheFourthDigit)
{
    if (!m_database)
        return;
    TfrmInpRB50Zq *form = openRbzzWithOneRow();
    ASSERT_TRUE(form);
    form->Grid()->setFocus();
    form->Grid()->setCurrentIndex(model().index(0, form->columnOf(QStringLiteral("PAR4"))));
    QKeyEvent shiftDel(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
    QApplication::sendEvent(form->Grid(), &shiftDel);
    EXPECT_TRUE(pos().fieldByName(QStringLiteral("PAR4")).asString().isEmpty());
    pos().post();
    EXPECT_TRUE(pos().fieldByName(QStringLiteral("PAR4")).asString().isEmpty());
}

// "Σ ręcznie" (AutoSum "N"): the control number entered by hand is shown and kept as entered
// when the report is opened again, though the computed one differs; opening and closing the
// report without an edit writes nothing, not even a new stamp.
TEST_P(Rb50FormTest, RbzzEnteredControlNumberIsKeptAndAnUneditedCloseWritesNothing)
{
    if (!m_database)
        return;
    TfrmInpRB50Zq *form = openRbzzWithOneRow();
    ASSERT_TRUE(form);
    form->SetManualSum(true);
    MemTable &sums = form->sums().Sums();
    sums.edit();
    sums.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("76451"));
    sums.post();
    const int id = headerId();
    form->ToolbarButton971()->click();
    const QString entered = QStringLiteral("SELECT PAR FROM ZqRBZZ WHERE IDSPRAW=:ID AND STATUS='1'");
    const QString stamp = QStringLiteral("SELECT LASTMODIFY FROM ZqSPRAWOZD WHERE IDSPRAW=:ID");
    ASSERT_EQ(scalar(entered, id).toString(), QStringLiteral("76451"));
    const QVariant saved = scalar(stamp, id);

    m_form.reset();
    m_opening.emplace();
    ASSERT_TRUE(m_opening->open(true, kRbzzKind, 0));
    m_form = std::make_unique<TfrmInpRB50Zq>(kRbzzKind, false);
    ASSERT_TRUE(m_form->PrepareForm());
    m_form->show();
    QApplication::processEvents();
    EXPECT_EQ(m_form->sumEdit(QStringLiteral("EdSum_PAR"))->text(), QStringLiteral("76451"));
    EXPECT_EQ(sumField(QStringLiteral("Ed_APAR")), QStringLiteral("76452")); // 750 + 75011 + 691
    m_form->ToolbarButton971()->click();
    EXPECT_EQ(scalar(entered, id).toString(), QStringLiteral("76451"));
    EXPECT_EQ(scalar(stamp, id), saved);
}

// The typed sums (manual mode) take typing only while a chapter stands under them: on a report
// without rows nothing typed there could be kept.
TEST_P(Rb50FormTest, TypedSumsTakeNoTypingWithoutAChapter)
{
    if (!m_database)
        return;
    TfrmInpRB50Zq *form = openForm(kRbzzKind);
    ASSERT_TRUE(form);
    form->SetManualSum(true);
    QLineEdit *sum = form->sumEdit(QStringLiteral("EdSum_R1"));
    ASSERT_TRUE(sum);
    ASSERT_TRUE(form->sums().Sums().isEmpty());
    EXPECT_TRUE(sum->isReadOnly()) << "no chapter: nothing to type into";
    enterRow({"750", "75011", "069", "0"}, {1000, 500});
    form->SetManualSum(true);
    ASSERT_FALSE(form->sums().Sums().isEmpty());
    EXPECT_FALSE(sum->isReadOnly()) << "the chapter's typed sum";
}

// Another program saved the report meanwhile: "Tak" reads it anew, the form stays open on what is
// stored, with nothing of its own left unsaved.
TEST_P(Rb50FormTest, ReadingAnewAfterAChangeElsewhereLeavesNothingUnsaved)
{
    if (!m_database)
        return;
    TfrmInpRB50Zq *form = openForm(kRb50Kind);
    ASSERT_TRUE(form);
    enterRow({"756", "75615", "031", "0"}, {150000, 120050});
    EXPECT_TRUE(form->SaveAll().stored());
    const int id = headerId();
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqRB50 WHERE IDSPRAW=:ID AND STATUS='0'"), id).toInt(), 1);
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET LASTMODIFY='2031-01-02 03:04:05', OPERATOR='KOWA' WHERE IDSPRAW=%1")
             .arg(id));
    enterRow({"756", "75616", "031", "0"}, {1000, 500});
    ASSERT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *")));
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes);
    form->ToolbarButton971()->click(); // "Zamknij"
    EXPECT_TRUE(messages().join(u'|').contains(QStringLiteral("przez użytkownika KOWA")))
        << messages().join(u'|').toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->windowTitle().endsWith(QStringLiteral(" *"))) << form->windowTitle().toStdString();
    EXPECT_EQ(pos().recordCount(), 1) << "the rows as stored";
    // Closed again, nothing is written over the other program's save.
    clearMessages();
    form->ToolbarButton971()->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("SELECT OPERATOR FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("KOWA"));
}

// A save the store fails (a full disk), after an amount typed into a row or a row's remark written
// through "U", under "Zamknij" or "Weryfikacja": the window stays, still marked unsaved; once the
// store writes again, "Zamknij" stores what was typed.
TEST_P(Rb50FormTest, AFailedSaveLeavesTheEditMarkedUntilZamknijStoresIt)
{
    if (!m_database)
        return;
    struct Case
    {
        const char *kind;
        bool remark; // a row's remark, else the row's first amount
        bool verify; // "Weryfikacja", else "Zamknij"
    };
    const Case cases[] = {{"RB50", false, false}, {"RB50", true, false}, {"RB50", true, true},
                          {"RB50", false, true},  {"RBZZ", false, false}, {"RBZZ", true, true}};
    for (const Case &c : cases) {
        const QString kind = QLatin1String(c.kind);
        SCOPED_TRACE(std::string(c.kind) + (c.remark ? " remark" : " amount") + (c.verify ? " Weryfikacja" : " Zamknij"));
        m_form.reset();
        TfrmInpRB50Zq *form = openForm(kind, kind == kRbzzKind ? QStringLiteral("Z") : QStringLiteral("G"));
        ASSERT_TRUE(form);
        QApplication::setActiveWindow(form);
        const QStringList codes = kind == kRbzzKind ? QStringList{"750", "75011", "069", "1"}
                                                    : QStringList{"750", "75011", "201", "0"};
        enterRow(codes, {18500000});
        ASSERT_TRUE(form->SaveAll().stored());
        // Opened anew on the version as stored: nothing differs from what was read.
        m_form.reset();
        m_opening.emplace();
        ASSERT_TRUE(m_opening->open(true, kind, 0));
        CurrentReportStore()->EnablePartNames();
        m_form = std::make_unique<TfrmInpRB50Zq>(kind, false);
        ASSERT_TRUE(m_form->PrepareForm());
        form = m_form.get();
        form->show();
        QApplication::setActiveWindow(form);
        QApplication::processEvents();
        ASSERT_EQ(pos().recordCount(), 1);
        ASSERT_FALSE(form->windowTitle().endsWith(QStringLiteral(" *")));
        const int id = headerId();
        const QString table = kind == kRbzzKind ? QStringLiteral("ZqRBZZ") : QStringLiteral("ZqRB50");
        const QString amount = form->sums().amountFields().first();
        const QString typed = c.remark ? QStringLiteral("Uwaga %1").arg(int(&c - cases)) : QStringLiteral("777777");
        const QString column = c.remark ? QStringLiteral("UWAGI") : amount;
        // The edit on the row, as an operator makes it.
        form->Grid()->setCurrentIndex(model().index(0, form->columnOf(amount)));
        if (c.remark) {
            m_remarkTyped = typed;
            form->btnIsU()->click();
            m_remarkTyped.clear();
        } else {
            pos().edit();
            ASSERT_TRUE(model().setData(model().index(0, form->columnOf(amount)),
                                        QVariant::fromValue(Money::fromGrosze(77777700))));
            pos().post();
        }
        QApplication::processEvents();
        ASSERT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *"))) << form->windowTitle().toStdString();

        refuseWrites(table);
        clearMessages();
        (c.verify ? static_cast<QAbstractButton *>(form->BtnWeryfikuj()) : form->ToolbarButton971())->click();
        QApplication::processEvents();
        endRefusal(table);
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(messages().isEmpty()) << "the failure is said";
        EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *"))) << "still unsaved: "
                                                                        << form->windowTitle().toStdString();

        clearMessages();
        form->ToolbarButton971()->click();
        EXPECT_FALSE(form->isVisible()) << messages().join(u'|').toStdString();
        const QVariant stored =
            scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IDSPRAW=:ID AND STATUS='0'").arg(column, table), id);
        if (c.remark)
            EXPECT_EQ(stored.toString().trimmed(), typed);
        else
            EXPECT_EQ(Money::fromValue(stored), Money::fromGrosze(77777700));
        // The next case starts its own report.
        exec(QStringLiteral("DELETE FROM %1 WHERE IDSPRAW=%2").arg(table).arg(id));
        exec(QStringLiteral("DELETE FROM ZqSPRAWOZD WHERE IDSPRAW=%1").arg(id));
        exec(QStringLiteral("DELETE FROM ZqSPRAWPLAN"));
    }
}

// The form's rows cannot be handed to the store (its table refuses them): said, nothing written,
// "Zamknij" keeps the window and its mark; once the store's table takes them, "Zamknij" stores.
TEST_P(Rb50FormTest, RowsTheStoreCannotTakeKeepTheWindowUnsaved)
{
    if (!m_database)
        return;
    TfrmInpRB50Zq *form = openForm(kRb50Kind);
    ASSERT_TRUE(form);
    QApplication::setActiveWindow(form);
    enterRow({"750", "75011", "201", "0"}, {18500000});
    ASSERT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *")));
    const int id = headerId();
    MemTable &storeRows = StoreRB()->MemRB50();
    storeRows.setReadOnly(true);
    clearMessages();
    form->ToolbarButton971()->click();
    storeRows.setReadOnly(false);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(messages().isEmpty()) << "said";
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *"))) << form->windowTitle().toStdString();
    EXPECT_EQ(count(QStringLiteral("ZqRB50"), id), 0) << "nothing written";
    form->ToolbarButton971()->click();
    EXPECT_FALSE(form->isVisible()) << messages().join(u'|').toStdString();
    EXPECT_EQ(Money::fromValue(scalar(QStringLiteral("SELECT KW1 FROM ZqRB50 WHERE IDSPRAW=:ID AND STATUS='0'"), id)),
              Money::fromGrosze(18500000));
}

TEST_P(Rb50FormTest, StoredRepeatedClassificationIsNamedAndNothingOpens)
{
    if (!m_database)
        return;
    m_context.TYPWom = QStringLiteral("G");
    addBudgetPartPlanEntry(kRb50Kind);
    openReport(kRb50Kind);
    const int id = headerId();
    for (int i = 0; i < 2; ++i)
        exec(QStringLiteral("INSERT INTO ZqRB50 (IDSPRAW, ID_Zq, ID_Wom, REGON, ROK, KWARTAL, CZESC, SYMBOL, KODN, STATUS, "
                            "DZIAL, ROZDZIAL, PAR, PAR4, KW1, KW2) VALUES (%1, %2, %3, '123456785', '24', '1', '85/12', 'W', 'G', "
                            "'0', '801', '80101', '401', '0', 1, 1)")
                 .arg(id)
                 .arg(kUnit)
                 .arg(kWom));
    clearMessages();
    m_form = std::make_unique<TfrmInpRB50Zq>(kRb50Kind, false);
    EXPECT_FALSE(m_form->PrepareForm());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains(QStringLiteral("dział 801, rozdział 80101, paragraf 4010")))
        << messages().first().toStdString();
    EXPECT_EQ(count(QStringLiteral("ZqRB50"), id), 2);
}

TEST_P(Rb50FormTest, LookupsEscapeShiftDeleteAndARefusedDeletion)
{
    if (!m_database)
        return;
    TfrmInpRB50Zq *form = openForm(kRb50Kind);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->SetSheet(3));
    enterRow({"801", "80101", "401", "0"}, {100, 100});
    const int dzial = form->columnOf(QStringLiteral("DZIAL"));
    const int par = form->columnOf(QStringLiteral("PAR"));
    const int par4 = form->columnOf(QStringLiteral("PAR4"));
    // An unknown division: the message and the list opened, the typed code kept.
    clearMessages();
    pos().edit();
    pos().fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("999"));
    EXPECT_TRUE(form->Lookup(dzial, false));
    EXPECT_TRUE(messages().contains(kNoSuchClassification));
    EXPECT_TRUE(form->LookupList()->isVisible());
    EXPECT_EQ(pos().fieldByName(QStringLiteral("DZIAL")).asString(), QStringLiteral("999"));
    // Esc: the code typed stays and the grid moves one column left (not before
    // the division column).
    static_cast<TInpGrid *>(form->Grid())->cancelCodeList();
    EXPECT_FALSE(form->LookupList()->isVisible());
    EXPECT_EQ(pos().fieldByName(QStringLiteral("DZIAL")).asString(), QStringLiteral("999")) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->Grid()->currentIndex().column(), dzial);
    // In the division column a row with an unknown division stays, so the operator can go on.
    pos().edit();
    pos().fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("801"));
    pos().post();
    // F5 on a known paragraph keeps it and opens the list.
    form->Grid()->setCurrentIndex(model().index(0, par));
    pos().edit();
    EXPECT_TRUE(form->Lookup(par, true));
    EXPECT_EQ(pos().fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("401"));
    static_cast<TInpGrid *>(form->Grid())->cancelCodeList();
    EXPECT_EQ(form->Grid()->currentIndex().column(), par - 1);
    // Shift+Del: the fourth digit becomes 0, the paragraph empty.
    form->Grid()->setCurrentIndex(model().index(0, par4));
    pos().edit();
    pos().fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("5"));
    form->ShiftDelete();
    EXPECT_EQ(pos().fieldByName(QStringLiteral("PAR4")).asString(), QStringLiteral("0"));
    form->Grid()->setCurrentIndex(model().index(0, par));
    form->ShiftDelete();
    EXPECT_TRUE(pos().fieldByName(QStringLiteral("PAR")).asString().isEmpty());
    pos().cancel();
    EXPECT_EQ(pos().fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("401"));

    // A deletion the store refuses leaves saving at closing on: later edits are not lost.
    refuse(kRightDelete);
    (*m_dialogs)->enqueue(Answer::Yes);
    EXPECT_FALSE(form->DeleteCurrentReport());
    EXPECT_TRUE(form->SaveOnClose);
    enterRow({"801", "80101", "411", "0"}, {300, 300});
    const int id = headerId();
    form->close();
    EXPECT_EQ(count(QStringLiteral("ZqRB50"), id), 3);
}

// "Zamknij" while a row being edited names a chapter its division lacks, with an amount typed:
// the message, and the form stays open on the row with the amount; mended, the close stores it.
TEST_P(Rb50FormTest, CloseWithAnUnknownChapterKeepsTheRowAndItsAmount)
{
    if (!m_database)
        return;
    struct Case
    {
        QString kind, unitType;
        int sheet; // -1: no sheets
        QStringList codes;
        QString wrongChapter, table;
    };
    const Case cases[] = {
        {kRb50Kind, QStringLiteral("G"), 3, {"801", "80101", "401", "0"}, QStringLiteral("75023"), QStringLiteral("ZqRB50")},
        {kRbzzKind, QStringLiteral("Z"), -1, {"756", "75615", "075", "1"}, QStringLiteral("80101"), QStringLiteral("ZqRBZZ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        TfrmInpRB50Zq *form = openOnSheet(c.kind, c.unitType, c.sheet);
        ASSERT_TRUE(form);
        enterRow(c.codes, {100});
        const QString amount = form->sums().amountFields().first();
        const int chapter = form->columnOf(QStringLiteral("ROZDZIAL"));
        const QModelIndex amountCell = model().index(0, form->columnOf(amount));
        form->Grid()->setCurrentIndex(amountCell);
        ASSERT_TRUE(model().setData(model().index(0, chapter), c.wrongChapter));
        ASSERT_TRUE(model().setData(amountCell, QVariant::fromValue(Money::fromGrosze(1234500))));
        const int id = headerId();
        clearMessages();
        form->ToolbarButton971()->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(messages().contains(kBadClassificationRow.arg(c.codes.first(), c.wrongChapter)))
            << messages().join(u'|').toStdString();
        EXPECT_TRUE(pos().isEditing());
        EXPECT_EQ(pos().fieldByName(amount).asMoney(), Money::fromGrosze(1234500));
        EXPECT_EQ(pos().fieldByName(QStringLiteral("ROZDZIAL")).asString(), c.wrongChapter);
        // Mended, the close goes through and stores the amount.
        ASSERT_TRUE(model().setData(model().index(0, chapter), c.codes.at(1)));
        form->ToolbarButton971()->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDSPRAW=:ID AND STATUS='0' AND %2=12345")
                             .arg(c.table, amount),
                         id)
                      .toInt(),
                  1);
    }
}

// Automatic sums: a row deleted with "−", or moved to another chapter by its codes, leaves the
// chapter it left with its control number and sums computed anew, on the screen and as saved.
TEST_P(Rb50FormTest, ChapterLeftByADeletedOrMovedRowIsComputedAnew)
{
    if (!m_database)
        return;
    struct Case
    {
        QString kind, unitType;
        int sheet; // -1: no sheets
        QString dzial, chapterA, chapterB;
        QStringList first, second; // paragraph and fourth digit
        QString table;
        QString firstA;             // chapter A's control number after the deletion
        QString controlA, controlB; // after the move
    };
    const Case cases[] = {
        {kRb50Kind,
         QStringLiteral("G"),
         3,
         QStringLiteral("801"),
         QStringLiteral("80101"),
         QStringLiteral("80104"),
         {"401", "0"},
         {"411", "0"},
         QStringLiteral("ZqRB50"),
         QString::number(801 + 80101 + 4010),
         QString::number(801 + 80101 + 4010 + 4110),
         QString::number(801 + 80104 + 4010)},
        {kRbzzKind,
         QStringLiteral("Z"),
         -1,
         QStringLiteral("750"),
         QStringLiteral("75011"),
         QStringLiteral("75023"),
         {"069", "1"},
         {"075", "1"},
         QStringLiteral("ZqRBZZ"),
         QString::number(750 + 75011 + 691),
         QString::number(750 + 75011 + 691 + 751),
         QString::number(750 + 75023 + 691)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        TfrmInpRB50Zq *form = openOnSheet(c.kind, c.unitType, c.sheet);
        ASSERT_TRUE(form);
        ASSERT_FALSE(form->manualSum());
        enterRow(QStringList{c.dzial, c.chapterA} + c.first, {10000});
        enterRow(QStringList{c.dzial, c.chapterA} + c.second, {25000});
        enterRow(QStringList{c.dzial, c.chapterB} + c.first, {700});
        enterRow(QStringList{c.dzial, c.chapterB} + c.second, {900});
        const QString amount = form->sums().amountFields().first();
        const int id = headerId();
        MemTable &sums = form->sums().Sums();
        // A chapter's sum row as it stands, read without moving the position rows' cursor (a row
        // made current computes its chapter).
        auto entered = [&](const QString &chapter) {
            QVariantList key{c.dzial, chapter};
            if (form->isRb50())
                key << form->sums().sheetSymbol() << form->sums().sheetPart();
            sums.setMasterLinkActive(false);
            EXPECT_TRUE(sums.locate(form->sums().chapterKey(), key)) << chapter.toStdString();
            const QString shown = sums.fieldByName(QStringLiteral("PAR")).asString() + u' ' +
                                  sums.fieldByName(amount).asMoney().format();
            sums.setMasterLinkActive(true);
            return shown;
        };
        auto stored = [&](const QString &chapter) {
            const QString where =
                QStringLiteral(" FROM %1 WHERE IDSPRAW=:ID AND STATUS='1' AND ROZDZIAL='%2'")
                    .arg(c.table, chapter);
            const QString control = scalar(QStringLiteral("SELECT PAR") + where, id).toString().trimmed();
            const Money sum =
                Money::fromValue(scalar(QStringLiteral("SELECT ") + amount + where, id)).value_or(Money());
            return control + u' ' + sum.format();
        };
        const auto locateRow = [&](const QString &chapter, const QStringList &par) {
            return pos().locate(QStringLiteral("ROZDZIAL;PAR;PAR4"), QVariantList{chapter, par[0], par[1]});
        };

        // The second row of chapter A deleted with "−": A holds its first row alone.
        ASSERT_TRUE(locateRow(c.chapterA, c.second));
        auto *remove = form->findChild<QToolButton *>(QStringLiteral("NavDelete"));
        ASSERT_TRUE(remove);
        (*m_dialogs)->enqueue(Answer::Yes); // "Usunąć wiersz?"
        remove->click();
        ASSERT_EQ(pos().recordCount(), 3);
        const QString onlyFirst = c.firstA + u' ' + Money::fromGrosze(10000).format();
        EXPECT_EQ(entered(c.chapterA), onlyFirst) << "on the screen";
        EXPECT_TRUE(form->SaveAll().stored());
        EXPECT_EQ(stored(c.chapterA), onlyFirst) << "as saved";

        // The second row of chapter B moved to A by its chapter code: both chapters anew.
        ASSERT_TRUE(locateRow(c.chapterB, c.second));
        ASSERT_TRUE(model().setData(
            model().index(model().currentRow(), form->columnOf(QStringLiteral("ROZDZIAL"))), c.chapterA));
        pos().post();
        EXPECT_EQ(entered(c.chapterA), c.controlA + u' ' + Money::fromGrosze(10900).format());
        EXPECT_EQ(entered(c.chapterB), c.controlB + u' ' + Money::fromGrosze(700).format());
        form->ToolbarButton971()->click();
        EXPECT_FALSE(form->isVisible()) << messages().join(u'|').toStdString();
        EXPECT_EQ(stored(c.chapterA), c.controlA + u' ' + Money::fromGrosze(10900).format());
        EXPECT_EQ(stored(c.chapterB), c.controlB + u' ' + Money::fromGrosze(700).format());
    }
}

// "Zamknij" while a row being entered repeats a classification already entered, with an amount
// typed: said, and the form stays open on the row with the amount, never dropping it.
TEST_P(Rb50FormTest, CloseWithARepeatedClassificationKeepsTheRowAndItsAmount)
{
    if (!m_database)
        return;
    const struct
    {
        QString kind, unitType;
        int sheet; // -1: no sheets
        QStringList codes;
    } cases[] = {
        {kRb50Kind, QStringLiteral("G"), 3, {"801", "80101", "401", "0"}},
        {kRbzzKind, QStringLiteral("Z"), -1, {"756", "75615", "075", "1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        TfrmInpRB50Zq *form = openOnSheet(c.kind, c.unitType, c.sheet);
        ASSERT_TRUE(form);
        enterRow(c.codes, {100});
        enterRow(c.codes, {1234500}, false);
        const QString amount = form->sums().amountFields().first();
        clearMessages();
        form->ToolbarButton971()->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(messages().contains(kDuplicateClassification)) << messages().join(u'|').toStdString();
        EXPECT_TRUE(pos().isEditing());
        EXPECT_EQ(pos().fieldByName(amount).asMoney(), Money::fromGrosze(1234500));
        pos().cancel();
    }
}

PELLAR_ON_BOTH_BACKENDS(Rb50FormTest);
