#include "core/ui/AmountEdit.h"

#include "core/InpZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"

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
// The field an edit of a form stands for: its "field" property, or its name without the prefix.
QString fieldNameOf(const QLineEdit *edit)
{
    const QString named = edit->property("field").toString();
    if (!named.isEmpty())
        return named;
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

AmountValidator::AmountValidator(bool amounts, QObject *parent, std::function<bool()> checksOn, Money largest)
    : QValidator(parent), m_amounts(amounts), m_checksOn(std::move(checksOn)), m_largest(largest)
{
    auto *edit = qobject_cast<QLineEdit *>(parent);
    if (!edit)
        return;
    connect(edit, &QLineEdit::inputRejected, this, [this, edit] {
        if (!m_amounts)
            ShowWholeZlotyHint(edit);
    });
    if (!amounts)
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

bool AmountValidator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::KeyPress)
        return refusesKey(static_cast<QKeyEvent *>(event));
    return QValidator::eventFilter(watched, event);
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
} // namespace

QValidator::State ControlNumberValidator::validate(QString &input, int &pos) const
{
    DropStrayBreaks(input, pos);
    static const QRegularExpression number(QStringLiteral("^-?[0-9]*$"));
    if (!number.match(input).hasMatch())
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
