/*
 * Packs a report's year, period, kind, version and unit, with a five-digit key, into a printable
 * stamp, and unpacks it again. MakeStamp builds the key from the control sum's whole złoty and
 * three random digits. It shifts each coded field by a multiple of one key digit and appends the
 * unit plus the key as a decimal number. DecodeStamp reads the key from the first five characters,
 * undoes each shift with the same multipliers and subtracts the key from the trailing number, so
 * both directions must keep the same tables and multipliers.
 */
#include "core/StampCod.h"

#include "platform/base/Dialogs.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace pellar {

namespace {

// The order fixes each kind's number in a stamp (D is 1, RBZZ is 15), which fits one hex digit;
// reordering the list changes what stamps already made decode to.
const char *const kKinds[] = {"D",    "W",    "F",    "Z",    "P",    "U",    "N",   "RB30",
                              "RB31", "RB32", "RB33", "PRBN", "PRBZ", "RB50", "RBZZ"};

// Letters of the year and version fields: 52 distinct characters.
const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
const QString kHex = QStringLiteral("0123456789ABCDEF");
// Months encode as the lower-case letter at the same index and decode back through this table.
const QString kMonths = QStringLiteral("ABCDEFGHIJKL");
const QString kMonthChars = QStringLiteral("abcdefghijkl");

constexpr int kSumModulus = 97; // keeps room for all three random digits in the key
constexpr QChar kPadDigit = QLatin1Char('7');
// A letter holds 52 values; what a year of 52..99 or a version from 52 on holds beyond its letter
// rides in the unit number as whole millions, so a stamp of years 00..51 and versions 0..51
// keeps the form it always had.
constexpr qint64 kHighStep = 1000000;
constexpr qint64 kMaxUnit = kHighStep - 100000; // unit + key stays below one step
constexpr int kMaxStampLength = 20;

// Remainder in 0..modulus-1 even for negative values, which decoding needs when it subtracts a key
// multiple: mod(4 - 7*5, 52) is 21, not -31.
int mod(int value, int modulus)
{
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// For a non-digit, ok is false and the result is 0.
int digitOf(QChar c, bool &ok)
{
    ok = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    return ok ? c.unicode() - '0' : 0;
}

} // namespace

// Position in kKinds counted from 1; 0 for an unknown kind, which then decodes to an empty kind.
int ReportKindToNumber(const QString &kind)
{
    for (int i = 0; i < int(std::size(kKinds)); ++i) {
        if (kind == QLatin1String(kKinds[i]))
            return i + 1;
    }
    return 0;
}

QString ReportKindFromNumber(int number)
{
    if (number < 1 || number > int(std::size(kKinds)))
        return {};
    return QString::fromLatin1(kKinds[number - 1]);
}

QString MakeStamp(const QString &year, const QString &period, const QString &kind, Money controlSum,
                  int version, int unit)
{
    bool ok = false;
    const int yearNumber = year.trimmed().toInt(&ok);
    if (!ok || yearNumber < 0)
        throw std::invalid_argument("stamp: year is not a number");
    const QChar periodCode = period.isEmpty() ? QChar() : period.at(0);
    const bool quarter = periodCode >= QLatin1Char('1') && periodCode <= QLatin1Char('4');
    const int month = kMonths.indexOf(periodCode);
    if (!quarter && month < 0)
        throw std::invalid_argument("stamp: unknown period code");

    if (yearNumber > 99 || version < 0 || unit < 0 || unit >= kMaxUnit)
        throw std::invalid_argument("stamp: year, version or unit beyond what the stamp carries");
    const int letters = int(kLetters.size());
    // A year of 52..99 adds 1 and each further 52 versions add 2, so decoding splits high with % 2
    // and / 2.
    const qint64 high = yearNumber / letters + 2 * qint64(version / letters);
    // Whole złoty of the control sum (at most two digits), then three random digits from the
    // generator the system seeded once; a key equal to the previous one is drawn again, so two
    // stamps made one after the other always differ.
    const qint64 grosze = controlSum.grosze() < 0 ? -controlSum.grosze() : controlSum.grosze();
    const qint64 zlote = (grosze + 50) / 100;
    static QString previousKey;
    QString key;
    // The key is always five digits: a one-digit złoty remainder gets three random digits and one
    // pad '7' (5 złoty and 123 give 51237), while a two-digit remainder fills all five.
    do {
        key = QString::number(int(zlote % kSumModulus));
        for (int i = 0; i < 3; ++i)
            key += QString::number(QRandomGenerator::global()->bounded(10));
        key = key.left(5);
        while (key.size() < 5)
            key += kPadDigit;
    } while (key == previousKey);
    previousKey = key;
    int k[4];
    for (int i = 0; i < 4; ++i)
        k[i] = key.at(i).unicode() - '0';
    const int keyNumber = key.toInt();

    // With key 51237, year 04, quarter 1, kind D, version 0 and unit 1234: the year letter is
    // index 39 ('n'), the period '4', the kind hex '7', the version letter 'J', and the number
    // 52471, giving 51237n47J52471.
    QString stamp = key;
    stamp += kLetters.at(mod(yearNumber % letters + 7 * k[0], letters));
    if (quarter)
        stamp += QChar('0' + mod(periodCode.unicode() - '0' + 3 * k[1], 10));
    else
        stamp += kMonthChars.at(mod(month + 5 * k[1], int(kMonthChars.size())));
    stamp += kHex.at(mod(ReportKindToNumber(kind) + 11 * k[2], 16));
    stamp += kLetters.at(mod(version % letters + 3 * k[3], letters));
    stamp += QString::number(qint64(unit) + keyNumber + high * kHighStep);
    // Five key digits and four codes leave eleven characters for the number, which only a large
    // version's high part can overrun.
    if (stamp.size() > kMaxStampLength)
        throw std::invalid_argument("stamp: version beyond what the stamp carries");
    return stamp;
}

bool DecodeStamp(const QString &stamp, QString &year, QString &period, QString &kind, int &version, int &unit)
{
    auto malformed = [&stamp]() {
        showError(QStringLiteral("Błąd - nieprawidłowy kod ") + stamp,
                  QStringLiteral("StampCod.DecodeStamp"));
        return false;
    };
    // Five key characters, four codes and at least one digit of number.
    if (stamp.size() < 10)
        return malformed();
    int k[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        k[i] = digitOf(stamp.at(i), ok);
        if (!ok)
            return malformed();
    }
    bool ok = false;
    const int keyNumber = stamp.left(5).toInt(&ok);
    if (!ok || !stamp.at(4).isDigit())
        return malformed();

    const int yearIndex = kLetters.indexOf(stamp.at(5));
    const QChar periodChar = stamp.at(6);
    const int kindIndex = kHex.indexOf(stamp.at(7));
    const int versionIndex = kLetters.indexOf(stamp.at(8));
    const QString unitText = stamp.mid(9);
    bool unitOk = !unitText.isEmpty();
    for (QChar c : unitText)
        unitOk = unitOk && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const qint64 unitNumber = unitOk ? unitText.toLongLong(&unitOk) : 0;
    const int monthIndex = kMonthChars.indexOf(periodChar);
    bool periodIsDigit = false;
    const int periodDigit = digitOf(periodChar, periodIsDigit);
    if (yearIndex < 0 || kindIndex < 0 || versionIndex < 0 || !unitOk || (!periodIsDigit && monthIndex < 0))
        return malformed();

    // For the example stamp, 52471 - 51237 leaves 1234 with high 0; a number smaller than the key
    // gives high -1, rejected below.
    const qint64 carried = unitNumber - keyNumber;
    const qint64 high = carried < 0 ? -1 : carried / kHighStep;
    const int letters = int(kLetters.size());
    const int decodedYear = mod(yearIndex - 7 * k[0], letters) + letters * int(high % 2);
    if (high < 0 || decodedYear > 99)
        return malformed();
    year = QStringLiteral("%1").arg(decodedYear, 2, 10, QLatin1Char('0'));
    if (periodIsDigit)
        period = QString::number(mod(periodDigit - 3 * k[1], 10));
    else
        period = kMonths.at(mod(monthIndex - 5 * k[1], int(kMonths.size())));
    kind = ReportKindFromNumber(mod(kindIndex - 11 * k[2], 16));
    version = mod(versionIndex - 3 * k[3], letters) + letters * int(high / 2);
    unit = int(carried % kHighStep);
    return true;
}

} // namespace pellar
