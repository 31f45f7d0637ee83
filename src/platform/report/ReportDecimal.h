#pragma once

#include <QMetaType>
#include <QString>

namespace pellar {

// Exact decimal number of the report expressions: a 128-bit mantissa with ten fixed decimal
// places, so that sums of amounts are exact to the grosz and 0.10 + 0.20 is 0.30.
class ReportDecimal
{
public:
    static constexpr int Scale = 10;

    ReportDecimal() = default;
    static ReportDecimal fromInt(qint64 value);
    // Rounded to ten decimals, half away from zero; the stored double of an amount comes back exact.
    static ReportDecimal fromDouble(double value);
    // Accepts "123", "-1.5", "1,25" (comma as decimal point), "1e3"; false when the text is no number.
    static bool fromString(const QString &text, ReportDecimal *out);
    // Amount kept in grosze (int64).
    static ReportDecimal fromGrosze(qint64 grosze);

    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }
    double toDouble() const;
    // Rounded to the given number of decimals (0..10), half away from zero.
    ReportDecimal rounded(int decimals) const;
    // The digits of the absolute value rounded to the given decimals: integer part and fraction.
    void digits(int decimals, QString *integerPart, QString *fraction) const;
    // Shortest plain text with a dot ("12.5", "-3").
    QString toString() const;

    // Arithmetic that tells when the result leaves the 128-bit mantissa (about 1.7e28): false,
    // and *out untouched. Division rounds the tenth decimal half away from zero; by zero it fails.
    static bool add(const ReportDecimal &a, const ReportDecimal &b, ReportDecimal *out);
    static bool subtract(const ReportDecimal &a, const ReportDecimal &b, ReportDecimal *out);
    static bool multiply(const ReportDecimal &a, const ReportDecimal &b, ReportDecimal *out);
    static bool divide(const ReportDecimal &a, const ReportDecimal &b, ReportDecimal *out);

    // The operators give zero where the checked forms above fail.
    ReportDecimal operator+(const ReportDecimal &o) const;
    ReportDecimal operator-(const ReportDecimal &o) const;
    ReportDecimal operator-() const;
    ReportDecimal operator*(const ReportDecimal &o) const;
    ReportDecimal operator/(const ReportDecimal &o) const;
    ReportDecimal &operator+=(const ReportDecimal &o) { return *this = *this + o; }
    auto operator<=>(const ReportDecimal &o) const = default;
    bool operator==(const ReportDecimal &o) const = default;

private:
    static ReportDecimal raw(__int128 units)
    {
        ReportDecimal d;
        d.m_units = units;
        return d;
    }
    __int128 m_units = 0; // value * 10^Scale
};

} // namespace pellar

Q_DECLARE_METATYPE(pellar::ReportDecimal)
