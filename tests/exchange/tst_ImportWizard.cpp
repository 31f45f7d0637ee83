#include "exchange/ImportFixture.h"

#include "common/ui/WizardNotebook.h"
#include "exchange/ui/DyskWizZq.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace pellar::test {

namespace {

class ImportWizard : public ImportTest
{
};

TEST_P(ImportWizard, AnArchiveGoesThroughEveryPageWithOneUnitMatchedByHand)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    // the register knows the nursery under another number and REGON: it must be matched by hand
    exec("update ZqOBS set ID_Zq = 7, REGON = '555555555', NAZWA = 'Żłobek nr 2' where ID_Zq = 2");
    dialogs->clear();

    TfrmDyskWizZq wizard(&module());
    wizard.show();
    wizard.chooseFolder(inbox());
    wizard.chooseFile(name);
    EXPECT_EQ(wizard.edFile->text(), name);
    EXPECT_TRUE(wizard.btnNext->isEnabled());
    EXPECT_EQ(wizard.btnNext->text(), QStringLiteral("&Rozpakuj"));

    // unpacking stays on the first page with the archive's list of reports chosen
    wizard.btnNext->click();
    EXPECT_EQ(wizard.wzrdImport->PageIndex(), 0);
    EXPECT_EQ(wizard.edFile->text(), QStringLiteral("X4A00102ZQ.DBF"));
    EXPECT_TRUE(wizard.btnNext->isEnabled()) << wizard.memDescription->toPlainText().toStdString();
    EXPECT_FALSE(wizard.btnBack->isVisible());

    // staging finds nothing wrong: straight to the matching
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 3) << dialogs->texts().join('|').toStdString();
    ASSERT_EQ(wizard.gridMatch->rowCount(), 2);
    EXPECT_EQ(wizard.gridMatch->item(0, 4)->text(), QStringLiteral("1"));
    EXPECT_EQ(wizard.gridMatch->item(1, 4)->text(), QString());
    dialogs->enqueue(Answer::Yes);
    wizard.pickUnit(1, 7);
    EXPECT_EQ(wizard.gridMatch->item(1, 4)->text(), QStringLiteral("7"));

    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 5);
    EXPECT_EQ(wizard.gridReports->rowCount(), 2);
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where ID_Zq = 7"), 1);
    EXPECT_FALSE(wizard.btnPreview->isEnabled()); // no report form shows the buffer yet
    if (qEnvironmentVariableIsSet("PELLAR_SHOT_DIR"))
        wizard.grab().save(QDir(qEnvironmentVariable("PELLAR_SHOT_DIR")).filePath("import-page5.png"));

    // Back from the list undoes the renumbering
    wizard.btnBack->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 3);
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where ID_Zq = 7"), 0);
    EXPECT_EQ(bufferInt("select count(*) from ZqSPRAWOZD where ID_Zq = 2"), 1);

    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 5);
    wizard.rgLoad->button(1)->click();
    wizard.btnNext->click();
    ASSERT_EQ(wizard.wzrdImport->PageIndex(), 7);
    EXPECT_TRUE(wizard.lblSummary->text().contains(QStringLiteral("Wczytanie wszystkich sprawozdań w buforze")));

    dialogs->clear();
    dialogs->enqueue(Answer::Yes); // load them all
    dialogs->enqueue(Answer::Yes); // the school's report again
    wizard.btnNext->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where ZDARZIMP = 2"), 2) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(sqlInt("select count(*) from ZqSPRAWOZD where ID_Zq = 7 and TYPSPR = 'D'"), 1);
    EXPECT_EQ(sqlInt("select count(*) from ZqD2 d join ZqSPRAWAKT a on a.IDSPRAW = d.IDSPRAW where a.ID_Zq = 7"), 1);
}

PELLAR_ON_BOTH_BACKENDS(ImportWizard);

} // namespace

} // namespace pellar::test
