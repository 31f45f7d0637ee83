#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QDialog;
class QLabel;
class QStackedWidget;

namespace pellar {

class TWizardNotebook;

// Handlers of the page book; a "before" handler may change the target page, and refuses the
// move by setting it to the current page.
using TbtnBackClick = std::function<void(TWizardNotebook *sender)>;
using TbtnNextClick = std::function<void(TWizardNotebook *sender, bool finalState)>;
using TbtnBeforeBackClick = std::function<void(TWizardNotebook *sender, int &newPageIndex)>;
using TbtnBeforeNextClick =
    std::function<void(TWizardNotebook *sender, bool finalState, int &newPageIndex)>;
// Before finishing on the last page: false keeps the wizard open (the handler has said why and put
// the focus on the field).
using TbtnBeforeFinishClick = std::function<bool(TWizardNotebook *sender)>;

/// The page book of every wizard. The wizard window owns the Back and Next buttons and the two
/// labels and hands them over; the book takes over the buttons' clicks, moves between its
/// pages and keeps the captions of the buttons and labels in step with the page.
///
/// Next is the window's default button, so Enter in a field goes on (on the last page, finishes),
/// never back.
///
/// Every Next first takes the dates typed on the page (a refused one keeps the page, or keeps the
/// wizard open on the last page). A move refused by the "before" handler leaves the page and Back
/// as they were: Back shows only off the first page.
///
/// On the last page Next closes an enclosing QDialog with Accepted, unless the "before finish"
/// handler refuses: the dialog's result is set to Accepted before the finishing handler runs, and
/// that handler keeps the wizard open by setting it back with `setResult(0)`.
class TWizardNotebook : public QWidget
{
    Q_OBJECT

public:
    // The setup program's configuration wizard keeps the older behaviour (see setRevision).
    enum class Revision { Main, Setup };

    explicit TWizardNotebook(QWidget *parent = nullptr);
    ~TWizardNotebook() override;

    static QString nextCaption();   // "&Dalej >>"
    static QString finishCaption(); // "&Zakończ"
    static QString backCaption();   // "<< &Cofnij", for the wizard's own Back button

    // Pages: one shown at a time, selected by PageIndex.
    int addPage(QWidget *page, const QString &name = {});
    int pageCount() const;
    QWidget *page(int index) const;
    QString pageName(int index) const;
    int PageIndex() const;
    // Shows the page without touching buttons or labels; an index out of range is ignored.
    void setPageIndex(int index);

    QAbstractButton *btnNext() const;
    void setBtnNext(QAbstractButton *button);
    QAbstractButton *btnBack() const;
    void setBtnBack(QAbstractButton *button);
    QLabel *lblHeader() const;
    void setLblHeader(QLabel *label);
    QLabel *lblInfo() const;
    void setLblInfo(QLabel *label);

    const QStringList &HeaderCaption() const { return m_headerCaption; }
    void setHeaderCaption(const QStringList &lines);
    const QStringList &InfoCaption() const { return m_infoCaption; }
    void setInfoCaption(const QStringList &lines);

    int StartPage() const { return m_startPage; }
    void setStartPage(int page);

    int DefaultPage() const { return m_defaultPage; }
    void setDefaultPage(int page) { m_defaultPage = page; }
    bool DefaultPageActive() const { return m_defaultPageActive; }
    void setDefaultPageActive(bool active) { m_defaultPageActive = active; }

    Revision revision() const { return m_revision; }
    void setRevision(Revision revision) { m_revision = revision; }

    void setOnButtonBackClick(TbtnBackClick handler) { m_onBackClick = std::move(handler); }
    void setOnButtonNextClick(TbtnNextClick handler) { m_onNextClick = std::move(handler); }
    void setOnButtonBeforeBackClick(TbtnBeforeBackClick handler) { m_onBeforeBackClick = std::move(handler); }
    void setOnButtonBeforeNextClick(TbtnBeforeNextClick handler) { m_onBeforeNextClick = std::move(handler); }
    void setOnButtonBeforeFinishClick(TbtnBeforeFinishClick handler) { m_onBeforeFinishClick = std::move(handler); }

    // True while Next closes the wizard with OK (on the last page).
    bool nextClosesWithOk() const { return m_nextClosesWithOk; }

    // Called by the wizard once its pages, buttons, labels and lists are in place: shows the
    // default page when DefaultPageActive, then the header and hint of the current page.
    void loaded();

    // The moves behind the two buttons; the buttons' clicks land here. nextClick is false when the
    // page's dates or the "before finish" handler refused.
    void backClick();
    bool nextClick();

Q_SIGNALS:
    void pageChanged(int index);

private:
    void onBackClicked();
    void onNextClicked();
    void showCaptions();
    void focusPage();
    void setNextState(bool closesWithOk);
    QDialog *enclosingDialog() const;
    bool isLastPage() const;

    QStackedWidget *m_stack;
    QStringList m_pageNames;
    // The buttons and labels belong to the wizard window.
    QPointer<QAbstractButton> m_btnNext;
    QPointer<QAbstractButton> m_btnBack;
    QPointer<QLabel> m_lblHeader;
    QPointer<QLabel> m_lblInfo;
    QMetaObject::Connection m_nextConnection;
    QMetaObject::Connection m_backConnection;
    QStringList m_headerCaption;
    QStringList m_infoCaption;
    int m_startPage = 0;
    int m_defaultPage = 0;
    bool m_defaultPageActive = false;
    Revision m_revision = Revision::Main;
    bool m_nextClosesWithOk = false;
    bool m_backRunning = false;
    bool m_nextRunning = false;
    TbtnBackClick m_onBackClick;
    TbtnNextClick m_onNextClick;
    TbtnBeforeBackClick m_onBeforeBackClick;
    TbtnBeforeNextClick m_onBeforeNextClick;
    TbtnBeforeFinishClick m_onBeforeFinishClick;
};

} // namespace pellar
