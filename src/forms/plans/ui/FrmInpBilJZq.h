#pragma once

// The balance-sheet window (BILJ, a unit's sheet; BILL, a group's combined sheet): assets beside
// liabilities, entered in grosze and shown rounded to złoty or thousands on request, the remarks,
// and for a combined sheet the members' sheets. The data lives in TBalanceSheetData.

#include "core/ui/FrmInpZq.h"

#include <memory>

class QComboBox;
class QPlainTextEdit;
class QTabWidget;

namespace pellar {

class TBalanceSheetData;
struct BalanceSheetContext;

inline const QString kRecalculateOverwrites =
    QStringLiteral("Bilans łączny zawiera zmiany wprowadzone ręcznie. Przeliczenie zastąpi je sumami "
                   "sprawozdań jednostkowych. Czy kontynuować?");

class TFrmInpBilJZq : public TFrmInpZq
{
    Q_OBJECT
public:
    TFrmInpBilJZq(TBalanceSheetData &data, bool preview, QWidget *parent = nullptr);
    ~TFrmInpBilJZq() override;

    // hooks
    void BtnTakClick() override;
    void BtnKorClick() override;
    void BtnViewClick() override;
    void UpdateButtons() override;
    void PostPending(bool keepCheck) override;
    void PreparePrintData() override;
    void RefreshView() override;
    void FocusFirstField() override;
    void PostHeader() override;
    /// The assets or liabilities table shown; nothing on the other sheets.
    MemTable *NavigatorTable() override;

    // own handlers
    void BtnWeryfikujClick();
    void BtnZakonczClick();
    void btnUsunSprClick();
    void ButtonUwagiClick();
    void showPrecisionHint();
    void cbxFlagChange(int index);
    void btnSumyClick();
    void btnPrzeliczClick();
    void Print(int mode);
    void Image1DblClick();
    void pgZakladkiChange(int index);
    void LoadMemberBalance();

    TBalanceSheetData &data() { return m_data; }
    /// 0 in grosze, 1 whole złoty, 2 thousands: what the next PreparePrintData prepares.
    int PrintMode = 0;
    QComboBox *cbxFlag() const { return m_cbxFlag; }
    QTabWidget *pgZakladki() const { return m_tabs; }
    QTableView *GridAktywa() const { return m_gridA; }
    QTableView *GridPasywa() const { return m_gridP; }
    QTableView *GridJednostki() const { return m_gridMembers; }
    QPushButton *btnSumy() const { return m_btnSumy; }
    QPushButton *btnPrzelicz() const { return m_btnPrzelicz; }
    QWidget *Image1() const { return m_image; }
    /// Times the layout designer was asked for (third double click on, administrator only).
    int designerRequests() const { return m_designerRequests; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    QWidget *buildSheetTab(QTableView *&grid, MemTableModel *&model, MemTable &table, const QString &side,
                           bool readOnly);
    QWidget *buildRemarks();
    void showShownTables();
    bool storeBeforeClosing();
    bool gridKey(QTableView *grid, QKeyEvent *event);
    /// Takes what the amount grids' open cells hold; false when a value was refused.
    bool takeOpenCells();

    TBalanceSheetData &m_data;
    int m_designerClicks = 0;
    int m_designerRequests = 0;
    bool m_closing = false;
    bool m_handEdited = false; // amounts typed since opening or the last "Przelicz"
    QComboBox *m_cbxFlag = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTableView *m_gridA = nullptr, *m_gridP = nullptr, *m_gridMembers = nullptr;
    QTableView *m_gridMemberA = nullptr, *m_gridMemberP = nullptr;
    MemTableModel *m_modelA = nullptr, *m_modelP = nullptr, *m_modelMembers = nullptr;
    MemTableModel *m_modelMemberA = nullptr, *m_modelMemberP = nullptr;
    QWidget *m_jednostkowe = nullptr;
    QWidget *m_bottom = nullptr;
    QList<QWidget *> m_remarkFields;
    QPushButton *m_btnSumy = nullptr, *m_btnPrzelicz = nullptr;
    QWidget *m_image = nullptr;
};

/// The report of the balance store's current header, as the data side needs it.
BalanceSheetContext BalanceContextOfHeader(const QString &kind, bool preview);
/// Opens the balance sheet of the selected unit (BILJ) or group (BILL) in the current period.
void OpenBalanceReport(bool preview, const QString &kind);
/// Registers BILJ and BILL with the main window's report forms.
void InstallBalanceForms();

} // namespace pellar
