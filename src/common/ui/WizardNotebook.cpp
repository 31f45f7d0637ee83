#include "common/ui/WizardNotebook.h"

#include "common/ui/DateEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <optional>

namespace pellar {

namespace {

// Marks a button's handler as running for its whole length, whatever happens in it.
class RunningFlag
{
public:
    explicit RunningFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag &) = delete;
    RunningFlag &operator=(const RunningFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace

TWizardNotebook::TWizardNotebook(QWidget *parent) : QWidget(parent), m_stack(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    connect(m_stack, &QStackedWidget::currentChanged, this, &TWizardNotebook::pageChanged);
}

TWizardNotebook::~TWizardNotebook() = default;

QString TWizardNotebook::nextCaption()
{
    return QStringLiteral("&Dalej >>");
}

QString TWizardNotebook::finishCaption()
{
    return QStringLiteral("&Zakończ");
}

QString TWizardNotebook::backCaption()
{
    return QStringLiteral("<< &Cofnij");
}

int TWizardNotebook::addPage(QWidget *page, const QString &name)
{
    m_pageNames.append(name);
    return m_stack->addWidget(page);
}

int TWizardNotebook::pageCount() const
{
    return m_stack->count();
}

QWidget *TWizardNotebook::page(int index) const
{
    return m_stack->widget(index);
}

QString TWizardNotebook::pageName(int index) const
{
    return m_pageNames.value(index);
}

int TWizardNotebook::PageIndex() const
{
    return m_stack->currentIndex();
}

void TWizardNotebook::setPageIndex(int index)
{
    if (index >= 0 && index < pageCount())
        m_stack->setCurrentIndex(index);
}

QAbstractButton *TWizardNotebook::btnNext() const
{
    return m_btnNext;
}

QAbstractButton *TWizardNotebook::btnBack() const
{
    return m_btnBack;
}

QLabel *TWizardNotebook::lblHeader() const
{
    return m_lblHeader;
}

QLabel *TWizardNotebook::lblInfo() const
{
    return m_lblInfo;
}

void TWizardNotebook::setBtnNext(QAbstractButton *button)
{
    if (m_btnNext)
        disconnect(m_nextConnection);
    m_btnNext = button;
    if (!button)
        return;
    m_nextConnection = connect(button, &QAbstractButton::clicked, this, &TWizardNotebook::onNextClicked);
    // Enter in a field of the wizard goes on: Next is the window's default button, never the first
    // button the dialog would find by itself.
    if (auto *push = qobject_cast<QPushButton *>(button))
        push->setDefault(true);
    // A one-page book finishes at once, so its Next closes the wizard from the first click.
    if (pageCount() == 1) {
        m_nextClosesWithOk = true;
        if (m_revision == Revision::Main)
            button->setText(finishCaption());
    }
}

void TWizardNotebook::setBtnBack(QAbstractButton *button)
{
    if (m_btnBack)
        disconnect(m_backConnection);
    m_btnBack = button;
    if (!button)
        return;
    m_backConnection = connect(button, &QAbstractButton::clicked, this, &TWizardNotebook::onBackClicked);
    button->hide();
}

void TWizardNotebook::setLblHeader(QLabel *label)
{
    m_lblHeader = label;
    const int page = PageIndex();
    if (label && page >= 0 && m_headerCaption.size() > page)
        label->setText(m_headerCaption.at(page));
}

void TWizardNotebook::setLblInfo(QLabel *label)
{
    m_lblInfo = label;
    const int page = PageIndex();
    if (label && page >= 0 && m_infoCaption.size() > page)
        label->setText(m_infoCaption.at(page));
}

void TWizardNotebook::setHeaderCaption(const QStringList &lines)
{
    m_headerCaption = lines;
}

void TWizardNotebook::setInfoCaption(const QStringList &lines)
{
    m_infoCaption = lines;
}

void TWizardNotebook::setStartPage(int page)
{
    const int count = pageCount();
    if (page < 0 || page >= count)
        page = 0;
    m_startPage = page;
    setPageIndex(page);
    if (count > 1 && page != 0) {
        if (page == count - 1) {
            setNextState(true);
        } else {
            showCaptions();
            setNextState(false);
            if (m_btnBack)
                m_btnBack->show();
        }
    } else {
        if (m_btnBack)
            m_btnBack->hide();
        if (count > 1)
            setNextState(false);
    }
}

void TWizardNotebook::loaded()
{
    // The setup program's wizard keeps the page it was built with.
    if (m_revision == Revision::Setup)
        return;
    if (m_defaultPageActive)
        setPageIndex(m_defaultPage);
    showCaptions();
}

void TWizardNotebook::backClick()
{
    std::optional<RunningFlag> running;
    if (m_revision == Revision::Main) {
        if (m_backRunning)
            return;
        running.emplace(m_backRunning);
    }

    const int count = pageCount();
    if (count <= 1 || PageIndex() <= 0) {
        if (m_btnBack)
            m_btnBack->hide();
        return;
    }

    int target = PageIndex() - 1;
    if (m_onBeforeBackClick) {
        try {
            m_onBeforeBackClick(this, target);
        } catch (...) {
            if (m_revision == Revision::Main)
                setPageIndex(target);
            throw;
        }
    }
    setPageIndex(target);
    showCaptions();
    setNextState(false);
    focusPage();

    if (PageIndex() == 0 && count > 1 && m_btnBack)
        m_btnBack->hide();
    if (m_onBackClick)
        m_onBackClick(this);
}

bool TWizardNotebook::nextClick()
{
    std::optional<RunningFlag> running;
    if (m_revision == Revision::Main) {
        if (m_nextRunning)
            return false;
        running.emplace(m_nextRunning);
    }

    const bool finalState = pageCount() <= 1 || isLastPage();
    // A date typed on the page is taken first, as leaving its field would take it.
    if (m_revision == Revision::Main && !DateFieldsAccept(page(PageIndex())))
        return false;
    if (!finalState) {
        const int from = PageIndex();
        int target = from + 1;
        if (m_onBeforeNextClick)
            m_onBeforeNextClick(this, false, target);
        setPageIndex(target);
        showCaptions();
        if (PageIndex() != from)
            focusPage();
        if (m_btnBack) {
            if (m_revision == Revision::Setup || PageIndex() > 0)
                m_btnBack->show();
            else
                m_btnBack->hide(); // refused on the first page: nothing to go back to
        }
    } else if (m_onBeforeFinishClick && !m_onBeforeFinishClick(this)) {
        return false;
    }
    if (isLastPage())
        setNextState(true);
    if (m_onNextClick)
        m_onNextClick(this, finalState);
    return true;
}

void TWizardNotebook::onBackClicked()
{
    backClick();
}

void TWizardNotebook::onNextClicked()
{
    // A click that arrives while the previous one is still handled is dropped whole, so it
    // cannot close the wizard behind the first handler's back either.
    if (m_revision == Revision::Main && m_nextRunning)
        return;

    // As with a button that carries a modal result: the window's result is set before the
    // handlers run, and they may set it back to stay open.
    QDialog *dialog = m_nextClosesWithOk ? enclosingDialog() : nullptr;
    if (dialog)
        dialog->setResult(QDialog::Accepted);
    try {
        if (!nextClick()) {
            // Refused: the wizard stays open on the field that said why.
            if (dialog)
                dialog->setResult(QDialog::Rejected);
            return;
        }
    } catch (...) {
        // A failure while finishing must not look like a finished wizard.
        if (dialog)
            dialog->setResult(QDialog::Rejected);
        throw;
    }
    if (dialog && dialog->isVisible() && dialog->result() == QDialog::Accepted)
        dialog->accept();
}

void TWizardNotebook::focusPage()
{
    if (m_revision != Revision::Main)
        return;
    // The keys go on in the page shown: its first field, or "Dalej" on a page without one, never
    // a button left behind (Enter there would act on it).
    QWidget *shown = page(PageIndex());
    if (!shown || !window()->isVisible())
        return;
    // A field of the page already has the keys (the page itself taking them is not a field).
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != shown && shown->isAncestorOf(focus) && (focus->focusPolicy() & Qt::TabFocus))
        return;
    // In tab order: the window's focus chain, its widgets of the page.
    QWidget *top = window();
    for (QWidget *w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
        if (shown->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (m_btnNext && m_btnNext->isVisible() && m_btnNext->isEnabled())
        m_btnNext->setFocus(Qt::TabFocusReason);
}

void TWizardNotebook::showCaptions()
{
    const int page = PageIndex();
    if (page < 0)
        return;
    if (m_lblHeader && m_headerCaption.size() > page)
        m_lblHeader->setText(m_headerCaption.at(page));
    if (m_lblInfo && m_infoCaption.size() > page)
        m_lblInfo->setText(m_infoCaption.at(page));
}

void TWizardNotebook::setNextState(bool closesWithOk)
{
    m_nextClosesWithOk = closesWithOk;
    if (!m_btnNext)
        return;
    const bool finishText = closesWithOk && m_revision == Revision::Main;
    m_btnNext->setText(finishText ? finishCaption() : nextCaption());
}

QDialog *TWizardNotebook::enclosingDialog() const
{
    return qobject_cast<QDialog *>(window());
}

bool TWizardNotebook::isLastPage() const
{
    const int count = pageCount();
    return count > 0 && PageIndex() == count - 1;
}

} // namespace pellar
