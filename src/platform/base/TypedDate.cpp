/*
 * Checks a typed date and returns either the QDate or a Polish message saying why it was refused.
 * Eight-digit dates with both dashes or none are parsed; shorter runs of digits and dashes are
 * called incomplete, anything else invalid.
 */
#include "platform/base/TypedDate.h"

#include <QRegularExpression>

namespace pellar {

namespace {

QString monthDays(int year, int month)
{
    static const char *const names[] = {"styczeń", "luty",     "marzec",   "kwiecień", "maj",      "czerwiec",
                                        "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};
    // month lies within 1 to 12 here, as the caller checks that first.
    const int days = QDate(year, month, 1).daysInMonth();
    // February's length depends on the year: it is named.
    if (month == 2)
        return QStringLiteral("luty %1 roku ma %2 dni").arg(year).arg(days);
    return QStringLiteral("%1 ma %2 dni").arg(QString::fromUtf8(names[month - 1])).arg(days);
}

} // namespace

TypedDate JudgeTypedDate(const QString &typed, bool emptyAllowed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        if (emptyAllowed)
            return {};
        return {{}, QStringLiteral("Data nie może być pusta: wpisz ją jako rrrr-mm-dd (np. 2004-09-15).")};
    }
    static const QRegularExpression whole(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression dashed(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression plain(QStringLiteral("^\\d{8}$"));
    // dashed and plain admit only both dashes or none, which whole alone would not: "2004-0915"
    // fails both and is invalid. "20040230" passes, and day 30 exceeds February 2004's 29 days, so
    // monthDays names month and year.
    if (dashed.match(text).hasMatch() || plain.match(text).hasMatch()) {
        const QRegularExpressionMatch m = whole.match(text);
        const int year = m.captured(1).toInt();
        const int month = m.captured(2).toInt();
        const int day = m.captured(3).toInt();
        QString why;
        if (year < 1)
            why = QStringLiteral("nie ma roku 0000");
        else if (month < 1 || month > 12)
            why = QStringLiteral("miesiąc to liczba od 01 do 12");
        else if (day < 1)
            why = QStringLiteral("dzień to liczba od 01 do %1").arg(QDate(year, month, 1).daysInMonth());
        else if (day > QDate(year, month, 1).daysInMonth())
            why = monthDays(year, month);
        if (why.isEmpty())
            return {QDate(year, month, day), {}};
        return {{}, QStringLiteral("Data \"%1\" nie istnieje: %2. Wpisz istniejącą datę.").arg(text, why)};
    }
    // Digits and dashes that stop short of a whole date.
    static const QRegularExpression part(QStringLiteral("^(\\d{1,4}(-\\d{0,2}(-\\d?)?)?|\\d{5,7})$"));
    // E.g. "2004-09" or the six digits "200409" match part and are called incomplete.
    if (part.match(text).hasMatch())
        return {{}, QStringLiteral("Niepełna data \"%1\": wpisz ją całą jako rrrr-mm-dd (np. 2004-09-15).").arg(text)};
    return {{}, QStringLiteral("Niepoprawna data \"%1\": wpisz ją jako rrrr-mm-dd (np. 2004-09-15).").arg(text)};
}

} // namespace pellar
