#pragma once

// The amount validator of report fields and cells: typed and pasted text obey the same rules.

#include "platform/data/Money.h"

#include <QString>
#include <QValidator>

#include <functional>

class QKeyEvent;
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

/// Amount text: digits, blanks as group separators, a sign, one decimal separator ("." or ",",
/// shown as ","), and, while the checks are on, at most two decimals. Whole-number mode takes
/// no separator. Text that breaks a rule (also pasted text) is refused as a whole; a whole-number
/// edit that refuses it says why in the form's error line ("EdBl"). In a whole-number edit a
/// typed separator is refused with that hint, and so is what is typed after it until the cursor
/// moves, a key deletes or the edit is left: the grosze never join the złoty. An amount beyond
/// ±largest is refused as it is typed, and the edit says so (AmountOutOfRangeText) beside itself
/// and in the error line; an amount stored beyond it may still be shortened.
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
    /// Why the last text was refused for its size; empty when it was not.
    QString rangeRefusal() const { return m_rangeRefusal; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_amounts;
    std::function<bool()> m_checksOn;
    Money m_largest;
    bool m_afterSeparator = false;
    mutable QString m_rangeRefusal;
};

/// Puts the window's own whole-złoty hint (or kWholeZlotyHint) into its error line ("EdBl").
void ShowWholeZlotyHint(const QWidget *w);

} // namespace pellar
