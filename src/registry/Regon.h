#pragma once

// The REGON number check: length, province number and check digit. No database access.

#include <QString>

namespace pellar {

// Texts of the error codes, shown by the callers in a plain message box.
inline const QString kRegonWrongLength = QStringLiteral("Błąd - niepoprawna długość kodu REGON");
inline const QString kRegonEvenProvince =
    QStringLiteral("Ostrzeżenie - druga cyfra kodu REGON (kod województwa) nie jest nieparzysta");
inline const QString kRegonWrongCheckDigit = QStringLiteral("Błąd - niepoprawna suma kontrolna w kodzie REGON");
// The fourteen-digit number's own check digit: a warning only, it blocks nothing.
inline const QString kRegonWrongLongCheckDigit =
    QStringLiteral("Ostrzeżenie - niepoprawna suma kontrolna w 14-cyfrowym kodzie REGON");

/// The REGON validator: set Regon, call ValidateRegon, read ErrorCode.
class TREGON
{
public:
    /// Codes of ErrorCode after a check.
    enum : int {
        NoError = 0,
        WrongLength = 1,     ///< neither 9 nor 14 characters
        EvenProvince = 2,    ///< the two leading characters are no odd number
        WrongCheckDigit = 3, ///< the ninth digit does not match the first eight
    };

    QString Regon;
    int ErrorCode = NoError;

    /// Length 9 or 14; "00..." passes as it is; an odd province number; the ninth check digit
    /// over the first nine characters. Sets ErrorCode; true when it passes.
    bool ValidateRegon();

    /// The check-digit test alone on the first nine characters.
    static bool ChecksumValid(const QString &nineDigits);

    /// The fourteenth check digit over the first thirteen digits. True for any other length and
    /// for "00...", so callers can show a failure as a mere warning.
    bool ValidateLongCheckDigit() const;

    /// The message of an error code; empty for 0.
    static QString errorText(int errorCode);

    /// The check digit of the first `count` digits with the weights (sum mod 11, then mod 10);
    /// -1 when a character is no digit or the text is too short.
    static int checkDigit(const QString &digits, const int *weights, int count);
};

} // namespace pellar
