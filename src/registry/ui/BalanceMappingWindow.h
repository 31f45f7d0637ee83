#pragma once

// "Mapowanie pozycji bilansu": units' balance positions beside the consolidated ones, the pairs
// assigned between them, their printout; over TdtmBilMapZq.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace pellar {

class MemTableModel;
class PositionGridModel;

class TfrmBilMapZq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBilMapZq(QWidget *parent = nullptr);

    QLabel *lblRok = nullptr;
    QTabWidget *pages = nullptr;
    QTableView *GridPozZq = nullptr;
    QTableView *GridPozSkons = nullptr;
    QTableView *GridMap = nullptr;
    QCheckBox *cbScrollZq = nullptr;
    QCheckBox *cbScrollSkons = nullptr;
    QPushButton *btnPrzypisz = nullptr;
    QPushButton *btnUsun = nullptr;
    QPushButton *btnUsunMap = nullptr;
    QPushButton *btnDrukuj = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAnuluj = nullptr;
    QPushButton *btnDaneZBazy = nullptr;
    QPushButton *btnPobierzAktualne = nullptr;

    void reject() override; // "Anuluj" and the close button

private:
    void track();

    PositionGridModel *m_unitModel = nullptr;
    PositionGridModel *m_consolidatedModel = nullptr;
    MemTableModel *m_mapModel = nullptr;
    QSet<int> m_highlightUnit, m_highlightConsolidated;
};

/// The main window's "Mapowanie": shows the window; OK saves. True when it was saved.
bool OpenBalanceMapping();

} // namespace pellar
