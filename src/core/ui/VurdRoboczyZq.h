#pragma once

// The choice of the plan entry (the report's subtype) for a kind with subtypes, opened without
// one: the grid of the kind lists the entries of the current store's plan query; "Ok" leaves the
// query on the chosen entry.

#include <QDialog>

class QTableView;

namespace pellar {

class MemTableModel;

class TfrmWybierzPlanZq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWybierzPlanZq(QWidget *parent = nullptr);

    /// Shows the grid of the kind and hides the other two.
    void showGridFor(const QString &kind);
    QTableView *GridRb3x() const { return m_gridRb3x; }
    QTableView *GridRbBP() const { return m_gridRbBP; }
    QTableView *GridRBGJ() const { return m_gridRBGJ; }

    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTableView *makeGrid(const QList<std::pair<QString, QString>> &columns, const QList<int> &widths);
    void FormShow();

    QTableView *m_gridRb3x;
    QTableView *m_gridRbBP;
    QTableView *m_gridRBGJ;
    QList<std::pair<QTableView *, QList<std::pair<QString, QString>>>> m_columns;
    QList<QList<int>> m_widths;
};

/// True when the operator confirmed an entry with "Ok"; the entry is then the current row of the
/// current store's plan query. Part names are computed while the dialog is shown.
bool ChoosePlanEntry(const QString &kind);

} // namespace pellar
