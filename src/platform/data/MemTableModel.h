#pragma once

#include "platform/data/MemTable.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

namespace pellar {

/// A grid's view of a MemTable: chosen fields as columns, one row per visible record (plus the
/// record being inserted). Editing a cell puts the table into Edit on that row; moving to another
/// row posts it, as a data-aware grid does. The model follows the table's cursor through
/// currentRowChanged(). A date typed into a cell is judged by the one rule of typed dates
/// (JudgeTypedDate: "2004-03-15" as the cell shows it, or "20040315"); a refused one is not stored
/// and errorString() says why.
class MemTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString caption; ///< the field's caption or name when empty
        bool readOnly = false;
        /// Display text of a stored value; default: the field's text (amounts "1 234,56").
        std::function<QString(const QVariant &)> format;
    };

    explicit MemTableModel(MemTable *table, QObject *parent = nullptr);

    MemTable *table() const { return m_table; }
    void setColumns(const QList<Column> &columns);
    /// Adds a column for the field; returns its number.
    int addColumn(const QString &field, const QString &caption = {}, bool readOnly = false);
    const Column &column(int index) const { return m_columns.at(index); }
    int columnOfField(const QString &field) const;
    /// Whether the column takes values: the table writable, the column and its field not read-only.
    bool columnEditable(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// Moves the table's cursor to the row (posting a pending edit). False with errorString()
    /// when the table refused; OperationAborted refusals leave errorString() empty.
    bool setCurrentRow(int row);
    int currentRow() const;
    /// The record shown on a row (-1 for the row being inserted or none), and the row showing a
    /// record now (-1 when it is gone): the same record through a post that sorts it or a redraw.
    qint64 recordAt(int row) const;
    int rowOfRecord(qint64 id) const;
    /// Why the last setData or setCurrentRow failed, in Polish.
    QString errorString() const { return m_error; }

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    void onReset();
    void onStateChanged();
    void onRowInserted(int row);
    int tableRowOf(int modelRow) const;
    /// The id of the record at a row of the table's view; -1 when none.
    qint64 recordIdOf(int tableRow) const;
    QVariant valueAt(int row, int fieldIndex) const;
    bool tryTable(const std::function<void()> &operation);

    QPointer<MemTable> m_table;
    QList<Column> m_columns;
    QList<int> m_fieldIndexes;
    int m_pendingRow = -1; // the row of a record being inserted
    bool m_placing = false; // the pending row was posted: it moves where the table puts the record
    // The table tells of a row it has already added or removed: until the views have been told
    // the change is coming, the model counts the rows as they were.
    int m_untold = 0;
    int m_untoldRow = -1;
    // A reset the table asks for while the views are being told of a row waits until they are.
    bool m_telling = false;
    bool m_resetAfterTelling = false;
    template <class Change> void tell(Change &&change);
    QString m_error;
};

} // namespace pellar
