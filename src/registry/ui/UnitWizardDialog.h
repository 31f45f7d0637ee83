#pragma once

// "Informacje o jednostce": the unit wizard's window over UnitWizard (registry/UnitWizard.h).

#include "registry/UnitWizard.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace pellar {

class DateEdit;
class TWizardNotebook;

class TfrmWizDodajZq : public QDialog
{
    Q_OBJECT
public:
    TfrmWizDodajZq(UnitWizard &wizard, QWidget *parent = nullptr);

    /// The edit of a ZqDOP column ("URZAD", "REGON"...); nullptr for none.
    QLineEdit *edit(const QString &field) const { return m_edits.value(field); }
    DateEdit *dpocz = nullptr;
    DateEdit *dkon = nullptr;
    QComboBox *lcRodzJedn = nullptr; ///< "Rodzaj jednostki"
    QCheckBox *cbEdycja = nullptr;
    QCheckBox *cbBilans = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnCancel = nullptr;
    TWizardNotebook *Wizard = nullptr;

    void reject() override;

private:
    QLineEdit *addEdit(QFormLayout *form, const QString &caption, const QString &field, int maxLength);
    void loadRow();
    void storeRow();
    void focusRefusedField();

    UnitWizard &m_wizard;
    QHash<QString, QLineEdit *> m_edits;
};

/// Runs the wizard in a mode (0 add, 1 correct, 2 transform, 3 liquidate); true when finished.
bool OpenUnitWizard(int mode, QWidget *parent = nullptr);

} // namespace pellar
