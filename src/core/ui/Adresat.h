#pragma once

// "Adresat sprawozdania": the addressees of printed reports (table ADRESAT) with the choice of
// the one the printouts name until the program ends.

#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolButton;

namespace pellar {

class FieldLink;
class MemTableModel;
class TAddresseeTable;

class TfrmAdresat : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAdresat(const QSqlDatabase &db, QWidget *parent = nullptr);
    ~TfrmAdresat() override;

    TAddresseeTable &addressees() { return *m_table; }
    QTableView *dbgAdresat() const { return m_grid; }
    QLineEdit *dbeAdresat() const { return m_name; }
    QPlainTextEdit *dbmAdres() const { return m_address; }
    /// The navigator's buttons by hint ("Dodaj adresata"...).
    QToolButton *navigatorButton(const QString &hint) const;

    /// "OK": posts a pending edit and makes the current row the chosen addressee.
    void btnZamknijClick();
    void insertAddressee();
    void postAddressee();

private:
    void refreshLinks();
    TAddresseeTable *m_table;
    MemTableModel *m_model;
    QTableView *m_grid;
    QLineEdit *m_name;
    QPlainTextEdit *m_address;
    FieldLink *m_nameLink;
    FieldLink *m_addressLink;
    QList<QToolButton *> m_navigator;
};

/// With always set (every printout), the addressee dialog; otherwise a quarterly period takes the
/// regional chamber of PARAMS, and a month period or an empty seat opens the dialog.
void ChooseAddressee(bool always);
/// The dialog behind ChooseAddressee, on DB_Zq.
void ShowAddresseeDialog();

} // namespace pellar
