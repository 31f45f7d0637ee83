#pragma once

// "Eksport danych": what to send, which reports, where to; the reports that will go; a summary;
// and on "Zakończ" the dispatch itself.

#include "exchange/ExchangeNames.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTreeView;

namespace pellar {

class TWizardNotebook;
class TdtmArchZq;
class TdtmArch_ZNZq;
class TdtmPoczta;
struct RowSet;

class TfrmWizEksportZq : public QDialog
{
    Q_OBJECT

public:
    TfrmWizEksportZq(TdtmArchZq *arch, TdtmArch_ZNZq *zn, TdtmPoczta *mail, QWidget *parent = nullptr);
    ~TfrmWizEksportZq() override;

    bool Is_ZN() const { return isDebtKind(m_kind); }

    // The controls a scripted test drives.
    TWizardNotebook *wzrdEksport = nullptr;
    QButtonGroup *rgKind = nullptr;
    QButtonGroup *rgMode = nullptr;
    QButtonGroup *rgWay = nullptr;
    QTableWidget *gridEvents = nullptr;
    QTableWidget *gridEventReports = nullptr;
    QTableWidget *gridUnits = nullptr;
    QTableWidget *gridUnitReports = nullptr;
    QComboBox *cbDrive = nullptr;
    QTreeView *lsDirectory = nullptr;
    QLabel *lblFolder = nullptr;
    QLineEdit *edFrom = nullptr;
    QLineEdit *edTo = nullptr;
    QLineEdit *edSubjectFile = nullptr;
    QLineEdit *edSubject = nullptr;
    QLineEdit *edAttachment = nullptr;
    QPlainTextEdit *memBody = nullptr;
    QLabel *lblNoReports = nullptr;
    QTableWidget *gridReports = nullptr;
    QLabel *lblSummary = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnCancel = nullptr;

    /// Points the folder list at a folder (as a click into the list would).
    void chooseFolder(const QString &path);
    QString targetFolder() const { return m_folder; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildPages();
    QWidget *page0();
    QWidget *page1();
    QWidget *page2();
    QWidget *page3();
    QWidget *page4();
    QWidget *page5();
    QWidget *page6();
    void beforeNext(int &newPage);
    void beforeBack(int &newPage);
    void pageChanged(int page);
    void finish();
    void fillDrives();
    void cbDriveChange(int index);
    void proposeFolder(const QString &folder);
    void showFolder();
    TdtmArchZq *module() const;
    QString computeFileName();
    int selectedEvent() const;
    int selectedUnit() const;
    void leavePage5();

    TdtmArchZq *m_arch;
    TdtmArch_ZNZq *m_zn;
    TdtmPoczta *m_mail;
    QFileSystemModel *m_dirs = nullptr;
    ArchiveKind m_kind = ArchiveKind::Basic;
    DispatchMode m_mode = DispatchMode::All;
    bool m_byMail = false;
    QString m_folder;
    bool m_keepFolderInView = false; // the chosen folder followed into view as the tree fills
    QString m_recipient;
    QString m_fileName;
    std::unique_ptr<RowSet> m_events;
    std::unique_ptr<RowSet> m_units;
};

/// Opens the wizard on the current period; true unless it was cancelled.
bool OpenExportWizard(QWidget *parent = nullptr);

/// Fills a read-only grid from rows: (column name, title) pairs; all columns when none given.
void FillGrid(QTableWidget *grid, const RowSet &rows, const QList<std::pair<QString, QString>> &columns = {});

} // namespace pellar
