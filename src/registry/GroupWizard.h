#pragma once

// The group wizard's behaviour without its window ("Grupa jednostek"): the group row for one of
// three modes, the identifier check, the check of the basic page, the members page and the finish.
// The window (ui/GroupWizardDialog.h) binds its edits to row().

#include <QString>
#include <QVariantMap>

namespace pellar {

class TdtmZarzGrpZq;

inline const QString kNoFreeGroupIdentifier =
    QStringLiteral("Nie można dodać nowej grupy jednostek. Brak wolnych \"identyfikatorów grup\".");

class GroupWizard
{
public:
    enum Mode
    {
        NewGroup = 0,
        ChangeGroup = 1,
        MembersOnly = 2,
    };

    GroupWizard(TdtmZarzGrpZq &groups, int mode);

    int mode() const { return m_mode; }
    /// Mode 0 stores a new group row (not yet completed); modes 1 and 2 take the selected group;
    /// mode 2 also opens the members. False when the wizard must not open (reported in mode 0).
    bool Prepare();
    QVariantMap &row() { return m_row; }
    bool identifierEditable() const { return m_mode == NewGroup; }
    int startPage() const { return m_mode == MembersOnly ? 1 : 0; }

    /// A typed identifier: stored under the new key when valid; otherwise an error box and false
    /// (the window puts the former text back).
    bool ChangeIdentifier(const QString &text);
    /// The basic page's checks, each failure an error box.
    bool ValidateGroupPage();
    /// The column the last refusal of the basic page was about ("URZAD", "UWAGI"), or empty.
    const QString &refusedField() const { return m_refusedField; }
    /// Arriving at the members page: the row is completed (EDYCJA "T") and stored, the lists open.
    bool EnterMembersPage();
    /// Saves the members (and the name into the periods in mode 1); closes the lists.
    bool Finish();
    /// Mode 0 deletes the appended row while it is still as this wizard left it; the lists close.
    /// Members saved earlier stay.
    void Cancel();

private:
    void RenameInPeriods();

    TdtmZarzGrpZq &m_groups;
    int m_mode;
    QVariantMap m_row;
    QVariantMap m_read; // the group row as stored when this wizard last read or wrote it
    int m_keyId = 0;
    int m_keyHistoria = 0;
    bool m_finished = false;
    bool m_prepared = false;
    bool m_renamed = false; // a new name of the group was stored by this wizard
    QString m_refusedField;
};

} // namespace pellar
