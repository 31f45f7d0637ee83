/*
 * Runs the administrator's users dialog: a grid of operators, four fields for the selected one,
 * that operator's rights in a second grid, and two navigators that move along the list. A TdtmUser
 * on the main database supplies every row. loadUsers refills m_users and the grid, showSelected
 * copies the current row into the fields and reloads the rights, and setMode enables the controls
 * for the current mode and selection. Insert and Edit leave Browse and lock the list. PostClick
 * and CancelClick return to Browse by reading the list anew, and closing or Esc goes through
 * CloseClick, which saves a pending edit first. Each action catches a DatabaseError and shows it
 * to the operator.
 */
#include "shell/ui/UsersDlg.h"

#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "shell/ui/HelpWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellar {

namespace {

const QString kHelpTopic = QStringLiteral("3.3 Dodawanie użytkowników i ustawianie uprawnień");
// Glyphs for the first column of the rights grid: a granted right and one not granted.
const QString kTicked = QStringLiteral("☑");
const QString kUnticked = QStringLiteral("☐");

// A grid of whole rows with one selected at a time and no cell editing, so a right changes only
// through a double click.
QTableWidget *makeGrid(QWidget *parent, const QStringList &columns, const QString &name)
{
    auto *grid = new QTableWidget(0, int(columns.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(columns);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QPushButton *makeButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// m_data exists before any widget reads from it. A DatabaseError thrown here leaves the
// constructor and is caught in ShowUsersDialog.
TUsersDlg::TUsersDlg(QWidget *parent) : QDialog(parent), m_data(std::make_unique<TdtmUser>(mainDatabase()))
{
    setObjectName(QStringLiteral("UsersDlg"));
    setWindowTitle(QStringLiteral("Użytkownicy ..."));
    // With only the title hint customised, the title bar has no close button, so the dialog is
    // left through "&Zamknij" or Esc, both handled by CloseClick.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    auto *tab = new QWidget;
    tabs->addTab(tab, QStringLiteral("Użytkownicy"));
    layout->addWidget(tabs);

    auto *tabLayout = new QHBoxLayout(tab);
    auto *left = new QVBoxLayout;
    grUsers = makeGrid(tab, {QStringLiteral("Identyfikator"), QStringLiteral("Imię"), QStringLiteral("Nazwisko")},
                       QStringLiteral("grUsers"));
    grUsers->setToolTip(QStringLiteral("lista osób zarejestrowanych w systemie"));
    left->addWidget(grUsers, 1);
    auto *form = new QFormLayout;
    edImie = new QLineEdit(tab);
    edImie->setMaxLength(15);
    edNazwisko = new QLineEdit(tab);
    edNazwisko->setMaxLength(20);
    edUserId = new QLineEdit(tab);
    edUserId->setObjectName(QStringLiteral("edUserId"));
    // At most 4 characters, as the log-in prompt accepts.
    edUserId->setMaxLength(4);
    edPosition = new QLineEdit(tab);
    edPosition->setMaxLength(20);
    form->addRow(QStringLiteral("Imię"), edImie);
    form->addRow(QStringLiteral("Nazwisko"), edNazwisko);
    form->addRow(QStringLiteral("Identyfikator"), edUserId);
    form->addRow(QStringLiteral("Stanowisko"), edPosition);
    left->addLayout(form);
    // textEdited fires on typing only, so the setText below does not call this again. Typing "adm"
    // shows "ADM".
    connect(edUserId, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper())
            edUserId->setText(t.toUpper());
    });
    // Enter moves on; from the position it goes back to the identifier.
    connect(edImie, &QLineEdit::returnPressed, edNazwisko, qOverload<>(&QWidget::setFocus));
    connect(edNazwisko, &QLineEdit::returnPressed, edUserId, qOverload<>(&QWidget::setFocus));
    connect(edUserId, &QLineEdit::returnPressed, edPosition, qOverload<>(&QWidget::setFocus));
    connect(edPosition, &QLineEdit::returnPressed, edUserId, qOverload<>(&QWidget::setFocus));

    auto *navigator = new QHBoxLayout;
    navigator->addWidget(makeMover(tab, QStringLiteral("nvUsersMove")));
    btnInsert = makeButton(QStringLiteral("Dodaj"), QStringLiteral("btnInsert"), tab);
    btnDelete = makeButton(QStringLiteral("Usuń"), QStringLiteral("btnDelete"), tab);
    btnEdit = makeButton(QStringLiteral("Edytuj"), QStringLiteral("btnEdit"), tab);
    btnPost = makeButton(QStringLiteral("Zapisz"), QStringLiteral("btnPost"), tab);
    btnCancel = makeButton(QStringLiteral("Anuluj"), QStringLiteral("btnCancel"), tab);
    btnPassword = makeButton(QStringLiteral("Hasło ..."), QStringLiteral("btnPassword"), tab);
    for (QPushButton *b : {btnInsert, btnDelete, btnEdit, btnPost, btnCancel, btnPassword})
        navigator->addWidget(b);
    left->addLayout(navigator);
    tabLayout->addLayout(left, 1);

    m_rightsBox = new QGroupBox(QStringLiteral("Prawa dostępu"), tab);
    auto *rightsLayout = new QVBoxLayout(m_rightsBox);
    m_group = new QComboBox(m_rightsBox);
    // The group list stays hidden, so the rights shown belong to its current entry, which is the
    // first unless code changes it.
    m_group->addItems({kRightsGroup, QStringLiteral("Wom")});
    m_group->hide();
    grRights = makeGrid(m_rightsBox, {QStringLiteral("?"), QStringLiteral("Opcja")}, QStringLiteral("grRights"));
    grRights->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    rightsLayout->addWidget(m_group);
    rightsLayout->addWidget(grRights);
    tabLayout->addWidget(m_rightsBox, 1);

    auto *bottom = new QHBoxLayout;
    auto *help = makeButton(QStringLiteral("Pomoc"), QStringLiteral("btnHelp"), this);
    auto *close = makeButton(QStringLiteral("&Zamknij"), QStringLiteral("btnClose"), this);
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(makeMover(this, QStringLiteral("nvUsersBottom")));
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(btnInsert, &QPushButton::clicked, this, &TUsersDlg::InsertClick);
    connect(btnEdit, &QPushButton::clicked, this, &TUsersDlg::EditClick);
    connect(btnPost, &QPushButton::clicked, this, &TUsersDlg::PostClick);
    connect(btnCancel, &QPushButton::clicked, this, &TUsersDlg::CancelClick);
    connect(btnDelete, &QPushButton::clicked, this, &TUsersDlg::DeleteClick);
    connect(btnPassword, &QPushButton::clicked, this, &TUsersDlg::PasswordClick);
    // A double click on either cell of a row toggles that row's right.
    connect(grRights, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ToggleRight(row); });
    // Rows selected by the navigators or by selectUser refresh the fields here. loadUsers blocks
    // these signals and calls showSelected itself.
    connect(grUsers, &QTableWidget::currentCellChanged, this, [this] {
        if (m_mode == Mode::Browse)
            showSelected();
    });
    connect(m_group, &QComboBox::currentIndexChanged, this, [this] { loadRights(); });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic, true); });
    connect(close, &QPushButton::clicked, this, &TUsersDlg::CloseClick);

    // setMode comes last because it reads the selected row and the list size to enable buttons.
    m_group->setCurrentIndex(0);
    loadUsers();
    setMode(Mode::Browse);
    resize(760, 460);
}

TUsersDlg::~TUsersDlg() = default;

// Four tool buttons, each lambda holding its own Move. Lists are appended to m_movers in creation
// order, so index 0 is the navigator under the fields and 1 the bottom one. setMode relies on the
// order first, prior, next, last.
QWidget *TUsersDlg::makeMover(QWidget *parent, const QString &name)
{
    auto *navigator = new QWidget(parent);
    navigator->setObjectName(name);
    auto *row = new QHBoxLayout(navigator);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    const struct
    {
        const char *text;
        const char *hint;
        Move move;
    } buttons[] = {
        {"|◀", "Pierwszy użytkownik", Move::First},
        {"◀", "Poprzedni użytkownik", Move::Prior},
        {"▶", "Następny użytkownik", Move::Next},
        {"▶|", "Ostatni użytkownik", Move::Last},
    };
    QList<QToolButton *> list;
    for (const auto &b : buttons) {
        auto *button = new QToolButton(navigator);
        button->setText(QString::fromUtf8(b.text));
        button->setToolTip(QString::fromUtf8(b.hint));
        const Move move = b.move;
        connect(button, &QToolButton::clicked, this, [this, move] { MoveClick(move); });
        row->addWidget(button);
        list << button;
    }
    m_movers << list;
    return navigator;
}

void TUsersDlg::MoveClick(Move move)
{
    // A new or edited operator is saved or cancelled first, as the list is then locked.
    if (m_mode != Mode::Browse || m_users.isEmpty())
        return;
    // With 5 users on row 0, Prior gives max(0, -1) = 0 and nothing changes, while Next gives row
    // 1. With no row selected (-1), Next and Prior both give row 0.
    const int last = int(m_users.size()) - 1;
    const int current = grUsers->currentRow();
    int row = current;
    switch (move) {
    case Move::First: row = 0; break;
    case Move::Prior: row = qMax(0, current - 1); break;
    case Move::Next: row = qMin(last, current + 1); break;
    case Move::Last: row = last; break;
    }
    // Setting the cell fires currentCellChanged, which refreshes the fields because the mode is
    // Browse.
    if (row != current)
        grUsers->setCurrentCell(row, 0);
}

// The blocker lasts to the end of the method, so rebuilding the rows and setting the current cell
// do not fire showSelected for each change. It runs once at the end instead. The row whose
// identifier equals `select` is chosen, otherwise row 0, or -1 for an empty list.
void TUsersDlg::loadUsers(const QString &select)
{
    m_users = m_data->users();
    const QSignalBlocker block(grUsers);
    grUsers->setRowCount(int(m_users.size()));
    int current = m_users.isEmpty() ? -1 : 0;
    for (int r = 0; r < m_users.size(); ++r) {
        const UserRow &u = m_users.at(r);
        grUsers->setItem(r, 0, new QTableWidgetItem(u.UserID));
        grUsers->setItem(r, 1, new QTableWidgetItem(u.Imie));
        grUsers->setItem(r, 2, new QTableWidgetItem(u.Nazwisko));
        if (u.UserID == select)
            current = r;
    }
    grUsers->setCurrentCell(current, 0);
    showSelected();
}

QString TUsersDlg::selectedUser() const
{
    return selectedRow().UserID;
}

// A copy of the row as last read. It is a default UserRow when nothing is selected, which makes
// selectedUser empty.
UserRow TUsersDlg::selectedRow() const
{
    const int row = grUsers->currentRow();
    return row >= 0 && row < m_users.size() ? m_users.at(row) : UserRow();
}

// An identifier not in the list leaves the selection as it is. In Browse the signal at
// construction refreshes the fields.
void TUsersDlg::selectUser(const QString &userId)
{
    for (int r = 0; r < m_users.size(); ++r) {
        if (m_users.at(r).UserID == userId)
            grUsers->setCurrentCell(r, 0);
    }
}

// Blank fields when no row is current. setMode(m_mode) keeps the mode and only brings the enabled
// buttons up to date for the new selection.
void TUsersDlg::showSelected()
{
    const int row = grUsers->currentRow();
    const UserRow u = row >= 0 && row < m_users.size() ? m_users.at(row) : UserRow();
    edImie->setText(u.Imie);
    edNazwisko->setText(u.Nazwisko);
    edUserId->setText(u.UserID);
    edPosition->setText(u.Position);
    loadRights();
    setMode(m_mode);
}

void TUsersDlg::loadRights()
{
    const QString user = selectedUser();
    // With no operator selected the grid is emptied without asking the database.
    m_rights = user.isEmpty() ? QList<RightRow>() : m_data->rights(user, m_group->currentText());
    grRights->setRowCount(int(m_rights.size()));
    for (int r = 0; r < m_rights.size(); ++r) {
        grRights->setItem(r, 0, new QTableWidgetItem(m_rights.at(r).granted() ? kTicked : kUnticked));
        grRights->setItem(r, 1, new QTableWidgetItem(m_rights.at(r).Opcja));
    }
    // The option names show whole.
    int names = 0;
    for (const RightRow &right : std::as_const(m_rights))
        names = qMax(names, grRights->fontMetrics().horizontalAdvance(right.Opcja));
    if (names > 0) {
        grRights->resizeColumnToContents(0);
        // The minimum width only grows, so it never shrinks for an operator with shorter option
        // names. Example: column 0 at 30 px, longest name 200 px, frame 1 px, scroll bar 16 px
        // gives 30 + 200 + 2 + 16 + 24 = 272 px.
        grRights->setMinimumWidth(qMax(grRights->minimumWidth(),
                                       grRights->columnWidth(0) + names + 2 * grRights->frameWidth() +
                                           grRights->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24));
    }
}

void TUsersDlg::setMode(Mode mode)
{
    m_mode = mode;
    const bool writable = m_data->isWritable();
    const bool browsing = mode == Mode::Browse;
    // True when the selected operator is the one logged in.
    const bool self = selectedUser() == ActiveUserId();
    for (QLineEdit *e : {edImie, edNazwisko, edPosition})
        e->setReadOnly(browsing);
    // The active operator never changes his own identifier.
    edUserId->setReadOnly(browsing || (mode == Mode::Edit && self));
    // The list cannot change selection while an operator is entered or edited.
    grUsers->setEnabled(browsing);
    // A new operator has no stored rights yet.
    m_rightsBox->setEnabled(mode != Mode::Insert);
    btnInsert->setEnabled(writable && browsing);
    btnEdit->setEnabled(writable && browsing && !selectedUser().isEmpty());
    btnDelete->setEnabled(writable && browsing && !selectedUser().isEmpty());
    btnPost->setEnabled(!browsing);
    btnCancel->setEnabled(!browsing);
    btnPassword->setEnabled(writable && browsing && !selectedUser().isEmpty());
    const int row = grUsers->currentRow();
    const int last = int(m_users.size()) - 1;
    for (const QList<QToolButton *> &movers : std::as_const(m_movers)) {
        // With 3 users on row 2 (last = 2), first and prior are enabled, next and last disabled.
        // With row -1 all four are disabled.
        movers.at(0)->setEnabled(browsing && row > 0);
        movers.at(1)->setEnabled(browsing && row > 0);
        movers.at(2)->setEnabled(browsing && row >= 0 && row < last);
        movers.at(3)->setEnabled(browsing && row >= 0 && row < last);
    }
}

UserRow TUsersDlg::editedRow() const
{
    UserRow row;
    // Surrounding spaces are dropped and the identifier is raised to upper case: " adm " becomes
    // "ADM". The other fields are taken as typed.
    row.UserID = edUserId->text().trimmed().toUpper();
    row.Imie = edImie->text();
    row.Nazwisko = edNazwisko->text();
    row.Position = edPosition->text();
    return row;
}

void TUsersDlg::InsertClick()
{
    if (!m_data->isWritable())
        return;
    for (QLineEdit *e : {edImie, edNazwisko, edUserId, edPosition})
        e->clear();
    // The rights grid is emptied because a new operator has none.
    grRights->setRowCount(0);
    setMode(Mode::Insert);
    edUserId->setFocus();
}

void TUsersDlg::EditClick()
{
    if (!m_data->isWritable() || selectedUser().isEmpty())
        return;
    setMode(Mode::Edit);
    // When editing himself the active operator's identifier is read-only, so the cursor starts on
    // the first name.
    if (edUserId->isReadOnly())
        edImie->setFocus();
    else
        edUserId->setFocus();
}

bool TUsersDlg::PostClick()
{
    // True in Browse, so CloseClick may call this whenever a save is pending.
    if (m_mode == Mode::Browse)
        return true;
    const UserRow row = editedRow();
    bool saved = false;
    try {
        // An edit passes the row as read together with the new values. A database error is shown
        // and leaves saved false.
        saved = m_mode == Mode::Insert ? m_data->insertUser(row) : m_data->updateUser(selectedRow(), row);
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("users.saveFailed"));
    }
    if (!saved) {
        if (m_data->showStored()) {
            // Another workstation was first: the dialog shows what is stored now.
            m_mode = Mode::Browse;
            // The mode is set beforehand so that setMode, reached through showSelected, enables
            // the browsing controls.
            loadUsers(selectedUser());
            return false;
        }
        const QString field = m_data->refusedField();
        // A field name other than the three listed, if not empty, puts the cursor on the
        // identifier. An empty name leaves focus alone. In both cases the dialog stays in editing.
        QLineEdit *edit = field == QLatin1String("IMIE")        ? edImie
                          : field == QLatin1String("NAZWISKO")  ? edNazwisko
                          : field == QLatin1String("POSITION_") ? edPosition
                                                                : edUserId;
        if (!field.isEmpty())
            edit->setFocus();
        return false;
    }
    // Browse is set before the reload for the same reason as above, and the saved identifier
    // becomes the selected row.
    m_mode = Mode::Browse;
    loadUsers(row.UserID);
    return true;
}

void TUsersDlg::CancelClick()
{
    m_mode = Mode::Browse;
    // Read anew: what another workstation changed meanwhile shows too.
    try {
        // The reload discards whatever was typed. If it fails, showSelected restores the fields
        // from the list as last read.
        loadUsers(selectedUser());
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("users.readFailed"));
        showSelected();
    }
}

void TUsersDlg::DeleteClick()
{
    const QString user = selectedUser();
    if (user.isEmpty())
        return;
    try {
        // A successful delete reloads with row 0 selected. A refusal with showStored reloads and
        // keeps the operator selected if he is still listed.
        if (m_data->deleteUser(selectedRow()))
            loadUsers();
        else if (m_data->showStored())
            loadUsers(user);
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("users.deleteFailed"));
    }
}

void TUsersDlg::PasswordClick()
{
    const QString user = selectedUser();
    if (user.isEmpty())
        return;
    try {
        // Nothing is reloaded afterwards, because the grids show no password.
        m_data->changeUserPassword(user);
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("users.passwordFailed"));
    }
}

void TUsersDlg::ToggleRight(int row)
{
    // Rows out of range, such as -1, are ignored.
    if (row < 0 || row >= m_rights.size())
        return;
    try {
        // After a success only the rights grid is read again. After a refusal with showStored the
        // whole list is read again.
        if (m_data->toggleRight(m_rights.at(row)))
            loadRights();
        else if (m_data->showStored())
            loadUsers(selectedUser()); // the operator himself may be gone
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("users.rightFailed"));
    }
}

void TUsersDlg::CloseClick()
{
    // The names typed for such an operator are discarded without a save being tried.
    if (m_mode == Mode::Insert && edUserId->text().trimmed().isEmpty())
        m_mode = Mode::Browse; // a new operator without identifier is dropped
    // A refused save keeps the dialog open in editing.
    if (m_mode != Mode::Browse && !PostClick())
        return;
    accept();
}

void TUsersDlg::reject()
{
    // Esc is handled like "&Zamknij", and a successful close ends exec through accept.
    CloseClick();
}

void ShowUsersDialog()
{
    std::unique_ptr<TUsersDlg> dialog;
    {
        // The cursor guard covers only construction. On an error it is restored before the
        // message, and it is out of scope before the dialog runs.
        CursorGuard hourglass;
        try {
            dialog = std::make_unique<TUsersDlg>();
        } catch (const DatabaseError &e) {
            hourglass.restore();
            showError(e.operatorMessage(), QStringLiteral("users.openFailed"));
            return;
        }
    }
    dialog->exec();
}

} // namespace pellar
