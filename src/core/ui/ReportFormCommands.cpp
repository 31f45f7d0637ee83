/*
 * Keeps a report form's command buttons in step with the version the header shows, lets the user
 * pick a version in a grid, and deletes the shown version. The button state and the deletion both
 * go through shownVersionSent, so a version with a send date has its delete button disabled and is
 * refused if deletion is still asked. VersionChoice wraps the header in a MemTableModel: the
 * grid's current index only marks a row, and take() moves the header's current row. takeAfter runs
 * a save first and then finds the marked version again by its number. AcceptOpenEdits and
 * TakeReportDate run before a command acts, so typed values reach the header first.
 */
#include "core/ui/ReportFormCommands.h"

#include "common/ui/DateEdit.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq.h"
#include "core/ui/AmountEdit.h"
#include "core/ui/InpGrid.h"
#include "core/ui/InputControls.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"
#include "shell/ReportDates.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace pellar {

namespace {
// A header counts as sent only when it is open, has a current row and that row's DATAWYSLANIA is
// not null; a null, closed or empty header is never sent.
bool shownVersionSent(MemTable *header)
{
    return header && header->isActive() && !header->isEmpty() &&
           !header->fieldByName(QStringLiteral("DATAWYSLANIA")).isNull();
}
} // namespace

void UpdateReportCommandButtons(const ReportCommandButtons &b, MemTable *header, bool preview, bool editable,
                                bool mayDelete, bool mayClose)
{
    // Read once, so that the approval button, the navigator and the verification caption agree on
    // the same state.
    const bool open = IsCurrentReportOpen();
    if (preview) {
        b.usun->setVisible(false);
        b.korekta->setVisible(false);
        b.zakoncz->setVisible(false);
    } else {
        // With mayDelete true but DATAWYSLANIA set, the button is still disabled.
        b.usun->setEnabled(mayDelete && !shownVersionSent(header));
        b.korekta->setEnabled(editable && CanCreateCorrection());
        b.zakoncz->setEnabled(mayClose && open && editable);
    }
    b.navigator->setEnabled(!preview && editable && open);
    // The caption offers verification only on an open, editable report; in every other case the
    // button lists the errors.
    b.weryfikuj->setText(open && editable ? QStringLiteral("Weryfikacja") : QStringLiteral("Błędy"));
    // The version is 0 when the header is null, closed or empty, which hides the label; WERSJA 2
    // shows "Korekta 2".
    const int version = header && header->isActive() && !header->isEmpty()
                            ? header->fieldByName(QStringLiteral("WERSJA")).asInteger()
                            : 0;
    b.lblKor->setText(QStringLiteral("Korekta ") + QString::number(version));
    b.lblKor->setVisible(version > 0);
}

void VersionRowDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The version comes from versionColumn of the painted cell's row, whatever column is painted,
    // so the whole row is coloured alike. With WERSJA 1 the text is red on yellow; a selected row
    // keeps the selection background, and only its text turns red.
    const int version = index.model()->index(index.row(), versionColumn).data(Qt::EditRole).toInt();
    if (version > 0) {
        option->palette.setColor(QPalette::Text, Qt::red);
        option->palette.setColor(QPalette::HighlightedText, Qt::red);
        if (!(option->state & QStyle::State_Selected))
            option->backgroundBrush = QBrush(Qt::yellow);
    }
}

VersionChoice::VersionChoice(QTableView *grid, MemTable *header, QObject *parent)
    : QObject(parent), m_grid(grid), m_model(new MemTableModel(header, this))
{
    // WERSJA is column 0: takeAfter reads the marked version's number from column 0, and the
    // delegate's default versionColumn of 0 matches it.
    m_model->setColumns({{QStringLiteral("WERSJA"), QStringLiteral("Nr"), true, {}},
                         {QStringLiteral("DATAROZP"), QStringLiteral("Data Rozp."), true, {}},
                         {QStringLiteral("DATAZAK"), QStringLiteral("Data Zak."), true, {}},
                         {QStringLiteral("DATAWYSLANIA"), QStringLiteral("Data Wysł."), true, {}},
                         {QStringLiteral("Stamp"), QStringLiteral("Znacznik"), true, {}},
                         {QStringLiteral("ZDOPIS"), QStringLiteral("Źr. danych"), true, {}}});
    SetFieldFormats(m_model, true);
    grid->setModel(m_model);
    grid->setItemDelegate(new VersionRowDelegate(grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void VersionChoice::markShown()
{
    // The model's current row is the version shown; below 0 there is none, and the grid's mark is
    // left as it is.
    const int shown = m_model->currentRow();
    if (shown < 0)
        return;
    m_grid->setCurrentIndex(m_model->index(shown, 0));
    m_grid->selectRow(shown);
}

int VersionChoice::markedRow() const
{
    const QModelIndex marked = m_grid->currentIndex();
    return marked.isValid() ? marked.row() : -1;
}

bool VersionChoice::take()
{
    // No marked row is not a failure: the header stays where it is and true is returned.
    const int row = markedRow();
    if (row < 0)
        return true;
    MemTable &header = *m_model->table();
    const auto id = [&header] { return header.fieldByName(QStringLiteral("IDSPRAW")).asInteger(); };
    // The IDSPRAW of the version shown is taken before the move, 0 for an empty header; id()
    // called after the move gives the picked version's IDSPRAW instead.
    const int shown = header.isEmpty() ? 0 : id();
    // False here means the header refused to move, and no confirmation is asked.
    if (!m_model->setCurrentRow(row))
        return false;
    // A version deleted elsewhere since the list was read is said, never shown empty; the
    // form then shows what was read anew.
    if (TdtmSprawZq *store = CurrentReportStore())
        store->ConfirmPickedVersion(header.fieldByName(QStringLiteral("TYPSPR")).asString(), id(), shown);
    return true;
}

bool VersionChoice::takeAfter(const std::function<SaveOutcome()> &save)
{
    const int row = markedRow();
    // The marked version is remembered by its WERSJA value, not its row, because the save may read
    // the rows anew and shift them.
    const QVariant picked = row < 0 ? QVariant() : m_model->index(row, 0).data(Qt::EditRole);
    // Without a save function nothing is saved, and the take goes ahead.
    if (save && !save().stored())
        return false;
    // The save may have read the list anew: the version marked is found again by its number, and
    // one no longer listed marks nothing (the version shown stays).
    if (picked.isValid()) {
        QModelIndex again;
        // The first row with the same number is taken. When none matches, an invalid index clears
        // the mark, and take() then returns true with the header unmoved.
        for (int r = 0; !again.isValid() && r < m_model->rowCount(); ++r)
            if (m_model->index(r, 0).data(Qt::EditRole) == picked)
                again = m_model->index(r, 0);
        m_grid->setCurrentIndex(again);
    }
    return take();
}

DeletionResult DeleteShownVersion(TdtmSprawZq &store, MemTable &header, bool &saveOnClose,
                                  const std::function<SaveOutcome()> &saveFirst)
{
    // An empty header has nothing to delete: it is cancelled without a word.
    if (header.isEmpty())
        return DeletionResult::Cancelled;
    if (shownVersionSent(&header)) {
        const QDate closed = header.fieldByName(QStringLiteral("DATAZAK")).asDate();
        // A closing date after 1 January 1999 picks the approved-and-sent message; an invalid or
        // earlier date picks the plain sent one.
        showWarning(closed.isValid() && closed > QDate(1999, 1, 1) ? kDeleteApprovedSentRefused : kDeleteSentRefused,
                    QStringLiteral("form.deleteRefused"));
        return DeletionResult::Refused;
    }
    if (!confirmDeletion(kDeleteQuestion, QStringLiteral("form.delete"), MessageKind::Warning))
        return DeletionResult::Cancelled;
    // After a deletion this stays false, so closing the form does not save the removed version;
    // refused() sets it back to true.
    saveOnClose = false;
    // A refusal for a change made elsewhere asks its own question, once: nothing more is said.
    // Any other failure, of the save before or of the deletion, is followed by the word that
    // nothing was deleted.
    const WriteWatch watch(&store);
    // The watch's outcome tells whether a refusal for a change made elsewhere has already asked
    // its own question; only otherwise is the refusal said here.
    const auto refused = [&] {
        if (!watch.outcome().refused())
            showWarning(kDeleteRefused, QStringLiteral("form.deleteRefused"));
        saveOnClose = true;
        return DeletionResult::Refused;
    };
    if (saveFirst && !saveFirst().stored())
        return refused();
    // Counted before the deletion: 1 version gives DeletedLast and the form closes, 3 give
    // Deleted.
    const int versions = header.recordCount();
    if (!store.DeleteReportVersion(header.fieldByName(QStringLiteral("IDSPRAW")).asInteger()))
        return refused();
    showInformation(kDeleted, QStringLiteral("form.deleted"));
    return versions <= 1 ? DeletionResult::DeletedLast : DeletionResult::Deleted;
}

bool AcceptOpenEdits(QWidget *form)
{
    // A list left open gives the keys back to its grid: a window the command opens returns them
    // there, not to the form's first field.
    for (TInpGrid *grid : form->findChildren<TInpGrid *>())
        grid->closeDropDowns();
    // The && chain stops at the first refusal: amounts are checked only after the grid editors are
    // committed, and dates only after the amounts are accepted.
    return CommitGridEditors(form) && AmountFieldsAccept(form) && DateFieldsAccept(form);
}

bool TakeReportDate(DateEdit *field, FieldLink *link, MemTable *header, const QString &messageId)
{
    // A missing part, or a typed date the field itself refuses, returns false before anything
    // reaches the header.
    if (!field || !link || !header || !field->acceptTyped())
        return false;
    link->commit();
    // A header not in edit state took no change from the commit, so there is nothing to check.
    if (!header->isEditing())
        return true;
    const auto text = [header](const char *name) { return header->fieldByName(QString::fromLatin1(name)).asString(); };
    // The date is checked against the header's ROK, OKRES and DAT_SKW; an empty text means it is
    // accepted.
    const QString refused =
        CheckReportDateOf(text("ROK"), text("OKRES"), header->fieldByName(QStringLiteral("DAT_SKW")).asDateTime());
    if (refused.isEmpty())
        return true;
    // The cancel discards the header's whole pending edit, not only the date; refresh then shows
    // the header's value in the field again.
    header->cancel();
    link->refresh();
    showError(refused + kReportDateChangeCancelled, messageId);
    // The exit is refused: the keys go on to the date, not to where the focus was going.
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return false;
}

} // namespace pellar
