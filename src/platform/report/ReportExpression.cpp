/*
 * Turns the bracketed expressions of report templates into ReportExpr trees and evaluates them.
 * parseMemo cuts a text object's memo into plain and bracketed parts and hands each bracket's
 * content to parse, which runs a recursive descent Parser over it. evaluate walks a tree and asks
 * a ReportExpressionContext for names, fields and SUM or COUNT values, reporting problems through
 * its warn method. collectAggregates finds the SUM and COUNT nodes in a tree. Long operator chains
 * build deep trees, so evaluating, freeing and searching them walk the left spine or use explicit
 * stacks instead of recursing.
 */
#include "platform/report/ReportExpression.h"

#include "platform/report/ReportFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace pellar {
namespace ReportExpression {

namespace {

using ExprPtr = std::shared_ptr<ReportExpr>;

// '#' counts as a name character, so PAGE# reads as one word. keyword() applies the same test to
// reject a keyword that runs on into a longer name.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#';
}

// Has one method per precedence level, from loosest to tightest: or, and, not, comparison, + and
// -, then * / mod div, then signs, then primaries. After fail() records the error, every method
// returns null, and each caller passes that null straight up.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    // Leftover text after a complete expression is an error. For example, "1 = 2 = 3" parses as "1
    // = 2" and then stops at the second "=".
    ExprPtr parseAll()
    {
        ExprPtr e = parseOr();
        if (!e)
            return nullptr;
        skipSpace();
        if (m_pos < m_text.size())
            return fail(QStringLiteral("nieoczekiwany znak \"%1\"").arg(m_text[m_pos]));
        return e;
    }

    QString error;

private:
    // Only the first failure is kept, because later ones come from callers unwinding. The position
    // is one-based: m_pos + 1.
    ExprPtr fail(const QString &why)
    {
        if (error.isEmpty()) {
            // A runaway expression is quoted by its start only.
            const QString quoted = m_text.size() > 80 ? m_text.left(80) + QStringLiteral("…") : m_text;
            error = QStringLiteral("Błąd w wyrażeniu \"%1\" (pozycja %2): %3").arg(quoted).arg(m_pos + 1).arg(why);
        }
        return nullptr;
    }

    // Every recursion (brackets, function arguments, signs) passes parseUnary, or parseNot for
    // "not": counting there bounds them all.
    struct Nesting
    {
        // The depth rises for the life of each parseUnary or parseNot frame and falls on every
        // return path. In "((1))", the innermost 1 is read at depth 3.
        explicit Nesting(Parser &p) : parser(p) { ++parser.m_depth; }
        ~Nesting() { --parser.m_depth; }
        // The limit is crossed at depth 101, so one operand can sit inside at most 99 brackets.
        bool tooDeep() const { return parser.m_depth > MaxNesting; }
        Parser &parser;
    };
    ExprPtr failTooDeep()
    {
        return fail(QStringLiteral("zbyt głębokie zagnieżdżenie (dopuszczalne %1 poziomów)").arg(MaxNesting));
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // A keyword operator (and, or, not, mod, div) that is a whole word.
    bool keyword(const char *word)
    {
        skipSpace();
        const QLatin1String w(word);
        // The comparison ignores case, so OR and Or match as well.
        if (m_text.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int end = m_pos + int(w.size());
        // A following name character means a longer word, so "notes" is a name and not "not"
        // followed by "es". Nothing is consumed in that case.
        if (end < m_text.size() && isNameChar(m_text[end]))
            return false;
        m_pos = end;
        return true;
    }

    bool symbol(const char *sym)
    {
        skipSpace();
        const QLatin1String s(sym);
        if (m_text.mid(m_pos, s.size()) != s)
            return false;
        m_pos += int(s.size());
        return true;
    }

    // Stores the operator in name and the operands in args[0] and args[1]. evalBinary and
    // applyBinary rely on this shape.
    static ExprPtr binary(const QString &op, ExprPtr a, ExprPtr b)
    {
        auto e = std::make_shared<ReportExpr>();
        e->kind = ReportExpr::Kind::Binary;
        e->name = op;
        e->args = {std::move(a), std::move(b)};
        return e;
    }

    ExprPtr parseOr()
    {
        ExprPtr left = parseAnd();
        // The loop builds a left-leaning tree: "a or b or c" becomes (a or b) or c.
        while (left && keyword("or")) {
            ExprPtr right = parseAnd();
            if (!right)
                return nullptr;
            left = binary(QStringLiteral("or"), left, right);
        }
        return left;
    }

    ExprPtr parseAnd()
    {
        ExprPtr left = parseNot();
        while (left && keyword("and")) {
            ExprPtr right = parseNot();
            if (!right)
                return nullptr;
            left = binary(QStringLiteral("and"), left, right);
        }
        return left;
    }

    ExprPtr parseNot()
    {
        // "not" binds looser than comparisons, so "not a = b" means not (a = b).
        if (keyword("not")) {
            const Nesting nesting(*this);
            if (nesting.tooDeep())
                return failTooDeep();
            ExprPtr operand = parseNot();
            if (!operand)
                return nullptr;
            auto e = std::make_shared<ReportExpr>();
            e->kind = ReportExpr::Kind::Unary;
            e->name = QStringLiteral("not");
            e->args = {operand};
            return e;
        }
        return parseCompare();
    }

    ExprPtr parseCompare()
    {
        ExprPtr left = parseAdd();
        if (!left)
            return nullptr;
        // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
        // Only one comparison is taken, with no loop, so in "a < b < c" the "< c" is left for
        // parseAll to reject.
        static const char *ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        for (const char *op : ops) {
            if (symbol(op)) {
                ExprPtr right = parseAdd();
                if (!right)
                    return nullptr;
                return binary(QLatin1String(op), left, right);
            }
        }
        return left;
    }

    ExprPtr parseAdd()
    {
        ExprPtr left = parseMul();
        while (left) {
            QString op;
            if (symbol("+"))
                op = QStringLiteral("+");
            else if (symbol("-"))
                op = QStringLiteral("-");
            else
                break;
            ExprPtr right = parseMul();
            if (!right)
                return nullptr;
            // Subtraction chains lean left: "5 - 2 - 1" is (5 - 2) - 1 = 2.
            left = binary(op, left, right);
        }
        return left;
    }

    ExprPtr parseMul()
    {
        ExprPtr left = parseUnary();
        while (left) {
            QString op;
            if (symbol("*"))
                op = QStringLiteral("*");
            else if (symbol("/"))
                op = QStringLiteral("/");
            else if (keyword("mod"))
                op = QStringLiteral("mod");
            else if (keyword("div"))
                op = QStringLiteral("div");
            else
                break;
            ExprPtr right = parseUnary();
            if (!right)
                return nullptr;
            left = binary(op, left, right);
        }
        return left;
    }

    ExprPtr parseUnary()
    {
        // Every operand passes through here, so this counter bounds the nesting of brackets, signs
        // and function arguments alike.
        const Nesting nesting(*this);
        if (nesting.tooDeep())
            return failTooDeep();
        if (symbol("-")) {
            ExprPtr operand = parseUnary();
            if (!operand)
                return nullptr;
            auto e = std::make_shared<ReportExpr>();
            e->kind = ReportExpr::Kind::Unary;
            e->name = QStringLiteral("-");
            e->args = {operand};
            return e;
        }
        // A leading plus adds no node, so "+-3" gives the same tree as "-3".
        if (symbol("+"))
            return parseUnary();
        return parsePrimary();
    }

    // For example, 'it''s' yields it's. Without a closing quote, the text read so far is returned
    // and m_unterminated tells the caller to fail.
    QString quoted(QChar quote)
    {
        // m_pos is on the opening quote; a doubled quote stands for one.
        QString s;
        ++m_pos;
        while (m_pos < m_text.size()) {
            if (m_text[m_pos] == quote) {
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == quote) {
                    s += quote;
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return s;
            }
            s += m_text[m_pos++];
        }
        m_unterminated = true;
        return s;
    }

    ExprPtr parsePrimary()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return fail(QStringLiteral("niepełne wyrażenie"));
        const QChar c = m_text[m_pos];
        auto e = std::make_shared<ReportExpr>();
        // '[' works as a second kind of bracket, which lets a memo such as "[[a] + 1]" nest.
        if (c == u'(' || c == u'[') {
            ++m_pos;
            ExprPtr inner = parseOr();
            if (!inner)
                return nullptr;
            if (!symbol(c == u'(' ? ")" : "]"))
                return fail(c == u'(' ? QStringLiteral("brak \")\"") : QStringLiteral("brak \"]\""));
            return inner;
        }
        if (c == u'\'') {
            e->literal = ReportValue::fromString(quoted(c));
            if (m_unterminated)
                return fail(QStringLiteral("niezamknięty tekst"));
            return e;
        }
        if (c == u'"') {
            // "field" of the band's data set
            e->kind = ReportExpr::Kind::Name;
            e->name = quoted(c);
            if (m_unterminated)
                return fail(QStringLiteral("niezamknięta nazwa"));
            return e;
        }
        // A number is a run of digits and dots and may start with a dot, as in ".5". A run like
        // "1.2.3" goes whole to ReportDecimal::fromString, and a rejected text fails. There is no
        // sign: "-1" is unary minus applied to 1.
        if (c.isDigit() || (c == u'.' && m_pos + 1 < m_text.size() && m_text[m_pos + 1].isDigit())) {
            const int start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
                ++m_pos;
            ReportDecimal n;
            if (!ReportDecimal::fromString(m_text.mid(start, m_pos - start), &n))
                return fail(QStringLiteral("niepoprawna liczba"));
            e->literal = ReportValue::fromNumber(n);
            return e;
        }
        if (!isNameChar(c))
            return fail(QStringLiteral("nieoczekiwany znak \"%1\"").arg(c));
        const int start = m_pos;
        while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
            ++m_pos;
        const QString ident = m_text.mid(start, m_pos - start);
        skipSpace();
        // Spaces before "(" are allowed, so "sum (x)" is a call. Upper-casing the name makes calls
        // match whatever case they are written in. "f()" has no arguments.
        if (m_pos < m_text.size() && m_text[m_pos] == u'(') {
            ++m_pos;
            e->kind = ReportExpr::Kind::Call;
            e->name = ident.toUpper();
            if (!symbol(")")) {
                do {
                    ExprPtr arg = parseOr();
                    if (!arg)
                        return nullptr;
                    e->args.push_back(arg);
                } while (symbol(","));
                if (!symbol(")"))
                    return fail(QStringLiteral("brak \")\""));
            }
            return e;
        }
        // A field name after the dot is either quoted, and may then hold spaces, or a run of name
        // characters. A dot followed by nothing fails.
        if (m_pos < m_text.size() && m_text[m_pos] == u'.') {
            ++m_pos;
            skipSpace();
            e->kind = ReportExpr::Kind::Field;
            e->dataSet = ident;
            if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                e->name = quoted(u'"');
                if (m_unterminated)
                    return fail(QStringLiteral("niezamknięta nazwa pola"));
            } else {
                const int fs = m_pos;
                while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
                    ++m_pos;
                e->name = m_text.mid(fs, m_pos - fs);
                if (e->name.isEmpty())
                    return fail(QStringLiteral("brak nazwy pola"));
            }
            return e;
        }
        e->kind = ReportExpr::Kind::Name;
        e->name = ident;
        return e;
    }

    // This holds only a reference, so the text must outlive the Parser. parse() keeps both within
    // one call.
    const QString &m_text;
    int m_pos = 0;
    int m_depth = 0;
    bool m_unterminated = false;
};

// On success, *out holds the number. Otherwise the result is null, with a warning quoting the
// value; callers test isNull.
ReportValue numberOrNull(ReportExpressionContext &ctx, const ReportValue &v, ReportDecimal *out)
{
    if (v.toNumber(out))
        return ReportValue::fromNumber(*out);
    ctx.warn(QStringLiteral("Wartość \"%1\" nie jest liczbą").arg(v.toText()));
    return ReportValue::null();
}

// Compares as numbers when either side is a number and both convert. Otherwise dates compare with
// dates and bools with bools, and anything else compares as text. So Number 10 against String "9"
// gives 10 > 9, but the strings "10" and "9" compare as text, and "10" comes first.
int compareValues(const ReportValue &a, const ReportValue &b)
{
    ReportDecimal x, y;
    const bool numeric = (a.type == ReportValue::Type::Number || b.type == ReportValue::Type::Number)
                         && a.toNumber(&x) && b.toNumber(&y);
    if (numeric)
        return x < y ? -1 : (x > y ? 1 : 0);
    if (a.type == ReportValue::Type::Date && b.type == ReportValue::Type::Date)
        return a.date < b.date ? -1 : (a.date > b.date ? 1 : 0);
    if (a.type == ReportValue::Type::Bool && b.type == ReportValue::Type::Bool)
        return int(a.boolean) - int(b.boolean);
    return a.toText().compare(b.toText());
}

// The operator of e applied to its left operand's value a.
ReportValue applyBinary(const ReportExpr &e, const ReportValue &a, ReportExpressionContext &ctx)
{
    const QString &op = e.name;
    // Short-circuit: the right operand is evaluated only when the left one does not decide, so "0
    // and x" never evaluates x or warns about it.
    if (op == u"and" || op == u"or") {
        const bool left = a.toBool();
        if (op == u"and" && !left)
            return ReportValue::fromBool(false);
        if (op == u"or" && left)
            return ReportValue::fromBool(true);
        return ReportValue::fromBool(evaluate(*e.args[1], ctx).toBool());
    }
    const ReportValue b = evaluate(*e.args[1], ctx);
    if (op == u"=")
        return ReportValue::fromBool(compareValues(a, b) == 0);
    if (op == u"<>")
        return ReportValue::fromBool(compareValues(a, b) != 0);
    if (op == u"<")
        return ReportValue::fromBool(compareValues(a, b) < 0);
    if (op == u">")
        return ReportValue::fromBool(compareValues(a, b) > 0);
    if (op == u"<=")
        return ReportValue::fromBool(compareValues(a, b) <= 0);
    if (op == u">=")
        return ReportValue::fromBool(compareValues(a, b) >= 0);

    ReportDecimal x, y;
    // A text on either side joins texts, as the printouts build their captions.
    if (op == u"+" && (a.type == ReportValue::Type::String || b.type == ReportValue::Type::String))
        return ReportValue::fromString(a.toText() + b.toText());
    // The || stops at the first operand that is not a number, so only that one is warned about.
    if (numberOrNull(ctx, a, &x).isNull() || numberOrNull(ctx, b, &y).isNull())
        return ReportValue::null();
    // A division by zero skips this branch and reaches the zero check below.
    if (op == u"+" || op == u"-" || op == u"*" || (op == u"/" && !y.isZero())) {
        ReportDecimal r;
        const bool fits = op == u"+"   ? ReportDecimal::add(x, y, &r)
                          : op == u"-" ? ReportDecimal::subtract(x, y, &r)
                          : op == u"*" ? ReportDecimal::multiply(x, y, &r)
                                       : ReportDecimal::divide(x, y, &r);
        if (fits)
            return ReportValue::fromNumber(r);
        ctx.warn(QStringLiteral("Wynik działania \"%1\" poza zakresem liczb").arg(op));
        return ReportValue::null();
    }
    // Reached by mod, by div, and by "/" with a zero divisor.
    if (y.isZero()) {
        ctx.warn(QStringLiteral("Dzielenie przez zero"));
        return ReportValue::null();
    }
    // mod and div work on whole numbers. Both operands are first rounded to no decimals, so 7.6
    // div 2 becomes 8 div 2 = 4.
    const double dx = x.rounded(0).toDouble(), dy = y.rounded(0).toDouble();
    // 9e18 lies below the qint64 limit of about 9.22e18, so the casts below cannot overflow.
    if (std::fabs(dx) > 9e18 || std::fabs(dy) > 9e18) {
        ctx.warn(QStringLiteral("Wynik działania \"%1\" poza zakresem liczb").arg(op));
        return ReportValue::null();
    }
    const qint64 ix = qint64(dx), iy = qint64(dy);
    // The divisor was not zero but rounded to zero, as 0.3 does.
    if (iy == 0) {
        ctx.warn(QStringLiteral("Dzielenie przez zero"));
        return ReportValue::null();
    }
    // C++ integer division truncates toward zero: -7 div 2 = -3, and -7 mod 2 = -1, the remainder
    // taking the dividend's sign.
    if (op == u"div")
        return ReportValue::fromNumber(ReportDecimal::fromInt(ix / iy));
    return ReportValue::fromNumber(ReportDecimal::fromInt(ix % iy));
}

// Operators lean left: a chain (1 + 2 + ...) is a tree as deep as it is long. Its left spine is
// walked in a loop, so a long chain does not recurse.
ReportValue evalBinary(const ReportExpr &e, ReportExpressionContext &ctx)
{
    if (e.args[0]->kind != ReportExpr::Kind::Binary)
        return applyBinary(e, evaluate(*e.args[0], ctx), ctx);
    // For 1 + 2 + 3, the tree is (1 + 2) + 3. The spine is [top, (1 + 2)] and the leftmost operand
    // is 1. Applying the spine bottom up gives 3, then 6.
    std::vector<const ReportExpr *> spine{&e};
    const ReportExpr *leftmost = e.args[0].get();
    while (leftmost->kind == ReportExpr::Kind::Binary) {
        spine.push_back(leftmost);
        leftmost = leftmost->args[0].get();
    }
    ReportValue value = evaluate(*leftmost, ctx);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it)
        value = applyBinary(**it, value, ctx);
    return value;
}

ReportValue evalCall(const ReportExpr &e, ReportExpressionContext &ctx)
{
    const QString &f = e.name;
    const auto argc = e.args.size();
    // The context gets the call node itself, which is the same node collectAggregates reports from
    // the tree.
    if (f == u"SUM" || f == u"COUNT")
        return ctx.aggregate(e);
    if (f == u"IIF") {
        if (argc != 3) {
            ctx.warn(QStringLiteral("IIF wymaga trzech argumentów"));
            return ReportValue::null();
        }
        // Only the chosen branch is evaluated, so the other branch raises no warnings.
        return evaluate(*e.args[evaluate(*e.args[0], ctx).toBool() ? 1 : 2], ctx);
    }
    if (f == u"ROUNDPL") {
        // A wrong argument count, or a first argument that is not a number, gives zero rather than
        // null, with no warning.
        if (argc < 1 || argc > 2)
            return ReportValue::fromNumber(ReportDecimal());
        ReportDecimal x, d;
        if (!evaluate(*e.args[0], ctx).toNumber(&x))
            return ReportValue::fromNumber(ReportDecimal());
        int decimals = 0;
        if (argc == 2 && evaluate(*e.args[1], ctx).toNumber(&d))
            decimals = int(qBound(-1.0, d.rounded(0).toDouble(), double(ReportDecimal::Scale)));
        return ReportValue::fromNumber(roundPL(x, decimals));
    }
    // With any other argument count, FORMATFLOAT and FORMATDATETIME fall through to the
    // unknown-function warning.
    if (f == u"FORMATFLOAT" && argc == 2) {
        ReportDecimal x;
        const QString pattern = evaluate(*e.args[0], ctx).toText();
        if (!evaluate(*e.args[1], ctx).toNumber(&x))
            return ReportValue::null();
        return ReportValue::fromString(ReportFormat::formatNumber(x, pattern));
    }
    if (f == u"FORMATDATETIME" && argc == 2) {
        const QString pattern = evaluate(*e.args[0], ctx).toText();
        const ReportValue v = evaluate(*e.args[1], ctx);
        return ReportValue::fromString(ReportFormat::formatValue(v, pattern));
    }
    ctx.warn(QStringLiteral("Nieznana funkcja %1").arg(f));
    return ReportValue::null();
}

} // namespace

} // namespace ReportExpression

// Works through an explicit stack: each node's operands are moved onto it before that node is
// released, so no destructor finds children to recurse into.
ReportExpr::~ReportExpr()
{
    // Operands held only here are taken apart one at a time, so freeing a deep tree does not recurse.
    std::vector<std::shared_ptr<ReportExpr>> pending = std::move(args);
    while (!pending.empty()) {
        std::shared_ptr<ReportExpr> e = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means only this local holds the node. Operands shared with a copied tree
        // are just released here and are taken apart by their last owner.
        if (e && e.use_count() == 1) {
            for (auto &a : e->args)
                pending.push_back(std::move(a));
            e->args.clear();
        }
    }
}

namespace ReportExpression {

ReportDecimal roundPL(const ReportDecimal &value, int decimals)
{
    return value.rounded(decimals);
}

std::shared_ptr<ReportExpr> parse(const QString &text, QString *error)
{
    Parser parser(text);
    ExprPtr e = parser.parseAll();
    // *error is written only on failure.
    if (!e && error)
        *error = parser.error;
    return e;
}

// Cuts "Total: [x] zł" into three parts: the text, the expression x, then the text. Text outside
// brackets, including a stray "]", is copied as it is. An empty memo gives an empty list.
QList<ReportMemoPart> parseMemo(const QString &memo, QString *error)
{
    QList<ReportMemoPart> parts;
    QString plain;
    int i = 0;
    while (i < memo.size()) {
        if (memo[i] != u'[') {
            plain += memo[i++];
            continue;
        }
        // Find the matching bracket, skipping quoted texts.
        int depth = 0, j = i;
        QChar quote;
        for (; j < memo.size(); ++j) {
            const QChar c = memo[j];
            if (!quote.isNull()) {
                // A doubled quote closes and reopens the quote, so 'it''s' stays quoted
                // throughout.
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"')
                quote = c;
            else if (c == u'[')
                ++depth;
            else if (c == u']' && --depth == 0)
                break;
        }
        // With no matching bracket, the error quotes the whole memo, and parts already found are
        // dropped.
        if (j >= memo.size()) {
            if (error)
                *error = QStringLiteral("Brak \"]\" w tekście \"%1\"").arg(memo);
            return {};
        }
        const QString inner = memo.mid(i + 1, j - i - 1);
        QString why;
        ExprPtr e = parse(inner, &why);
        if (!e) {
            // A name with blanks, as variables of older templates have.
            if (!inner.trimmed().isEmpty() && !inner.contains(QRegularExpression(QStringLiteral("[()+*/'\"<>=]")))) {
                e = std::make_shared<ReportExpr>();
                e->kind = ReportExpr::Kind::Name;
                e->name = inner.trimmed();
            } else {
                if (error)
                    *error = why;
                return {};
            }
        }
        // Pending plain text is flushed first, so parts keep the order of the memo.
        if (!plain.isEmpty()) {
            parts.append({plain, nullptr});
            plain.clear();
        }
        parts.append({QString(), e});
        i = j + 1;
    }
    if (!plain.isEmpty())
        parts.append({plain, nullptr});
    return parts;
}

ReportValue evaluate(const ReportExpr &e, ReportExpressionContext &ctx)
{
    switch (e.kind) {
    case ReportExpr::Kind::Literal:
        return e.literal;
    case ReportExpr::Kind::Name:
        return ctx.name(e.name);
    case ReportExpr::Kind::Field:
        return ctx.field(e.dataSet, e.name);
    case ReportExpr::Kind::Unary: {
        const ReportValue v = evaluate(*e.args[0], ctx);
        if (e.name == u"not")
            return ReportValue::fromBool(!v.toBool());
        ReportDecimal x;
        // Unary minus on a value that is not a number gives null, with a warning from
        // numberOrNull.
        if (numberOrNull(ctx, v, &x).isNull())
            return ReportValue::null();
        return ReportValue::fromNumber(-x);
    }
    case ReportExpr::Kind::Binary:
        return evalBinary(e, ctx);
    case ReportExpr::Kind::Call:
        return evalCall(e, ctx);
    }
    return ReportValue::null();
}

// Reversed pushes mean operands pop left first. SUM(a) + COUNT() gives [SUM, COUNT]. In IIF(c,
// SUM(a), SUM(b)), both SUMs are collected even though evaluation uses only one.
void collectAggregates(const std::shared_ptr<ReportExpr> &expr, QList<std::shared_ptr<ReportExpr>> *out)
{
    // Depth first, left to right, with a stack of its own: a long chain is a deep tree.
    std::vector<std::shared_ptr<ReportExpr>> pending{expr};
    while (!pending.empty()) {
        const std::shared_ptr<ReportExpr> e = std::move(pending.back());
        pending.pop_back();
        if (!e)
            continue;
        if (e->kind == ReportExpr::Kind::Call && (e->name == u"SUM" || e->name == u"COUNT")) {
            out->append(e);
            continue; // an aggregate inside an aggregate is evaluated as part of it
        }
        for (auto it = e->args.rbegin(); it != e->args.rend(); ++it)
            pending.push_back(*it);
    }
}

} // namespace ReportExpression
} // namespace pellar
