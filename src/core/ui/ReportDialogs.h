#pragma once

// The small dialogs every report form opens: the report label (general remark and correction
// request of the header), the remark of one row, the data of the reporting unit, and the
// description of a classification.

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QTextEdit;

namespace pellar {

class DateEdit;
class FieldLink;
class MemTable;

/// "Dodatkowe informacje do sprawozdania": UWAGI, DOPOPR, KTOPOPR and DOKIEDY of the header.
class TFrmMetka : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmMetka(MemTable *header, QWidget *parent = nullptr);
    bool editable = false;
    QPlainTextEdit *MemoUwagi() const { return m_memo; }
    QCheckBox *DBCheck_DOPOPR() const { return m_check; }
    QLineEdit *DBEdit_KTOPOPR() const { return m_who; }
    DateEdit *EdDataS() const { return m_date; }

    /// Closed only with a date that exists in "Do kiedy".
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPlainTextEdit *m_memo;
    QCheckBox *m_check;
    QLineEdit *m_who;
    DateEdit *m_date;
    QList<FieldLink *> m_links;
};

/// "Uwagi do sprawozdania jednostek organizacyjnych": a memo bound by the caller to a field.
class TFrmUwagiZq : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmUwagiZq(QWidget *parent = nullptr);
    void bindMemo(MemTable *table, const QString &field);
    bool editable = false;
    QPlainTextEdit *MemoUwagi() const { return m_memo; }
    QTextEdit *RxRichE() const { return m_rich; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QPlainTextEdit *m_memo;
    QTextEdit *m_rich;
    FieldLink *m_link = nullptr;
    QPointer<MemTable> m_lifted;
    bool m_keptReadOnly = false;
};

/// "Dane jednostki organizacyjnej": twenty read-only fields of the selected unit.
class TfrmDaneWomZq : public QDialog
{
    Q_OBJECT
public:
    /// address: the unit's register row (rxqrZqDopAkt); units: the local-government units.
    TfrmDaneWomZq(MemTable *address, MemTable *units, QWidget *parent = nullptr);
    QList<QLineEdit *> edits() const { return m_edits; }

private:
    QList<QLineEdit *> m_edits;
};

/// The label dialog over the form's top-left corner, read-only unless editable.
void ShowReportLabel(QWidget *form, bool editable);
/// The remark (UWAGI) of the focused grid row of the Rb-30 to Rb-33 forms.
void ShowPositionRemarks(bool editable);
/// The remark dialog on a field of a table at the caller's corner.
void ShowRemarkDialog(QWidget *caller, MemTable *table, const QString &field, bool editable,
                      const QString &caption = {});
/// The data of the selected unit; nothing without a unit list. Failures are swallowed.
void ShowUnitData();
/// The description of a classification from the store's dictionaries.
void ShowClassificationDescription(const QString &dzial, const QString &rozdzial, const QString &par,
                                   const QString &par4, bool expenditure = false);

} // namespace pellar
