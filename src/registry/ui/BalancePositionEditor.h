#pragma once

// "Edycja pozycji bilansu": the year's asset and liability positions over TdtmBilPozZq. Changes
// stay in memory until "Zamknij" is answered Yes; then they are written at once.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace pellar {

class DateEdit;
class TMoveNavigator;
class MemTable;
class PositionGridModel;

class TfrmBilPozZq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBilPozZq(QWidget *parent = nullptr);

    QLabel *lblRok = nullptr;
    QLabel *lblPozycje = nullptr;
    QLabel *lblButtonsHint = nullptr; ///< why the position buttons may be grey
    QCheckBox *CheckBoxWszystkie = nullptr;
    QComboBox *lcJednostka = nullptr;
    TMoveNavigator *dbnJednostki = nullptr; ///< moves through the units and reads them anew
    QGroupBox *rgPozycje = nullptr;
    QRadioButton *rbWszystkie = nullptr;
    QRadioButton *rbWspolne = nullptr;
    QTabWidget *pcPozycje = nullptr;
    QTableView *GridAktywa = nullptr;
    QTableView *GridPasywa = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRem = nullptr;
    QPushButton *btnUp = nullptr;
    QPushButton *btnDown = nullptr;
    QPushButton *btnZmien = nullptr;
    QPushButton *BitBtnZBazy = nullptr;
    QPushButton *BitBtnJakWSlow = nullptr;
    QPushButton *BitBtnAktualne = nullptr;
    QPushButton *BitBtnAnuluj = nullptr;

    /// True once "Zamknij" wrote the changes.
    bool written() const { return m_written; }
    /// The page's controls follow the current position of the active view.
    void UpdatePositionControls();
    void ApplyUnitSelection();
    MemTable &activeView();
    QTableView *activeGrid() const;

    void reject() override; // the window's close button: as "Zamknij"

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Page
    {
        QTableView *grid = nullptr;
        PositionGridModel *model = nullptr;
        QLineEdit *name = nullptr;
        DateEdit *from = nullptr;
        DateEdit *to = nullptr;
        QLineEdit *parent = nullptr;
    };
    QWidget *buildPage(Page &page, MemTable &view);
    Page &activePage();
    void showRow(Page &page);
    void refreshGrids();
    void fillUnits();
    void onAdd();
    void onRemove();
    void onChangeParent();
    void onClose();
    void takeName(Page &page);

    Page m_pages[2];
    bool m_written = false;
    bool m_updating = false;
};

/// Picks a new parent over the given view ("Wybierz pozycję"); the key to use, or -1.
int ChooseParentPosition(MemTable &view, QWidget *parent);

/// The main window's "Pozycje bilansu": synchronises with the dictionary and shows the editor.
/// True when the changes were written.
bool OpenBalancePositionEditor(const QString &kind);

} // namespace pellar
