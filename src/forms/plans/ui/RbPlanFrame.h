#pragma once

// The one window of the financial-plan reports Rb-30 to Rb-33: the plan entry read-only at the
// top, one sheet per section of the member (paragraph grid above the fixed rows, or a sheet of
// captioned rows), the control numbers over their cells, and the commands of the report forms.
// What differs between the four reports is data (RbPlanMember).

#include "core/ui/FrmInpZq.h"
#include "forms/plans/RbPlanSections.h"

#include <QHash>
#include <QSet>

#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QToolButton;

namespace pellar {

/// Format with the text typed and the control number stored.
inline const QString kControlNumberNotStored =
    QStringLiteral("Liczby kontrolnej \"%1\" nie zapisano: liczba kontrolna to liczba całkowita inna niż -1. "
                   "Zapisana pozostaje %2.");

class MemTableModel;

class RbPlanFrame : public TFrmInpZq
{
    Q_OBJECT
public:
    /// kind "RB30".."RB33"; the store of the financial plans must be current.
    explicit RbPlanFrame(const QString &kind, bool preview, QWidget *parent = nullptr);
    ~RbPlanFrame() override;

    RbPlanSections &sections() { return *m_sections; }
    const RbPlanMember &member() const { return m_member; }

    // --- steps the commands use ------------------------------------------------------------
    /// Splits the store's rows into the form tables (reload: the store reads them first).
    void LoadSections(bool reload);
    /// Joins the form tables into the store and saves; not stored when the save was refused (its
    /// message shown) or failed, so the command that asked for it stops.
    SaveOutcome SaveSections(bool final);
    /// Posts the header and writes it with NoData and AUTOSUM; what the write did.
    SaveOutcome SaveHeaderRb();
    /// The sections, then the header once they were stored.
    SaveOutcome SaveAll() override;
    void UpdateControls();
    /// Totals of the sheet's group (Rb-31: A, B and C together); false after the message when a
    /// total would leave the amount bounds.
    bool ComputeTotals(const QString &sheet);
    /// Totals of every sheet; false after the message when one would leave the amount bounds.
    bool ComputeAllTotals();
    /// Takes every open cell and posts every row being edited; false when one was refused.
    bool takeOpenCells();
    void SetAutoSum(bool on);
    bool autoSum() const { return m_autoSum; }
    bool unsaved() const { return m_unsaved; }
    void setUnsaved(bool on);
    bool editableAtShow() const { return m_editableAtShow; }
    /// Both edit rights: the version may be edited and the operator may modify.
    bool mayEdit() const;

    // --- commands ----------------------------------------------------------------------------
    void BtnWeryfikujRbClick();
    void BtnZakonczRbClick();
    void BtnKorClick() override;
    void BtnViewClick() override;
    void BtnTakClick() override;
    void btnUsunSprRbClick();
    void BandExpand();
    void BandCancel();
    void btnSumyClick(bool on);

    void UpdateButtons() override;
    MemTable *NavigatorTable() override;
    bool NavigatorAddsRows() const override { return true; }
    void RefreshView() override;
    void FocusFirstField() override;
    void ReportReadAnew() override;

    // --- controls ----------------------------------------------------------------------------
    QTabWidget *PCtrl() const { return m_pages; }
    QTableView *grid(const QString &name) const { return m_grids.value(name); }
    QLineEdit *editH() const { return m_editH; }
    QLineEdit *editN() const { return m_editN; }
    QToolButton *btnSumy() const { return m_btnSumy; }
    QLineEdit *EdTYPWom() const { return m_edVal1; }
    QLineEdit *EdDZIAL() const { return m_edDzial; }
    QLineEdit *EdROZDZIAL() const { return m_edRozdzial; }
    QPlainTextEdit *Uwagi() const { return m_memo; }
    QString okres() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool TakeOwnFields() override { return takeControlEdits(); }

private:
    void buildPlanPanel(QWidget *panel);
    void buildSheet(const RbSheet &sheet);
    QTableView *makeGrid(const QString &name, MemTable *table, const RbSheet &sheet, bool detail,
                         QWidget *parent);
    void rewireBaseButtons();
    void placeControlEdits();
    void pageChanged();
    /// Binds the remark memo to the rows of a grid (none: unbound).
    void bindMemo(QTableView *g);
    void showPlanEntry();
    void tableChanged(MemTable &table);
    void controlEditChanged(QLineEdit *edit, const QString &code);
    /// A control number field (or only the one given) that shows what is not stored (erased,
    /// "-1", with the totals typed by hand) is said and shows what is stored again; false when
    /// one was.
    bool takeControlEdits(QLineEdit *only = nullptr);
    bool gridKey(QTableView *grid, QKeyEvent *event);
    void gridColumnLeft(QTableView *grid);
    /// The keys went out of the grid (from the grid or its cell editor): its row posted, then the
    /// section's totals.
    void gridLeft(QTableView *grid);
    /// The focus went from the grid: gridLeft when it went out of the grid and its lists.
    void keysLeft(QTableView *grid);
    /// Whether the automatic totals of the sheet are counted now.
    bool countsTotals(const QString &sheet) const;
    /// Posts the grid's row being edited, the grid's way, before the totals are counted; false
    /// when it stays being edited: a paragraph row still being entered, or one its post would
    /// refuse, waits without a word. gridLeft: the keys went out of the grid.
    bool postGridRow(QTableView *grid, bool gridLeft);
    /// Whether the paragraph row being entered would be posted without a word.
    bool postsQuietly(MemTable &rows, const QString &sheet);
    bool enterChain(QTableView *grid);
    /// The row the classification check before a save stopped at, shown in its grid.
    void showRowOfStore(MemTable &store);
    void focusGrid(const QString &sheet, const QString &gridName, int column = -1, int row = -1);
    RbPlanEntry planEntry() const;

    const RbPlanMember &m_member;
    std::unique_ptr<RbPlanSections> m_sections;
    QString m_baseTitle;
    bool m_autoSum = true;
    bool m_unsaved = false;
    bool m_editableAtShow = false;
    bool m_sheetZeroed = false;
    bool m_closing = false;
    qint64 m_bandMark = 0;
    int m_lastColumn = 1;
    bool m_taking = false; // rows being taken in for a save or the sums: counted once, afterwards
    bool m_loadFailed = false;

    QTabWidget *m_pages = nullptr;
    QHash<QString, QTableView *> m_grids;
    QHash<QTableView *, QString> m_gridSheet;
    QHash<QString, QWidget *> m_sheetPages;
    QLineEdit *m_editH = nullptr;
    QLineEdit *m_editN = nullptr;
    QToolButton *m_btnSumy = nullptr;
    QLineEdit *m_edVal1 = nullptr;
    QLineEdit *m_edDzial = nullptr;
    QLineEdit *m_edRozdzial = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    class FieldLink *m_memoLink = nullptr;
    QTableView *m_lastGrid = nullptr;
    QTableView *m_memoGrid = nullptr; // the grid whose rows the remark memo shows
    QSet<QTableView *> m_leaving;      // grids the keys went out of, taken up once the move is over
};

/// Opens the form of a financial-plan kind for the selected unit and the current period; returns
/// when it is closed. subtype 0 lets the operator choose the plan entry.
void OpenInpRB30(bool preview, int subtype);
void OpenInpRB31(bool preview, int subtype);
void OpenInpRB32(bool preview, int subtype);
void OpenInpRB33(bool preview, int subtype);
/// The main window's report opening for the financial-plan kinds; false for any other kind.
bool OpenPlanReportForm(const QString &kind, bool preview, int subtype);

/// Called with each form once it is shown (tests drive the window through it).
using RbPlanFrameHook = std::function<void(RbPlanFrame &)>;
void setRbPlanFrameHook(RbPlanFrameHook hook);

} // namespace pellar
