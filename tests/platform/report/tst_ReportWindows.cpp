/*
 * Exercises the report windows through their public calls: the preview dialog's page navigation,
 * zoom and PDF saving, the file name it proposes for a PDF, the editor window's live preview and
 * its save-on-close question, the command-line switch that picks preview or designer, and the
 * static entry that opens one or the other. Tests that raise a message box run under
 * ScopedScriptedDialogs, so answers come from its queue and shown texts are recorded in order.
 * Tests that open a modal window call closeModalSoon first, so a timer accepts the window once its
 * event loop runs and records which class it was.
 */
#include "ReportFixture.h"

#include "platform/base/Dialogs.h"
#include "platform/report/ui/ReportEditorWindow.h"
#include "platform/report/ui/ReportPreviewDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pellar;
using namespace pellar::test;

namespace {

// Builds a prepared report of count pages sized 210 by 297, each holding one text object numbered
// from 1, so pages can be told apart; a count of 0 gives an empty page list.
PreparedReport pagesOf(int count)
{
    PreparedReport r;
    for (int i = 0; i < count; ++i) {
        ReportPreparedPage p;
        p.size = QSizeF(210, 297);
        ReportPlacedObject o;
        o.rect = QRectF(10, 10, 50, 6);
        o.text = QStringLiteral("Strona %1").arg(i + 1);
        p.objects.append(o);
        r.pages.append(p);
    }
    return r;
}

} // namespace

TEST(ReportWindows, PreviewNavigatesZoomsAndSaves)
{
    ReportPreviewDialog dialog(pagesOf(3), QStringLiteral("Rb-27S"));
    // A new dialog starts on page index 0; three nextPage calls on a 3-page report must end at
    // index 2, so the test expects no wrap and no step past the end.
    EXPECT_EQ(dialog.currentPage(), 0);
    dialog.nextPage();
    dialog.nextPage();
    dialog.nextPage(); // stays on the last page
    EXPECT_EQ(dialog.currentPage(), 2);
    dialog.previousPage();
    EXPECT_EQ(dialog.currentPage(), 1);
    // Only the direction is checked: zoomIn must raise the zoom, whatever the starting value or
    // the size of the step.
    const double zoom = dialog.zoom();
    dialog.zoomIn();
    EXPECT_GT(dialog.zoom(), zoom);

    QTemporaryDir dir;
    EXPECT_TRUE(dialog.savePdfTo(dir.filePath(QStringLiteral("podglad.pdf"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("podglad.pdf"))));

    // From here on message boxes are scripted, so the failed save into a folder that does not
    // exist must return false and leave exactly one error message that starts with the path it
    // could not write.
    ScopedScriptedDialogs scripted;
    EXPECT_FALSE(dialog.savePdfTo(QStringLiteral("/nonexistent/podglad.pdf")));
    ASSERT_EQ(scripted->messages().size(), 1);
    EXPECT_EQ(scripted->messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(
        scripted->texts()[0].startsWith(QStringLiteral("Nie można zapisać pliku /nonexistent/podglad.pdf")));
}

// "Zapisz PDF" proposes a name it can save under: a unit's long name is cut to what a file name
// holds (in bytes), and a "/" in it makes no folder.
TEST(ReportWindows, PdfIsSavedUnderTheNameItProposes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The phrase is repeated and cut to 250 characters; with the 9-character prefix the title
    // passes 255 even in characters, and its Polish letters take two bytes each in UTF-8, so the
    // name must be shortened and its exact form is left unchecked.
    const QString longName =
        QStringLiteral("Zespół Szkół Ogólnokształcących, Zawodowych i Specjalnych imienia Świętej Jadwigi "
                       "Królowej w Łężycach Żuławskich ")
            .repeated(3)
            .left(250);
    const struct
    {
        QString title, expected;
    } cases[] = {
        {QStringLiteral("Rb-27S - ") + longName, QString()},
        {QStringLiteral("Rb-28S - Gimnazjum nr 1/2 w Łodzi"), QStringLiteral("Rb-28S - Gimnazjum nr 1_2 w Łodzi.pdf")},
        {QStringLiteral("Rb-27S - Żłobek Miejski"), QStringLiteral("Rb-27S - Żłobek Miejski.pdf")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        ReportPreviewDialog dialog(pagesOf(1), c.title);
        const QString path = dialog.proposedPdfPath(dir.path());
        const QFileInfo proposed(path);
        // The proposed file must sit directly in the given folder: the second case shows a '/'
        // turned into '_' rather than making a subfolder.
        EXPECT_EQ(proposed.absolutePath(), QDir(dir.path()).absolutePath());
        // The limit is checked in UTF-8 bytes; a count of characters would let a name full of
        // Polish letters through.
        EXPECT_LE(proposed.fileName().toUtf8().size(), 255);
        // The first 9 characters, the form code and its separator, must survive any shortening.
        EXPECT_TRUE(proposed.fileName().startsWith(c.title.left(9)));
        EXPECT_TRUE(proposed.fileName().endsWith(QStringLiteral(".pdf")));
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(proposed.fileName(), c.expected);
        }
        // The proposed path must really be writable, not just well formed.
        EXPECT_TRUE(dialog.savePdfTo(path));
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

TEST(ReportWindows, EditorPreviewsTheTextAndSavesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zq_frSprD.frf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(incomeTemplateXml().toUtf8());
    }
    ReportEngine engine;
    setUpIncomeReport(engine);
    // As a form hands it over: data sets registered, the template only named by its path.
    engine.setTemplate(ReportTemplate());
    ScopedScriptedDialogs scripted;
    // The engine holds an empty template, so the single page the editor shows must come from the
    // XML it reads from path.
    ReportEditorWindow editor(engine, path);
    EXPECT_EQ(editor.pageCount(), 1);
    // The status line reports the page count of the last good preview.
    EXPECT_EQ(editor.statusText(), QStringLiteral("Stron: 1"));
    EXPECT_FALSE(editor.isModified());

    // An edit that breaks the XML leaves the last good preview and names the fault.
    editor.setXmlText(editor.xmlText().replace(QStringLiteral("</report>"), QString()));
    editor.refresh();
    EXPECT_TRUE(editor.statusText().startsWith(QStringLiteral("Błąd w definicji wydruku")));
    // The failed parse leaves the page count at 1, so the previous prepared report was not
    // cleared.
    EXPECT_EQ(editor.pageCount(), 1);

    // A good edit shows at once in the prepared report.
    editor.setXmlText(incomeTemplateXml().replace(QStringLiteral("Ogółem:"), QStringLiteral("Razem:")));
    editor.refresh();
    // The change is looked up in the engine's own prepared report, so refresh re-runs the engine
    // on the edited text; the total is printed with space-grouped thousands and a decimal comma.
    EXPECT_EQ(engine.preparedReport().textsOf(QStringLiteral("ogolem")),
              QStringList{QStringLiteral("Razem: 1 001 234,86")});
    EXPECT_TRUE(editor.isModified());

    // Closing with changes asks; No leaves the file as it was.
    scripted->enqueue(Answer::No);
    // The queued No answers the one question reject asks; the file must then hold exactly the text
    // written at the start of the test.
    editor.reject();
    EXPECT_EQ(scripted->texts(), QStringList{QStringLiteral("Czy zapisać zmiany w definicji wydruku?")});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), incomeTemplateXml());
    // Closed here so the same QFile can be opened again after save.
    f.close();

    // save writes the edited template, which keeps the SUM expression rather than the computed
    // total, and clears the modified flag.
    ASSERT_TRUE(editor.save());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Razem: [SUM([R1], Pozycje)]")));
    EXPECT_FALSE(editor.isModified());
}

// modeFromArguments gives Designer only when the argument right after the program name is exactly
// "-frf" in lower case; anything after it is ignored, while another case or another position gives
// Preview.
TEST(ReportWindows, FrfSwitchOnlyAsFirstParameter)
{
    using Mode = ReportPreviewDialog::ShowMode;
    const struct
    {
        QStringList arguments;
        Mode mode;
    } cases[] = {
        {{QStringLiteral("Pellar"), QStringLiteral("-frf")}, Mode::Designer},
        {{QStringLiteral("Pellar"), QStringLiteral("-frf"), QStringLiteral("x")}, Mode::Designer},
        {{QStringLiteral("Pellar")}, Mode::Preview},
        {{QStringLiteral("Pellar"), QStringLiteral("-FRF")}, Mode::Preview},
        {{QStringLiteral("Pellar"), QStringLiteral("x"), QStringLiteral("-frf")}, Mode::Preview},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportPreviewDialog::modeFromArguments(c.arguments), c.mode)
            << c.arguments.join(u' ').toStdString();
}

namespace {

// The class of the modal window a call opened; it is closed as soon as the event loop runs.
QString g_shown;

// Clears g_shown, then arms a 50 ms one-shot timer; when it fires it records the class name of the
// active modal widget and accepts it if it is a QDialog. If no modal widget is up, g_shown stays
// empty, which the failing cases below expect.
void closeModalSoon()
{
    g_shown.clear();
    QTimer::singleShot(50, [] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            g_shown = QString::fromLatin1(w->metaObject()->className());
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(QDialog::Accepted);
        }
    });
}

} // namespace

TEST(ReportWindows, ShowReportOpensPreviewOrDesigner)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zq_frSprD.frf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(incomeTemplateXml().toUtf8());
    }
    ReportEngine engine;
    setUpIncomeReport(engine);
    // As a form hands it over: data sets registered, the template only named by its path.
    engine.setTemplate(ReportTemplate());
    ScopedScriptedDialogs scripted;

    // The closer is armed before each call, since showReport blocks inside the modal window until
    // the timer accepts it.
    closeModalSoon();
    EXPECT_TRUE(ReportPreviewDialog::showReport(engine, path, QStringLiteral("Rb-27S"), nullptr,
                                                ReportPreviewDialog::ShowMode::Preview));
    EXPECT_EQ(g_shown, QStringLiteral("pellar::ReportPreviewDialog"));
    // The preview path prepared the report from the file on disk, as the engine's own template was
    // left empty.
    EXPECT_EQ(engine.preparedReport().textsOf(QStringLiteral("ogolem")),
              QStringList{QStringLiteral("Ogółem: 1 001 234,86")});

    closeModalSoon();
    EXPECT_TRUE(ReportPreviewDialog::showReport(engine, path, QStringLiteral("Rb-27S"), nullptr,
                                                ReportPreviewDialog::ShowMode::Designer));
    EXPECT_EQ(g_shown, QStringLiteral("pellar::ReportEditorWindow"));
    // Neither successful opening raised a message.
    EXPECT_TRUE(scripted->texts().isEmpty());

    // A template that cannot run: the operator hears why, nothing opens.
    engine.unregisterDataSet(QStringLiteral("frD"));
    closeModalSoon();
    EXPECT_FALSE(ReportPreviewDialog::showReport(engine, path, QStringLiteral("Rb-27S"), nullptr,
                                                 ReportPreviewDialog::ShowMode::Preview));
    EXPECT_TRUE(g_shown.isEmpty());
    // Exactly one error, whose text names the missing data set and the band that needs it.
    ASSERT_EQ(scripted->messages().size(), 1);
    EXPECT_EQ(scripted->messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(scripted->texts()[0], QStringLiteral("Brak zbioru danych \"frD\" pasma Pozycje"));

    // A template file that is not there: named to the operator, nothing opens.
    scripted->clear();
    closeModalSoon();
    EXPECT_FALSE(ReportPreviewDialog::showReport(engine, dir.filePath(QStringLiteral("zq_brak.frf")),
                                                 QStringLiteral("Rb-27S"), nullptr, ReportPreviewDialog::ShowMode::Preview));
    EXPECT_TRUE(g_shown.isEmpty());
    ASSERT_EQ(scripted->texts().size(), 1);
    EXPECT_TRUE(scripted->texts()[0].contains(QStringLiteral("zq_brak.frf"))) << scripted->texts()[0].toStdString();
}
