#pragma once

// The first-start wizard: which local-government unit uses the program, and the first
// administrator of a database that has none.

#include "shell/StartWizData.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace pellar {

class TWizardNotebook;

class TfrmStartWiz : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmStartWiz(QWidget *parent = nullptr);
    ~TfrmStartWiz() override;

    WomKind kind() const;
    void setKind(WomKind kind);
    const StartWizChoice &choice() const { return m_choice; }
    /// The administrator this wizard created (empty when the database had one).
    QString createdAdministrator() const { return m_createdAdmin; }
    bool wantsUserData() const;

    TWizardNotebook *book() const { return m_book; }
    QPushButton *btnBack() const { return m_btnBack; }
    QPushButton *btnNext() const { return m_btnNext; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    /// The list of a list page (province, county, commune or union).
    QTableWidget *list(int page) const;
    QGroupBox *adminBox() const { return m_adminBox; }
    QLineEdit *edAdminId, *edAdminPassword, *edAdminRepeat;
    QLabel *lblSummary;

private:
    QWidget *makeTypePage();
    QWidget *makeListPage(int page, const QStringList &columns);
    QWidget *makeCheckPage();
    void beforeNext(int &newPage);
    void beforeBack(int &newPage);
    void arrive(int page);
    void fillList(int page, const QList<WomUnit> &rows);
    void fitList(QTableWidget *table);
    void takeChoice(int page);
    void showSummary();
    void finish();

    std::unique_ptr<TStartWizData> m_data;
    StartWizChoice m_choice;
    QList<WomUnit> m_rows[StartWizPageCount];
    QTableWidget *m_lists[StartWizPageCount] = {};
    QLabel *m_chosen[StartWizPageCount] = {};
    QString m_countyKind;
    bool m_needsAdmin = false;
    QString m_createdAdmin;

    TWizardNotebook *m_book;
    QButtonGroup *m_kinds;
    QLabel *m_lblProvinceOnCounty, *m_lblCountyOnCommune;
    QCheckBox *m_cbUserData;
    QGroupBox *m_adminBox;
    QPushButton *m_btnBack, *m_btnNext, *m_btnCancel;
};

/// Runs the wizard on the main database. False when it was cancelled (PARAMS stays empty).
/// When the operator asked for the further data, the parameters dialog follows, with the new
/// administrator acting for it.
bool RunStartWizard();

} // namespace pellar
