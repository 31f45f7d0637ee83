#pragma once

#include "platform/data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QSqlQuery;
class QSqlRecord;
class QMetaMethod;

namespace pellar {

class MemTable;

enum class FieldType
{
    String,   ///< text of at most `size` characters (0: no limit); empty text reads as null
    Integer,  ///< 32-bit
    LargeInt, ///< 64-bit
    Float,    ///< double
    Money,    ///< exact to the grosz (pellar::Money)
    Boolean,
    Date,
    DateTime,
    Memo, ///< long text
    Blob, ///< bytes
};

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;            ///< String only
    bool required = false;   ///< Post refuses a null value
    bool readOnly = false;   ///< writes refused (keys the database generates)
    bool calculated = false; ///< filled by the onCalcFields hook
    QString caption;         ///< column title for grids; the name when empty
};

/// Raised by MemTable for every refused operation. what() and message() carry the text for the
/// operator. A duplicate on a unique index carries exactly DuplicateKeyMessage.
class MemTableError : public std::runtime_error
{
public:
    enum class Kind
    {
        DuplicateKey,
        RequiredField,
        FieldNotFound,
        InvalidValue,
        NotEditing,
        ReadOnly,
        NotActive,
        EmptyTable,
        Definition,
    };
    MemTableError(Kind kind, const QString &message, const QString &detail = {});

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    /// The index or field the error is about (index name for DuplicateKey).
    QString detail() const { return m_detail; }

private:
    Kind m_kind;
    QString m_message;
    QString m_detail;
};

/// Why a field of the type cannot take the text: "\"1,2,\" nie jest poprawną liczbą (pole KW1)."
QString InvalidValueText(const QString &text, FieldType type, const QString &fieldName);

/// Thrown by a hook to stop the operation silently (the platform's "abort"): the operation
/// leaves the table as it was before it started and callers show nothing.
class OperationAborted : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

/// A light handle on one field of a MemTable. Reads the record being edited, or the current
/// record, or (inside a filter predicate) the record being tested.
class MemField
{
public:
    MemField() = default;
    MemField(MemTable *table, int index) : m_table(table), m_index(index) {}

    bool isValid() const { return m_table != nullptr && m_index >= 0; }
    int index() const { return m_index; }
    const FieldDef &def() const;
    QString name() const { return def().name; }
    FieldType type() const { return def().type; }
    int size() const { return def().size; }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    Money asMoney() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    /// Converts the value to the field's type; refuses text that is no value of that type.
    void setValue(const QVariant &value);
    void setValue(const Money &value);
    void setValue(const char *text) { setValue(QVariant(QString::fromUtf8(text))); }
    void clear();

private:
    // The stored value converted to the type an accessor gives.
    QVariant valueAs(FieldType type) const;

    MemTable *m_table = nullptr;
    int m_index = -1;
};

/// An in-memory data set: typed named fields, rows, a current-row cursor with the states Browse,
/// Edit and Insert, unique and ordering indexes, a filter, Locate, a master-detail link, bookmarks
/// and hooks around every change. Rows are kept contiguous; index keys are hashed and the visible
/// order is rebuilt lazily, so bulk appends stay linear.
///
/// Signals are emitted only while controls are enabled (DisableControls nests); enabling again
/// sends one reset for everything that changed meanwhile.
class MemTable : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert,
    };
    enum IndexOption
    {
        Unique = 0x1,
        CaseInsensitive = 0x2,
        Descending = 0x4,
    };
    Q_DECLARE_FLAGS(IndexOptions, IndexOption)
    enum LocateOption
    {
        LocateCaseInsensitive = 0x1,
        LocatePartialKey = 0x2,
    };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)
    enum class MatchBy
    {
        Position,
        Name,
    };
    enum class PostErrorAction
    {
        Fail,  ///< the error reaches the caller
        Abort, ///< OperationAborted reaches the caller
        Retry, ///< the hook changed the record; try to store it again
    };
    /// An opaque, stable reference to a record; 0 is no record.
    using Bookmark = qint64;
    using Hook = std::function<void(MemTable &)>;
    using Predicate = std::function<bool(MemTable &)>;

    /// Hooks run around each operation; a hook stops the operation by throwing (OperationAborted
    /// to stop silently). Hooks named "before" run before anything changes.
    struct Hooks
    {
        Hook beforeInsert, afterInsert; // Append and Insert
        Hook onNewRecord;               // fill defaults of a new record
        Hook beforeEdit, afterEdit;
        Hook beforePost, afterPost;
        Hook beforeCancel, afterCancel;
        Hook beforeDelete, afterDelete;
        Hook afterScroll;  // the current record changed
        Hook onCalcFields; // fill calculated fields of the record being posted
        Hook afterOpen;
        std::function<PostErrorAction(MemTable &, const MemTableError &)> onPostError;
    };

    explicit MemTable(const QString &name = {}, QObject *parent = nullptr);
    ~MemTable() override;

    QString name() const { return objectName(); }

    // --- definition (before open) -----------------------------------------------------------
    MemTable &addField(const QString &name, FieldType type, int size = 0);
    MemTable &addField(const FieldDef &def);
    /// `fields` separated by ";" ("DZIAL;ROZDZIAL").
    MemTable &addIndex(const QString &name, const QString &fields, IndexOptions options = {});
    void clearDefinitions();

    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &fieldDef(int index) const { return m_fields.at(size_t(index)); }
    /// -1 when the table has no such field (names compare without regard to case).
    int fieldIndex(const QString &name) const;
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    MemField fieldByName(const QString &name);
    MemField field(int index);
    /// An invalid MemField when missing (fieldByName throws instead).
    MemField findField(const QString &name);
    void setFieldReadOnly(const QString &name, bool readOnly);
    QStringList indexNames() const;

    // --- life -----------------------------------------------------------------------------
    void open();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    /// Drops every record (no hooks); the definitions stay.
    void emptyTable();
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // --- cursor ---------------------------------------------------------------------------
    /// Visible records (after filter and master link).
    int recordCount();
    bool isEmpty() { return recordCount() == 0; }
    void first();
    void last();
    void next();
    void prior();
    /// Moves by `distance` rows; returns how far it moved.
    int moveBy(int distance);
    bool eof();
    bool bof();
    /// 1-based position of the current record; 0 when there is none.
    int recNo();
    void setRecNo(int recNo);

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const;
    /// False when the record is gone or not visible; the cursor then stays where it was.
    bool gotoBookmark(Bookmark bookmark);

    // --- changes --------------------------------------------------------------------------
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isModified() const { return m_modified; }
    void append();
    /// Inserts before the current record (in natural order; an active index places it by key).
    void insert();
    /// On an empty table, the same as insert().
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    /// Posts a modified edit, cancels an unmodified one (what moving the cursor does).
    void checkBrowseMode();

    // --- order, search, filter -------------------------------------------------------------
    /// Orders by the fields ("A;B"); uses a defined index with those fields or makes one.
    /// Empty: natural (insertion) order.
    void setIndexFieldNames(const QString &fields);
    QString indexFieldNames() const;
    void setIndexName(const QString &name);
    QString indexName() const;

    bool locate(const QString &fields, const QVariantList &values, LocateOptions options = {});
    bool locate(const QString &field, const QVariant &value, LocateOptions options = {})
    {
        return locate(field, QVariantList{value}, options);
    }
    /// Exact key of the active index (first values of its fields).
    bool findKey(const QVariantList &values);
    /// Whether the row being edited would repeat the key of another row on a unique index (its
    /// post would be refused).
    bool wouldDuplicate() const;
    /// The field of the first visible record matching the key; null when none. The cursor stays.
    QVariant lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultField);

    /// Shows only records the predicate accepts; it reads the tested record through fieldByName.
    void setFilter(Predicate predicate);
    /// Shows only records whose fields equal the values (compared as the fields' types).
    void setFilterValues(const QString &fields, const QVariantList &values);
    const Predicate &filter() const { return m_filter; }
    void setFiltered(bool filtered);
    bool isFiltered() const { return m_filtered; }
    void clearFilter();

    // --- master-detail --------------------------------------------------------------------
    /// This table shows only the records whose `detailFields` (default: the same names) equal
    /// `masterFields` of the master's current record, and follows the master's scrolling.
    void setMasterLink(MemTable *master, const QString &masterFields, const QString &detailFields = {});
    void clearMasterLink();
    /// Detaching keeps the link's definition; every record becomes visible until re-attached.
    void setMasterLinkActive(bool active);
    bool isMasterLinkActive() const { return m_master && m_masterActive; }
    MemTable *master() const { return m_master; }

    // --- controls -------------------------------------------------------------------------
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    Hooks &hooks() { return m_hooks; }

    // --- copying --------------------------------------------------------------------------
    /// Appends and posts one record per remaining row of the query (call right after exec).
    /// Returns the number of records added. Fields absent from the query stay null.
    int appendFromQuery(QSqlQuery &query, MatchBy by = MatchBy::Position);
    /// Sets the fields of the record in edit from a query row; by position: field i from column i
    /// for as many as both have.
    void assignFromRecord(const QSqlRecord &record, MatchBy by = MatchBy::Position);
    /// Sets every field that `source` also has (by name) from the source's current record.
    void assignFields(MemTable &source);

    /// Recomputes the calculated fields of every record through onCalcFields.
    void refreshCalculatedFields();

    /// What the given fields (by index) of every record hold (filter and master link aside), in no
    /// particular order: equal digests mean the same rows with the same values.
    QByteArray contentDigest(const QList<int> &fields) const;

    /// The text DuplicateKey errors carry.
    static const QString DuplicateKeyMessage;

Q_SIGNALS:
    /// Everything may have changed: rows, order, count.
    void reset();
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    /// 0-based row of the current record, -1 when none.
    void currentChanged(int row);
    void stateChanged(pellar::MemTable::State state);
    /// A field of the record being edited was written (not sent while controls are disabled).
    void valueWritten(int field);

private:
    friend class MemField;
    friend class MemTableModel;

    struct Meta
    {
        qint64 order = 0; // natural order
        bool alive = true;
    };
    struct SortKey
    {
        int field;
        FieldType type;
        bool caseInsensitive;
        bool descending;
    };
    struct Index
    {
        QString name;
        std::vector<int> fields;
        IndexOptions options;
        std::vector<SortKey> order;
        QMultiHash<size_t, qint64> keys; // hash of the key values -> record id
        std::vector<qint64> sorted;      // every live record in key order, rebuilt when stale
        bool sortedValid = false;
    };

    enum class RowSignal
    {
        Inserted,
        Removed,
        Changed,
    };

    // storage: the values of record id sit at (id - m_idBase) * m_stride in m_values
    Meta *meta(qint64 id);
    bool alive(qint64 id) const;
    QVariant *valuesOf(qint64 id);
    const QVariant *valuesOf(qint64 id) const;
    qint64 storeNewRecord(std::vector<QVariant> &values, qint64 order);
    void clearRecords();
    const QVariant &readValue(int field) const;
    void writeValue(int field, const QVariant &value);
    QVariant convert(int field, const QVariant &value) const;
    std::vector<int> resolveFields(const QString &fields) const;
    void requireActive() const;
    void requireWritable() const;

    // indexes
    void prepareIndex(Index &index) const;
    size_t hashOf(const Index &index, const QVariant *values) const;
    bool sameKey(const Index &index, const QVariant *a, const QVariant *b) const;
    void indexAdd(Index &index, qint64 id);
    void indexRemove(Index &index, qint64 id);
    template <typename F> void forEachIndex(F &&f);
    Index *findIndexByFields(const std::vector<int> &fields, bool caseInsensitive);
    Index *activeIndex();
    int compareBy(const std::vector<SortKey> &keys, qint64 a, qint64 b) const;
    /// In the visible order: the active index's keys, then natural order.
    int compareIds(qint64 a, qint64 b) const;
    const std::vector<qint64> &sortedIds(Index &index);
    void checkUnique();
    bool duplicates(const Index &index) const;
    qint64 findRecord(const std::vector<int> &fields, const QVariantList &values, LocateOptions options);

    // view and cursor
    bool isVisible(qint64 id);
    void ensureView();
    void invalidateView();
    int positionOf(qint64 id);
    /// 0-based row of the current record (of the pending one while inserting), -1 when none.
    int currentPosition();
    /// Where a record being inserted shows; -1 when not inserting.
    int insertPosition();
    void setCurrent(int position);
    void restartAtFirst();
    void scrolled();
    bool hasListeners(const QMetaMethod &signal) const;
    void emitRow(RowSignal kind, int row);
    void notifyReset();
    void notifyCurrent();
    void notifyDetails();
    bool refreshKeyFromMaster();
    void refreshFromMaster(bool force);
    void storeBuffer();
    void beginNewRecord(bool appendAtEnd);
    void renumberOrder();

    std::vector<FieldDef> m_fields;
    QHash<QString, int> m_fieldByName; // case-folded name -> index
    std::vector<Index> m_indexes;
    std::unique_ptr<Index> m_adhocIndex; // from setIndexFieldNames without a matching index
    int m_activeIndex = -1;              // into m_indexes; -2 the ad-hoc one; -1 natural order

    std::vector<QVariant> m_values;
    std::vector<Meta> m_meta;
    int m_stride = 0;
    qint64 m_idBase = 1; // id of m_records[0]
    qint64 m_orderStep = 1 << 20;
    qint64 m_lastOrder = 0;
    int m_aliveCount = 0;
    bool m_naturalSorted = true; // storage order is natural order (nothing inserted in between)

    // the visible, ordered record ids
    std::vector<qint64> m_view;
    bool m_viewValid = false;
    qint64 m_currentId = 0; // 0: none
    int m_currentPos = -1;  // hint; exact while m_viewValid
    bool m_eof = true;
    bool m_bof = true;

    State m_state = State::Inactive;
    std::vector<QVariant> m_buffer;
    bool m_modified = false;
    qint64 m_insertBeforeId = 0; // Insert: natural position (0: at the end)
    qint64 m_idBeforeInsert = 0; // Insert: current record before it, for Cancel
    bool m_readOnly = false;
    QVariant *m_evalValues = nullptr; // the record a filter predicate or a recalculation reads
    bool m_inCalc = false;
    bool m_placingInsert = false; // while stateChanged of a posted insert: its row is placed next

    Predicate m_filter;
    bool m_filtered = false;

    MemTable *m_master = nullptr;
    std::vector<int> m_masterFields;
    std::vector<int> m_detailFields;
    bool m_masterActive = true;
    std::vector<QVariant> m_masterKey;
    bool m_masterHasRow = false;
    std::vector<MemTable *> m_details;

    int m_disableCount = 0;
    bool m_pendingReset = false;
    bool m_pendingScroll = false;

    Hooks m_hooks;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MemTable::IndexOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(MemTable::LocateOptions)

/// Calls disableControls() now and enableControls() when it goes out of scope.
class ControlsDisabler
{
public:
    explicit ControlsDisabler(MemTable &table) : m_table(table) { m_table.disableControls(); }
    ~ControlsDisabler() { m_table.enableControls(); }
    ControlsDisabler(const ControlsDisabler &) = delete;
    ControlsDisabler &operator=(const ControlsDisabler &) = delete;

private:
    MemTable &m_table;
};

} // namespace pellar
