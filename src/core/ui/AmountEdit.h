#pragma once

// The amount validator of report fields and cells: typed and pasted text obey the same rules.

#include "platform/data/Money.h"

#include <QString>
#include <QValidator>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace pellar {

/// The hint a whole-złoty amount field gives when a decimal is typed into it.
inline const QString kWholeZlotyHint =
    QStringLiteral("Kwoty wpisuje się w pełnych złotych - bez przecinka, kropki i groszy.");
/// The same for amounts typed in thousands of złoty.
inline const QString kThousandsHint =
    QStringLiteral("Kwoty wpisuje się w tysiącach złotych - bez przecinka, kropki i groszy.");
/// A window whose amounts are not in whole złoty names its own hint in this property.
inline constexpr const char *kAmountHintProperty = "amountHint";
/// An amount field that holds no typed amount (a sum worked out from rows) says what it holds in
/// this property, so that a refusal of its size names it.
inline constexpr const char *kAmountSubjectProperty = "amountSubject";

/// Amount text: digits, blanks as group separators, a sign, one decimal separator ("." or ",",
/// shown as ","), and, while the checks are on, at most two decimals. Whole-number mode takes
/// no separator. A character no amount has (a letter, also in pasted text) is refused, the pasted
/// text as a whole; a whole-number edit that refuses it says why in the form's error line ("EdBl").
/// In a whole-number edit a typed separator is refused with that hint, as a letter is, and the
/// digits after it are kept ("1,5" enters 15). Every other key stays as typed: a text that is no
/// amount ("12-34", "1,234,56"), has more than two decimals while the checks are on ("12,345"), or
/// is beyond ±largest is refused whole when the edit is left (AmountRefusal): the field or the
/// grid says so and stores nothing of it, the text kept for mending.
class AmountValidator : public QValidator
{
    Q_OBJECT
public:
    /// checksOn: whether the two-decimal rule applies now (default: the input module's flag).
    explicit AmountValidator(bool amounts, QObject *parent = nullptr, std::function<bool()> checksOn = {},
                             Money largest = kLargestTypedAmount);
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    /// The whole-number rule for a key typed into the edit: true when it is refused.
    bool refusesKey(const QKeyEvent *event);
    Money largest() const { return m_largest; }
    /// Why the text is refused for its size (AmountOutOfRangeText); empty when it fits.
    QString rangeRefusal(const QString &text) const;
    /// Why the text may not be taken into the field: beyond the range, no amount, or (while the
    /// checks are on) more than two decimals; empty when it may (an empty text too).
    QString refusal(const QString &text, const QString &fieldName) const;
    /// Whether the two-decimal rule applies now.
    bool checksOn() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_amounts;
    std::function<bool()> m_checksOn;
    Money m_largest;
    bool m_keyDown = false; // a key of the edit is being typed (what it brings in is no paste)
};

/// A control number: a whole number, its sign and digits only (a blank in it would leave it
/// unstored); a line break or tab around pasted text is dropped, as in an amount. A control number
/// summed from classification codes (a chapter's) is never below zero: digits only.
class ControlNumberValidator : public QValidator
{
    Q_OBJECT
public:
    explicit ControlNumberValidator(QObject *parent = nullptr, bool takesSign = true)
        : QValidator(parent), m_takesSign(takesSign)
    {
    }
    State validate(QString &input, int &pos) const override;

private:
    bool m_takesSign;
};

/// Why the text the edit shows may not be taken (its AmountValidator's refusal), naming the field
/// (by default the edit's "field" property or its name without "Ed_"/"EdSum_"); empty when it may
/// or the edit takes no amounts.
QString AmountRefusal(const QLineEdit *edit, const QString &fieldName = {});
/// Says a refusal of AmountRefusal: the two-decimal rule in a plain box, the others as errors.
void SayAmountRefusal(const QString &refusal, const QString &id);
/// Says the refusal beside the edit and in the window's error line ("EdBl").
void ShowAmountRefusal(QLineEdit *edit, const QString &message);
/// Every amount field of the window whose amount is beyond its range: the first is said (with what
/// it holds, when its kAmountSubjectProperty says), takes the focus with its text kept when it is
/// shown, and false is given (before a save or close takes the fields).
bool AmountFieldsAccept(QWidget *window);

/// Puts the window's own whole-złoty hint (or kWholeZlotyHint) into its error line ("EdBl").
void ShowWholeZlotyHint(const QWidget *w);

} // namespace pellar
