#pragma once

// "Lista błędów": the error rows of the report in work, their printout "zq_frErr.frf", and for
// the income and expenditure reports the jump to the faulty cell of the open form's grid.

#include "platform/report/ReportEngine.h"

#include <QDialog>
#include <QVariant>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace pellar {

class TFrmBledyZq : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBledyZq(const QString &kind, QWidget *parent = nullptr);

    /// Reads the error rows of the current header (the print module's qrBledy).
    void loadErrors();
    int errorCount() const;
    void setCurrentError(int row);
    int currentError() const;
    /// A field of the current error row ("POLE", "STATUS"...); null when none.
    QVariant errorValue(const QString &field) const;

    /// The printout variables: "tytul" and "poczta".
    void reportVariable(const QString &name, QVariant &value) const;
    void BtnPodgladClick();

    QLabel *TitleLabel() const { return m_title; }
    QTableWidget *Grid() const { return m_grid; }
    QWidget *PanelKlas() const { return m_panelKlas; }
    QPushButton *BtnSkocz() const { return m_btnSkocz; }
    QPushButton *BtnAnulujZatw() const { return m_btnAnuluj; }
    QPushButton *BtnZamknij() const { return m_btnZamknij; }
    QPushButton *BtnPodglad() const { return m_btnPodglad; }
    QWidget *ComparisonPanel() const { return m_comparison; }
    ReportEngine &frReport1() { return m_report; }

    /// Modal results of the two buttons that end an approval.
    static constexpr int ResultIgnore = 5;
    static constexpr int ResultYes = 6;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rowChanged();

    QString m_kind;
    QList<QVariantHash> m_rows;
    ReportEngine m_report;
    QLabel *m_title;
    QTableWidget *m_grid;
    QLineEdit *m_algorytm;
    QPlainTextEdit *m_opis;
    QWidget *m_comparison;
    QLineEdit *m_lewa, *m_operator, *m_prawa, *m_typ, *m_zrodlo;
    QWidget *m_panelKlas;
    QLineEdit *m_dzial, *m_rozdzial, *m_par;
    QPushButton *m_btnSkocz;
    QPushButton *m_btnPodglad;
    QPushButton *m_btnAnuluj;
    QPushButton *m_btnZamknij;
};

/// Opens the list modally for the report in work. hideJump 1 hides "Skocz do pozycji".
void ShowErrorList(const QString &kind, int hideJump);

/// The open income or expenditure form's grid: moves to the field on the row the jump found
/// (the row is already current in the kind's position table).
using ErrorFieldTarget = std::function<void(const QString &field)>;
void setErrorFieldTarget(const QString &kind, ErrorFieldTarget target);
/// Moves the kind's position rows and form to the error's position; false when none matches.
bool GoToErrorField(const QString &kind, const QString &dzial, const QString &rozdzial, const QString &par,
                    const QString &field);

} // namespace pellar
