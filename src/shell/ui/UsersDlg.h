#pragma once

// The users dialog: operators and their rights, kept by an administrator.

#include "shell/UserRights.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace pellar {

class TUsersDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TUsersDlg(QWidget *parent = nullptr);
    ~TUsersDlg() override;

    enum class Mode { Browse, Insert, Edit };
    Mode mode() const { return m_mode; }

    void InsertClick();
    void EditClick();
    /// Saves the operator being entered or edited; false when refused (the row stays in editing).
    bool PostClick();
    void CancelClick();
    void DeleteClick();
    void PasswordClick();
    /// Toggles the right in the given row of the rights grid.
    void ToggleRight(int row);
    /// "&Zamknij": a pending edit is saved, a new operator without identifier dropped.
    void CloseClick();
    /// Esc closes as "&Zamknij" does: what is being entered is not dropped without a word.
    void reject() override;

    void selectUser(const QString &userId);
    QString selectedUser() const;
    /// The selected operator as the dialog read him.
    UserRow selectedRow() const;

    /// Moves on the list of operators, as both moving navigators do.
    enum class Move { First, Prior, Next, Last };
    void MoveClick(Move move);
    /// The buttons of a moving navigator (0: under the operator's data, 1: at the bottom), in
    /// the order first, prior, next, last.
    QList<QToolButton *> moveButtons(int navigator) const { return m_movers.value(navigator); }

    QTableWidget *grUsers, *grRights;
    QLineEdit *edImie, *edNazwisko, *edUserId, *edPosition;
    QPushButton *btnInsert, *btnDelete, *btnEdit, *btnPost, *btnCancel, *btnPassword;

private:
    void loadUsers(const QString &select = {});
    void showSelected();
    void loadRights();
    void setMode(Mode mode);
    UserRow editedRow() const;
    QWidget *makeMover(QWidget *parent, const QString &name);

    std::unique_ptr<TdtmUser> m_data;
    QList<UserRow> m_users;
    QList<RightRow> m_rights;
    Mode m_mode = Mode::Browse;
    QComboBox *m_group;
    QGroupBox *m_rightsBox;
    QList<QList<QToolButton *>> m_movers;
};

/// Opens the users dialog modally on the main database; writable for an administrator only.
void ShowUsersDialog();

} // namespace pellar
