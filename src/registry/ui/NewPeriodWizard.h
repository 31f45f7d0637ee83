#pragma once

// "Otwarcie nowego okresu sprawozdawczego": the two-page wizard over the data side in
// registry/NewPeriod.h.

#include "registry/NewPeriod.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace pellar {

class TWizardNotebook;

class TfrmNowyOkres : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNowyOkres(bool firstRun, QWidget *parent = nullptr);

    PeriodChoice choice() const;
    bool takeOverExisting() const { return m_takeOver; }
    bool copyFinancialPlans() const;
    bool copyReportList() const;
    bool editReportPlan() const;

    QTableWidget *gridOkresy = nullptr; // "Otwarte okresy sprawozdawcze:", read-only
    QSpinBox *eRok = nullptr;
    QComboBox *cOkres = nullptr;
    QCheckBox *chkPlanRb = nullptr;
    QCheckBox *chkOkresAkt = nullptr;
    QCheckBox *ChkPrzepiszPlan = nullptr;
    QCheckBox *ChkPrzepiszWykazRb3x = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnCancel = nullptr;
    TWizardNotebook *wzrdNowyOkres = nullptr;

private:
    void cOkresClick();
    void fillSummary();
    void fillOpenedPeriods();

    QLabel *m_sumYear = nullptr;
    QLabel *m_sumPeriod = nullptr;
    QLabel *m_sumPlan = nullptr;
    QLabel *m_sumList = nullptr;
    QLabel *m_sumPlans = nullptr;
    bool m_takeOver = false;
};

/// Opens the wizard; after OK the chosen period is opened and made current (and, when asked,
/// the plan of reports is offered). False when the wizard was cancelled. At start-up, with
/// firstRun set, a false result is the stop kFirstPeriodNotOpened.
bool OpenNewPeriodWizard(bool firstRun, QWidget *parent = nullptr);

} // namespace pellar
