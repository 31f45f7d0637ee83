/*
 * Exercises MemTable, an in-memory dataset with a cursor, Browse/Edit/Insert states, indexes,
 * filters, bookmarks, master-detail links, hooks and change signals, together with MemTableModel,
 * which presents it to Qt item views. Most tests build their own table from the same five-field
 * layout through defineRows, open it, fill it through addRow's append-set-post sequence, and read
 * a whole column with column(), which puts the cursor back afterwards. Fields and indexes are
 * declared before open(). Table-driven suites cover value conversion, refused values, bulk
 * ordering, sort orders, locate options, hook order and aborting hooks. Each suite gets a PrintTo
 * overload so gtest labels its cases by name.
 */
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

#include <QItemSelectionModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <ostream>

using namespace pellar;

namespace {

// A small report-like table: key text fields, an amount and a count.
void defineRows(MemTable &t)
{
    // addField returns the table, so the calls chain. The size given to a String field is its
    // width: the "text cut to width" case shows a width of 3 turning "abcdef" into "abc". Money
    // and Integer fields are declared without a size.
    t.addField("DZIAL", FieldType::String, 3)
        .addField("ROZDZIAL", FieldType::String, 5)
        .addField("PAR", FieldType::String, 7)
        .addField("R1", FieldType::Money)
        .addField("ILE", FieldType::Integer);
}

// Expects a table that was laid out by defineRows and is open; any other layout makes fieldByName
// throw FieldNotFound. R1 is passed as text so that the Money field parses it. ILE defaults to 0.
void addRow(MemTable &t, const QString &dzial, const QString &rozdzial, const QString &par,
            const char *r1 = "0", int ile = 0)
{
    // append enters Insert state on a new row. Each setValue below writes into that row, and it is
    // only kept once post succeeds.
    t.append();
    t.fieldByName("DZIAL").setValue(dzial);
    t.fieldByName("ROZDZIAL").setValue(rozdzial);
    t.fieldByName("PAR").setValue(par);
    t.fieldByName("R1").setValue(r1);
    t.fieldByName("ILE").setValue(ile);
    // With a unique index on the table this post can throw DuplicateKey, and the table then stays
    // in Insert. PostErrorHookRetriesOrAborts uses that case to have its hook rename the key.
    t.post();
}

// Walks the rows in the current visible order, which follows the active index and the filter, and
// collects one field's text. The cursor is returned to where it stood, so callers can keep working
// from their own position.
QStringList column(MemTable &t, const QString &field)
{
    QStringList values;
    // The bookmark has to be taken before first(), because the walk moves the cursor away from the
    // caller's row.
    const auto mark = t.bookmark();
    t.first();
    while (!t.eof()) {
        values << t.fieldByName(field).asString();
        t.next();
    }
    t.gotoBookmark(mark);
    return values;
}

// --- field types ---------------------------------------------------------------------------

struct ValueCase
{
    // Name of the case, printed by PrintTo and added to every failure message.
    const char *name;
    FieldType type;
    // Only String fields use this; it is the width that input gets cut to.
    int size;
    QVariant input;
    // Whether the field should read as null after the post. Empty text counts as null for both
    // String and Integer fields.
    bool null;
    // Expected asString() result. Floats use a dot, Money always shows two decimals and Boolean
    // shows "True".
    QString text;
};

// gtest calls this to name a parameter in its output; without it the struct would be printed as
// raw bytes.
void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.name;
}

// Empty fixture. It exists only to bind the parameter type for TEST_P.
class MemTableValues : public ::testing::TestWithParam<ValueCase>
{
};

// One field per case, holding one row. The value is written through the lower-case name "f" and
// read back through "F", so each case also checks that field lookup ignores case.
TEST_P(MemTableValues, StoresInTheFieldsType)
{
    const ValueCase &c = GetParam();
    MemTable t;
    t.addField("F", c.type, c.size);
    t.open();
    t.append();
    t.fieldByName("f").setValue(c.input);
    t.post();
    EXPECT_EQ(t.fieldByName("F").isNull(), c.null) << c.name;
    EXPECT_EQ(t.fieldByName("F").asString(), c.text) << c.name;
}

// Worked examples: "1 234,565" drops the space, reads the comma as the decimal point and rounds to
// 1234.57. The double 0.1 + 0.2 is not exactly 0.3 but is stored as 0.30. The integer 7 becomes
// "7.00". A QDateTime put into a Date field keeps only the date part.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemTableValues,
    ::testing::Values(
        ValueCase{"text", FieldType::String, 0, QString("abc"), false, "abc"},
        ValueCase{"text cut to width", FieldType::String, 3, QString("abcdef"), false, "abc"},
        ValueCase{"empty text is null", FieldType::String, 5, QString(""), true, ""},
        ValueCase{"number into text", FieldType::String, 0, 401, false, "401"},
        ValueCase{"integer from text", FieldType::Integer, 0, QString(" 42 "), false, "42"},
        ValueCase{"empty text into integer is null", FieldType::Integer, 0, QString(""), true, ""},
        ValueCase{"float from comma", FieldType::Float, 0, QString("2,5"), false, "2.5"},
        ValueCase{"money from double", FieldType::Money, 0, 0.1 + 0.2, false, "0.30"},
        ValueCase{"money from text", FieldType::Money, 0, QString("1 234,565"), false, "1234.57"},
        ValueCase{"money from integer", FieldType::Money, 0, 7, false, "7.00"},
        ValueCase{"boolean from T", FieldType::Boolean, 0, QString("T"), false, "True"},
        ValueCase{"date from ISO text", FieldType::Date, 0, QString("2004-03-31"), false, "2004-03-31"},
        ValueCase{"date from date and time", FieldType::Date, 0, QDateTime(QDate(2004, 1, 2), QTime(10, 0)),
                  false, "2004-01-02"},
        ValueCase{"date and time from text", FieldType::DateTime, 0, QString("2004-01-02 10:20:30"), false,
                  "2004-01-02 10:20:30"},
        ValueCase{"memo", FieldType::Memo, 0, QString("uwaga"), false, "uwaga"},
        ValueCase{"null stays null", FieldType::Money, 0, QVariant(), true, ""}));

// A field type paired with text that the type cannot accept.
struct BadValueCase
{
    FieldType type;
    const char *text;
};

void PrintTo(const BadValueCase &c, std::ostream *os)
{
    *os << c.text;
}

class MemTableBadValues : public ::testing::TestWithParam<BadValueCase>
{
};

// After append the field is null. A refused setValue throws InvalidValue, and the check at the end
// shows that the field is still null, so no partial value was stored.
TEST_P(MemTableBadValues, RefusesWithAPolishMessageAndKeepsTheOldValue)
{
    MemTable t;
    t.addField("F", GetParam().type);
    t.open();
    t.append();
    try {
        // fromUtf8 is needed because "może" contains a non-ASCII letter.
        t.fieldByName("F").setValue(QString::fromUtf8(GetParam().text));
        FAIL() << "accepted " << GetParam().text;
    } catch (const MemTableError &e) {
        EXPECT_EQ(e.kind(), MemTableError::Kind::InvalidValue);
        EXPECT_TRUE(e.message().contains("nie jest poprawną")) << e.message().toStdString();
    }
    EXPECT_TRUE(t.fieldByName("F").isNull());
}

// "99999999999" is larger than the 32-bit limit of 2147483647. "1,2,3" contains two separators.
// "2004-13-45" has month 13 and day 45.
INSTANTIATE_TEST_SUITE_P(Cases, MemTableBadValues,
                         ::testing::Values(BadValueCase{FieldType::Integer, "12x"},
                                           BadValueCase{FieldType::Integer, "99999999999"},
                                           BadValueCase{FieldType::Float, "abc"},
                                           BadValueCase{FieldType::Money, "1,2,3"},
                                           BadValueCase{FieldType::Date, "2004-13-45"},
                                           BadValueCase{FieldType::Boolean, "może"}));

// Reads the same row in several ways. Names are matched without regard to case ("r1"). Positions
// follow the order of definition, so field(4) is ILE. Money::fromGrosze(1230) equals 12.30.
TEST(MemTable, FieldAccessByNameAndPosition)
{
    // The table's name appears in the FieldNotFound message checked below.
    MemTable t("MemD2");
    defineRows(t);
    t.open();
    addRow(t, "010", "01010", "0970", "12.30", 3);
    EXPECT_EQ(t.fieldCount(), 5);
    EXPECT_EQ(t.fieldByName("r1").asFloat(), 12.3);
    EXPECT_EQ(t.fieldByName("R1").asMoney(), Money::fromGrosze(1230));
    EXPECT_EQ(t.field(4).asInteger(), 3);
    EXPECT_EQ(t.field(0).name(), "DZIAL");
    // findField reports a missing field through an invalid result; fieldByName throws for the same
    // name.
    EXPECT_FALSE(t.findField("NOPE").isValid());
    try {
        t.fieldByName("NOPE");
        FAIL();
    } catch (const MemTableError &e) {
        EXPECT_EQ(e.kind(), MemTableError::Kind::FieldNotFound);
        EXPECT_EQ(e.message(), "Nie znaleziono pola \"NOPE\" w tabeli MemD2.");
    }
}

// --- states --------------------------------------------------------------------------------

TEST(MemTable, StatesAndCancel)
{
    // Until open() the table is Inactive. open() moves it to Browse, and on an empty table eof and
    // bof are both true.
    MemTable t;
    defineRows(t);
    EXPECT_EQ(t.state(), MemTable::State::Inactive);
    t.open();
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());

    t.edit(); // on an empty table: an insert
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    t.fieldByName("PAR").setValue("0970");
    // Cancelling an insert throws the new row away, so the row count stays 0.
    t.cancel();
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    EXPECT_EQ(t.recordCount(), 0);

    addRow(t, "010", "01010", "0970", "5");
    // On a table that has rows, edit() works on the current row instead of inserting.
    t.edit();
    EXPECT_EQ(t.state(), MemTable::State::Edit);
    t.fieldByName("PAR").setValue("0830");
    EXPECT_EQ(t.fieldByName("PAR").asString(), "0830");
    EXPECT_TRUE(t.isModified());
    // cancel brings back the value the row had before edit() and clears isModified.
    t.cancel();
    EXPECT_EQ(t.fieldByName("PAR").asString(), "0970");
    EXPECT_FALSE(t.isModified());

    // Writes are only accepted in Edit or Insert state.
    EXPECT_THROW(t.fieldByName("PAR").setValue("1"), MemTableError); // browse: no writes

    t.edit();
    t.fieldByName("PAR").setValue("0830");
    t.post();
    EXPECT_EQ(t.fieldByName("PAR").asString(), "0830");
    EXPECT_EQ(t.recordCount(), 1);

    // A read-only field refuses writes even while the row is being edited.
    t.setFieldReadOnly("DZIAL", true);
    t.edit();
    EXPECT_THROW(t.fieldByName("DZIAL").setValue("020"), MemTableError);
    t.cancel();

    // close() drops every row. A closed table refuses append.
    t.close();
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_THROW(t.append(), MemTableError);
}

// Covers the two ways leaving a row in Edit or Insert can end: a modified row is posted
// automatically, and a new row nobody typed into is thrown away.
TEST(MemTable, MovingAwayPostsAModifiedRowAndDropsAnUntouchedNewOne)
{
    MemTable t;
    defineRows(t);
    t.open();
    addRow(t, "010", "01010", "0970");
    addRow(t, "020", "02001", "0970");
    t.first();
    t.edit();
    t.fieldByName("PAR").setValue("0690");
    // Moving the cursor posts the pending edit first, which is why the state is Browse right
    // after.
    t.next(); // posts
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    t.first();
    EXPECT_EQ(t.fieldByName("PAR").asString(), "0690");

    t.append();
    // The appended row was never modified, so moving away drops it instead of posting an empty
    // row.
    t.first(); // nothing typed: dropped
    EXPECT_EQ(t.recordCount(), 2);
}

// Five rows with ILE 1 to 5 in natural order, so recNo and ILE agree until rows are deleted.
TEST(MemTable, CursorWalksAndDeletes)
{
    MemTable t;
    defineRows(t);
    t.open();
    for (int i = 1; i <= 5; ++i)
        addRow(t, QString::number(i), "", "", "0", i);
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.moveBy(2), 2);
    EXPECT_EQ(t.fieldByName("ILE").asInteger(), 3);
    // The cursor is on row 3. Ten steps are asked for, only rows 4 and 5 follow, so 2 is returned
    // and eof is set while the cursor stays on row 5.
    EXPECT_EQ(t.moveBy(10), 2);
    EXPECT_TRUE(t.eof());
    // Moving back clears eof and leaves the cursor on row 4.
    t.prior();
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.recNo(), 4);
    // last() also sets eof, so eof here means "on the last row", not "past the end".
    t.last();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 5);

    // After deleting row 2 (ILE 2), the row that followed it (ILE 3) becomes current.
    t.setRecNo(2);
    t.deleteRecord(); // the next row becomes current
    EXPECT_EQ(t.fieldByName("ILE").asInteger(), 3);
    EXPECT_EQ(t.recordCount(), 4);
    t.last();
    // There is no next row after the last one, so the previous row (ILE 4) becomes current and eof
    // is set.
    t.deleteRecord();
    EXPECT_EQ(t.fieldByName("ILE").asInteger(), 4);
    EXPECT_TRUE(t.eof());

    t.first();
    // next() is never called in this loop, because each delete already moves to the next row. When
    // the last row goes, eof ends the loop.
    while (!t.eof())
        t.deleteRecord();
    EXPECT_EQ(t.recordCount(), 0);
    // Deleting from an empty table throws instead of doing nothing.
    EXPECT_THROW(t.deleteRecord(), MemTableError);

    addRow(t, "1", "", "");
    // emptyTable removes every row but leaves the table open.
    t.emptyTable();
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.eof());
}

// insert() puts the new row before the current one: with the cursor on "C", the posted "B" lands
// between "A" and "C" and becomes row 2.
TEST(MemTable, InsertGoesBeforeTheCurrentRowInNaturalOrder)
{
    MemTable t;
    defineRows(t);
    t.open();
    addRow(t, "A", "", "");
    addRow(t, "C", "", "");
    t.last();
    t.insert();
    t.fieldByName("DZIAL").setValue("B");
    t.post();
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(column(t, "DZIAL"), QStringList({"A", "B", "C"}));
}

// Each new row goes right before "last", so row i follows row i-1. The column must read 0, 1, 2 …
// 40, 1000, with no new row swapped with another.
TEST(MemTable, ManyInsertsAtOnePlaceKeepTheirOrder)
{
    MemTable t;
    defineRows(t);
    t.open();
    addRow(t, "first", "", "", "0", 0);
    addRow(t, "last", "", "", "0", 1000);
    for (int i = 1; i <= 40; ++i) { // each goes right before "last": more than the spacing can halve
        // Moves back onto "last" before every insert, because the post leaves the cursor on the
        // row that was just added.
        t.locate("DZIAL", "last");
        t.insert();
        t.fieldByName("ILE").setValue(i);
        t.post();
    }
    QStringList expected{"0"};
    for (int i = 1; i <= 40; ++i)
        expected << QString::number(i);
    expected << "1000";
    EXPECT_EQ(column(t, "ILE"), expected);
}

// Parameters for the bulk test: whether the sort order is set before or after open(), and whether
// the visible order is queried while rows are still being added.
struct BulkCase
{
    const char *name;
    bool orderBeforeOpen;
    bool walkWhileFilling;
};

void PrintTo(const BulkCase &c, std::ostream *os)
{
    *os << c.name;
}

class MemTableBulk : public ::testing::TestWithParam<BulkCase>
{
};

// 6000 rows are added in falling ILE order with PAR = i % 10, while the order is PAR then ILE. The
// walk must see PAR rising and, within each PAR, ILE rising. The unique ById index on ILE serves
// the locate calls below.
TEST_P(MemTableBulk, LargeTablesStayOrderedAndSearchable)
{
    constexpr int Rows = 6000; // beyond the size where posts stop shifting the visible rows
    MemTable t;
    defineRows(t);
    t.addIndex("ById", "ILE", MemTable::Unique);
    if (GetParam().orderBeforeOpen)
        t.setIndexFieldNames("PAR;ILE");
    t.open();
    if (!GetParam().orderBeforeOpen)
        t.setIndexFieldNames("PAR;ILE");
    for (int i = Rows; i > 0; --i) {
        // i % 10 gives the single digits "0" to "9", so text order and numeric order agree for
        // PAR.
        addRow(t, "", "", QString::number(i % 10), "0", i);
        if (GetParam().walkWhileFilling && i % 997 == 0)
            t.recNo(); // builds the visible order mid-way
    }
    EXPECT_EQ(t.recordCount(), Rows);
    t.first();
    QString lastPar;
    int lastIle = 0, seen = 0;
    for (; !t.eof(); t.next(), ++seen) {
        const QString par = t.fieldByName("PAR").asString();
        const int ile = t.fieldByName("ILE").asInteger();
        // lastPar starts empty and every PAR is a non-empty digit, so the first row always passes.
        ASSERT_TRUE(par > lastPar || (par == lastPar && ile > lastIle)) << seen;
        lastPar = par;
        lastIle = ile;
    }
    EXPECT_EQ(seen, Rows);
    // 4321 % 10 = 1, so the row found must have PAR "1".
    ASSERT_TRUE(t.locate("ILE", 4321));
    EXPECT_EQ(t.fieldByName("PAR").asString(), "1");
    // Reaching a row by number from another position must land on the same row that locate found.
    const int at = t.recNo();
    t.first();
    t.setRecNo(at);
    EXPECT_EQ(t.fieldByName("ILE").asInteger(), 4321);

    // Only ILE values that are even are kept: 3000 of the 6000 rows. Because deleteRecord moves on
    // by itself, next() is called only when a row stays.
    t.first(); // delete every row with an odd ILE while walking
    while (!t.eof()) {
        if (t.fieldByName("ILE").asInteger() % 2)
            t.deleteRecord();
        else
            t.next();
    }
    EXPECT_EQ(t.recordCount(), Rows / 2);
    // 4321 is odd, so it was deleted; 4322 is even and must still be found.
    EXPECT_FALSE(t.locate("ILE", 4321));
    EXPECT_TRUE(t.locate("ILE", 4322));
}

INSTANTIATE_TEST_SUITE_P(Cases, MemTableBulk,
                         ::testing::Values(BulkCase{"order set before open", true, false},
                                           BulkCase{"order set after open", false, false},
                                           BulkCase{"walked while filling", false, true}));

// --- indexes -------------------------------------------------------------------------------

TEST(MemTable, UniqueIndexRefusesADuplicate)
{
    // The unique index covers PAR, DZIAL and ROZDZIAL together, so two rows may share a PAR as
    // long as DZIAL or ROZDZIAL differ.
    MemTable t;
    defineRows(t);
    t.addIndex("ParIndex", "PAR;DZIAL;ROZDZIAL", MemTable::Unique);
    t.open();
    addRow(t, "010", "01010", "0970", "1");
    addRow(t, "010", "01010", "0830", "2");

    t.append();
    t.fieldByName("DZIAL").setValue("010");
    t.fieldByName("ROZDZIAL").setValue("01010");
    t.fieldByName("PAR").setValue("0970");
    try {
        // The new row repeats the first row's three key values. detail() reports the name of the
        // index that refused it.
        t.post();
        FAIL() << "duplicate posted";
    } catch (const MemTableError &e) {
        EXPECT_EQ(e.kind(), MemTableError::Kind::DuplicateKey);
        EXPECT_EQ(e.message(), "Duplicate index value. Operation aborted.");
        EXPECT_EQ(e.detail(), "ParIndex");
    }
    // The failed post leaves the row in Insert with its values, so changing ROZDZIAL is enough for
    // the next post to succeed.
    EXPECT_EQ(t.state(), MemTable::State::Insert); // the operator can correct it
    t.fieldByName("ROZDZIAL").setValue("01095");
    t.post();
    EXPECT_EQ(t.recordCount(), 3);

    // Re-posting a row with its own key is no duplicate; taking another row's key is.
    t.locate("PAR;ROZDZIAL", {"0830", "01010"});
    // Posting the row with an unchanged key must not count the row as a duplicate of itself.
    t.edit();
    t.fieldByName("R1").setValue("9");
    EXPECT_NO_THROW(t.post());
    // PAR 0970 together with DZIAL 010 and ROZDZIAL 01010 is the key of the first row, so this
    // post must fail. The cancel then restores 0830.
    t.edit();
    t.fieldByName("PAR").setValue("0970");
    EXPECT_THROW(t.post(), MemTableError);
    t.cancel();
    EXPECT_EQ(t.fieldByName("PAR").asString(), "0830");
}

// The onPostError hook is given the table and the error. Returning Retry posts again with whatever
// the hook changed. Returning Abort makes post throw OperationAborted and keeps the row in Insert.
TEST(MemTable, PostErrorHookRetriesOrAborts)
{
    MemTable t;
    defineRows(t);
    t.addIndex("PrimIndex", "DZIAL;PAR", MemTable::Unique);
    int retries = 0;
    t.hooks().onPostError = [&](MemTable &table, const MemTableError &e) {
        EXPECT_EQ(e.kind(), MemTableError::Kind::DuplicateKey);
        const QString par = table.fieldByName("PAR").asString();
        const QString renamed =
            par.size() <= 3 ? par + "_1" : par.left(3) + "_" + QString::number(par.mid(4).toInt() + 1);
        // 7 is the width of PAR. "401_1000" has 8 characters, so the hook gives up instead of
        // letting the value be cut.
        if (renamed.size() > 7)
            return MemTable::PostErrorAction::Abort;
        ++retries;
        table.fieldByName("PAR").setValue(renamed);
        return MemTable::PostErrorAction::Retry;
    };
    t.open();
    addRow(t, "010", "", "401");
    addRow(t, "010", "", "401");
    addRow(t, "010", "", "401");
    // The second row needs one retry. The third needs two, because "401_1" is taken as well. That
    // makes 1 + 2 = 3.
    EXPECT_EQ(retries, 3); // 401 -> 401_1; 401 -> 401_1 -> 401_2
    // Sorts by PAR only to read the column in a predictable order; the empty list then returns to
    // natural order.
    t.setIndexFieldNames("PAR");
    EXPECT_EQ(column(t, "PAR"), QStringList({"401", "401_1", "401_2"}));
    t.setIndexFieldNames("");

    t.first();
    t.edit();
    t.fieldByName("PAR").setValue("401_999");
    t.post();
    t.append();
    t.fieldByName("DZIAL").setValue("010");
    t.fieldByName("PAR").setValue("401_999");
    // The hook turns "401_999" into "401_1000", which is too long, so it aborts and post reports
    // OperationAborted.
    EXPECT_THROW(t.post(), OperationAborted); // 401_1000 would not fit
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    t.cancel();
    EXPECT_EQ(t.recordCount(), 3);
}

// The index flags combine with "|". With CaseInsensitive, "GMINA" counts as a duplicate of
// "Gmina".
TEST(MemTable, CaseInsensitiveUniqueIndex)
{
    MemTable t;
    t.addField("NAZWA", FieldType::String, 20)
        .addIndex("ByName", "NAZWA", MemTable::Unique | MemTable::CaseInsensitive);
    t.open();
    t.append();
    t.fieldByName("NAZWA").setValue("Gmina");
    t.post();
    t.append();
    t.fieldByName("NAZWA").setValue("GMINA");
    EXPECT_THROW(t.post(), MemTableError);
}

struct SortCase
{
    const char *name;
    QString fields;
    QString indexName;
    QStringList expected;
};

void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

class MemTableSort : public ::testing::TestWithParam<SortCase>
{
};

// Rows are added as B2, A9, B1, A1 with ILE 2, 3, 1, 4 and PAR b, C, a, B. Each case lists the
// DZIAL+ROZDZIAL values the walk must produce.
TEST_P(MemTableSort, OrdersByIndexFields)
{
    const SortCase &c = GetParam();
    MemTable t;
    defineRows(t);
    t.addIndex("Desc", "ILE", MemTable::Descending);
    t.addIndex("NoCase", "PAR", MemTable::CaseInsensitive);
    t.open();
    addRow(t, "B", "2", "b", "0", 2);
    addRow(t, "A", "9", "C", "0", 3);
    addRow(t, "B", "1", "a", "0", 1);
    addRow(t, "A", "1", "B", "0", 4);
    // A named index takes priority. Otherwise the field list is used as an ad hoc order, and an
    // empty list means natural order.
    if (!c.indexName.isEmpty())
        t.setIndexName(c.indexName);
    else
        t.setIndexFieldNames(c.fields);
    QStringList rows;
    t.first();
    while (!t.eof()) {
        rows << t.fieldByName("DZIAL").asString() + t.fieldByName("ROZDZIAL").asString();
        t.next();
    }
    EXPECT_EQ(rows, c.expected) << c.name;
}

// Rows with equal keys keep their natural order: under DZIAL the result is A9 before A1. Under
// NoCase, "b" and "B" tie, so B2 stays before A1. The ad hoc PAR order is case-sensitive and puts
// "B" and "C" before "a" and "b".
INSTANTIATE_TEST_SUITE_P(
    Cases, MemTableSort,
    ::testing::Values(SortCase{"natural", "", "", {"B2", "A9", "B1", "A1"}},
                      SortCase{"one field, stable", "DZIAL", "", {"A9", "A1", "B2", "B1"}},
                      SortCase{"two fields", "DZIAL;ROZDZIAL", "", {"A1", "A9", "B1", "B2"}},
                      SortCase{"descending index", "", "Desc", {"A1", "A9", "B2", "B1"}},
                      SortCase{"case-insensitive index", "", "NoCase", {"B1", "B2", "A1", "A9"}},
                      SortCase{"case-sensitive ad hoc", "PAR", "", {"A1", "A9", "B1", "B2"}}));

// Rows go in as C, A, D, B, so natural order and DZIAL order differ.
TEST(MemTable, ChangingTheOrderKeepsTheCurrentRowAndPostsMoveRows)
{
    MemTable t;
    defineRows(t);
    t.open();
    for (const char *d : {"C", "A", "D", "B"})
        addRow(t, d, "", "");
    t.locate("DZIAL", "D");
    // Changing the order keeps "D" as the current row; it simply becomes row 4 of A, B, C, D.
    t.setIndexFieldNames("DZIAL");
    EXPECT_EQ(t.fieldByName("DZIAL").asString(), "D");
    EXPECT_EQ(t.recNo(), 4);
    t.first();
    t.edit();
    t.fieldByName("DZIAL").setValue("E");
    // A posted row whose key changed moves to its new sorted place and takes the cursor along: "A"
    // becomes "E" and ends up as row 4.
    t.post();
    EXPECT_EQ(t.fieldByName("DZIAL").asString(), "E");
    EXPECT_EQ(t.recNo(), 4);
    EXPECT_EQ(column(t, "DZIAL"), QStringList({"B", "C", "D", "E"}));
    addRow(t, "A", "", "");
    EXPECT_EQ(t.recNo(), 1);
    // Selecting an index name that was never declared throws.
    EXPECT_THROW(t.setIndexName("Brak"), MemTableError);
}

// --- searching and filtering ---------------------------------------------------------------

struct LocateCase
{
    // Name of the case, printed by PrintTo and added to failure messages.
    const char *name;
    QString fields;
    QVariantList values;
    // Option flags; the empty {} asks for exact, case-sensitive matching.
    MemTable::LocateOptions options;
    bool filtered;
    // Matches are identified by their ILE because every row holds a different one.
    int found; // ILE of the row found, 0 none
};

void PrintTo(const LocateCase &c, std::ostream *os)
{
    *os << c.name;
}

class MemTableLocate : public ::testing::TestWithParam<LocateCase>
{
};

// Four rows. The PAR values differ only in case or share a prefix, so the options are what decide
// which row matches.
TEST_P(MemTableLocate, FindsTheFirstVisibleMatch)
{
    const LocateCase &c = GetParam();
    MemTable t;
    defineRows(t);
    t.addIndex("ByPar", "PAR");
    t.open();
    addRow(t, "010", "01010", "Wpływy", "1", 1);
    addRow(t, "010", "01095", "wpłaty", "2", 2);
    addRow(t, "600", "60016", "Dotacje", "3", 3);
    addRow(t, "600", "60016", "Wpływy", "4", 4);
    if (c.filtered)
        t.setFilter([](MemTable &table) { return table.fieldByName("DZIAL").asString() == "600"; });
    // A failed locate leaves the cursor where it was. That is the last visible row, which holds
    // ILE 4 with or without the filter.
    t.last();
    const bool ok = t.locate(c.fields, c.values, c.options);
    EXPECT_EQ(ok, c.found != 0) << c.name;
    EXPECT_EQ(t.fieldByName("ILE").asInteger(), c.found != 0 ? c.found : (c.filtered ? 4 : 4)) << c.name;
}

// The value is converted to the field's type first: "3" matches ILE 3, 2.0 matches Money 2.00, and
// "x" cannot become an integer, so it matches nothing instead of throwing. Partial matches compare
// the start of the text, and among several matches the first visible one wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemTableLocate,
    ::testing::Values(LocateCase{"exact via index", "PAR", {"Wpływy"}, {}, false, 1},
                      LocateCase{"exact via index, filtered", "PAR", {"Wpływy"}, {}, true, 4},
                      LocateCase{"two fields", "DZIAL;PAR", {"600", "Wpływy"}, {}, false, 4},
                      LocateCase{"case matters", "PAR", {"WPŁYWY"}, {}, false, 0},
                      LocateCase{
                          "case-insensitive", "PAR", {"WPŁYWY"}, MemTable::LocateCaseInsensitive, false, 1},
                      LocateCase{"partial", "PAR", {"wpła"}, MemTable::LocatePartialKey, false, 2},
                      LocateCase{"partial, case-insensitive",
                                 "PAR",
                                 {"WPŁ"},
                                 MemTable::LocateCaseInsensitive | MemTable::LocatePartialKey,
                                 false,
                                 1},
                      LocateCase{"typed value", "ILE", {"3"}, {}, false, 3},
                      LocateCase{"value the field cannot hold", "ILE", {"x"}, {}, false, 0},
                      LocateCase{"amount", "R1", {2.0}, {}, false, 2},
                      LocateCase{"hidden by the filter", "ILE", {1}, {}, true, 0}));

// Covers filtering by field values, turning a filter off and back on, findKey on the active index,
// and lookup, which reads without moving the cursor.
TEST(MemTable, FilterValuesFindKeyAndLookup)
{
    MemTable t;
    defineRows(t);
    t.addIndex("PrimIndex", "DZIAL;ROZDZIAL;PAR", MemTable::Unique);
    t.open();
    addRow(t, "010", "01010", "0970", "1", 1);
    addRow(t, "600", "60016", "0690", "2", 2);
    addRow(t, "600", "60016", "0970", "3", 3);
    addRow(t, "600", "60017", "0970", "4", 4);

    // Keeps only rows whose DZIAL is 600 and PAR is 0970: ILE 3 and 4.
    t.setFilterValues("DZIAL;PAR", {"600", "0970"});
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.fieldByName("ILE").asInteger(), 3); // the filter moves to the first row
    // filter() returns the current predicate. It can be kept and handed back to setFilter after
    // setFiltered(false) has shown every row.
    const auto kept = t.filter();
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 4);
    t.setFilter(kept);
    EXPECT_EQ(t.recordCount(), 2);
    t.clearFilter();

    t.setIndexName("PrimIndex");
    // The key is a prefix of the index, covering DZIAL and ROZDZIAL. Of the two 600/60016 rows,
    // PAR 0690 comes first in index order, so the row with ILE 2 is found.
    EXPECT_TRUE(t.findKey({"600", "60016"}));
    EXPECT_EQ(t.fieldByName("ILE").asInteger(), 2);
    // A failed findKey leaves the cursor on the row it was on.
    EXPECT_FALSE(t.findKey({"700"}));
    EXPECT_EQ(t.fieldByName("ILE").asInteger(), 2);

    // Returns the value of R1 in the matching row. The row with ILE 4 was given "4", which is 400
    // grosze.
    EXPECT_EQ(t.lookup("DZIAL;ROZDZIAL;PAR", {"600", "60017", "0970"}, "R1").value<Money>(),
              Money::fromGrosze(400));
    // No match gives an invalid QVariant instead of an exception.
    EXPECT_FALSE(t.lookup("DZIAL", {"999"}, "R1").isValid());
    EXPECT_EQ(t.fieldByName("ILE").asInteger(), 2); // lookup leaves the cursor
}

// A posted edit that makes the row fail the filter hides it at once, and the next visible row
// becomes current.
TEST(MemTable, EditingARowOutOfTheFilterHidesIt)
{
    MemTable t;
    defineRows(t);
    t.open();
    for (int i = 1; i <= 3; ++i)
        addRow(t, "600", "", "", "0", i);
    t.setFilterValues("DZIAL", {"600"});
    t.first();
    t.recordCount();
    t.edit();
    t.fieldByName("DZIAL").setValue("700");
    t.post();
    EXPECT_EQ(t.recordCount(), 2);
    // Row ILE 1 is now hidden, so the row that followed it (ILE 2) is current.
    EXPECT_EQ(t.fieldByName("ILE").asInteger(), 2);
}

// A bookmark identifies a record, not a position. It still works after the order changes, fails
// while the record is filtered out, and stays invalid once the record is deleted.
TEST(MemTable, Bookmarks)
{
    MemTable t;
    defineRows(t);
    t.open();
    for (const char *d : {"C", "A", "B"})
        addRow(t, d, "", "");
    t.locate("DZIAL", "A");
    const auto mark = t.bookmark();
    t.setIndexFieldNames("DZIAL");
    t.last();
    EXPECT_TRUE(t.gotoBookmark(mark));
    EXPECT_EQ(t.fieldByName("DZIAL").asString(), "A");
    // In DZIAL order "A" is row 1, even though it was row 2 in natural order.
    EXPECT_EQ(t.recNo(), 1);
    t.setFilterValues("DZIAL", {"B"});
    EXPECT_FALSE(t.gotoBookmark(mark)); // hidden
    t.clearFilter();
    t.gotoBookmark(mark);
    t.deleteRecord();
    EXPECT_FALSE(t.bookmarkValid(mark));
    EXPECT_FALSE(t.gotoBookmark(mark));
}

// --- master-detail -------------------------------------------------------------------------

class MasterDetail : public ::testing::Test
{
protected:
    // positions is the master with three rows. sums is the detail, with one row for each
    // DZIAL/ROZDZIAL pair, plus a 700/70005 row that matches no master row. Once linked, sums
    // shows only the rows whose DZIAL and ROZDZIAL equal those of the master's current row.
    void SetUp() override
    {
        defineRows(positions);
        positions.open();
        addRow(positions, "010", "01010", "0970");
        addRow(positions, "010", "01010", "0830");
        addRow(positions, "600", "60016", "0690");
        sums.addField("DZIAL", FieldType::String, 3)
            .addField("ROZDZIAL", FieldType::String, 5)
            .addField("APAR", FieldType::String, 7)
            .addIndex("PrimIndex", "DZIAL;ROZDZIAL", MemTable::Unique);
        sums.open();
        // Each key is split at '/' into DZIAL and ROZDZIAL.
        for (const char *key : {"010/01010", "600/60016", "700/70005"}) {
            sums.append();
            sums.fieldByName("DZIAL").setValue(QString(key).section('/', 0, 0));
            sums.fieldByName("ROZDZIAL").setValue(QString(key).section('/', 1, 1));
            sums.post();
        }
        // The link is set after both tables are filled, so filling sums is not limited by the
        // master's row.
        sums.setMasterLink(&positions, "DZIAL;ROZDZIAL");
    }

    QString sumKey()
    {
        // Returns an empty string when no detail row is visible.
        return sums.eof()
                   ? QString()
                   : sums.fieldByName("DZIAL").asString() + "/" + sums.fieldByName("ROZDZIAL").asString();
    }

    // The table names appear in error messages.
    MemTable positions{"MemD2"};
    MemTable sums{"MemD2Sum"};
};

TEST_F(MasterDetail, DetailFollowsTheMastersRow)
{
    // Two master rows share 010/01010, but the unique detail index allows only one row for each
    // pair.
    positions.first();
    EXPECT_EQ(sums.recordCount(), 1);
    EXPECT_EQ(sumKey(), "010/01010");
    positions.last();
    EXPECT_EQ(sumKey(), "600/60016");
    // Changing ROZDZIAL to 99999 leaves no detail row with that key, so the detail becomes empty.
    positions.edit(); // the master's changed key is followed after the post
    positions.fieldByName("ROZDZIAL").setValue("99999");
    positions.post();
    EXPECT_EQ(sums.recordCount(), 0);
    EXPECT_TRUE(sums.eof());

    // append fills the linked fields from the master's current row, so the new row posts under
    // 600/99999 and is visible.
    sums.append(); // a new detail row takes the master's key
    EXPECT_EQ(sums.fieldByName("DZIAL").asString(), "600");
    EXPECT_EQ(sums.fieldByName("ROZDZIAL").asString(), "99999");
    sums.post();
    EXPECT_EQ(sums.recordCount(), 1);
}

TEST_F(MasterDetail, DetachingShowsEveryRowAndReattachingFollowsAgain)
{
    positions.first();
    // Turning the link off shows all three detail rows, including 700/70005, which has no master
    // row.
    sums.setMasterLinkActive(false);
    EXPECT_EQ(sums.recordCount(), 3);
    EXPECT_TRUE(sums.locate("DZIAL;ROZDZIAL", {"700", "70005"}));
    // Turning it back on filters again by the master's current row.
    sums.setMasterLinkActive(true);
    EXPECT_EQ(sums.recordCount(), 1);
    EXPECT_EQ(sumKey(), "010/01010");
    sums.clearMasterLink();
    EXPECT_EQ(sums.recordCount(), 3);
}

// While the master's controls are disabled, moving the master does not move the detail. Disable
// calls nest, so only the last enable, made by the ControlsDisabler's destructor here, makes the
// detail catch up, once.
TEST_F(MasterDetail, DisabledMasterLeavesTheDetailUntilEnabled)
{
    positions.first();
    int detailScrolls = 0;
    sums.hooks().afterScroll = [&](MemTable &) { ++detailScrolls; };
    {
        // Disables controls for the rest of this block and enables them again when the block ends.
        ControlsDisabler off(positions);
        positions.disableControls(); // nests
        positions.last();
        EXPECT_EQ(sumKey(), "010/01010");
        // This enable only undoes the nested disable, so the detail must still show the old key.
        positions.enableControls();
        EXPECT_EQ(sumKey(), "010/01010");
        EXPECT_EQ(detailScrolls, 0);
    }
    EXPECT_EQ(sumKey(), "600/60016");
    EXPECT_EQ(detailScrolls, 1);
}

// An empty master shows no detail rows. Destroying the master clears master() to nullptr instead
// of leaving it dangling, and the detail can still be unlinked and used.
TEST_F(MasterDetail, DetailStaysUsableWhenTheMasterGoes)
{
    auto master = std::make_unique<MemTable>();
    defineRows(*master);
    master->open();
    sums.setMasterLink(master.get(), "DZIAL;ROZDZIAL");
    EXPECT_EQ(sums.recordCount(), 0); // an empty master shows no detail rows
    master.reset();
    EXPECT_EQ(sums.master(), nullptr);
    sums.clearMasterLink();
    EXPECT_EQ(sums.recordCount(), 3);
}

// Models a recompute pass over the master. It saves the order, filter and current row, disables
// controls, turns the link off, walks every master row adding PAR into APAR, then restores
// everything and turns the link back on.
TEST_F(MasterDetail, RecomputeWalkRestoresOrderFilterRowAndLink)
{
    positions.setIndexFieldNames("PAR");
    positions.setFilterValues("DZIAL", {"010"});
    positions.last();
    const auto mark = positions.bookmark();
    const auto filter = positions.filter();
    const QString order = positions.indexFieldNames();
    {
        ControlsDisabler off(positions);
        sums.setMasterLinkActive(false);
        // The filter is turned off so that the walk also sums the 600 row that the DZIAL 010
        // filter hides.
        positions.setFiltered(false);
        positions.setIndexFieldNames("DZIAL;ROZDZIAL;PAR");
        for (positions.first(); !positions.eof(); positions.next()) {
            const QVariantList key{positions.fieldByName("DZIAL").value(),
                                   positions.fieldByName("ROZDZIAL").value()};
            // If the key is already present the row is edited; otherwise a new row is added, so
            // each pair gets one running total.
            if (sums.locate("DZIAL;ROZDZIAL", key)) {
                sums.edit();
            } else {
                sums.append();
                sums.fieldByName("DZIAL").setValue(key[0]);
                sums.fieldByName("ROZDZIAL").setValue(key[1]);
            }
            // APAR starts out null and is read as 0 here. For 010/01010 the sum is 970 + 830 =
            // 1800, written back as text.
            sums.fieldByName("APAR").setValue(sums.fieldByName("APAR").asInteger() +
                                              positions.fieldByName("PAR").asInteger());
            sums.post();
        }
        positions.setIndexFieldNames(order);
        positions.setFilter(filter);
        // The bookmark must be found again only after the filter is back, because the saved row
        // has to be visible under that filter.
        EXPECT_TRUE(positions.gotoBookmark(mark));
        sums.setMasterLinkActive(true);
    }
    // Filtered to DZIAL 010 and sorted by PAR, the rows are 0830 and 0970. The saved row was the
    // last, 0970.
    EXPECT_EQ(positions.recordCount(), 2);
    EXPECT_EQ(positions.fieldByName("PAR").asString(), "0970");
    EXPECT_EQ(sumKey(), "010/01010");
    EXPECT_EQ(sums.fieldByName("APAR").asString(), "1800");
}

// --- hooks ---------------------------------------------------------------------------------

struct HookCase
{
    const char *name;
    std::function<void(MemTable &)> action;
    QStringList expected;
};

void PrintTo(const HookCase &c, std::ostream *os)
{
    *os << c.name;
}

class MemTableHooks : public ::testing::TestWithParam<HookCase>
{
};

TEST_P(MemTableHooks, RunInOrder)
{
    MemTable t;
    defineRows(t);
    // OPIS is written by onCalcFields below instead of being typed.
    t.addField(FieldDef{"OPIS", FieldType::String, 20, false, false, true, {}});
    t.open();
    addRow(t, "010", "", "");
    QStringList log;
    // Returns a hook that logs its own name. log is captured by reference and only lives as long
    // as this test body.
    auto note = [&](const char *name) { return [&log, name](MemTable &) { log << name; }; };
    auto &h = t.hooks();
    h.beforeInsert = note("beforeInsert");
    h.onNewRecord = [&](MemTable &table) {
        log << "onNewRecord";
        // Default values set in onNewRecord end up on the new row.
        table.fieldByName("ILE").setValue(7);
    };
    h.afterInsert = note("afterInsert");
    h.beforeEdit = note("beforeEdit");
    h.afterEdit = note("afterEdit");
    h.beforePost = note("beforePost");
    h.onCalcFields = [&](MemTable &table) {
        log << "onCalcFields";
        table.fieldByName("OPIS").setValue(table.fieldByName("DZIAL").asString() + "-opis");
    };
    h.afterPost = note("afterPost");
    h.beforeCancel = note("beforeCancel");
    h.afterCancel = note("afterCancel");
    h.beforeDelete = note("beforeDelete");
    h.afterDelete = note("afterDelete");
    h.afterScroll = note("afterScroll");
    GetParam().action(t);
    EXPECT_EQ(log, GetParam().expected) << GetParam().name;
}

// Appending logs the insert hooks, then afterScroll for moving onto the new row; posting logs
// beforePost, then onCalcFields, then afterPost. Cancelling an insert fires afterScroll a second
// time for the return to the old row. A delete, or a locate that moves the cursor, also ends with
// afterScroll.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemTableHooks,
    ::testing::Values(
        HookCase{"append and post",
                 [](MemTable &t) {
                     t.append();
                     EXPECT_EQ(t.fieldByName("ILE").asInteger(), 7);
                     // Values set by onNewRecord do not mark the row as modified, so moving away
                     // without typing would drop it.
                     EXPECT_FALSE(t.isModified()); // defaults alone do not count as typing
                     t.fieldByName("DZIAL").setValue("020");
                     t.post();
                     EXPECT_EQ(t.fieldByName("OPIS").asString(), "020-opis");
                 },
                 {"beforeInsert", "onNewRecord", "afterInsert", "afterScroll", "beforePost", "onCalcFields",
                  "afterPost"}},
        HookCase{"edit and cancel",
                 [](MemTable &t) {
                     t.edit();
                     t.cancel();
                 },
                 {"beforeEdit", "afterEdit", "beforeCancel", "afterCancel"}},
        HookCase{"cancel of an insert returns to the row",
                 [](MemTable &t) {
                     t.append();
                     t.cancel();
                     EXPECT_EQ(t.fieldByName("DZIAL").asString(), "010");
                 },
                 {"beforeInsert", "onNewRecord", "afterInsert", "afterScroll", "beforeCancel", "afterCancel",
                  "afterScroll"}},
        HookCase{
            "delete", [](MemTable &t) { t.deleteRecord(); }, {"beforeDelete", "afterDelete", "afterScroll"}},
        HookCase{"locate scrolls", [](MemTable &t) { t.locate("DZIAL", "010"); }, {"afterScroll"}},
        HookCase{"recalculation",
                 [](MemTable &t) {
                     t.refreshCalculatedFields();
                     EXPECT_EQ(t.fieldByName("OPIS").asString(), "010-opis");
                 },
                 {"onCalcFields"}}));

// arm installs a hook that throws. The test then checks the state, the row count and the DZIAL
// value the table is left with.
struct AbortCase
{
    const char *name;
    std::function<void(MemTable &)> arm;
    std::function<void(MemTable &)> action;
    MemTable::State state;
    int rows;
};

void PrintTo(const AbortCase &c, std::ostream *os)
{
    *os << c.name;
}

class MemTableHookAbort : public ::testing::TestWithParam<AbortCase>
{
};

// One "010" row exists before the hook is installed. The rows and state must be as the aborted
// step found them, except that the aborted post keeps the typed "020" in Insert.
TEST_P(MemTableHookAbort, LeavesTheTableAsItWas)
{
    const AbortCase &c = GetParam();
    MemTable t;
    defineRows(t);
    t.open();
    addRow(t, "010", "", "");
    c.arm(t);
    EXPECT_THROW(c.action(t), OperationAborted) << c.name;
    EXPECT_EQ(t.state(), c.state) << c.name;
    EXPECT_EQ(t.recordCount(), c.rows) << c.name;
    EXPECT_EQ(t.fieldByName("DZIAL").asString(), c.state == MemTable::State::Insert ? "020" : "010")
        << c.name;
}

// Installed as a hook, this makes the operation report OperationAborted.
const auto throwAbort = [](MemTable &) { throw OperationAborted(); };

// An abort in beforeInsert, beforeDelete or beforeEdit leaves the table in Browse. An abort in
// beforePost leaves it in Insert with the new row still pending and not counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemTableHookAbort,
    ::testing::Values(AbortCase{"before insert", [](MemTable &t) { t.hooks().beforeInsert = throwAbort; },
                                [](MemTable &t) { t.append(); }, MemTable::State::Browse, 1},
                      AbortCase{"before post", [](MemTable &t) { t.hooks().beforePost = throwAbort; },
                                [](MemTable &t) {
                                    t.append();
                                    t.fieldByName("DZIAL").setValue("020");
                                    t.post();
                                },
                                MemTable::State::Insert, 1},
                      AbortCase{"before delete", [](MemTable &t) { t.hooks().beforeDelete = throwAbort; },
                                [](MemTable &t) { t.deleteRecord(); }, MemTable::State::Browse, 1},
                      AbortCase{"before edit", [](MemTable &t) { t.hooks().beforeEdit = throwAbort; },
                                [](MemTable &t) { t.edit(); }, MemTable::State::Browse, 1}));

TEST(MemTable, RequiredFieldAndReadOnlyTable)
{
    MemTable t;
    // The first flag marks KLUCZ as required, so a post with the field null fails.
    t.addField(FieldDef{"KLUCZ", FieldType::Integer, 0, true, false, false, {}});
    t.open();
    t.append();
    try {
        t.post();
        FAIL();
    } catch (const MemTableError &e) {
        // The message names the field that has no value.
        EXPECT_EQ(e.kind(), MemTableError::Kind::RequiredField);
        EXPECT_EQ(e.message(), "Pole \"KLUCZ\" musi mieć wartość.");
    }
    t.cancel();
    // A read-only table refuses append.
    t.setReadOnly(true);
    EXPECT_THROW(t.append(), MemTableError);
}

// --- controls ------------------------------------------------------------------------------

TEST(MemTable, DisableControlsHoldsSignalsUntilTheLastEnable)
{
    // Counts the four signals so the test can check what is held back while controls are disabled.
    MemTable t;
    defineRows(t);
    t.open();
    int resets = 0, rowSignals = 0, moves = 0;
    QObject::connect(&t, &MemTable::reset, [&] { ++resets; });
    QObject::connect(&t, &MemTable::rowInserted, [&] { ++rowSignals; });
    QObject::connect(&t, &MemTable::rowChanged, [&] { ++rowSignals; });
    QObject::connect(&t, &MemTable::currentChanged, [&] { ++moves; });

    addRow(t, "010", "", "");
    // Adding a row outside a disabled section gives exactly one row-level signal.
    EXPECT_EQ(rowSignals, 1);
    resets = rowSignals = moves = 0;

    t.disableControls();
    t.disableControls();
    for (int i = 0; i < 10; ++i)
        addRow(t, "020", "", "");
    t.first();
    // Only one of the two disables is undone, so nothing has been sent yet.
    t.enableControls();
    EXPECT_EQ(resets + rowSignals + moves, 0);
    EXPECT_TRUE(t.controlsDisabled());
    t.enableControls();
    EXPECT_FALSE(t.controlsDisabled());
    // The held-back changes arrive as one reset and one currentChanged, not as eleven row signals.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(rowSignals, 0);
    EXPECT_EQ(moves, 1);
    // Enabling more times than disabling neither sends another reset nor disables anything.
    t.enableControls(); // an extra enable does no harm
    EXPECT_EQ(resets, 1);
}

// --- copying -------------------------------------------------------------------------------

TEST(MemTable, LoadsQueryRowsByPositionAndByName)
{
    {
        // The connection gets a name so it can be removed at the end. The inner scope makes sure
        // db and q are destroyed before removeDatabase, which Qt expects.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst_memtable");
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE ZqD2 (DZIAL TEXT, ROZDZIAL TEXT, PAR TEXT, R1 REAL, ILE INTEGER)"));
        ASSERT_TRUE(
            q.exec("INSERT INTO ZqD2 VALUES ('010','01010','0970',0.1,1), ('600','60016','0690',0.2,2)"));

        MemTable byPosition;
        defineRows(byPosition);
        byPosition.addField("JESTU", FieldType::String, 1);
        byPosition.open();
        ASSERT_TRUE(q.exec("SELECT * FROM ZqD2 ORDER BY DZIAL"));
        // By position, the five query columns fill the first five fields in order. JESTU has no
        // column and stays null. The return value is the number of rows added.
        EXPECT_EQ(byPosition.appendFromQuery(q), 2);
        Money total;
        byPosition.first();
        while (!byPosition.eof()) {
            total += byPosition.fieldByName("R1").asMoney();
            EXPECT_TRUE(byPosition.fieldByName("JESTU").isNull());
            byPosition.next();
        }
        // The REAL values 0.1 and 0.2 come in as Money 0.10 and 0.20, so their sum is exactly
        // 0.30.
        EXPECT_EQ(total, *Money::parse("0.30"));

        MemTable byName;
        byName.addField("ILE", FieldType::Integer).addField("PAR", FieldType::String, 7);
        byName.open();
        ASSERT_TRUE(q.exec("SELECT PAR, ILE, DZIAL FROM ZqD2 WHERE ILE = 2"));
        // By name, the order of the columns does not matter, and the DZIAL column, which has no
        // field, is skipped.
        EXPECT_EQ(byName.appendFromQuery(q, MemTable::MatchBy::Name), 1);
        EXPECT_EQ(byName.fieldByName("PAR").asString(), "0690");
        EXPECT_EQ(byName.fieldByName("ILE").asInteger(), 2);

        ASSERT_TRUE(q.exec("SELECT PAR FROM ZqD2 WHERE ILE = 1"));
        ASSERT_TRUE(q.next());
        byName.edit();
        // Assigns only the fields the record has. ILE is not in the query, so the edited row keeps
        // ILE 2.
        byName.assignFromRecord(q.record(), MemTable::MatchBy::Name);
        byName.post();
        EXPECT_EQ(byName.fieldByName("PAR").asString(), "0970");
        EXPECT_EQ(byName.fieldByName("ILE").asInteger(), 2);
    }
    QSqlDatabase::removeDatabase("tst_memtable");
}

// assignFields copies by name, ignoring case ("par" takes PAR), and converts types (Money into
// Float). Fields the source lacks (KLUCZ) and read-only fields (DZIAL) stay null.
TEST(MemTable, AssignsFieldsByNameFromAnotherTable)
{
    MemTable source;
    defineRows(source);
    source.open();
    addRow(source, "600", "60016", "0690", "12.34", 5);
    MemTable target;
    target.addField("par", FieldType::String, 7)
        .addField("R1", FieldType::Float)
        .addField("KLUCZ", FieldType::Integer)
        .addField(FieldDef{"DZIAL", FieldType::String, 3, false, true, false, {}});
    target.open();
    target.append();
    target.assignFields(source);
    target.post();
    EXPECT_EQ(target.fieldByName("PAR").asString(), "0690");
    EXPECT_DOUBLE_EQ(target.fieldByName("R1").asFloat(), 12.34);
    EXPECT_TRUE(target.fieldByName("KLUCZ").isNull());
    EXPECT_TRUE(target.fieldByName("DZIAL").isNull()); // read-only fields are left alone
}

// --- model ---------------------------------------------------------------------------------

class Model : public ::testing::Test
{
protected:
    // Two rows and three columns. DZIAL gets its own caption, R1 shows its field name as the
    // header, and the third addColumn argument makes ILE not editable.
    void SetUp() override
    {
        defineRows(table);
        table.open();
        addRow(table, "010", "01010", "0970", "1234.5", 1);
        addRow(table, "600", "60016", "0690", "-0.05", 2);
        model.addColumn("DZIAL", "Dział");
        model.addColumn("R1");
        model.addColumn("ILE", {}, true);
    }
    MemTable table;
    MemTableModel model{&table};
};

TEST_F(Model, ShowsRowsColumnsAndCaptions)
{
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Dział");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "R1");
    // Money is displayed with a space between thousands and a comma before the decimals; the edit
    // role drops the thousands space.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "1 234,50");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "-0,05");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::EditRole).toString(), "1234,50");
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
}

// setData on a row in Browse moves the table to that row and starts Edit. Moving to another row
// through the model posts the edit.
TEST_F(Model, EditsThroughTheTableAndPostsOnRowChange)
{
    int rowMoves = 0;
    QObject::connect(&model, &MemTableModel::currentRowChanged, [&] { ++rowMoves; });
    ASSERT_TRUE(model.setData(model.index(0, 1), "7,10"));
    EXPECT_EQ(table.state(), MemTable::State::Edit);
    EXPECT_EQ(table.recNo(), 1);
    EXPECT_EQ(rowMoves, 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "7,10");

    // Text the field cannot hold makes setData return false, and errorString carries the table's
    // message.
    EXPECT_FALSE(model.setData(model.index(0, 1), "siedem"));
    EXPECT_TRUE(model.errorString().contains("nie jest poprawną"));

    ASSERT_TRUE(model.setCurrentRow(1));
    EXPECT_EQ(table.state(), MemTable::State::Browse);
    EXPECT_EQ(model.currentRow(), 1);
    EXPECT_EQ(rowMoves, 2);
    // The table stored "7,10" as 710 grosze.
    EXPECT_EQ(table.lookup("DZIAL", {"010"}, "R1").value<Money>(), Money::fromGrosze(710));
}

TEST_F(Model, ShowsTheRowBeingInsertedAndFollowsTheTable)
{
    // A row being inserted is shown at the end and becomes the current row.
    table.append();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.currentRow(), 2);
    ASSERT_TRUE(model.setData(model.index(2, 0), "700"));
    table.post();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "700");

    // Under DZIAL order the last row is "700". Renaming it "001" moves it to the top, and
    // currentRow follows it.
    table.setIndexFieldNames("DZIAL");
    table.last();
    table.edit();
    table.fieldByName("DZIAL").setValue("001");
    table.post();
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "001");
    EXPECT_EQ(model.currentRow(), 0);

    // The filter leaves one row. Deleting it empties the model.
    table.setFilterValues("DZIAL", {"600"});
    EXPECT_EQ(model.rowCount(), 1);
    table.deleteRecord();
    EXPECT_EQ(model.rowCount(), 0);
}

// A new row posted into its sorted place moves there: what points at it (a view's cursor, an open
// editor) goes with the record instead of falling to a neighbour; a cancelled one goes.
TEST_F(Model, APostedNewRowMovesToItsPlaceWithWhatPointsAtIt)
{
    // In DZIAL order the rows are 010 and 600. insert() on the first row puts the new row at row
    // 0.
    table.setIndexFieldNames("DZIAL");
    table.first();
    table.insert();
    ASSERT_EQ(model.currentRow(), 0);
    // A persistent index and a selection's current index both point at the new row before the
    // post.
    const QPersistentModelIndex typed = model.index(0, 1);
    QItemSelectionModel selection(&model);
    selection.setCurrentIndex(typed, QItemSelectionModel::NoUpdate);
    int changes = 0;
    QObject::connect(&selection, &QItemSelectionModel::currentChanged, [&] { ++changes; });
    table.fieldByName("DZIAL").setValue("700");
    table.post();
    ASSERT_TRUE(typed.isValid());
    // "700" sorts after 010 and 600, so the record moves to row 2 and the persistent index moves
    // with it.
    EXPECT_EQ(typed.row(), 2);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "700");
    EXPECT_EQ(selection.currentIndex(), QModelIndex(typed));
    // The selection's current index never changes during the post, so currentChanged never fires.
    EXPECT_EQ(changes, 0) << "the cursor never stood on another row";
    EXPECT_EQ(model.currentRow(), 2);
    EXPECT_EQ(model.rowCount(), 3);

    table.insert();
    EXPECT_EQ(model.rowCount(), 4);
    // Cancelling the insert removes its row from the model, and the other rows stay as they were.
    table.cancel();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "700");
}

// Changing row 1 to "010" clashes with row 0 under the unique index. Moving to row 0 needs a post,
// which fails, so the move is refused and the row stays in Edit.
TEST(MemTableModel, RefusedMoveReportsTheTablesMessage)
{
    MemTable table;
    defineRows(table);
    table.addIndex("PrimIndex", "DZIAL", MemTable::Unique);
    table.open();
    addRow(table, "010", "", "");
    addRow(table, "600", "", "");
    MemTableModel model(&table);
    model.addColumn("DZIAL");
    ASSERT_TRUE(model.setData(model.index(1, 0), "010"));
    EXPECT_FALSE(model.setCurrentRow(0));
    // errorString is the table's DuplicateKey message, word for word.
    EXPECT_EQ(model.errorString(), "Duplicate index value. Operation aborted.");
    EXPECT_EQ(table.state(), MemTable::State::Edit);
    EXPECT_EQ(model.currentRow(), 1);
    // While the pending row cannot be posted, setData on another row is refused as well.
    EXPECT_FALSE(model.setData(model.index(0, 0), "x"));
}

} // namespace
