/*
 * Turns script text in a Pascal-style language into a Program tree. tokenize() first splits the
 * whole text into tokens that each carry their source line, and always ends the list with one End
 * token. The recursive-descent Parser then reads the declarations (var, const, function,
 * procedure) and the statements, and builds AST nodes. Inside a routine, m_scope maps local names
 * to numbered slots of the Function being built, while names at top level go to the Program's
 * tables. Constant initializers are evaluated during parsing through a Runtime, and nesting depth
 * is capped.
 */
#include "platform/script/ScriptAst.h"

#include <QSet>

namespace pellar::script {

namespace {

// Sym covers operators and punctuation. End marks the end of the text and is always the last token
// in the list.
enum class Tok { Ident, Int, Float, Str, Sym, End };

// One lexeme with its source line, which every syntax error and AST node reuses. intValue is
// meaningful only for Int tokens and floatValue only for Float tokens.
struct Token
{
    Tok kind = Tok::End;
    QString text;  // as written (a string literal: its value)
    // Empty for numbers and strings; for symbols it equals text. The parser matches keywords
    // against this field, so keyword matching ignores case.
    QString lower; // identifiers and symbols
    qint64 intValue = 0;
    double floatValue = 0;
    int line = 1;
};

// Holds the reserved words that expectIdent refuses as names. Words such as exit, break, continue,
// result, on, out and forward are not in this set, so they stay ordinary identifiers and are
// recognised by their text where they matter.
const QSet<QString> &keywords()
{
    static const QSet<QString> set = {
        QStringLiteral("and"),       QStringLiteral("array"),          QStringLiteral("begin"),
        QStringLiteral("case"),      QStringLiteral("const"),          QStringLiteral("div"),
        QStringLiteral("do"),        QStringLiteral("downto"),         QStringLiteral("else"),
        QStringLiteral("end"),       QStringLiteral("except"),         QStringLiteral("finally"),
        QStringLiteral("for"),       QStringLiteral("function"),       QStringLiteral("if"),
        QStringLiteral("in"),        QStringLiteral("mod"),            QStringLiteral("nil"),
        QStringLiteral("not"),       QStringLiteral("of"),             QStringLiteral("or"),
        QStringLiteral("procedure"), QStringLiteral("program"),        QStringLiteral("raise"),
        QStringLiteral("repeat"),    QStringLiteral("shl"),            QStringLiteral("shr"),
        QStringLiteral("then"),      QStringLiteral("to"),             QStringLiteral("try"),
        QStringLiteral("type"),      QStringLiteral("until"),          QStringLiteral("uses"),
        QStringLiteral("var"),       QStringLiteral("while"),          QStringLiteral("with"),
        QStringLiteral("xor"),       QStringLiteral("unit"),           QStringLiteral("interface"),
        QStringLiteral("implementation"), QStringLiteral("initialization"), QStringLiteral("finalization"),
    };
    return set;
}

[[noreturn]] void syntaxError(const QString &message, int line)
{
    throw ScriptError(message, line);
}

// Makes one left-to-right pass. line counts '\n' characters, including those skipped inside block
// comments, so every token gets the line it starts on. Any bad character, number, string or
// unterminated comment throws at once, so the parser never sees a partial token list.
std::vector<Token> tokenize(const QString &text)
{
    std::vector<Token> tokens;
    const int n = text.size();
    int line = 1;
    int i = 0;
    // Returns a null QChar past the end, so lookaheads such as at(i + 1) need no bounds checks at
    // the end of the text.
    auto at = [&](int k) { return k < n ? text[k] : QChar(); };
    while (i < n) {
        const QChar c = text[i];
        // Only '\n' advances the line count; a '\r' from CRLF text is skipped by the space test
        // below.
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
            continue;
        }
        if (c.isSpace() || c == QChar(0xFEFF)) { // a byte-order mark left by an editor
            ++i;
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('/')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        // Block comments `{ }` and `(* *)` do not nest: the first closing sequence ends the
        // comment.
        if (c == QLatin1Char('{') || (c == QLatin1Char('(') && at(i + 1) == QLatin1Char('*'))) {
            const int start = line;
            const QString close = c == QLatin1Char('{') ? QStringLiteral("}") : QStringLiteral("*)");
            // The search starts past the whole opener. For "(*)", the search therefore begins at
            // ')', and the opener's own '*' cannot serve as the close.
            const int end = text.indexOf(close, i + (c == QLatin1Char('{') ? 1 : 2));
            if (end < 0)
                syntaxError(QStringLiteral("Niezakończony komentarz"), start);
            // Adds the newlines inside the comment, so tokens after a multi-line comment keep
            // correct line numbers.
            line += int(QStringView(text).mid(i, end - i).count(QLatin1Char('\n')));
            i = end + close.size();
            continue;
        }
        Token t;
        t.line = line;
        // An identifier is a letter or underscore followed by letters, digits or underscores. The
        // QChar tests accept non-ASCII letters too.
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i + 1;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_')))
                ++j;
            t.kind = Tok::Ident;
            t.text = text.mid(i, j - i);
            t.lower = t.text.toLower();
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('$') && at(i + 1).isLetterOrNumber())) {
            int j = i;
            if (c == QLatin1Char('$')) {
                ++j;
                while (j < n && QStringLiteral("0123456789abcdefABCDEF").contains(text[j]))
                    ++j;
                bool ok = false;
                t.kind = Tok::Int;
                // For "$1F", the digits "1F" give 31. For "$G", no hex digits are scanned, so the
                // conversion fails and the number error is raised. A value too large for 64 bits
                // also fails the conversion.
                t.intValue = text.mid(i + 1, j - i - 1).toLongLong(&ok, 16);
                if (!ok)
                    syntaxError(QStringLiteral("Niepoprawna liczba '%1'").arg(text.mid(i, j - i)), line);
            } else {
                while (j < n && text[j].isDigit())
                    ++j;
                bool isFloat = false;
                // A '.' starts a fraction only when a digit follows it. So "1..5" becomes Int 1,
                // the symbol "..", and Int 5, which the set and case range syntax relies on.
                if (at(j) == QLatin1Char('.') && at(j + 1).isDigit()) {
                    isFloat = true;
                    ++j;
                    while (j < n && text[j].isDigit())
                        ++j;
                }
                // An exponent needs a digit, or a sign followed by a digit. So "2e" is Int 2
                // followed by the identifier "e", and "1e5" is a Float.
                if ((at(j) == QLatin1Char('e') || at(j) == QLatin1Char('E'))
                    && (at(j + 1).isDigit()
                        || ((at(j + 1) == QLatin1Char('-') || at(j + 1) == QLatin1Char('+')) && at(j + 2).isDigit()))) {
                    isFloat = true;
                    // Skips the 'e' together with the sign or the first digit; the loop then takes
                    // the remaining digits.
                    j += 2;
                    while (j < n && text[j].isDigit())
                        ++j;
                }
                const QString digits = text.mid(i, j - i);
                bool ok = false;
                // A decimal integer too large for qint64 fails toLongLong and falls through to a
                // Float token, so 9223372036854775808 becomes a double rather than an error.
                if (!isFloat) {
                    t.intValue = digits.toLongLong(&ok);
                    t.kind = Tok::Int;
                }
                if (!ok) {
                    t.kind = Tok::Float;
                    t.floatValue = digits.toDouble(&ok);
                }
            }
            t.text = text.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            // 'It''s' #13#10 'next': one literal made of quoted parts and character codes.
            t.kind = Tok::Str;
            // The parts must touch with no space between them: `'a' 'b'` yields two Str tokens,
            // while `'a'#65'b'` yields one.
            while (i < n && (text[i] == QLatin1Char('\'') || text[i] == QLatin1Char('#'))) {
                if (text[i] == QLatin1Char('\'')) {
                    ++i;
                    for (;;) {
                        // A quoted part cannot cross a line break. Reaching a newline or the end
                        // of the text reports an unterminated string on the current line.
                        if (i >= n || text[i] == QLatin1Char('\n'))
                            syntaxError(QStringLiteral("Niezakończony tekst"), line);
                        if (text[i] == QLatin1Char('\'')) {
                            // A doubled quote inside a quoted part adds one quote, so 'It''s'
                            // gives It's.
                            if (at(i + 1) == QLatin1Char('\'')) {
                                t.text += QLatin1Char('\'');
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        t.text += text[i++];
                    }
                } else {
                    ++i;
                    int j = i;
                    bool ok = false;
                    uint code = 0;
                    // `#$41` is the hexadecimal form, and mid(i + 1, ...) skips the '$'. A '#'
                    // with no digits leaves an empty string, so the conversion fails and the error
                    // is raised.
                    if (at(j) == QLatin1Char('$')) {
                        ++j;
                        while (j < n && QStringLiteral("0123456789abcdefABCDEF").contains(text[j]))
                            ++j;
                        code = text.mid(i + 1, j - i - 1).toUInt(&ok, 16);
                    } else {
                        while (j < n && text[j].isDigit())
                            ++j;
                        code = text.mid(i, j - i).toUInt(&ok);
                    }
                    // A code above 0xFFFF is rejected because each code becomes exactly one UTF-16
                    // unit.
                    if (!ok || code > 0xFFFF)
                        syntaxError(QStringLiteral("Niepoprawny kod znaku po '#'"), line);
                    t.text += QChar(char16_t(code));
                    i = j;
                }
            }
        } else {
            // The two-character symbols are tried first, so ":=" is not split into ':' and '=',
            // and ".." is not read as two dots.
            static const QStringList two = {QStringLiteral(":="), QStringLiteral("<="), QStringLiteral(">="),
                                            QStringLiteral("<>"), QStringLiteral("..")};
            const QString pair = text.mid(i, 2);
            t.kind = Tok::Sym;
            if (two.contains(pair)) {
                t.text = pair;
                i += 2;
            } else if (QStringLiteral("+-*/=<>()[],;:.^@").contains(c)) {
                t.text = c;
                ++i;
            } else {
                syntaxError(QStringLiteral("Niedozwolony znak '%1'").arg(c), line);
            }
            t.lower = t.text;
        }
        tokens.push_back(std::move(t));
    }
    // The End token takes the final line, so an error about an early end of script points at the
    // last line.
    Token end;
    end.kind = Tok::End;
    end.line = line;
    tokens.push_back(end);
    return tokens;
}

// Maps a lower-cased type name to an engine value type. Different widths collapse into one type,
// so Byte and Int64 are both Integer and no range is enforced here.
VarType typeFromName(const QString &lower)
{
    static const QHash<QString, VarType> types = {
        {QStringLiteral("integer"), VarType::Integer},  {QStringLiteral("longint"), VarType::Integer},
        {QStringLiteral("int64"), VarType::Integer},    {QStringLiteral("word"), VarType::Integer},
        {QStringLiteral("byte"), VarType::Integer},     {QStringLiteral("smallint"), VarType::Integer},
        {QStringLiteral("shortint"), VarType::Integer}, {QStringLiteral("cardinal"), VarType::Integer},
        {QStringLiteral("longword"), VarType::Integer}, {QStringLiteral("double"), VarType::Double},
        {QStringLiteral("real"), VarType::Double},      {QStringLiteral("extended"), VarType::Double},
        {QStringLiteral("currency"), VarType::Double},  {QStringLiteral("single"), VarType::Double},
        {QStringLiteral("tdatetime"), VarType::Double}, {QStringLiteral("tdate"), VarType::Double},
        {QStringLiteral("ttime"), VarType::Double},     {QStringLiteral("string"), VarType::String},
        {QStringLiteral("ansistring"), VarType::String}, {QStringLiteral("widestring"), VarType::String},
        {QStringLiteral("unicodestring"), VarType::String}, {QStringLiteral("shortstring"), VarType::String},
        {QStringLiteral("char"), VarType::String},      {QStringLiteral("widechar"), VarType::String},
        {QStringLiteral("ansichar"), VarType::String},  {QStringLiteral("boolean"), VarType::Boolean},
        {QStringLiteral("bytebool"), VarType::Boolean}, {QStringLiteral("wordbool"), VarType::Boolean},
        {QStringLiteral("longbool"), VarType::Boolean},
    };
    // Any other type (TQuery, Variant, TObject...) holds whatever it is given.
    return types.value(lower, VarType::Variant);
}

// Reads the token vector by index m_pos. parse() moves the Program out, so each instance parses
// one text once.
class Parser
{
public:
    // The whole text is tokenized here, so a lexical error is thrown before any syntax is checked.
    Parser(EngineState &state, const QString &text)
        : m_state(state), m_tokens(tokenize(text)), m_program(std::make_unique<Program>())
    {
    }

    std::unique_ptr<Program> parse();

private:
    // Holds the state of the routine being parsed. cells maps a lower-cased name to a slot index
    // into fn->slotTypes and slotInits. consts holds values that are already evaluated and are
    // substituted as literals. fnLower lets an assignment to the function's own name reach its
    // result slot.
    struct Scope
    {
        Function *fn = nullptr;
        QHash<QString, int> cells;
        QHash<QString, ScriptValue> consts;
        QString fnLower;
    };

    // peek clamps the index to the last token, which is End, and next never moves past End. So
    // reading beyond the text keeps returning End, and loops that stop on End always terminate.
    const Token &peek(int ahead = 0) const { return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)]; }
    const Token &next() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }
    bool isSym(const char *s, int ahead = 0) const
    {
        const Token &t = peek(ahead);
        return t.kind == Tok::Sym && t.text == QLatin1String(s);
    }
    // Unlike expectIdent, this does not consult keywords(), so it also matches plain identifiers
    // used as markers, such as on, out or forward.
    bool isKw(const char *kw, int ahead = 0) const
    {
        const Token &t = peek(ahead);
        return t.kind == Tok::Ident && t.lower == QLatin1String(kw);
    }
    bool acceptSym(const char *s)
    {
        if (!isSym(s))
            return false;
        ++m_pos;
        return true;
    }
    bool acceptKw(const char *kw)
    {
        if (!isKw(kw))
            return false;
        ++m_pos;
        return true;
    }
    // Reports the token actually found, quoted, or a phrase meaning end of script, at the line of
    // that token.
    [[noreturn]] void expected(const QString &what) const
    {
        const Token &t = peek();
        const QString found = t.kind == Tok::End ? QStringLiteral("koniec skryptu")
                              : t.kind == Tok::Str ? QLatin1Char('\'') + t.text + QLatin1Char('\'')
                                                   : QLatin1Char('\'') + t.text + QLatin1Char('\'');
        syntaxError(QStringLiteral("Oczekiwano %1, a znaleziono %2").arg(what, found), t.line);
    }
    void expectSym(const char *s)
    {
        if (!acceptSym(s))
            expected(QLatin1Char('\'') + QLatin1String(s) + QLatin1Char('\''));
    }
    void expectKw(const char *kw)
    {
        if (!acceptKw(kw))
            expected(QLatin1Char('\'') + QLatin1String(kw) + QLatin1Char('\''));
    }
    // The returned reference points into m_tokens. It stays valid because the vector never changes
    // after the constructor.
    const Token &expectIdent()
    {
        const Token &t = peek();
        if (t.kind != Tok::Ident || keywords().contains(t.lower))
            expected(QStringLiteral("identyfikatora"));
        return next();
    }
    // Every AST node gets the line of its construct so later errors can point at it.
    template <class T> std::unique_ptr<T> node(int line)
    {
        auto n = std::make_unique<T>();
        n->line = line;
        return n;
    }

    void skipUses();
    VarType parseType();
    void parseVarSection();
    void parseConstSection();
    void parseRoutine(bool isFunction);
    int addSlot(const QString &lower, VarType type, const ScriptValue &init, int line);
    void checkFree(const QString &lower, int line);
    ScriptValue evalConst(Expr &expr);

    std::unique_ptr<BlockStmt> parseStatementList(int line);
    std::unique_ptr<BlockStmt> parseCompound(); // after 'begin', through 'end'
    StmtPtr parseStatement();
    StmtPtr parseIf();
    StmtPtr parseCase();
    StmtPtr parseFor();
    StmtPtr parseWhile();
    StmtPtr parseRepeat();
    StmtPtr parseTry();
    StmtPtr parseLoopBody();
    bool atStatementEnd() const;

    ExprPtr parseExpr();
    ExprPtr parseSimple();
    ExprPtr parseTerm();
    ExprPtr parseFactor();
    ExprPtr parseDesignator();
    ExprList parseArgs(const char *close);
    std::unique_ptr<SetExpr> parseSet();
    SetElement parseSetElement();

    EngineState &m_state;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    std::unique_ptr<Program> m_program;
    Scope *m_scope = nullptr;
    // True while a constant or an initializer expression is parsed, so that parseDesignator does
    // not resolve local variables or the function result inside it.
    bool m_inConst = false;
    bool m_inInterface = false;
    // Greater than zero only inside a loop body; break and continue are accepted only then.
    int m_loopDepth = 0;
    // The current recursion depth kept by NestingGuard; parseDesignator also adds the length of
    // member and index chains to it.
    int m_nesting = 0;
};

// Deeply nested text would exhaust the stack of the recursive parser, and of the interpreter
// that walks what it built.
constexpr int kMaxNesting = 300;
const QString kTooDeep = QStringLiteral("Zbyt głębokie zagnieżdżenie");

// RAII depth counter. Each statement and each factor being parsed holds one, so depth tracks the
// recursion. Going past kMaxNesting throws; otherwise the destructor restores the count when the
// parse function returns.
struct NestingGuard
{
    NestingGuard(int &depth, int line) : depth(depth)
    {
        if (++depth > kMaxNesting)
            syntaxError(kTooDeep, line);
    }
    ~NestingGuard() { --depth; }
    int &depth;
};

std::unique_ptr<Program> Parser::parse()
{
    // The optional header `program Name;` or `unit Name;` is consumed and its name discarded.
    if (acceptKw("program") || acceptKw("unit")) {
        expectIdent();
        expectSym(";");
    }
    while (peek().kind != Tok::End) {
        if (acceptKw("uses")) {
            skipUses();
        } else if (acceptKw("interface")) {
            // Routine headers read between interface and implementation are stored as declarations
            // without a body, the same as forward ones.
            m_inInterface = true;
        } else if (acceptKw("implementation")) {
            m_inInterface = false;
        } else if (acceptKw("var")) {
            parseVarSection();
        } else if (acceptKw("const")) {
            parseConstSection();
        } else if (acceptKw("function")) {
            parseRoutine(true);
        } else if (acceptKw("procedure")) {
            parseRoutine(false);
        } else if (isKw("begin")) {
            // A main block: the host calls functions by name, so it is only checked.
            ++m_pos;
            // The '.' after the main block is optional, but nothing may follow it.
            parseCompound();
            acceptSym(".");
            if (peek().kind != Tok::End)
                expected(QStringLiteral("końca skryptu"));
        } else if (acceptKw("end")) {
            expectSym(".");
            if (peek().kind != Tok::End)
                expected(QStringLiteral("końca skryptu"));
        } else if (isKw("type")) {
            syntaxError(QStringLiteral("Deklaracje typów nie są obsługiwane"), peek().line);
        } else {
            expected(QStringLiteral("deklaracji (function, procedure, var, const)"));
        }
    }
    // Each header declared as forward or in an interface section must get a body later; otherwise
    // the error is reported at the header's line.
    for (const auto &[name, fn] : m_program->functions) {
        if (!fn->defined && !fn->body)
            syntaxError(QStringLiteral("Brak treści funkcji '%1'").arg(fn->name), fn->line);
    }
    return std::move(m_program);
}

// Consumes dotted names separated by commas, such as `uses System.SysUtils, Classes;`, and records
// nothing.
void Parser::skipUses()
{
    do {
        expectIdent();
        while (acceptSym("."))
            expectIdent();
    } while (acceptSym(","));
    expectSym(";");
}

VarType Parser::parseType()
{
    if (isKw("array"))
        syntaxError(QStringLiteral("Tablice nie są obsługiwane"), peek().line);
    const Token &t = expectIdent();
    const VarType type = typeFromName(t.lower);
    // For `string[20]` the length expression is parsed but not kept; the type stays String.
    if (type == VarType::String && acceptSym("[")) { // string[20]
        parseExpr();
        expectSym("]");
    }
    return type;
}

// Duplicates are looked for only at the current level: inside a routine among its locals and local
// constants, and at top level among globals and global constants. A local may therefore reuse a
// global's name and hide it, because parseDesignator checks the scope first.
void Parser::checkFree(const QString &lower, int line)
{
    const bool taken = m_scope ? (m_scope->cells.contains(lower) || m_scope->consts.contains(lower))
                               : (m_program->globalIndex.contains(lower) || m_program->consts.contains(lower));
    if (taken)
        syntaxError(QStringLiteral("Identyfikator '%1' jest już zadeklarowany").arg(lower), line);
}

// Requires m_scope. Slots are numbered in declaration order. For `function F(a, b: Integer):
// Integer; var t: String;`, a is 0, b is 1, Result is 2 and t is 3. A null init becomes the type's
// default value.
int Parser::addSlot(const QString &lower, VarType type, const ScriptValue &init, int line)
{
    checkFree(lower, line);
    Function *fn = m_scope->fn;
    const int slot = int(fn->slotTypes.size());
    fn->slotTypes.push_back(type);
    fn->slotInits.push_back(init.isNull() ? defaultValue(type) : convertTo(type, init));
    m_scope->cells.insert(lower, slot);
    return slot;
}

// Evaluates the expression right away, using a fresh Runtime over the program parsed so far. Any
// ScriptError raised during evaluation is rethrown as a syntax error at the expression's line.
ScriptValue Parser::evalConst(Expr &expr)
{
    Runtime rt(m_state, *m_program);
    rt.line = expr.line;
    try {
        return expr.eval(rt);
    } catch (const ScriptError &e) {
        syntaxError(e.message(), expr.line);
    }
}

void Parser::parseVarSection()
{
    // The section goes on while the next token is a non-keyword identifier, so the next section
    // keyword or `begin` ends it.
    while (peek().kind == Tok::Ident && !keywords().contains(peek().lower)) {
        QList<Token> names;
        names << expectIdent();
        while (acceptSym(","))
            names << expectIdent();
        expectSym(":");
        const VarType type = parseType();
        ScriptValue init;
        // With `a, b: Integer = 5;` the initializer is evaluated once and both names get 5.
        if (acceptSym("=")) {
            m_inConst = true;
            ExprPtr e = parseExpr();
            m_inConst = false;
            init = convertTo(type, evalConst(*e));
        }
        expectSym(";");
        // The names are declared only after the initializer is evaluated, so an initializer cannot
        // refer to the variables it initializes.
        for (const Token &name : names) {
            if (m_scope) {
                addSlot(name.lower, type, init, name.line);
            } else {
                checkFree(name.lower, name.line);
                // A global's index is its position in globals. globals holds the current value,
                // globalInits a copy of the initial value, and globalTypes the type; the three
                // vectors grow together.
                m_program->globalIndex.insert(name.lower, int(m_program->globals.size()));
                const ScriptValue value = init.isNull() ? defaultValue(type) : init;
                m_program->globals.push_back(value);
                m_program->globalInits.push_back(value);
                m_program->globalTypes.push_back(type);
            }
        }
    }
}

void Parser::parseConstSection()
{
    while (peek().kind == Tok::Ident && !keywords().contains(peek().lower)) {
        const Token &name = expectIdent();
        // Accepts both `Max: Integer = 10` and `Name = 'x'`; an untyped constant keeps the Variant
        // type.
        VarType type = VarType::Variant;
        if (acceptSym(":"))
            type = parseType();
        expectSym("=");
        m_inConst = true;
        ExprPtr e = parseExpr();
        m_inConst = false;
        expectSym(";");
        const ScriptValue value = convertTo(type, evalConst(*e));
        checkFree(name.lower, name.line);
        // Local constants are visible only inside their routine, where parseDesignator turns each
        // use into a literal.
        if (m_scope)
            m_scope->consts.insert(name.lower, value);
        else
            m_program->consts.insert(name.lower, value);
    }
}

void Parser::parseRoutine(bool isFunction)
{
    // Routines exist only at top level, so a routine header met while m_scope is set is rejected.
    if (m_scope)
        syntaxError(QStringLiteral("Funkcje zagnieżdżone nie są obsługiwane"), peek().line);
    const Token &nameTok = expectIdent();
    const QString lower = nameTok.lower;
    auto fn = std::make_unique<Function>();
    fn->name = nameTok.text;
    fn->line = nameTok.line;
    fn->isFunction = isFunction;
    Scope scope;
    scope.fn = fn.get();
    scope.fnLower = lower;
    // m_scope points at this stack object, so each normal return below sets it back to null first.
    m_scope = &scope;

    struct ParamDecl
    {
        QString name, lower;
        VarType type;
        bool byRef;
        int line;
    };
    std::vector<ParamDecl> params;
    if (acceptSym("(")) {
        if (!isSym(")")) {
            do {
                bool byRef = false;
                // `var` passes by reference and `const` by value. `out` counts as a modifier only
                // when an identifier follows, and then passes by reference. So in `out: Integer`,
                // out is a parameter name.
                if (acceptKw("var"))
                    byRef = true;
                else if (acceptKw("const") || (isKw("out") && peek(1).kind == Tok::Ident))
                    byRef = isKw("out") ? (++m_pos, true) : false;
                QList<Token> names;
                names << expectIdent();
                while (acceptSym(","))
                    names << expectIdent();
                // A parameter without a type is a Variant.
                VarType type = VarType::Variant;
                if (acceptSym(":"))
                    type = parseType();
                if (isSym("="))
                    syntaxError(QStringLiteral("Domyślne wartości parametrów nie są obsługiwane"), peek().line);
                for (const Token &t : names)
                    params.push_back({t.text, t.lower, type, byRef, t.line});
            } while (acceptSym(";"));
        }
        expectSym(")");
    }
    VarType resultType = VarType::Variant;
    if (isFunction) {
        expectSym(":");
        resultType = parseType();
    }
    expectSym(";");
    bool forward = false;
    // Calling-convention and overload directives are skipped, each followed by ';'. Only forward
    // changes how the routine is parsed.
    while (peek().kind == Tok::Ident
           && QStringList({QStringLiteral("forward"), QStringLiteral("overload"), QStringLiteral("register"),
                           QStringLiteral("stdcall"), QStringLiteral("cdecl")})
                  .contains(peek().lower)) {
        forward = forward || peek().lower == QLatin1String("forward");
        ++m_pos;
        expectSym(";");
    }

    // Parameters take the first slots in declaration order, so slot order matches argument order.
    for (const ParamDecl &p : params) {
        const int slot = addSlot(p.lower, p.type, {}, p.line);
        fn->params.push_back({p.name, p.type, p.byRef, slot});
    }
    if (isFunction) {
        // Result is an ordinary local named "result". A parameter or local with that name in a
        // function therefore fails as a duplicate.
        fn->resultSlot = addSlot(QStringLiteral("result"), resultType, {}, nameTok.line);
    }

    auto existing = m_program->functions.find(lower);
    // A second definition after a body, or a second forward or interface header for the same name,
    // is an error. A definition after a bodiless header is allowed.
    if (existing != m_program->functions.end() && (existing->second->body || forward || m_inInterface))
        syntaxError(QStringLiteral("Funkcja '%1' jest już zdefiniowana").arg(fn->name), nameTok.line);
    // Stored without a body and with defined false. A later definition replaces the whole entry,
    // including its parameter list.
    if (forward || m_inInterface) {
        m_program->functions[lower] = std::move(fn);
        m_scope = nullptr;
        return;
    }

    // Local var and const sections may come in any number and order before `begin`.
    for (;;) {
        if (acceptKw("var"))
            parseVarSection();
        else if (acceptKw("const"))
            parseConstSection();
        else if (isKw("function") || isKw("procedure"))
            syntaxError(QStringLiteral("Funkcje zagnieżdżone nie są obsługiwane"), peek().line);
        else
            break;
    }
    const int bodyLine = peek().line;
    expectKw("begin");
    auto body = parseCompound();
    // The body's line is the line of `begin`, not of the first statement.
    body->line = bodyLine;
    fn->body = std::move(body);
    // Each routine's `end` must be followed by ';'.
    expectSym(";");
    fn->defined = true;
    m_program->functions[lower] = std::move(fn);
    m_scope = nullptr;
}

// ---- statements ----

bool Parser::atStatementEnd() const
{
    // An empty statement sits before ';', at End, or before end, until, else, except or finally.
    // So `if x then else y` has an empty then-branch.
    const Token &t = peek();
    if (t.kind == Tok::End)
        return true;
    if (t.kind == Tok::Sym)
        return t.text == QLatin1String(";");
    return t.kind == Tok::Ident
           && (t.lower == QLatin1String("end") || t.lower == QLatin1String("until")
               || t.lower == QLatin1String("else") || t.lower == QLatin1String("except")
               || t.lower == QLatin1String("finally"));
}

// Statements are separated by ';'. A trailing ';' before end adds an EmptyStmt, so `begin a; end`
// holds two statements.
std::unique_ptr<BlockStmt> Parser::parseStatementList(int line)
{
    auto block = node<BlockStmt>(line);
    block->body.push_back(parseStatement());
    while (acceptSym(";"))
        block->body.push_back(parseStatement());
    return block;
}

std::unique_ptr<BlockStmt> Parser::parseCompound()
{
    auto block = parseStatementList(peek().line);
    expectKw("end");
    return block;
}

StmtPtr Parser::parseLoopBody()
{
    ++m_loopDepth;
    StmtPtr body = parseStatement();
    --m_loopDepth;
    return body;
}

StmtPtr Parser::parseStatement()
{
    const Token &t = peek();
    const int line = t.line;
    NestingGuard guard(m_nesting, line);
    if (atStatementEnd())
        return node<EmptyStmt>(line);
    if (t.kind == Tok::Ident) {
        const QString &kw = t.lower;
        if (kw == QLatin1String("begin")) {
            ++m_pos;
            auto block = parseCompound();
            block->line = line;
            return block;
        }
        if (kw == QLatin1String("if"))
            return parseIf();
        if (kw == QLatin1String("case"))
            return parseCase();
        if (kw == QLatin1String("for"))
            return parseFor();
        if (kw == QLatin1String("while"))
            return parseWhile();
        if (kw == QLatin1String("repeat"))
            return parseRepeat();
        if (kw == QLatin1String("try"))
            return parseTry();
        if (kw == QLatin1String("with"))
            syntaxError(QStringLiteral("Instrukcja 'with' nie jest obsługiwana"), line);
        if (kw == QLatin1String("raise")) {
            ++m_pos;
            auto s = node<RaiseStmt>(line);
            // A bare `raise` leaves value empty.
            if (!atStatementEnd())
                s->value = parseExpr();
            return s;
        }
        // exit is not a reserved word, so it is recognised here by its lower-cased text. `Exit`
        // and `Exit()` carry no value and are allowed anywhere.
        if (kw == QLatin1String("exit")) {
            ++m_pos;
            auto s = node<ExitStmt>(line);
            if (acceptSym("(")) {
                if (!isSym(")")) {
                    // A value needs an enclosing function; a procedure or the main block is
                    // rejected.
                    if (!m_scope || !m_scope->fn->isFunction)
                        syntaxError(QStringLiteral("Exit z wartością jest dozwolone tylko w funkcji"), line);
                    s->value = parseExpr();
                    // The result slot and its type are copied into the node, so the interpreter
                    // can store the value without looking up the function.
                    s->resultSlot = m_scope->fn->resultSlot;
                    s->resultType = m_scope->fn->slotTypes[size_t(s->resultSlot)];
                }
                expectSym(")");
            }
            return s;
        }
        if (kw == QLatin1String("break") || kw == QLatin1String("continue")) {
            if (m_loopDepth == 0)
                syntaxError(QStringLiteral("'%1' poza pętlą").arg(t.text), line);
            ++m_pos;
            auto s = node<FlowStmt>(line);
            s->flow = kw == QLatin1String("break") ? Flow::Break : Flow::Continue;
            return s;
        }
        // Any other non-keyword identifier begins a designator, which is either an assignment
        // target or an expression statement.
        if (!keywords().contains(kw)) {
            ExprPtr target = parseDesignator();
            if (acceptSym(":=")) {
                // Constants resolve to literals, so `const N = 3; ... N := 4` is caught here.
                if (dynamic_cast<LiteralExpr *>(target.get()))
                    syntaxError(QStringLiteral("Nie można przypisać wartości do stałej"), line);
                auto s = node<AssignStmt>(line);
                s->target = std::move(target);
                s->value = parseExpr();
                return s;
            }
            // A bare local or constant does nothing as a statement and is rejected. Calls, member
            // accesses and unresolved names stay as expression statements, so `Q.Open;` is kept.
            if (dynamic_cast<LiteralExpr *>(target.get()) || dynamic_cast<LocalExpr *>(target.get()))
                expected(QStringLiteral("':='"));
            auto s = node<ExprStmt>(line);
            s->expr = std::move(target);
            return s;
        }
    }
    expected(QStringLiteral("instrukcji"));
}

StmtPtr Parser::parseIf()
{
    // The inner parseStatement takes an `else` first, so a dangling else binds to the nearest if.
    auto s = node<IfStmt>(next().line);
    s->condition = parseExpr();
    expectKw("then");
    s->thenBranch = parseStatement();
    if (acceptKw("else"))
        s->elseBranch = parseStatement();
    return s;
}

StmtPtr Parser::parseCase()
{
    auto s = node<CaseStmt>(next().line);
    s->selector = parseExpr();
    expectKw("of");
    while (!isKw("else") && !isKw("end")) {
        CaseBranch branch;
        do {
            // Each label is a value or a range, so `1, 3..5: x := 0;` is one branch with two
            // labels.
            branch.labels.push_back(parseSetElement());
        } while (acceptSym(","));
        expectSym(":");
        branch.body = parseStatement();
        s->branches.push_back(std::move(branch));
        // A branch without a following ';' ends the list, so the last branch may omit ';' before
        // else or end.
        if (!acceptSym(";"))
            break;
    }
    if (acceptKw("else"))
        s->elseBranch = parseStatementList(peek().line);
    expectKw("end");
    return s;
}

StmtPtr Parser::parseFor()
{
    auto s = node<ForStmt>(next().line);
    const Token &v = peek();
    s->variable = parseDesignator();
    // Only a local or a plain name may be the loop variable; members, indexes and constants are
    // rejected.
    if (!dynamic_cast<LocalExpr *>(s->variable.get()) && !dynamic_cast<NameExpr *>(s->variable.get()))
        syntaxError(QStringLiteral("Zmienna pętli for musi być zmienną"), v.line);
    expectSym(":=");
    s->from = parseExpr();
    if (acceptKw("downto"))
        s->down = true;
    else
        expectKw("to");
    s->to = parseExpr();
    expectKw("do");
    s->body = parseLoopBody();
    return s;
}

StmtPtr Parser::parseWhile()
{
    auto s = node<WhileStmt>(next().line);
    s->condition = parseExpr();
    expectKw("do");
    s->body = parseLoopBody();
    return s;
}

StmtPtr Parser::parseRepeat()
{
    auto s = node<RepeatStmt>(next().line);
    ++m_loopDepth;
    // The repeat body is a statement list up to `until` and counts as a loop body for break and
    // continue.
    s->body = parseStatementList(s->line);
    --m_loopDepth;
    expectKw("until");
    s->condition = parseExpr();
    return s;
}

StmtPtr Parser::parseTry()
{
    const int line = next().line;
    // The try body runs up to `finally` or `except`; which of the two follows decides the node
    // type.
    auto body = parseStatementList(line);
    if (acceptKw("finally")) {
        auto s = node<TryFinallyStmt>(line);
        s->body = std::move(body);
        s->finally = parseStatementList(peek().line);
        expectKw("end");
        return s;
    }
    expectKw("except");
    auto s = node<TryExceptStmt>(line);
    s->body = std::move(body);
    if (isKw("on")) {
        while (acceptKw("on")) {
            ExceptHandler h;
            const Token &first = expectIdent();
            if (acceptSym(":")) {
                expectIdent(); // the class; every failure here is an Exception
                // Outside a routine there is no scope for a slot, so `on E: Exception do` at top
                // level binds no variable.
                if (m_scope) {
                    // A name that is already a local reuses its slot; otherwise a new Variant slot
                    // is added for it.
                    const int slot = m_scope->cells.contains(first.lower)
                                         ? m_scope->cells.value(first.lower)
                                         : addSlot(first.lower, VarType::Variant, {}, first.line);
                    auto var = node<LocalExpr>(first.line);
                    var->slot = slot;
                    h.variable = std::move(var);
                }
            }
            expectKw("do");
            h.body = parseStatement();
            s->handlers.push_back(std::move(h));
            // The ';' between handlers is optional.
            acceptSym(";");
        }
        if (acceptKw("else"))
            s->handler = parseStatementList(peek().line);
    } else {
        // Without `on`, the whole except part is one handler list.
        s->handler = parseStatementList(peek().line);
    }
    expectKw("end");
    return s;
}

// ---- expressions ----

ExprPtr Parser::parseExpr()
{
    // There are four precedence levels: relational here, then additive, multiplicative and factor.
    // A relational operator appears at most once without parentheses, because after one comparison
    // this returns to the caller.
    ExprPtr left = parseSimple();
    const Token &t = peek();
    Op op;
    if (t.kind == Tok::Sym && t.text == QLatin1String("="))
        op = Op::Eq;
    else if (t.kind == Tok::Sym && t.text == QLatin1String("<>"))
        op = Op::Ne;
    else if (t.kind == Tok::Sym && t.text == QLatin1String("<"))
        op = Op::Lt;
    else if (t.kind == Tok::Sym && t.text == QLatin1String(">"))
        op = Op::Gt;
    else if (t.kind == Tok::Sym && t.text == QLatin1String("<="))
        op = Op::Le;
    else if (t.kind == Tok::Sym && t.text == QLatin1String(">="))
        op = Op::Ge;
    else if (isKw("in"))
        op = Op::In;
    else
        return left;
    auto e = node<BinaryExpr>(next().line);
    e->op = op;
    e->left = std::move(left);
    e->right = parseSimple();
    // `in` needs a literal set `[...]` on its right; any other expression is rejected.
    if (op == Op::In && !dynamic_cast<SetExpr *>(e->right.get()))
        syntaxError(QStringLiteral("Po 'in' oczekiwano zbioru [...]"), e->line);
    return e;
}

ExprPtr Parser::parseSimple()
{
    // Additive operators, or and xor, associate to the left: `10 - 3 - 2` builds (10 - 3) - 2,
    // which is 5.
    ExprPtr left = parseTerm();
    for (;;) {
        Op op;
        if (isSym("+"))
            op = Op::Add;
        else if (isSym("-"))
            op = Op::Sub;
        else if (isKw("or"))
            op = Op::Or;
        else if (isKw("xor"))
            op = Op::Xor;
        else
            return left;
        auto e = node<BinaryExpr>(next().line);
        e->op = op;
        e->left = std::move(left);
        e->right = parseTerm();
        left = std::move(e);
    }
}

ExprPtr Parser::parseTerm()
{
    // `and` binds tighter than comparisons, so `a > 0 and b > 0` reads as a > (0 and b). The
    // second '>' then stops the expression, and the caller fails, so such conditions need
    // parentheses.
    ExprPtr left = parseFactor();
    for (;;) {
        Op op;
        if (isSym("*"))
            op = Op::Mul;
        else if (isSym("/"))
            op = Op::Div;
        else if (isKw("div"))
            op = Op::IntDiv;
        else if (isKw("mod"))
            op = Op::Mod;
        else if (isKw("and"))
            op = Op::And;
        else if (isKw("shl"))
            op = Op::Shl;
        else if (isKw("shr"))
            op = Op::Shr;
        else
            return left;
        auto e = node<BinaryExpr>(next().line);
        e->op = op;
        e->left = std::move(left);
        e->right = parseFactor();
        left = std::move(e);
    }
}

ExprPtr Parser::parseFactor()
{
    const Token &t = peek();
    const int line = t.line;
    // Each factor holds a guard, so deeply parenthesised or chained unary text also counts toward
    // the nesting limit.
    NestingGuard guard(m_nesting, line);
    switch (t.kind) {
    case Tok::Int: {
        auto e = node<LiteralExpr>(line);
        e->value = next().intValue;
        return e;
    }
    case Tok::Float: {
        auto e = node<LiteralExpr>(line);
        e->value = next().floatValue;
        return e;
    }
    case Tok::Str: {
        auto e = node<LiteralExpr>(line);
        e->value = next().text;
        return e;
    }
    case Tok::Sym:
        if (acceptSym("(")) {
            // Parentheses build no node; the inner expression is returned as it is.
            ExprPtr inner = parseExpr();
            expectSym(")");
            return inner;
        }
        if (isSym("["))
            return parseSet();
        // Unary signs apply to one factor, so `-2 * 3` is (-2) * 3, and the recursion allows `-
        // -1`.
        if (isSym("-") || isSym("+")) {
            auto e = node<UnaryExpr>(line);
            e->op = next().text == QLatin1String("-") ? Op::Neg : Op::Plus;
            e->operand = parseFactor();
            return e;
        }
        break;
    case Tok::Ident:
        if (acceptKw("not")) {
            auto e = node<UnaryExpr>(line);
            e->op = Op::Not;
            e->operand = parseFactor();
            return e;
        }
        // nil becomes a literal with a default-constructed value.
        if (acceptKw("nil"))
            return node<LiteralExpr>(line);
        if (!keywords().contains(t.lower))
            return parseDesignator();
        break;
    case Tok::End:
        break;
    }
    expected(QStringLiteral("wyrażenia"));
}

// An empty list is allowed, so `F()` and `Q.Open()` have no arguments.
ExprList Parser::parseArgs(const char *close)
{
    ExprList args;
    if (!isSym(close)) {
        do {
            args.push_back(parseExpr());
        } while (acceptSym(","));
    }
    expectSym(close);
    return args;
}

// Names are resolved in this order: local constant, local variable, the function's own name as
// Result, global constant, built-in constant, call, then plain name. The first match wins.
ExprPtr Parser::parseDesignator()
{
    const Token &t = expectIdent();
    const int line = t.line;
    const QString &lower = t.lower;
    ExprPtr e;
    auto local = [&](int slot) {
        auto l = node<LocalExpr>(line);
        l->slot = slot;
        l->type = m_scope->fn->slotTypes[size_t(slot)];
        return l;
    };
    auto literal = [&](const ScriptValue &v) {
        auto l = node<LiteralExpr>(line);
        l->value = v;
        return l;
    };
    if (m_scope && m_scope->consts.contains(lower)) {
        e = literal(m_scope->consts.value(lower));
    } else if (m_scope && !m_inConst && m_scope->cells.contains(lower)) {
        e = local(m_scope->cells.value(lower)); // a local may shadow the function's own name
    } else if (m_scope && !m_inConst && m_scope->fn->isFunction && lower == m_scope->fnLower && !isSym("(")) {
        e = local(m_scope->fn->resultSlot); // assigning to the function's name sets its result
    } else if (m_program->consts.contains(lower)) {
        e = literal(m_program->consts.value(lower));
    } else if (const ScriptValue *c = findBuiltinConstant(lower); c && !isSym("(")
               && !m_program->globalIndex.contains(lower)) {
        e = literal(*c);
    } else if (acceptSym("(")) {
        auto call = node<CallExpr>(line);
        call->name = t.text;
        call->lower = lower;
        call->args = parseArgs(")");
        e = std::move(call);
    } else {
        auto name = node<NameExpr>(line);
        name->name = t.text;
        name->lower = lower;
        e = std::move(name);
    }
    // Each member or index is one level more for the interpreter: a chain counts as nesting.
    for (int links = 0;; ++links) {
        // Each member or index link counts toward the limit, so a chain such as a.b.c with 300
        // links fails.
        if (m_nesting + links > kMaxNesting)
            syntaxError(kTooDeep, peek().line);
        if (acceptSym(".")) {
            const Token &member = peek();
            // Only the token kind is checked, so a member name may also be a reserved word.
            if (member.kind != Tok::Ident)
                expected(QStringLiteral("nazwy właściwości lub metody"));
            next();
            auto m = node<MemberExpr>(member.line);
            m->base = std::move(e);
            m->name = member.text;
            // hasArgs tells `Q.Open()` apart from `Q.Open`, although both have no arguments.
            if (acceptSym("(")) {
                m->hasArgs = true;
                m->args = parseArgs(")");
            }
            e = std::move(m);
        } else if (isSym("[")) {
            auto ix = node<IndexExpr>(next().line);
            ix->base = std::move(e);
            ix->args = parseArgs("]");
            // An index needs at least one expression, so `Obj[]` is rejected.
            if (ix->args.empty())
                syntaxError(QStringLiteral("Brak indeksu"), ix->line);
            e = std::move(ix);
        } else {
            return e;
        }
    }
}

// A single value or a `low..high` range; used both by set literals and by case labels.
SetElement Parser::parseSetElement()
{
    SetElement el;
    el.low = parseExpr();
    if (acceptSym(".."))
        el.high = parseExpr();
    return el;
}

std::unique_ptr<SetExpr> Parser::parseSet()
{
    // An empty set `[]` is allowed.
    auto set = node<SetExpr>(next().line);
    if (!isSym("]")) {
        do {
            set->elements.push_back(parseSetElement());
        } while (acceptSym(","));
    }
    expectSym("]");
    return set;
}

} // namespace

// Builds a new Parser for each text, so no state carries over between scripts.
std::unique_ptr<Program> parseProgram(EngineState &state, const QString &text)
{
    Parser parser(state, text);
    return parser.parse();
}

} // namespace pellar::script
