// Speed of the rule interpreter: a per-row rule called once for each of 10,000 report rows,
// reading the row's fields through a host object as the validation module exposes them.
#include "platform/script/ScriptEngine.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>

using namespace pellar;

namespace {

// The rule returns ' ' when DZIAL is blank or when R1 matches R2 + R3 within 0.005. Otherwise it
// returns "lewa#prawa#=#", which the caller tells apart by its trimmed length.
const char *const ruleScript = R"(
function Kontrola_F_R1(S: String): String;
var lewa, prawa: Double;
begin
  Result := ' ';
  if Trim(F2.FieldByName('DZIAL').AsString) = '' then Exit;
  lewa := F2.FieldByName('R1').AsFloat;
  prawa := F2.FieldByName('R2').AsFloat + F2.FieldByName('R3').AsFloat;
  if Abs(lewa - prawa) > 0.005 then
    Result := FloatToStr(lewa) + '#' + FloatToStr(prawa) + '#=#';
end;
)";

// One row of fields; FieldByName hands out the same field object each time.
struct Row
{
    // Field values of the current row, rewritten by the benchmark before each call.
    QHash<QString, ScriptValue> values;
    // One host object per field name, built once in the constructor.
    QHash<QString, std::shared_ptr<HostObject>> fields;
    std::shared_ptr<HostObject> table = std::make_shared<HostObject>();

    // Every lambda captures this, so a Row must stay where it was built; the benchmark keeps it on
    // the stack.
    Row()
    {
        for (const QString &name : {QStringLiteral("DZIAL"), QStringLiteral("R1"), QStringLiteral("R2"),
                                    QStringLiteral("R3")}) {
            auto field = std::make_shared<HostObject>();
            field->property(QStringLiteral("AsString"), [this, name] { return ScriptValue(values.value(name).toString()); })
                .property(QStringLiteral("AsFloat"), [this, name] { return ScriptValue(values.value(name).toDouble()); });
            fields.insert(name, field);
        }
        table->method(QStringLiteral("FieldByName"), [this](const QList<ScriptValue> &args) {
            // The argument is upper-cased, so the lookup ignores case for the four names; an
            // unknown name hands out an empty pointer.
            return ScriptValue::fromObject(fields.value(args.value(0).toString().toUpper()));
        });
    }
};

void BM_PerRowRule(benchmark::State &state)
{
    Row row;
    ScriptEngine engine;
    engine.registerObject(QStringLiteral("F2"), row.table);
    if (!engine.compile(QString::fromUtf8(ruleScript))) {
        state.SkipWithError(engine.errorText().toStdString().c_str());
        return;
    }
    const int rows = int(state.range(0));
    const QList<ScriptValue> blank{QStringLiteral(" ")};
    int errors = 0;
    for (auto _ : state) {
        for (int i = 0; i < rows; ++i) {
            row.values[QStringLiteral("DZIAL")] = QStringLiteral("801");
            row.values[QStringLiteral("R1")] = 100.0 + i;
            row.values[QStringLiteral("R2")] = 60.0 + i;
            // R2 + R3 equals R1 except on every seventh row, where it is one more. For i = 0 to
            // 9,999 that makes 1,429 mismatches per pass.
            row.values[QStringLiteral("R3")] = i % 7 == 0 ? 41.0 : 40.0;
            // ' ' trims to an empty string, while a mismatch string is longer than one character.
            if (engine.call(QStringLiteral("Kontrola_F_R1"), blank).toString().trimmed().size() > 1)
                ++errors;
        }
    }
    benchmark::DoNotOptimize(errors);
    // Items are rows checked, so the rate reads as rules per second.
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PerRowRule)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScriptLoop(benchmark::State &state)
{
    ScriptEngine engine;
    engine.compile(QStringLiteral("function Petla(N: Integer): Integer;\nvar i: Integer; s: String;\nbegin\n"
                                  "  for i := 1 to N do begin\n    if i mod 3 = 0 then Result := Result + i\n"
                                  "    else s := Copy('abcdef', 2, 3);\n  end;\nend;\n"));
    // N is 1,000,000 loop turns per call, counted as items.
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.call(QStringLiteral("Petla"), {qint64(state.range(0))}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptLoop)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
