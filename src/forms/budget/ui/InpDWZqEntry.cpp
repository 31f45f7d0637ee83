// The grid of the income and expenditure forms: moving between columns, the code checks and
// lookups, the empty-report questions, the events of the position rows and the keys.

#include "forms/budget/ui/InpDWZq.h"
#include "forms/budget/ui/InpDWZqInternal.h"

#include "common/ui/DateEdit.h"
#include "core/ClassificationChecks.h"
#include "core/InpZq.h"
#include "core/ReportContext.h"
#include "core/ReportOpen.h"
#include "core/ReportRights.h"
#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq_DW.h"
#include "core/ui/Adresat.h"
#include "core/ui/BledyZq.h"
#include "core/ui/CloseMenu.h"
#include "core/ui/InputControls.h"
#include "core/ui/ReportDialogs.h"
#include "core/ui/ReportFormCommands.h"
#include "core/ui/ReportFormRegistry.h"
#include "forms/budget/BudgetGates.h"
#include "forms/budget/ClassificationEntry.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "shell/ReportDates.h"
#include "shell/dmMainZq.h"
#include "shell/ui/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellar {

// --- columns ------------------------------------------------------------------------------------------

int TfrmInpDWZq::currentColumn() const
{
    // Without a current index the grid counts as standing in column 0, so shiftDelete and
    // beforePost treat "no cell" as the first column.
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.column() : 0;
}

QString TfrmInpDWZq::columnField(int column) const
{
    // An index outside the model gives an empty name (e.g. -1, or columnCount itself), which
    // shiftDelete takes as nothing to clear.
    return column >= 0 && column < m_model->columnCount() ? m_model->column(column).field : QString();
}

bool TfrmInpDWZq::isColumnReadOnly(int column) const
{
    // A hidden column counts as read-only, so Shift+Delete never clears a value the operator
    // cannot see.
    return m_grid->isColumnHidden(column) || m_model->column(column).readOnly;
}

void TfrmInpDWZq::setCurrentColumn(int column)
{
    // With no rows there is no cell to move to, and the view is not scrolled either.
    if (m_model->rowCount() == 0)
        return;
    m_grid->moveToColumn(column);
    if (m_scroll && column < 6)
        m_scroll->horizontalScrollBar()->setValue(0);
}

void TfrmInpDWZq::GridColEnter(int column)
{
    // The grid has gone on over the closed columns already; the form shows the codes whole and
    // proposes the chapter of the row before in a new row.
    if (m_scroll) {
        // Columns below 6 bring the scroll area back to its left edge and columns above 9 push it
        // to its right edge; columns in between leave it where it is.
        if (column < 6)
            m_scroll->horizontalScrollBar()->setValue(0);
        else if (column > 9)
            m_scroll->horizontalScrollBar()->setValue(m_scroll->horizontalScrollBar()->maximum());
    }
    // A chapter is proposed only for a row being inserted whose division still equals the one
    // saved from the row before, while its chapter is empty. Example: the row before is 010/01010,
    // so the new row gets 010 from afterInsert and entering the chapter column fills 01010; had
    // the division been retyped to 020, nothing is proposed.
    if (column == ColRozdzial && m_pos->state() == MemTable::State::Insert &&
        m_pos->fieldByName(QStringLiteral("DZIAL")).asString() == m_savedDzial &&
        m_pos->fieldByName(QStringLiteral("ROZDZIAL")).asString().isEmpty())
        m_pos->fieldByName(QStringLiteral("ROZDZIAL")).setValue(m_savedRozdzial);
}

void TfrmInpDWZq::GridColExit(int column)
{
    // In preview a column change recomputes nothing.
    if (m_preview)
        return;
    // Leaving any column after index 2 recounts the chapter, but not while the code list is open
    // (picking from it is not leaving the cell) or while the handlers are off.
    if (m_handlers && !m_grid->codeListOpen() && column > 2 && reportOpen())
        RecomputeChapterSum();
}

void TfrmInpDWZq::MoveToField(const QString &field)
{
    // columnOfField can give -1; with no current row nothing moves at all.
    const int column = m_model->columnOfField(field);
    const int row = m_model->currentRow();
    if (row < 0)
        return;
    m_grid->setFocus();
    m_grid->moveToColumn(0);
    if (column >= 0)
        m_grid->moveToColumn(column);
    // A field not in the grid leaves the cursor in column 0, and GridColEnter gets 0 rather than
    // -1, so the view scrolls to the left edge.
    GridColEnter(qMax(0, column));
    m_grid->scrollTo(m_grid->currentIndex());
}

// --- code checks and lookups ---------------------------------------------------------------------------

bool TfrmInpDWZq::askEmptyReport(const QString &text)
{
    Message ask;
    ask.id = QStringLiteral("budget.emptyReport");
    ask.kind = MessageKind::Warning;
    ask.text = text;
    ask.buttons = Buttons::YesNo;
    // Answering No resets the mode to 0; Yes sets it to 2, and the single remaining row is removed
    // so the report holds no positions.
    if (dialogs().show(ask) != Answer::Yes) {
        m_emptyMode = 0;
        return false;
    }
    m_emptyMode = 2;
    const bool handlers = m_handlers;
    setHandlersActive(false);
    // The row being entered is cancelled first, so a half-typed row is dropped rather than posted;
    // with two or more records nothing is deleted.
    if (m_pos->isEditing())
        m_pos->cancel();
    if (m_pos->recordCount() == 1)
        m_pos->deleteRecord();
    // The handler state held before is restored, not simply switched on.
    setHandlersActive(handlers);
    SetModified(true);
    return true;
}

bool TfrmInpDWZq::CheckColumnValue(int column, bool force)
{
    return m_grid->lookUpCode(column, force);
}

void TfrmInpDWZq::declareCodeColumns()
{
    // fields[column] relies on ColDzial..ColPar4 matching the positions 0..3 of this array.
    static const char *fields[] = {"DZIAL", "ROZDZIAL", "PAR", "PAR4"};
    // The PAR4 column gets a lookup only in the four-digit layout.
    const int last = m_layout.fourDigit ? ColPar4 : ColPar;
    for (int column = ColDzial; column <= last; ++column) {
        const QString field = QString::fromLatin1(fields[column]);
        CodeColumn c;
        c.applies = [this, column](bool forced) { return codeLookupApplies(column, forced); };
        // The lookup fills the codes out: a division (on F5) and a paragraph to three, the digit
        // to one.
        c.pad = [column](const QString &code, bool forced) {
            return column == ColRozdzial || (column == ColDzial && !forced)
                       ? code
                       : PadClassificationCode(column, code);
        };
        c.known = [this, column](const QString &code) {
            // A code is checked against the dictionary for the row's current division, so whether
            // a chapter is known depends on the DZIAL typed in the same row.
            return IsCodeInDictionary(*m_store, m_layout, column, rowDzial(), code);
        };
        c.entries = [this, column, field] {
            // A missing dictionary gives an empty list of entries rather than an error.
            MemTable *dict = CodeDictionary(*m_store, m_layout, column, rowDzial());
            return dict ? DictionaryEntries(*dict, field) : QList<CodeEntry>();
        };
        c.unknownText = kNoSuchClassification;
        c.unknownId = QStringLiteral("budget.noSuchCode");
        c.unknown = [this, column](const QString &code, bool forced) {
            return unknownCode(column, code, forced);
        };
        // The paragraph's field keeps a chapter's control number too; a paragraph is three digits.
        if (column == ColPar)
            c.length = 3;
        c.restoresOnEsc = true;
        c.escFloor = QStringLiteral("DZIAL");
        c.width = 380;
        c.startsEmptyGrid = column == ColDzial;
        c.makesRow = true;
        // A paragraph chosen completes the row: it is posted (its own checks wait for the save).
        if (column >= ColPar)
            c.chosen = [this] {
                // A choice made while no row is being edited posts nothing.
                if (!m_pos->isEditing())
                    return;
                try {
                    // beforePost is skipped here; a post that still fails puts the cursor back on
                    // the last code column so the code can be corrected.
                    PostWithoutBeforePost(m_pos, false);
                } catch (const std::exception &) {
                    setCurrentColumn(m_layout.fourDigit ? ColPar4 : ColPar);
                }
            };
        m_grid->setCodeColumn(field, c);
    }
}

QString TfrmInpDWZq::rowDzial() const
{
    // With no rows and none being entered the division is empty, so the lookups read codes without
    // a division.
    return m_pos->isEmpty() && !m_pos->isEditing() ? QString()
                                                   : m_pos->fieldByName(QStringLiteral("DZIAL")).asString();
}

bool TfrmInpDWZq::codeLookupApplies(int column, bool forced)
{
    // A preview, a read-only form or a closed report has no lookup at all.
    if (m_preview || !m_editable || !reportOpen())
        return false;
    // A forced lookup while the report is marked empty (mode 2) asks first; Yes brings the mode
    // back to 1 and lets the lookup go on.
    if (forced && m_emptyMode == 2 && askYesNo(kNegativeEdit, QStringLiteral("budget.negativeEdit")))
        m_emptyMode = 1;
    // With no rows and no insert under way, only the division column may look up, and not in mode
    // 2.
    if (m_pos->isEmpty() && m_pos->state() != MemTable::State::Insert) {
        if (column != ColDzial || m_emptyMode == 2)
            return false;
    }
    // At the division column a typed code ends empty mode (0); an empty one sets mode 1 when an
    // empty report may be approved for this kind, otherwise the mode stays as it was.
    if (column == ColDzial) {
        if (!rowDzial().isEmpty())
            m_emptyMode = 0;
        else if (mayApproveEmpty(m_kind))
            m_emptyMode = 1;
    }
    return true;
}

bool TfrmInpDWZq::unknownCode(int column, const QString &code, bool forced)
{
    const int rows = m_pos->recordCount();
    // For W at most one record counts as single; for other kinds no record, or one only while it
    // is being edited. Example: D with one posted row gives rows 1 without editing, so single is
    // false and the empty-paragraph question is not asked.
    const bool single =
        m_kind == QLatin1String("W") ? rows <= 1 : rows == 0 || (rows == 1 && m_pos->isEditing());
    // The question is asked only for an empty code that was not forced, in mode 1; division and
    // chapter ask only with at most one row.
    if (!forced && m_emptyMode == 1 && code.isEmpty()) {
        if ((column == ColDzial && rows <= 1) || (column == ColRozdzial && rows <= 1) ||
            (column == ColPar && single)) {
            const QString &question = column == ColDzial      ? kDivisionEmpty
                                      : column == ColRozdzial ? kChapterEmpty
                                                              : kParagraphEmpty;
            askEmptyReport(question);
        }
    }
    // The result is false whenever the mode is 2, including when the question just asked was
    // answered Yes.
    return m_emptyMode != 2;
}

// --- row events -------------------------------------------------------------------------------------

void TfrmInpDWZq::beforeInsert(MemTable &)
{
    // Adding a row to a report marked empty needs the operator's Yes; No throws OperationAborted,
    // so the insert does not happen.
    if (m_emptyMode == 2) {
        if (!askYesNo(kNegativeEdit, QStringLiteral("budget.negativeEdit")))
            throw OperationAborted();
        m_emptyMode = 1;
    }
    // The codes of the row the cursor leaves are kept for afterInsert and GridColEnter to propose.
    if (!m_pos->isEmpty()) {
        m_savedDzial = m_pos->fieldByName(QStringLiteral("DZIAL")).asString();
        m_savedRozdzial = m_pos->fieldByName(QStringLiteral("ROZDZIAL")).asString();
        m_savedPar = m_pos->fieldByName(QStringLiteral("PAR")).asString();
    }
}

// What a new row proposes: set as it is made, it is nothing typed (a row holding only it goes
// without a word when left).
void TfrmInpDWZq::afterInsert(MemTable &t)
{
    // Every amount of the layout starts as Money().
    for (const QString &a : m_layout.amounts)
        t.fieldByName(a).setValue(Money());
    // Before the first row nothing is saved, so the division stays blank.
    if (!m_savedDzial.isEmpty())
        t.fieldByName(QStringLiteral("DZIAL")).setValue(m_savedDzial);
}

void TfrmInpDWZq::beforePost(MemTable &t)
{
    auto text = [&t](const char *f) { return t.fieldByName(QString::fromLatin1(f)).asString(); };
    // PAR4 is required only in the four-digit layout.
    const bool incomplete = text("DZIAL").isEmpty() || text("ROZDZIAL").isEmpty() || text("PAR").isEmpty() ||
                            (m_layout.fourDigit && text("PAR4").isEmpty());
    // An incomplete row is refused only while it is inserted; an edited existing row goes on to
    // the classification check.
    if (incomplete && t.state() == MemTable::State::Insert)
        throw OperationAborted(); // the grid has said what the row lacks (its row rule)
    if (IsRowClassificationValid(*m_store, m_layout, text("DZIAL"), text("ROZDZIAL"), text("PAR"),
                                 text("PAR4"))) {
        // A valid row has its null amounts set to zero and posts.
        NullsToZero(t);
        return;
    }
    // An invalid classification is refused with a message unless the cursor is in column 0, where
    // the post goes through.
    if (currentColumn() != 0) {
        showError(kBadParagraphRow, QStringLiteral("budget.badRow"));
        throw OperationAborted();
    }
}

void TfrmInpDWZq::shiftDelete()
{
    const int column = currentColumn();
    const QString field = columnField(column);
    // A column with no field, JESTU, or a hidden or read-only column is left alone.
    if (field.isEmpty() || field == QLatin1String("JESTU") || isColumnReadOnly(column))
        return;
    // An empty table with no row being entered has nothing to clear.
    if (m_pos->isEmpty() && !m_pos->isEditing())
        return;
    if (!m_pos->isEditing())
        m_pos->edit();
    // The first 3 columns (W) or 4 columns (other kinds) are cleared to empty; PAR4 goes back to
    // "0"; any other column gets Money().
    const int codes = m_kind == QLatin1String("W") ? 3 : 4;
    if (column < codes)
        m_pos->fieldByName(field).clear();
    else if (field == QLatin1String("PAR4"))
        m_pos->fieldByName(field).setValue(QStringLiteral("0"));
    else {
        m_pos->fieldByName(field).setValue(Money());
        // The computed sums follow a cleared amount at once, as after leaving its cell.
        RecomputeChapterSum();
    }
    // The grid is repainted so the cleared cell and the recounted sums show at once.
    m_grid->viewport()->update();
}

bool TfrmInpDWZq::eventFilter(QObject *watched, QEvent *event)
{
    // Keys are filtered only on an open report outside preview.
    if (watched == m_grid && event->type() == QEvent::KeyPress && reportOpen() && !m_preview) {
        auto *key = static_cast<QKeyEvent *>(event);
        // An abort from shiftDelete is swallowed and a table error is shown; the key is consumed
        // either way.
        try {
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ShiftModifier) {
                shiftDelete();
                return true;
            }
        } catch (const OperationAborted &) {
            return true;
        } catch (const MemTableError &e) {
            showError(e.message(), QStringLiteral("budget.row"));
            return true;
        }
        // The other keys go to the shared grid key filter, which may consume them.
        if (GridKeyFilter(m_grid, key, true))
            return true;
    }
    // The grid's own cell editor taking the focus is no leaving of the grid.
    if (watched == m_grid && event->type() == QEvent::FocusOut && !m_preview && reportOpen() &&
        !m_grid->codeListOpen() && m_editable && FocusLeftGrid(m_grid)) {
        try {
            // Leaving the grid with a lookup that refuses the current value, while in one of the
            // first four columns of a row being edited, posts the row without beforePost; any
            // exception is swallowed so the focus change still happens.
            if (!CheckColumnValue(currentColumn(), false) && currentColumn() < 4 && m_pos->isEditing())
                PostWithoutBeforePost(m_pos, false);
        } catch (const std::exception &) {
        }
    }
    // A date that does not exist is the field's to refuse as it is left.
    if (watched == m_edDataS && event->type() == QEvent::FocusOut &&
        m_edDataS->refusal().isEmpty())
        TakeReportDate(m_edDataS, m_dateLink, m_header, QStringLiteral("budget.date"));
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched->objectName() == QLatin1String("Label8") ||
         watched->objectName() == QLatin1String("Label4") ||
         m_rowCodes.contains(qobject_cast<QLineEdit *>(watched)))) {
        // A click on either label or on any row code field shows the description of the four
        // codes, so m_rowCodes must hold at least four fields.
        ShowClassificationDescription(m_rowCodes[0]->text(), m_rowCodes[1]->text(), m_rowCodes[2]->text(),
                                      m_rowCodes[3]->text(), m_kind == QLatin1String("W"));
    }
    // Events not consumed above, including those the focus and click handling acted on, still go
    // on to QDialog's filter.
    return QDialog::eventFilter(watched, event);
}

} // namespace pellar
