/*
 * Turns a list cell's value into display text. A real date or date-time, or text shaped like an
 * ISO date, becomes yyyy-MM-dd, with HH:mm added only when the time is not midnight. A
 * two-character ROK goes through FullYear, and anything else shows as its plain string.
 */
#include "exchange/ListCells.h"

#include "shell/PeriodHelpers.h"

#include <QDateTime>
#include <QRegularExpression>

namespace pellar {

namespace {

QString dateTimeText(const QDateTime &when)
{
    return when.time() == QTime(0, 0) ? when.date().toString(QStringLiteral("yyyy-MM-dd"))
                                      : when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

QString ListCellText(const QString &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.userType()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return dateTimeText(value.toDateTime());
    default:
        break;
    }
    const QString text = value.toString();
    // Only exactly two characters are widened, so a four-digit year shows as stored.
    if (column.compare(QLatin1String("ROK"), Qt::CaseInsensitive) == 0 && text.size() == 2)
        return FullYear(text);
    // A local database gives its timestamps as text ("2026-12-14T00:00:00.000").
    static const QRegularExpression isoDate(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    if (isoDate.match(text).hasMatch()) {
        if (text.size() == 10)
            return text;
        QString normal = text;
        // Position 10 separates date and time; forcing T lets text with a space parse too, so
        // "2026-12-14 08:30" shows as "2026-12-14 08:30" and "2026-12-14T00:00:00.000" as the bare
        // date.
        normal[10] = QLatin1Char('T');
        const QDateTime when = QDateTime::fromString(normal, Qt::ISODateWithMs);
        if (when.isValid())
            return dateTimeText(when);
    }
    return text;
}

} // namespace pellar
