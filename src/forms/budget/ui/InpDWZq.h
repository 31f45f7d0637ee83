#pragma once

// The input forms of the income report (kind "D", Rb-27S) and of the expenditure report (kind
// "W", Rb-28S): one grid of position rows laid out like the paper form, the chapter sums under
// it, the version band and the commands of the report. The two differ only by their layout.

#include "core/SaveOutcome.h"
#include "core/ui/InpGrid.h"
#include "core/ui/ReportCommandPath.h"
#include "forms/budget/ChapterSums.h"
#include "platform/data/MemTable.h"
#include "platform/report/ReportEngine.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableView;
class QToolButton;

namespace pellar {

class DateEdit;
class FieldLink;
class MemTableModel;

class TShadowButton;
class TdtmSprawZq_DW;
class VersionChoice;

inline const QString kDuplicatesWarning = QStringLiteral(
    "Sprawozdanie zawiera podwójną podziałkę klasyfikacyjną. Podwojone rekordy zostały oznaczone przez "
    "przyrostek  \"_numer\" po numerze paragrafu.  Żeby było możliwe zapisanie sprawozdania należy poprawić "
    "błędy ");
inline const QString kNegativeEdit = QStringLiteral("Sprawozdanie negatywne! Czy na pewno chcesz edytować?");
inline const QString kAutoSumQuestion = QStringLiteral(
    "Przełączenie sumowania w tryb automatyczny\rspowoduje, że wszystkie sumy wprowadzone ręcznie,\rzostaną "
    "zastąpione wyliczonymi automatycznie.\rCzy chcesz kontynuować ?");

class TfrmInpDWZq : public QDialog
{
    Q_OBJECT
public:
    /// kind "D" or "W"; editable: the write permission of the opening.
    TfrmInpDWZq(const QString &kind, bool editable, bool preview, QWidget *parent = nullptr);
    ~TfrmInpDWZq() override;

    // --- state -------------------------------------------------------------------------------
    const QString &Kind() const { return m_kind; }
    bool Editable() const { return m_editable; }
    bool isModified() const { return m_modified; }
    bool saveOnClose() const { return m_saveOnClose; }
    int emptyReportMode() const { return m_emptyMode; }
    bool fourDigitMode() const { return m_layout.fourDigit; }
    bool monthLock() const { return m_monthLock; }
    QStringList gatedColumns() const { return m_gated; }
    bool handlersActive() const { return m_handlers; }
    QString title() const { return m_title; }
    /// The form's one list of fields, taken by every command before it acts.
    const QList<FieldLink *> &fieldLinks() const { return m_path.fieldLinks(); }

    // --- operations ----------------------------------------------------------------------------
    void SetModified(bool value);
    /// The one way a command of the form acts: the open cell, the date and the typed fields taken
    /// into their tables first, the command run only when they were, and the answer to a write
    /// refused meanwhile carried out after it (the report's commands run through it).
    bool RunCommand(const std::function<void()> &command) { return m_path.run(command); }
    /// The open cell, the date and the typed fields taken into their tables; false when one
    /// refused what it holds (said, the cursor kept on it).
    [[nodiscard]] bool TakeOpenEdit() { return m_path.takeOpenEdit(); }
    /// TakeOpenEdit for a command on the sums (the copy, the summing switch): the row being entered
    /// posted too, its chapter counted before the command acts.
    [[nodiscard]] bool TakeOpenEditIntoSums();
    /// Posts, recomputes every chapter, checks the classification and writes the report; not
    /// stored (the form stays as it was, what was typed kept) when refused or failed.
    SaveOutcome SaveData(bool final);
    /// The header (the label with it) written; not stored keeps the window.
    SaveOutcome SaveHeader();
    /// The rows, then the header once they were stored: what the close, the band and the
    /// printout save.
    SaveOutcome SaveAll();
    void PostPending();
    void ApplyEditState();
    void ReloadReport();
    void RecomputeChapterSum();
    void RecomputeAllSums();
    /// The code check of the column in the current row, as leaving it does (force: F5). True
    /// when a lookup list was opened.
    bool CheckColumnValue(int column, bool force);
    void GridColEnter(int column);
    void GridColExit(int column);
    void MoveToField(const QString &field);

    void BtnWeryfikujClick();
    void BtnShowEToggled(bool on);
    void BtnZakonczClick();
    void BtnKorClick();
    void btnUsunSprClick();
    void PrintReport(bool csv);
    void PrintByParagraph();
    void RxSwitch1Toggled(bool manual);
    void RxSpeedButton1Click();
    void RxSpeedButton2Click();
    void SortBy(bool byParagraph);
    void ShowRowRemark();
    void setBandExpanded(bool expanded);
    void BtnTakClick();
    void BtnAnulujClick();

    // --- published controls ------------------------------------------------------------------
    QTableView *Grid() const { return m_grid; }
    MemTableModel *GridModel() const { return m_model; }
    QTableView *GridWybS() const { return m_gridWybS; }
    QPushButton *BtnWeryfikuj() const { return m_btnWeryfikuj; }
    QToolButton *BtnShowE() const { return m_btnShowE; }
    QPushButton *BtnZakoncz() const { return m_btnZakoncz; }
    QPushButton *BtnKor() const { return m_btnKor; }
    QPushButton *btnUsunSpr() const { return m_btnUsun; }
    QToolButton *tbtnDrukuj() const { return m_btnDrukuj; }
    QMenu *PrintMenu() const { return m_printMenu; }
    QAction *ExcelAction() const { return m_excel; }
    QToolButton *RxSwitch1() const { return m_switch; }
    QWidget *EnteredPanel() const { return m_enteredPanel; }
    QLineEdit *sumEdit(const QString &field, bool entered) const;
    QGroupBox *BandWybS() const { return m_band; }
    QLabel *LblKor() const { return m_lblKor; }
    QComboBox *Lookup() const { return m_grid->codeList(); }
    DateEdit *EdDataS() const { return m_edDataS; }
    ReportEngine &frReport1() { return m_report; }
    TdtmSprawZq_DW *store() const { return m_store; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Delegate;
    void buildUi();
    QWidget *buildToolbar();
    QWidget *buildCaptions();
    QWidget *buildSumPanel(bool entered);
    QWidget *buildBottom();
    QWidget *buildBand();
    void layoutColumns();
    void fitRowNumbers();
    void hook();
    void unhook();
    void setHandlersActive(bool on);
    void updateButtons();
    void headerChanged();
    void rowChanged();
    void refreshSums();
    void refreshCurrentRow();
    void refreshRowCodes();
    /// The chapter's entered sums take typing while the report is writable and the row shown is
    /// the chapter's as posted.
    void applySumsTyping();
    bool reportOpen() const;
    bool autoSum() const;
    QString headerText(const QString &field) const;
    int currentColumn() const;
    QString columnField(int column) const;
    bool isColumnReadOnly(int column) const;
    void setCurrentColumn(int column);
    bool takeDate(); // false: the date typed was refused
    bool askEmptyReport(const QString &text);
    /// The grid's code columns (division, chapter, paragraph, its digit) declared: their dictionaries,
    /// padding, and the questions of an empty report.
    void declareCodeColumns();
    /// Whether the list of a code column may open now (F5: `forced`), the empty-report mode set.
    bool codeLookupApplies(int column, bool forced);
    /// An unknown code looked up: the empty-report question; false keeps the list shut.
    bool unknownCode(int column, const QString &code, bool forced);
    QString rowDzial() const;
    void beforeInsert(MemTable &t);
    void afterInsert(MemTable &t);
    void beforePost(MemTable &t);
    void shiftDelete();
    /// The version as stored shown after a refusal answered "Tak": nothing of it left to save.
    void showReadAnew();

    QString m_kind;
    BudgetLayout m_layout;
    TdtmSprawZq_DW *m_store = nullptr;
    MemTable *m_pos = nullptr;
    MemTable *m_sums = nullptr;
    MemTable *m_header = nullptr;
    std::unique_ptr<ChapterSums> m_chapterSums;
    bool m_editable;
    bool m_preview;
    bool m_modified = false;
    bool m_saveOnClose = true;
    bool m_handlers = false;
    bool m_shown = false;
    bool m_applyingState = false;
    bool m_monthLock = true;
    bool m_mayClose = false, m_mayDelete = false;
    int m_emptyMode = 0;
    QString m_savedDzial, m_savedRozdzial, m_savedPar;
    QStringList m_gated;
    QString m_title;
    MemTable::Hooks m_keptHooks, m_keptSumHooks;
    QList<QMetaObject::Connection> m_connections;
    MemTable::Bookmark m_bandBookmark = 0;
    ReportEngine m_report;
    QString m_template;

    TInpGrid *m_grid = nullptr;
    MemTableModel *m_model = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_captions = nullptr;
    QList<QLabel *> m_captionLabels;
    QWidget *m_computedPanel = nullptr;
    QWidget *m_enteredPanel = nullptr;
    QList<QLineEdit *> m_computedEdits, m_enteredEdits;
    /// The one command path, with the form's one list of typed fields (the chapter's entered
    /// sums, the row's remark) that every command takes.
    ReportCommandPath m_path;
    QPlainTextEdit *m_uwagi = nullptr;
    QList<QLineEdit *> m_rowCodes;
    TShadowButton *m_btnIsU = nullptr;
    QPushButton *m_btnWeryfikuj = nullptr;
    QToolButton *m_btnShowE = nullptr;
    QPushButton *m_btnZakoncz = nullptr;
    QPushButton *m_btnKor = nullptr;
    QPushButton *m_btnUsun = nullptr;
    QToolButton *m_btnDrukuj = nullptr;
    QToolButton *m_btnZamknij = nullptr;
    QMenu *m_printMenu = nullptr;
    QAction *m_excel = nullptr;
    QWidget *m_navigator = nullptr;
    QToolButton *m_switch = nullptr;
    QToolButton *m_recomputeAll = nullptr;
    QToolButton *m_copySums = nullptr;
    DateEdit *m_edDataS = nullptr;
    FieldLink *m_dateLink = nullptr;
    QGroupBox *m_band = nullptr;
    QWidget *m_bandBody = nullptr;
    QLabel *m_lblKor = nullptr;
    QTableView *m_gridWybS = nullptr;
    VersionChoice *m_versions = nullptr;
    QPushButton *m_btnTak = nullptr;
};

/// The form while it is open (the error list moves its grid).
TfrmInpDWZq *ActiveBudgetForm();

/// Opens the form of the selected unit's income / expenditure report of the period, modally.
void OpenInpD2(bool preview);
void OpenInpW2(bool preview);
/// Asks for the CSV file name (default: the save-file dialog); tests answer it.
void setCsvFileAsker(std::function<QString(const QString &title, const QString &proposed)> asker);
/// Registers the two forms with the main window's dispatch.
void InstallBudgetForms();

} // namespace pellar
