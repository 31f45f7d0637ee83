#pragma once

// The spreadsheet client: a TDDEClient preset for the service "Excel", addressing cells as
// W<row>K<column> and driving the spreadsheet with macro commands sent as execute transactions.

#include "forms/budget/DDEClient.h"

#include <functional>

namespace pellar {

/// A cell position, 1-based; 0 means none.
struct CellPos
{
    int row = 0;
    int col = 0;
    bool operator==(const CellPos &) const = default;
};

class TExcelDDEClient : public TDDEClient
{
    Q_OBJECT
public:
    explicit TExcelDDEClient(QObject *parent = nullptr);
    ~TExcelDDEClient() override;

    QString RowChar = QStringLiteral("W");
    QString ColChar = QStringLiteral("K");
    bool IgnoreErrors() const { return m_ignoreErrors; }
    void SetIgnoreErrors(bool value);
    QString FileExt = QStringLiteral(".XLS");
    QString Executable = QStringLiteral("EXCEL.EXE");
    bool StripCRLF = true;

    void StartExcel();
    void Disconnect();
    /// No program is looked up: the spreadsheet runs in process.
    virtual void FindExcelPath() {}
    bool IsServerRunning() override { return true; }
    void SetActive(bool value) override;
    void SetDDETopic(const QString &topic) override;
    void MacroExecuted(QObject *sender, const QString &command) override;

    bool AppActivate();
    bool AppMaximize();
    bool OpenWorkbook(const QString &file);
    bool SaveWorkbookAs(const QString &file);
    bool SelectReference(const QString &reference);
    bool SelectCell(int row, int col);
    bool SelectRange(CellPos first, CellPos last);
    bool SelectSheet(const QString &sheet);
    CellPos SelectLastCell(bool *ok = nullptr);
    int GetColumnWidth();
    bool CopySheet(const QString &sheet, const QString &destination = {}, int position = -1);
    bool DeleteSheet(const QString &sheet = {});
    bool ClearSheet(const std::function<void(CellPos first, CellPos last)> &callback = {});
    bool SetColumnWidth(const QString &reference, bool standard, double width, int type, double standardWidth);
    bool SetRowHeight(const QString &reference, bool standard, double height, int type, double standardHeight);
    bool ResetColumnWidths(CellPos first, CellPos last);
    bool ResetRowHeights(CellPos first, CellPos last);

    QString GetSelection();
    void GetSelectionRange(CellPos &first, CellPos &last, QString &sheet);
    QString GetSelectionCells();
    QString GetActiveSheetName();
    QString GetActiveWorkbookName();
    QString RequestItemText(const QString &item);
    QString GetCellText(int row, int col);
    bool PokeCell(int row, int col, const QString &text);

    bool SetTopic(const QString &topic);
    void UseSystemTopic() { SetTopic(QStringLiteral("System")); }
    void FollowActiveSheet() { SetTopic(GetActiveSheetName()); }

    /// "W<r>K<c>" with RowChar and ColChar.
    QString CellReference(int row, int col) const;
    /// Sheet part and first and last cell of a selection text; throws DdeError
    /// "Excel DDE Client Error : Bad Cell format" on a malformed one.
    static void ParseCellReference(const QString &text, QString &sheet, CellPos &first, CellPos &last);
    /// The argument list of COLUMN.WIDTH / ROW.HEIGHT.
    static QString SizeArguments(const QString &reference, bool standard, double size, int type,
                                 double standardSize, bool shortestStandard);

private:
    bool m_ignoreErrors = false;
};

} // namespace pellar
