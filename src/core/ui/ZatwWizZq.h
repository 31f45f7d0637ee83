#pragma once

// The approval wizard "Zatwierdzanie sprawozdania jednostki organizacyjnej": information, the
// result of the error check (blocked by critical errors, the password asked again when there are
// errors or warnings), and the report date. It changes nothing but the date it hands back;
// ApproveReport closes and stamps the report afterwards.

#include <QDateTime>
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellar {

class DateEdit;
class TWizardNotebook;

class TfrmZatwWizZq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmZatwWizZq(QWidget *parent = nullptr);

    void setStartText(const QString &text);
    void setReportDate(const QDateTime &date);
    QDateTime reportDate() const;

    TWizardNotebook *wzrdZatw() const { return m_book; }
    QPushButton *btnNext() const { return m_btnNext; }
    QPushButton *btnBack() const { return m_btnBack; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QLabel *lblErrInfo() const { return m_lblErrInfo; }
    QLineEdit *ePass() const { return m_ePass; }
    DateEdit *DatSpraw() const { return m_datSpraw; }
    QList<QLineEdit *> counters() const { return m_counters; }
    QPushButton *btnPokazBledy() const { return m_btnErrors; }

    /// Leaving the date edit: a refused date is reported and the header's date put back.
    bool DatSprawExit();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeInfoPage();
    QWidget *makeErrorsPage();
    QWidget *makeDatePage();
    void arriveAtErrors();
    void ePassChange();
    /// Leaving the errors page: the password asked is right, or "Błędne hasło" and the page stays.
    bool passwordGoesOn();
    void bindCounters();
    QDateTime headerDate() const;

    TWizardNotebook *m_book;
    QPushButton *m_btnBack;
    QPushButton *m_btnNext;
    QPushButton *m_btnCancel;
    QLabel *m_lblStartInfo = nullptr;
    QLabel *m_lblErrInfo = nullptr;
    QLabel *m_lblPass = nullptr;
    QLineEdit *m_ePass = nullptr;
    QPushButton *m_btnErrors = nullptr;
    QList<QLineEdit *> m_counters;
    QList<QLabel *> m_counterLabels;
    DateEdit *m_datSpraw = nullptr;
    bool m_passwordAsked = false;
    bool m_stayed = false; // the last "Dalej" kept the page
};

/// Shows the wizard modally and frees it; false when cancelled, else *chosen is the report date.
bool RunApprovalWizard(const QString &startText, const QDateTime &reportDate, QDateTime *chosen);
/// The wizard RunApprovalWizard shows, while it is open (the error list can cancel it).
TfrmZatwWizZq *ActiveApprovalWizard();
/// Replaces the password test of page 1 (default: VerifyUserPassword of the active operator).
void setApprovalPasswordCheck(std::function<bool(const QString &)> check);

} // namespace pellar
