/*
 * Shows a bar with an optional line of text in a small titled dialog driven by the ProgressSink
 * calls. start shows it centred and disables the other windows, step and setPosition move the bar,
 * and finish hides it and lets the windows go. Every visible change repaints at once and processes
 * pending events.
 */
#include "common/ui/ProgressWindow.h"

#include "common/ui/WaitWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace pellar {

TfrmProgress::TfrmProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_label(new QLabel(this)),
      m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Postęp..."));
    setModal(false);
    m_label->setObjectName(QStringLiteral("LFilename"));
    m_label->hide();
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    setFixedSize(380, 80);
}

TfrmProgress::~TfrmProgress()
{
    delete m_disabled;
}

void TfrmProgress::start(const QString &title, int maximum)
{
    if (!title.isEmpty())
        setWindowTitle(title);
    // A maximum of 0 or less still gives a range of 0 to 1.
    m_bar->setRange(0, std::max(maximum, 1));
    m_bar->setValue(0);
    if (!isVisible()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        show();
    }
    // Only one DisabledWindows is made per run, and it is kept until finish or destruction; this
    // window itself stays enabled.
    if (!m_disabled)
        m_disabled = new DisabledWindows(this);
    changed();
}

void TfrmProgress::step(int by)
{
    setPosition(m_bar->value() + by);
}

void TfrmProgress::setText(const QString &text)
{
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
    changed();
}

void TfrmProgress::finish()
{
    hide();
    delete m_disabled;
    m_disabled = nullptr;
    QApplication::processEvents();
}

void TfrmProgress::setPosition(int position)
{
    // Positions out of range stick at the ends: at 99 of 100, step(5) sets 100, and a position
    // that does not change repaints nothing.
    const int bounded = std::clamp(position, m_bar->minimum(), m_bar->maximum());
    if (bounded == m_bar->value())
        return;
    m_bar->setValue(bounded);
    changed();
}

int TfrmProgress::position() const
{
    return m_bar->value();
}

int TfrmProgress::maximum() const
{
    return m_bar->maximum();
}

QString TfrmProgress::text() const
{
    return m_label->text();
}

void TfrmProgress::changed()
{
    // repaint() draws at once rather than waiting for the event loop.
    if (isVisible())
        repaint();
    QApplication::processEvents();
}

void InstallProgressWindow()
{
    setProgressWindowMaker([] { return std::make_unique<TfrmProgress>(); });
}

} // namespace pellar
