/*
 * Presents a MemTable as a Qt table model whose rows are the table's visible records plus, while
 * the table is in Insert, one pending row for the record not yet posted. The table's signals
 * arrive after the table has already changed, so each is replayed to the views inside tell(), and
 * m_untold makes rowCount and tableRowOf report the rows as the views last knew them until the
 * begin call returns. m_pendingRow shifts every table row at or after it down by one model row.
 * When an insert is posted, onStateChanged marks the row as placing and onRowInserted moves it to
 * where the table sorted it. setData and setCurrentRow post the row being edited first and then
 * find the record they were asked for by id, since posting can reorder rows; table errors are
 * caught and kept as text in m_error.
 */
#include "platform/data/MemTableModel.h"

#include "platform/base/TypedDate.h"

#include <utility>

namespace pellar {

namespace {

// A row the table removed before the views were told.
constexpr int kGoneRow = -2;

// Shortest text that reads back as the same double, with the decimal point turned into a comma:
// 1.5 gives "1,5"; very large or tiny values may come out in exponent form.
QString withComma(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

// Text a cell shows for a stored value of the given type; a null (invalid) value and any Blob show
// as empty, and types without a case of their own use QVariant's text.
QString displayText(FieldType type, const QVariant &v)
{
    if (!v.isValid())
        return {};
    switch (type) {
    case FieldType::Money:
        return v.value<Money>().format();
    case FieldType::Float:
        return withComma(v.toDouble());
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case FieldType::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case FieldType::Blob:
        return {};
    default:
        return v.toString();
    }
}

// Fields whose cells data() aligns to the right.
bool isNumeric(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::LargeInt || type == FieldType::Float ||
           type == FieldType::Money;
}

} // namespace

// Runs one begin/end pair of model calls. A reset the table sends while the views are still being
// told is held in m_resetAfterTelling and done once the pair is complete, so a reset never lands
// between a begin and its end.
template <class Change> void MemTableModel::tell(Change &&change)
{
    m_telling = true;
    change();
    m_telling = false;
    if (std::exchange(m_resetAfterTelling, false))
        onReset();
}

MemTableModel::MemTableModel(MemTable *table, QObject *parent) : QAbstractTableModel(parent), m_table(table)
{
    connect(table, &MemTable::reset, this, &MemTableModel::onReset);
    connect(table, &MemTable::stateChanged, this, &MemTableModel::onStateChanged);
    connect(table, &MemTable::rowInserted, this, &MemTableModel::onRowInserted);
    connect(table, &MemTable::rowRemoved, this, [this](int row) {
        // The table's row numbers skip the pending row, so a removed row at or after it is one
        // model row further down: with the pending row at 2, table row 4 is model row 5.
        const int at = m_pendingRow >= 0 && row >= m_pendingRow ? row + 1 : row;
        tell([&] {
            // The table has already dropped the row, so m_untold = 1 makes rowCount give the old
            // count and tableRowOf report the row as gone while beginRemoveRows runs; it is
            // cleared before endRemoveRows, when the views expect the new count.
            m_untold = 1;
            m_untoldRow = at;
            beginRemoveRows({}, at, at);
            m_untold = 0;
            endRemoveRows();
        });
    });
    connect(table, &MemTable::rowChanged, this, [this](int row) {
        const int at = m_pendingRow >= 0 && row >= m_pendingRow ? row + 1 : row;
        // A changed row needs no begin/end, only a redraw of all its cells; with no columns there
        // is no valid index to report.
        if (!m_columns.isEmpty())
            Q_EMIT dataChanged(index(at, 0), index(at, int(m_columns.size()) - 1));
    });
    connect(table, &MemTable::currentChanged, this, &MemTableModel::currentRowChanged);
    // A model made while the table is already inserting starts with the pending row in place,
    // since no stateChanged will announce it.
    if (table->isEditing() && table->state() == MemTable::State::Insert)
        m_pendingRow = table->insertPosition();
}

void MemTableModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns.clear();
    m_fieldIndexes.clear();
    for (const Column &column : columns) {
        // The field index is kept per column so data() needs no name lookups; fieldByName throws
        // for an unknown field.
        m_fieldIndexes << m_table->fieldByName(column.field).index();
        m_columns << column;
    }
    endResetModel();
}

int MemTableModel::addColumn(const QString &field, const QString &caption, bool readOnly)
{
    // The field is resolved before beginInsertColumns, so an unknown field throws with the model
    // unchanged.
    const int fieldIndex = m_table->fieldByName(field).index();
    const int at = int(m_columns.size());
    beginInsertColumns({}, at, at);
    m_columns << Column{field, caption, readOnly, {}};
    m_fieldIndexes << fieldIndex;
    endInsertColumns();
    return at;
}

// First column showing the field, names compared without regard to case; -1 when none.
int MemTableModel::columnOfField(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

void MemTableModel::onReset()
{
    // A reset during tell() waits until the current begin/end pair is finished.
    if (m_telling) {
        m_resetAfterTelling = true;
        return;
    }
    // A reset drops any move still awaited from a posted insert; the pending row is set between
    // begin and end so the views read the new count.
    m_placing = false;
    beginResetModel();
    m_pendingRow = m_table && m_table->state() == MemTable::State::Insert ? m_table->insertPosition() : -1;
    endResetModel();
}

void MemTableModel::onStateChanged()
{
    if (!m_table || m_table->controlsDisabled())
        return; // the reset on enabling brings the model up to date
    const bool inserting = m_table->state() == MemTable::State::Insert;
    if (m_telling) {
        m_resetAfterTelling = true; // a change within a change: the views are told anew after it
        return;
    }
    // Entering Insert: the pending row appears at the table's insertPosition before any record is
    // added.
    if (inserting && m_pendingRow < 0) {
        const int at = m_table->insertPosition();
        tell([&] {
            beginInsertRows({}, at, at);
            m_pendingRow = at;
            endInsertRows();
        });
    } else if (!inserting && m_pendingRow >= 0 && m_table->m_placingInsert) {
        m_placing = true; // posted: onRowInserted moves the row to its place
    } else if (!inserting && m_pendingRow >= 0) {
        const int at = m_pendingRow;
        tell([&] {
            beginRemoveRows({}, at, at);
            m_pendingRow = -1;
            endRemoveRows();
        });
    }
}

void MemTableModel::onRowInserted(int row)
{
    // An ordinary insert, the mirror of a removal: m_untold = -1 hides the added row until
    // beginInsertRows returns.
    if (!m_placing) {
        const int at = m_pendingRow >= 0 && row >= m_pendingRow ? row + 1 : row;
        tell([&] {
            m_untold = -1;
            m_untoldRow = at;
            beginInsertRows({}, at, at);
            m_untold = 0;
            endInsertRows();
        });
        return;
    }
    // The posted record is the pending row sorted into place: a move, so the view's cursor, an
    // open editor and any kept index stay with the record instead of falling to a neighbour.
    const int from = m_pendingRow;
    // Both flags clear before the move, so rowCount counts the record as a table row instead of a
    // pending one and the total stays the same.
    m_placing = false;
    m_pendingRow = -1;
    // The record sorted to where the pending row was: no move, only its cells are redrawn.
    if (row == from) {
        if (!m_columns.isEmpty())
            Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        return;
    }
    tell([&] {
        // Qt takes the destination in the numbering before the move, so moving down it is one past
        // the target: from 2 to table row 5 gives destination 6, and the record ends at model row
        // 5.
        beginMoveRows({}, from, from, {}, row > from ? row + 1 : row);
        endMoveRows();
    });
}

// A cell is editable only when the table, the column and the field all allow writes and the field
// is not calculated.
bool MemTableModel::columnEditable(int column) const
{
    if (!m_table || column < 0 || column >= m_columns.size() || m_table->isReadOnly() || m_columns[column].readOnly)
        return false;
    const FieldDef &def = m_table->fieldDef(m_fieldIndexes[column]);
    return !def.readOnly && !def.calculated;
}

int MemTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_table || !m_table->isActive())
        return 0;
    // The pending row adds one; m_untold corrects for a table change the views have not been told
    // of yet.
    return m_table->recordCount() + (m_pendingRow >= 0 ? 1 : 0) + m_untold;
}

int MemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Record id at a row of the table's visible order, rebuilding the view when stale; -1 outside it.
qint64 MemTableModel::recordIdOf(int tableRow) const
{
    if (tableRow < 0)
        return -1;
    m_table->ensureView();
    return tableRow < int(m_table->m_view.size()) ? m_table->m_view[size_t(tableRow)] : -1;
}

int MemTableModel::tableRowOf(int modelRow) const
{
    // Rows as the views were last told: the one the table added or removed before is not there yet.
    int row = modelRow;
    if (m_untold < 0 && row >= m_untoldRow)
        ++row;
    else if (m_untold > 0 && row >= m_untoldRow) {
        if (row == m_untoldRow)
            return kGoneRow;
        --row;
    }
    // Then the pending row's shift is undone: it maps to -1 and later rows move up one, so with
    // the pending row at 2, model row 5 is table row 4.
    if (m_pendingRow < 0 || row < m_pendingRow)
        return row;
    return row == m_pendingRow ? -1 : row - 1;
}

QVariant MemTableModel::valueAt(int row, int fieldIndex) const
{
    MemTable *t = m_table;
    const int tableRow = tableRowOf(row);
    if (tableRow == kGoneRow)
        return {};
    // The pending row reads the insert buffer.
    if (tableRow < 0)
        return t->isEditing() ? t->m_buffer[size_t(fieldIndex)] : QVariant();
    t->ensureView();
    if (tableRow >= int(t->m_view.size()))
        return {};
    const qint64 id = t->m_view[size_t(tableRow)];
    // The record in Edit shows its unposted values from the buffer, not the stored ones.
    if (t->state() == MemTable::State::Edit && id == t->m_currentId)
        return t->m_buffer[size_t(fieldIndex)];
    return t->valuesOf(id)[fieldIndex];
}

QVariant MemTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_table || index.column() >= m_columns.size())
        return {};
    const int fieldIndex = m_fieldIndexes[index.column()];
    const FieldDef &def = m_table->fieldDef(fieldIndex);
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = valueAt(index.row(), fieldIndex);
        const Column &column = m_columns[index.column()];
        return column.format ? column.format(v) : displayText(def.type, v);
    }
    case Qt::EditRole: {
        const QVariant v = valueAt(index.row(), fieldIndex);
        // A date is edited as it is shown; an empty one stays empty until something is typed.
        if (def.type == FieldType::Date)
            return v.isValid() ? v.toDate().toString(QStringLiteral("yyyy-MM-dd")) : QString();
        if (!v.isValid())
            return QString();
        if (def.type == FieldType::Money)
            return v.value<Money>().format(false);
        if (def.type == FieldType::Float)
            return withComma(v.toDouble());
        return v;
    }
    case Qt::TextAlignmentRole:
        return isNumeric(def.type) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

// Runs a table operation and reports success; a MemTableError leaves its message in m_error,
// OperationAborted fails with no message, and any other exception propagates.
bool MemTableModel::tryTable(const std::function<void()> &operation)
{
    m_error.clear();
    try {
        operation();
        return true;
    } catch (const MemTableError &error) {
        m_error = error.message();
    } catch (const OperationAborted &) {
    }
    return false;
}

bool MemTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    m_error.clear();
    // An index of a row that is gone (an editor left open on it) is never another record's.
    if (!index.isValid() || role != Qt::EditRole || !m_table || index.row() >= rowCount() ||
        !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int fieldIndex = m_fieldIndexes[index.column()];
    QVariant stored = value;
    if (m_table->fieldDef(fieldIndex).type == FieldType::Date && value.userType() == QMetaType::QString) {
        // Judged as the date fields judge it, and as the cell shows a date (2004-03-15).
        const TypedDate typed = JudgeTypedDate(value.toString(), true);
        if (!typed.accepted()) {
            m_error = typed.refusal;
            return false;
        }
        // An accepted text that holds no valid date stores null.
        stored = typed.date.isValid() ? QVariant(typed.date) : QVariant();
    }
    const bool ok = tryTable([&] {
        // A table row is written through the cursor and edit(); the pending row is the insert
        // buffer already being edited, so the value goes straight in.
        if (tableRowOf(index.row()) >= 0) {
            if (currentRow() != index.row()) {
                // The record of the cell, wherever posting the row being edited sorts the rows.
                const qint64 id = recordIdOf(tableRowOf(index.row()));
                m_table->checkBrowseMode();
                m_table->ensureView();
                const int now = id >= 0 ? m_table->positionOf(id) : -1;
                // The record is not visible after the post: nothing is written, yet tryTable still
                // reports success.
                if (now < 0)
                    return;
                if (now != m_table->currentPosition())
                    m_table->setRecNo(now + 1);
            }
            m_table->edit();
        }
        m_table->field(fieldIndex).setValue(stored);
    });
    // The whole current row is redrawn; after the post and the cursor move above, this is the row
    // that was written.
    if (ok) {
        const int row = currentRow();
        if (row >= 0)
            Q_EMIT dataChanged(this->index(row, 0), this->index(row, int(m_columns.size()) - 1));
    }
    return ok;
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !m_table)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (columnEditable(index.column()))
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_table || orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column &column = m_columns[section];
    if (!column.caption.isEmpty())
        return column.caption;
    const FieldDef &def = m_table->fieldDef(m_fieldIndexes[section]);
    return def.caption.isEmpty() ? def.name : def.caption;
}

// Moves the table's cursor to the record shown at a model row; false for no table, a row out of
// range or a refused move.
bool MemTableModel::setCurrentRow(int row)
{
    if (!m_table || row < 0 || row >= rowCount())
        return false;
    if (row == currentRow())
        return true;
    const int tableRow = tableRowOf(row);
    // The pending row, or a row already gone, is no record to move to; it is reported as done.
    if (tableRow < 0)
        return true;
    // The row being edited is posted first: the post may sort it elsewhere (or redraw the rows) and
    // shift the row asked for, and the record asked for is the one the cursor goes to, not the one
    // then on its place.
    if (m_table->isEditing()) {
        // The id is taken before the post, while this table row still holds the record.
        const qint64 id = recordIdOf(tableRow);
        return tryTable([&] {
            m_table->checkBrowseMode();
            m_table->ensureView();
            const int now = id >= 0 ? m_table->positionOf(id) : -1;
            if (now >= 0 && now != m_table->currentPosition())
                m_table->setRecNo(now + 1);
        });
    }
    return tryTable([&] { m_table->setRecNo(tableRow + 1); });
}

// Record id behind a model row; -1 for the pending row or a row out of range.
qint64 MemTableModel::recordAt(int row) const
{
    if (!m_table || !m_table->isActive() || row < 0 || row >= rowCount())
        return -1;
    const int tableRow = tableRowOf(row);
    return tableRow < 0 ? -1 : recordIdOf(tableRow);
}

// Model row of a visible record, shifted past the pending row; -1 when it is not visible.
int MemTableModel::rowOfRecord(qint64 id) const
{
    if (!m_table || !m_table->isActive() || id < 0)
        return -1;
    m_table->ensureView();
    const int pos = m_table->positionOf(id);
    if (pos < 0)
        return -1;
    return m_pendingRow >= 0 && pos >= m_pendingRow ? pos + 1 : pos;
}

int MemTableModel::currentRow() const
{
    if (!m_table || !m_table->isActive())
        return -1;
    // While inserting, the current row is the pending one.
    if (m_table->state() == MemTable::State::Insert)
        return m_pendingRow;
    const int pos = m_table->currentPosition();
    return m_pendingRow >= 0 && pos >= m_pendingRow ? pos + 1 : pos;
}

} // namespace pellar
