/*
 * Gives script-visible objects a default behaviour and a ready table-driven adapter. The base
 * ScriptObject rejects every read, write and call with a ScriptError. The one exception is a call
 * with no arguments and a non-empty name, which falls back to get(). HostObject keeps three hashes
 * keyed by the lower-cased name: properties (a getter and an optional setter), plain values behind
 * value() properties, and methods. Its get() tries a property getter and then a method run with no
 * arguments; set() needs a property that has a setter; call() tries a method and then a property
 * read.
 */
#include "platform/script/ScriptObject.h"

#include "platform/script/ScriptError.h"

namespace pellar {

ScriptObject::~ScriptObject() = default;

ScriptValue ScriptObject::get(const QString &name)
{
    throw ScriptError(QStringLiteral("Obiekt nie ma właściwości '%1'").arg(name));
}

void ScriptObject::set(const QString &name, const ScriptValue &)
{
    throw ScriptError(QStringLiteral("Nie można zapisać właściwości '%1'").arg(name));
}

// A call with no arguments is treated as a property read, so `Obj.Name()` behaves like `Obj.Name`.
// An empty name means the default indexed property, which the base never has, so that case throws.
ScriptValue ScriptObject::call(const QString &name, const QList<ScriptValue> &args)
{
    if (args.isEmpty() && !name.isEmpty())
        return get(name);
    throw ScriptError(QStringLiteral("Obiekt nie ma metody '%1'").arg(name));
}

HostObject &HostObject::property(const QString &name, Getter getter, Setter setter)
{
    // QHash::insert replaces an earlier entry, so registering a name again in any letter case
    // overrides the first registration.
    m_properties.insert(name.toLower(), Property{std::move(getter), std::move(setter)});
    return *this;
}

HostObject &HostObject::value(const QString &name, const ScriptValue &initial)
{
    const QString key = name.toLower();
    // The value lives in m_values under the lower-cased key, and the lambdas capture that key.
    // Script access and host calls to stored() and store() therefore reach the same entry.
    m_values.insert(key, initial);
    return property(
        name, [this, key] { return m_values.value(key); },
        [this, key](const ScriptValue &v) { m_values.insert(key, v); });
}

HostObject &HostObject::object(const QString &name, std::shared_ptr<ScriptObject> object)
{
    const ScriptValue v = ScriptValue::fromObject(std::move(object));
    // Only a getter is given, so the sub-object is read-only, and each read returns the same
    // captured value.
    return property(name, [v] { return v; });
}

HostObject &HostObject::method(const QString &name, Method method)
{
    m_methods.insert(name.toLower(), std::move(method));
    return *this;
}

ScriptValue HostObject::stored(const QString &name) const
{
    return m_values.value(name.toLower());
}

void HostObject::store(const QString &name, const ScriptValue &value)
{
    m_values.insert(name.toLower(), value);
}

ScriptValue HostObject::get(const QString &name)
{
    const QString key = name.toLower();
    // A property with a getter wins over a method of the same name. For example, a read of "EOF"
    // finds the entry stored under "eof".
    const auto p = m_properties.constFind(key);
    if (p != m_properties.constEnd() && p->getter)
        return p->getter();
    const auto m = m_methods.constFind(key);
    if (m != m_methods.constEnd())
        return (*m)({});
    return ScriptObject::get(name);
}

void HostObject::set(const QString &name, const ScriptValue &value)
{
    const auto p = m_properties.constFind(name.toLower());
    if (p == m_properties.constEnd())
        throw ScriptError(QStringLiteral("Obiekt nie ma właściwości '%1'").arg(name));
    if (!p->setter)
        throw ScriptError(QStringLiteral("Właściwość '%1' jest tylko do odczytu").arg(name));
    p->setter(value);
}

ScriptValue HostObject::call(const QString &name, const QList<ScriptValue> &args)
{
    const auto m = m_methods.constFind(name.toLower());
    if (m != m_methods.constEnd())
        return (*m)(args);
    // Only names registered as properties fall back to a read; get() still throws when such a
    // property has no getter.
    if (args.isEmpty() && m_properties.contains(name.toLower()))
        return get(name);
    throw ScriptError(QStringLiteral("Obiekt nie ma metody '%1'").arg(name));
}

} // namespace pellar
