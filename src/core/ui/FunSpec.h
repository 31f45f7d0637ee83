#pragma once

// The window "Funkcje dodatkowe": the special functions of "specjalneZq.pas" valid for the
// current period and unit type, and the button that runs the selected one. The list and the run
// belong to the validation module; the window only shows them.

#include <QDialog>

class QPushButton;
class QTableView;

namespace pellar {

class MemTableModel;
class TDataModule1Zq;

class TfrmFunSpec : public QDialog
{
    Q_OBJECT
public:
    /// The grid shows the module's list rxqrBledyFunSpec; the module must outlive the window.
    explicit TfrmFunSpec(TDataModule1Zq &module, QWidget *parent = nullptr);

    QTableView *Grid() const { return m_grid; }
    QPushButton *RunButton() const { return m_run; }

    /// Runs the function of the selected row when the script is in the program folder.
    void RunBtnClick();

private:
    TDataModule1Zq &m_module;
    MemTableModel *m_model;
    QTableView *m_grid;
    QPushButton *m_run;
};

/// Opens the window modally over the validation module's list. True when it returns normally;
/// false only when the validation module could not be acquired (that has been reported).
bool OpenSpecialFunctions();

} // namespace pellar
