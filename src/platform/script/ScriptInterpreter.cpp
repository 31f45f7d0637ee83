/*
 * Tree-walking evaluator: expression nodes evaluate against a Runtime that holds the current
 * frame, call depth, current line, step budget and the stack of errors being handled. Statements
 * return a Flow, and blocks and loops pass Break and Exit upward. invoke builds a Frame for each
 * call. Its cells point either at the frame's own values or, for by-reference parameters, at the
 * caller's storage. Name and call nodes cache what a name resolved to and resolve it again when
 * the engine's hostGeneration changes. Failures travel as ScriptError with a line. ScriptAbort,
 * thrown for a spent budget, passes through every try block.
 */
#include "platform/script/ScriptAst.h"

#include "platform/script/ScriptFormat.h"

#include <cmath>
#include <optional>

namespace pellar::script {

namespace {
constexpr int MaxDepth = 500; // deeper recursion is a script fault, not a reason to crash

ScriptValue evalAll(Runtime &rt, Expr &e) { return e.eval(rt); }
} // namespace

// Zero value of each declared type; a Variant starts as the default ScriptValue, which the
// operators below treat as Null.
ScriptValue defaultValue(VarType type)
{
    switch (type) {
    case VarType::Integer: return qint64(0);
    case VarType::Double: return 0.0;
    case VarType::String: return QString();
    case VarType::Boolean: return false;
    case VarType::Variant: break;
    }
    return {};
}

// A value already of the target type is returned unchanged; otherwise ScriptValue's own conversion
// decides the result.
ScriptValue convertTo(VarType type, const ScriptValue &value)
{
    switch (type) {
    case VarType::Variant: return value;
    case VarType::Integer: return value.isInt() ? value : ScriptValue(value.toInt());
    case VarType::Double: return value.isDouble() ? value : ScriptValue(value.toDouble());
    case VarType::String: return value.isString() ? value : ScriptValue(value.toString());
    case VarType::Boolean: return value.isBool() ? value : ScriptValue(value.toBool());
    }
    return value;
}

// Never returns: it throws with the current rt.line.
void Runtime::fail(const QString &message) const
{
    throw ScriptError(message, line);
}

// Both try statements below rethrow ScriptAbort, so a script cannot swallow a spent budget.
void Runtime::abortBudget() const
{
    throw ScriptAbort(QStringLiteral("Przekroczono dopuszczalną liczbę kroków skryptu (%1) - "
                                     "prawdopodobnie pętla bez końca")
                          .arg(budget),
                      line);
}

// Null means the expression names no storage, so by-reference arguments, for counters and
// character assignment reject it.
ScriptValue *Expr::address(Runtime &)
{
    return nullptr;
}

void Expr::assign(Runtime &rt, const ScriptValue &)
{
    rt.fail(QStringLiteral("Nie można przypisać wartości do tego wyrażenia"));
}

// Writes through the cell pointer, so for a by-reference parameter the caller's variable changes;
// the value takes the slot's declared type.
void LocalExpr::assign(Runtime &rt, const ScriptValue &value)
{
    *rt.frame->cells[slot] = convertTo(type, value);
}

// ---- names ----

void NameExpr::resolve(Runtime &rt)
{
    // Script names are fixed after compile; host names may change with a registration.
    if (kind == Kind::Global || kind == Kind::Function
        || (kind != Kind::Unresolved && generation == rt.state.hostGeneration))
        return;
    // Lookup order is globals, script functions, host functions, host objects, then builtins, so a
    // script function hides a host routine of the same name. Global and Function results never
    // change after compile and are kept for good; the others are kept only until a registration
    // bumps hostGeneration.
    kind = Kind::Unresolved;
    const auto g = rt.program.globalIndex.constFind(lower);
    if (g != rt.program.globalIndex.constEnd()) {
        kind = Kind::Global;
        index = *g;
    } else if ((function = rt.program.function(lower))) {
        kind = Kind::Function;
    } else if (rt.state.functions.contains(lower)) {
        kind = Kind::HostFunction;
    } else if (rt.state.objects.contains(lower)) {
        kind = Kind::Object;
    } else if ((builtin = findBuiltin(lower))) {
        kind = Kind::Builtin;
    } else {
        rt.fail(QStringLiteral("Nieznany identyfikator '%1'").arg(name));
    }
    generation = rt.state.hostGeneration;
}

ScriptValue NameExpr::eval(Runtime &rt)
{
    resolve(rt);
    switch (kind) {
    case Kind::Global: return rt.program.globals[index];
    // A bare function name calls it with no arguments.
    case Kind::Function: return invoke(rt, *function, nullptr, nullptr);
    case Kind::HostFunction: return rt.state.functions.value(lower)({});
    case Kind::Object: return ScriptValue::fromObject(rt.state.objects.value(lower));
    case Kind::Builtin: {
        // Builtins receive argument expressions, not values; the list here is empty, so only a
        // builtin with no required argument may be named bare.
        if (builtin->minArgs > 0)
            rt.fail(QStringLiteral("Niewłaściwa liczba parametrów w wywołaniu '%1'").arg(name));
        ExprList none;
        return builtin->fn(rt, none);
    }
    case Kind::Unresolved: break;
    }
    return {};
}

ScriptValue *NameExpr::address(Runtime &rt)
{
    resolve(rt);
    // Only globals are addressable through a name.
    return kind == Kind::Global ? &rt.program.globals[index] : nullptr;
}

void NameExpr::assign(Runtime &rt, const ScriptValue &value)
{
    resolve(rt);
    if (kind != Kind::Global)
        rt.fail(QStringLiteral("Nie można przypisać wartości do '%1'").arg(name));
    rt.program.globals[index] = convertTo(rt.program.globalTypes[index], value);
}

// ---- calls ----

ScriptValue invoke(Runtime &rt, const Function &fn, ExprList *argExprs, const QList<ScriptValue> *argValues)
{
    // Arguments come either as expressions from a script call or as values from
    // ScriptEngine::call; with neither, the count is zero.
    const size_t given = argExprs ? argExprs->size() : argValues ? size_t(argValues->size()) : 0;
    if (given != fn.params.size())
        rt.fail(QStringLiteral("Niewłaściwa liczba parametrów w wywołaniu '%1'").arg(fn.name));
    if (rt.depth >= MaxDepth)
        rt.fail(QStringLiteral("Zbyt głębokie wywołania funkcji '%1'").arg(fn.name));

    Frame frame;
    const size_t n = fn.slotTypes.size();
    // own starts as a copy of the function's initial slot values, and each cell points at its own
    // entry; own is not resized afterwards, so these pointers stay valid.
    frame.own = fn.slotInits;
    frame.cells.resize(n);
    for (size_t i = 0; i < n; ++i)
        frame.cells[i] = &frame.own[i];
    for (size_t i = 0; i < given; ++i) {
        const Param &p = fn.params[i];
        if (argExprs) {
            Expr &arg = *(*argExprs)[i];
            // A by-reference argument replaces the cell with a pointer into the caller's storage,
            // so writes to the parameter reach the caller's variable.
            if (p.byRef) {
                ScriptValue *target = arg.address(rt);
                if (!target)
                    rt.fail(QStringLiteral("Parametr '%1' funkcji '%2' wymaga zmiennej").arg(p.name, fn.name));
                frame.cells[p.slot] = target;
            } else {
                // Value arguments are evaluated in the caller's frame, because rt.frame switches
                // only below.
                frame.own[p.slot] = convertTo(p.type, evalAll(rt, arg));
            }
        } else {
            frame.own[p.slot] = convertTo(p.type, (*argValues)[int(i)]);
        }
    }

    Frame *saved = rt.frame;
    const int savedLine = rt.line;
    rt.frame = &frame;
    ++rt.depth;
    try {
        run(*fn.body, rt);
    } catch (...) {
        rt.frame = saved;
        --rt.depth;
        throw; // the line stays where the fault happened
    }
    rt.frame = saved;
    --rt.depth;
    rt.line = savedLine;
    // The result is read through its cell, so assignments to the result slot and Exit with a value
    // both land here.
    return fn.isFunction ? *frame.cells[fn.resultSlot] : ScriptValue();
}

ScriptValue CallExpr::eval(Runtime &rt)
{
    // Resolution is redone only while no script function has been found and the host tables have
    // changed; a found script function is kept, since the program does not change.
    if (!function && generation != rt.state.hostGeneration) {
        function = rt.program.function(lower);
        builtin = nullptr;
        // Order is script function, host function, builtin, host object; a host function name
        // leaves builtin null, so the call reaches the host lookup below.
        if (!function && !rt.state.functions.contains(lower)) {
            builtin = findBuiltin(lower);
            if (!builtin && !rt.state.objects.contains(lower))
                rt.fail(QStringLiteral("Nieznana funkcja '%1'").arg(name));
        }
        generation = rt.state.hostGeneration;
    }
    if (function)
        return invoke(rt, *function, &args, nullptr);
    // Builtins get the unevaluated argument expressions and evaluate them themselves.
    if (builtin) {
        if (int(args.size()) < builtin->minArgs || int(args.size()) > builtin->maxArgs)
            rt.fail(QStringLiteral("Niewłaściwa liczba parametrów w wywołaniu '%1'").arg(name));
        return builtin->fn(rt, args);
    }
    // Host functions and objects get the arguments evaluated left to right.
    QList<ScriptValue> values;
    values.reserve(int(args.size()));
    for (auto &a : args)
        values << a->eval(rt);
    const auto host = rt.state.functions.constFind(lower);
    if (host != rt.state.functions.constEnd())
        return (*host)(values);
    // Obj(args): the object's default indexed property.
    const auto object = rt.state.objects.value(lower);
    if (!object)
        rt.fail(QStringLiteral("Nieznana funkcja '%1'").arg(name));
    return object->call(QString(), values);
}

ScriptObject *MemberExpr::object(Runtime &rt, std::shared_ptr<ScriptObject> &keep)
{
    const ScriptValue v = base->eval(rt);
    if (!v.isObject())
        rt.fail(QStringLiteral("Odwołanie do '%1' wymaga obiektu, a wartość jest %2")
                    .arg(name, v.isNull() ? QStringLiteral("pusta (Null)") : v.debugText()));
    // keep holds shared ownership for the caller, so an owned object stays alive through the get,
    // set or call even if evaluating arguments drops its other references.
    keep = v.objectRef();
    return keep.get();
}

static QList<ScriptValue> evalArgs(Runtime &rt, ExprList &args)
{
    QList<ScriptValue> values;
    values.reserve(int(args.size()));
    for (auto &a : args)
        values << a->eval(rt);
    return values;
}

ScriptValue MemberExpr::eval(Runtime &rt)
{
    std::shared_ptr<ScriptObject> keep;
    ScriptObject *o = object(rt, keep);
    if (hasArgs)
        return o->call(name, evalArgs(rt, args));
    return o->get(name);
}

void MemberExpr::assign(Runtime &rt, const ScriptValue &value)
{
    if (hasArgs)
        rt.fail(QStringLiteral("Nie można przypisać wartości do wywołania '%1'").arg(name));
    std::shared_ptr<ScriptObject> keep;
    object(rt, keep)->set(name, value);
}

void MemberExpr::execAsStatement(Runtime &rt)
{
    std::shared_ptr<ScriptObject> keep;
    ScriptObject *o = object(rt, keep);
    // As a statement, a member without arguments is still a call, not a read, so a method without
    // parameters runs.
    o->call(name, hasArgs ? evalArgs(rt, args) : QList<ScriptValue>());
}

ScriptValue IndexExpr::eval(Runtime &rt)
{
    const ScriptValue v = base->eval(rt);
    // An object indexed with [...] passes all indices to its default member. A text takes exactly
    // one 1-based index: 'abc'[2] is 'b'.
    if (v.isObject())
        return v.toObject()->call(QString(), evalArgs(rt, args));
    if (args.size() != 1)
        rt.fail(QStringLiteral("Tekst ma tylko jeden indeks"));
    const QString s = v.toString();
    const qint64 i = args[0]->eval(rt).toInt();
    if (i < 1 || i > s.size())
        rt.fail(QStringLiteral("Indeks %1 poza zakresem tekstu o długości %2").arg(i).arg(s.size()));
    return QString(s[int(i - 1)]);
}

void IndexExpr::assign(Runtime &rt, const ScriptValue &value)
{
    // The base must name storage. The whole text is rebuilt and written back, so the variable
    // holds a String afterwards even if it held another type.
    ScriptValue *target = base->address(rt);
    if (!target)
        rt.fail(QStringLiteral("Nie można przypisać wartości do tego wyrażenia"));
    if (args.size() != 1)
        rt.fail(QStringLiteral("Tekst ma tylko jeden indeks"));
    QString s = target->toString();
    const qint64 i = args[0]->eval(rt).toInt();
    if (i < 1 || i > s.size())
        rt.fail(QStringLiteral("Indeks %1 poza zakresem tekstu o długości %2").arg(i).arg(s.size()));
    const QString c = value.toString();
    if (c.size() != 1)
        rt.fail(QStringLiteral("Do znaku tekstu można przypisać tylko jeden znak"));
    s[int(i - 1)] = c[0];
    *target = s;
}

// ---- sets ----

ScriptValue SetExpr::eval(Runtime &rt)
{
    // Never yields a value: BinaryExpr::apply reads a set only for 'in', and values() reads it for
    // parameter lists.
    rt.fail(QStringLiteral("Zbiór [...] może stać tylko po 'in' lub jako lista parametrów"));
}

bool SetExpr::contains(Runtime &rt, const ScriptValue &value)
{
    for (auto &e : elements) {
        const ScriptValue low = e.low->eval(rt);
        if (!e.high) {
            if (compareValues(rt, value, low) == 0)
                return true;
            continue;
        }
        const ScriptValue high = e.high->eval(rt);
        // compareValues returns 2 for values with no order, which would pass '>= 0', so 2 is
        // excluded. Example: 5 in [1..9] compares to 1 and to 9 with results 1 and -1, so it
        // matches.
        if (compareValues(rt, value, low) >= 0 && compareValues(rt, value, low) != 2
            && compareValues(rt, value, high) <= 0)
            return true;
    }
    return false;
}

QList<ScriptValue> SetExpr::values(Runtime &rt)
{
    QList<ScriptValue> out;
    for (auto &e : elements)
        out << e.low->eval(rt);
    return out;
}

// ---- operators ----

int compareValues(Runtime &rt, const ScriptValue &a, const ScriptValue &b)
{
    using T = ScriptValue::Type;
    // The result is -1, 0 or 1 for ordered values and 2 when the values have no order. The checks
    // run in this order, so the Int and String cases come first and Null is tested before any
    // conversion.
    const T ta = a.type(), tb = b.type();
    if (ta == T::Int && tb == T::Int)
        return a.intRef() < b.intRef() ? -1 : a.intRef() > b.intRef();
    if (ta == T::String && tb == T::String) {
        const int c = QString::compare(a.stringRef(), b.stringRef(), Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0;
    }
    if (ta == T::Null || tb == T::Null)
        return ta == tb ? 0 : 2;
    if (a.isNumber() && b.isNumber()) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y;
    }
    // Objects are only equal or unordered, never less or greater.
    if (ta == T::Object || tb == T::Object)
        return a == b ? 0 : 2;
    if (ta == T::Bool || tb == T::Bool) {
        const bool x = a.toBool(), y = b.toBool();
        return x == y ? 0 : (x ? 1 : -1);
    }
    // A text against a number: compare as numbers when the text is one, else as texts.
    double x = 0, y = 0;
    try {
        x = a.toDouble();
        y = b.toDouble();
    } catch (const ScriptError &) {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0;
    }
    Q_UNUSED(rt);
    return x < y ? -1 : x > y;
}

// Numbers as a Variant sees them: texts convert, Booleans stay out.
static bool isIntegral(const ScriptValue &v)
{
    // Ints, Booleans and texts that parse as whole numbers count as integral, so '2' + 3 uses
    // Int64 addition and gives 5.
    if (v.isInt() || v.isBool())
        return true;
    if (v.isString()) {
        qint64 i = 0;
        return textToInt(v.stringRef(), &i);
    }
    return false;
}

ScriptValue binaryOp(Runtime &rt, Op op, const ScriptValue &a, const ScriptValue &b)
{
    switch (op) {
    // Comparisons come before the Null test. Null = Null is true, Null <> 1 is true, and every
    // ordering test against Null is false, because compareValues gives 2 there.
    case Op::Eq: return compareValues(rt, a, b) == 0;
    case Op::Ne: return compareValues(rt, a, b) != 0;
    case Op::Lt: return compareValues(rt, a, b) == -1;
    case Op::Gt: return compareValues(rt, a, b) == 1;
    case Op::Le: { const int c = compareValues(rt, a, b); return c == -1 || c == 0; }
    case Op::Ge: { const int c = compareValues(rt, a, b); return c == 1 || c == 0; }
    default: break;
    }
    if (a.isNull() || b.isNull())
        return {}; // Null spreads through arithmetic, as with Variants
    switch (op) {
    case Op::Add:
        if (a.isString() && b.isString()) {
            rt.text(qint64(a.stringRef().size()) + b.stringRef().size());
            return a.stringRef() + b.stringRef();
        }
        // Two integral operands use Int64 arithmetic through rt.add, rt.sub and rt.mul; a double
        // or a non-integral text switches to double.
        if (isIntegral(a) && isIntegral(b))
            return rt.add(a.toInt(), b.toInt());
        return a.toDouble() + b.toDouble();
    case Op::Sub:
        if (isIntegral(a) && isIntegral(b))
            return rt.sub(a.toInt(), b.toInt());
        return a.toDouble() - b.toDouble();
    case Op::Mul:
        if (isIntegral(a) && isIntegral(b))
            return rt.mul(a.toInt(), b.toInt());
        return a.toDouble() * b.toDouble();
    case Op::Div: {
        // '/' always gives a double, even for two integers: 7 / 2 is 3.5.
        const double y = b.toDouble();
        if (y == 0)
            rt.fail(QStringLiteral("Dzielenie przez zero"));
        return a.toDouble() / y;
    }
    case Op::IntDiv:
    case Op::Mod: {
        // div and mod truncate toward zero as in C++: -7 div 2 is -3 and -7 mod 2 is -1.
        const qint64 y = b.toInt();
        if (y == 0)
            rt.fail(QStringLiteral("Dzielenie przez zero"));
        const qint64 x = a.toInt();
        if (y == -1) // the one quotient that overflows
            return op == Op::IntDiv ? rt.sub(0, x) : qint64(0);
        return op == Op::IntDiv ? x / y : x % y;
    }
    case Op::And:
    case Op::Or:
    case Op::Xor:
        // With a Boolean on either side the operators are logical; otherwise they are bitwise on
        // Int64, so 6 and 3 gives 2.
        if (a.isBool() || b.isBool()) {
            const bool x = a.toBool(), y = b.toBool();
            return op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y);
        } else {
            const qint64 x = a.toInt(), y = b.toInt();
            return op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y);
        }
    case Op::Shl: {
        const qint64 by = b.toInt();
        // Shifts outside 0..63 give 0. shr shifts the unsigned pattern, so it is logical: -1 shr
        // 60 is 15.
        return by < 0 || by > 63 ? qint64(0) : qint64(quint64(a.toInt()) << by);
    }
    case Op::Shr: {
        const qint64 by = b.toInt();
        return by < 0 || by > 63 ? qint64(0) : qint64(quint64(a.toInt()) >> by);
    }
    default: break;
    }
    rt.fail(QStringLiteral("Nieobsługiwany operator"));
}

ScriptValue UnaryExpr::eval(Runtime &rt)
{
    const ScriptValue v = operand->eval(rt);
    if (v.isNull())
        return v;
    switch (op) {
    // not on an Int is bitwise: not 0 gives -1.
    case Op::Not:
        if (v.isBool())
            return !v.boolRef();
        if (v.isInt())
            return ~v.intRef();
        return !v.toBool();
    case Op::Neg:
        if (v.isInt())
            return rt.sub(0, v.intRef());
        if (v.isDouble())
            return -v.doubleRef();
        return isIntegral(v) ? ScriptValue(rt.sub(0, v.toInt())) : ScriptValue(-v.toDouble());
    // Any other operator returns numbers unchanged and converts the rest to double.
    default:
        return v.isNumber() ? v : ScriptValue(v.toDouble());
    }
}

// Operators are left-associative: a long flat chain (0 + 1 + 1 ...) is a tree as deep as it is
// long. Its left spine is walked in a loop, so neither evaluating nor freeing it recurses.
BinaryExpr::~BinaryExpr()
{
    // Each turn detaches the next left child before the node holding it is freed, so that node has
    // no left child and its destructor does not descend the chain.
    ExprPtr next = std::move(left);
    while (auto *inner = dynamic_cast<BinaryExpr *>(next.get())) {
        ExprPtr innerLeft = std::move(inner->left);
        next = std::move(innerLeft);
    }
}

ScriptValue BinaryExpr::eval(Runtime &rt)
{
    auto *inner = dynamic_cast<BinaryExpr *>(left.get());
    if (!inner)
        return apply(rt, left->eval(rt));
    // spine holds the chain from this node down; for ((a+b)+c) it is [outer, inner]. a is
    // evaluated first and the innermost node is applied first, so evaluation still runs left to
    // right.
    std::vector<BinaryExpr *> spine{this};
    while (inner) {
        spine.push_back(inner);
        inner = dynamic_cast<BinaryExpr *>(inner->left.get());
    }
    ScriptValue value = spine.back()->left->eval(rt);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it)
        value = (*it)->apply(rt, value);
    return value;
}

ScriptValue BinaryExpr::apply(Runtime &rt, const ScriptValue &a)
{
    // 'in' needs a literal set on the right; the left value is tested against its elements, and
    // the set itself is never evaluated as a value.
    if (op == Op::In) {
        auto *set = dynamic_cast<SetExpr *>(right.get());
        if (!set)
            rt.fail(QStringLiteral("Po 'in' oczekiwano zbioru [...]"));
        return set->contains(rt, a);
    }
    // Boolean and/or stop early, as compiled Pascal does ({$B-}).
    if (a.isBool()) {
        if (op == Op::And && !a.boolRef())
            return false;
        if (op == Op::Or && a.boolRef())
            return true;
    }
    // For two Ints, the fast path gives the same results as binaryOp for these operators, but
    // skips its type checks.
    const ScriptValue b = right->eval(rt);
    if (a.isInt() && b.isInt()) {
        const qint64 x = a.intRef(), y = b.intRef();
        switch (op) {
        case Op::Add: return rt.add(x, y);
        case Op::Sub: return rt.sub(x, y);
        case Op::Mul: return rt.mul(x, y);
        case Op::Eq: return x == y;
        case Op::Ne: return x != y;
        case Op::Lt: return x < y;
        case Op::Gt: return x > y;
        case Op::Le: return x <= y;
        case Op::Ge: return x >= y;
        default: break;
        }
    }
    return binaryOp(rt, op, a, b);
}

// ---- statements ----

Flow BlockStmt::exec(Runtime &rt)
{
    for (auto &s : body) {
        const Flow f = run(*s, rt);
        // Break and Exit stop the block and pass up to the nearest loop or call.
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

Flow AssignStmt::exec(Runtime &rt)
{
    target->assign(rt, value->eval(rt));
    return Flow::Normal;
}

Flow ExprStmt::exec(Runtime &rt)
{
    expr->execAsStatement(rt);
    return Flow::Normal;
}

Flow IfStmt::exec(Runtime &rt)
{
    const ScriptValue c = condition->eval(rt);
    if (c.isNull() ? false : c.toBool())
        return thenBranch ? run(*thenBranch, rt) : Flow::Normal;
    return elseBranch ? run(*elseBranch, rt) : Flow::Normal;
}

Flow CaseStmt::exec(Runtime &rt)
{
    const ScriptValue v = selector->eval(rt);
    for (auto &branch : branches) {
        for (auto &label : branch.labels) {
            bool match;
            if (label.high) {
                // Labels are evaluated each time, in order, and the first match wins; a comparison
                // giving 2 (no order) never matches.
                const int lo = compareValues(rt, v, label.low->eval(rt));
                const int hi = compareValues(rt, v, label.high->eval(rt));
                match = (lo == 0 || lo == 1) && (hi == 0 || hi == -1);
            } else {
                match = compareValues(rt, v, label.low->eval(rt)) == 0;
            }
            if (match)
                return run(*branch.body, rt);
        }
    }
    return elseBranch ? run(*elseBranch, rt) : Flow::Normal;
}

Flow ForStmt::exec(Runtime &rt)
{
    // Both bounds are evaluated once, before the loop, so changing them in the body does not
    // change the number of turns.
    const qint64 first = from->eval(rt).toInt();
    const qint64 last = to->eval(rt).toInt();
    ScriptValue *counter = variable->address(rt);
    if (!counter)
        rt.fail(QStringLiteral("Zmienna pętli for musi być zmienną"));
    // An empty range leaves the counter unassigned.
    if (down ? first < last : first > last)
        return Flow::Normal;
    // Stops on the last value itself: a step past it could leave the range at its ends.
    for (qint64 i = first;; down ? --i : ++i) {
        *counter = i;
        // The counter is rewritten from i each turn, so assigning to it in the body does not
        // change how many turns run.
        rt.step();
        const Flow f = run(*body, rt);
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        if (i == last)
            break;
    }
    return Flow::Normal;
}

Flow WhileStmt::exec(Runtime &rt)
{
    for (;;) {
        // The line is set each turn, so a budget abort or a fault in the condition reports the
        // while line rather than the last body line.
        rt.line = line;
        rt.step();
        const ScriptValue c = condition->eval(rt);
        if (c.isNull() || !c.toBool())
            break;
        const Flow f = run(*body, rt);
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
    }
    return Flow::Normal;
}

Flow RepeatStmt::exec(Runtime &rt)
{
    for (;;) {
        rt.step();
        // The body runs before the first test; a Null condition counts as false, so the loop goes
        // on.
        const Flow f = body->exec(rt);
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        const ScriptValue c = condition->eval(rt);
        if (!c.isNull() && c.toBool())
            break;
    }
    return Flow::Normal;
}

// Turns any failure into a ScriptError with the line it happened on.
static ScriptError lined(const Runtime &rt, const ScriptError &e)
{
    // An error without a line gets the runtime's current line.
    return e.line() > 0 ? e : ScriptError(e.message(), rt.line);
}

Flow TryExceptStmt::exec(Runtime &rt)
{
    // Saved so that the handler runs with the frame and depth as they were on entry to the try.
    Frame *frame = rt.frame;
    const int depth = rt.depth;
    std::optional<ScriptError> error;
    try {
        return body->exec(rt);
    } catch (const ScriptAbort &) {
        throw;
    } catch (const ScriptError &e) {
        error = lined(rt, e);
    } catch (const std::exception &e) {
        error = ScriptError(QString::fromUtf8(e.what()), rt.line);
    }
    rt.frame = frame;
    rt.depth = depth;
    // The handled error is pushed so that a bare raise in the handler rethrows it; Pop removes it
    // on every exit from this scope, whether by return or by throw.
    rt.handling.push_back(*error);
    struct Pop
    {
        Runtime &rt;
        ~Pop() { rt.handling.pop_back(); }
    } pop{rt};
    if (!handlers.empty()) {
        // Only the first on-handler runs; its variable receives an exception object carrying the
        // message.
        ExceptHandler &h = handlers.front(); // every error is an Exception here
        if (h.variable)
            h.variable->assign(rt, ScriptValue::fromObject(makeExceptionObject(error->message())));
        return run(*h.body, rt);
    }
    // Without on-handlers the plain except block runs; if there is neither, the error is dropped.
    return handler ? handler->exec(rt) : Flow::Normal;
}

Flow TryFinallyStmt::exec(Runtime &rt)
{
    Frame *frame = rt.frame;
    const int depth = rt.depth;
    Flow flow;
    try {
        // On an error, frame and depth are restored, the finally block runs, and the lined error
        // is thrown again; if finally itself throws, that error goes up instead.
        flow = body->exec(rt);
    } catch (const ScriptAbort &) {
        throw;
    } catch (const ScriptError &e) {
        const ScriptError error = lined(rt, e);
        rt.frame = frame;
        rt.depth = depth;
        finally->exec(rt);
        throw error;
    } catch (const std::exception &e) {
        const ScriptError error(QString::fromUtf8(e.what()), rt.line);
        rt.frame = frame;
        rt.depth = depth;
        finally->exec(rt);
        throw error;
    }
    const Flow after = finally->exec(rt);
    // A Break or Exit from the finally block overrides the body's flow.
    return after != Flow::Normal ? after : flow;
}

Flow RaiseStmt::exec(Runtime &rt)
{
    if (!value) {
        if (rt.handling.empty())
            rt.fail(QStringLiteral("'raise' bez wyjątku poza blokiem except"));
        throw rt.handling.back();
    }
    const ScriptValue v = value->eval(rt);
    // For an object, its Message property gives the text; any other value is converted to text.
    const QString message = v.isObject() ? v.toObject()->get(QStringLiteral("Message")).toString() : v.toString();
    throw ScriptError(message, rt.line);
}

Flow ExitStmt::exec(Runtime &rt)
{
    if (value) {
        // resultSlot is negative outside functions, where Exit can take no value.
        if (resultSlot < 0)
            rt.fail(QStringLiteral("Exit z wartością jest dozwolone tylko w funkcji"));
        *rt.frame->cells[resultSlot] = convertTo(resultType, value->eval(rt));
    }
    return Flow::Exit;
}

} // namespace pellar::script
