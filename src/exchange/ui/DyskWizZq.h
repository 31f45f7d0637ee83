#pragma once

// "Zaczytywanie danych z dysku/dyskietki": choose a received file, unpack it, stage it into the
// buffer, show what the buffer tests found, match the units, list the staged reports and load
// them. The window holds no data: every step is an operation of the import module.

#include <QDialog>
#include <QList>
#include <QVariantMap>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace pellar {

class TMoveNavigator;
class TWizardNotebook;
class TdtmUnArchZq;

class TfrmDyskWizZq : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDyskWizZq(TdtmUnArchZq *module, QWidget *parent = nullptr);
    ~TfrmDyskWizZq() override;

    // The controls a scripted test drives.
    TWizardNotebook *wzrdImport = nullptr;
    QComboBox *cbDrive = nullptr;
    QLabel *lblFolder = nullptr;
    QListWidget *lsFolders = nullptr; ///< "Wybór katalogu"
    QListWidget *lsFiles = nullptr;
    QLineEdit *edFile = nullptr;
    QPlainTextEdit *memDescription = nullptr;
    QTableWidget *gridDbf = nullptr;
    TMoveNavigator *nvDbf = nullptr;
    QTableWidget *gridEvents = nullptr;
    QPlainTextEdit *memEvent = nullptr;
    QTableWidget *gridEventRows = nullptr;
    QTableWidget *gridMatch = nullptr;
    QTableWidget *gridPositions = nullptr;
    QTableWidget *gridControl = nullptr;
    QButtonGroup *rgLoad = nullptr;
    QTableWidget *gridReports = nullptr;
    QPushButton *btnPreview = nullptr;
    QPushButton *btnRecount = nullptr;
    QLabel *lblRed = nullptr;
    QLabel *lblSummary = nullptr;
    QLabel *lblDescription = nullptr;
    QPushButton *btnDbf = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnCancel = nullptr;

    /// Shows a folder in the file list (as choosing it in the folder list would).
    void chooseFolder(const QString &path);
    /// Picks a file of the list by name ("Plik:").
    void chooseFile(const QString &name);
    /// "Dopasuj Zq" for a row with the unit chosen in the pick list.
    void pickUnit(int row, int idZq);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeChosenFile();
    void takeTypedPath();
    QWidget *page0();
    QWidget *page1();
    QWidget *page2();
    QWidget *page3();
    QWidget *page4();
    QWidget *page5();
    QWidget *page6();
    QWidget *page7();
    void fileChanged();
    void beforeNext(int &page);
    void beforeBack(int &page);
    void pageChanged(int page);
    void finish();
    bool unpack();
    bool stage();
    void showEvents();
    void showMatch();
    void showReports();
    void showDbf();
    void fillDbfGrid(QTableWidget *grid, const QString &path);
    void moveMainPeriod();
    int startPage() const { return m_showDbf ? 1 : 0; }
    void setBusy(bool busy);
    struct LongStep;

    TdtmUnArchZq *m_module;
    QList<QVariantMap> m_reports; ///< the rows of the report list
    QString m_folder;
    QString m_file;
    bool m_showDbf = false;
    bool m_staged = false;
    bool m_loadAll = false;
    bool m_newPositions = false;
    bool m_controlData = false;
};

/// The main window's "Sprawdź dyskietkę": runs the wizard with the buffer in DBi_Zq, which
/// shows the main data again when the wizard closes, also after a failure.
bool OpenImportWizard(const QString &fileName, QWidget *parent = nullptr);

} // namespace pellar
