#pragma once

// The input form of the Rb-50 report (kind "RB50"): the sheets of the unit's type, a grid of
// position rows per sheet, the chapter sums under it (entered and computed), the lookups of the
// classification columns and the two printouts. The Rb-27ZZ form (InpRBZZZq.h) is the same form
// with one sheet and eight amounts.

#include "core/ui/InpGrid.h"
#include "core/ui/FrmInpZq.h"
#include "forms/budget/RB50Sums.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QTabBar;
class QTableView;
class QToolButton;

namespace pellar {

class FieldLink;

class MemTableModel;
class TShadowButton;
class TdtmSprawZq_RB;

inline const QString kSheetEditQuestion = QStringLiteral(
    "Nie zakończyłeś edycji pozycji sprawozdania.\rCzy chcesz zapamiętać pozycję, którą właśnie poprawiałeś?");
inline const QString kBadRowQuestion = QStringLiteral(
    "Na bieżącej pozycji sprawozdania niepoprawna podziałka klasyfikacji budżetowej.\rCzy chcesz usunąć tą "
    "pozycję?");
inline const QString kRb50AutoSumQuestion = QStringLiteral(
    "Przełączenie sumowania w tryb automatyczny\rspowoduje, że wszystkie sumy wprowadzone ręcznie,\rzostaną "
    "zastąpione wyliczonymi automatycznie.\rCzy chcesz kontynuować ?");
inline const QString kSaveHint = QStringLiteral(" - Powoduje zapis wprowadzonych zmian do bazy !");
inline const QString kWholeZlotyPrint = QStringLiteral("Drukuj zaokrąglając do pełnych złotych");

/// The sheets: caption, symbol, part.
struct Rb50Sheet
{
    const char *caption;
    const char *symbol;
    const char *part;
};
const QList<Rb50Sheet> &Rb50Sheets();
/// The sheet indexes shown for a unit type ("G", "M", "P", "W"); empty for any other type.
QList<int> Rb50SheetsOfUnitType(const QString &unitType);

class TfrmInpRB50Zq : public TFrmInpZq
{
    Q_OBJECT
public:
    /// kind "RB50" or "RBZZ".
    TfrmInpRB50Zq(const QString &kind, bool preview, QWidget *parent = nullptr);
    ~TfrmInpRB50Zq() override;

    /// Dictionaries, sheets of the unit type, tables, loading, summing mode. False (nothing
    /// shown) for a unit type without sheets, and after the message when the stored report
    /// repeats a classification.
    bool PrepareForm();
    RB50Sums &sums() { return *m_sums; }
    bool isRb50() const { return m_sums->isRb50(); }
    bool isModified() const { return m_modified; }
    void SetModified(bool modified);
    bool ready() const { return m_ready; }

    // --- operations ----------------------------------------------------------------------------
    void LoadFromStore();
    void RecalcAllChapters();
    void RecalcChapter();
    /// A chapter by its key (RB50Sums::chapterKey); empty: the current row's.
    void RecalcChapterOf(const QVariantList &chapter);
    /// 0 complete and known; 1 unknown division; 2 unknown chapter; 4 incomplete.
    int CheckClassification(const QString &dzial, const QString &rozdzial, const QString &symbol,
                            const QString &par4, const QString &par);
    /// Shows a sheet by its index; asks about a row being edited. False when it stayed.
    bool SetSheet(int index);
    int currentSheet() const { return m_sheet; }
    /// The summing switch: manual true. Turning automatic on asks first.
    void SetManualSum(bool manual);
    bool manualSum() const { return !m_sums->autoSum; }
    void CopyComputedSums();
    /// TakeOpenEdit for a command on the sums (the copy, the summing switch): the row being entered
    /// posted too, its chapter counted before the command acts; false when refused.
    bool TakeOpenEditIntoSums();
    void SortBy(bool byParagraph);
    /// The lookup of a grid column (request: F5). True when its list was opened.
    bool Lookup(int column, bool request);
    void ShiftDelete();
    void ShowRowRemark();
    /// Focus leaving the grid with a bad row: OK removes it, Cancel returns (false).
    bool LeaveGrid();
    void PrintReport(bool wholeZloty);
    QString lastTemplate() const { return TemplateFile; }

    // --- controls ------------------------------------------------------------------------------
    QTableView *Grid() const { return m_grid; }
    MemTableModel *GridModel() const { return m_model; }
    QTabBar *Sheets() const { return m_tabs; }
    QToolButton *RxSwitch1() const { return m_switch; }
    QToolButton *tbtnDrukuj() const { return m_print; }
    QAction *DrukujBezGroszy() const { return m_wholeZloty; }
    QWidget *EnteredPanel() const { return m_enteredPanel; }
    QComboBox *LookupList() const { return m_grid->codeList(); }
    TShadowButton *btnIsU() const { return m_btnIsU; }
    QLineEdit *sumEdit(const QString &field) const;
    /// The grid column of a field, -1 when none.
    int columnOf(const QString &field) const;

    // --- hooks of the base form ----------------------------------------------------------------
    void BtnViewClick() override;
    void BtnKorClick() override;
    bool PrepareSave() override;
    void SaveStored() override;
    void UpdateButtons() override;
    void DisableDataControls() override;
    void EnableDataControls() override;
    void PostPending(bool keepCheck) override;
    MemTable *NavigatorTable() override;
    bool NavigatorAddsRows() const override { return true; }
    void RefreshView() override;
    void FocusFirstField() override;
    void PreparePrintData() override;
    bool HasChanges() override;
    void ReportReadAnew() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Delegate;
    void buildUi();
    void buildGridColumns();
    void applySheetColumns();
    void applyEditability();
    void applyTypedSumsEditability();
    void hookTables();
    /// Why the row being edited may not be posted (its classification), empty when it may.
    QString classificationRefusal(MemTable &t);
    void refreshSums();
    /// The typed chapter sums: the form's fields over the sum rows.
    QList<FieldLink *> enteredLinks() const;
    void takeTypedSum();
    void refreshRowCodes();
    void gridCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void writeCell(int column, const QVariant &value);
    QString cellText(const QString &field);
    QString fieldOfColumn(int column) const;
    /// The grid's code columns declared: the division, the chapter of the row's division, the
    /// paragraph and its digit of the sheet's kind.
    void declareCodeColumns();
    void storeReloaded();
    bool gridEditable() const;
    void setHeaderAutoSum(const QString &value);
    QString unitType() const;
    QVariantList headerState() const;

    std::unique_ptr<RB50Sums> m_sums;
    TdtmSprawZq_RB *m_rbStore = nullptr;
    MemTable *m_storeRows = nullptr;
    bool m_modified = false;
    bool m_ready = false;
    bool m_loading = false;
    bool m_switching = false;
    bool m_headerChanged = false;
    int m_loadedId = -1;
    QVariantList m_loadedHeader; // the header as loaded, to tell a close without an edit
    bool m_inRecalc = false;
    qint64 m_lastRowMark = 0; // the position row the chapter sums were last computed for
    int m_sheet = -1;
    QString m_partName;
    QString m_insertDzial, m_insertRozdzial;
    QVariantList m_leftChapter; ///< the chapter of the row being edited or deleted, as it was

    QLineEdit *m_partEdit = nullptr;
    QTabBar *m_tabs = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_columnCaption = nullptr;
    TInpGrid *m_grid = nullptr;
    MemTableModel *m_model = nullptr;
    QToolButton *m_switch = nullptr;
    QToolButton *m_copy = nullptr;
    QToolButton *m_print = nullptr;
    QAction *m_wholeZloty = nullptr;
    QWidget *m_enteredPanel = nullptr;
    QWidget *m_navigator = nullptr;
    TShadowButton *m_btnIsU = nullptr;
    QList<QLineEdit *> m_entered, m_computed, m_current;
    QList<QMetaObject::Connection> m_connections;
    bool m_wholeZlotyPrint = false;
};

/// The open routine of the Rb-50 and Rb-27ZZ forms; false for a kind it does not open.
bool OpenRb50ReportForm(const QString &kind, bool preview, int subtype);

/// The form while one is open (tests drive it), else nullptr.
TfrmInpRB50Zq *ActiveRb50Form();

} // namespace pellar
