/*
 * Runs a modal editor that shows a report template's XML text beside a live preview of the report
 * the engine prepares from it. Every edit marks the text modified and restarts a 400 ms
 * single-shot timer. When the timer fires, refresh parses the text, hands the template to the
 * engine, prepares the report and shows the current page; parse or prepare errors go to the status
 * line instead. save writes the text exactly as typed. reject, which the Close button also
 * reaches, offers to save unsaved changes before the window closes.
 */
#include "platform/report/ui/ReportEditorWindow.h"

#include "platform/base/Dialogs.h"
#include "platform/base/SharedFolder.h"
#include "platform/base/ui/MemoTabs.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/ReportPageView.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace pellar {

ReportEditorWindow::ReportEditorWindow(ReportEngine &engine, const QString &templatePath, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_path(templatePath)
{
    setWindowTitle(QStringLiteral("Edycja definicji wydruku - ") + QFileInfo(templatePath).fileName());
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_text = new QPlainTextEdit(this);
    m_text->setProperty(kWantsTabsProperty, true); // a template is indented with tabs
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *nav = new QHBoxLayout;
    auto *prev = new QPushButton(QStringLiteral("<"), right);
    auto *next = new QPushButton(QStringLiteral(">"), right);
    auto *zoomOut = new QPushButton(QStringLiteral("Pomniejsz"), right);
    auto *zoomIn = new QPushButton(QStringLiteral("Powiększ"), right);
    m_pageLabel = new QLabel(right);
    nav->addWidget(prev);
    nav->addWidget(m_pageLabel);
    nav->addWidget(next);
    nav->addStretch();
    nav->addWidget(zoomOut);
    nav->addWidget(zoomIn);
    rightLayout->addLayout(nav);
    auto *scroll = new QScrollArea(right);
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_view = new ReportPageView;
    // Starts at 0.6 of real size; the zoom buttons then scale it by 1.25 per step, within the
    // view's 0.1 to 8 limits.
    m_view->setZoom(0.6);
    scroll->setWidget(m_view);
    rightLayout->addWidget(scroll, 1);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_text);
    splitter->addWidget(right);
    splitter->setSizes({600, 600});

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *saveButton = new QPushButton(QStringLiteral("Zapisz"), this);
    auto *closeButton = new QPushButton(QStringLiteral("Zamknij"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(saveButton);
    bottom->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    // Debounce: each keystroke restarts the timer, so typing a word with 100 ms between keys
    // refreshes only once, 400 ms after the last key.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(400);
    connect(m_timer, &QTimer::timeout, this, &ReportEditorWindow::refresh);
    connect(prev, &QPushButton::clicked, this, [this] { showPage(m_current - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(m_current + 1); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { m_view->setZoom(m_view->zoom() / 1.25); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    connect(saveButton, &QPushButton::clicked, this, &ReportEditorWindow::save);
    // Close goes through the overridden reject, so unsaved changes are asked about.
    connect(closeButton, &QPushButton::clicked, this, &ReportEditorWindow::reject);

    // The file as it stands; a template not yet written starts from what the engine holds.
    QString xml;
    QFile file(templatePath);
    // If the file cannot be opened, for example because it does not exist yet, the editor starts
    // from the engine's current template serialized as XML.
    if (file.open(QIODevice::ReadOnly))
        xml = QString::fromUtf8(file.readAll());
    else
        xml = engine.reportTemplate().toXml();
    // The text is loaded before textChanged is connected, so loading neither marks the text
    // modified nor starts a refresh; setXmlText, called later, does both.
    m_text->setPlainText(xml);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        m_modified = true;
        m_timer->start();
    });
    resize(1300, 850);
    // The first preview is built at once instead of waiting for the timer.
    refresh();
}

QString ReportEditorWindow::xmlText() const
{
    return m_text->toPlainText();
}

void ReportEditorWindow::setXmlText(const QString &xml)
{
    m_text->setPlainText(xml);
}

int ReportEditorWindow::pageCount() const
{
    return int(m_engine.preparedReport().pages.size());
}

QString ReportEditorWindow::statusText() const
{
    return m_status->text();
}

void ReportEditorWindow::refresh()
{
    // Stops a pending timer so that a refresh called directly is not repeated 400 ms later.
    m_timer->stop();
    ReportTemplate t;
    QString error;
    if (!ReportTemplate::fromXml(xmlText(), &t, &error)) {
        m_status->setStyleSheet(QStringLiteral("color: #b00000"));
        m_status->setText(error);
        // The engine keeps its previous template and the view keeps the page it last showed.
        return; // the last good preview stays
    }
    // The engine holds the edited template even if prepare then fails.
    m_engine.setTemplate(t);
    if (!m_engine.prepare()) {
        m_status->setStyleSheet(QStringLiteral("color: #b00000"));
        m_status->setText(m_engine.errorString());
        return;
    }
    const QStringList warnings = m_engine.warnings();
    m_status->setStyleSheet(warnings.isEmpty() ? QString() : QStringLiteral("color: #a06000"));
    // For example "Stron: 3", or with warnings "Stron: 3. first; second".
    m_status->setText(warnings.isEmpty() ? QStringLiteral("Stron: %1").arg(pageCount())
                                         : QStringLiteral("Stron: %1. ").arg(pageCount()) + warnings.join(QStringLiteral("; ")));
    // Stays on the same page index across edits; showPage clamps it, so if the report shrinks from
    // 6 pages to 3 while page 5 is shown, page 3 is shown.
    showPage(m_current);
}

void ReportEditorWindow::showPage(int index)
{
    const PreparedReport &report = m_engine.preparedReport();
    // With no pages the index becomes 0 and an empty page is shown.
    m_current = report.pages.isEmpty() ? 0 : qBound(0, index, int(report.pages.size()) - 1);
    m_view->setPage(report.pages.isEmpty() ? ReportPreparedPage() : report.pages[m_current]);
    // Shows "Strona 0 z 0" when the report has no pages.
    m_pageLabel->setText(QStringLiteral("Strona %1 z %2").arg(report.pages.isEmpty() ? 0 : m_current + 1).arg(report.pages.size()));
}

bool ReportEditorWindow::save()
{
    ReportTemplate t;
    QString error;
    // Text that does not parse can still be saved once the user confirms.
    if (!ReportTemplate::fromXml(xmlText(), &t, &error)
        && !askYesNo(error + QStringLiteral("\r\nCzy mimo to zapisać definicję wydruku?"), QStringLiteral("report.editor.saveInvalid")))
        return false;
    // Saved as typed, so the author's layout of the text is kept.
    SharedSaveFile file(m_path);
    const QByteArray bytes = xmlText().toUtf8();
    // The save counts only if opening, writing every byte and committing all succeed; otherwise
    // the error is shown and the text stays marked modified.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        showError(QStringLiteral("Nie można zapisać pliku %1: %2").arg(m_path, file.errorString()),
                  QStringLiteral("report.editor.save"));
        return false;
    }
    // Cleared only here, after a successful save.
    m_modified = false;
    return true;
}

void ReportEditorWindow::reject()
{
    if (m_modified) {
        const Answer answer = askYesNoCancel(QStringLiteral("Czy zapisać zmiany w definicji wydruku?"),
                                             QStringLiteral("report.editor.close"));
        // Cancel, or Yes followed by a failed save, keeps the window open; No closes it and
        // discards the changes.
        if (answer == Answer::Cancel || (answer == Answer::Yes && !save()))
            return;
    }
    QDialog::reject();
}

} // namespace pellar
