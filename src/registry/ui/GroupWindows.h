#pragma once

// "Zarządzanie grupami" (the group manager) and "Grupa jednostek" (the group wizard) over
// TdtmZarzGrpZq and GroupWizard.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace pellar {

class DateEdit;
class GroupWizard;
class MemTable;
class MemTableModel;
class TWizardNotebook;

class TfrmZarzGrpZq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmZarzGrpZq(QWidget *parent = nullptr);

    QTableView *gridGrupy = nullptr;
    QTableView *gridJednostki = nullptr;
    QPushButton *btnDodajGrupe = nullptr;
    QPushButton *btnZmienDane = nullptr;
    QPushButton *btnJednostki = nullptr;
    QPushButton *btnUsunGrupe = nullptr;
    QPushButton *btnWykaz = nullptr;
    QPushButton *btnZamknij = nullptr;
    QLabel *pnlDesigner = nullptr; // the hidden spot whose double clicks open the list's designer
    bool changed() const { return m_changed; }
    /// The third and every later double click on the hidden spot opens the list's designer.
    void designerSpotDoubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runWizard(int mode);
    void closeWithRebuild();
    void syncGrids();

    MemTableModel *m_groupsModel = nullptr;
    MemTableModel *m_membersModel = nullptr;
    bool m_changed = false;
    int m_designerClicks = 0;
};

class TfrmWizAddGrpZq : public QDialog
{
    Q_OBJECT
public:
    TfrmWizAddGrpZq(GroupWizard &wizard, QWidget *parent = nullptr);

    QLineEdit *edtId = nullptr;
    QLineEdit *edtName = nullptr;
    QPlainTextEdit *edtAddressee = nullptr;
    DateEdit *dpocz = nullptr;
    DateEdit *dkon = nullptr;
    QTableView *gridAvailable = nullptr;
    QTableView *gridChosen = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnCancel = nullptr;
    TWizardNotebook *Wizard = nullptr;

    void reject() override;

private:
    void loadRow();
    void storeRow();
    void identifierLeft();

    GroupWizard &m_wizard;
    QString m_idOnEntry;
};

/// The manager; true unless it was closed in another way than "&Zamknij".
bool OpenGroupManager(QWidget *parent = nullptr);
/// The wizard in a mode (0 new group, 1 change its data, 2 its members); true when finished.
bool OpenGroupWizard(int mode, QWidget *parent = nullptr);
/// The group list preview; with designer the template editor instead.
void ShowGroupList(QWidget *parent = nullptr, bool designer = false);

} // namespace pellar
