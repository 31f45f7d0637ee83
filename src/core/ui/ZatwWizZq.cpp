/*
 * A three-page approval wizard (information, result of the error check with an optional password,
 * report date) built on TWizardNotebook, with the module-level functions that run it. Every page
 * reads the current store's report header through header(), which yields nothing when there is no
 * store or the header table is inactive or empty, so each reading falls back to empty text or
 * zero. The notebook's callbacks carry the page logic: arriving on page 1 runs arriveAtErrors,
 * leaving it runs passwordGoesOn, finishing runs DatSprawExit. RunApprovalWizard creates, shows
 * and frees the dialog and hands back the chosen date; setApprovalPasswordCheck replaces the
 * password test.
 */
#include "core/ui/ZatwWizZq.h"

#include "common/ui/DateEdit.h"
#include "common/ui/WizardNotebook.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "shell/ReportDates.h"
#include "shell/UserRights.h"
#include "shell/ui/HelpWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <QPointer>

namespace pellar {

namespace {

// A function-local static gives one replaceable check, made on first use; while it is empty
// passwordAccepted falls back to VerifyUserPassword.
std::function<bool(const QString &)> &passwordCheck()
{
    static std::function<bool(const QString &)> check;
    return check;
}

bool passwordAccepted(const QString &text)
{
    return passwordCheck() ? passwordCheck()(text) : VerifyUserPassword(text);
}

// The single gate for header reads: a store must exist and its header table must be active and
// hold a row, or null is returned and the helpers below return empty text or 0.
MemTable *header()
{
    TdtmSprawZq *s = CurrentReportStore();
    return s && s->MemSprawozd().isActive() && !s->MemSprawozd().isEmpty() ? &s->MemSprawozd() : nullptr;
}

QString headerText(const char *name)
{
    MemTable *h = header();
    return h ? h->fieldByName(QString::fromLatin1(name)).asString() : QString();
}

// With no header every count reads 0, and headerText("NoData") reads empty, which does not compare
// equal to "T".
int headerInt(const char *name)
{
    MemTable *h = header();
    return h ? h->fieldByName(QString::fromLatin1(name)).asInteger() : 0;
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

} // namespace

void setApprovalPasswordCheck(std::function<bool(const QString &)> check)
{
    passwordCheck() = std::move(check);
}

TfrmZatwWizZq::TfrmZatwWizZq(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZatwWizZq"));
    setWindowTitle(QStringLiteral("Zatwierdzanie sprawozdania jednostki organizacyjnej"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(632, 428);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);

    auto *top = new QWidget(this);
    top->setAutoFillBackground(true);
    QPalette white = top->palette();
    white.setColor(QPalette::Window, Qt::white);
    top->setPalette(white);
    auto *topLayout = new QHBoxLayout(top);
    auto *texts = new QVBoxLayout;
    auto *lblHeader = boldLabel(QString(), top);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    QPalette grey = lblHeader->palette();
    grey.setColor(QPalette::WindowText, Qt::darkGray);
    lblHeader->setPalette(grey);
    auto *lblInfo = new QLabel(top);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    texts->addWidget(lblHeader);
    texts->addWidget(lblInfo);
    texts->addWidget(new QLabel(
        QStringLiteral("Można zrezygnować z zatwierdzania sprawozdania klikając przycisk \"Anuluj\""), top));
    topLayout->addLayout(texts, 1);
    auto *image = new QLabel(top);
    image->setObjectName(QStringLiteral("Image2"));
    image->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(40, 40));
    topLayout->addWidget(image);
    layout->addWidget(top);

    // The pages are added in this order because the callbacks refer to them by index: page 1 is
    // the error check and page 2 the date.
    m_book = new TWizardNotebook(this);
    m_book->setObjectName(QStringLiteral("wzrdZatw"));
    m_book->addPage(makeInfoPage(), QStringLiteral("0"));
    m_book->addPage(makeErrorsPage(), QStringLiteral("1"));
    m_book->addPage(makeDatePage(), QStringLiteral("2"));
    layout->addWidget(m_book, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    auto *help = new QToolButton(this);
    help->setObjectName(QStringLiteral("SpeedButton1"));
    help->setText(QStringLiteral("?"));
    connect(help, &QToolButton::clicked, this, [] {
        ShowHelpTopic(QStringLiteral("2.3.6 Zatwierdzanie sprawozdań i korekt okresu sprawozdawczego"), true);
    });
    m_btnBack = new QPushButton(TWizardNotebook::backCaption(), this);
    m_btnBack->setObjectName(QStringLiteral("btnBack"));
    m_btnNext = new QPushButton(TWizardNotebook::nextCaption(), this);
    m_btnNext->setObjectName(QStringLiteral("btnNext"));
    m_btnCancel = new QPushButton(QStringLiteral("&Anuluj"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(m_btnBack);
    bottom->addWidget(m_btnNext);
    bottom->addWidget(m_btnCancel);
    layout->addLayout(bottom);
    MarkCancelButton(m_btnCancel);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_book->setBtnNext(m_btnNext);
    m_book->setBtnBack(m_btnBack);
    m_book->setLblHeader(lblHeader);
    m_book->setLblInfo(lblInfo);
    // Four further lines stand for pages that do not exist.
    m_book->setHeaderCaption({QStringLiteral("Informacja"), QStringLiteral("Kontrola błędów"),
                              QStringLiteral("Weryfikacja innych danych"), QString(), QString(), QString(),
                              QString()});
    m_book->setInfoCaption(
        {QStringLiteral("Informacja o o operacji zatwierdzania"), QStringLiteral("Wynik kontroli błędów"),
         QStringLiteral("Ostatnia weryfikacja danych"), QString(), QString(), QString(), QString()});
    // Finishing with a refused date keeps the wizard open on the date.
    m_book->setOnButtonBeforeFinishClick([this](TWizardNotebook *) { return DatSprawExit(); });
    // m_stayed is cleared on each "Dalej" and set only when the password is refused, so the
    // next-click handler can tell that the page did not change. Without it arriveAtErrors would
    // run again on the same page and reset m_passwordAsked and the messages.
    m_book->setOnButtonBeforeNextClick([this](TWizardNotebook *book, bool, int &newPage) {
        m_stayed = false;
        // The password is checked once, as the operator goes on; a wrong one keeps the page.
        if (book->PageIndex() == 1 && !passwordGoesOn()) {
            newPage = book->PageIndex();
            m_stayed = true;
        }
    });
    // Runs for a non-final "Dalej" that ends on page 1, which after the before-next check means
    // the operator has just come from page 0.
    m_book->setOnButtonNextClick([this](TWizardNotebook *book, bool finalState) {
        if (!finalState && book->PageIndex() == 1 && !m_stayed)
            arriveAtErrors();
    });
    // Going back turns "Dalej" on again, since arriveAtErrors or ePassChange may have turned it
    // off; coming forward again reruns arriveAtErrors, which turns it off anew when the counts
    // still call for that.
    m_book->setOnButtonBackClick([this](TWizardNotebook *) { m_btnNext->setEnabled(true); });
    m_book->setDefaultPageActive(true);
    m_book->loaded();
}

QWidget *TfrmZatwWizZq::makeInfoPage()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    m_lblStartInfo = boldLabel(QString(), page);
    m_lblStartInfo->setObjectName(QStringLiteral("lblStartInfo"));
    l->addWidget(m_lblStartInfo);
    l->addStretch();
    return page;
}

QWidget *TfrmZatwWizZq::makeErrorsPage()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    // The order of these fields matches the fields array in bindCounters, which pairs them by
    // index with m_counters.
    const QList<std::pair<const char *, const char *>> counters{
        {"CountB", "Liczba błędów:"}, {"CountI", "w tym krytycznych:"}, {"CountO", "Liczba ostrzeżeń:"}};
    for (const auto &[field, caption] : counters) {
        auto *edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(field));
        edit->setReadOnly(true);
        edit->setMaximumWidth(80);
        auto *label = new QLabel(QString::fromUtf8(caption), page);
        form->addRow(label, edit);
        m_counters << edit;
        m_counterLabels << label;
    }
    l->addLayout(form);
    m_lblErrInfo = boldLabel(QString(), page);
    m_lblErrInfo->setObjectName(QStringLiteral("lblErrInfo"));
    l->addWidget(m_lblErrInfo);
    m_btnErrors = new QPushButton(QStringLiteral("Pokaż błędy"), page);
    m_btnErrors->setObjectName(QStringLiteral("btnPokazBledy"));
    connect(m_btnErrors, &QPushButton::clicked, this, [] { ShowVerificationResult(0); });
    auto *row = new QHBoxLayout;
    row->addWidget(m_btnErrors);
    row->addStretch();
    l->addLayout(row);
    auto *pass = new QHBoxLayout;
    m_lblPass = new QLabel(QStringLiteral("Podaj hasło"), page);
    m_lblPass->setObjectName(QStringLiteral("lblPass"));
    m_ePass = new QLineEdit(page);
    m_ePass->setObjectName(QStringLiteral("ePass"));
    m_ePass->setEchoMode(QLineEdit::Password);
    m_ePass->setMaximumWidth(200);
    connect(m_ePass, &QLineEdit::textChanged, this, &TfrmZatwWizZq::ePassChange);
    pass->addWidget(m_lblPass);
    pass->addWidget(m_ePass);
    pass->addStretch();
    l->addLayout(pass);
    l->addStretch();
    // The password row stays hidden until arriveAtErrors finds errors or warnings without critical
    // ones.
    m_lblPass->setVisible(false);
    m_ePass->setVisible(false);
    return page;
}

QWidget *TfrmZatwWizZq::makeDatePage()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    const QStringList lines{
        QStringLiteral("UWAGA !!!"),
        QStringLiteral("Sprawozdanie zostanie zatwierdzone z datą wskazaną poniżej"),
        QStringLiteral("(można ją jeszcze zmienić). Daty tej, po zatwierdzeniu  nie będzie można zmienić "),
        QStringLiteral("i pojawi się ona na  wydruku jako data sprawozdania. Korekty do tego"),
        QStringLiteral("sprawozdania będą mogły mieć datę taką samą lub późniejszą."),
        QString(),
        QStringLiteral("Jeśli potwierdzasz zamknięcie sprawozdania z datą wskazaną poniżej "),
        QStringLiteral("kliknij przycisk \"Zakończ\"")};
    // The lines are joined with newlines and word wrap is turned off so the notice keeps exactly
    // these line breaks.
    auto *notice = boldLabel(lines.join(QLatin1Char('\n')), page);
    notice->setWordWrap(false);
    l->addWidget(notice);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Data sprawozdania"), page);
    label->setObjectName(QStringLiteral("Label1"));
    m_datSpraw = new DateEdit(page);
    m_datSpraw->setObjectName(QStringLiteral("DatSpraw"));
    // An emptied date is the report date's check to refuse, as on the report form.
    m_datSpraw->setEmptyAllowed(true);
    // The filter below watches the edit's focus leaving it, which is where a typed date is judged.
    m_datSpraw->installEventFilter(this);
    row->addWidget(label);
    row->addWidget(m_datSpraw);
    row->addStretch();
    l->addLayout(row);
    l->addStretch();
    return page;
}

void TfrmZatwWizZq::setStartText(const QString &text)
{
    // The parameter is const, so a copy is edited; each carriage return becomes a newline so texts
    // that use "\r" as a line break still break lines in the label.
    QString shown = text;
    m_lblStartInfo->setText(shown.replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void TfrmZatwWizZq::setReportDate(const QDateTime &date)
{
    m_datSpraw->setDate(date.date());
}

QDateTime TfrmZatwWizZq::reportDate() const
{
    // The time is set to midnight, so the returned value never carries a time of day, whatever
    // time the date given to setReportDate had.
    return QDateTime(m_datSpraw->date(), QTime(0, 0));
}

void TfrmZatwWizZq::showEvent(QShowEvent *event)
{
    // Counters are refreshed on each show so they reflect the header at that moment rather than
    // when the dialog was built.
    bindCounters();
    QDialog::showEvent(event);
}

void TfrmZatwWizZq::bindCounters()
{
    const char *fields[] = {"CountB", "CountI", "CountO"};
    // With no header the fields are emptied rather than showing the 0 that headerInt would give.
    for (int i = 0; i < m_counters.size(); ++i)
        m_counters[i]->setText(header() ? QString::number(headerInt(fields[i])) : QString());
}

// Called on each arrival at page 1; it shows the verification result, then picks one of four
// outcomes from the header counts. Critical errors are tested first, so CountI = 1 blocks the
// report even when NoData is "T". Otherwise CountB = 0 and CountO = 0 with data only reports a
// clean result, CountB = 3 or CountO = 2 with data asks for the password, and NoData "T" hides the
// counters as a negative report.
void TfrmZatwWizZq::arriveAtErrors()
{
    ShowVerificationResult(0);
    bindCounters();
    // Reset on each arrival so a password demanded on an earlier arrival is not required when the
    // counts no longer call for it.
    m_passwordAsked = false;
    const bool noData = headerText("NoData") == QLatin1String("T");
    if (headerInt("CountI") > 0) {
        m_lblErrInfo->setText(QStringLiteral("Nie można zatwierdzić sprawozdania z błędami krytycznymi."));
        m_btnNext->setEnabled(false);
        // Returning here leaves "Dalej" disabled; only the back button turns it on again.
        return;
    }
    if (!noData && headerInt("CountB") == 0 && headerInt("CountO") == 0) {
        m_lblErrInfo->setText(QStringLiteral("Sprawozdanie nie zawiera błędów ani ostrzeżeń."));
    } else if (!noData) {
        m_lblErrInfo->setText(
            QStringLiteral("Sprawozdanie zawiera błędy i/lub ostrzeżenia. Chcąc kontynuować "
                           "zatwierdzanie należy wcześniej podać ponownie swoje hasło dostępu!"));
        m_lblPass->setVisible(true);
        m_ePass->setVisible(true);
        m_ePass->setFocus();
        m_passwordAsked = true;
        // Called directly because setting focus does not change the text, so textChanged would not
        // fire; with the field empty "Dalej" is disabled at once.
        ePassChange();
    } else {
        m_lblErrInfo->setText(
            QStringLiteral("Brak danych - sprawozdanie zostanie zatwierdzone jako sprawozdanie negatywne."));
        for (QLineEdit *e : m_counters)
            e->setVisible(false);
        for (QLabel *l : m_counterLabels)
            l->setVisible(false);
        m_btnErrors->setVisible(false);
    }
}

void TfrmZatwWizZq::ePassChange()
{
    // Only whether something was typed: checking the password here would hold up the keys.
    if (m_passwordAsked)
        m_btnNext->setEnabled(!m_ePass->text().isEmpty());
}

// Returns true at once when no password was asked. The hourglass scope closes before any message,
// so the error box is not shown under a busy cursor. A refused password clears the field, whose
// textChanged then disables "Dalej" through ePassChange because m_passwordAsked is still set.
bool TfrmZatwWizZq::passwordGoesOn()
{
    if (!m_passwordAsked)
        return true;
    bool accepted = false;
    {
        CursorGuard hourglass;
        accepted = passwordAccepted(m_ePass->text());
    }
    if (accepted)
        return true;
    showError(kWrongPasswordText, QStringLiteral("approve.wrongPassword"));
    m_ePass->clear();
    m_ePass->setFocus();
    return false;
}

QDateTime TfrmZatwWizZq::headerDate() const
{
    MemTable *h = header();
    return h ? h->fieldByName(QStringLiteral("DAT_SKW")).asDateTime() : QDateTime();
}

bool TfrmZatwWizZq::DatSprawExit()
{
    // A false from acceptTyped stops before either date check and keeps whatever the edit does
    // with the typed text.
    if (!m_datSpraw->acceptTyped())
        return false;
    const QDateTime date = reportDate();
    // Two checks in turn: the date must suit the header's year and period, then it must not be
    // earlier than the dates of the other reports of the same IDSPRAW. Either refusal puts back
    // the header's DAT_SKW date and selects it for retyping, and a true result only comes when
    // both pass.
    const QString refused = CheckReportDateOf(headerText("ROK"), headerText("OKRES"), date);
    if (!refused.isEmpty()) {
        showError(refused + kReportDateChangeCancelled, QStringLiteral("approve.date"));
        m_datSpraw->setDate(headerDate().date());
        m_datSpraw->setFocus(Qt::OtherFocusReason);
        m_datSpraw->selectAll();
        return false;
    }
    if (!IsReportDateNotBeforeOthers(headerInt("IDSPRAW"), date)) {
        showError(
            QStringLiteral("Nie można zatwierdzić sprawozdania z datą wcześniejszą niż data oryginalnego "
                           "sprawozdania.\rZmiana w dacie anulowana."),
            QStringLiteral("approve.dateEarlier"));
        m_datSpraw->setDate(headerDate().date());
        m_datSpraw->setFocus(Qt::OtherFocusReason);
        m_datSpraw->selectAll();
        return false;
    }
    return true;
}

bool TfrmZatwWizZq::eventFilter(QObject *watched, QEvent *event)
{
    // A date that does not exist is the field's to refuse as it is left.
    // Going to "Anuluj" is not leaving the date: the wizard is given up, date and all. Going to
    // "Zakończ" is judged once, by finishing.
    if (watched == m_datSpraw && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason &&
        QApplication::focusWidget() != m_btnCancel &&
        !(QApplication::focusWidget() == m_btnNext && m_book->nextClosesWithOk()) &&
        m_datSpraw->refusal().isEmpty())
        DatSprawExit();
    // The event is always passed on, so the edit still receives its own focus-out handling.
    return QDialog::eventFilter(watched, event);
}

namespace {
// QPointer clears itself when the wizard is destroyed, so ActiveApprovalWizard returns null once
// RunApprovalWizard has freed it, without an explicit reset.
QPointer<TfrmZatwWizZq> g_activeWizard;
}

TfrmZatwWizZq *ActiveApprovalWizard()
{
    return g_activeWizard.data();
}

bool RunApprovalWizard(const QString &startText, const QDateTime &reportDate, QDateTime *chosen)
{
    // The unique_ptr frees the wizard on each return path, which in turn nulls g_activeWizard.
    std::unique_ptr<TfrmZatwWizZq> wizard;
    {
        CursorGuard hourglass;
        wizard = std::make_unique<TfrmZatwWizZq>();
    }
    g_activeWizard = wizard.get();
    wizard->setStartText(startText);
    wizard->setReportDate(reportDate);
    if (wizard->exec() != QDialog::Accepted)
        return false;
    // chosen may be null; then only acceptance is reported.
    if (chosen)
        *chosen = wizard->reportDate();
    return true;
}

} // namespace pellar
