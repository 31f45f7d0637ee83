#pragma once

// A list sheet of the liabilities forms (issued securities, foreign credits): the grid on its
// memory table, LP numbered 1..n, the interest-type lookup, the currency menu, F5 and Shift+Del.

#include "core/ui/InputControls.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QMenu;

namespace pellar {

class MemTable;
class MemTableModel;
class TdtmSprawZq;

inline const QString kPickFromDictionary = QStringLiteral("Podaj wartość ze słownika.");
inline const QString kDeleteListRow = QStringLiteral("Usunąć wiersz?");
inline const QString kCreditWithoutNominal =
    QStringLiteral("Podaj wartość nominalną kredytu albo usuń wiersz (Shift+Del).");
inline const QString kRowWithoutCurrency = QStringLiteral("Wybierz walutę (F5) albo usuń wiersz (Shift+Del).");
inline const QString kListNumberHint = QStringLiteral("Liczbę porządkową (Lp.) nadaje program.");

class DebtListSheet : public QWidget
{
    Q_OBJECT
public:
    enum class Kind
    {
        Securities,
        Credits,
    };
    struct Column
    {
        QString field;
        QString caption;
    };
    /// interestField: the securities' interest-type column (PI, PRI); publicDebt: codes s, z only.
    DebtListSheet(Kind kind, MemTable &table, const QList<Column> &columns, const QString &interestField,
                  const QString &currencyField, bool publicDebt, bool amounts, QWidget *parent = nullptr);
    ~DebtListSheet() override;

    TInpGrid *grid() const { return m_grid; }
    MemTableModel *model() const { return m_model; }
    QComboBox *interestLookup() const { return m_grid->codeList(); }
    QMenu *currencyMenu() const { return m_currencies; }
    MemTable &table() const { return *m_table; }

    /// Editability of the grid (the version is open and the operator may modify it).
    void setEditable(bool editable);
    /// Deletes the current row after a question (a new row unasked) and numbers the rest anew.
    void deleteRow();
    /// Numbers the rows 1..n when the list may be changed (before the report is saved).
    void renumber();
    /// Stores the first three letters of a currency menu item in the current row.
    void chooseCurrency(const QString &item);
    /// Moves to a column of the grid by field name.
    void setCurrentColumn(const QString &field);
    QString currentField() const;
    /// Posts the row being edited through the list's checks; false when it stays in edit.
    bool postRow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void beforePost(MemTable &t);
    /// A row the store is reading in (not one the operator enters).
    bool storeRow(MemTable &t) const;
    /// Numbers the rows 1..n; the rows' checks stay out of it.
    void renumberQuietly(MemTable &t);
    void popupCurrencies();
    /// A refused row: the cursor to the cell that wants mending, on the sheet brought forward.
    void refuseAt(const QString &field);

    Kind m_kind;
    QPointer<MemTable> m_table;
    MemTable::Hooks m_savedHooks;
    QString m_interestField;
    QString m_currencyField;
    bool m_publicDebt;
    bool m_amounts;
    bool m_editable = false;
    bool m_renumber = false;   // a new row was posted: the list is numbered anew
    bool m_renumbering = false;
    TInpGrid *m_grid;
    MemTableModel *m_model;
    QMenu *m_currencies;
};

} // namespace pellar
