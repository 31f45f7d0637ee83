/*
 * Keeps a table of typed records in memory, with a cursor, an edit buffer, indexes, a filter and a
 * master-detail link. Records sit row by row in one vector, m_stride values each, beside a Meta
 * per slot that holds its natural-order number and an alive flag. A record's id is m_idBase plus
 * its slot, and m_idBase moves past every used id whenever the records are cleared. Indexes map
 * key hashes to ids and cache a sorted id list, and m_view, the visible ids in the current order,
 * is rebuilt lazily by ensureView after invalidateView. Changes go through m_buffer: edit, insert
 * or append fill it, writeValue converts into it, and post checks it, then storeBuffer stores it
 * and places it in the view, signalling grids (deferred while controls are disabled) and
 * refreshing detail tables.
 */
#include "platform/data/MemTable.h"

#include <QMetaMethod>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QHash>

#include <algorithm>

namespace pellar {

// The message of every DuplicateKey error checkUnique throws; the index's name goes in the error's
// detail.
const QString MemTable::DuplicateKeyMessage = QStringLiteral("Duplicate index value. Operation aborted.");

namespace {

// Returned by reference from readValue when there is no current record, so it must outlive every
// call; an invalid QVariant reads as null everywhere here.
const QVariant NullValue;
// Counted against the view's whole size in storeBuffer: with 5000 visible rows, a posted insert
// that does not land after the last row invalidates the view and sends a reset instead of shifting
// the vector.
constexpr int InsertShiftLimit = 4096; // beyond this a post out of order rebuilds the view lazily

// Reads the variant's storage as T without checking its type. Callers rely on convertValue having
// left every stored value in its field type's stored form, which is what lets compareValues and
// hashValue pick T from the field type alone.
template <typename T> const T &ref(const QVariant &v)
{
    return *static_cast<const T *>(v.constData());
}

// String and Memo share QString storage, prefix matching in findRecord and the direct path of
// asString.
bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::Memo;
}

// The phrase that completes InvalidValueText's sentence; Integer and LargeInt share one, Float and
// Money share one, and String, Memo and Blob fall to the generic word.
QString typeName(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        return QStringLiteral("liczbą całkowitą");
    case FieldType::Float:
    case FieldType::Money:
        return QStringLiteral("liczbą");
    case FieldType::Boolean:
        return QStringLiteral("wartością logiczną");
    case FieldType::Date:
        return QStringLiteral("datą");
    case FieldType::DateTime:
        return QStringLiteral("datą i czasem");
    default:
        return QStringLiteral("wartością");
    }
}

// Always throws an InvalidValue MemTableError whose detail is the field name; being noreturn lets
// the cases of convertValue end in it without a return.
[[noreturn]] void invalidValue(const QVariant &value, FieldType type, const QString &fieldName)
{
    throw MemTableError(MemTableError::Kind::InvalidValue, InvalidValueText(value.toString(), type, fieldName),
                        fieldName);
}

// Bool is not counted as a number here, so each conversion that accepts bools adds it explicitly.
bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isIntegerType(int id)
{
    return isNumberType(id) && id != QMetaType::Double && id != QMetaType::Float;
}

// Accepts both decimal separators and grouping spaces: "1 234,5" loses its space and becomes
// "1234.5", giving 1234.5. Text with both a dot and a comma, such as "1.234,5", becomes "1.234.5"
// and fails.
std::optional<double> parseDouble(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    // Only the first ten characters are read, so a trailing time part is ignored; the ISO form is
    // tried before the dotted day-month-year form.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t.left(10), QStringLiteral("dd.MM.yyyy"));
    return d;
}

QDateTime parseDateTime(const QString &text)
{
    QString t = text.trimmed();
    // A space at index 10 becomes 'T', so "yyyy-MM-dd hh:mm:ss" parses as ISO; text of ten
    // characters or fewer may fall back to a date at midnight, while longer text that fails ISO
    // stays invalid.
    if (t.size() > 10 && t[10] == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = parseDate(t);
        if (d.isValid() && t.size() <= 10)
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

std::optional<bool> parseBool(const QString &text)
{
    // Compared upper-cased, so "tak" and "Tak" both give true; any other text gives nullopt, which
    // the Boolean case turns into an InvalidValue error.
    const QString t = text.trimmed().toUpper();
    if (t == u"T" || t == u"TRUE" || t == u"1" || t == u"Y" || t == u"TAK")
        return true;
    if (t == u"F" || t == u"FALSE" || t == u"0" || t == u"N" || t == u"NIE")
        return false;
    return std::nullopt;
}

// The value in the field type's stored form: QString, int, qint64, double, Money, bool, QDate,
// QDateTime or QByteArray; an invalid QVariant is null.
QVariant convertValue(FieldType type, int size, const QVariant &value, const QString &fieldName)
{
    // Null or invalid input is null for every field type.
    if (!value.isValid() || value.isNull())
        return {};
    const int id = value.metaType().id();
    // Money is recognised by its own metatype, not by an id in the switches below.
    const bool isMoney = value.metaType() == QMetaType::fromType<Money>();
    const bool isText = id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
    const QString text = isText ? value.toString() : QString();
    // Blank text is null for every type but String, Memo and Blob, so clearing a number or date in
    // an editor stores null instead of failing; text fields handle emptiness at their own check
    // below.
    if (isText && type != FieldType::Blob && type != FieldType::String && type != FieldType::Memo &&
        text.trimmed().isEmpty())
        return {};

    switch (type) {
    case FieldType::String:
    case FieldType::Memo: {
        // Each source type gets a fixed text form: doubles in their shortest round-trip digits
        // passed through plainDecimalText, dates in ISO form, date-times with a space before the
        // time, and bools as "True"/"False", which parseBool reads back.
        QString s;
        if (isMoney)
            s = ref<Money>(value).toString();
        else if (id == QMetaType::Double || id == QMetaType::Float)
            s = plainDecimalText(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
        else if (id == QMetaType::QDate)
            s = value.toDate().toString(Qt::ISODate);
        else if (id == QMetaType::QDateTime)
            s = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        else if (id == QMetaType::Bool)
            s = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else
            s = value.toString();
        // An empty string is stored as null, so a String or Memo field never holds "".
        if (s.isEmpty())
            return {};
        // Only String fields with a positive size are cut: size 5 turns "abcdefg" into "abcde".
        // Memo is never cut, and callers passing size 0, such as asString, get the whole text.
        if (type == FieldType::String && size > 0 && s.size() > size)
            s.truncate(size);
        return s;
    }
    case FieldType::Integer:
    case FieldType::LargeInt: {
        // Money and doubles are rounded by qRound64, so 2.5 gives 3; bools give 0 or 1; text must
        // parse as a whole integer, so "12.0" is refused.
        qint64 n = 0;
        if (isMoney) {
            n = qRound64(ref<Money>(value).toDouble());
        } else if (isIntegerType(id) || id == QMetaType::Bool) {
            n = value.toLongLong();
        } else if (id == QMetaType::Double || id == QMetaType::Float) {
            n = qRound64(value.toDouble());
        } else if (isText) {
            bool ok = false;
            n = text.trimmed().toLongLong(&ok);
            if (!ok)
                invalidValue(value, type, fieldName);
        } else {
            invalidValue(value, type, fieldName);
        }
        // LargeInt keeps any qint64; Integer must fit an int, so 3000000000 throws.
        if (type == FieldType::LargeInt)
            return QVariant::fromValue<qint64>(n);
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            invalidValue(value, type, fieldName);
        return int(n);
    }
    case FieldType::Float: {
        if (isMoney)
            return ref<Money>(value).toDouble();
        // Bools count as numbers here, so true stores 1.0.
        if (isNumberType(id) || id == QMetaType::Bool)
            return value.toDouble();
        if (isText) {
            if (const auto d = parseDouble(text))
                return *d;
        }
        // Reached by values that are neither number, bool, Money nor parsable text, such as a
        // QDate.
        invalidValue(value, type, fieldName);
    }
    case FieldType::Money: {
        if (isMoney)
            return value;
        // What counts as a valid Money is decided by Money::fromValue; an empty result is refused.
        if (const auto m = Money::fromValue(value))
            return QVariant::fromValue(*m);
        invalidValue(value, type, fieldName);
    }
    case FieldType::Boolean: {
        if (id == QMetaType::Bool)
            return value;
        // Any nonzero number is true, so 0.5 stores true.
        if (isNumberType(id))
            return value.toDouble() != 0.0;
        if (isText) {
            if (const auto b = parseBool(text))
                return *b;
        }
        invalidValue(value, type, fieldName);
    }
    case FieldType::Date: {
        QDate d;
        // A QDateTime loses its time; numbers and any other type leave d invalid and are refused.
        if (id == QMetaType::QDate)
            d = value.toDate();
        else if (id == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else if (isText)
            d = parseDate(text);
        if (!d.isValid())
            invalidValue(value, type, fieldName);
        return d;
    }
    case FieldType::DateTime: {
        QDateTime dt;
        if (id == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (id == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (isText)
            dt = parseDateTime(text);
        if (!dt.isValid())
            invalidValue(value, type, fieldName);
        return dt;
    }
    case FieldType::Blob:
        // Anything but a QByteArray is stored as the UTF-8 bytes of its text; blank text is kept,
        // since the blank test above skips Blob.
        if (id == QMetaType::QByteArray)
            return value;
        return value.toString().toUtf8();
    }
    // Reached only by a value outside the FieldType cases.
    return {};
}

// Stored values of one field type; nulls first.
int compareValues(FieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Null sorts before every value and equals only null.
    const bool an = !a.isValid();
    const bool bn = !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Uses only operator<, so any type with a less-than, Money included, fits.
    auto cmp = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        // QString::compare may return any negative or positive number; callers use only its sign.
        return ref<QString>(a).compare(ref<QString>(b),
                                       caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    case FieldType::Integer:
        return cmp(ref<int>(a), ref<int>(b));
    case FieldType::LargeInt:
        return cmp(ref<qint64>(a), ref<qint64>(b));
    case FieldType::Float:
        return cmp(ref<double>(a), ref<double>(b));
    case FieldType::Money:
        return cmp(ref<Money>(a), ref<Money>(b));
    case FieldType::Boolean:
        return cmp(ref<bool>(a), ref<bool>(b));
    case FieldType::Date:
        // Dates compare by Julian day; date-times by QDateTime's own ordering.
        return cmp(ref<QDate>(a).toJulianDay(), ref<QDate>(b).toJulianDay());
    case FieldType::DateTime:
        return cmp(ref<QDateTime>(a), ref<QDateTime>(b));
    case FieldType::Blob:
        return cmp(ref<QByteArray>(a), ref<QByteArray>(b));
    }
    return 0;
}

// Must agree with compareValues: values that compare equal must hash equal, or index lookups in
// duplicates, ensureView and findRecord would miss them.
size_t hashValue(FieldType type, const QVariant &v, bool caseInsensitive)
{
    // Null gets one fixed value, so every null key lands in the same bucket.
    if (!v.isValid())
        return 0x9e3779b9u;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        // Case-insensitive keys hash their case-folded text, so "ABC" and "abc" share a bucket.
        return caseInsensitive ? qHash(ref<QString>(v).toCaseFolded()) : qHash(ref<QString>(v));
    case FieldType::Integer:
        return qHash(ref<int>(v));
    case FieldType::LargeInt:
        return qHash(ref<qint64>(v));
    case FieldType::Float:
        // 0.0 and -0.0 compare equal but differ in their bits, so both are hashed as 0.
        return ref<double>(v) == 0.0 ? 0 : qHash(ref<double>(v)); // -0.0 equals 0.0
    case FieldType::Money:
        // Money hashes its grosze count, and date-times their milliseconds since the epoch, the
        // same measures their comparisons rest on.
        return qHash(ref<Money>(v).grosze());
    case FieldType::Boolean:
        return ref<bool>(v) ? 1 : 2;
    case FieldType::Date:
        return qHash(ref<QDate>(v).toJulianDay());
    case FieldType::DateTime:
        return qHash(ref<QDateTime>(v).toMSecsSinceEpoch());
    case FieldType::Blob:
        return qHash(ref<QByteArray>(v));
    }
    return 0;
}

} // namespace

QString InvalidValueText(const QString &text, FieldType type, const QString &fieldName)
{
    // The quoted text, the phrase for the type, then the field name.
    return QStringLiteral("\"%1\" nie jest poprawną %2 (pole %3).").arg(text, typeName(type), fieldName);
}

// --- MemTableError -------------------------------------------------------------------------

MemTableError::MemTableError(Kind kind, const QString &message, const QString &detail)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_detail(detail)
{
}

// --- MemField ------------------------------------------------------------------------------

const FieldDef &MemField::def() const
{
    // at() throws std::out_of_range for an index outside the fields.
    return m_table->m_fields.at(size_t(m_index));
}

QVariant MemField::value() const
{
    // Goes through readValue, so it sees the edit buffer while editing and the row under
    // evaluation inside a filter or calculation.
    return m_table->readValue(m_index);
}

bool MemField::isNull() const
{
    return !m_table->readValue(m_index).isValid();
}

QString MemField::asString() const
{
    // Text fields return their stored string directly; other types are converted to String with
    // size 0, so nothing is cut, and a bool reads as "True" or "False".
    const QVariant &v = m_table->readValue(m_index);
    if (!v.isValid())
        return {};
    if (isTextType(type()))
        return ref<QString>(v);
    return convertValue(FieldType::String, 0, v, name()).toString();
}

QVariant MemField::valueAs(FieldType type) const
{
    // Converts the current value to the asked type and may throw InvalidValue, as for text "abc"
    // read as an integer; null stays an invalid QVariant, so asInteger of null gives 0 and
    // asBoolean false.
    return convertValue(type, 0, m_table->readValue(m_index), name());
}

int MemField::asInteger() const
{
    return valueAs(FieldType::Integer).toInt();
}

qint64 MemField::asLargeInt() const
{
    return valueAs(FieldType::LargeInt).toLongLong();
}

double MemField::asFloat() const
{
    return valueAs(FieldType::Float).toDouble();
}

Money MemField::asMoney() const
{
    const QVariant v = valueAs(FieldType::Money);
    // Null gives a default-constructed Money.
    return v.isValid() ? v.value<Money>() : Money();
}

bool MemField::asBoolean() const
{
    return valueAs(FieldType::Boolean).toBool();
}

QDate MemField::asDate() const
{
    return valueAs(FieldType::Date).toDate();
}

QDateTime MemField::asDateTime() const
{
    return valueAs(FieldType::DateTime).toDateTime();
}

QByteArray MemField::asBytes() const
{
    return valueAs(FieldType::Blob).toByteArray();
}

void MemField::setValue(const QVariant &value)
{
    // writeValue converts to the field's type and requires Edit or Insert state, unless a
    // calculation is running on a stored row.
    m_table->writeValue(m_index, value);
}

void MemField::setValue(const Money &value)
{
    m_table->writeValue(m_index, QVariant::fromValue(value));
}

void MemField::clear()
{
    m_table->writeValue(m_index, QVariant());
}

// --- MemTable: definition ------------------------------------------------------------------

MemTable::MemTable(const QString &name, QObject *parent) : QObject(parent)
{
    // The object name is the table name shown in every error message.
    setObjectName(name);
}

MemTable::~MemTable()
{
    // Each detail loses its link and its view, so it next shows all its records instead of calling
    // a destroyed master.
    for (MemTable *detail : m_details) {
        detail->m_master = nullptr;
        detail->invalidateView();
        detail->notifyReset();
    }
    // The master drops this table from its details, so its notifyDetails never reaches a destroyed
    // table.
    if (m_master)
        std::erase(m_master->m_details, this);
}

MemTable &MemTable::addField(const QString &name, FieldType type, int size)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    return addField(def);
}

MemTable &MemTable::addField(const FieldDef &def)
{
    // The definition is frozen while open, because open fixed m_stride and the indexes' key lists
    // to the fields as they were.
    if (isActive())
        throw MemTableError(MemTableError::Kind::Definition,
                            QStringLiteral("Nie można zmieniać definicji otwartej tabeli %1.").arg(name()));
    // Names are unique ignoring case; an empty name is refused too.
    const QString key = def.name.toCaseFolded();
    if (def.name.isEmpty() || m_fieldByName.contains(key))
        throw MemTableError(
            MemTableError::Kind::Definition,
            QStringLiteral("Pole \"%1\" jest już zdefiniowane w tabeli %2.").arg(def.name, name()), def.name);
    // The map gets the vector's size before the push, which is the new field's index.
    m_fieldByName.insert(key, int(m_fields.size()));
    m_fields.push_back(def);
    return *this;
}

MemTable &MemTable::addIndex(const QString &indexName, const QString &fields, IndexOptions options)
{
    if (isActive())
        throw MemTableError(MemTableError::Kind::Definition,
                            QStringLiteral("Nie można zmieniać definicji otwartej tabeli %1.").arg(name()));
    Index index;
    index.name = indexName;
    // Fields are named as "A;B" and resolved now, so they must be added before the index; its keys
    // are built at open.
    index.fields = resolveFields(fields);
    index.options = options;
    m_indexes.push_back(std::move(index));
    return *this;
}

void MemTable::clearDefinitions()
{
    // Closing first drops the records, whose width follows the fields being cleared.
    close();
    m_fields.clear();
    m_fieldByName.clear();
    m_indexes.clear();
    m_adhocIndex.reset();
    // -1 is the natural order.
    m_activeIndex = -1;
}

int MemTable::fieldIndex(const QString &fieldName) const
{
    // Names are matched trimmed and ignoring case; -1 when absent.
    return m_fieldByName.value(fieldName.trimmed().toCaseFolded(), -1);
}

MemField MemTable::fieldByName(const QString &fieldName)
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw MemTableError(MemTableError::Kind::FieldNotFound,
                            QStringLiteral("Nie znaleziono pola \"%1\" w tabeli %2.").arg(fieldName, name()),
                            fieldName);
    return MemField(this, index);
}

MemField MemTable::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw MemTableError(MemTableError::Kind::FieldNotFound,
                            QStringLiteral("Tabela %1 nie ma pola numer %2.").arg(name()).arg(index + 1));
    return MemField(this, index);
}

MemField MemTable::findField(const QString &fieldName)
{
    const int index = fieldIndex(fieldName);
    // Unlike fieldByName, an unknown name gives a default MemField instead of throwing.
    return index < 0 ? MemField() : MemField(this, index);
}

void MemTable::setFieldReadOnly(const QString &fieldName, bool readOnly)
{
    // Also allowed while open; only writeValue reads the flag.
    m_fields[size_t(fieldByName(fieldName).index())].readOnly = readOnly;
}

QStringList MemTable::indexNames() const
{
    QStringList names;
    for (const Index &index : m_indexes)
        names << index.name;
    return names;
}

std::vector<int> MemTable::resolveFields(const QString &fields) const
{
    std::vector<int> result;
    // Empty parts are skipped, so "" or ";" gives no fields, which setIndexFieldNames takes as the
    // natural order; the first unknown name throws.
    for (const QString &part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int index = fieldIndex(part);
        if (index < 0)
            throw MemTableError(
                MemTableError::Kind::FieldNotFound,
                QStringLiteral("Nie znaleziono pola \"%1\" w tabeli %2.").arg(part.trimmed(), name()),
                part.trimmed());
        result.push_back(index);
    }
    return result;
}

// --- storage -------------------------------------------------------------------------------

MemTable::Meta *MemTable::meta(qint64 id)
{
    // Id 0 means no record, and ids from before the last clearRecords fall below m_idBase: with
    // m_idBase 10 and three slots, only ids 10 to 12 have a Meta.
    const qint64 slot = id - m_idBase;
    if (id == 0 || slot < 0 || slot >= qint64(m_meta.size()))
        return nullptr;
    return &m_meta[size_t(slot)];
}

bool MemTable::alive(qint64 id) const
{
    // The const_cast lets the const check reuse meta's range test.
    const Meta *m = const_cast<MemTable *>(this)->meta(id);
    return m && m->alive;
}

QVariant *MemTable::valuesOf(qint64 id)
{
    // No range check: the caller must pass an id of the current storage. With a stride of 4, slot
    // 2 starts at value 8.
    return m_values.data() + size_t(id - m_idBase) * size_t(m_stride);
}

const QVariant *MemTable::valuesOf(qint64 id) const
{
    return m_values.data() + size_t(id - m_idBase) * size_t(m_stride);
}

qint64 MemTable::storeNewRecord(std::vector<QVariant> &values, qint64 order)
{
    // Storage doubles when full, starting at room for 64 records, so appending is amortised
    // constant time.
    if (m_values.capacity() == m_values.size())
        m_values.reserve(std::max<size_t>(m_values.size() * 2, size_t(m_stride) * 64));
    // The values are moved out, leaving the caller's vector with moved-from entries.
    for (QVariant &v : values)
        m_values.push_back(std::move(v));
    m_meta.push_back(Meta{order, true});
    // New records always take a new slot at the end; a deleted slot is only marked dead and is not
    // reused.
    return m_idBase + qint64(m_meta.size()) - 1;
}

const QVariant &MemTable::readValue(int field) const
{
    // Precedence: the row under filter or calculation, then the edit buffer, then the current
    // stored record, then null.
    if (m_evalValues)
        return m_evalValues[field];
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer[size_t(field)];
    if (alive(m_currentId))
        return valuesOf(m_currentId)[field];
    return NullValue;
}

QVariant MemTable::convert(int field, const QVariant &value) const
{
    const FieldDef &def = m_fields[size_t(field)];
    return convertValue(def.type, def.size, value, def.name);
}

void MemTable::writeValue(int field, const QVariant &value)
{
    const FieldDef &def = m_fields[size_t(field)];
    // Inside a calculation on a stored row only calculated fields may be written, straight into
    // that row, without the modified flag or a signal.
    if (m_evalValues && m_inCalc) {
        if (!def.calculated)
            throw MemTableError(MemTableError::Kind::ReadOnly,
                                QStringLiteral("Pole \"%1\" nie jest polem obliczanym.").arg(def.name),
                                def.name);
        m_evalValues[field] = convert(field, value);
        return;
    }
    if (!isEditing())
        throw MemTableError(MemTableError::Kind::NotEditing,
                            QStringLiteral("Tabela %1 nie jest w trybie edycji ani dopisywania.").arg(name()),
                            def.name);
    if (def.readOnly)
        throw MemTableError(MemTableError::Kind::ReadOnly,
                            QStringLiteral("Pole \"%1\" jest tylko do odczytu.").arg(def.name), def.name);
    // Conversion throws before the buffer changes, so a refused value leaves the old one in place.
    m_buffer[size_t(field)] = convert(field, value);
    m_modified = true;
    // The signal's QMetaMethod is looked up once; valueWritten is emitted only when something is
    // connected and controls are not disabled.
    static const QMetaMethod written = QMetaMethod::fromSignal(&MemTable::valueWritten);
    if (m_disableCount == 0 && hasListeners(written))
        Q_EMIT valueWritten(field);
}

void MemTable::requireActive() const
{
    if (!isActive())
        throw MemTableError(MemTableError::Kind::NotActive,
                            QStringLiteral("Tabela %1 nie jest otwarta.").arg(name()));
}

void MemTable::requireWritable() const
{
    requireActive();
    // A table flagged read-only refuses append, insert, edit, delete and appendFromQuery even
    // while open.
    if (m_readOnly)
        throw MemTableError(MemTableError::Kind::ReadOnly,
                            QStringLiteral("Tabela %1 jest tylko do odczytu.").arg(name()));
}

// --- indexes -------------------------------------------------------------------------------

void MemTable::prepareIndex(Index &index) const
{
    // Each key field takes the index's case and direction flags; the hash and the sorted list are
    // emptied, as the records are about to be cleared or added again.
    index.order.clear();
    for (int f : index.fields)
        index.order.push_back(SortKey{f, m_fields[size_t(f)].type, index.options.testFlag(CaseInsensitive),
                                      index.options.testFlag(Descending)});
    index.keys.clear();
    index.sorted.clear();
    index.sortedValid = false;
}

size_t MemTable::hashOf(const Index &index, const QVariant *values) const
{
    // Takes a whole row, indexed by field number, and combines its key fields' hashes in key
    // order; that is why lookups build a full-width probe row with only the key fields set.
    size_t h = 0x51ed270b;
    for (const SortKey &key : index.order)
        h = h * 1000003u ^ hashValue(key.type, values[key.field], key.caseInsensitive);
    return h;
}

bool MemTable::sameKey(const Index &index, const QVariant *a, const QVariant *b) const
{
    // Equality under the index's case rule, used to rule out hash collisions.
    for (const SortKey &key : index.order) {
        if (compareValues(key.type, a[key.field], b[key.field], key.caseInsensitive) != 0)
            return false;
    }
    return true;
}

void MemTable::indexAdd(Index &index, qint64 id)
{
    // The record's values must already be stored, since the hash is taken from them.
    index.keys.insert(hashOf(index, valuesOf(id)), id);
    index.sortedValid = false;
}

void MemTable::indexRemove(Index &index, qint64 id)
{
    // Must run before the stored values change, since the hash that finds the entry is recomputed
    // from them.
    index.keys.remove(hashOf(index, valuesOf(id)), id);
    index.sortedValid = false;
}

template <typename F> void MemTable::forEachIndex(F &&f)
{
    // The named indexes first, then the ad-hoc one if any.
    for (Index &index : m_indexes)
        f(index);
    if (m_adhocIndex)
        f(*m_adhocIndex);
}

MemTable::Index *MemTable::findIndexByFields(const std::vector<int> &fields, bool caseInsensitive)
{
    // The field list and the case flag must match; Descending is ignored, as a hash lookup does
    // not depend on direction.
    auto fits = [&](const Index &index) {
        return index.fields == fields && index.options.testFlag(CaseInsensitive) == caseInsensitive;
    };
    for (Index &index : m_indexes) {
        if (fits(index))
            return &index;
    }
    if (m_adhocIndex && fits(*m_adhocIndex))
        return m_adhocIndex.get();
    return nullptr;
}

MemTable::Index *MemTable::activeIndex()
{
    // m_activeIndex is a named index when 0 or more, the ad-hoc index when -2, and the natural
    // order (nullptr) when -1.
    if (m_activeIndex >= 0)
        return &m_indexes[size_t(m_activeIndex)];
    if (m_activeIndex == -2)
        return m_adhocIndex.get();
    return nullptr;
}

int MemTable::compareBy(const std::vector<SortKey> &keys, qint64 a, qint64 b) const
{
    const QVariant *va = valuesOf(a);
    const QVariant *vb = valuesOf(b);
    for (const SortKey &key : keys) {
        const int c = compareValues(key.type, va[key.field], vb[key.field], key.caseInsensitive);
        if (c != 0)
            return key.descending ? -c : c;
    }
    // Ties fall to the natural-order numbers, which storeBuffer keeps distinct, so two live
    // records never compare equal and a binary search finds exactly one id.
    const qint64 oa = m_meta[size_t(a - m_idBase)].order;
    const qint64 ob = m_meta[size_t(b - m_idBase)].order;
    return oa < ob ? -1 : (oa > ob ? 1 : 0);
}

int MemTable::compareIds(qint64 a, qint64 b) const
{
    // An empty key list means the natural order alone.
    static const std::vector<SortKey> natural;
    const Index *index = const_cast<MemTable *>(this)->activeIndex();
    return compareBy(index ? index->order : natural, a, b);
}

const std::vector<qint64> &MemTable::sortedIds(Index &index)
{
    // Rebuilt from every alive slot and sorted whenever an add or remove has invalidated it; until
    // then repeated views reuse it.
    if (!index.sortedValid) {
        index.sorted.clear();
        index.sorted.reserve(size_t(m_aliveCount));
        for (size_t slot = 0; slot < m_meta.size(); ++slot) {
            if (m_meta[slot].alive)
                index.sorted.push_back(m_idBase + qint64(slot));
        }
        std::sort(index.sorted.begin(), index.sorted.end(), // ties fall to natural order: a total order
                  [&](qint64 a, qint64 b) { return compareBy(index.order, a, b) < 0; });
        index.sortedValid = true;
    }
    return index.sorted;
}

// --- the visible rows ----------------------------------------------------------------------

bool MemTable::isVisible(qint64 id)
{
    // Three tests in turn: alive, matching the master's key (compared case-sensitively), and
    // accepted by the filter.
    if (!alive(id))
        return false;
    const QVariant *values = valuesOf(id);
    if (m_master && m_masterActive) {
        // With the link active and the master without a current row, no record is visible.
        if (!m_masterHasRow)
            return false;
        for (size_t i = 0; i < m_detailFields.size(); ++i) {
            const int f = m_detailFields[i];
            if (compareValues(m_fields[size_t(f)].type, values[f], m_masterKey[i], false) != 0)
                return false;
        }
    }
    if (m_filtered && m_filter) {
        // readValue inside the predicate reads the candidate row through m_evalValues; Restore
        // puts back the previous pointer even if the predicate throws, so an evaluation already
        // running stays intact.
        struct Restore
        {
            MemTable *t;
            QVariant *saved;
            ~Restore() { t->m_evalValues = saved; }
        } restore{this, m_evalValues};
        m_evalValues = valuesOf(id);
        return m_filter(*this);
    }
    return true;
}

void MemTable::ensureView()
{
    if (m_viewValid)
        return;
    // The view is built one of four ways: empty for a linked table whose master has no row, from
    // the hash bucket of an index on the link fields, by walking the active order's sorted list,
    // or from the slots in storage order.
    m_view.clear();
    if (isActive()) {
        const bool linked = m_master && m_masterActive;
        Index *linkIndex = linked ? findIndexByFields(m_detailFields, false) : nullptr;
        Index *order = activeIndex();
        if (linked && !m_masterHasRow) {
            // nothing visible
        } else if (linkIndex) {
            // A full-width probe row holding the master key at the detail fields' places, so
            // hashOf reads it like a stored row.
            std::vector<QVariant> probe(m_fields.size());
            for (size_t i = 0; i < m_detailFields.size(); ++i)
                probe[size_t(m_detailFields[i])] = m_masterKey[i];
            const size_t h = hashOf(*linkIndex, probe.data());
            // A bucket may hold other keys that share the hash; isVisible's key comparison drops
            // them, and the survivors are sorted into the current order.
            for (auto it = linkIndex->keys.constFind(h); it != linkIndex->keys.cend() && it.key() == h;
                 ++it) {
                if (isVisible(it.value()))
                    m_view.push_back(it.value());
            }
            std::sort(m_view.begin(), m_view.end(),
                      [this](qint64 a, qint64 b) { return compareIds(a, b) < 0; });
        } else if (order) {
            const std::vector<qint64> &sorted = sortedIds(*order);
            m_view.reserve(sorted.size());
            for (qint64 id : sorted) {
                if (isVisible(id))
                    m_view.push_back(id);
            }
        } else {
            m_view.reserve(size_t(m_aliveCount));
            for (size_t slot = 0; slot < m_meta.size(); ++slot) {
                if (isVisible(m_idBase + qint64(slot)))
                    m_view.push_back(m_idBase + qint64(slot));
            }
            // Slots follow the natural order until an insert before another record gives a new
            // record an order number between older ones.
            if (!m_naturalSorted)
                std::sort(m_view.begin(), m_view.end(),
                          [this](qint64 a, qint64 b) { return compareIds(a, b) < 0; });
        }
    }
    m_viewValid = true;
    // Keep the current record when it is still visible, else the row at its old place.
    int pos = m_currentId ? positionOf(m_currentId) : -1;
    if (pos < 0 && !m_view.empty()) {
        pos = std::clamp(m_currentPos, 0, int(m_view.size()) - 1);
        if (m_state != State::Insert)
            m_currentId = m_view[size_t(pos)];
    }
    if (m_view.empty() && m_state != State::Insert)
        m_currentId = 0;
    m_currentPos = pos;
    if (m_view.empty())
        m_eof = m_bof = true;
}

void MemTable::invalidateView()
{
    m_viewValid = false;
}

int MemTable::positionOf(qint64 id)
{
    // Does not rebuild a stale view; dead, hidden or unplaced ids give -1.
    if (!alive(id) || !m_viewValid)
        return -1;
    // Binary search in the current order, which holds because the view is always sorted by
    // compareIds.
    auto it = std::lower_bound(m_view.begin(), m_view.end(), id,
                               [&](qint64 a, qint64 b) { return compareIds(a, b) < 0; });
    if (it != m_view.end() && *it == id)
        return int(it - m_view.begin());
    return -1;
}

int MemTable::currentPosition()
{
    ensureView();
    // While inserting, the position is where the new row shows.
    if (m_state == State::Insert || m_currentId == 0)
        return m_state == State::Insert ? insertPosition() : -1;
    // m_currentPos is trusted only while the view still holds the current id there; otherwise the
    // id is searched for.
    if (m_currentPos < 0 || m_currentPos >= int(m_view.size()) ||
        m_view[size_t(m_currentPos)] != m_currentId) {
        const int pos = positionOf(m_currentId);
        if (pos < 0 && !m_view.empty())
            setCurrent(m_currentPos); // the record is no longer visible: the row at its place
        else
            m_currentPos = pos;
    }
    return m_currentPos;
}

int MemTable::insertPosition()
{
    ensureView();
    if (m_state != State::Insert)
        return -1;
    // Append puts the new row after the last one; insert puts it at the record it goes before, or
    // at the end when that record is not visible.
    if (m_insertBeforeId == 0)
        return int(m_view.size());
    const int pos = positionOf(m_insertBeforeId);
    return pos < 0 ? int(m_view.size()) : pos;
}

void MemTable::setCurrent(int position)
{
    ensureView();
    if (m_view.empty()) {
        m_currentId = 0;
        m_currentPos = -1;
        m_eof = m_bof = true;
        return;
    }
    // Clamped into the view: -1 with three rows gives 0, 10 gives 2. Eof and bof are changed only
    // on an empty view, and nothing is notified.
    position = std::clamp(position, 0, int(m_view.size()) - 1);
    m_currentId = m_view[size_t(position)];
    m_currentPos = position;
}

bool MemTable::hasListeners(const QMetaMethod &signal) const
{
    return isSignalConnected(signal);
}

void MemTable::emitRow(RowSignal kind, int row)
{
    // While controls are disabled, any row signal collapses into one pending reset sent by
    // enableControls.
    if (m_disableCount > 0) {
        m_pendingReset = true;
        return;
    }
    switch (kind) {
    case RowSignal::Inserted:
        Q_EMIT rowInserted(row);
        break;
    case RowSignal::Removed:
        Q_EMIT rowRemoved(row);
        break;
    case RowSignal::Changed:
        Q_EMIT rowChanged(row);
        break;
    }
}

void MemTable::notifyReset()
{
    if (m_disableCount > 0)
        m_pendingReset = true;
    else
        Q_EMIT reset();
}

void MemTable::notifyCurrent()
{
    if (m_disableCount > 0) {
        m_pendingReset = true;
        return;
    }
    static const QMetaMethod signal = QMetaMethod::fromSignal(&MemTable::currentChanged);
    // The position is computed only when someone listens, since currentPosition may rebuild the
    // view.
    if (hasListeners(signal))
        Q_EMIT currentChanged(currentPosition());
}

void MemTable::notifyDetails()
{
    if (m_details.empty())
        return;
    // While disabled, the detail refresh waits for enableControls.
    if (m_disableCount > 0) {
        m_pendingScroll = true;
        return;
    }
    // The loop runs over a copy, so a detail that links or unlinks during its refresh does not
    // disturb it.
    const auto details = m_details;
    for (MemTable *detail : details)
        detail->refreshFromMaster(false);
}

void MemTable::scrolled()
{
    // The common end of every cursor move: the afterScroll hook, currentChanged, then each detail
    // reading the master's new key.
    if (m_hooks.afterScroll)
        m_hooks.afterScroll(*this);
    notifyCurrent();
    notifyDetails();
}

void MemTable::restartAtFirst()
{
    // Used when the set of visible records changes (filter, link, order): the cursor goes back to
    // the first row.
    invalidateView();
    notifyReset();
    setCurrent(0);
    m_bof = true;
    m_eof = m_view.empty();
    scrolled();
}

// --- life ----------------------------------------------------------------------------------

void MemTable::open()
{
    // Opening twice is a no-op; an open table always starts with no records, which afterOpen may
    // fill.
    if (isActive())
        return;
    if (m_fields.empty())
        throw MemTableError(MemTableError::Kind::Definition,
                            QStringLiteral("Tabela %1 nie ma zdefiniowanych pól.").arg(name()));
    // The stride is fixed here, which is why addField refuses changes while open.
    m_stride = int(m_fields.size());
    forEachIndex([this](Index &index) { prepareIndex(index); });
    m_state = State::Browse;
    clearRecords();
    Q_EMIT stateChanged(m_state);
    // A detail reads its master's key before its first view, so that view is already limited to
    // the master's row.
    if (m_master && m_masterActive)
        refreshKeyFromMaster();
    invalidateView();
    notifyReset();
    if (m_hooks.afterOpen)
        m_hooks.afterOpen(*this);
    setCurrent(0);
    scrolled();
}

void MemTable::close()
{
    if (!isActive())
        return;
    // Discards any edit without the post or cancel hooks.
    m_buffer.clear();
    m_modified = false;
    m_state = State::Inactive;
    clearRecords();
    Q_EMIT stateChanged(m_state);
    notifyReset();
    // Details then see a master without a row and show nothing.
    notifyDetails();
}

void MemTable::clearRecords()
{
    // Moves m_idBase past every id handed out, so old bookmarks and stored ids fail alive(): with
    // base 0 and five slots used, the next record gets id 5.
    m_idBase += qint64(m_meta.size());
    m_values.clear();
    // Memory is released, not only emptied.
    m_values.shrink_to_fit();
    m_meta.clear();
    m_meta.shrink_to_fit();
    forEachIndex([](Index &index) {
        index.keys.clear();
        index.sorted.clear();
        index.sortedValid = false;
    });
    m_aliveCount = 0;
    m_lastOrder = 0;
    // An empty table is trivially in natural order again.
    m_naturalSorted = true;
    m_view.clear();
    m_viewValid = false;
    m_currentId = 0;
    m_currentPos = -1;
    m_eof = m_bof = true;
}

void MemTable::emptyTable()
{
    requireActive();
    // The table stays open; an edit is dropped without hooks, and stateChanged is sent only when
    // one was running.
    const bool wasEditing = isEditing();
    m_buffer.clear();
    m_modified = false;
    m_state = State::Browse;
    clearRecords();
    if (wasEditing)
        Q_EMIT stateChanged(m_state);
    notifyReset();
    notifyCurrent();
    notifyDetails();
}

// --- cursor --------------------------------------------------------------------------------

int MemTable::recordCount()
{
    if (!isActive())
        return 0;
    // Counts visible rows only, after filter and link.
    ensureView();
    return int(m_view.size());
}

void MemTable::first()
{
    requireActive();
    // Moving the cursor commits a modified edit or drops an unmodified one; a failing post stops
    // the move.
    checkBrowseMode();
    setCurrent(0);
    m_bof = true;
    m_eof = m_view.empty();
    scrolled();
}

void MemTable::last()
{
    requireActive();
    checkBrowseMode();
    ensureView();
    setCurrent(int(m_view.size()) - 1);
    m_eof = true;
    // Bof is also true on an empty table.
    m_bof = m_view.empty();
    scrolled();
}

void MemTable::next()
{
    moveBy(1);
}

void MemTable::prior()
{
    moveBy(-1);
}

int MemTable::moveBy(int distance)
{
    requireActive();
    checkBrowseMode();
    const int pos = currentPosition();
    const int size = int(m_view.size());
    // Without a current row, or asked to move 0, nothing moves and 0 is returned.
    if (pos < 0 || distance == 0) {
        if (size == 0)
            m_eof = m_bof = true;
        return 0;
    }
    // Returns the rows actually moved: at position 8 of 10 rows, moveBy(5) goes to 9, sets eof and
    // returns 1; at the last row next() sets eof, returns 0 and skips scrolled.
    const int target = std::clamp(pos + distance, 0, size - 1);
    if (distance > 0) {
        m_bof = false;
        m_eof = pos + distance > size - 1;
    } else {
        m_eof = false;
        m_bof = pos + distance < 0;
    }
    if (target == pos)
        return 0;
    setCurrent(target);
    scrolled();
    return target - pos;
}

bool MemTable::eof()
{
    if (!isActive())
        return true;
    ensureView();
    // An empty view counts as both eof and bof whatever the flags say.
    return m_eof || m_view.empty();
}

bool MemTable::bof()
{
    if (!isActive())
        return true;
    ensureView();
    return m_bof || m_view.empty();
}

int MemTable::recNo()
{
    if (!isActive())
        return 0;
    // 1-based; with no current row currentPosition is -1, so this gives 0.
    return currentPosition() + 1;
}

void MemTable::setRecNo(int recNo)
{
    requireActive();
    checkBrowseMode();
    ensureView();
    if (m_view.empty())
        return;
    // Out-of-range numbers are clamped by setCurrent, so 0 or 1000 still lands on a row.
    setCurrent(recNo - 1);
    m_eof = m_bof = false;
    scrolled();
}

MemTable::Bookmark MemTable::bookmark() const
{
    // The record being inserted has no id yet, so its bookmark is 0, which no record has.
    return m_state == State::Insert ? 0 : m_currentId;
}

bool MemTable::bookmarkValid(Bookmark bookmark) const
{
    // A bookmark dies with its record and with every clearRecords.
    return alive(bookmark);
}

bool MemTable::gotoBookmark(Bookmark bookmark)
{
    requireActive();
    if (!bookmarkValid(bookmark))
        return false;
    checkBrowseMode();
    ensureView();
    // A record alive but hidden by the filter or link cannot be reached: false.
    const int pos = positionOf(bookmark);
    if (pos < 0)
        return false;
    setCurrent(pos);
    m_eof = m_bof = false;
    scrolled();
    return true;
}

// --- changes -------------------------------------------------------------------------------

void MemTable::checkBrowseMode()
{
    if (!isEditing())
        return;
    // Navigation and order changes end an edit this way, so a modified row is never left silently.
    if (m_modified)
        post();
    else
        cancel();
}

void MemTable::beginNewRecord(bool appendAtEnd)
{
    requireWritable();
    checkBrowseMode();
    // beforeInsert may throw to prevent the insert before anything changes.
    if (m_hooks.beforeInsert)
        m_hooks.beforeInsert(*this);
    // Remembered so cancel can return the cursor to where the insert began.
    m_idBeforeInsert = m_currentId;
    m_insertBeforeId = appendAtEnd ? 0 : m_currentId;
    m_buffer.assign(m_fields.size(), QVariant());
    if (m_master && m_masterActive && m_masterHasRow) {
        // A linked detail's new row starts with the master's key, so it belongs to the master's
        // current row.
        for (size_t i = 0; i < m_detailFields.size(); ++i)
            m_buffer[size_t(m_detailFields[i])] = m_masterKey[i];
    }
    m_state = State::Insert;
    try {
        if (m_hooks.onNewRecord)
            m_hooks.onNewRecord(*this);
    } catch (...) {
        // A throwing onNewRecord leaves the table browsing with no buffer.
        m_state = State::Browse;
        m_buffer.clear();
        throw;
    }
    // Cleared after onNewRecord, so defaults it wrote do not count as changes: a row holding only
    // defaults is cancelled, not posted, when the cursor moves.
    m_modified = false;
    m_eof = m_bof = false;
    Q_EMIT stateChanged(m_state);
    if (m_hooks.afterInsert)
        m_hooks.afterInsert(*this);
    scrolled();
}

void MemTable::append()
{
    beginNewRecord(true);
}

void MemTable::insert()
{
    beginNewRecord(false);
}

void MemTable::edit()
{
    requireWritable();
    if (isEditing())
        return;
    ensureView();
    // Editing an empty view starts an insert instead.
    if (m_view.empty()) {
        insert();
        return;
    }
    if (!alive(m_currentId))
        throw MemTableError(MemTableError::Kind::EmptyTable,
                            QStringLiteral("Brak bieżącego wiersza w tabeli %1.").arg(name()));
    if (m_hooks.beforeEdit)
        m_hooks.beforeEdit(*this);
    const QVariant *values = valuesOf(m_currentId);
    // The edit works on a copy; the stored row changes only when storeBuffer posts.
    m_buffer.assign(values, values + m_stride);
    m_state = State::Edit;
    m_modified = false;
    Q_EMIT stateChanged(m_state);
    if (m_hooks.afterEdit)
        m_hooks.afterEdit(*this);
}

bool MemTable::duplicates(const Index &index) const
{
    // Only Unique indexes can refuse a key.
    if (!index.options.testFlag(Unique))
        return false;
    // In Edit the record's own entry is excluded and its unchanged key accepted; in Insert self is
    // 0, which no record has, so every match counts.
    const qint64 self = m_state == State::Edit ? m_currentId : 0;
    const QVariant *old = self ? valuesOf(self) : nullptr;
    if (old && sameKey(index, old, m_buffer.data()))
        return false; // its own key, unchanged
    const size_t h = hashOf(index, m_buffer.data());
    // Same-hash entries are compared on the full key, so a collision is not taken for a duplicate.
    for (auto it = index.keys.constFind(h); it != index.keys.cend() && it.key() == h; ++it) {
        if (it.value() != self && sameKey(index, valuesOf(it.value()), m_buffer.data()))
            return true;
    }
    return false;
}

void MemTable::checkUnique()
{
    // Only the named indexes are checked; the ad-hoc one has no Unique option.
    for (const Index &index : m_indexes) {
        if (duplicates(index))
            throw MemTableError(MemTableError::Kind::DuplicateKey, DuplicateKeyMessage, index.name);
    }
}

bool MemTable::wouldDuplicate() const
{
    // Asks the same question as checkUnique without throwing.
    if (m_state != State::Edit && m_state != State::Insert)
        return false;
    for (const Index &index : m_indexes) {
        if (duplicates(index))
            return true;
    }
    return false;
}

void MemTable::post()
{
    if (!isEditing())
        return;
    if (m_hooks.beforePost)
        m_hooks.beforePost(*this);
    if (!isEditing()) // the hook may have cancelled
        return;
    // Required fields are checked after beforePost, so the hook may still fill them.
    for (size_t f = 0; f < m_fields.size(); ++f) {
        if (m_fields[f].required && !m_buffer[f].isValid())
            throw MemTableError(MemTableError::Kind::RequiredField,
                                QStringLiteral("Pole \"%1\" musi mieć wartość.").arg(m_fields[f].name),
                                m_fields[f].name);
    }
    if (m_hooks.onCalcFields) {
        m_inCalc = true;
        struct Reset
        {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{m_inCalc};
        // m_inCalc stays set only for the hook; Reset clears it even when the hook throws.
        m_hooks.onCalcFields(*this);
    }
    for (int attempt = 0;; ++attempt) {
        try {
            checkUnique();
            break;
        } catch (const MemTableError &error) {
            // Only uniqueness errors reach onPostError: Retry checks again (the hook may have
            // changed the buffer), Abort throws OperationAborted, and Fail or no hook rethrows;
            // after 100000 attempts the hook is no longer asked.
            const PostErrorAction action = m_hooks.onPostError && attempt < 100000
                                               ? m_hooks.onPostError(*this, error)
                                               : PostErrorAction::Fail;
            if (action == PostErrorAction::Retry)
                continue;
            if (action == PostErrorAction::Abort)
                throw OperationAborted();
            throw;
        }
    }
    storeBuffer();
    if (m_hooks.afterPost)
        m_hooks.afterPost(*this);
    notifyDetails();
}

void MemTable::renumberOrder()
{
    std::vector<Meta *> live;
    live.reserve(m_meta.size());
    for (Meta &m : m_meta) {
        if (m.alive)
            live.push_back(&m);
    }
    // Live records keep their natural order but get evenly spaced numbers, m_orderStep apart:
    // numbers 1, 2 and 5 become one, two and three steps.
    std::sort(live.begin(), live.end(), [](const Meta *a, const Meta *b) { return a->order < b->order; });
    m_lastOrder = 0;
    for (Meta *m : live) {
        m_lastOrder += m_orderStep;
        m->order = m_lastOrder;
    }
}

void MemTable::storeBuffer()
{
    const bool wasInsert = m_state == State::Insert;
    // The buffer is moved into the store, not copied; state is Browse before any signal, so
    // receivers see the record as posted.
    std::vector<QVariant> values = std::move(m_buffer);
    m_buffer.clear();
    m_state = State::Browse;
    m_modified = false;
    m_eof = m_bof = false;
    // A grid keeps the new row until it learns where the record goes (rowInserted or reset).
    const bool placing = wasInsert && m_viewValid;
    m_placingInsert = placing;
    Q_EMIT stateChanged(m_state);
    m_placingInsert = false;

    if (wasInsert) {
        qint64 order = 0;
        if (alive(m_insertBeforeId)) {
            auto predecessorOrder = [&] {
                const qint64 limit = meta(m_insertBeforeId)->order;
                qint64 best = 0;
                for (const Meta &m : m_meta) {
                    if (m.alive && m.order < limit && m.order > best)
                        best = m.order;
                }
                return best;
            };
            // The new record takes the number midway between the record it goes before and that
            // record's predecessor in natural order: with 2048 and 3072 it gets 2560; without a
            // predecessor the low end is 0.
            qint64 low = predecessorOrder();
            // A gap below 2 leaves no whole number between, as between 5 and 6, so all numbers are
            // respread first.
            if (meta(m_insertBeforeId)->order - low < 2) {
                renumberOrder();
                low = predecessorOrder();
            }
            order = low + (meta(m_insertBeforeId)->order - low) / 2;
            m_naturalSorted = false; // storage order and natural order now differ
        } else {
            m_lastOrder += m_orderStep;
            order = m_lastOrder;
        }
        const qint64 id = storeNewRecord(values, order);
        forEachIndex([&](Index &index) { indexAdd(index, id); });
        ++m_aliveCount;
        m_currentId = id;
        // A receiver of stateChanged may have invalidated the view; a grid still waiting for the
        // new row then gets a reset.
        if (!m_viewValid) {
            if (placing)
                notifyReset();
            return;
        }
        // A new record hidden by the filter or link cannot be placed, so the view is rebuilt.
        if (!isVisible(id)) {
            invalidateView();
            notifyReset();
            return;
        }
        // Where the new record falls in the current order; compareIds never ties between two
        // records.
        auto it = std::upper_bound(m_view.begin(), m_view.end(), id,
                                   [&](qint64 a, qint64 b) { return compareIds(a, b) < 0; });
        const int pos = int(it - m_view.begin());
        if (it != m_view.end() && m_view.size() > size_t(InsertShiftLimit)) {
            invalidateView();
            notifyReset();
            return;
        }
        m_view.insert(it, id);
        m_currentPos = pos;
        emitRow(RowSignal::Inserted, pos);
        return;
    }

    const qint64 id = m_currentId;
    QVariant *stored = valuesOf(id);
    // Only the indexes whose key changed are touched, so their order stays cached.
    std::vector<Index *> changed;
    forEachIndex([&](Index &index) {
        // An index is refreshed when its key changed or when it ignores case; the others keep
        // their cached order.
        if (!sameKey(index, stored, values.data()) || index.options.testFlag(CaseInsensitive))
            changed.push_back(&index);
    });
    const Index *order = activeIndex();
    // The visible order moves only when the active index's key really differs.
    const bool orderChanged = std::find(changed.begin(), changed.end(), order) != changed.end() &&
                              !sameKey(*order, stored, values.data());
    // Taken before the stored values change, since the binary search needs the view's order to
    // match them.
    const int oldPos = m_viewValid ? currentPosition() : -1;
    for (Index *index : changed)
        indexRemove(*index, id);
    for (int f = 0; f < m_stride; ++f)
        stored[f] = std::move(values[size_t(f)]);
    for (Index *index : changed)
        indexAdd(*index, id);
    if (!m_viewValid)
        return;
    const bool visible = isVisible(id);
    // Still visible at the same place: just repaint the row.
    if (oldPos >= 0 && visible && !orderChanged) {
        emitRow(RowSignal::Changed, oldPos);
        return;
    }
    // Now hidden by the filter or link: the row leaves the view, and the cursor takes the row now
    // at its place, with eof set when it was the last.
    if (oldPos >= 0 && !visible) {
        m_view.erase(m_view.begin() + oldPos);
        emitRow(RowSignal::Removed, oldPos);
        setCurrent(oldPos);
        if (oldPos >= int(m_view.size()))
            m_eof = true;
        notifyCurrent();
        return;
    }
    // Moved within the order, or newly visible: rebuild, with the old position as the fallback for
    // the cursor.
    m_currentPos = oldPos;
    invalidateView();
    notifyReset();
}

void MemTable::cancel()
{
    if (!isEditing())
        return;
    // beforeCancel may throw to keep the edit, as nothing has changed yet.
    if (m_hooks.beforeCancel)
        m_hooks.beforeCancel(*this);
    const bool wasInsert = m_state == State::Insert;
    m_buffer.clear();
    m_modified = false;
    m_state = State::Browse;
    Q_EMIT stateChanged(m_state);
    // A cancelled insert returns the cursor to the record it began from.
    if (wasInsert)
        m_currentId = m_idBeforeInsert;
    if (m_hooks.afterCancel)
        m_hooks.afterCancel(*this);
    if (wasInsert) {
        scrolled();
    } else {
        // After an edit the stored row was never touched; it is repainted, and details refresh
        // because their key may have been read from the master's buffer.
        if (m_viewValid && currentPosition() >= 0)
            emitRow(RowSignal::Changed, currentPosition());
        notifyDetails();
    }
}

void MemTable::deleteRecord()
{
    requireWritable();
    // Deleting the row being inserted only cancels it.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    ensureView();
    const int pos = currentPosition();
    if (pos < 0)
        throw MemTableError(MemTableError::Kind::EmptyTable,
                            QStringLiteral("Nie można usunąć wiersza: tabela %1 jest pusta.").arg(name()));
    // beforeDelete may throw to keep the record.
    if (m_hooks.beforeDelete)
        m_hooks.beforeDelete(*this);
    // A running edit is dropped without the cancel hooks.
    if (m_state == State::Edit) {
        m_buffer.clear();
        m_modified = false;
        m_state = State::Browse;
        Q_EMIT stateChanged(m_state);
    }
    const qint64 id = m_currentId;
    forEachIndex([&](Index &index) { indexRemove(index, id); });
    // The slot is marked dead and its values cleared, freeing their memory; indexes lose it first
    // while its values can still be hashed.
    meta(id)->alive = false;
    QVariant *values = valuesOf(id);
    for (int f = 0; f < m_stride; ++f)
        values[f] = QVariant();
    --m_aliveCount;
    m_view.erase(m_view.begin() + pos);
    emitRow(RowSignal::Removed, pos);
    // The cursor takes the row that followed; deleting the last row selects the new last row and
    // sets eof.
    const bool wasLast = pos >= int(m_view.size());
    setCurrent(pos);
    m_bof = pos == 0;
    m_eof = wasLast;
    if (m_hooks.afterDelete)
        m_hooks.afterDelete(*this);
    scrolled();
}

// --- order, search, filter -----------------------------------------------------------------

void MemTable::setIndexFieldNames(const QString &fields)
{
    // Resolved before checkBrowseMode, so an unknown name throws before any edit is posted.
    const std::vector<int> resolved = resolveFields(fields);
    checkBrowseMode();
    if (resolved.empty()) {
        m_activeIndex = -1;
    } else {
        m_activeIndex = -2;
        for (size_t i = 0; i < m_indexes.size(); ++i) {
            // An index that orders differently (descending, case-insensitive) is not a plain order.
            if (m_indexes[i].fields == resolved && !(m_indexes[i].options & ~IndexOptions(Unique))) {
                m_activeIndex = int(i);
                break;
            }
        }
        // Any other field list, or a named index with Descending or CaseInsensitive, gets an
        // ascending case-sensitive ad-hoc index filled from every alive record; one already on
        // these fields is reused, as with "Nazwa;Kod" set twice.
        if (m_activeIndex == -2 && !(m_adhocIndex && m_adhocIndex->fields == resolved)) {
            m_adhocIndex = std::make_unique<Index>();
            m_adhocIndex->fields = resolved;
            prepareIndex(*m_adhocIndex);
            for (size_t slot = 0; slot < m_meta.size(); ++slot) {
                if (m_meta[slot].alive)
                    indexAdd(*m_adhocIndex, m_idBase + qint64(slot));
            }
        }
    }
    invalidateView();
    notifyReset();
    notifyCurrent();
}

QString MemTable::indexFieldNames() const
{
    // Also names the ad-hoc index's fields, joined by ';'; empty in natural order.
    const Index *index = const_cast<MemTable *>(this)->activeIndex();
    QStringList names;
    if (index) {
        for (int f : index->fields)
            names << m_fields[size_t(f)].name;
    }
    return names.join(QLatin1Char(';'));
}

void MemTable::setIndexName(const QString &indexName)
{
    checkBrowseMode();
    if (indexName.isEmpty()) {
        m_activeIndex = -1;
    } else {
        int found = -1;
        for (size_t i = 0; i < m_indexes.size(); ++i) {
            // Names match ignoring case, and the last match wins.
            if (m_indexes[i].name.compare(indexName, Qt::CaseInsensitive) == 0)
                found = int(i);
        }
        if (found < 0)
            throw MemTableError(MemTableError::Kind::Definition,
                                QStringLiteral("Tabela %1 nie ma indeksu \"%2\".").arg(name(), indexName),
                                indexName);
        m_activeIndex = found;
    }
    invalidateView();
    notifyReset();
    notifyCurrent();
}

QString MemTable::indexName() const
{
    // Only a named index has a name; the ad-hoc order gives an empty string.
    return m_activeIndex >= 0 ? m_indexes[size_t(m_activeIndex)].name : QString();
}

qint64 MemTable::findRecord(const std::vector<int> &fields, const QVariantList &values, LocateOptions options)
{
    if (fields.size() != size_t(values.size()))
        throw MemTableError(MemTableError::Kind::Definition,
                            QStringLiteral("Liczba wartości nie odpowiada liczbie pól wyszukiwania."));
    const bool ci = options.testFlag(LocateCaseInsensitive);
    const bool partial = options.testFlag(LocatePartialKey);
    std::vector<QVariant> wanted(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        // Search values get the fields' stored forms, and one a field cannot hold matches no
        // record.
        try {
            wanted[i] = convert(fields[i], values[qsizetype(i)]);
        } catch (const MemTableError &) {
            return 0; // a value the field cannot hold matches nothing
        }
        // A partial text key keeps its full text, so a prefix longer than the field's size matches
        // nothing instead of its first size characters.
        if (partial && isTextType(m_fields[size_t(fields[i])].type) && values[qsizetype(i)].isValid())
            wanted[i] = values[qsizetype(i)].toString(); // untruncated prefix
    }
    auto matches = [&](qint64 id) {
        const QVariant *values = valuesOf(id);
        for (size_t i = 0; i < fields.size(); ++i) {
            const int f = fields[i];
            const FieldType type = m_fields[size_t(f)].type;
            const QVariant &have = values[f];
            // Text fields match by prefix under a partial key; every other field must compare
            // equal.
            if (partial && isTextType(type) && wanted[i].isValid()) {
                if (!have.isValid() ||
                    !ref<QString>(have).startsWith(ref<QString>(wanted[i]),
                                                   ci ? Qt::CaseInsensitive : Qt::CaseSensitive))
                    return false;
            } else if (compareValues(type, have, wanted[i], ci) != 0) {
                return false;
            }
        }
        return true;
    };

    // A case-sensitive search may use a case-insensitive index, whose bucket holds every case
    // variant of the key, as matches() checks the case afterwards; a partial key cannot use a
    // hash.
    Index *index = partial ? nullptr : findIndexByFields(fields, ci);
    if (!index && !partial && !ci)
        index = findIndexByFields(fields, true); // a superset; candidates are checked below
    if (index) {
        std::vector<QVariant> probe(m_fields.size());
        for (size_t i = 0; i < fields.size(); ++i)
            probe[size_t(fields[i])] = wanted[i];
        const size_t h = hashOf(*index, probe.data());
        qint64 best = 0;
        for (auto it = index->keys.constFind(h); it != index->keys.cend() && it.key() == h; ++it) {
            if (!matches(it.value()) || !isVisible(it.value()))
                continue;
            // Of the visible matches in the bucket, the one first in the current order is taken,
            // the same record the scan of the view below finds.
            if (best == 0 || compareIds(it.value(), best) < 0)
                best = it.value();
        }
        return best;
    }
    ensureView();
    for (qint64 id : m_view) {
        if (matches(id))
            return id;
    }
    return 0;
}

bool MemTable::locate(const QString &fields, const QVariantList &values, LocateOptions options)
{
    requireActive();
    const std::vector<int> resolved = resolveFields(fields);
    checkBrowseMode();
    const qint64 id = findRecord(resolved, values, options);
    if (id == 0)
        return false;
    m_currentId = id;
    // -1 makes currentPosition search for the found record's place.
    m_currentPos = -1;
    m_eof = m_bof = false;
    scrolled();
    return true;
}

bool MemTable::findKey(const QVariantList &values)
{
    requireActive();
    const Index *index = activeIndex();
    if (!index)
        throw MemTableError(MemTableError::Kind::Definition,
                            QStringLiteral("Tabela %1 nie ma aktywnego indeksu.").arg(name()));
    if (values.size() > qsizetype(index->fields.size()) || values.isEmpty())
        throw MemTableError(MemTableError::Kind::Definition,
                            QStringLiteral("Liczba wartości nie odpowiada liczbie pól indeksu."));
    // Only the active index's leading fields are used: with an index on A;B, one value searches A
    // alone.
    std::vector<int> fields(index->fields.begin(), index->fields.begin() + values.size());
    checkBrowseMode();
    // The case rule follows the index; its direction does not matter to a search.
    const qint64 id = findRecord(
        fields, values, index->options.testFlag(CaseInsensitive) ? LocateCaseInsensitive : LocateOptions());
    if (id == 0)
        return false;
    m_currentId = id;
    m_currentPos = -1;
    m_eof = m_bof = false;
    scrolled();
    return true;
}

QVariant MemTable::lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultField)
{
    requireActive();
    const int result = fieldByName(resultField).index();
    // Searches exactly, case-sensitively, without moving the cursor; null when nothing matches,
    // else the raw stored value.
    const qint64 id = findRecord(resolveFields(keyFields), keyValues, {});
    return id == 0 ? QVariant() : valuesOf(id)[result];
}

void MemTable::setFilter(Predicate predicate)
{
    m_filter = std::move(predicate);
    // An empty function leaves the table unfiltered.
    m_filtered = bool(m_filter);
    // On a closed table the filter only waits for the next open.
    if (!isActive()) {
        invalidateView();
        return;
    }
    checkBrowseMode();
    restartAtFirst();
}

void MemTable::setFilterValues(const QString &fields, const QVariantList &values)
{
    const std::vector<int> resolved = resolveFields(fields);
    if (resolved.size() != size_t(values.size()))
        throw MemTableError(MemTableError::Kind::Definition,
                            QStringLiteral("Liczba wartości nie odpowiada liczbie pól filtru."));
    std::vector<QVariant> wanted;
    // Values are converted now, so one a field cannot hold throws here, not inside the filter.
    for (size_t i = 0; i < resolved.size(); ++i)
        wanted.push_back(convert(resolved[i], values[qsizetype(i)]));
    setFilter([resolved, wanted](MemTable &table) {
        for (size_t i = 0; i < resolved.size(); ++i) {
            const int f = resolved[i];
            // readValue reads the row under test while isVisible runs the filter; matching is
            // exact and case-sensitive, and null matches only null.
            if (compareValues(table.m_fields[size_t(f)].type, table.readValue(f), wanted[i], false) != 0)
                return false;
        }
        return true;
    });
}

void MemTable::setFiltered(bool filtered)
{
    // Filtering cannot be turned on without a predicate.
    filtered = filtered && bool(m_filter);
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    if (!isActive()) {
        invalidateView();
        return;
    }
    checkBrowseMode();
    restartAtFirst();
}

void MemTable::clearFilter()
{
    setFilter({});
}

// --- master-detail -------------------------------------------------------------------------

void MemTable::setMasterLink(MemTable *master, const QString &masterFields, const QString &detailFields)
{
    if (!master || master == this)
        throw MemTableError(MemTableError::Kind::Definition, QStringLiteral("Niepoprawne powiązanie tabel."));
    const std::vector<int> mf = master->resolveFields(masterFields);
    // Without detail fields, the detail fields have the master's field names.
    const std::vector<int> df = resolveFields(detailFields.isEmpty() ? masterFields : detailFields);
    if (mf.size() != df.size() || mf.empty())
        throw MemTableError(MemTableError::Kind::Definition,
                            QStringLiteral("Liczba pól powiązania tabel %1 i %2 nie zgadza się.")
                                .arg(master->name(), name()));
    // A table follows one master at a time: the old master forgets it first.
    if (m_master)
        std::erase(m_master->m_details, this);
    m_master = master;
    m_masterFields = mf;
    m_detailFields = df;
    m_masterActive = true;
    master->m_details.push_back(this);
    // Forced, so the view restarts even when the master's key is the one already held.
    refreshFromMaster(true);
}

void MemTable::clearMasterLink()
{
    if (!m_master)
        return;
    std::erase(m_master->m_details, this);
    m_master = nullptr;
    m_masterFields.clear();
    m_detailFields.clear();
    m_masterKey.clear();
    if (isActive()) {
        checkBrowseMode();
        // Without a link the view restarts showing every record.
        restartAtFirst();
    }
}

void MemTable::setMasterLinkActive(bool active)
{
    if (m_masterActive == active)
        return;
    m_masterActive = active;
    // An inactive link is ignored by isVisible and ensureView; the key is still read.
    refreshFromMaster(true);
}

bool MemTable::refreshKeyFromMaster()
{
    std::vector<QVariant> key(m_detailFields.size());
    // The master has a row when open and either editing (its buffer is read) or on an alive
    // record.
    const bool hasRow =
        m_master->isActive() && (m_master->isEditing() || m_master->alive(m_master->m_currentId));
    if (hasRow) {
        for (size_t i = 0; i < m_detailFields.size(); ++i) {
            try {
                key[i] = convert(m_detailFields[i], m_master->readValue(m_masterFields[i]));
            } catch (const MemTableError &) {
                // A master value the detail field cannot hold becomes null, which matches only
                // null detail values.
                key[i] = QVariant();
            }
        }
    }
    bool same = hasRow == m_masterHasRow && key.size() == m_masterKey.size();
    for (size_t i = 0; same && i < key.size(); ++i)
        same = compareValues(m_fields[size_t(m_detailFields[i])].type, key[i], m_masterKey[i], false) == 0;
    m_masterKey = std::move(key);
    m_masterHasRow = hasRow;
    // True when the key or the presence of a master row changed.
    return !same;
}

void MemTable::refreshFromMaster(bool force)
{
    if (!m_master)
        return;
    const bool changed = refreshKeyFromMaster();
    // A closed detail keeps its key up to date but has no view to restart.
    if (!isActive() || (!changed && !force))
        return;
    checkBrowseMode();
    restartAtFirst();
}

// --- controls ------------------------------------------------------------------------------

void MemTable::disableControls()
{
    ++m_disableCount;
}

void MemTable::enableControls()
{
    // Calls nest; an enable without a matching disable is ignored, and only the last one sends
    // anything.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    // Everything suppressed collapses into one reset and one currentChanged.
    if (m_pendingReset) {
        m_pendingReset = false;
        Q_EMIT reset();
        notifyCurrent();
    }
    if (m_pendingScroll) {
        m_pendingScroll = false;
        notifyDetails();
    }
}

// --- copying -------------------------------------------------------------------------------

int MemTable::appendFromQuery(QSqlQuery &query, MatchBy by)
{
    requireWritable();
    int count = 0;
    std::vector<int> target;
    std::vector<bool> numeric;
    while (query.next()) {
        // Columns are mapped from the first row's record: by position, column c to field c when it
        // exists, or by name ignoring case; unmatched columns are skipped.
        if (target.empty()) {
            const QSqlRecord columns = query.record();
            for (int c = 0; c < columns.count(); ++c) {
                target.push_back(by == MatchBy::Position ? (c < fieldCount() ? c : -1)
                                                         : fieldIndex(columns.fieldName(c)));
                // Double columns are passed through plainNumericValue before conversion.
                numeric.push_back(columns.field(c).metaType().id() == QMetaType::Double);
            }
        }
        // append first commits any edit already running.
        append();
        try {
            for (size_t c = 0; c < target.size(); ++c) {
                if (target[c] < 0)
                    continue;
                const QVariant v = query.value(int(c));
                writeValue(target[c], numeric[c] ? plainNumericValue(v) : v);
            }
            post();
        } catch (...) {
            // A failing row is cancelled and the error rethrown; rows already posted stay.
            cancel();
            throw;
        }
        ++count;
    }
    return count;
}

void MemTable::assignFromRecord(const QSqlRecord &source, MatchBy by)
{
    for (int c = 0; c < source.count(); ++c) {
        // Writes into the current edit buffer, so Edit or Insert state is required; unmatched
        // columns are skipped.
        const int f = by == MatchBy::Position ? (c < fieldCount() ? c : -1) : fieldIndex(source.fieldName(c));
        if (f < 0)
            continue;
        const bool numeric = source.field(c).metaType().id() == QMetaType::Double;
        writeValue(f, numeric ? plainNumericValue(source.value(c)) : source.value(c));
    }
}

void MemTable::assignFields(MemTable &source)
{
    for (int f = 0; f < fieldCount(); ++f) {
        const FieldDef &def = m_fields[size_t(f)];
        // Copies by field name, skipping this table's read-only and calculated fields.
        if (def.readOnly || def.calculated)
            continue;
        const int s = source.fieldIndex(def.name);
        // readValue reads the source's edit buffer if the source is editing.
        if (s >= 0)
            writeValue(f, source.readValue(s));
    }
}

void MemTable::refreshCalculatedFields()
{
    requireActive();
    if (!m_hooks.onCalcFields)
        return;
    // Restore clears the evaluation pointer and m_inCalc even when the hook throws.
    struct Restore
    {
        MemTable *t;
        ~Restore()
        {
            t->m_evalValues = nullptr;
            t->m_inCalc = false;
        }
    } restore{this};
    m_inCalc = true;
    for (size_t slot = 0; slot < m_meta.size(); ++slot) {
        if (!m_meta[slot].alive)
            continue;
        // Each alive record is evaluated in place: writes of calculated fields go straight into
        // its stored row, with no buffer and no modified flag.
        m_evalValues = valuesOf(m_idBase + qint64(slot));
        m_hooks.onCalcFields(*this);
    }
    m_evalValues = nullptr;
    m_inCalc = false;
    notifyReset();
}

} // namespace pellar

namespace pellar {

// Gives the same SHA-1 digest for two tables holding the same records in the listed fields in any
// order; duplicates count, and field numbers outside the table are skipped.
QByteArray MemTable::contentDigest(const QList<int> &fields) const
{
    // Each record serialised on its own, the records sorted: the digest ignores their order.
    std::vector<QByteArray> records;
    records.reserve(m_meta.size());
    for (size_t i = 0; i < m_meta.size(); ++i) {
        if (!m_meta[i].alive)
            continue;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        const QVariant *values = valuesOf(m_idBase + qint64(i));
        for (const int f : fields) {
            if (f < 0 || f >= fieldCount())
                continue;
            const QVariant &v = values[f];
            // A null flag precedes each value, so a null differs from an empty text.
            out << v.isNull();
            if (v.isNull())
                continue;
            // Money is written as grosze and date-times as milliseconds since the epoch; every
            // other type as its text.
            if (v.metaType() == QMetaType::fromType<Money>())
                out << v.value<Money>().grosze();
            else if (v.typeId() == QMetaType::QDateTime)
                out << v.toDateTime().toMSecsSinceEpoch();
            else
                out << v.toString();
        }
        records.push_back(std::move(bytes));
    }
    // Sorting the records' bytes removes the effect of their order.
    std::sort(records.begin(), records.end());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QByteArray &r : records) {
        // Each record is preceded by its length as decimal text, so the records' boundaries cannot
        // be shifted without changing the digest.
        hash.addData(QByteArray::number(r.size()));
        hash.addData(r);
    }
    return hash.result();
}

} // namespace pellar
