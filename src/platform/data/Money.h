#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <compare>
#include <optional>

namespace pellar {

/// An amount exact to the grosz, kept as a whole number of grosze, so that sums and control
/// numbers never drift the way binary floating point does (0.10 + 0.20 == 0.30 here).
class Money
{
public:
    constexpr Money() = default;

    static constexpr Money fromGrosze(qint64 grosze) { return Money(grosze); }
    /// Rounds half away from zero to the grosz, taking the double at its shortest decimal
    /// form (so 1.005 stored as a double becomes 1.01, as a person reading it expects).
    /// NaN and values beyond the range give nullopt.
    static std::optional<Money> fromDouble(double value);
    /// Parses "1234.56", "1234,56", "-0,5", "1 234,56" (blanks and no-break spaces as group
    /// separators), an optional sign, at most one decimal separator; extra decimals are
    /// rounded half away from zero. White space around it (line breaks, tabs) is trimmed.
    /// Empty or malformed text gives nullopt.
    static std::optional<Money> parse(const QString &text);
    /// An amount as a database driver or a memory table hands it over: Money, a whole number of
    /// złoty, a double (at its shortest decimal form), decimal text, plain or with an exponent
    /// ("1e+05" is how the Firebird driver writes a round NUMERIC), or a decimal type that converts
    /// to such text. Exact to the grosz for every NUMERIC(18,2) value. One rule for every type:
    /// more than 16 whole digits, or anything that is no number, gives nullopt.
    static std::optional<Money> fromValue(const QVariant &value);

    constexpr qint64 grosze() const { return m_grosze; }
    double toDouble() const { return double(m_grosze) / 100.0; }
    constexpr bool isZero() const { return m_grosze == 0; }

    /// "1234.56" / "-0.05": plain, a dot, always two decimals (for SQL text and files).
    QString toString() const;
    /// "1 234,56": for display; decimal comma and, when asked, a blank between thousands.
    QString format(bool groupThousands = true, QChar decimalSeparator = QLatin1Char(',')) const;

    constexpr Money operator-() const { return Money(-m_grosze); }
    constexpr Money operator+(Money other) const { return Money(m_grosze + other.m_grosze); }
    constexpr Money operator-(Money other) const { return Money(m_grosze - other.m_grosze); }
    constexpr Money operator*(qint64 factor) const { return Money(m_grosze * factor); }
    Money &operator+=(Money other)
    {
        m_grosze += other.m_grosze;
        return *this;
    }
    Money &operator-=(Money other)
    {
        m_grosze -= other.m_grosze;
        return *this;
    }
    /// Multiplies by a rate and rounds half away from zero to the grosz.
    Money multipliedBy(double factor) const;

    constexpr bool operator==(const Money &) const = default;
    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(qint64 grosze) : m_grosze(grosze) {}
    qint64 m_grosze = 0;
};

/// The largest amount an operator may type (999 999 999 999,99; the smallest is its negative).
/// Both back ends hand amounts over through doubles, read back to the grosz up to 15 significant
/// digits; with its grosze this amount has 14, so a sum of up to 10 of them is read back exactly too.
inline constexpr Money kLargestTypedAmount = Money::fromGrosze(99'999'999'999'999);

/// "1e+05" -> "100000", "-1.2e+07" -> "-12000000", "1e-05" -> "0.00001": a number written with an
/// exponent, as plain decimal text, digit for digit (no binary rounding on the way). Text without
/// an exponent comes back as it is; text that is no number gives an empty string.
QString plainDecimalText(const QString &text);

/// A driver's value of a numeric column: exponent text becomes plain decimal text, anything else
/// is left as it is. Every reader of query results passes numeric columns through it.
QVariant plainNumericValue(const QVariant &value);

} // namespace pellar

Q_DECLARE_TYPEINFO(pellar::Money, Q_PRIMITIVE_TYPE); // kept inside QVariant without a heap copy
Q_DECLARE_METATYPE(pellar::Money)
