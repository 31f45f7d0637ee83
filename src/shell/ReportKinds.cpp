/*
 * Maps report kind codes to their data tables and sorts them into families, by exact match against
 * fixed code lists or by prefix. Alongside are text helpers for data sources, T/N flags,
 * ";"-separated lists and field lookups in query records. Everything is stateless and compares
 * case-sensitively.
 */
#include "shell/ReportKinds.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace pellar {

namespace {

struct KindTable
{
    const char *kind;
    const char *table;
};

// BILJ and BILL share one table, and the balance kinds BILS and BILB have no row, so
// ReportKindToTable returns an empty text for them.
const KindTable kindTables[] = {
    {"D", "ZqD2"},      {"W", "ZqW2"},       {"F", "ZqF2"},      {"Z", "ZqZ2"},      {"ZKZ", "ZqZ2KZ"},
    {"ZPW", "ZqZ2PW"},  {"N", "ZqN2"},       {"P", "ZqP2"},      {"U", "ZqU2"},      {"RB30", "ZqRB30"},
    {"RB31", "ZqRB31"}, {"RB32", "ZqRB32"},  {"RB33", "ZqRB33"}, {"RB50", "ZqRB50"}, {"RBZZ", "ZqRBZZ"},
    {"PRBN", "ZqPRBN"}, {"PRBZ", "ZqPRBZE"}, {"BILJ", "ZqBILJ"}, {"BILL", "ZqBILJ"},
};

bool isOneOf(const QString &kind, std::initializer_list<const char *> codes)
{
    for (const char *code : codes) {
        if (kind == QLatin1String(code))
            return true;
    }
    return false;
}

// Blanks and control characters, as the trimming of the list items understands them.
bool isTrimmed(QChar c)
{
    // Every code point up to 0x20 counts, so control characters are stripped as well, unlike with
    // QString::trimmed, while spaces above 0x20 stay.
    return c.unicode() <= 0x20;
}

QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString ReportKindToTable(const QString &kind)
{
    for (const KindTable &row : kindTables) {
        if (kind == QLatin1String(row.kind))
            return QString::fromLatin1(row.table);
    }
    return {};
}

bool IsBalanceKind(const QString &kind)
{
    return isOneOf(kind, {"BILS", "BILB", "BILJ", "BILL"});
}

bool IsDebtKind(const QString &kind)
{
    return isOneOf(kind, {"PRBN", "PRBZ"});
}

bool IsRb50Kind(const QString &kind)
{
    return isOneOf(kind, {"RB50", "RBZZ"});
}

bool IsRbKind(const QString &kind)
{
    // A prefix test: RB50 and RBZZ are Rb kinds as well as Rb-50 kinds.
    return kind.startsWith(QLatin1String("RB"), Qt::CaseSensitive);
}

bool IsRb3xKind(const QString &kind)
{
    return kind.startsWith(QLatin1String("RB3"), Qt::CaseSensitive);
}

bool IsRbOrDebtKind(const QString &kind)
{
    return IsRbKind(kind) || IsDebtKind(kind);
}

bool IsBasicReportKind(const QString &kind)
{
    return IsRb3xKind(kind) || isOneOf(kind, {"D", "W", "F", "Z", "N", "P", "U"});
}

bool IsIncomeKind2004(const QString &year, const QString &period, const QString &kind)
{
    Q_UNUSED(period);
    // The period takes no part. The year is compared as text, so "04" through "99" qualify and
    // "03" does not.
    return kind == QLatin1String("D") && year.compare(QLatin1String("04"), Qt::CaseSensitive) >= 0;
}

QString DataSourceText(const QString &source)
{
    if (source == QLatin1String("M"))
        return QStringLiteral("Edycja");
    if (source == QLatin1String("D"))
        return QStringLiteral("Import");
    if (source == QLatin1String("Z"))
        return QStringLiteral("Imp. z Wom");
    return {};
}

bool IsFlagT(const QString &flag)
{
    return flag == QLatin1String("T");
}

QString BoolToTN(bool value)
{
    return value ? QStringLiteral("T") : QStringLiteral("N");
}

void SplitSemicolonList(QStringList &list, const QString &text)
{
    list.clear();
    qsizetype position = 0;
    // The loop ends once position passes the end, so "a;b;" yields two items, while ";;" yields
    // two empty ones; empty items in the middle are kept.
    while (position < text.size()) {
        qsizetype next = text.indexOf(QLatin1Char(';'), position);
        if (next < 0)
            next = text.size();
        list.append(trimControls(text.mid(position, next - position)));
        position = next + 1;
    }
}

bool QueryHasField(const QSqlRecord &record, const QString &fieldName)
{
    // A linear scan with exact name comparison; an empty record gives false.
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i) == fieldName)
            return true;
    }
    return false;
}

bool QueryHasField(const QSqlQuery &query, const QString &fieldName)
{
    return QueryHasField(query.record(), fieldName);
}

} // namespace pellar
