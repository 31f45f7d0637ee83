#pragma once

// The parameters dialog: the unit's data, the mailbox, the folders and the column locks.

#include "shell/ParamData.h"

#include <QDialog>
#include <QHash>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QTabWidget;

namespace pellar {

class TFrmParam : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmParam(QWidget *parent = nullptr);
    ~TFrmParam() override;

    TParamData &data() { return *m_data; }
    QTabWidget *pageControl() const { return m_tabs; }

    /// "&Zamknij": the checks, then the save.
    void CloseClick();

    // Controls, by the name of what they hold.
    QLineEdit *edRegon, *edUrzad, *edMiejsc, *edUlica, *edKodPocz, *edPoczta, *edKontakt, *edTelefon, *edFaks,
        *edTelFax, *edEmail;
    QPlainTextEdit *edUwagi;
    QCheckBox *cbIsPost, *cbRemember, *cbLockIncome, *cbLockExpenses;
    QLineEdit *edMailAdr, *edAccount, *edPassword, *edSmtp, *edPop3, *edSmtpPort, *edPop3Port;
    QSlider *slTimeout;
    QLabel *lblTimeout;

private:
    void buildUnitTab(QWidget *tab);
    void buildMailTab(QWidget *tab);
    void buildFoldersTab(QWidget *tab);
    void showData();
    void takeData();
    void enableMail(bool on);
    void focusMailField(MailField field);
    QString editText(const QObject *edit) const;
    /// The edit's value for the data: as read while it shows what it showed at showData().
    QString taken(const QObject *edit) const;

    std::unique_ptr<TParamData> m_data;
    QTabWidget *m_tabs;
    QWidget *m_tabUnit, *m_tabMail, *m_tabFolders;
    struct Shown
    {
        QString text;
        QString value;
    };
    QHash<const QObject *, Shown> m_shown;
};

/// Opens the dialog modally on the main database (the "Podstawowe dane o użytkowniku" tab first).
void ShowParamsDialog();

} // namespace pellar
