#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <type_traits>
#include <variant>

namespace pellar {

class ScriptObject;

/// A value of the script language: Null, Boolean, Integer (64-bit), Double, String or a
/// reference to a host object. Dates travel as Double days since 1899-12-30, as the
/// scripts' date arithmetic (Date + 1) expects.
class ScriptValue
{
public:
    enum class Type { Null, Bool, Int, Double, String, Object };

    ScriptValue() = default;
    ScriptValue(bool value) : m_value(value) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>
                                            && !std::is_same_v<T, char>, int> = 0>
    ScriptValue(T value) : m_value(qint64(value)) {}
    ScriptValue(double value) : m_value(value) {}
    ScriptValue(const QString &value) : m_value(value) {}
    ScriptValue(const char *utf8) : m_value(QString::fromUtf8(utf8)) {}
    // A pointer would silently turn into a Boolean: use fromObject().
    template <class T> ScriptValue(T *) = delete;

    /// An object the value shares ownership of (e.g. a parameter adapter made on demand).
    static ScriptValue fromObject(std::shared_ptr<ScriptObject> object);
    /// An object owned elsewhere that outlives the script's use of it.
    static ScriptValue fromObject(ScriptObject *borrowed);
    static ScriptValue fromDateTime(const QDateTime &value);
    static ScriptValue fromDate(const QDate &value);
    /// Null for an invalid or null QVariant; dates become day numbers.
    static ScriptValue fromVariant(const QVariant &value);

    Type type() const { return Type(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isObject() const { return type() == Type::Object; }

    // Conversions as a Variant converts; a value that does not convert throws ScriptError.
    QString toString() const;  // Null gives ""; Double uses the script decimal separator
    qint64 toInt() const;      // Double rounds as Round does
    double toDouble() const;
    bool toBool() const;
    ScriptObject *toObject() const; // nullptr unless an object
    std::shared_ptr<ScriptObject> objectRef() const;
    QDateTime toDateTime() const;
    QVariant toVariant() const; // objects give an invalid QVariant

    const QString &stringRef() const { return std::get<QString>(m_value); }
    qint64 intRef() const { return std::get<qint64>(m_value); }
    double doubleRef() const { return std::get<double>(m_value); }
    bool boolRef() const { return std::get<bool>(m_value); }

    /// Same type and same content (objects: the same object).
    bool operator==(const ScriptValue &other) const { return m_value == other.m_value; }
    bool operator!=(const ScriptValue &other) const { return !(*this == other); }

    /// A short description for messages and test output.
    QString debugText() const;

private:
    std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<ScriptObject>> m_value;
};

} // namespace pellar
