#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

namespace pellar {

/// Number and date conventions of the script library (Polish defaults). One set
/// for the process, as the scripts' number texts must match what the program parses.
struct ScriptFormat
{
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QChar(0x00A0);
    QChar dateSeparator = QLatin1Char('-');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("yyyy/mm/dd"); // "/" stands for the date separator
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
};

ScriptFormat &scriptFormat();

// Conversions of the script language used by the values and the library routines.
QString floatToStr(double value);                                  // 15 significant digits
bool textToFloat(const QString &text, double *value);             // either separator accepted
bool textToInt(const QString &text, qint64 *value);               // also $hex
// Whether a whole double converts to Int64 exactly: [-2^63, 2^63), NaN and infinities not.
inline bool fitsInt64(double whole)
{
    return whole >= -0x1p63 && whole < 0x1p63;
}
QString formatFloat(const QString &format, double value);         // FormatFloat('#,##0.00', x)
QString formatFixed(double value, int decimals, bool thousands);  // %f / %n
double roundHalfAway(double value, int decimals);                  // decimal rounding of printed amounts
QString formatDateTime(const QString &format, const QDateTime &value);

// Date numbers of the scripts: days since 1899-12-30, time as the fraction.
double dateTimeToNumber(const QDateTime &value);
QDateTime numberToDateTime(double value);

} // namespace pellar
