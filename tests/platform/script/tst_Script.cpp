/*
 * Drives the script engine end to end: each test compiles a source text with compile, which
 * returns false and sets errorLine and errorText on failure, then runs routines by name with call,
 * which throws ScriptError for script faults and ScriptAbort when the step budget runs out. Cases
 * cover expression and statement rules, parameters and globals, host objects and functions
 * registered by name, scripted dialogs, value conversions, and limits on nesting, the 64-bit
 * integer range, format widths and text length. FakeQuery builds a HostObject tree over its own
 * fields, so a test can read back what a script set. Routine and host names are matched without
 * regard to case.
 */
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptFormat.h"

#include "platform/base/Dialogs.h"

#include <gtest/gtest.h>

#include <QMap>

#include <limits>
#include <random>

using namespace pellar;

namespace pellar {
// Lets GoogleTest print a ScriptValue in a failed assertion through its debugText; it sits in
// namespace pellar so argument-dependent lookup finds it.
void PrintTo(const ScriptValue &v, std::ostream *os)
{
    *os << v.debugText().toStdString();
}
} // namespace pellar

namespace {

// The thousands separator the formatting routines are expected to use: a no-break space, U+00A0.
const QChar nbsp(0x00A0);

// Wraps expr as the Result of a new Variant function F in a fresh engine and calls it; a compile
// failure records a test failure with the engine's message, and the call is still made.
ScriptValue evalExpr(const QString &expr)
{
    ScriptEngine engine;
    const QString text = QStringLiteral("function F: Variant;\nbegin\n  Result := %1;\nend;\n").arg(expr);
    EXPECT_TRUE(engine.compile(text)) << engine.errorText().toStdString();
    return engine.call(QStringLiteral("F"));
}

// One snippet and its expected value; ScriptValue is built implicitly from int, double, bool and
// string literals, so the tables list plain values.
struct Case
{
    const char *code;
    ScriptValue expected;
};

TEST(Script, Expressions)
{
    // The table pins down rules rule scripts rely on: div truncates toward zero (-7 div 2 is -3),
    // '5' + 1 converts the text and gives 6, string comparison is case-sensitive, Null spreads
    // through arithmetic, UpperCase and LowerCase touch only ASCII letters while the Ansi forms
    // also map Polish ones, Copy clamps a start of 0 and a count past the end, Round sends halves
    // to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2) whereas FormatFloat('0', 2.5) gives
    // 3, and numbers print with a decimal comma.
    const Case cases[] = {
        {"1 + 2", 3},
        {"2 + 3 * 4", 14},
        {"10 - 2 - 3", 5},
        {"(2 + 3) * 4", 20},
        {"7 / 2", 3.5},
        {"7 div 2", 2 + 1},
        {"-7 div 2", -3},
        {"7 mod 3", 1},
        {"1.5e3", 1500.0},
        {"$FF", 255},
        {"2 * 1.5", 3.0},
        {"'ab' + 'cd'", "ab"
                        "cd"},
        {"'It''s'", "It's"},
        {"#65#66", "AB"},
        {"'a'#13#10'b'", "a\r\nb"},
        {"'5' + 1", 6},
        {"1 < 2", true},
        {"'abc' = 'ABC'", false},
        {"'a' < 'b'", true},
        // Equal values stand on both sides of <= and >=; unequal ones on one.
        {"2 <= 2", true},
        {"2 >= 2", true},
        {"3 <= 2", false},
        {"2 >= 3", false},
        {"2.5 <= 2.5", true},
        {"'abc' <= 'abc'", true},
        {"'abc' >= 'abc'", true},
        {"'abd' <= 'abc'", false},
        {"'abc' >= 'abd'", false},
        {"1 = 1.0", true},
        {"not True", false},
        {"True and False or True", true},
        {"(1 < 2) and (3 > 4)", false},
        {"True xor True", false},
        {"6 and 3", 2},
        {"3 in [1, 2, 3]", true},
        {"5 in [1..3, 7]", false},
        {"'b' in ['a'..'c']", true},
        {"'x' in ['a', 'b']", false},
        {"VarIsNull(Null)", true},
        {"VarIsNull(Null + 1)", true},
        {"Null = Null", true},
        {"Null = 0", false},
        {"Assigned(nil)", false},
        {"Trim('  a b '#9)", "a b"},
        {"TrimLeft('  a ')", "a "},
        {"TrimRight('  a ')", "  a"},
        {"UpperCase('abcą')", "ABCą"},
        {"LowerCase('ABĆ')", "abĆ"},
        {"AnsiUpperCase('zażółć')", "ZAŻÓŁĆ"},
        {"AnsiLowerCase('ŹDŹBŁO')", "źdźbło"},
        {"Copy('abcdef', 2, 3)", "bcd"},
        {"Copy('abc', 0, 2)", "ab"},
        {"Copy('abc', 3, 10)", "c"},
        {"Copy('abc', 5, 1)", ""},
        {"Pos('cd', 'abcdef')", 3},
        {"Pos('x', 'abc')", 0},
        {"Length('zażółć')", 6},
        {"IntToStr(-5)", "-5"},
        {"StrToInt(' 42 ')", 42},
        {"StrToInt('$1F')", 31},
        {"StrToIntDef('x1', 7)", 7},
        {"FloatToStr(0.1 + 0.2)", "0,3"},
        {"FloatToStr(2.5)", "2,5"},
        {"FloatToStr(100)", "100"},
        {"FloatToStr(1e20)", "1E20"},
        {"StrToFloat('1,5')", 1.5},
        {"StrToFloat('-2.25')", -2.25},
        {"FormatFloat('0.00', 2.675)", "2,68"},
        {"FormatFloat('#,##0.00', 1234567.891)", QStringLiteral("1") + nbsp + "234" + nbsp + "567,89"},
        {"FormatFloat('#,##0.00', -0.5)", "-0,50"},
        {"FormatFloat('0.##', 1.5)", "1,5"},
        {"FormatFloat('0', 2.5)", "3"},
        {"FormatFloat('0.00 zł', 3)", "3,00 zł"},
        {"Format('%s-%d', ['a', 5])", "a-5"},
        {"Format('%.2f', [3.14159])", "3,14"},
        {"Format('%f', [2])", "2,00"},
        {"Format('%n', [1234.5])", QStringLiteral("1") + nbsp + "234,50"},
        {"Format('[%5d|%-3s|%%]', [42, 'x'])", "[   42|x  |%]"},
        {"QuotedStr('O''Brien')", "'O''Brien'"},
        {"Abs(-3)", 3},
        {"Abs(-2.5)", 2.5},
        {"Round(2.5)", 2},
        {"Round(3.5)", 4},
        {"Round(-2.5)", -2},
        {"Round(2.51)", 3},
        {"Trunc(-2.7)", -2},
        {"Int(2.7)", 2.0},
        {"Frac(2.5)", 0.5},
        {"IntToHex(255, 4)", "00FF"},
        {"Chr(65) + Chr(261)", "Aą"},
        {"Ord('A')", 65},
        {"StringOfChar('-', 3)", "---"},
        {"DateToStr(45000)", "2023-03-15"},
        {"FormatDateTime('dd.mm.yyyy hh:nn', 45000.5)", "15.03.2023 12:00"},
    };
    // Dates are day counts with day 0 on 1899-12-30: 45000 is 2023-03-15 and the fraction .5 is
    // noon, matching the last two rows and the fromVariant check further down.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(evalExpr(QString::fromUtf8(c.code)), c.expected);
    }
    // Now and Date follow the clock, so only the year and the whole-day part are compared instead
    // of fixed values.
    EXPECT_EQ(evalExpr(QStringLiteral("FormatDateTime('yyyy', Now)")), ScriptValue(QString::number(QDate::currentDate().year())));
    EXPECT_EQ(evalExpr(QStringLiteral("Date = Int(Now)")), ScriptValue(true));
}

// Each snippet is the rest of "function F: Variant;" (locals, body).
TEST(Script, Statements)
{
    // Uninitialised locals start at zero, empty text or False: the continue/break case never sets
    // s and sums 1 + 3 + 5 + 7 = 16 before i = 9 breaks. Assigning 2.5 to an Integer stores 2 and
    // to a String stores '2,5', a Variant starts as Null, string indexes start at 1, finally runs
    // on Exit inside try, a bare raise re-raises the caught exception, and loops that touch the
    // ends of the qint64 range run exactly twice without wrapping.
    const Case cases[] = {
        {"var i, s: Integer; begin s := 0; for i := 1 to 10 do s := s + i; Result := s; end;", 55},
        {"var i: Integer; s: String; begin for i := 3 downto 1 do s := s + IntToStr(i); Result := s; end;", "321"},
        {"var i: Integer; begin i := 1; while i < 100 do i := i * 2; Result := i; end;", 128},
        {"var i: Integer; begin i := 0; repeat Inc(i, 3) until i > 10; Result := i; end;", 12},
        {"var i, s: Integer; begin for i := 1 to 10 do begin if i mod 2 = 0 then continue; if i > 7 then break; "
         "s := s + i; end; Result := s; end;",
         16},
        {"var x: Integer; begin x := 7; case x of 1: Result := 'a'; 2..8: Result := 'b'; else Result := 'c'; end; end;",
         "b"},
        {"var x: Integer; begin x := 9; case x of 1, 3: Result := 'a'; 4..8: Result := 'b'; else Result := 'c' end; end;",
         "c"},
        {"begin case 'Rb27' of 'Rb28': Result := 1; 'Rb27', 'Rb29': Result := 2; end; end;", 2},
        {"begin Result := 1; if True then Exit; Result := 2; end;", 1},
        {"begin Exit(5); Result := 2; end;", 5},
        {"begin F := 'by name'; end;", "by name"},
        {"var s: String; begin s := 'abcdef'; Delete(s, 2, 3); Insert('XY', s, 2); Result := s; end;", "aXYef"},
        {"var s: String; begin s := 'kot'; s[1] := 'K'; Result := s + s[3]; end;", "Kott"},
        {"const Dzien = 24; var h: Integer; begin h := Dzien * 2; Dec(h); Result := h; end;", 47},
        {"var d: Double; i: Integer; begin d := 2.5; i := 7; Result := d * i; end;", 17.5},
        {"var i: Integer; begin i := 2.5; Result := i; end;", 2},
        {"var s: String; begin s := 2.5; Result := s; end;", "2,5"},
        {"var b: Boolean; begin Result := b; end;", false},
        {"var v: Variant; begin Result := VarIsNull(v); end;", true},
        {"begin try raise Exception.Create('zły wiersz'); except on E: Exception do Result := 'złapano: ' + "
         "E.Message; end; end;",
         "złapano: zły wiersz"},
        {"var i: Integer; begin try i := 1 div 0; except Result := 'dzielenie'; end; end;", "dzielenie"},
        {"var s: String; begin try try s := 'a'; raise Exception.Create('x'); finally s := s + 'f'; end; except "
         "s := s + 'e'; end; Result := s; end;",
         "afe"},
        {"var s: String; begin try s := 'a'; Exit; finally Result := s + 'f'; end; end;", "af"},
        {"var i, n: Integer; begin n := 0; for i := 9223372036854775806 to 9223372036854775807 do n := n + 1; "
         "Result := n; end;",
         2},
        {"var i, n: Integer; begin n := 0; for i := -9223372036854775807 downto -9223372036854775807 - 1 do "
         "n := n + 1; Result := n; end;",
         2},
        {"var i, n: Integer; begin n := 0; for i := 3 to 2 do n := n + 1; Result := n; end;", 0},
        {"var s: String; begin try try raise Exception.Create('w'); except raise; end; except on E: Exception do "
         "s := E.Message; end; Result := s; end;",
         "w"},
    };
    // A fresh engine per case keeps the globals and routines of one snippet out of the next;
    // ASSERT stops the test at the first text that fails to compile.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        ScriptEngine engine;
        ASSERT_TRUE(engine.compile(QStringLiteral("function F: Variant;\n") + QString::fromUtf8(c.code)))
            << engine.errorText().toStdString();
        EXPECT_EQ(engine.call(QStringLiteral("F")), c.expected);
    }
}

TEST(Script, FunctionsParametersAndGlobals)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.compile(QStringLiteral(R"(
unit Reguly;
// globals keep their value between calls
var Licznik: Integer;
const Prefiks = 'R-';

procedure Dodaj(var Cel: Integer; Ile: Integer);
begin
  Cel := Cel + Ile;
  Ile := 0; { a value parameter is a copy }
end;

function Silnia(N: Integer): Integer;
begin
  if N <= 1 then Result := 1 else Result := N * Silnia(N - 1);
end;

(* called with no parentheses below *)
function Nastepny: Integer;
begin
  Inc(Licznik);
  Result := Licznik;
end;

function Test(A: String): String;
var x, ile: Integer;
begin
  x := 1; ile := 5;
  Dodaj(x, ile);
  Result := Prefiks + IntToStr(x) + '/' + IntToStr(ile) + '/' + IntToStr(Silnia(5)) + '/' + IntToStr(Nastepny) + A;
end;
end.
)"))) << engine.errorText().toStdString();
    // hasFunction ignores case and surrounding spaces, and a global variable does not count as a
    // function.
    EXPECT_TRUE(engine.hasFunction(QStringLiteral("silnia")));
    EXPECT_TRUE(engine.hasFunction(QStringLiteral(" TEST ")));
    EXPECT_FALSE(engine.hasFunction(QStringLiteral("Licznik")));
    // 'R-6/5/120/1!': Dodaj adds 5 to the var parameter x (1 to 6) while its value parameter
    // leaves ile at 5, Silnia(5) is 120, and Nastepny raises the global counter to 1.
    EXPECT_EQ(engine.call(QStringLiteral("Test"), {QStringLiteral("!")}), ScriptValue("R-6/5/120/1!"));
    // Globals keep their value between calls on the same compile, so the counter now reads 2.
    EXPECT_EQ(engine.call(QStringLiteral("test"), {QStringLiteral(" ")}), ScriptValue("R-6/5/120/2 "));
    // A procedure yields a default ScriptValue, and plain values passed for a var parameter are
    // accepted.
    EXPECT_EQ(engine.call(QStringLiteral("Dodaj"), {1, 2}), ScriptValue()); // not a variable: nothing to write back
    // Calls are checked against the declared parameter count at run time.
    EXPECT_THROW(engine.call(QStringLiteral("Silnia")), ScriptError);    // wrong argument count
    EXPECT_THROW(engine.call(QStringLiteral("Brak")), ScriptError);
    // A new compile starts the globals afresh.
    ASSERT_TRUE(engine.compile(engine.text()));
    EXPECT_EQ(engine.call(QStringLiteral("Nastepny")), ScriptValue(1));
}

TEST(Script, OneTextArgumentGivesTextOrBoolean)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.compile(QStringLiteral(
        "function Kontrola_F1(S: String): String;\nbegin\n  Result := '10#4#>#' + Trim(S);\nend;\n"
        "function START_F(S: String): Boolean;\nbegin\n  Result := S = ' ';\nend;\n")));
    // The lower-case name finds Kontrola_F1; Trim removes the single space, leaving just the fixed
    // prefix.
    const ScriptValue text = engine.call(QStringLiteral("kontrola_f1"), {QStringLiteral(" ")});
    EXPECT_EQ(text.toString(), QStringLiteral("10#4#>#"));
    // S = ' ' compares exactly, so only a single space gives True.
    EXPECT_TRUE(engine.call(QStringLiteral("Start_F"), {QStringLiteral(" ")}).toBool());
    EXPECT_FALSE(engine.call(QStringLiteral("Start_F"), {QStringLiteral("x")}).toBool());
}

// A text that must fail to compile, the 1-based line its error must name, and a fragment of the
// message.
struct SyntaxCase
{
    const char *text;
    int line;
    const char *fragment;
};

TEST(Script, SyntaxErrorsReportTheLine)
{
    const SyntaxCase cases[] = {
        {"function F: Integer;\nbegin\n  if 1 < 2\n    Result := 1;\nend;", 4, "'then'"},
        {"function F: String;\nbegin\n  Result := 'abc;\nend;", 3, "Niezakończony tekst"},
        {"function F: Integer;\nbegin\n\n  Result := 1 ? 2;\nend;", 4, "Niedozwolony znak"},
        {"function F: Integer;\nbegin\n  Result := ;\nend;", 3, "wyrażenia"},
        {"function F: Integer;\nbegin\n  Result := 1;\n", 4, "koniec skryptu"},
        {"function F: Integer;\nvar x: Integer;\n    x: String;\nbegin\nend;", 3, "już zadeklarowany"},
        {"{ komentarz\n bez końca", 1, "komentarz"},
        {"procedure P;\nbegin\n  break;\nend;", 3, "poza pętlą"},
        {"procedure P;\nbegin\nend;\nprocedure p;\nbegin\nend;", 4, "już zdefiniowana"},
    };
    for (const SyntaxCase &c : cases) {
        SCOPED_TRACE(c.text);
        ScriptEngine engine;
        EXPECT_FALSE(engine.compile(QString::fromUtf8(c.text)));
        EXPECT_EQ(engine.errorLine(), c.line);
        // errorText starts with the line prefix carrying the same number as errorLine.
        EXPECT_TRUE(engine.errorText().startsWith(QStringLiteral("Błąd w linii %1: ").arg(c.line)))
            << engine.errorText().toStdString();
        EXPECT_TRUE(engine.errorText().contains(QString::fromUtf8(c.fragment))) << engine.errorText().toStdString();
        // A failed compile leaves no usable routines: nothing is compiled and F cannot be found.
        EXPECT_FALSE(engine.isCompiled());
        EXPECT_FALSE(engine.hasFunction(QStringLiteral("F")));
    }
}

TEST(Script, RuntimeErrorsCarryTheLine)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.compile(QStringLiteral("function Dziel(S: String): Integer;\nbegin\n  Result := 1;\n"
                                              "  Result := Result div StrToInt(S);\nend;\n"
                                              "procedure Rzuc;\nbegin\n  raise Exception.Create('Brak danych');\nend;\n"
                                              "procedure Nieznany;\nbegin\n  Cokolwiek(1);\nend;\n")));
    try {
        engine.call(QStringLiteral("Dziel"), {QStringLiteral("0")});
        FAIL() << "no error";
    } catch (const ScriptError &e) {
        // line() gives the number alone; text() gives the full sentence with the line prefix.
        EXPECT_EQ(e.line(), 4);
        EXPECT_EQ(e.text(), QStringLiteral("Błąd w linii 4: Dzielenie przez zero"));
    }
    try {
        engine.call(QStringLiteral("Dziel"), {QStringLiteral("abc")});
        FAIL() << "no error";
    } catch (const ScriptError &e) {
        // A failed StrToInt reports its own sentence with the bad text quoted, under the line of
        // the call.
        EXPECT_EQ(e.text(), QStringLiteral("Błąd w linii 4: 'abc' nie jest poprawną liczbą całkowitą"));
    }
    try {
        engine.call(QStringLiteral("Rzuc"));
        FAIL() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Błąd w linii 8: Brak danych"));
        // what() gives the same sentence as a UTF-8 byte string.
        EXPECT_STREQ(e.what(), "Błąd w linii 8: Brak danych");
    }
    try {
        engine.call(QStringLiteral("Nieznany"));
        FAIL() << "no error";
    } catch (const ScriptError &e) {
        // An unknown routine compiles and fails only when reached, with its name in message(),
        // which has no line prefix.
        EXPECT_EQ(e.line(), 12);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Cokolwiek")));
    }
}

TEST(Script, StepBudgetStopsARunawayLoop)
{
    ScriptEngine engine;
    EXPECT_EQ(engine.stepBudget(), ScriptEngine::DefaultStepBudget);
    // A small budget so the endless loops below stop quickly.
    engine.setStepBudget(10000);
    ASSERT_TRUE(engine.compile(QStringLiteral("procedure Petla;\nvar i: Integer;\nbegin\n  try\n"
                                              "    while True do\n      i := i + 1;\n  except\n    i := 0;\n"
                                              "  end;\nend;\n"
                                              "procedure Pusta;\nbegin\n  repeat until False;\nend;\n"
                                              "function Rekurencja(N: Integer): Integer;\nbegin\n"
                                              "  Result := Rekurencja(N + 1);\nend;\n")));
    // try/except in the script cannot swallow the stop.
    EXPECT_THROW(engine.call(QStringLiteral("Petla")), ScriptAbort);
    // An empty loop body still spends steps.
    EXPECT_THROW(engine.call(QStringLiteral("Pusta")), ScriptAbort);
    // Endless recursion ends with an error, not a crash.
    engine.setStepBudget(ScriptEngine::DefaultStepBudget);
    // With the default budget the endless recursion raises ScriptError rather than the budget's
    // ScriptAbort.
    EXPECT_THROW(engine.call(QStringLiteral("Rekurencja"), {1}), ScriptError);
}

// A query as the validation module exposes it: SQL text, parameters, rows, fields.
class FakeQuery
{
public:
    // Text of the SQL child, read and written through SQL.Text and emptied by SQL.Clear.
    QString sql;
    // Values set through ParamByName(name) and its Value or As* properties, keyed by the name as
    // the script wrote it.
    QMap<QString, ScriptValue> params;
    QList<QMap<QString, ScriptValue>> data; // what Open "returns"
    // Index of the current record in data: Open resets it to 0, Next adds 1 with no bound, and Eof
    // and FieldByName compare it with data.size().
    int row = 0;
    // Set by Open and cleared by Close; while false, Eof is true and FieldByName throws. A test
    // may set it directly to skip Open.
    bool open = false;
    // Open, Close and ExecSQL calls in order, ExecSQL with the SQL text appended.
    QStringList log;
    // Root object handed to the engine; its callbacks capture this, so a FakeQuery must outlive
    // every call that reaches it and must stay where it was built.
    std::shared_ptr<HostObject> object = std::make_shared<HostObject>();

    // Builds the tree: an SQL child with Text and Clear, then the query methods and properties
    // chained on the root, each lambda reading or writing the fields above.
    FakeQuery()
    {
        auto sqlObject = std::make_shared<HostObject>();
        sqlObject->property(
            QStringLiteral("Text"), [this] { return ScriptValue(sql); },
            [this](const ScriptValue &v) { sql = v.toString(); });
        sqlObject->method(QStringLiteral("Clear"), [this](const QList<ScriptValue> &) {
            sql.clear();
            return ScriptValue();
        });
        object->object(QStringLiteral("SQL"), sqlObject)
            .method(QStringLiteral("Open"),
                    [this](const QList<ScriptValue> &) {
                        log << QStringLiteral("Open");
                        open = true;
                        row = 0;
                        return ScriptValue();
                    })
            .method(QStringLiteral("Close"),
                    [this](const QList<ScriptValue> &) {
                        log << QStringLiteral("Close");
                        open = false;
                        return ScriptValue();
                    })
            .method(QStringLiteral("ExecSQL"),
                    [this](const QList<ScriptValue> &) {
                        log << QStringLiteral("ExecSQL ") + sql;
                        return ScriptValue();
                    })
            .method(QStringLiteral("Next"),
                    [this](const QList<ScriptValue> &) {
                        ++row;
                        return ScriptValue();
                    })
            .property(QStringLiteral("Eof"), [this] { return ScriptValue(!open || row >= data.size()); })
            .property(QStringLiteral("RecordCount"), [this] { return ScriptValue(qint64(data.size())); })
            .method(QStringLiteral("ParamByName"),
                    [this](const QList<ScriptValue> &args) {
                        const QString name = args.value(0).toString();
                        return ScriptValue::fromObject(field(
                            [this, name] { return params.value(name); },
                            [this, name](const ScriptValue &v) { params.insert(name, v); }));
                    })
            .method(QStringLiteral("FieldByName"), [this](const QList<ScriptValue> &args) {
                // Names are upper-cased before lookup, so keys in data must be upper case ('R1',
                // 'ROK') while scripts may write 'rok'.
                const QString name = args.value(0).toString().toUpper();
                // A ScriptError, which a script's try/except can catch, as ZlePole shows.
                if (!open || row >= data.size() || !data[row].contains(name))
                    throw ScriptError(QStringLiteral("Brak pola %1").arg(name));
                // The field reads data[row] on each access, not when it is created, and its setter
                // writes straight back into data.
                return ScriptValue::fromObject(field([this, name] { return data[row].value(name); },
                                                     [this, name](const ScriptValue &v) { data[row][name] = v; }));
            });
    }

    // Wraps one getter/setter pair as a field: Value passes through; AsString, AsFloat and
    // AsInteger convert on read, with Null giving 0 for the number forms and empty text for
    // AsString; all three write through the same setter unconverted; IsNull can only be read.
    static std::shared_ptr<HostObject> field(HostObject::Getter get, HostObject::Setter set)
    {
        auto f = std::make_shared<HostObject>();
        f->property(QStringLiteral("Value"), get, set)
            .property(QStringLiteral("AsString"), [get] { return ScriptValue(get().toString()); }, set)
            .property(QStringLiteral("AsFloat"), [get] {
                const ScriptValue v = get();
                return ScriptValue(v.isNull() ? 0.0 : v.toDouble());
            }, set)
            .property(QStringLiteral("AsInteger"), [get] {
                const ScriptValue v = get();
                return ScriptValue(v.isNull() ? qint64(0) : v.toInt());
            }, set)
            .property(QStringLiteral("IsNull"), [get] { return ScriptValue(get().isNull()); });
        return f;
    }
};

TEST(Script, HostObjectsByName)
{
    FakeQuery test, wstawBledy, systemTable;
    // Three rows with a Null in the middle: AsFloat reads it as 0, so Suma adds 1.25 + 0 + 2 =
    // 3.25 over 3 rows.
    test.data = {{{QStringLiteral("R1"), 1.25}}, {{QStringLiteral("R1"), ScriptValue()}}, {{QStringLiteral("R1"), 2}}};
    systemTable.data = {{{QStringLiteral("ROK"), QStringLiteral("24")}}};
    // Left open without an Open call, so FieldByName reads its row 0 at once.
    systemTable.open = true;

    ScriptEngine engine;
    engine.registerObject(QStringLiteral("Test"), test.object);
    // wstawBledy is declared before engine, so it is destroyed after the engine that borrows it.
    engine.registerObject(QStringLiteral("WstawBledy"), wstawBledy.object.get()); // borrowed
    engine.registerObject(QStringLiteral("SystemTable"), systemTable.object);
    // The script writes the names in other cases than they were registered (test, TEST,
    // paramByName), and all must resolve.
    ASSERT_TRUE(engine.compile(QStringLiteral(R"(
function Suma(S: String): String;
var suma: Double;
    n: Integer;
begin
  Test.Close;
  Test.SQL.Text := 'SELECT R1 FROM ZqF2 WHERE IdSpraw = :Id';
  test.paramByName('Id').AsString := Trim(S);
  TEST.Open;
  while not Test.Eof do
  begin
    suma := suma + Test.FieldByName('R1').AsFloat;
    n := n + 1;
    Test.Next;
  end;
  Result := FloatToStr(suma) + '#' + IntToStr(n) + '#' + SystemTable.FieldByName('rok').AsString;
end;

function ZbiorowaF(S: String): String;
begin
  WstawBledy.SQL.Text := 'SELECT IdSpraw, Lewa, Prawa FROM ZqD2 WHERE ROK = ' +
    QuotedStr(SystemTable.FieldByName('ROK').AsString);
  WstawBledy.ExecSQL;
  Result := '';
end;

function ZlePole(S: String): String;
begin
  try
    Result := Test.FieldByName('NIE_MA').AsString;
  except
    on E: Exception do Result := 'E:' + E.Message;
  end;
  SystemTable.FieldByName('ROK').AsString := '25';
  Result := Result + '/' + IntToStr(Test.RecordCount);
end;

procedure BezObiektu;
begin
  Test.Cokolwiek;
end;
)"))) << engine.errorText().toStdString();

    // '3,25#3#24': the sum of the three rows, the row count, and SystemTable's ROK read through
    // lower-case 'rok'.
    EXPECT_EQ(engine.call(QStringLiteral("Suma"), {QStringLiteral(" 17 ")}), ScriptValue("3,25#3#24"));
    EXPECT_EQ(test.sql, QStringLiteral("SELECT R1 FROM ZqF2 WHERE IdSpraw = :Id"));
    // Trim removed the spaces from ' 17 ' before the parameter was set.
    EXPECT_EQ(test.params.value(QStringLiteral("Id")), ScriptValue("17"));
    // Only Close and Open are logged; Next and Eof leave no trace.
    EXPECT_EQ(test.log, QStringList({QStringLiteral("Close"), QStringLiteral("Open")}));

    EXPECT_EQ(engine.call(QStringLiteral("ZbiorowaF"), {QStringLiteral(" ")}), ScriptValue(""));
    EXPECT_EQ(wstawBledy.log,
              QStringList(QStringLiteral("ExecSQL SELECT IdSpraw, Lewa, Prawa FROM ZqD2 WHERE ROK = '24'")));

    // With Test closed, FieldByName throws inside ZlePole's try, while RecordCount still reports
    // all 3 rows because it ignores open.
    test.open = false;
    EXPECT_EQ(engine.call(QStringLiteral("ZlePole"), {QStringLiteral(" ")}), ScriptValue("E:Brak pola NIE_MA/3"));
    // The assignment to AsString went through the setter into SystemTable's data.
    EXPECT_EQ(systemTable.data[0].value(QStringLiteral("ROK")), ScriptValue("25"));

    try {
        engine.call(QStringLiteral("BezObiektu"));
        FAIL() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.line(), 40);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Cokolwiek"))) << e.what();
    }
}

TEST(Script, HostNamesMayBeRegisteredAfterCompile)
{
    ScriptEngine engine;
    // A leading U+FEFF byte order mark must not stop the compile, and Obj need not exist yet: host
    // names are looked up when the line runs.
    ASSERT_TRUE(engine.compile(QChar(0xFEFF) + QStringLiteral("function F(S: String): String;\nbegin\n"
                                                             "  Result := Trim(S) + Obj.Nazwa;\nend;\n")));
    // Before Obj is registered, the call fails.
    EXPECT_THROW(engine.call(QStringLiteral("F"), {QStringLiteral(" a ")}), ScriptError);
    auto obj = std::make_shared<HostObject>();
    obj->value(QStringLiteral("Nazwa"), QStringLiteral("!"));
    // Registered as OBJ and used as Obj, so host names ignore case too.
    engine.registerObject(QStringLiteral("OBJ"), obj);
    EXPECT_EQ(engine.call(QStringLiteral("F"), {QStringLiteral(" a ")}), ScriptValue("a!"));
    // A host routine shadows the library routine of the same name.
    engine.registerFunction(QStringLiteral("trim"), [](const QList<ScriptValue> &args) {
        return ScriptValue(QLatin1Char('[') + args.value(0).toString() + QLatin1Char(']'));
    });
    // store replaces the value of the existing Nazwa property though spelled in lower case, and
    // the next call sees it.
    obj->store(QStringLiteral("nazwa"), QStringLiteral("?"));
    // '[ a ]?': the host trim wraps its untrimmed argument in brackets instead of trimming.
    EXPECT_EQ(engine.call(QStringLiteral("F"), {QStringLiteral(" a ")}), ScriptValue("[ a ]?"));
    // Unregistering under yet another case removes the name, and the call fails again.
    engine.unregisterObject(QStringLiteral("Obj"));
    EXPECT_THROW(engine.call(QStringLiteral("F"), {QStringLiteral(" a ")}), ScriptError);
}

TEST(Script, HostFunctionsAndDialogs)
{
    ScopedScriptedDialogs dialogs;
    // Queued answers are used in order: Ok for ShowMessage, Yes for the first MessageDlg, No for
    // the second.
    dialogs->enqueue(Answer::Ok);
    dialogs->enqueue(Answer::Yes);
    dialogs->enqueue(Answer::No);
    ScriptEngine engine;
    QStringList seen;
    // Captures seen by reference and returns how many calls it has had so far.
    engine.registerFunction(QStringLiteral("Zapisz"), [&](const QList<ScriptValue> &args) {
        seen << args.value(0).toString();
        return ScriptValue(qint64(seen.size()));
    });
    ASSERT_TRUE(engine.compile(QStringLiteral(
        "function Pytaj(S: String): String;\nbegin\n  ShowMessage('Informacja ' + S);\n"
        "  if MessageDlg('Kontynuować?', mtConfirmation, [mbYes, mbNo], 0) = mrYes then Result := 'T' else Result := 'N';\n"
        "  if MessageDlg('Jeszcze raz?', mtConfirmation, [mbYes, mbNo], 0) = mrYes then Result := Result + 'T' "
        "else Result := Result + 'N';\n"
        "  Result := Result + IntToStr(Zapisz('a')) + IntToStr(Zapisz(Result));\nend;\n")));
    // 'TN12': T and N from the two dialogs, then 1 and 2 from the two Zapisz calls; the second
    // Zapisz gets Result as it stood, 'TN'.
    EXPECT_EQ(engine.call(QStringLiteral("Pytaj"), {QStringLiteral("x")}), ScriptValue("TN12"));
    EXPECT_EQ(seen, QStringList({QStringLiteral("a"), QStringLiteral("TN")}));
    // Every dialog is recorded with its kind, text and buttons; mtConfirmation with [mbYes, mbNo]
    // shows as Buttons::YesNo.
    ASSERT_EQ(dialogs->messages().size(), 3);
    EXPECT_EQ(dialogs->messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs->messages()[0].text, QStringLiteral("Informacja x"));
    EXPECT_EQ(dialogs->messages()[1].text, QStringLiteral("Kontynuować?"));
    EXPECT_EQ(dialogs->messages()[1].buttons, Buttons::YesNo);
}

TEST(Script, ValuesConvertLikeVariants)
{
    // Conversions use the comma decimal form both ways, 2.5 to an integer truncates to 2, and Null
    // gives empty text but throws when a number is asked.
    EXPECT_EQ(ScriptValue(2.5).toString(), QStringLiteral("2,5"));
    EXPECT_EQ(ScriptValue(QStringLiteral("3,5")).toDouble(), 3.5);
    EXPECT_EQ(ScriptValue(QStringLiteral("7")).toInt(), 7);
    EXPECT_EQ(ScriptValue(2.5).toInt(), 2);
    EXPECT_TRUE(ScriptValue(QStringLiteral("TRUE")).toBool());
    EXPECT_EQ(ScriptValue().toString(), QString());
    EXPECT_THROW(ScriptValue(QStringLiteral("x")).toInt(), ScriptError);
    EXPECT_THROW(ScriptValue().toDouble(), ScriptError);
    // A leap-day time round-trips exactly; 1899-12-31 converts to 1.0, so day 0 is 1899-12-30.
    const QDateTime when(QDate(2024, 2, 29), QTime(6, 0));
    EXPECT_EQ(ScriptValue::fromDateTime(when).toDateTime(), when);
    EXPECT_EQ(ScriptValue::fromVariant(QVariant(QDate(1899, 12, 31))), ScriptValue(1.0));
    EXPECT_TRUE(ScriptValue::fromVariant(QVariant()).isNull());
}

} // namespace

TEST(Script, DeepNestingIsASyntaxErrorNotACrash)
{
    // 5000 levels of parentheses, begin blocks, unary minus and if chains, and long member or
    // index chains, must each be refused with the nesting error and a line above 0.
    const QString deep = QString(5000, QLatin1Char('('));
    const QString texts[] = {
        QStringLiteral("function F: Integer;\nbegin\n  Result := ") + deep + QStringLiteral("1;\nend;"),
        QStringLiteral("function F: Integer;\nbegin\n") + QStringLiteral("begin ").repeated(5000)
            + QStringLiteral("\nend;"),
        QStringLiteral("function F: Integer;\nbegin\n  Result := ") + QStringLiteral("-").repeated(5000)
            + QStringLiteral("1;\nend;"),
        QStringLiteral("function F: Boolean;\nbegin\n  ") + QStringLiteral("if True then ").repeated(5000)
            + QStringLiteral("Result := True;\nend;"),
        // Chains of members and indexes are as deep for the interpreter.
        QStringLiteral("function F: Variant;\nbegin\n  Result := S") + QStringLiteral(".X").repeated(20000)
            + QStringLiteral(";\nend;"),
        QStringLiteral("function F: Variant;\nbegin\n  Result := S") + QStringLiteral("[1]").repeated(50000)
            + QStringLiteral(";\nend;"),
    };
    // A fresh engine for each text, so one refusal cannot affect the next.
    for (const QString &text : texts) {
        ScriptEngine engine;
        EXPECT_FALSE(engine.compile(text));
        EXPECT_TRUE(engine.errorText().contains(QStringLiteral("Zbyt głębokie zagnieżdżenie")))
            << engine.errorText().toStdString();
        EXPECT_GT(engine.errorLine(), 0);
    }
    // Nesting a rule script really uses compiles and runs.
    ScriptEngine engine;
    // 100 levels still compile and evaluate to 1, so the limit lies above what rule scripts use.
    ASSERT_TRUE(engine.compile(QStringLiteral("function F: Integer;\nbegin\n  Result := ") + QString(100, QLatin1Char('('))
                               + QStringLiteral("1") + QString(100, QLatin1Char(')')) + QStringLiteral(";\nend;")));
    EXPECT_EQ(engine.call(QStringLiteral("F")), ScriptValue(1));
    // A long flat sum is no nesting.
    ASSERT_TRUE(engine.compile(QStringLiteral("function F: Integer;\nbegin\n  Result := 0")
                               + QStringLiteral(" + 1").repeated(20000) + QStringLiteral(";\nend;")));
    // 20000 additions in one expression are accepted and give 20000: only depth is limited, not
    // length.
    EXPECT_EQ(engine.call(QStringLiteral("F")), ScriptValue(20000));
}

// A sum past the 64-bit range would otherwise wrap into a small number and pass a check it fails.
TEST(Script, IntegerOverflowIsAnErrorWithItsLine)
{
    // Each line leaves the qint64 range in another way: addition, subtraction, 2^62 * 2, negating
    // or dividing by -1 the minimum, Inc and Dec by one or by a count, Abs of the minimum, 0 minus
    // the minimum, and -1 plus the minimum.
    const char *const overflows[] = {
        "x := 9223372036854775807; x := x + 1",
        "x := -9223372036854775807 - 1; x := x - 1",
        "x := 4611686018427387904; x := x * 2",
        "x := -9223372036854775807 - 1; x := -x",
        "x := -9223372036854775807 - 1; x := x div -1",
        "x := 9223372036854775807; Inc(x)",
        "x := -9223372036854775807 - 1; Dec(x)",
        "x := 9223372036854775000; Inc(x, 1000)",
        "x := -9223372036854775807 - 1; x := Abs(x)",
        "x := 0; Dec(x, -9223372036854775807 - 1)",
        "x := -1; Inc(x, -9223372036854775807 - 1)",
    };
    for (const char *code : overflows) {
        SCOPED_TRACE(code);
        ScriptEngine engine;
        ASSERT_TRUE(engine.compile(QStringLiteral("function F: Variant;\nvar x: Integer;\nbegin\n  %1;\nend;\n")
                                       .arg(QString::fromUtf8(code))))
            << engine.errorText().toStdString();
        try {
            engine.call(QStringLiteral("F"));
            ADD_FAILURE() << "no error";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Błąd w linii 4: Przekroczenie zakresu liczby całkowitej"));
        }
    }
}

// The ends of the 64-bit range are values like any other: reaching them is no overflow.
TEST(Script, IntegerRangeEndsAreReachable)
{
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // Both ends are reachable: -1 minus the minimum gives the maximum and 0 plus the minimum the
    // minimum; StrToInt takes either end in decimal and the minimum in hex; StrToIntDef falls back
    // to its default one past either end and for '$-5' or '--5' but reads '0x1f' as 31;
    // 9.2233720368547748e18 stores the double's exact value 9223372036854774784.
    const Case cases[] = {
        {"x := -1; Dec(x, -9223372036854775807 - 1); Result := x", kMax},
        {"x := 0; Inc(x, -9223372036854775807 - 1); Result := x", kMin},
        {"x := 9223372036854775806; Inc(x); Result := x", kMax},
        {"x := 7; Dec(x, 10); Result := x", -3},
        {"x := 7; Inc(x, -10); Result := x", -3},
        {"Result := StrToInt('-9223372036854775808')", kMin},
        {"Result := StrToInt(' 9223372036854775807 ')", kMax},
        {"Result := StrToInt('-$8000000000000000')", kMin},
        {"Result := StrToIntDef('-9223372036854775808', 0)", kMin},
        {"Result := StrToIntDef('9223372036854775808', 5)", 5},
        {"Result := StrToIntDef('-9223372036854775809', 5)", 5},
        {"Result := StrToIntDef('$-5', 5)", 5},
        {"Result := StrToIntDef('0x1f', 5)", 31},
        {"Result := StrToIntDef('--5', 5)", 5},
        {"Result := IntToStr(-9223372036854775807 - 1)", "-9223372036854775808"},
        {"Result := IntToStr(StrToInt('-9223372036854775808'))", "-9223372036854775808"},
        {"x := -9223372036854775808; Result := x", kMin},
        {"Result := Trunc(-9223372036854775808.0)", kMin},
        {"Result := Round(-9223372036854775808.0)", kMin},
        {"x := 9.2233720368547748e18; Result := x", qint64(9223372036854774784)},
        {"x := 5; Result := -x", -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        ScriptEngine engine;
        ASSERT_TRUE(engine.compile(QStringLiteral("function F: Variant;\nvar x: Integer;\nbegin\n  %1;\nend;\n")
                                       .arg(QString::fromUtf8(c.code))))
            << engine.errorText().toStdString();
        try {
            EXPECT_EQ(engine.call(QStringLiteral("F")), c.expected);
        } catch (const ScriptError &e) {
            ADD_FAILURE() << e.text().toStdString();
        }
    }
    // One past either end is still refused, with the routine's own sentence.
    const struct
    {
        const char *code;
        const char *message;
    } refused[] = {
        {"StrToInt('9223372036854775808')", "'9223372036854775808' nie jest poprawną liczbą całkowitą"},
        {"StrToInt('-9223372036854775809')", "'-9223372036854775809' nie jest poprawną liczbą całkowitą"},
        {"Trunc(9223372036854775808.0)", "Liczba poza zakresem liczb całkowitych"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.code);
        ScriptEngine engine;
        ASSERT_TRUE(engine.compile(QStringLiteral("function F: Variant;\nbegin\n  Result := %1;\nend;\n")
                                       .arg(QString::fromUtf8(r.code))));
        try {
            engine.call(QStringLiteral("F"));
            ADD_FAILURE() << "no error";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Błąd w linii 3: ") + QString::fromUtf8(r.message));
        }
    }
}

TEST(Script, LibraryIntegersAndWidthsHaveALimit)
{
    // Widths up to 1000 are honoured: '%.1000f' of 1.5 gives '1,' plus 1000 digits, 1002
    // characters, and IntToHex(-1, 1000) pads to 1000; the minimum prints in full through %d.
    const Case cases[] = {
        {"Format('%d', [-9223372036854775807 - 1])", "-9223372036854775808"},
        {"Abs(-9223372036854775807)", qint64(9223372036854775807)},
        {"Abs(-5)", 5},
        {"Length(Format('%1000d', [1]))", 1000},
        {"Length(Format('%.1000f', [1.5]))", 1002},
        {"Length(IntToHex(-1, 1000))", 1000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(evalExpr(QString::fromUtf8(c.code)), c.expected) << c.code;
    ScriptEngine engine;

    // Widths read as digits once overflowed an int; huge ones asked for gigabytes.
    for (const char *code : {"Format('%2147483648d', [1])", "Format('%999999999d', [1])",
                             "Format('%.999999999f', [1.5])", "Format('%-4294967297s', ['a'])",
                             "IntToHex(-1, 2147483647)"}) {
        // One engine is recompiled for each text; each call must fail naming the limit of 1000.
        ASSERT_TRUE(engine.compile(QStringLiteral("function F: Variant;\nbegin\n  Result := %1;\nend;\n")
                                       .arg(QString::fromUtf8(code))));
        try {
            engine.call(QStringLiteral("F"));
            ADD_FAILURE() << code << ": no error";
        } catch (const ScriptError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("przekracza 1000"))) << e.text().toStdString();
        }
    }
}

TEST(Script, BuildingAHugeTextStopsTheScript)
{
    // Five rounds of this once reached a 1 GB allocation.
    ScriptEngine engine;
    // F grows s by 100 million characters plus its own length each round, and G doubles 'x' 26
    // times to 2^26 = 67108864 characters; both must stop with the too-long-text error.
    ASSERT_TRUE(engine.compile(QStringLiteral("function F: Integer;\nvar s: String;\n  i: Integer;\nbegin\n"
                                              "  s := '';\n  for i := 1 to 5 do\n"
                                              "    s := s + StringOfChar('x', 100000000) + s;\n"
                                              "  Result := Length(s);\nend;\n"
                                              "function G: Integer;\nvar s: String;\n  i: Integer;\nbegin\n"
                                              "  s := 'x';\n  for i := 1 to 26 do\n    s := s + s;\n"
                                              "  Result := Length(s);\nend;\n")));
    for (const char *name : {"F", "G"}) {
        try {
            engine.call(QString::fromLatin1(name));
            ADD_FAILURE() << name << ": no error";
        } catch (const ScriptError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Zbyt długi tekst"))) << e.text().toStdString();
        }
    }
    // What a rule script builds stays well inside the limit, and its budget pays for the characters.
    engine.setStepBudget(1000);
    ASSERT_TRUE(engine.compile(QStringLiteral("function F: Integer;\nbegin\n"
                                              "  Result := Length(StringOfChar('x', 10000) + StringOfChar('y', 10000));\nend;\n"
                                              "function G: Integer;\nbegin\n"
                                              "  Result := Length(StringOfChar('x', 1000000));\nend;\n")));
    // Two 10000-character texts joined give 20000 within a budget of 1000 steps.
    EXPECT_EQ(engine.call(QStringLiteral("F")), ScriptValue(20000));
    // One call building a million characters spends more than the 1000-step budget though it is a
    // single statement.
    EXPECT_THROW(engine.call(QStringLiteral("G")), ScriptAbort);
}

TEST(Script, RandomTextCompilesOrReportsALine)
{
    // Random sequences of these tokens, unbalanced braces and string literals included, are placed
    // inside a fixed F header.
    const QStringList tokens = {"function", "procedure", "F", "(", "S", ":", "String", ")", ";", "begin", "end",
                                "var", "x", "Integer", ":=", "1", "'a'", "+", "-", "*", "/", "div", "if", "then",
                                "else", "while", "do", "for", "to", "case", "of", "try", "except", "finally", "raise",
                                "Exception", ".", "Create", "[", "]", "Result", "exit", "break", "repeat", "until",
                                "not", "and", "=", "<", ",", "#13", "{", "}", "nil", "1.5e3", "$F"};
    std::mt19937 rng(42); // fixed: the same texts on every run
    ScriptEngine engine;
    // A small budget keeps short any endless loop a random text happens to form.
    engine.setStepBudget(10000);
    int compiled = 0;
    for (int i = 0; i < 3000; ++i) {
        QString text = QStringLiteral("function F(S: String): Variant;\nvar x: Integer;\nbegin\n");
        // Between 0 and 29 tokens per text.
        const int n = int(rng() % 30);
        for (int k = 0; k < n; ++k)
            text += tokens[int(rng() % tokens.size())] + QLatin1Char(' ');
        text += QStringLiteral("\nend;\n");
        // Compiling or not is both allowed; what is checked is that every compile error and every
        // runtime ScriptError names a line above 0.
        if (engine.compile(text)) {
            ++compiled;
            try {
                engine.call(QStringLiteral("F"), {QStringLiteral(" ")});
            } catch (const ScriptError &e) {
                EXPECT_GT(e.line(), 0) << text.toStdString();
            }
        } else {
            EXPECT_GT(engine.errorLine(), 0) << text.toStdString();
        }
    }
    // At least one of the 3000 texts must compile, so the run branch is reached.
    EXPECT_GT(compiled, 0);
}
