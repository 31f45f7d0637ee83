/*
 * Declares the dialogs that edit budget classification data held in a TdtmKlasyFb module. Both
 * dialogs keep the module by reference, so it must outlive them. TFrmKlasyfB is a tabbed editor
 * whose chapter and paragraph pages share one EditPage set of controls each, kept in an array
 * indexed by KlasTable; the division and group pages have their own grids and buttons. add, edit,
 * accept, cancel and remove each take the KlasTable that picks the page to act on. TfrmWizGrpPar
 * is a wizard over the same module whose mode selects what it edits, and the two free functions
 * open either window.
 */
#pragma once

// "Klasyfikacja budżetowa": the classification editor over TdtmKlasyFb, and the paragraph-group
// wizard "Edycja danych grupy paragrafów".

#include "registry/dmKlasyFb.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace pellar {

class DateEdit;
class MemTableModel;
class TWizardNotebook;

// The module passed in is kept by reference and returned by module(). m_operation, read through
// operationInProgress(), starts false.
class TFrmKlasyfB : public QDialog
{
    Q_OBJECT
public:
    TFrmKlasyfB(TdtmKlasyFb &module, QWidget *parent = nullptr);

    // Values count from 0 in the listed order, PageDivisions 0 through PageGroups 6, while m_page
    // and pageChanged's index are plain ints.
    enum Page
    {
        PageDivisions,
        PageChapters,
        PageIncome,
        PageExpenditure,
        PageFourthW,
        PageFourthD,
        PageGroups
    };

    // The controls of a chapter or paragraph page.
    struct EditPage
    {
        QTableView *grid = nullptr;
        QLineEdit *code = nullptr;
        QLineEdit *name = nullptr;
        QPlainTextEdit *remarks = nullptr;
        DateEdit *from = nullptr;
        DateEdit *to = nullptr;
        QSpinBox *yearFrom = nullptr;
        QSpinBox *yearTo = nullptr;
        QComboBox *quarterFrom = nullptr;
        QComboBox *quarterTo = nullptr;
        // Six check boxes, all null at first through the empty brace initializer.
        QCheckBox *flags[6] = {};
        QComboBox *group = nullptr; // expenditure only
        QPushButton *btnAdd = nullptr;
        QPushButton *btnEdit = nullptr;
        QPushButton *btnDelete = nullptr;
        QPushButton *btnAccept = nullptr;
        QPushButton *btnCancel = nullptr;
    };
    // Indexes m_pages directly with no range check, so int(t) must lie in 0..2; the returned
    // reference stays valid for the dialog's life.
    EditPage &page(KlasTable t) { return m_pages[int(t)]; }

    QTabWidget *pgKlasyfikacja = nullptr;
    QTableView *gridDzialy = nullptr;
    QTableView *gridGrupy = nullptr;
    QTableView *gridGrupyParagrafy = nullptr;
    QPushButton *btnNowaGrupa = nullptr;
    QPushButton *btnZmienGrupe = nullptr;
    QPushButton *btnUsunGrupe = nullptr;
    QPushButton *btnParagrafyGrupy = nullptr;
    QPushButton *btnPriorDzial = nullptr;
    QPushButton *btnNextDzial = nullptr;
    QLabel *lblHint = nullptr;
    QLabel *lblZakresDat = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnZamknij = nullptr;
    bool operationInProgress() const { return m_operation; }
    TdtmKlasyFb &module() { return m_module; }

    void done(int result) override;
    /// The notice's double click: the exact dates become writable.
    void unlockDateFields();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildEditPage(KlasTable t);
    QWidget *buildDivisionsPage();
    QWidget *buildGroupsPage();
    void add(KlasTable t);
    void edit(KlasTable t);
    void accept(KlasTable t);
    void cancel(KlasTable t);
    void remove(KlasTable t);
    void setEditing(KlasTable t, bool editing, bool inserting);
    void showRow(KlasTable t);
    void storeRow(KlasTable t);
    void periodLeft(KlasTable t, bool from);
    void pageChanged(int index);
    void bindGroupParagraphs();
    void runGroupWizard(int mode);
    void showDivision();

    TdtmKlasyFb &m_module;
    // One set of controls per KlasTable value, reached through page().
    EditPage m_pages[3];
    // Two models, both null until assigned.
    MemTableModel *m_groupParagraphModels[2] = {};
    QLabel *m_divisionCode = nullptr;
    QLabel *m_divisionName = nullptr;
    QLabel *m_divisionFields = nullptr;
    bool m_operation = false;
    bool m_shown = false;
    int m_page = 0;
};

// Takes the module by reference and keeps the mode given at construction in m_mode.
class TfrmWizGrpPar : public QDialog
{
    Q_OBJECT
public:
    TfrmWizGrpPar(TdtmKlasyFb &module, int mode, QWidget *parent = nullptr);
    ~TfrmWizGrpPar() override;

    QLineEdit *edtNazwa = nullptr;
    QComboBox *cbTyp = nullptr;
    QPlainTextEdit *edtOpis = nullptr;
    QTableView *gridMemPar = nullptr;
    QTableView *gridMemParAll = nullptr;
    QPushButton *btnDodaj = nullptr;
    QPushButton *btnUsun = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnCancel = nullptr;
    TWizardNotebook *Wizard = nullptr;

    void reject() override;

private:
    bool leaveFirstPage();

    TdtmKlasyFb &m_module;
    int m_mode;
};

/// The editor window with its module; the main window reloads nothing afterwards.
void OpenClassificationEditor(QWidget *parent = nullptr);
/// The wizard in a mode (0 new group, 1 change of a group, 3 paragraphs of a group only).
bool OpenParagraphGroupWizard(TdtmKlasyFb &module, int mode, QWidget *parent = nullptr);

} // namespace pellar
