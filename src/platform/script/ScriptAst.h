#pragma once

// Internal to the interpreter: the parsed tree and the state a call runs in.

#include "platform/script/ScriptEngine.h"

#include <QHash>

#include <memory>
#include <unordered_map>
#include <vector>

namespace pellar::script {

enum class VarType { Variant, Integer, Double, String, Boolean };

ScriptValue defaultValue(VarType type);
ScriptValue convertTo(VarType type, const ScriptValue &value);

struct Runtime;
struct Function;

enum class Flow { Normal, Break, Continue, Exit };

struct Expr
{
    int line = 0;
    virtual ~Expr() = default;
    virtual ScriptValue eval(Runtime &rt) = 0;
    /// The variable behind the expression, for `var` parameters; nullptr when none.
    virtual ScriptValue *address(Runtime &rt);
    virtual void assign(Runtime &rt, const ScriptValue &value);
    /// An expression standing as a statement: `Q.Open;` calls the method.
    virtual void execAsStatement(Runtime &rt) { eval(rt); }
};
using ExprPtr = std::unique_ptr<Expr>;
using ExprList = std::vector<ExprPtr>;

struct Stmt
{
    int line = 0;
    virtual ~Stmt() = default;
    virtual Flow exec(Runtime &rt) = 0;
};
using StmtPtr = std::unique_ptr<Stmt>;

struct Param
{
    QString name;
    VarType type = VarType::Variant;
    bool byRef = false;
    int slot = 0;
};

struct Function
{
    QString name;
    int line = 0;
    bool isFunction = false;
    bool defined = false; // false for a forward declaration not yet followed by its body
    int resultSlot = -1;
    std::vector<Param> params;
    std::vector<VarType> slotTypes;
    std::vector<ScriptValue> slotInits; // initial values of the locals
    StmtPtr body;
};

/// A library routine: gets the unevaluated arguments, so it can take `var` arguments
/// and open arrays (`Format('%d', [x])`).
using BuiltinFn = ScriptValue (*)(Runtime &rt, ExprList &args);
struct Builtin
{
    BuiltinFn fn = nullptr;
    int minArgs = 0;
    int maxArgs = 0;
};
const Builtin *findBuiltin(const QString &lowerName);
/// Names that read as constants (True, Null, mrYes...); nullptr when none.
const ScriptValue *findBuiltinConstant(const QString &lowerName);

struct Program
{
    QHash<QString, int> globalIndex; // lower-case name -> index
    std::vector<ScriptValue> globals;
    std::vector<VarType> globalTypes;
    std::vector<ScriptValue> globalInits;
    QHash<QString, ScriptValue> consts;
    std::unordered_map<QString, std::unique_ptr<Function>> functions;

    Function *function(const QString &lowerName) const
    {
        const auto it = functions.find(lowerName);
        return it == functions.end() || !it->second->defined ? nullptr : it->second.get();
    }
};

struct EngineState
{
    QString text;
    std::unique_ptr<Program> program;
    QString errorText;
    int errorLine = 0;
    QHash<QString, std::shared_ptr<ScriptObject>> objects;
    QHash<QString, ScriptEngine::Function> functions;
    int hostGeneration = 0; // bumped when the host names change
    qint64 stepBudget = ScriptEngine::DefaultStepBudget;
};

struct Frame
{
    std::vector<ScriptValue> own;
    std::vector<ScriptValue *> cells;
};

struct Runtime
{
    Runtime(EngineState &state, Program &program) : state(state), program(program) {}

    EngineState &state;
    Program &program;
    Frame *frame = nullptr;
    qint64 steps = 0;
    qint64 budget = ScriptEngine::DefaultStepBudget;
    int depth = 0;
    int line = 0;
    std::vector<ScriptError> handling; // errors whose except block runs, for a bare `raise`

    /// The longest text a script may build; a runaway loop stops here, not at the memory's end.
    static constexpr qint64 MaxTextLength = 16 * 1024 * 1024;

    [[noreturn]] void fail(const QString &message) const;
    void step()
    {
        if (++steps > budget)
            abortBudget();
    }
    /// Before a text of `length` characters is built: the budget pays a step for each 64 of them.
    void text(qint64 length)
    {
        if (length > MaxTextLength)
            fail(QStringLiteral("Zbyt długi tekst (%1 znaków, dopuszczalne %2)").arg(length).arg(MaxTextLength));
        steps += length / 64;
        if (steps > budget)
            abortBudget();
    }
    [[noreturn]] void abortBudget() const;

    // Integer arithmetic that leaves the 64-bit range is an error of the script, said with its
    // line, never a silent wrap-around (a wrapped sum would pass a check it should fail).
    qint64 add(qint64 x, qint64 y) const
    {
        qint64 r = 0;
        if (__builtin_add_overflow(x, y, &r))
            overflow();
        return r;
    }
    qint64 sub(qint64 x, qint64 y) const
    {
        qint64 r = 0;
        if (__builtin_sub_overflow(x, y, &r))
            overflow();
        return r;
    }
    qint64 mul(qint64 x, qint64 y) const
    {
        qint64 r = 0;
        if (__builtin_mul_overflow(x, y, &r))
            overflow();
        return r;
    }
    [[noreturn]] void overflow() const { fail(QStringLiteral("Przekroczenie zakresu liczby całkowitej")); }
};

inline Flow run(Stmt &stmt, Runtime &rt)
{
    rt.line = stmt.line;
    rt.step();
    return stmt.exec(rt);
}

/// Calls a script function; arguments come either as expressions (evaluated in the caller's
/// frame) or as ready values from the host.
ScriptValue invoke(Runtime &rt, const Function &fn, ExprList *argExprs, const QList<ScriptValue> *argValues);

// ---- expressions ----

struct LiteralExpr : Expr
{
    ScriptValue value;
    ScriptValue eval(Runtime &) override { return value; }
};

struct LocalExpr : Expr
{
    int slot = 0;
    VarType type = VarType::Variant;
    ScriptValue eval(Runtime &rt) override { return *rt.frame->cells[slot]; }
    ScriptValue *address(Runtime &rt) override { return rt.frame->cells[slot]; }
    void assign(Runtime &rt, const ScriptValue &value) override;
};

struct NameExpr : Expr
{
    enum class Kind { Unresolved, Global, Function, Builtin, Object, HostFunction };
    QString name;  // as written
    QString lower;
    Kind kind = Kind::Unresolved;
    int index = 0;
    const Function *function = nullptr;
    const Builtin *builtin = nullptr;
    int generation = -1;

    void resolve(Runtime &rt);
    ScriptValue eval(Runtime &rt) override;
    ScriptValue *address(Runtime &rt) override;
    void assign(Runtime &rt, const ScriptValue &value) override;
};

struct CallExpr : Expr
{
    QString name;
    QString lower;
    ExprList args;
    const Function *function = nullptr;
    const Builtin *builtin = nullptr;
    int generation = -1;
    ScriptValue eval(Runtime &rt) override;
};

struct MemberExpr : Expr
{
    ExprPtr base;
    QString name;
    ExprList args;
    bool hasArgs = false;
    ScriptObject *object(Runtime &rt, std::shared_ptr<ScriptObject> &keep);
    ScriptValue eval(Runtime &rt) override;
    void assign(Runtime &rt, const ScriptValue &value) override;
    void execAsStatement(Runtime &rt) override;
};

struct IndexExpr : Expr
{
    ExprPtr base;
    ExprList args;
    ScriptValue eval(Runtime &rt) override;
    void assign(Runtime &rt, const ScriptValue &value) override;
};

struct SetElement
{
    ExprPtr low;
    ExprPtr high; // null unless a range a..b
};

/// `[1, 2, 5..7]`: only the right side of `in` and open-array arguments use it.
struct SetExpr : Expr
{
    std::vector<SetElement> elements;
    ScriptValue eval(Runtime &rt) override;
    bool contains(Runtime &rt, const ScriptValue &value);
    QList<ScriptValue> values(Runtime &rt);
};

enum class Op { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge, In, Not, Neg, Plus };

struct UnaryExpr : Expr
{
    Op op = Op::Neg;
    ExprPtr operand;
    ScriptValue eval(Runtime &rt) override;
};

struct BinaryExpr : Expr
{
    Op op = Op::Add;
    ExprPtr left;
    ExprPtr right;
    ~BinaryExpr() override;
    ScriptValue eval(Runtime &rt) override;
    /// This operator with its left side already evaluated.
    ScriptValue apply(Runtime &rt, const ScriptValue &a);
};

ScriptValue binaryOp(Runtime &rt, Op op, const ScriptValue &a, const ScriptValue &b);
/// -1, 0, 1; 2 when the values do not order (Null against a value).
int compareValues(Runtime &rt, const ScriptValue &a, const ScriptValue &b);

// ---- statements ----

struct EmptyStmt : Stmt
{
    Flow exec(Runtime &) override { return Flow::Normal; }
};

struct BlockStmt : Stmt
{
    std::vector<StmtPtr> body;
    Flow exec(Runtime &rt) override;
};

struct AssignStmt : Stmt
{
    ExprPtr target;
    ExprPtr value;
    Flow exec(Runtime &rt) override;
};

struct ExprStmt : Stmt
{
    ExprPtr expr;
    Flow exec(Runtime &rt) override;
};

struct IfStmt : Stmt
{
    ExprPtr condition;
    StmtPtr thenBranch;
    StmtPtr elseBranch;
    Flow exec(Runtime &rt) override;
};

struct CaseBranch
{
    std::vector<SetElement> labels;
    StmtPtr body;
};

struct CaseStmt : Stmt
{
    ExprPtr selector;
    std::vector<CaseBranch> branches;
    StmtPtr elseBranch;
    Flow exec(Runtime &rt) override;
};

struct ForStmt : Stmt
{
    ExprPtr variable;
    ExprPtr from;
    ExprPtr to;
    bool down = false;
    StmtPtr body;
    Flow exec(Runtime &rt) override;
};

struct WhileStmt : Stmt
{
    ExprPtr condition;
    StmtPtr body;
    Flow exec(Runtime &rt) override;
};

struct RepeatStmt : Stmt
{
    std::unique_ptr<BlockStmt> body;
    ExprPtr condition;
    Flow exec(Runtime &rt) override;
};

struct ExceptHandler
{
    ExprPtr variable; // `on E: Exception do`: receives the exception object; may be null
    StmtPtr body;
};

struct TryExceptStmt : Stmt
{
    std::unique_ptr<BlockStmt> body;
    std::vector<ExceptHandler> handlers; // empty: the plain except block runs
    std::unique_ptr<BlockStmt> handler;  // the plain block, or the `else` of the handlers
    Flow exec(Runtime &rt) override;
};

struct TryFinallyStmt : Stmt
{
    std::unique_ptr<BlockStmt> body;
    std::unique_ptr<BlockStmt> finally;
    Flow exec(Runtime &rt) override;
};

struct RaiseStmt : Stmt
{
    ExprPtr value; // null: raise the error being handled again
    Flow exec(Runtime &rt) override;
};

struct ExitStmt : Stmt
{
    ExprPtr value; // Exit(x) sets the result
    int resultSlot = -1;
    VarType resultType = VarType::Variant;
    Flow exec(Runtime &rt) override;
};

struct FlowStmt : Stmt
{
    Flow flow = Flow::Break;
    Flow exec(Runtime &) override { return flow; }
};

/// Parses a whole script into a program; throws ScriptError with the line on a fault.
std::unique_ptr<Program> parseProgram(EngineState &state, const QString &text);

/// An exception object as `on E: Exception do` and `Exception.Create` see it.
std::shared_ptr<ScriptObject> makeExceptionObject(const QString &message);

} // namespace pellar::script
