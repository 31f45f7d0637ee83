#pragma once

// "Wykaz sprawozdań": the editor of the plan of reports over TdtmSprawPlanZq.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableView;
class QToolButton;

namespace pellar {

class MemTableModel;

class TfrmSprawPlanZq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSprawPlanZq(QWidget *parent = nullptr);

    QTabBar *pgSprawPlan = nullptr;
    QTableView *grid = nullptr;
    QComboBox *lcJednostka = nullptr;
    QLineEdit *edSymbol = nullptr; // fixed symbol of Rb 30, Rb 31, Rb 32
    QComboBox *lcSymbol = nullptr; // Rb 33 symbols
    QComboBox *lcDzial = nullptr;
    QComboBox *lcRozdzial = nullptr;
    QComboBox *LkupComboCzescB = nullptr;
    QComboBox *LkupComboGrJedn = nullptr;
    QPushButton *BtnAdd = nullptr;
    QPushButton *btnAccept = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnClose = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void pgSprawPlanChange(int tab);
    void fillUnits();
    void fillDivisions();
    void fillChapters(const QString &division);
    void syncControls();
    void showSelectedEntry();
    void selectUnit(int idZq);

    MemTableModel *m_models[3] = {};
    QLabel *m_symbolLabel = nullptr;
    QLabel *m_divisionLabel = nullptr;
    QLabel *m_chapterLabel = nullptr;
    QLabel *m_partLabel = nullptr;
    QLabel *m_groupLabel = nullptr;
    QLabel *m_rok = nullptr;
    QLabel *m_okres = nullptr;
    QList<QToolButton *> m_navigator;
    int m_shownTab = -1;
    bool m_syncing = false;
    bool m_shown = false;
};

/// Opens the editor for the current period (units limited to budget units); true unless it was
/// closed as cancelled.
bool OpenReportPlanEditor(QWidget *parent = nullptr);

} // namespace pellar
