#pragma once

#include "platform/script/ScriptError.h"
#include "platform/script/ScriptObject.h"
#include "platform/script/ScriptValue.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace pellar {

namespace script {
struct EngineState;
}

/// Interpreter of the Pascal-like rule scripts: compile a text once, then ask for and call
/// its functions by name as often as needed. Global variables keep their values between
/// calls until the next compile. Host objects and functions are reached by name.
class ScriptEngine
{
public:
    using Function = std::function<ScriptValue(const QList<ScriptValue> &)>;
    static constexpr qint64 DefaultStepBudget = 50'000'000;

    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine &) = delete;
    ScriptEngine &operator=(const ScriptEngine &) = delete;

    /// Parses the text; on failure no function is defined and errorText() tells why
    /// ("Błąd w linii N: ...").
    bool compile(const QString &text);
    QString errorText() const;
    int errorLine() const;
    bool isCompiled() const;
    /// The text given to the last compile().
    QString text() const;

    /// Whether the compiled script defines a function or procedure of this name (any case).
    bool hasFunction(const QString &name) const;
    /// Runs a function or procedure (a procedure gives Null). A failure, a `raise` nobody
    /// caught or a spent step budget throws ScriptError carrying the line.
    ScriptValue call(const QString &name, const QList<ScriptValue> &args = {});

    /// Makes an object reachable by name. The borrowed form leaves ownership with the host.
    void registerObject(const QString &name, ScriptObject *object);
    void registerObject(const QString &name, std::shared_ptr<ScriptObject> object);
    void unregisterObject(const QString &name);
    /// A routine the scripts call by name; it shadows a library routine of the same name.
    void registerFunction(const QString &name, Function function);

    /// The number of steps (statements and loop turns) one call() may take.
    void setStepBudget(qint64 steps);
    qint64 stepBudget() const;

private:
    std::unique_ptr<script::EngineState> d;
};

} // namespace pellar
