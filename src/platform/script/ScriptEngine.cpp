/*
 * Public face of the interpreter: compile() parses text into a program kept in the shared
 * EngineState, and call() runs one of its functions in a fresh Runtime under the step budget. The
 * register calls fill the host name tables that scripts look up. Each change to those tables bumps
 * hostGeneration, so name and call nodes inside the compiled program resolve their names again on
 * their next use.
 */
#include "platform/script/ScriptEngine.h"

#include "platform/script/ScriptAst.h"

namespace pellar {

using namespace script;

ScriptEngine::ScriptEngine() : d(std::make_unique<EngineState>()) {}

ScriptEngine::~ScriptEngine() = default;

bool ScriptEngine::compile(const QString &text)
{
    // Everything is cleared before parsing, so a failed compile leaves no program and isCompiled()
    // false, not the previous script.
    d->text = text;
    d->program.reset();
    d->errorText.clear();
    d->errorLine = 0;
    try {
        d->program = parseProgram(*d, text);
        return true;
    } catch (const ScriptError &e) {
        d->errorText = e.text();
        d->errorLine = e.line();
    } catch (const std::exception &e) {
        d->errorText = QString::fromUtf8(e.what());
    }
    return false;
}

QString ScriptEngine::errorText() const
{
    return d->errorText;
}

int ScriptEngine::errorLine() const
{
    return d->errorLine;
}

bool ScriptEngine::isCompiled() const
{
    return d->program != nullptr;
}

QString ScriptEngine::text() const
{
    return d->text;
}

bool ScriptEngine::hasFunction(const QString &name) const
{
    // Lookups use the trimmed, lower-cased name, so "Calc " and "calc" find the same function.
    return d->program && d->program->function(name.trimmed().toLower()) != nullptr;
}

ScriptValue ScriptEngine::call(const QString &name, const QList<ScriptValue> &args)
{
    if (!d->program)
        throw ScriptError(QStringLiteral("Skrypt nie został skompilowany"));
    const script::Function *fn = d->program->function(name.trimmed().toLower());
    if (!fn)
        throw ScriptError(QStringLiteral("Skrypt nie zawiera funkcji '%1'").arg(name));
    Runtime rt(*d, *d->program);
    // Each call gets its own Runtime, so the budget counts the steps of this call alone.
    rt.budget = d->stepBudget;
    rt.line = fn->line;
    try {
        return invoke(rt, *fn, nullptr, &args);
    } catch (const ScriptError &e) {
        if (e.line() > 0)
            throw;
        throw ScriptError(e.message(), rt.line);
    } catch (const std::exception &e) {
        throw ScriptError(QString::fromUtf8(e.what()), rt.line);
    }
}

void ScriptEngine::registerObject(const QString &name, ScriptObject *object)
{
    // An aliasing shared_ptr with an empty owner: it points at the object but never deletes it.
    registerObject(name, std::shared_ptr<ScriptObject>(std::shared_ptr<ScriptObject>(), object));
}

void ScriptEngine::registerObject(const QString &name, std::shared_ptr<ScriptObject> object)
{
    d->objects.insert(name.toLower(), std::move(object));
    ++d->hostGeneration;
}

void ScriptEngine::unregisterObject(const QString &name)
{
    d->objects.remove(name.toLower());
    ++d->hostGeneration;
}

void ScriptEngine::registerFunction(const QString &name, Function function)
{
    d->functions.insert(name.toLower(), std::move(function));
    ++d->hostGeneration;
}

void ScriptEngine::setStepBudget(qint64 steps)
{
    d->stepBudget = steps;
}

qint64 ScriptEngine::stepBudget() const
{
    return d->stepBudget;
}

} // namespace pellar
