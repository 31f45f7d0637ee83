#pragma once

// The comparison window "Zestawienie analityczno-porównawcze": two lists of periods and the
// buttons that print the income or expenditure reports of the two periods side by side.

#include "forms/budget/PorownajOkresyZq.h"

#include <QDialog>

class QTableWidget;
class QPushButton;

namespace pellar {

class TPorownajOkresyZqFrm : public QDialog
{
    Q_OBJECT
public:
    TPorownajOkresyZqFrm(TPorownajOkresyZq &data, const QString &templatesFolder, QWidget *parent = nullptr);

    QTableWidget *LeftList() const { return m_left; }
    QTableWidget *RightList() const { return m_right; }
    QPushButton *IncomeButton() const { return m_income; }
    QPushButton *ExpenditureButton() const { return m_expenditure; }

    /// What shows a prepared comparison; tests put a PDF writer here. Empty: the preview.
    static void SetShowReport(TPorownajOkresyZq::ShowReport show);

private:
    void compare(const QString &kind);
    QTableWidget *makeList();

    TPorownajOkresyZq &m_data;
    QString m_templates;
    QTableWidget *m_left;
    QTableWidget *m_right;
    QPushButton *m_income;
    QPushButton *m_expenditure;
};

/// The main window's function: holds the income and expenditure store while the window is open.
void OpenPeriodComparison(QWidget *parent = nullptr);

} // namespace pellar
