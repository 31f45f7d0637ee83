// The library routines the scripts call: strings, numbers, dates, messages.

#include "platform/script/ScriptAst.h"
#include "platform/script/ScriptFormat.h"

#include "platform/base/Dialogs.h"

#include <cmath>

namespace pellar::script {

namespace {

// Evaluates the i-th argument expression anew on every call, so a routine that reads one argument
// twice evaluates it twice. Nothing here checks i. Optional arguments are read only after a.size()
// is tested.
ScriptValue arg(Runtime &rt, ExprList &args, size_t i)
{
    return args[i]->eval(rt);
}

QString str(Runtime &rt, ExprList &args, size_t i)
{
    return args[i]->eval(rt).toString();
}

qint64 integer(Runtime &rt, ExprList &args, size_t i)
{
    return args[i]->eval(rt).toInt();
}

double number(Runtime &rt, ExprList &args, size_t i)
{
    return args[i]->eval(rt).toDouble();
}

// Delete, Insert, Inc and Dec write their result back through this pointer. An argument that has
// no storage, such as a literal or an expression, makes the runtime fail with the routine's name.
ScriptValue *varArg(Runtime &rt, ExprList &args, size_t i, const char *routine)
{
    ScriptValue *target = args[i]->address(rt);
    if (!target)
        rt.fail(QStringLiteral("Parametr procedury %1 musi być zmienną").arg(QLatin1String(routine)));
    return target;
}

// Trim and its kin drop spaces and every control character, not only blanks.
bool isBlank(QChar c)
{
    // Compares the code unit with 32, so tab (9) and NUL (0) count as blanks but a no-break space
    // (U+00A0) does not.
    return c.unicode() <= ' ';
}

// Moves b forward and e back past blanks, then takes what lies between. '  ab\t' gives b=2, e=4
// and so 'ab'. An all-blank string ends with b equal to e, which gives ''.
ScriptValue bTrim(Runtime &rt, ExprList &a)
{
    const QString s = str(rt, a, 0);
    int b = 0, e = int(s.size());
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

ScriptValue bTrimLeft(Runtime &rt, ExprList &a)
{
    const QString s = str(rt, a, 0);
    int b = 0;
    while (b < s.size() && isBlank(s[b]))
        ++b;
    return s.mid(b);
}

// Trims the copy in place with truncate instead of building a new string with mid.
ScriptValue bTrimRight(Runtime &rt, ExprList &a)
{
    QString s = str(rt, a, 0);
    int e = int(s.size());
    while (e > 0 && isBlank(s[e - 1]))
        --e;
    s.truncate(e);
    return s;
}

// UpperCase/LowerCase touch only a-z; the Ansi forms handle Polish letters too.
ScriptValue bUpperCase(Runtime &rt, ExprList &a)
{
    // Subtracting 32 maps ASCII a-z onto A-Z. Any other character, a Polish letter included, is
    // left as it is.
    QString s = str(rt, a, 0);
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

ScriptValue bLowerCase(Runtime &rt, ExprList &a)
{
    QString s = str(rt, a, 0);
    for (QChar &c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return s;
}

// These use Qt's full Unicode case mapping, unlike the ASCII-only loops above.
ScriptValue bAnsiUpperCase(Runtime &rt, ExprList &a) { return str(rt, a, 0).toUpper(); }
ScriptValue bAnsiLowerCase(Runtime &rt, ExprList &a) { return str(rt, a, 0).toLower(); }

// Copy(s, index, count) uses a 1-based index, and an index below 1 counts as 1. Without a count it
// takes the rest of the string. Copy('abcdef', 0, 3) gives 'abc', and Copy('abc', 5, 1) gives ''.
// Capping count at the length keeps the int cast in range for huge counts, and mid clips past the
// end.
ScriptValue bCopy(Runtime &rt, ExprList &a)
{
    const QString s = str(rt, a, 0);
    qint64 index = integer(rt, a, 1);
    qint64 count = a.size() > 2 ? integer(rt, a, 2) : qint64(s.size());
    if (index < 1)
        index = 1;
    if (index > s.size() || count <= 0)
        return QString();
    return s.mid(int(index - 1), int(std::min<qint64>(count, s.size())));
}

// The substring comes first: Pos('c', 'abc') is 3. indexOf gives -1 when the text is absent, so
// the +1 gives 0. An empty substring is caught first, because indexOf would otherwise find it at 0
// and report 1.
ScriptValue bPos(Runtime &rt, ExprList &a)
{
    const QString sub = str(rt, a, 0);
    const QString s = str(rt, a, 1);
    if (sub.isEmpty())
        return qint64(0);
    return qint64(s.indexOf(sub) + 1);
}

// Null has length 0. Any other value is measured by the length of its text form.
ScriptValue bLength(Runtime &rt, ExprList &a)
{
    const ScriptValue v = arg(rt, a, 0);
    return qint64(v.isNull() ? 0 : v.toString().size());
}

// Delete(s, 2, 3) on 'abcdef' leaves 'aef', and remove clips a count past the end. When the index
// is out of range or the count is not positive, nothing is removed. The target is still written
// back as a string, so a numeric variable becomes text.
ScriptValue bDelete(Runtime &rt, ExprList &a)
{
    ScriptValue *target = varArg(rt, a, 0, "Delete");
    const qint64 index = integer(rt, a, 1);
    const qint64 count = integer(rt, a, 2);
    QString s = target->toString();
    if (index >= 1 && index <= s.size() && count > 0)
        s.remove(int(index - 1), int(std::min<qint64>(count, s.size())));
    *target = s;
    return {};
}

ScriptValue bInsert(Runtime &rt, ExprList &a)
{
    const QString sub = str(rt, a, 0);
    ScriptValue *target = varArg(rt, a, 1, "Insert");
    qint64 index = integer(rt, a, 2);
    QString s = target->toString();
    // Clamping makes index 0 or below prepend and any index past the end append, so Insert never
    // fails on its position.
    index = std::clamp<qint64>(index, 1, s.size() + 1);
    s.insert(int(index - 1), sub);
    *target = s;
    return {};
}

ScriptValue stepVar(Runtime &rt, ExprList &a, int sign, const char *routine)
{
    ScriptValue *target = varArg(rt, a, 0, routine);
    // The step defaults to 1. The variable is read through toInt, so it ends up holding an integer
    // whatever it held before.
    const qint64 by = a.size() > 1 ? integer(rt, a, 1) : 1;
    // Out of range is an error, as with the arithmetic operators. The step is not negated first:
    // Dec(x, MinInt64) is in range whenever x is negative.
    *target = sign > 0 ? rt.add(target->toInt(), by) : rt.sub(target->toInt(), by);
    return {};
}

ScriptValue bInc(Runtime &rt, ExprList &a) { return stepVar(rt, a, 1, "Inc"); }
ScriptValue bDec(Runtime &rt, ExprList &a) { return stepVar(rt, a, -1, "Dec"); }

ScriptValue bIntToStr(Runtime &rt, ExprList &a) { return QString::number(integer(rt, a, 0)); }

ScriptValue bStrToInt(Runtime &rt, ExprList &a)
{
    const QString s = str(rt, a, 0);
    qint64 v = 0;
    if (!textToInt(s, &v))
        rt.fail(QStringLiteral("'%1' nie jest poprawną liczbą całkowitą").arg(s));
    return v;
}

ScriptValue bStrToIntDef(Runtime &rt, ExprList &a)
{
    qint64 v = 0;
    // The default argument is evaluated only when parsing fails.
    if (!textToInt(str(rt, a, 0), &v))
        return integer(rt, a, 1);
    return v;
}

ScriptValue bFloatToStr(Runtime &rt, ExprList &a) { return floatToStr(number(rt, a, 0)); }

ScriptValue bStrToFloat(Runtime &rt, ExprList &a)
{
    const QString s = str(rt, a, 0);
    double v = 0;
    if (!textToFloat(s, &v))
        rt.fail(QStringLiteral("'%1' nie jest poprawną liczbą").arg(s));
    return v;
}

ScriptValue bFormatFloat(Runtime &rt, ExprList &a) { return formatFloat(str(rt, a, 0), number(rt, a, 1)); }

// With left set, the text is padded on the right so it sits at the left. Text that already fills
// the width comes back uncut: pad('ab', 5, false) gives '   ab'.
QString pad(const QString &s, int width, bool left)
{
    if (s.size() >= width)
        return s;
    return left ? s + QString(width - s.size(), QLatin1Char(' ')) : QString(width - s.size(), QLatin1Char(' ')) + s;
}

// Widths, precisions and IntToHex digits above this are a script error, not a giant text.
constexpr int MaxFormatWidth = 1000;

// |x| as text; the smallest Int64 has no positive counterpart.
QString magnitude(qint64 x)
{
    // Negation happens in unsigned arithmetic, so Int64's minimum becomes 9223372036854775808 with
    // no overflow.
    return QString::number(x < 0 ? 0 - quint64(x) : quint64(x));
}

ScriptValue bFormat(Runtime &rt, ExprList &a)
{
    const QString fmt = str(rt, a, 0);
    // A set literal such as [a, b] as second argument supplies several values. Any other
    // expression is one value, so Format('%d', 5) works.
    QList<ScriptValue> values;
    if (a.size() > 1) {
        if (auto *set = dynamic_cast<SetExpr *>(a[1].get()))
            values = set->values(rt);
        else
            values << arg(rt, a, 1);
    }
    QString out;
    // next counts values 0-based. An explicit index such as %1: moves it, and later specifiers go
    // on from there.
    int next = 0;
    const int n = int(fmt.size());
    for (int i = 0; i < n; ++i) {
        if (fmt[i] != QLatin1Char('%')) {
            out += fmt[i];
            continue;
        }
        // '%%' prints one percent sign and takes no value.
        if (i + 1 < n && fmt[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1;
        // Gives -1 when no digit follows. The limit is checked after each digit, so v cannot
        // overflow before the runtime fails.
        auto readNumber = [&]() {
            int v = -1;
            while (j < n && fmt[j].isDigit()) {
                v = (v < 0 ? 0 : v * 10) + fmt[j].digitValue();
                if (v > MaxFormatWidth)
                    rt.fail(QStringLiteral("Szerokość lub precyzja w formacie '%1' przekracza %2")
                                .arg(fmt.left(40)).arg(MaxFormatWidth));
                ++j;
            }
            return v;
        };
        int first = readNumber();
        // A number followed by a colon is a value index, not a width. '%2:s' prints the third
        // value, and '%:s' the first.
        if (j < n && fmt[j] == QLatin1Char(':')) {
            next = std::max(first, 0);
            ++j;
            first = -1;
        }
        bool left = false;
        // A minus sign is read only when no width digits came before it.
        if (first < 0 && j < n && fmt[j] == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        // For '%-8.3f', first is -1, left is set, width is read as 8 and precision as 3.
        int width = first >= 0 ? first : readNumber();
        int precision = -1;
        if (j < n && fmt[j] == QLatin1Char('.')) {
            ++j;
            // A dot with no digits ('%.d') gives precision 0.
            precision = std::max(readNumber(), 0);
        }
        // A format that ends inside a specifier fails instead of reading past the end.
        if (j >= n)
            rt.fail(QStringLiteral("Niepoprawny format '%1'").arg(fmt));
        const QChar type = fmt[j].toLower();
        if (next >= values.size())
            rt.fail(QStringLiteral("Za mało argumentów dla formatu '%1'").arg(fmt));
        const ScriptValue v = values[next++];
        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            // A double passes only if it is whole: 2.0 prints as 2, while 2.5 fails. 'u' follows
            // the same path, so negatives keep their minus sign.
            if (v.isDouble() && v.doubleRef() != std::trunc(v.doubleRef()))
                rt.fail(QStringLiteral("Format '%d' wymaga liczby całkowitej"));
            const qint64 x = v.toInt();
            text = magnitude(x);
            // Precision is the minimum digit count, and the zeros go after the sign: '%.4d' of -7
            // gives '-0007'.
            if (precision > text.size())
                text.prepend(QString(precision - text.size(), QLatin1Char('0')));
            if (x < 0)
                text.prepend(QLatin1Char('-'));
            break;
        }
        // The precision defaults to 2 decimals for f, n and m. n and m differ from f only in the
        // third argument of formatFixed.
        case 'f': text = formatFixed(v.toDouble(), precision < 0 ? 2 : precision, false); break;
        case 'n':
        case 'm': text = formatFixed(v.toDouble(), precision < 0 ? 2 : precision, true); break;
        case 'e': {
            // Passing precision-1 decimals makes the precision count significant digits, 15 by
            // default. The point is then swapped for the script's decimal separator.
            text = QString::number(v.toDouble(), 'E', (precision < 0 ? 15 : precision) - 1);
            text.replace(QLatin1Char('.'), scriptFormat().decimalSeparator);
            break;
        }
        case 'g': text = floatToStr(v.toDouble()); break;
        case 's':
            text = v.toString();
            // Precision cuts strings: '%.3s' of 'abcdef' gives 'abc'.
            if (precision >= 0)
                text.truncate(precision);
            break;
        case 'x': {
            // Negatives are printed in 64-bit two's complement, so -1 gives sixteen F's.
            text = QString::number(quint64(v.toInt()), 16).toUpper();
            if (precision > text.size())
                text.prepend(QString(precision - text.size(), QLatin1Char('0')));
            break;
        }
        default: rt.fail(QStringLiteral("Niepoprawny format '%1'").arg(fmt));
        }
        // Tells the runtime the length out will have after this piece, before any padding is
        // built.
        rt.text(qint64(out.size()) + std::max<qint64>(width, text.size()));
        out += width > 0 ? pad(text, width, left) : text;
        // Setting i to j makes the loop's ++i step past the type letter.
        i = j;
    }
    return out;
}

ScriptValue bQuotedStr(Runtime &rt, ExprList &a)
{
    QString s = str(rt, a, 0);
    // Inner quotes are doubled, so it's becomes 'it''s'.
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

ScriptValue bAbs(Runtime &rt, ExprList &a)
{
    const ScriptValue v = arg(rt, a, 0);
    if (v.isInt()) // the smallest Int64 has no positive counterpart: out of range
        return v.intRef() < 0 ? rt.sub(0, v.intRef()) : v.intRef();
    return std::fabs(v.toDouble());
}

ScriptValue bRound(Runtime &rt, ExprList &a)
{
    const ScriptValue v = arg(rt, a, 0);
    return v.isInt() ? v : ScriptValue(ScriptValue(v.toDouble()).toInt()); // half to even
}

ScriptValue bTrunc(Runtime &rt, ExprList &a)
{
    // The range is checked before the cast, so Trunc(1e19) fails. Int below keeps a double and can
    // return such values.
    const double v = std::trunc(number(rt, a, 0));
    if (!fitsInt64(v))
        rt.fail(QStringLiteral("Liczba poza zakresem liczb całkowitych"));
    return qint64(v);
}

ScriptValue bInt(Runtime &rt, ExprList &a) { return std::trunc(number(rt, a, 0)); }

ScriptValue bFrac(Runtime &rt, ExprList &a)
{
    const double v = number(rt, a, 0);
    // The sign is kept: Frac(-2.75) is -0.75.
    return v - std::trunc(v);
}

ScriptValue bIntToHex(Runtime &rt, ExprList &a)
{
    // Negatives appear in 64-bit two's complement. The digit count only pads and never cuts:
    // IntToHex(255, 4) gives '00FF', and IntToHex(255, 1) gives 'FF'.
    QString s = QString::number(quint64(integer(rt, a, 0)), 16).toUpper();
    const qint64 digits = integer(rt, a, 1);
    // The cap is tested before digits is cast to int for the padding.
    if (digits > MaxFormatWidth)
        rt.fail(QStringLiteral("IntToHex: liczba cyfr %1 przekracza %2").arg(digits).arg(MaxFormatWidth));
    if (digits > s.size())
        s.prepend(QString(int(digits - s.size()), QLatin1Char('0')));
    return s;
}

ScriptValue bChr(Runtime &rt, ExprList &a)
{
    const qint64 code = integer(rt, a, 0);
    // The result is a single UTF-16 unit, so code points above U+FFFF fail.
    if (code < 0 || code > 0xFFFF)
        rt.fail(QStringLiteral("Niepoprawny kod znaku %1").arg(code));
    return QString(QChar(char16_t(code)));
}

ScriptValue bOrd(Runtime &rt, ExprList &a)
{
    const ScriptValue v = arg(rt, a, 0);
    if (v.isString()) {
        // Strings must hold exactly one character. Booleans give 1 or 0, and other values go
        // through toInt.
        if (v.stringRef().size() != 1)
            rt.fail(QStringLiteral("Ord wymaga jednego znaku"));
        return qint64(v.stringRef()[0].unicode());
    }
    if (v.isBool())
        return qint64(v.boolRef() ? 1 : 0);
    return v.toInt();
}

ScriptValue bNow(Runtime &, ExprList &) { return dateTimeToNumber(QDateTime::currentDateTime()); }

ScriptValue bDate(Runtime &, ExprList &)
{
    // Same as Now but with the time set to 00:00.
    return dateTimeToNumber(QDateTime(QDate::currentDate(), QTime(0, 0)));
}

QDateTime dateArg(Runtime &rt, ExprList &a, size_t i)
{
    const ScriptValue v = arg(rt, a, i);
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid())
        rt.fail(QStringLiteral("Niepoprawna data"));
    return dt;
}

ScriptValue bDateToStr(Runtime &rt, ExprList &a)
{
    // Uses the script's short date format. Arguments that give no valid date fail in dateArg.
    return formatDateTime(scriptFormat().shortDateFormat, dateArg(rt, a, 0));
}

ScriptValue bFormatDateTime(Runtime &rt, ExprList &a)
{
    const QString fmt = str(rt, a, 0);
    return formatDateTime(fmt, dateArg(rt, a, 1));
}

ScriptValue bStringOfChar(Runtime &rt, ExprList &a)
{
    const QString c = str(rt, a, 0);
    const qint64 count = integer(rt, a, 1);
    // Only the first character of the string is repeated: StringOfChar('ab', 3) gives 'aaa'. An
    // empty string or a count of 0 or less gives ''.
    if (c.isEmpty() || count <= 0)
        return QString();
    // The runtime hears the count before the string is allocated.
    rt.text(count);
    return QString(int(count), c[0]);
}

ScriptValue bVarIsNull(Runtime &rt, ExprList &a) { return arg(rt, a, 0).isNull(); }

ScriptValue bNull(Runtime &, ExprList &) { return {}; }

ScriptValue bAssigned(Runtime &rt, ExprList &a)
{
    const ScriptValue v = arg(rt, a, 0);
    // True only for an object value whose pointer is not null. Numbers, strings and null all give
    // false.
    return v.isObject() && v.toObject() != nullptr;
}

ScriptValue bShowMessage(Runtime &rt, ExprList &a)
{
    showInformation(str(rt, a, 0), QStringLiteral("script.ShowMessage"));
    return {};
}

// MessageDlg(text, type, buttons, help): a Yes/No question when the buttons offer Yes.
enum { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum { mbYes, mbNo, mbOK, mbCancel };
// The constants table exposes these same values, so scripts compare results by name.
enum { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

ScriptValue bMessageDlg(Runtime &rt, ExprList &a)
{
    const QString text = str(rt, a, 0);
    // The type defaults to information. Only type selects a question unless a set of buttons is
    // passed; a buttons argument that is not a set literal is ignored. The fourth argument is
    // never evaluated.
    const qint64 type = a.size() > 1 ? integer(rt, a, 1) : qint64(mtInformation);
    bool question = type == mtConfirmation;
    if (a.size() > 2) {
        if (auto *set = dynamic_cast<SetExpr *>(a[2].get())) {
            question = false;
            // Any mbYes in the set turns the message into a Yes/No question, whatever the type.
            for (const ScriptValue &b : set->values(rt))
                if (b.toInt() == mbYes)
                    question = true;
        }
    }
    const QString id = QStringLiteral("script.MessageDlg");
    if (question)
        return qint64(askYesNo(text, id) ? mrYes : mrNo);
    // Any type other than error, warning or a question, mtCustom included, is shown as
    // information.
    if (type == mtError)
        showError(text, id);
    else if (type == mtWarning)
        showWarning(text, id);
    else
        showInformation(text, id);
    // Every message that is not a question reports mrOk.
    return qint64(mrOk);
}

ScriptValue bException(Runtime &, ExprList &)
{
    // Built once on first use and shared by every later call. Each Create call still makes a fresh
    // exception object, and any argument count other than one throws ScriptError.
    static const std::shared_ptr<HostObject> exceptionClass = [] {
        auto c = std::make_shared<HostObject>();
        c->method(QStringLiteral("Create"), [](const QList<ScriptValue> &args) {
            if (args.size() != 1)
                throw ScriptError(QStringLiteral("Exception.Create wymaga jednego parametru"));
            return ScriptValue::fromObject(makeExceptionObject(args[0].toString()));
        });
        return c;
    }();
    return ScriptValue::fromObject(std::static_pointer_cast<ScriptObject>(exceptionClass));
}

} // namespace

std::shared_ptr<ScriptObject> makeExceptionObject(const QString &message)
{
    // The exception is a host object whose only value is Message.
    auto e = std::make_shared<HostObject>();
    e->value(QStringLiteral("Message"), message);
    return e;
}

// Keys are lowercase, so the caller lowercases the name first. The two numbers per entry match the
// argument counts the routines test for. The pointer returned points into a static table and stays
// valid while the program runs.
const Builtin *findBuiltin(const QString &lowerName)
{
    static const QHash<QString, Builtin> table = {
        {QStringLiteral("trim"), {bTrim, 1, 1}},
        {QStringLiteral("trimleft"), {bTrimLeft, 1, 1}},
        {QStringLiteral("trimright"), {bTrimRight, 1, 1}},
        {QStringLiteral("uppercase"), {bUpperCase, 1, 1}},
        {QStringLiteral("lowercase"), {bLowerCase, 1, 1}},
        {QStringLiteral("ansiuppercase"), {bAnsiUpperCase, 1, 1}},
        {QStringLiteral("ansilowercase"), {bAnsiLowerCase, 1, 1}},
        {QStringLiteral("copy"), {bCopy, 2, 3}},
        {QStringLiteral("pos"), {bPos, 2, 2}},
        {QStringLiteral("length"), {bLength, 1, 1}},
        {QStringLiteral("delete"), {bDelete, 3, 3}},
        {QStringLiteral("insert"), {bInsert, 3, 3}},
        {QStringLiteral("inc"), {bInc, 1, 2}},
        {QStringLiteral("dec"), {bDec, 1, 2}},
        {QStringLiteral("inttostr"), {bIntToStr, 1, 1}},
        {QStringLiteral("strtoint"), {bStrToInt, 1, 1}},
        {QStringLiteral("strtointdef"), {bStrToIntDef, 2, 2}},
        {QStringLiteral("floattostr"), {bFloatToStr, 1, 1}},
        {QStringLiteral("strtofloat"), {bStrToFloat, 1, 1}},
        {QStringLiteral("formatfloat"), {bFormatFloat, 2, 2}},
        {QStringLiteral("format"), {bFormat, 1, 2}},
        {QStringLiteral("quotedstr"), {bQuotedStr, 1, 1}},
        {QStringLiteral("abs"), {bAbs, 1, 1}},
        {QStringLiteral("round"), {bRound, 1, 1}},
        {QStringLiteral("trunc"), {bTrunc, 1, 1}},
        {QStringLiteral("int"), {bInt, 1, 1}},
        {QStringLiteral("frac"), {bFrac, 1, 1}},
        {QStringLiteral("inttohex"), {bIntToHex, 2, 2}},
        {QStringLiteral("chr"), {bChr, 1, 1}},
        {QStringLiteral("ord"), {bOrd, 1, 1}},
        {QStringLiteral("now"), {bNow, 0, 0}},
        {QStringLiteral("date"), {bDate, 0, 0}},
        {QStringLiteral("datetostr"), {bDateToStr, 1, 1}},
        {QStringLiteral("formatdatetime"), {bFormatDateTime, 2, 2}},
        {QStringLiteral("stringofchar"), {bStringOfChar, 2, 2}},
        {QStringLiteral("varisnull"), {bVarIsNull, 1, 1}},
        {QStringLiteral("null"), {bNull, 0, 0}},
        {QStringLiteral("assigned"), {bAssigned, 1, 1}},
        {QStringLiteral("showmessage"), {bShowMessage, 1, 1}},
        {QStringLiteral("messagedlg"), {bMessageDlg, 1, 4}},
        {QStringLiteral("exception"), {bException, 0, 0}},
    };
    const auto it = table.constFind(lowerName);
    return it == table.constEnd() ? nullptr : &*it;
}

const ScriptValue *findBuiltinConstant(const QString &lowerName)
{
    // maxint is the 32-bit maximum even though script integers are 64-bit. 'null' is both a
    // constant here and a routine above.
    static const QHash<QString, ScriptValue> table = {
        {QStringLiteral("true"), true},
        {QStringLiteral("false"), false},
        {QStringLiteral("null"), ScriptValue()},
        {QStringLiteral("maxint"), qint64(2147483647)},
        {QStringLiteral("mtwarning"), qint64(mtWarning)},
        {QStringLiteral("mterror"), qint64(mtError)},
        {QStringLiteral("mtinformation"), qint64(mtInformation)},
        {QStringLiteral("mtconfirmation"), qint64(mtConfirmation)},
        {QStringLiteral("mtcustom"), qint64(mtCustom)},
        {QStringLiteral("mbyes"), qint64(mbYes)},
        {QStringLiteral("mbno"), qint64(mbNo)},
        {QStringLiteral("mbok"), qint64(mbOK)},
        {QStringLiteral("mbcancel"), qint64(mbCancel)},
        {QStringLiteral("mrnone"), qint64(mrNone)},
        {QStringLiteral("mrok"), qint64(mrOk)},
        {QStringLiteral("mrcancel"), qint64(mrCancel)},
        {QStringLiteral("mryes"), qint64(mrYes)},
        {QStringLiteral("mrno"), qint64(mrNo)},
    };
    const auto it = table.constFind(lowerName);
    return it == table.constEnd() ? nullptr : &*it;
}

} // namespace pellar::script
