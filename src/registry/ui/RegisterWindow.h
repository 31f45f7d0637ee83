#pragma once

// "Zarządzanie Jednostkami": the register window over TdtmZarzadzZq.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace pellar {

class MemTableModel;

class TfrmZarzadzZq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmZarzadzZq(QWidget *parent = nullptr);

    QTableView *grid = nullptr;
    QPushButton *btnDodajJednostke = nullptr;
    QPushButton *btnUsunJednostke = nullptr;
    QPushButton *btnZmienDaneJednostki = nullptr;
    QPushButton *btnWpisPoprawkowy = nullptr;
    QPushButton *btnLikwidacja = nullptr;
    QPushButton *btnWykazZq = nullptr;
    QPushButton *btnZamknij = nullptr;
    bool changed() const { return m_changed; }

protected:
    /// However the window closes ("Zamknij", Esc, its title bar), the units changed reach the
    /// periods' lists of units served.
    void done(int result) override;

private:
    void runWizard(int mode);
    void showCurrent();

    MemTableModel *m_model = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_ident = nullptr;
    QLabel *m_dates = nullptr;
    QLabel *m_regon = nullptr;
    QCheckBox *m_ed = nullptr;
    bool m_changed = false;
};

/// The register window; true unless it was closed in another way than "&Zamknij".
bool OpenUnitRegister(QWidget *parent = nullptr);
/// The unit list preview (the register module must be held: reached from the register window).
void PrintUnitList(QWidget *parent = nullptr);

} // namespace pellar
