#pragma once

// The main window: every function of the program is a button on one of its tabs. Its creation
// runs the start-up (FormCreate); the lists it shows are those of the main data module's current
// period and unit.

#include "shell/AppException.h"
#include "shell/CurrentPeriod.h"
#include "shell/MainRights.h"

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;

namespace pellar {

class MemTableModel;

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    /// The main window while it exists, else nullptr.
    static TMainForm *instance();

    /// The start-up chain. False when it stopped (ProgramStopping()); the window must then be
    /// released without entering the event loop.
    bool FormCreate();

    TAppException &AppException1() { return m_appException; }
    QString DatabaseVersion() const { return m_databaseVersion; }
    QDate DatabaseVersionDate() const { return m_databaseVersionDate; }

    // ---- functions other parts of the program use ----
    void DisableFunctionButtons();
    void RefreshRights();
    void UpdateBalanceTab();
    bool LogIn(const QString &userId);
    void SaveUnitPosition();
    void RestoreUnitPosition();
    bool IsUnitEditable();
    /// The year or period changed (a selector, or the import wrote MemMain).
    void lcRokClick(PeriodSelector sender);
    /// Re-reads the lists of the current period and shows them.
    void ReopenPeriodViews();

    // ---- handlers (public for the scripted tests) ----
    void SetUserClick();
    void ActiveUserEdited();
    void ActiveUserEnter();
    void OperatorLabelClick();
    void BalanceCombinedDoubleClick();
    void OpenSelectedReport();
    void RecountErrorsClick();
    void CheckAllKinds(bool checked);
    void PasswordClick();
    void ShowAboutBox();
    void ExitButtonClick();
    /// A second start asked to see the program: restores and brings to the front the window the
    /// operator works in, a modal one (a start-up prompt among them) above the main window.
    void ActivateInstanceMessage();
    void SearchByName(const QString &text);
    void SearchById(const QString &text);

    // ---- widgets the tests reach ----
    QPushButton *button(MainButton which) const { return m_buttons.value(which); }
    QPushButton *comparisonButton() const { return m_btnComparison; }
    QPushButton *specialFunctionsButton() const { return m_btnSpecial; }
    QPushButton *mappingButton() const { return m_btnMapping; }
    QLineEdit *activeUserEdit() const { return m_activeUser; }
    QToolButton *setUserButton() const { return m_setUser; }
    QLabel *versionLabel() const { return m_lblVer; }
    QTabWidget *tabs() const { return m_pgMain; }
    QLabel *halfYearLabel() const { return m_lblHalfYear; }
    QCheckBox *kindBox(const QString &kind) const { return m_kindBoxes.value(kind); }
    QTableView *unitsGrid() const { return m_unitsGrid; }
    QTableView *reportGrid() const { return m_reportGrid; }
    QComboBox *unitSelector() const { return m_unitSelector; }
    int tabIndex(const QString &caption) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // layout (MainForm.cpp)
    void buildWindow();
    QWidget *buildTopStrip();
    QWidget *buildBottomStrip();
    QWidget *buildUnitsTab();
    QWidget *buildReportsTab();
    QWidget *buildRb3xTab();
    QWidget *buildDebtTab();
    QWidget *buildBalanceTab();
    QWidget *buildDispatchTab();
    QWidget *buildToolsTab();
    QWidget *buildManagementTab();
    QWidget *reportGridWithNote(QTableView **gridOut, bool dispatch);
    QPushButton *functionButton(MainButton which, const QString &caption, const QString &hint = {});
    QPushButton *plainButton(const QString &caption, const QString &hint = {});

    // start-up (MainFormStartup.cpp)
    void runStartupChain();
    void prepareFolders();
    void checkDatabaseVersion();
    void removeAbandonedDrafts();
    void firstPeriod();
    void logInAtStart();
    void moveToFirstReportingUnit();

    // showing the data (MainFormViews.cpp)
    void bindData();
    void syncPeriodSelectors();
    void syncUnitViews();
    void syncManagementTab();
    void onYearChosen(int index);
    void onPeriodChosen(int index);
    void onUnitChosen(int index);
    void onTabChanged(int index);
    void onUnitSelected();
    void onPeriodSwitched();
    void updateNotes();
    /// The first row of the units served whose TYP_Zq satisfies the test, read without moving; -1 if none.
    int unitRowWhere(const std::function<bool(const QString &kind)> &test) const;

    // functions (MainFormFunctions.cpp)
    void connectFunctions();
    /// Runs a function between the before and after steps of its button.
    void runFunction(bool note, const std::function<void()> &function, const std::function<void()> &after);
    void openKind(const QString &kind, int subtype);
    void applyButtonStates(const ButtonStates &states);
    bool hasAction(MainButton which) const;

    TAppException m_appException;
    QString m_databaseVersion;
    QDate m_databaseVersionDate;
    std::optional<QVariant> m_savedUnitPosition; // TMainForm.SavedUnitPosition: the noted unit's ID_Zq
    int m_operatorClicks = 0;
    int m_balanceDoubleClicks = 0;
    bool m_syncing = false;
    bool m_dataBound = false;

    QMap<MainButton, QPushButton *> m_buttons;
    QMap<QString, QCheckBox *> m_kindBoxes;
    QPushButton *m_btnComparison = nullptr;
    QPushButton *m_btnSpecial = nullptr;
    QPushButton *m_btnMapping = nullptr;
    QPushButton *m_btnHelp = nullptr;
    QPushButton *m_btnExit = nullptr;
    QToolButton *m_btnAbout = nullptr;
    QLabel *m_lblOperator = nullptr;
    QLineEdit *m_activeUser = nullptr;
    QToolButton *m_setUser = nullptr;
    QComboBox *m_lcRok = nullptr;
    QComboBox *m_lcOkres = nullptr;
    QLineEdit *m_edWojewodztwo = nullptr;
    QLineEdit *m_edPowiat = nullptr;
    QLineEdit *m_edGmina = nullptr;
    QLineEdit *m_edTypGminy = nullptr;
    QComboBox *m_unitSelector = nullptr;
    QLabel *m_lblVer = nullptr;
    QTabWidget *m_pgMain = nullptr;
    QWidget *m_tabBalance = nullptr;
    QLabel *m_lblHalfYear = nullptr;
    QGroupBox *m_grpBalanceCombined = nullptr;
    QLineEdit *m_searchName = nullptr;
    QLineEdit *m_searchId = nullptr;
    QTableView *m_unitsGrid = nullptr;
    QTableView *m_reportGrid = nullptr; // the grid of "Sprawozdania"
    QList<QTableView *> m_reportGrids;
    QList<QPlainTextEdit *> m_notes;
    QHash<QString, QLineEdit *> m_addressFields;
    QPlainTextEdit *m_addressNote = nullptr;
    MemTableModel *m_unitsModel = nullptr;
    MemTableModel *m_reportModel = nullptr;
    MemTableModel *m_dispatchModel = nullptr;
};

} // namespace pellar
