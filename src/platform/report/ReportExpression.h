#pragma once

#include "platform/report/ReportValue.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace pellar {

// A parsed expression of a template: what stands between [ and ] in a text object.
struct ReportExpr
{
    ReportExpr() = default;
    ReportExpr(const ReportExpr &) = default;
    ReportExpr &operator=(const ReportExpr &) = default;
    ~ReportExpr(); // frees a long chain of operands without recursion

    enum class Kind { Literal, Name, Field, Unary, Binary, Call };
    Kind kind = Kind::Literal;
    ReportValue literal;
    QString name;    // Name: the identifier; Field: the field; Call: the function (upper case); operators
    QString dataSet; // Field: the data set named before the dot
    std::vector<std::shared_ptr<ReportExpr>> args;
};

// What an expression asks of the report while it is evaluated.
class ReportExpressionContext
{
public:
    virtual ~ReportExpressionContext() = default;
    // A bare name: a field of the band's data set, a variable, PAGE# and the like.
    virtual ReportValue name(const QString &name) = 0;
    // dataset."field"
    virtual ReportValue field(const QString &dataSet, const QString &field) = 0;
    // The running value of a SUM or COUNT call.
    virtual ReportValue aggregate(const ReportExpr &call) = 0;
    virtual void warn(const QString &text) { (void)text; }
};

// A text object's memo cut into plain text and [expression] parts.
struct ReportMemoPart
{
    QString text;                     // plain text (expr empty)
    std::shared_ptr<ReportExpr> expr; // an [expression]
};

namespace ReportExpression {

// Brackets, signs, "not" and function calls nest at most this deep; a chain of operators
// (1 + 2 + ... ) may be of any length.
constexpr int MaxNesting = 100;

// Operators: + - * / mod div, = <> < > <= >=, and or not, parentheses; 'text' in single quotes;
// numbers with a dot; [name] and bare names; dataset."field"; functions SUM(expr[, band]),
// COUNT([band]), IIF(cond, a, b), ROUNDPL(x[, decimals]), FORMATFLOAT(pattern, x),
// FORMATDATETIME(pattern, date). Null on failure with a Polish reason in error.
std::shared_ptr<ReportExpr> parse(const QString &text, QString *error);

// A memo with [ ] parts; brackets nest and quoted texts may hold brackets.
QList<ReportMemoPart> parseMemo(const QString &memo, QString *error);

ReportValue evaluate(const ReportExpr &expr, ReportExpressionContext &context);

// Every SUM and COUNT call inside an expression.
void collectAggregates(const std::shared_ptr<ReportExpr> &expr, QList<std::shared_ptr<ReportExpr>> *out);

// ROUNDPL: halves away from zero, to the given number of decimals.
ReportDecimal roundPL(const ReportDecimal &value, int decimals = 0);

} // namespace ReportExpression
} // namespace pellar
