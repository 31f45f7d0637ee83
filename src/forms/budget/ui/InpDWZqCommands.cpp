// The commands of the income and expenditure forms: sums, saving, verification, approval,
// correction, deletion, printing and the version band.

#include "forms/budget/ui/InpDWZq.h"
#include "forms/budget/ui/InpDWZqInternal.h"

#include "common/ui/DateEdit.h"
#include "core/ClassificationChecks.h"
#include "core/InpZq.h"
#include "core/ReportContext.h"
#include "core/ReportOpen.h"
#include "core/ReportRights.h"
#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq_DW.h"
#include "core/ui/Adresat.h"
#include "core/ui/BledyZq.h"
#include "core/ui/CloseMenu.h"
#include "core/ui/InputControls.h"
#include "core/ui/ReportDialogs.h"
#include "core/ui/ReportFormCommands.h"
#include "core/ui/ReportFormRegistry.h"
#include "forms/budget/BudgetGates.h"
#include "forms/budget/ClassificationEntry.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "shell/ReportDates.h"
#include "shell/dmMainZq.h"
#include "shell/ui/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellar {

namespace {
std::function<QString(const QString &, const QString &)> g_csvAsker;
} // namespace

QString askCsvFile(const QString &title, const QString &proposed)
{
    if (g_csvAsker)
        return g_csvAsker(title, proposed);
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, proposed,
                                        QStringLiteral("Pliki CSV (*.CSV *.csv)"));
}

void setCsvFileAsker(std::function<QString(const QString &, const QString &)> asker)
{
    g_csvAsker = std::move(asker);
}

// --- sums ------------------------------------------------------------------------------------------

void TfrmInpDWZq::RecomputeChapterSum()
{
    if (!m_editable || !m_handlers)
        return;
    setHandlersActive(false);
    struct On
    {
        TfrmInpDWZq *f;
        ~On() { f->setHandlersActive(true); }
    } on{this};
    // The pending row's own check applies to its post; a refusal stops the recompute.
    if (m_pos->isEditing()) {
        setHandlersActive(true);
        try {
            m_pos->post();
        } catch (const OperationAborted &) {
            return;
        }
        setHandlersActive(false);
    }
    m_chapterSums->RecomputeChapterSum(autoSum());
    refreshSums();
}

void TfrmInpDWZq::RecomputeAllSums()
{
    if (!m_editable)
        return;
    const bool handlers = m_handlers;
    setHandlersActive(false);
    struct Back
    {
        TfrmInpDWZq *f;
        bool on;
        ~Back() { f->setHandlersActive(on); }
    } back{this, handlers};
    m_chapterSums->RecomputeAllSums(autoSum());
    refreshSums();
}

void TfrmInpDWZq::RxSpeedButton1Click()
{
    if (!TakeOpenEdit())
        return;
    // A row its checks refuse (or a refused cell) stays being entered: the sums wait for it.
    try {
        PostWithoutBeforePost(m_sums, false);
        PostWithoutBeforePost(m_header, false);
    } catch (const OperationAborted &) {
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("budget.sums"));
    }
    if (m_grid->resort([this] { RecomputeAllSums(); }))
        SetModified(true);
}

bool TfrmInpDWZq::TakeOpenEditIntoSums()
{
    // The row the open value is in is posted and its chapter counted as the summing stands now.
    return TakeOpenEdit() && m_grid->resort([this] { RecomputeChapterSum(); });
}

void TfrmInpDWZq::RxSpeedButton2Click()
{
    if (!TakeOpenEditIntoSums() || m_sums->isEmpty())
        return;
    // Copying is a change the next save must write, in both forms.
    m_chapterSums->CopyComputedToEntered();
    refreshSums();
}

void TfrmInpDWZq::RxSwitch1Toggled(bool manual)
{
    if (!m_applyingState && !m_header->isEmpty() && !TakeOpenEditIntoSums()) {
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(!manual);
        return;
    }
    m_enteredPanel->setVisible(manual);
    m_switch->setToolTip(manual ? QStringLiteral("Sumuj automatycznie") : QStringLiteral("Sumuj ręcznie"));
    if (m_applyingState || m_header->isEmpty())
        return;
    if (!manual) {
        Message ask;
        ask.id = QStringLiteral("budget.autoSum");
        ask.kind = MessageKind::Question;
        ask.text = kAutoSumQuestion;
        ask.buttons = Buttons::YesNo;
        if (dialogs().show(ask) != Answer::Yes) {
            m_switch->setChecked(true);
            return;
        }
    }
    m_header->edit();
    m_header->fieldByName(QStringLiteral("AutoSum"))
        .setValue(manual ? QStringLiteral("N") : QStringLiteral("T"));
    m_header->post();
    SetModified(true);
    if (!manual)
        RxSpeedButton1Click();
}

bool TfrmInpDWZq::takeDate()
{
    // A command reached from the date field (a mnemonic, a tool button) leaves it too.
    return !m_edDataS->hasFocus() ||
           (m_edDataS->acceptTyped() && TakeReportDate(m_edDataS, m_dateLink, m_header, QStringLiteral("budget.date")));
}

void TfrmInpDWZq::SortBy(bool byParagraph)
{
    if (!TakeOpenEdit())
        return;
    // The sums and header fields first; the grid takes its row and keeps the cursor on its record.
    try {
        PostWithoutBeforePost(m_sums, false);
        PostWithoutBeforePost(m_header, false);
    } catch (const OperationAborted &) {
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("budget.sort"));
    }
    m_grid->resort([this, byParagraph] {
        m_pos->setIndexName(byParagraph ? QStringLiteral("ParIndex") : QStringLiteral("PrimIndex"));
    });
}

// --- saving -----------------------------------------------------------------------------------------

void TfrmInpDWZq::PostPending()
{
    CommitGridEditors(this);
    PostWithoutBeforePost(m_sums, false);
    PostWithoutBeforePost(m_header, false);
    if (m_pos->isEditing())
        m_pos->post();
}

SaveOutcome TfrmInpDWZq::SaveData(bool final)
{
    // A refusal of the form's own (a row lacking its code, the classification check) has been said.
    const SaveOutcome refused = SaveOutcome::failed(QString());
    const bool handlers = m_handlers;
    struct Back
    {
        TfrmInpDWZq *f;
        bool on;
        ~Back() { f->setHandlersActive(on); }
    } back{this, handlers};
    try {
        // A cell still open (typed without Tab) is the operator's value too; a row being
        // entered that lacks a code keeps the form where it is, saying so.
        if (!CommitGridEditors(this))
            return refused;
        if (m_saveOnClose && m_editable && !CheckRowsBeingEntered(this))
            return refused;
        if (!TakeOpenEdit())
            return refused;
        PostWithoutBeforePost(m_sums, false);
        if (m_pos->isEditing())
            m_pos->post();
        // Nothing of an approved version is written.
        if (!m_modified || !reportOpen())
            return {};
        setHandlersActive(false);
        m_chapterSums->RecomputeAllSums(autoSum());
        if (!m_editable)
            return {};
        if (m_saveOnClose && !CheckReportBeforeSave()) {
            m_grid->setFocus();
            return refused;
        }
        m_header->edit();
        m_header->fieldByName(QStringLiteral("LastModify")).setValue(QDateTime::currentDateTime());
        m_header->post();
        // The rows, the header and NODATA in one commit.
        UpdateNoData();
        const SaveOutcome saved = m_store->SaveCurrentReportWithHeaders(m_kind, final);
        if (!saved.stored()) {
            // What was typed stays, and the cursor on it.
            m_grid->setFocus();
            return saved;
        }
        SetModified(false);
        return saved;
    } catch (const OperationAborted &) {
        m_grid->setFocus();
        return refused;
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("budget.save"));
        m_grid->setFocus();
        return SaveOutcome::failed(e.message());
    }
}

void TfrmInpDWZq::showReadAnew()
{
    // The version as stored: nothing of it is left to save.
    SetModified(false);
    ReloadHeaders(m_kind);
    ReloadReport();
    ApplyEditState();
}

SaveOutcome TfrmInpDWZq::SaveAll()
{
    // The label goes with the header: not stored, it keeps the window as a refused row does.
    const SaveOutcome saved = SaveData(false);
    return saved.stored() ? SaveHeader() : saved;
}

SaveOutcome TfrmInpDWZq::SaveHeader()
{
    PostWithoutBeforePost(m_header, false);
    if (!m_editable)
        return {};
    UpdateNoData();
    return m_store->SaveReportHeaders(false);
}

void TfrmInpDWZq::ReloadReport()
{
    SetModified(m_modified);
    m_store->setDuplicatesRenamed(false);
    setHandlersActive(false);
    const bool readOnly = m_pos->isReadOnly();
    m_pos->setReadOnly(false);
    m_store->LoadCurrentReport(m_kind);
    m_pos->setReadOnly(readOnly);
    setHandlersActive(true);
    if (m_store->DuplicatesRenamed()) {
        showWarning(kDuplicatesWarning, QStringLiteral("budget.duplicates"));
        SetModified(true);
    }
    refreshCurrentRow();
}

// --- commands ----------------------------------------------------------------------------------------

void TfrmInpDWZq::BtnWeryfikujClick()
{
    if (reportOpen())
        SetModified(true);
    if (!SaveData(false).stored())
        return;
    try {
        VerifyReport();
    } catch (const OperationAborted &) {
        return;
    }
    ShowVerificationResult(0);
    if (m_btnShowE->isChecked())
        if (TdtmInpZq *inp = dtmInpZq())
            inp->OpenErrors();
    m_grid->viewport()->update();
}

void TfrmInpDWZq::BtnShowEToggled(bool on)
{
    if (on) {
        // The marks are the check's of what is stored: a save not stored checks nothing, and a
        // refusal is asked once, by the save or by the check.
        bool checked = SaveData(false).stored();
        if (checked) {
            try {
                VerifyReport();
            } catch (const OperationAborted &) {
                checked = false;
            }
        }
        if (!checked) {
            const QSignalBlocker quiet(m_btnShowE);
            m_btnShowE->setChecked(false);
            return;
        }
        if (TdtmInpZq *inp = dtmInpZq())
            inp->OpenErrors();
        m_btnShowE->setToolTip(QStringLiteral("Ukryj zaznaczenia błędów"));
    } else if (m_handlers) {
        m_btnShowE->setToolTip(QStringLiteral("Pokaż błędy"));
        if (TdtmInpZq *inp = dtmInpZq())
            inp->CloseErrors();
    }
    m_grid->viewport()->update();
}

void TfrmInpDWZq::BtnZakonczClick()
{
    // The date checked against the other versions is the one typed, not the one stored.
    if (!TakeOpenEdit() || !CheckApprovalDate(true))
        return;
    m_modified = true;
    // The final save stored, or nothing is approved: the figures shown are the ones approved.
    if (!SaveData(true).stored())
        return;
    const bool approved = ApproveReport();
    ApplyEditState();
    // The check inside the approval took the error marks down: "!" still pressed puts them back
    // and the grid shows them, before any question is asked over it.
    if (m_btnShowE->isChecked())
        if (TdtmInpZq *inp = dtmInpZq())
            inp->OpenErrors();
    m_grid->viewport()->update();
    if (approved && AskPrint())
        PrintReport(false);
}

void TfrmInpDWZq::BtnKorClick()
{
    setHandlersActive(false);
    struct On
    {
        TfrmInpDWZq *f;
        ~On() { f->setHandlersActive(true); }
    } on{this};
    if (!SaveData(false).stored())
        return;
    if (CreateCorrection())
        ReloadReport();
    ApplyEditState();
    // The button pressed is disabled now: the keys go to the correction's grid.
    m_grid->setFocus();
}

void TfrmInpDWZq::btnUsunSprClick()
{
    const DeletionResult result = DeleteShownVersion(*m_store, *m_header, m_saveOnClose, [this] {
        try {
            PostPending();
        } catch (const std::exception &) {
            // a row that cannot be posted goes with its version
        }
        return SaveOutcome{};
    });
    if (result == DeletionResult::Cancelled || result == DeletionResult::Refused)
        return;
    if (result == DeletionResult::DeletedLast) {
        unhook();
        QDialog::done(QDialog::Accepted);
        return;
    }
    m_store->LoadReportHeaders(m_kind);
    ApplyEditState();
    SetModified(false);
    ReloadReport();
    m_saveOnClose = true;
}

void TfrmInpDWZq::PrintReport(bool csv)
{
    // The open cell and fields are taken before the addressee is asked (the command's path).
    if (!TakeOpenEdit())
        return;
    ChooseAddressee(1);
    std::optional<CursorGuard> hourglass(std::in_place);
    // The printout reads the database: nothing is printed unless what is typed was stored.
    if (!SaveAll().stored())
        return;
    const bool handlers = m_handlers;
    setHandlersActive(false);
    m_header->disableControls();
    m_pos->disableControls();
    struct Back
    {
        TfrmInpDWZq *f;
        bool on;
        ~Back()
        {
            f->m_pos->enableControls();
            f->m_header->enableControls();
            f->setHandlersActive(on);
            if (mainDataModuleExists())
                dtmMainZq().OpenZqDopAkt().close();
        }
    } back{this, handlers};
    TdtmDrukZq *print = dtmDrukZq();
    if (!print)
        return;
    if (m_kind == QLatin1String("W") ? !print->PrepareW2Print() : !print->PrepareD2Print())
        return;
    if (mainDataModuleExists())
        dtmMainZq().OpenZqDopAkt();
    hourglass.reset();
    const QString folder = appConfig().PathFrm;
    if (csv) {
        print->setSaveFileAsker([](const QString &title, const QString &proposed, const QString &) {
            return askCsvFile(title, proposed);
        });
        const bool w = m_kind == QLatin1String("W");
        print->ExportReportToCsv(m_report, folder, m_template,
                                 w ? QStringLiteral("zq_frSprW_csv.frf")
                                   : QStringLiteral("zq_frSprD_csv.frf"),
                                 w ? QStringLiteral("Rb-28S") : QStringLiteral("Rb-27S"));
        return;
    }
    ReportPreviewDialog::showReport(m_report, QDir(folder).filePath(m_template), m_title, this);
}

void TfrmInpDWZq::PrintByParagraph()
{
    const QString byParagraph = m_kind == QLatin1String("W") ? QStringLiteral("zqfrSprW_par.frf")
                                                             : QStringLiteral("zqfrSprD_par.frf");
    const QString normal = m_template;
    m_template = byParagraph;
    LoadReportTemplate(m_report, byParagraph);
    PrintReport(false);
    m_template = normal;
    LoadReportTemplate(m_report, normal);
}

void TfrmInpDWZq::ShowRowRemark()
{
    if (!TakeOpenEdit())
        return;
    PostWithoutBeforePost(m_sums, false);
    if (m_pos->isEditing())
        m_pos->post();
    if (m_pos->isEmpty())
        return;
    auto text = [this](const char *f) { return m_pos->fieldByName(QString::fromLatin1(f)).asString(); };
    ShowRemarkDialog(this, m_pos, QStringLiteral("UWAGI"), m_editable,
                     QStringLiteral("Uwaga do dz. ") + text("DZIAL") + QStringLiteral(", rozdz. ") +
                         text("ROZDZIAL") + QStringLiteral(", par. ") + text("PAR") + text("PAR4"));
    refreshCurrentRow();
}

void TfrmInpDWZq::setBandExpanded(bool expanded)
{
    if (expanded && m_shown) {
        if (!SaveAll().stored()) {
            QSignalBlocker quiet(m_band);
            m_band->setChecked(false);
            return;
        }
        m_bandBookmark = m_header->bookmark();
        m_btnTak->setDefault(true);
        m_versions->markShown();
        m_gridWybS->setFocus();
    } else {
        m_bandBookmark = 0;
        m_btnTak->setDefault(false);
        if (m_grid)
            m_grid->setFocus();
    }
    m_bandBody->setVisible(expanded);
    QSignalBlocker quiet(m_band);
    m_band->setChecked(expanded);
}

void TfrmInpDWZq::BtnTakClick()
{
    // What was typed since the band opened is saved as opening it saves, before any version is
    // shown (the one shown too is read anew); not stored, the version shown stays with it.
    if (!m_versions->takeAfter([this] { return SaveAll(); }))
        return;
    ApplyEditState();
    SetModified(false);
    ReloadReport();
    ApplyEditState();
    setBandExpanded(false);
}

void TfrmInpDWZq::BtnAnulujClick()
{
    if (m_bandBookmark)
        m_header->gotoBookmark(m_bandBookmark);
    setBandExpanded(false);
}

} // namespace pellar
