#pragma once

// Fields of a fixed-field form bound to a memory table's current row.

#include "platform/data/Money.h"

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace pellar {
class MemTable;
}

namespace pellar {

/// Binds an edit, memo, check box or date edit to a field of a memory table: the current row's
/// value is shown, a change puts the table into edit and writes the field (never posts).
/// Check boxes take "T"/"N" texts.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    FieldLink(QWidget *widget, MemTable *table, const QString &field, bool amounts = true);
    void refresh();
    void setReadOnly(bool readOnly);
    /// A field of a row (its remark): with no row to go into it takes no typing, which would make
    /// a row of that field alone.
    void setNeedsRecord(bool needs);
    QWidget *widget() const { return m_widget; }
    MemTable *table() const { return m_table; }
    QString field() const { return m_field; }
    /// Writes the widget's value into the field; false (field unchanged) when it refused what
    /// the field shows (said, the text kept and the cursor in it). A field with nothing to take
    /// (read-only, no record) gives true.
    bool commit();

signals:
    /// A value other than the record's was written into the field.
    void written();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// The table moved or was reset: shown anew, unless it stands on the record and value shown.
    void followTable();
    /// The record and value the field would show now (none without a record).
    std::optional<QPair<qint64, QVariant>> shownNow() const;
    /// A date field showing a date typed in part or one that does not exist, or an amount field
    /// showing an amount beyond its range or a text refused as no amount.
    bool typingDate() const;
    /// The field takes typing only while its table takes writes.
    void followTableState();
    /// The size of the text column bound (0: no limit, or no text column).
    int columnSize() const;
    /// Takes back from the memo what is beyond the column's size; true when it did.
    bool fitMemo(QPlainTextEdit *memo);

    QPointer<QWidget> m_widget;
    QPointer<MemTable> m_table;
    QString m_field;
    bool m_amounts;
    bool m_loading = false;
    bool m_readOnly = false;    // as the form set it
    bool m_needsRecord = false;
    bool m_blocked = false;     // the table takes no write now
    void applyReadOnly();
    /// Says an amount beyond the field's range and keeps the cursor in the field.
    void refuse(QLineEdit *edit, const QString &refusal);
    bool m_refusalSaid = false; // said for this try to leave the field
    bool m_left = false;        // the field was just left (its end of editing follows)
    QString m_refusedText;      // the text last refused as no amount, kept for mending
    QString m_shownText;        // the record's value as last put into the edit
    /// The field come into shown anew for editing, once (owed from its focus, or the first key).
    void showForEditing();
    bool m_showOwed = false;
    QString m_textAtFocus;      // what the edit showed as the cursor came into it
    std::optional<QPair<qint64, QVariant>> m_shown; // as last shown
};

/// Whether the row being edited in `rows` stands for another record of `details` than the one
/// shown (a key field of `keyFields`, ";"-separated, typed anew and not yet posted, or no record
/// shown): the fields of `details` then take no typing, which would go to the record of the row
/// as it was.
bool RowLeftItsDetails(MemTable &rows, MemTable &details, const QString &keyFields);

/// An amount edit of a fixed-field form ("Ed_" name), bound to a field; it takes amounts up to
/// ±largest and shows them whole (FitAmountField).
FieldLink *BindAmountEdit(QLineEdit *edit, MemTable *table, const QString &field, bool amounts = true,
                          Money largest = kLargestTypedAmount);

} // namespace pellar
