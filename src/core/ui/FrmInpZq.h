#pragma once

// The base report form of the fixed-field reports (tax income, lost income, balance sheets):
// the report date, the band of versions, the row of buttons (delete, correction, verification,
// approval, print, remarks, label, help, close), the error line of the field being entered and
// the report template. A descendant sets Kind and Store, puts its "Ed_" fields on CentralPanel()
// (addAmountField binds them) and overrides the hooks its data needs.

#include "core/SaveOutcome.h"
#include "core/ui/ReportCommandPath.h"
#include "platform/report/ReportEngine.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace pellar {

class DateEdit;
class FieldKeyHandler;
class FieldLink;
class MemTable;
class MemTableModel;
class TShadowButton;
class TdtmSprawZq;
class VersionChoice;

class TFrmInpZq : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmInpZq(QWidget *parent = nullptr);
    ~TFrmInpZq() override;

    // --- fields ---------------------------------------------------------------------------
    bool MayClose = false;
    bool MayDelete = false;
    QString Kind;
    TdtmSprawZq *Store = nullptr;
    bool SaveOnClose = true;
    bool Editable = false;
    QString Title;
    bool Preview = false;
    /// The template file the print shows (set by PreparePrintData).
    QString TemplateFile;
    MemTable *Header() const { return m_header; }

    // --- hooks, in slot order ----------------------------------------------------------------
    virtual void BtnTakClick();
    virtual void BtnKorClick();
    virtual void BtnViewClick();
    /// Readies the form's own tables for the store's write; false (said) when they cannot be, and
    /// nothing is written.
    virtual bool PrepareSave() { return true; }
    virtual void UpdateButtons();
    virtual void DisableDataControls();
    virtual void EnableDataControls();
    virtual void BindStore();
    virtual void PostPending(bool keepCheck) { Q_UNUSED(keepCheck); }
    virtual void PreparePrintData() {}
    virtual void RefreshView();
    virtual void FocusFirstField() {}
    virtual void PostHeader();
    /// Whether closing has anything to write (what was typed is in the tables by then); a form
    /// that tracks its changes says no when nothing was edited, so the close writes nothing.
    virtual bool HasChanges() { return true; }
    /// Takes the form's own fields that the field list does not (a plan report's control
    /// numbers), as every command does first; false after saying why one is refused.
    virtual bool TakeOwnFields() { return true; }
    /// The rows and the header are stored as the window shows them: the only place a form clears its
    /// change mark and takes what it shows as read, so a save that failed keeps both.
    virtual void SaveStored() {}
    /// The version shown was read anew from the database (approved elsewhere meanwhile).
    virtual void ReportReadAnew() { RefreshView(); }
    /// The table the navigator's buttons act on (default: the kind's table).
    virtual MemTable *NavigatorTable();
    /// Whether that table is a list whose rows the navigator inserts and deletes.
    virtual bool NavigatorAddsRows() const { return false; }
    /// The navigator's delete on that table (default: asks when the row holds amounts).
    virtual void NavigatorDelete(MemTable &table);
    /// The navigator's insert on that table (default: the table's insert).
    virtual void NavigatorInsert(MemTable &table);
    /// The navigator's "Zapisz" (default: the pending edits posted, that table's with its check).
    virtual void NavigatorPost();

    // --- operations ----------------------------------------------------------------------------
    /// The one way a command of the form acts (its buttons, the navigator, the band, its sheets):
    /// the open cell or field is taken first, and the command runs only when it was; the answer
    /// to a write refused meanwhile is carried out after it. False when refused or not stored.
    bool RunCommand(const std::function<void()> &command) { return m_path.run(command); }
    /// The open grid cell and the typed fields taken into their tables; false when one refused what
    /// it holds (said, the cursor kept on it).
    [[nodiscard]] bool TakeOpenEdit() { return m_path.takeOpenEdit(); }
    /// Posts a table being edited, its before-post check detached unless keepCheck.
    static void PostTable(MemTable *table, bool keepCheck);
    /// The header (the label with it) written; a command goes on only when it was stored.
    SaveOutcome SaveHeader();
    /// The rows, the header and NODATA in one commit; a command goes on only when stored.
    SaveOutcome SaveData(bool final);
    /// All that was typed, as the close, the band and the printout save it (a form whose rows
    /// and header are saved apart saves both); a command goes on only when stored.
    virtual SaveOutcome SaveAll();
    bool DeleteCurrentReport();
    void BtnWeryfikujClick();
    void BtnZakonczClick();
    void BtnAnulujClick();
    void ButtonUwagiClick();
    void ButtonMetkaClick();
    bool EdDataSChange();
    void setBandExpanded(bool expanded);
    bool bandExpanded() const;

    /// Binds an amount edit named "Ed_..." of the central panel to a field of the kind's table:
    /// validator, key filter, Enter navigation and the error line.
    FieldLink *addAmountField(QLineEdit *edit, MemTable *table, const QString &field, bool amounts = true);
    /// Puts a field the form binds itself into the form's one list of fields, which every command
    /// takes before it acts, the close too, and RefreshView refreshes.
    void registerField(FieldLink *link) { m_path.registerField(link); }
    /// A field bound anew (a memo following its grid) leaves the list with its old link.
    void unregisterField(FieldLink *link) { m_path.unregisterField(link); }
    const QList<FieldLink *> &fieldLinks() const { return m_path.fieldLinks(); }
    ReportCommandPath &commandPath() { return m_path; }
    FieldKeyHandler *keyHandler() const { return m_keys; }

    // --- published controls ------------------------------------------------------------------
    QWidget *CentralPanel() const { return m_panel7; }
    DateEdit *EdDataS() const { return m_edDataS; }
    QTableView *GridWybS() const { return m_gridWybS; }
    QWidget *DBNavigator1() const { return m_navigator; }
    QLineEdit *EdBl() const { return m_edBl; }
    QLabel *LblKor() const { return m_lblKor; }
    QPushButton *btnUsunSpr() const { return m_btnUsun; }
    QPushButton *BtnKor() const { return m_btnKor; }
    QPushButton *BtnWeryfikuj() const { return m_btnWeryfikuj; }
    QPushButton *BtnZakoncz() const { return m_btnZakoncz; }
    QPushButton *btnView() const { return m_btnView; }
    TShadowButton *ButtonUwagi() const { return m_btnUwagi; }
    QPushButton *ButtonMetka() const { return m_btnMetka; }
    QToolButton *ToolbarButton971() const { return m_btnClose; }
    QPushButton *BtnTak() const { return m_btnTak; }
    ReportEngine &frReport1() { return m_report; }

protected:
    /// "Tak": what was typed saved, then the header goes to the version marked in the band; false
    /// when the save was not stored or the header stayed.
    bool TakeChosenVersion();
    /// The band opens on the version shown.
    void MarkShownVersion();
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTop(QLayout *layout);
    void buildBand(QLayout *layout);
    void buildBottom(QLayout *layout);
    /// The closing step (the save); false when the form stays open.
    bool formClose();
    bool commitFields(); // false: the report date or a field refused what it holds
    bool takeDate();
    void readReportAnew();
    MemTable *kindTable() const;

    MemTable *m_header = nullptr;
    VersionChoice *m_versions = nullptr;
    QMetaObject::Connection m_headerHook;
    qint64 m_bandBookmark = 0;
    bool m_closed = false;
    ReportEngine m_report;
    FieldKeyHandler *m_keys = nullptr;
    ReportCommandPath m_path;
    FieldLink *m_dateLink = nullptr;

    DateEdit *m_edDataS;
    QGroupBox *m_band;
    QWidget *m_bandBody;
    QLineEdit *m_edRok;
    QLineEdit *m_edOkres;
    QLabel *m_lblKor;
    QTableView *m_gridWybS;
    QPushButton *m_btnTak;
    QPushButton *m_btnAnuluj;
    QWidget *m_panel7;
    QLineEdit *m_edBl;
    QWidget *m_navigator;
    QPushButton *m_btnUsun;
    QPushButton *m_btnKor;
    QPushButton *m_btnWeryfikuj;
    QPushButton *m_btnZakoncz;
    QPushButton *m_btnView;
    TShadowButton *m_btnUwagi;
    QPushButton *m_btnMetka;
    QToolButton *m_btnClose;
};

} // namespace pellar
