/*
 * Checks REGON numbers without touching the database. ValidateRegon tests the length, lets numbers
 * starting with "00" through unchecked, requires the second character to be an odd digit, and then
 * compares the ninth digit with checkDigit over the first eight. ValidateLongCheckDigit applies
 * the same scheme to the fourteenth digit, using the second weight table.
 */
#include "registry/Regon.h"

namespace pellar {

namespace {
const int kWeights9[8] = {8, 9, 2, 3, 4, 5, 6, 7};
const int kWeights14[13] = {2, 4, 8, 5, 0, 9, 7, 3, 6, 1, 2, 4, 8};

// Callers must keep the index inside the text. Any character other than an ASCII digit gives -1.
int digitAt(const QString &text, int index)
{
    const QChar c = text.at(index);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1;
}
} // namespace

// The size is checked before digitAt runs, so a short text gives -1 instead of indexing past its
// end.
int TREGON::checkDigit(const QString &digits, const int *weights, int count)
{
    if (digits.size() < count)
        return -1;
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        const int d = digitAt(digits, i);
        if (d < 0)
            return -1;
        sum += d * weights[i];
    }
    // Example: a sum of 98 gives 98 % 11 = 10 and then 10 % 10 = 0, so a remainder of 10 maps to
    // check digit 0.
    return (sum % 11) % 10;
}

bool TREGON::ChecksumValid(const QString &nineDigits)
{
    if (nineDigits.size() < 9)
        return false;
    const int expected = checkDigit(nineDigits, kWeights9, 8);
    return expected >= 0 && expected == digitAt(nineDigits, 8);
}

bool TREGON::ValidateRegon()
{
    ErrorCode = NoError;
    if (Regon.size() != 9 && Regon.size() != 14) {
        ErrorCode = WrongLength;
        return false;
    }
    if (Regon.startsWith(QLatin1String("00")))
        return true;
    // Two leading characters that are no number cannot be an odd province number.
    const int first = digitAt(Regon, 0);
    const int second = digitAt(Regon, 1);
    // A non-digit in either of the first two places falls under this code too. The size check
    // above guarantees both indices exist.
    if (first < 0 || second < 0 || second % 2 == 0) {
        ErrorCode = EvenProvince;
        return false;
    }
    // For fourteen digits only the leading nine are checked here.
    if (!ChecksumValid(Regon.left(9))) {
        ErrorCode = WrongCheckDigit;
        return false;
    }
    return true;
}

bool TREGON::ValidateLongCheckDigit() const
{
    // Only a fourteen-digit number that does not start with "00" is tested.
    if (Regon.size() != 14 || Regon.startsWith(QLatin1String("00")))
        return true;
    const int expected = checkDigit(Regon, kWeights14, 13);
    return expected >= 0 && expected == digitAt(Regon, 13);
}

QString TREGON::errorText(int errorCode)
{
    switch (errorCode) {
    case WrongLength:
        return kRegonWrongLength;
    case EvenProvince:
        return kRegonEvenProvince;
    case WrongCheckDigit:
        return kRegonWrongCheckDigit;
    default:
        return {};
    }
}

} // namespace pellar
