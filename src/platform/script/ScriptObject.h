#pragma once

#include "platform/script/ScriptValue.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace pellar {

/// A host object the scripts reach by name. Names arrive as the script spells them; compare
/// them without regard to case. Throw ScriptError for an unknown name or a bad argument.
class ScriptObject
{
public:
    virtual ~ScriptObject();

    /// Reads a property (`Q.Eof`, `Q.SQL`). A method without parentheses in an expression
    /// arrives here too, so an adapter may run a method of no arguments from get().
    virtual ScriptValue get(const QString &name);
    /// Writes a property (`Q.SQL.Text := ...`).
    virtual void set(const QString &name, const ScriptValue &value);
    /// Runs a method (`Q.ParamByName('X')`, `Q.Open`), or reads an indexed property
    /// (`Q.Fields[0]`). An empty name is the default indexed property (`Obj[0]`).
    virtual ScriptValue call(const QString &name, const QList<ScriptValue> &args);
};

/// A ready adapter: a table of properties and methods given as lambdas, so host objects
/// (queries, memory tables, parameters) can be exposed in a few lines.
///
///     auto q = std::make_shared<HostObject>();
///     q->method("Open", [&](const QList<ScriptValue> &) { query.open(); return ScriptValue(); })
///      .property("Eof", [&] { return ScriptValue(query.eof()); });
class HostObject : public ScriptObject
{
public:
    using Getter = std::function<ScriptValue()>;
    using Setter = std::function<void(const ScriptValue &)>;
    using Method = std::function<ScriptValue(const QList<ScriptValue> &)>;

    /// A computed property; without a setter it is read-only.
    HostObject &property(const QString &name, Getter getter, Setter setter = {});
    /// A stored property that the script and the host can read and write.
    HostObject &value(const QString &name, const ScriptValue &initial = {});
    /// A sub-object reached as a property (`Q.SQL`); shared with the caller.
    HostObject &object(const QString &name, std::shared_ptr<ScriptObject> object);
    HostObject &method(const QString &name, Method method);

    /// The stored value of a property made with value() (Null when absent).
    ScriptValue stored(const QString &name) const;
    void store(const QString &name, const ScriptValue &value);

    ScriptValue get(const QString &name) override;
    void set(const QString &name, const ScriptValue &value) override;
    ScriptValue call(const QString &name, const QList<ScriptValue> &args) override;

private:
    struct Property
    {
        Getter getter;
        Setter setter;
    };
    QHash<QString, Property> m_properties; // keys in lower case
    QHash<QString, ScriptValue> m_values;
    QHash<QString, Method> m_methods;
};

} // namespace pellar
