/*
 * A dialog over the addressee table: a one-column grid, two edits bound to the Adresat and Adres
 * fields through FieldLink, and a row of navigator tool buttons, all on the memory table of one
 * TAddresseeTable. Every move to another row, whether by grid selection or by button, first runs
 * postAddressee, so the edits are committed and the row posted before the cursor leaves it. OK
 * posts once more and passes the current row's Idtf and Adres to setChosenAddressee.
 * ChooseAddressee decides whether the dialog is shown at all or a default addressee is taken.
 */
#include "core/ui/Adresat.h"

#include "core/Adresat.h"
#include "core/ReportContext.h"
#include "core/ui/InputControls.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/MemTableModel.h"
#include "shell/dmMainZq.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellar {

TfrmAdresat::TfrmAdresat(const QSqlDatabase &db, QWidget *parent)
    : QDialog(parent), m_table(new TAddresseeTable(this))
{
    setObjectName(QStringLiteral("frmAdresat"));
    setWindowTitle(QStringLiteral("Adresat sprawozdania"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // A failed open is reported, but the dialog is still built over whatever the table holds.
    if (!m_table->open(db))
        showError(m_table->lastErrorText(), QStringLiteral("addressee.open"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Wybierz adresata sprawozdania: "), this));
    m_model = new MemTableModel(&m_table->table(), this);
    m_model->addColumn(QStringLiteral("Adresat"), QStringLiteral("Adresat"), true);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dbgAdresat"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The row check stops a second post when the selection only follows a row the
                // navigator buttons already moved to; posting before setCurrentRow saves the edits
                // of the row being left.
                if (current.isValid() && current.row() != m_model->currentRow()) {
                    postAddressee();
                    m_model->setCurrentRow(current.row());
                }
            });
    l->addWidget(m_grid, 1);

    l->addWidget(new QLabel(QStringLiteral("Nazwa adresata: "), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("dbeAdresat"));
    m_name->setMaxLength(40);
    l->addWidget(m_name);
    l->addWidget(new QLabel(QStringLiteral("Pełny adres (łącznie z nazwą): "), this));
    m_address = new QPlainTextEdit(this);
    m_address->setObjectName(QStringLiteral("dbmAdres"));
    m_address->setMaximumHeight(110);
    l->addWidget(m_address);
    // The links are reloaded by refreshLinks after each button action and written back by
    // postAddressee.
    m_nameLink = new FieldLink(m_name, &m_table->table(), QStringLiteral("Adresat"));
    m_addressLink = new FieldLink(m_address, &m_table->table(), QStringLiteral("Adres"));

    auto *bottom = new QHBoxLayout;
    auto *navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("nvgtrAdresatDb"));
    auto *nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(1);
    MemTable &t = m_table->table();
    // Every button runs its action, then moves the grid's selection to the model's current row
    // (none when it is -1) and reloads both edits. The hint also identifies the button for
    // navigatorButton, so hints must stay distinct.
    auto button = [&](const QString &text, const QString &hint, std::function<void()> action) {
        auto *b = new QToolButton(navigator);
        b->setText(text);
        b->setToolTip(hint);
        b->setFixedSize(26, 24);
        connect(b, &QToolButton::clicked, this, [this, action = std::move(action)] {
            action();
            const int row = m_model->currentRow();
            if (row >= 0)
                m_grid->selectRow(row);
            refreshLinks();
        });
        nav->addWidget(b);
        m_navigator << b;
    };
    // Each move posts first, so a pending edit is stored rather than lost.
    button(QStringLiteral("|◀"), QStringLiteral("Przejdź do pierwszego adresata"), [this, &t] {
        postAddressee();
        t.first();
    });
    button(QStringLiteral("◀"), QStringLiteral("Przejdź do poprzedniego adresata"), [this, &t] {
        postAddressee();
        t.prior();
    });
    button(QStringLiteral("▶"), QStringLiteral("Przejdź do następnego adresata"), [this, &t] {
        postAddressee();
        t.next();
    });
    button(QStringLiteral("▶|"), QStringLiteral("Przejdź do ostatniego adresata"), [this, &t] {
        postAddressee();
        t.last();
    });
    button(QStringLiteral("+"), QStringLiteral("Dodaj adresata"), [this] { insertAddressee(); });
    button(QStringLiteral("−"), QStringLiteral("Usuń adresata"), [this] {
        if (!m_table->deleteRow())
            showError(m_table->lastErrorText(), QStringLiteral("addressee.delete"));
    });
    // Edit mode starts only on a non-empty table that is not already editing; the name edit gets
    // the focus either way.
    button(QStringLiteral("▲"), QStringLiteral("Modyfikuj dane adresata"), [this, &t] {
        if (!t.isEmpty() && !t.isEditing())
            t.edit();
        m_name->setFocus();
    });
    button(QStringLiteral("✓"), QStringLiteral("Zapisz dane adresata"), [this] { postAddressee(); });
    button(QStringLiteral("✗"), QStringLiteral("Anuluj zmiany danych adresata"), [&t] {
        if (t.isEditing())
            t.cancel();
    });
    // The Idtf (0 on an empty table) is read before reopening, so the reload can return to the
    // same addressee; the reopen uses the main connection, not the database given to the
    // constructor.
    button(QStringLiteral("↻"), QStringLiteral("Odśwież wyświetlane dane"), [this, &t] {
        postAddressee();
        const int id = t.isEmpty() ? 0 : t.fieldByName(QStringLiteral("Idtf")).asInteger();
        m_table->open(QSqlDatabase::database(kMainConnection));
        m_table->locateId(id);
    });
    bottom->addWidget(navigator);
    bottom->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnZamknij"));
    connect(ok, &QPushButton::clicked, this, &TfrmAdresat::btnZamknijClick);
    bottom->addWidget(ok);
    l->addLayout(bottom);
    resize(460, 420);
}

TfrmAdresat::~TfrmAdresat()
{
    // The table is a child of the dialog, so it still exists here and is closed before it is
    // deleted.
    m_table->close();
}

QToolButton *TfrmAdresat::navigatorButton(const QString &hint) const
{
    // The first button whose tool tip equals the hint is returned; nullptr when none matches.
    for (QToolButton *b : m_navigator) {
        if (b->toolTip() == hint)
            return b;
    }
    return nullptr;
}

void TfrmAdresat::refreshLinks()
{
    m_nameLink->refresh();
    m_addressLink->refresh();
}

void TfrmAdresat::insertAddressee()
{
    // The focus moves first, so typing after the append lands in the name edit; refreshLinks then
    // shows the new row's values.
    m_name->setFocus();
    if (!m_table->appendRow())
        showError(m_table->lastErrorText(), QStringLiteral("addressee.insert"));
    refreshLinks();
}

void TfrmAdresat::postAddressee()
{
    // The commits must come before postRow, or the row would be stored without the typed text.
    m_nameLink->commit();
    m_addressLink->commit();
    if (!m_table->postRow())
        showError(m_table->lastErrorText(), QStringLiteral("addressee.post"));
}

void TfrmAdresat::btnZamknijClick()
{
    postAddressee();
    MemTable &t = m_table->table();
    // On an empty table no addressee is chosen and the earlier choice stays; the dialog is
    // accepted either way.
    if (!t.isEmpty())
        setChosenAddressee(t.fieldByName(QStringLiteral("Idtf")).asInteger(),
                           t.fieldByName(QStringLiteral("Adres")).asString());
    accept();
}

void ShowAddresseeDialog()
{
    std::unique_ptr<TfrmAdresat> dialog;
    {
        // The hourglass covers only building the dialog and loading the table; it ends before
        // exec, and locateId opens the grid on the addressee already chosen.
        CursorGuard hourglass;
        dialog = std::make_unique<TfrmAdresat>(QSqlDatabase::database(kMainConnection),
                                               QApplication::activeWindow());
        dialog->addressees().locateId(ChosenAddresseeId());
    }
    dialog->exec();
}

void ChooseAddressee(bool always)
{
    if (always) {
        ShowAddresseeDialog();
        return;
    }
    // RioW stays empty when there is no main data module; DefaultAddressee then gets it together
    // with the report's OKRES. A non-empty result keeps the chosen id and only replaces the
    // address, while an empty one falls back to the dialog.
    QString rio;
    if (mainDataModuleExists())
        rio = dtmMainZq().MemMain().fieldByName(QStringLiteral("RioW")).asString();
    const QString chamber = DefaultAddressee(currentReportContext().OKRES, rio);
    if (!chamber.isEmpty()) {
        setChosenAddressee(ChosenAddresseeId(), chamber);
        return;
    }
    ShowAddresseeDialog();
}

} // namespace pellar
