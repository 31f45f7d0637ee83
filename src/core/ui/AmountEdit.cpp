#include "core/ui/AmountEdit.h"

#include "core/InpZq.h"
#include "core/ui/FieldLink.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QRegularExpression>
#include <QToolTip>

#include <algorithm>

namespace pellar {

namespace {
QLineEdit *errorLine(const QWidget *w)
{
    return w ? w->window()->findChild<QLineEdit *>(QStringLiteral("EdBl")) : nullptr;
}

} // namespace

// Said beside the edit, where the operator looks, and in the form's error line.
void ShowAmountRefusal(QLineEdit *edit, const QString &message)
{
    if (QLineEdit *line = errorLine(edit))
        line->setText(message);
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), message, edit);
}

QString AmountValidator::rangeRefusal(const QString &text) const
{
    return AmountOutOfRangeText(text, m_amounts, m_largest);
}

bool AmountValidator::checksOn() const
{
    return m_checksOn ? m_checksOn() : (dtmInpZq() && dtmInpZq()->ChecksEnabled);
}

QString AmountValidator::refusal(const QString &text, const QString &fieldName) const
{
    if (QString range = rangeRefusal(text); !range.isEmpty())
        return range;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (!Money::parse(t))
        return InvalidValueText(t, FieldType::Money, fieldName);
    if (m_amounts && checksOn() && HasMoreThanTwoDecimals(t))
        return kTwoDecimalsMessage.arg(fieldName, t);
    return {};
}

namespace {
// The name a refusal gives the edit: its field's, its "field" property, its cell's column's, or
// its own name without the prefix.
QString fieldNameOf(const QLineEdit *edit)
{
    if (const auto *link = edit->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly))
        return link->field();
    const QString named = edit->property("field").toString();
    if (!named.isEmpty())
        return named;
    for (const QWidget *w = edit->parentWidget(); w; w = w->parentWidget()) {
        const auto *view = qobject_cast<const QAbstractItemView *>(w);
        if (!view || !view->model() || !view->currentIndex().isValid())
            continue;
        if (const auto *m = qobject_cast<const MemTableModel *>(view->model()))
            return m->column(view->currentIndex().column()).field;
        return view->model()->headerData(view->currentIndex().column(), Qt::Horizontal).toString();
    }
    QString name = edit->objectName();
    for (const QLatin1String prefix : {QLatin1String("EdSum_"), QLatin1String("Ed_")})
        if (name.startsWith(prefix))
            return name.mid(prefix.size());
    return name;
}
} // namespace

QString AmountRefusal(const QLineEdit *edit, const QString &fieldName)
{
    const auto *v = edit ? qobject_cast<const AmountValidator *>(edit->validator()) : nullptr;
    return v ? v->refusal(edit->text(), fieldName.isEmpty() ? fieldNameOf(edit) : fieldName) : QString();
}

void SayAmountRefusal(const QString &refusal, const QString &id)
{
    // The two-decimal rule speaks in a plain box, as the forms always said it.
    if (refusal.startsWith(kTwoDecimalsMessage.section(QLatin1Char('\r'), 0, 0)))
        showPlain(refusal, id);
    else
        showError(refusal, id);
}

bool AmountFieldsAccept(QWidget *window)
{
    if (!window)
        return true;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        // A field on a sheet not in front is checked too: what it holds would be lost by the close.
        if (edit->isReadOnly() || edit->isHidden())
            continue;
        // A grid's open cell is the grid's to take (and to refuse, once).
        QWidget *up = edit->parentWidget();
        if (const auto *view = up ? qobject_cast<QAbstractItemView *>(up->parentWidget()) : nullptr;
            view && view->viewport() == up)
            continue;
        const QString refusal = AmountRefusal(edit);
        if (refusal.isEmpty())
            continue;
        for (QWidget *w = edit; w && w != window; w = w->parentWidget())
            for (QWidget *up = w->parentWidget(); up && up != window; up = up->parentWidget())
                if (auto *tabs = qobject_cast<QTabWidget *>(up); tabs && tabs->indexOf(w) >= 0)
                    tabs->setCurrentWidget(w);
        // A sum worked out from rows is named with its amount: no typed amount is at fault.
        const QString subject = edit->property(kAmountSubjectProperty).toString();
        const QString message =
            subject.isEmpty() ? refusal : QStringLiteral("%1: %2.\n%3").arg(subject, edit->text().trimmed(), refusal);
        // A field kept out of sight (the sums of an automatic summing) cannot take the focus.
        const bool shown = edit->isVisibleTo(window);
        if (shown)
            edit->setFocus(Qt::OtherFocusReason);
        ShowAmountRefusal(edit, message);
        SayAmountRefusal(message, QStringLiteral("amountField.refused"));
        if (shown) {
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
        }
        return false;
    }
    return true;
}

void ShowWholeZlotyHint(const QWidget *w)
{
    if (QLineEdit *line = errorLine(w)) {
        const QString own = w->window()->property(kAmountHintProperty).toString();
        line->setText(own.isEmpty() ? kWholeZlotyHint : own);
    }
}

namespace {
bool refusesPastedCells(QLineEdit *edit);
} // namespace

AmountValidator::AmountValidator(bool amounts, QObject *parent, std::function<bool()> checksOn, Money largest)
    : QValidator(parent), m_amounts(amounts), m_checksOn(std::move(checksOn)), m_largest(largest)
{
    auto *edit = qobject_cast<QLineEdit *>(parent);
    if (!edit)
        return;
    connect(edit, &QLineEdit::inputRejected, this, [this, edit] {
        // Refused with no key down: a paste from the edit's menu, said as the key's paste is.
        if (!m_keyDown && refusesPastedCells(edit))
            return;
        if (!m_amounts)
            ShowWholeZlotyHint(edit);
    });
    edit->installEventFilter(this);
}

bool AmountValidator::refusesKey(const QKeyEvent *event)
{
    if (m_amounts)
        return false;
    const QString text = event->text();
    if (text.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QChar c = text.at(0);
    if (c != QLatin1Char(',') && c != QLatin1Char('.'))
        return false;
    // Only the separator is refused, as a letter is: the digits typed after it are kept.
    ShowWholeZlotyHint(qobject_cast<QWidget *>(parent()));
    return true;
}

namespace {
// A line break or tab around pasted text is no part of a number: a cell copied from a
// spreadsheet ends in one. Blanks stay, as group separators being typed.
void DropStrayBreaks(QString &input, int &pos)
{
    const auto stray = [](QChar c) { return c.isSpace() && c != QLatin1Char(' ') && c != QChar(0x00A0); };
    while (!input.isEmpty() && stray(input.back()))
        input.chop(1);
    qsizetype lead = 0;
    while (lead < input.size() && stray(input.at(lead)))
        ++lead;
    input.remove(0, lead);
    pos = int(std::clamp<qsizetype>(pos - lead, 0, input.size()));
}

// A paste into the amount edit of several cells (a tab or line break inside what the clipboard
// holds, a spreadsheet's row or column): said, naming the edit's field, with the keys left in the
// edit, which stays as it was. True when refused.
bool refusesPastedCells(QLineEdit *edit)
{
    if (!edit || edit->isReadOnly())
        return false;
    QString text = QGuiApplication::clipboard()->text();
    // One cell copied ends in a line break: that is no second cell.
    int pos = 0;
    DropStrayBreaks(text, pos);
    static const QRegularExpression between(QStringLiteral("[\\t\\r\\n]+"));
    if (!text.contains(between))
        return false;
    QString cells = text.replace(between, QStringLiteral("; "));
    if (cells.size() > 60)
        cells = cells.left(57) + QStringLiteral("...");
    const QString message =
        QStringLiteral("Wklejono kilka komórek naraz: \"%2\".\r\nDo pola %1 można wkleić tylko jedną kwotę.")
            .arg(fieldNameOf(edit), cells);
    ShowAmountRefusal(edit, message);
    showError(message, QStringLiteral("amount.pastedCells"));
    edit->setFocus(Qt::OtherFocusReason);
    return true;
}
} // namespace

bool AmountValidator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::KeyRelease)
        m_keyDown = false;
    if (watched == parent() && event->type() == QEvent::KeyPress) {
        m_keyDown = true;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste))
            return refusesPastedCells(qobject_cast<QLineEdit *>(watched));
        return refusesKey(key);
    }
    return QValidator::eventFilter(watched, event);
}

QValidator::State ControlNumberValidator::validate(QString &input, int &pos) const
{
    DropStrayBreaks(input, pos);
    static const QRegularExpression number(QStringLiteral("^-?[0-9]*$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    if (!(m_takesSign ? number : digits).match(input).hasMatch())
        return Invalid;
    return input.isEmpty() || input == QLatin1String("-") ? Intermediate : Acceptable;
}

QValidator::State AmountValidator::validate(QString &input, int &pos) const
{
    DropStrayBreaks(input, pos);
    if (m_amounts)
        input.replace(QLatin1Char('.'), DecimalSeparator());
    // Every key of an amount stays where it was typed: a text that is no amount of at most two
    // decimals ("12,345", "1,234,56", "12-34"), or one beyond the range, is refused as a whole
    // when the edit is left (AmountRefusal); a key dropped from its middle would make another
    // amount unsaid.
    static const QRegularExpression amount(QStringLiteral("^[-0-9 \\x{00A0},]*$"));
    static const QRegularExpression whole(QStringLiteral("^[-0-9 \\x{00A0}]*$"));
    if (!(m_amounts ? amount : whole).match(input).hasMatch())
        return Invalid;
    if (input.isEmpty() || input == QLatin1String("-"))
        return Intermediate;
    return Acceptable;
}

void AmountValidator::fixup(QString &input) const
{
    if (m_amounts)
        input.replace(QLatin1Char('.'), DecimalSeparator());
    // An amount erased is none: taken as 0 (a cell's editor would else keep Tab and Enter unanswered).
    if (input.isEmpty() || input == QLatin1String("-"))
        input = QStringLiteral("0");
}

} // namespace pellar
