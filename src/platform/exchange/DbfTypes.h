#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <optional>

namespace pellar {

/// dBASE III column types used by the exchange files.
enum class DbfFieldType : char {
    Character = 'C',
    Numeric = 'N',
    Date = 'D',
    Logical = 'L',
    Memo = 'M', ///< text kept in the .DBT file
};

/// One column of a dBASE table as the modules declare it. Names longer than 10 characters are
/// cut to 10 when the file is written (DATAWYSLANIA becomes DATAWYSLAN).
struct DbfField
{
    QString name;
    DbfFieldType type = DbfFieldType::Character;
    int length = 0;   ///< C 1-254, N 1-20; D, L and M take their fixed width when 0
    int decimals = 0; ///< N only

    static DbfField character(const QString &name, int length) { return {name, DbfFieldType::Character, length, 0}; }
    static DbfField numeric(const QString &name, int length, int decimals = 0)
    {
        return {name, DbfFieldType::Numeric, length, decimals};
    }
    static DbfField date(const QString &name) { return {name, DbfFieldType::Date, 8, 0}; }
    static DbfField logical(const QString &name) { return {name, DbfFieldType::Logical, 1, 0}; }
    static DbfField memo(const QString &name) { return {name, DbfFieldType::Memo, 10, 0}; }

    bool operator==(const DbfField &) const = default;
};

/// The columns of a table, in file order.
using DbfLayout = QList<DbfField>;

/// The name a column gets in a dBASE file: upper-cased and cut to 10 characters.
QString dbfFieldName(const QString &name);

/// An exact decimal number: `units` counted in 10^-scale (12345 with scale 2 is 123.45). Numeric
/// columns are written from it and read into it, so amounts never pass through binary floating point.
class DbfDecimal
{
public:
    constexpr DbfDecimal() = default;
    static constexpr DbfDecimal fromScaled(qint64 units, int scale) { return DbfDecimal(units, scale); }
    /// "-1234.56", "+7", "0.5", ".5"; blanks around are ignored. Anything else (a comma, an exponent,
    /// more than 18 digits) gives nullopt.
    static std::optional<DbfDecimal> parse(QStringView text);

    constexpr qint64 units() const { return m_units; }
    constexpr int scale() const { return m_scale; }
    /// The value counted in 10^-scale, when that is exact and fits (1.50 to scale 1 is 15; 1.55 is nullopt).
    std::optional<qint64> unitsAtScale(int scale) const;
    /// Plain text with exactly scale() decimals and a dot: "-1234.56".
    QString toString() const;

    /// Equal in value: 1.5 == 1.50.
    bool operator==(const DbfDecimal &other) const;

private:
    constexpr DbfDecimal(qint64 units, int scale) : m_units(units), m_scale(scale) {}
    qint64 m_units = 0;
    int m_scale = 0;
};

} // namespace pellar

Q_DECLARE_METATYPE(pellar::DbfDecimal)
