/*
 * Tests the dBASE writer and reader: writeDbfTable builds a .DBF table, plus a .DBT memo file when
 * the layout has a memo field, from a DbfLayout and rows of QVariants, and DbfReader opens the
 * file and reads the records back. Interoperability is checked both ways with Debian's Python
 * dbfread and dbf modules run through runPython, with numbers compared as text so no floating
 * point enters. Further tests cover values and layouts the writer refuses while leaving the target
 * untouched, the optional end-of-file mark, a table of byte-level damages to a healthy file that
 * must each end in an error message, and exact parsing and rescaling in DbfDecimal.
 */
#include "platform/exchange/DbfReader.h"
#include "platform/exchange/DbfWriter.h"
#include "platform/exchange/ExchangeTestTools.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace pellar;
using namespace pellar::test;

namespace {

// Debian's dbfread, numbers kept as their text so that nothing passes through floating point.
const char *const DbfreadDump = R"(
import sys, json
from dbfread import DBF, FieldParser
class Exact(FieldParser):
    def parseN(self, field, data):
        s = data.strip(b' \0').decode('ascii')
        return s or None
t = DBF(sys.argv[1], parserclass=Exact, char_decode_errors='strict')
rows = [{k: (v.isoformat() if hasattr(v, 'isoformat') else v) for k, v in r.items()} for r in t]
print(json.dumps({'encoding': t.encoding, 'version': t.header.dbversion,
                  'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
                  'records': rows}, ensure_ascii=False))
)";

// Runs the dbfread script on one table and returns its JSON; a nonzero exit is reported but the
// test goes on, and the empty output then parses to an empty object.
QJsonObject dbfreadDump(const QString &path)
{
    const ToolResult r = runPython(QString::fromLatin1(DbfreadDump), {path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

QString longMemo()
{
    QString text;
    // Lines end in CRLF and carry Polish letters, so the memo blocks must keep both byte for byte.
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("Wiersz %1 uwag: zażółć gęślą jaźń ŻÓŁĆ.\r\n").arg(i);
    return text; // a little over four 512-byte blocks
}

// The memo field makes the writer produce a .DBT; DATAWYSLANIA (12 characters) is stored cut to
// DATAWYSLAN and ID_Zq uppercased, as the expected field list below shows.
DbfLayout headerLikeLayout()
{
    return {DbfField::numeric("ID_Zq", 10), DbfField::character("REGON", 9), DbfField::character("NAZWA", 60),
            DbfField::date("DATAWYSLANIA"), DbfField::numeric("R1", 15, 2), DbfField::numeric("KW2", 18, 2),
            DbfField::logical("AKTUALNE"), DbfField::memo("UWAGI")};
}

TEST(DbfCodec, DbfreadReadsOurTableExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("X4A00102ZQ.DBF");
    // Values come in mixed forms per column: ints, strings, DbfDecimal, a double, a QDateTime for
    // a date column, invalid QVariants for empty cells, and flags as bool or text.
    const QList<QVariantList> rows = {
        {1, "123456789", QStringLiteral("Zażółć gęślą jaźń – ŻÓŁĆ"), QDate(2024, 3, 31),
         QVariant::fromValue(DbfDecimal::fromScaled(12345678, 2)), "-0.05", true,
         QStringLiteral("Uwagi: ąćęłńóśźż\r\nDrugi wiersz")},
        {2, "", QStringLiteral("Śródmieście"), QDateTime(QDate(2024, 4, 2), QTime(13, 5)), qint64(0),
         "999999999999999.99", false, longMemo()},
        {3, QVariant(), QVariant(), QVariant(), 0.1 + 0.2, QVariant::fromValue(DbfDecimal::fromScaled(-7, 0)),
         QVariant(), QString()},
        {4, "", "", QVariant(), "0", "0", "F", QVariant()}, // a flag kept as text "F" is false
    };
    QString error;
    ASSERT_TRUE(writeDbfTable(path, headerLikeLayout(), rows, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("X4A00102ZQ.DBT")));

    const QJsonObject dump = dbfreadDump(path);
    // Version 0x83 marks the table with memo, against 0x03 without one in the next test.
    EXPECT_EQ(dump["encoding"].toString(), "cp1250");
    EXPECT_EQ(dump["version"].toInt(), 0x83);
    // Names beyond 10 characters are cut to 10 and uppercased, N fields keep width and decimals,
    // and a memo field takes 10 bytes in the record.
    const QJsonArray expectedFields = QJsonDocument::fromJson(R"([["ID_ZQ","N",10,0],["REGON","C",9,0],
        ["NAZWA","C",60,0],["DATAWYSLAN","D",8,0],["R1","N",15,2],["KW2","N",18,2],["AKTUALNE","L",1,0],
        ["UWAGI","M",10,0]])").array();
    EXPECT_EQ(dump["fields"].toArray(), expectedFields);

    // Empty cells come back as an empty string for C, null for D, L and M, and zero padded to the
    // field's decimals for N; 0.1 + 0.2 lands as 0.30, and the long memo is spliced in with its
    // CRLF escaped for JSON.
    const QJsonArray expected = QJsonDocument::fromJson(QStringLiteral(R"([
        {"ID_ZQ":"1","REGON":"123456789","NAZWA":"Zażółć gęślą jaźń – ŻÓŁĆ","DATAWYSLAN":"2024-03-31",
         "R1":"123456.78","KW2":"-0.05","AKTUALNE":true,"UWAGI":"Uwagi: ąćęłńóśźż\r\nDrugi wiersz"},
        {"ID_ZQ":"2","REGON":"","NAZWA":"Śródmieście","DATAWYSLAN":"2024-04-02","R1":"0.00",
         "KW2":"999999999999999.99","AKTUALNE":false,"UWAGI":"%1"},
        {"ID_ZQ":"3","REGON":"","NAZWA":"","DATAWYSLAN":null,"R1":"0.30","KW2":"-7.00","AKTUALNE":null,"UWAGI":null},
        {"ID_ZQ":"4","REGON":"","NAZWA":"","DATAWYSLAN":null,"R1":"0.00","KW2":"0.00","AKTUALNE":false,"UWAGI":null}
    ])").arg(longMemo().replace("\r\n", "\\r\\n")).toUtf8()).array();
    // A malformed literal would parse to an empty array and could then match an empty dump, so it
    // is ruled out first.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(dump["records"].toArray(), expected)
        << QJsonDocument(dump["records"].toArray()).toJson().toStdString();

    // And our own reader gives back the same values.
    DbfReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
    QList<DbfRecord> records;
    ASSERT_TRUE(reader.readAll(records)) << reader.errorString().toStdString();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(reader.languageDriver(), 0xC8);
    // fieldIndex accepts the full layout name although the file holds the cut one.
    EXPECT_EQ(reader.fieldIndex("DATAWYSLANIA"), 3);
    EXPECT_EQ(records[0].values[2].toString(), QStringLiteral("Zażółć gęślą jaźń – ŻÓŁĆ"));
    EXPECT_EQ(records[0].values[4].value<DbfDecimal>(), DbfDecimal::fromScaled(12345678, 2));
    EXPECT_EQ(records[1].values[5].value<DbfDecimal>().toString(), "999999999999999.99");
    EXPECT_EQ(records[1].values[7].toString(), longMemo());
    EXPECT_EQ(records[0].values[3].toDate(), QDate(2024, 3, 31));
    // Empty date and flag cells read back as invalid QVariants.
    EXPECT_FALSE(records[2].values[3].isValid());
    EXPECT_FALSE(records[2].values[6].isValid());
}

TEST(DbfCodec, TableWithoutMemoIsVersion3WithoutMemoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("conf.dbf");
    // No memo field: no .DBT appears beside the table and the version byte is 0x03.
    ASSERT_TRUE(writeDbfTable(path, {DbfField::character("KLUCZ", 20), DbfField::numeric("WARTOSC", 6)},
                              {{"ZQ_WERSJA", 12}}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("conf.dbt")));
    const QJsonObject dump = dbfreadDump(path);
    EXPECT_EQ(dump["version"].toInt(), 0x03);
    EXPECT_EQ(dump["records"].toArray().at(0).toObject()["WARTOSC"].toString(), "12");
    // memoPathFor swaps only the extension and follows its case: .dbf gives .dbt, .DBF gives .DBT.
    EXPECT_EQ(DbfWriter::memoPathFor("/a/x.dbf"), "/a/x.dbt");
    EXPECT_EQ(DbfWriter::memoPathFor("/a/X4A00102ZQ.DBF"), "/a/X4A00102ZQ.DBT");
}

TEST(DbfCodec, ReadsTablesWrittenByPythonDbf)
{
    QTemporaryDir dir;
    // Python's dbf writes a dBASE III table in cp1250 with a memo; the reader must decode Polish
    // text, a 14-digit decimal, a date and both flags.
    const ToolResult made = runPython(QStringLiteral(R"(
import sys, dbf, datetime, decimal
t = dbf.Table(sys.argv[1], 'REGON C(9); NAZWA C(40); R1 N(15,2); ILE N(5,0); DATA D; MAP L; UWAGI M',
              dbf_type='db3', codepage='cp1250')
t.open(dbf.READ_WRITE)
t.append(('123456789', 'Łódź – Śródmieście', decimal.Decimal('123456789012.34'), 42,
          datetime.date(2024, 12, 31), True, 'Zażółć gęślą jaźń\r\nkoniec'))
t.append(('', '', decimal.Decimal('-0.05'), 0, None, False, ''))
t.close()
)"),
                                      {dir.filePath("ZqPy.dbf")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    DbfReader reader;
    ASSERT_TRUE(reader.open(dir.filePath("ZqPy.dbf"))) << reader.errorString().toStdString();
    QList<DbfRecord> records;
    ASSERT_TRUE(reader.readAll(records)) << reader.errorString().toStdString();
    ASSERT_EQ(records.size(), 2);
    const QVariantList &a = records[0].values;
    EXPECT_EQ(a[0].toString(), "123456789");
    EXPECT_EQ(a[1].toString(), QStringLiteral("Łódź – Śródmieście"));
    EXPECT_EQ(a[2].value<DbfDecimal>(), DbfDecimal::fromScaled(12345678901234, 2));
    // An N(5,0) field reads as a DbfDecimal of scale 0, not as a plain integer.
    EXPECT_EQ(a[3].value<DbfDecimal>(), DbfDecimal::fromScaled(42, 0));
    EXPECT_EQ(a[4].toDate(), QDate(2024, 12, 31));
    EXPECT_EQ(a[5], QVariant(true));
    EXPECT_EQ(a[6].toString(), QStringLiteral("Zażółć gęślą jaźń\r\nkoniec"));
    const QVariantList &b = records[1].values;
    EXPECT_EQ(b[2].value<DbfDecimal>().toString(), "-0.05");
    // A None date reads as invalid, and an empty memo as an empty string.
    EXPECT_FALSE(b[4].isValid());
    EXPECT_EQ(b[5], QVariant(false));
    EXPECT_EQ(b[6].toString(), QString());
}

TEST(DbfCodec, DeletedRecordsAreSkippedUnlessAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.DBF");
    ASSERT_TRUE(writeDbfTable(path, {DbfField::character("A", 3)}, {{"one"}, {"two"}}));
    QByteArray bytes = fileBytes(path);
    // 32 header bytes, one 32-byte field descriptor and the terminator reach the first record; 1
    // more skips its deletion flag and 4 more cross its 3 characters plus the next record's
    // flag... landing on the second record's text instead would be wrong, so the offset targets
    // that record's flag.
    bytes[32 + 32 + 1 + 4] = '*'; // second record
    ASSERT_TRUE(writeBytes(path, bytes));
    DbfReader reader;
    ASSERT_TRUE(reader.open(path));
    QList<DbfRecord> records;
    ASSERT_TRUE(reader.readAll(records));
    ASSERT_EQ(records.size(), 1);
    // With true, deleted records are included and marked; the size going from 1 to 2 shows the
    // list is refilled rather than appended to.
    ASSERT_TRUE(reader.readAll(records, true));
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[1].deleted);
}

// Amounts that arrive as doubles are taken at their shortest decimal form, then rounded half away from zero.
TEST(DbfCodec, DoublesRoundAtTheirShortestDecimalForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.DBF");
    // 1.005 as a double lies just below 1.005, but its shortest decimal form is 1.005, so it
    // rounds to 1.01; -0.004 gives 0.00 with no minus sign, while -0.005 gives -0.01.
    const QList<QPair<double, const char *>> cases = {
        {1.005, "1.01"}, {-2.675, "-2.68"}, {0.1 + 0.2, "0.30"}, {-0.004, "0.00"}, {-0.005, "-0.01"},
        {123456789.125, "123456789.13"}, {1e-300, "0.00"}, {7.0, "7.00"}};
    QList<QVariantList> rows;
    for (const auto &c : cases)
        rows.append(QVariantList{c.first});
    ASSERT_TRUE(writeDbfTable(path, {DbfField::numeric("R1", 15, 2)}, rows));
    DbfReader reader;
    QList<DbfRecord> records;
    ASSERT_TRUE(reader.open(path) && reader.readAll(records));
    ASSERT_EQ(records.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(records[i].values[0].value<DbfDecimal>().toString(), cases[i].second) << i;
}

// Values a column cannot hold are refused, never cut or rounded, and the target stays as it was.
struct RefusedValue
{
    const char *name;
    DbfField field;
    QVariant value;
    // Text the error must contain; nullptr marks a control case that must succeed.
    const char *messagePart;
};

TEST(DbfCodec, WriterRefusesWhatAColumnCannotHold)
{
    // The controls show where the limits lie: "Łódź" fits C(5) and -12.5 fits N(6,2) as -12.50, so
    // a longer name, 1234.56 and a third decimal are refused for their size, not for their form;
    // "T" is accepted as a flag while "tak" is not.
    const RefusedValue cases[] = {
        {"text_fits", DbfField::character("NAZWA", 5), QStringLiteral("Łódź"), nullptr}, // control rows
        {"number_fits", DbfField::numeric("R1", 6, 2), "-12.5", nullptr},
        {"text_too_long", DbfField::character("NAZWA", 5), QStringLiteral("Gmina X"), "dłuższy"},
        {"not_in_1250", DbfField::character("NAZWA", 20), QStringLiteral("suma ∑"), "Windows-1250"},
        {"number_too_wide", DbfField::numeric("R1", 6, 2), "1234.56", "nie mieści"},
        {"too_many_decimals", DbfField::numeric("R1", 15, 2), "1.005", "poprawnej liczby"},
        {"comma_decimal", DbfField::numeric("R1", 15, 2), "12,50", "poprawnej liczby"},
        {"exponent", DbfField::numeric("R1", 15, 2), "1e5", "poprawnej liczby"},
        {"not_a_date", DbfField::date("DATA"), "jutro", "daty"},
        {"flag_as_text", DbfField::logical("MAP"), "T", nullptr},
        {"flag_unknown_text", DbfField::logical("MAP"), "tak", "logicznej"},
        {"eof_in_memo", DbfField::memo("UWAGI"), QStringLiteral("a\x1A" "b"), "sterujący"},
    };
    for (const RefusedValue &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("T.DBF");
        // Seeds the target with known bytes, so a refused write can be shown to leave them as they
        // were and to create no memo file.
        ASSERT_TRUE(writeBytes(path, "previous"));
        QString error;
        const bool ok = writeDbfTable(path, {c.field}, {{c.value}}, &error);
        if (!c.messagePart) {
            EXPECT_TRUE(ok) << error.toStdString();
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.messagePart))) << error.toStdString();
        EXPECT_EQ(fileBytes(path), "previous");
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("T.DBT")));
    }
}

TEST(DbfCodec, WriterRefusesLayoutsItCannotWrite)
{
    QTemporaryDir dir;
    QString error;
    // Two names that cut to the same 10 characters collide, and the error names the cut form.
    EXPECT_FALSE(writeDbfTable(dir.filePath("a.dbf"),
                               {DbfField::character("DATAWYSLANIA", 3), DbfField::character("DATAWYSLANO", 3)}, {},
                               &error));
    EXPECT_TRUE(error.contains("DATAWYSLAN")) << error.toStdString();
    // A 255-wide C field, an N(5,4), an empty layout and a row with more values than fields are
    // refused as well, and no file is left behind.
    EXPECT_FALSE(writeDbfTable(dir.filePath("a.dbf"), {DbfField::character("X", 255)}, {}, &error));
    EXPECT_FALSE(writeDbfTable(dir.filePath("a.dbf"), {DbfField::numeric("X", 5, 4)}, {}, &error));
    EXPECT_FALSE(writeDbfTable(dir.filePath("a.dbf"), {}, {}, &error));
    EXPECT_FALSE(writeDbfTable(dir.filePath("a.dbf"), {DbfField::character("X", 3)}, {{"a", "b"}}, &error));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.dbf")));
}

// Damaged tables from outside: each is an error with a Polish sentence, never a crash.
// The healthy table: ID N(5), NAZWA C(10), KWOTA N(12,2), DATA D, FLAG L, UWAGI M; records at 225,
// 47 bytes each: flag 0, ID 1, NAZWA 6, KWOTA 16, DATA 28, FLAG 36, UWAGI 37.
constexpr int Rec = 225;
// Rec is 32 header bytes + 6 descriptors of 32 + 1 terminator = 225; RecLen is 1 flag + 5 + 10 +
// 12 + 8 + 1 + 10 = 47.
constexpr int RecLen = 47;

struct DamagedTable
{
    const char *name;
    // Edits the .DBF and .DBT bytes in place; clearing keepDbt deletes the memo file instead of
    // rewriting it.
    std::function<void(QByteArray &dbf, QByteArray &dbt, bool &keepDbt)> damage;
    const char *messagePart;
};

// Overwrites bytes at an offset without changing the length, used to plant text in a record field.
void put(QByteArray &data, int at, const QByteArray &bytes)
{
    data.replace(at, bytes.size(), bytes);
}

// Offsets in the header: 4 is the record count, 8 the header length, 10 the record length, 32 + 11
// the first field's type and 32 + 32 + 16 the second field's length; Rec + n is the field at
// offset n of the first record. The healthy file holds 2 records, so a count of 3 must read as
// truncated, and 1 or 0 as a mismatch.
const DamagedTable DamagedTables[] = {
    {"empty_file", [](QByteArray &d, QByteArray &, bool &) { d.clear(); }, "uszkodzony nagłówek"},
    {"header_length_too_small", [](QByteArray &d, QByteArray &, bool &) { qToLittleEndian<quint16>(5, d.data() + 8); },
     "uszkodzony nagłówek"},
    {"header_length_beyond_file",
     [](QByteArray &d, QByteArray &, bool &) { qToLittleEndian<quint16>(0xFFFF, d.data() + 8); }, "uszkodzony nagłówek"},
    {"record_length_wrong",
     [](QByteArray &d, QByteArray &, bool &) { qToLittleEndian<quint16>(RecLen + 1, d.data() + 10); },
     "uszkodzony nagłówek"},
    {"terminator_missing", [](QByteArray &d, QByteArray &, bool &) { d[Rec - 1] = 'X'; }, "uszkodzony nagłówek"},
    {"unknown_field_type", [](QByteArray &d, QByteArray &, bool &) { d[32 + 11] = 'X'; }, "nieobsługiwanego typu"},
    {"zero_field_length", [](QByteArray &d, QByteArray &, bool &) { d[32 + 32 + 16] = 0; }, "uszkodzony nagłówek"},
    {"not_dbase_3", [](QByteArray &d, QByteArray &, bool &) { d[0] = char(0x30); }, "dBASE III"},
    {"truncated_records", [](QByteArray &d, QByteArray &, bool &) { d.truncate(Rec + RecLen + 20); }, "obcięty"},
    {"record_count_too_high",
     [](QByteArray &d, QByteArray &, bool &) { qToLittleEndian<quint32>(1000000, d.data() + 4); }, "obcięty"},
    {"record_count_one_too_high", [](QByteArray &d, QByteArray &, bool &) { qToLittleEndian<quint32>(3, d.data() + 4); },
     "obcięty"},
    // A count below the records held would hide the rest: the reader would take less than the file holds.
    {"record_count_lowered", [](QByteArray &d, QByteArray &, bool &) { qToLittleEndian<quint32>(1, d.data() + 4); },
     "(1) nie zgadza się z długością"},
    {"record_count_zero", [](QByteArray &d, QByteArray &, bool &) { qToLittleEndian<quint32>(0, d.data() + 4); },
     "(0) nie zgadza się z długością"},
    {"bytes_after_end_mark", [](QByteArray &d, QByteArray &, bool &) { d.append("x"); }, "nie zgadza się z długością"},
    {"second_end_mark", [](QByteArray &d, QByteArray &, bool &) { d.append('\x1A'); }, "nie zgadza się z długością"},
    {"other_byte_for_end_mark", [](QByteArray &d, QByteArray &, bool &) { d[d.size() - 1] = ' '; },
     "nie zgadza się z długością"},
    {"half_a_record_after_the_last", [](QByteArray &d, QByteArray &, bool &) { d.insert(d.size() - 1, QByteArray(20, ' ')); },
     "nie zgadza się z długością"},
    {"memo_pointer_beyond_file", [](QByteArray &d, QByteArray &, bool &) { put(d, Rec + 37, "      9999"); },
     "poza plik memo"},
    {"memo_pointer_huge", [](QByteArray &d, QByteArray &, bool &) { put(d, Rec + 37, "9999999999"); },
     "poza plik memo"},
    {"memo_pointer_not_a_number", [](QByteArray &d, QByteArray &, bool &) { put(d, Rec + 37, "     1x2  "); },
     "poza plik memo"},
    {"memo_without_terminator", [](QByteArray &, QByteArray &m, bool &) { m.truncate(512 + 5); }, "obcięty"},
    {"memo_file_missing", [](QByteArray &, QByteArray &, bool &keep) { keep = false; }, "Brak pliku memo"},
    {"bad_number", [](QByteArray &d, QByteArray &, bool &) { put(d, Rec + 16, "     12a.50"); }, "liczby"},
    {"number_with_comma", [](QByteArray &d, QByteArray &, bool &) { put(d, Rec + 16, "      12,50"); }, "liczby"},
    {"overflow_stars", [](QByteArray &d, QByteArray &, bool &) { put(d, Rec + 16, "************"); }, "liczby"},
    {"bad_date", [](QByteArray &d, QByteArray &, bool &) { put(d, Rec + 28, "20241341"); }, "daty"},
    {"bad_logical", [](QByteArray &d, QByteArray &, bool &) { d[Rec + 36] = 'X'; }, "logicznej"},
    {"bad_deletion_flag", [](QByteArray &d, QByteArray &, bool &) { d[Rec] = 'Q'; }, "uszkodzony"},
};

// The records end where the header says; the one end-of-file mark after them may be there or not,
// as dbfread and other readers take it (they stop at the mark or at the end of the file).
TEST(DbfCodec, TheEndMarkAfterTheRecordsIsOptional)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.DBF");
    // Runs with an empty table and with two rows, each once with and once without the trailing end
    // mark.
    for (int rows : {0, 2}) {
        SCOPED_TRACE(rows);
        QList<QVariantList> records;
        for (int i = 0; i < rows; ++i)
            records.append(QVariantList{QStringLiteral("w%1").arg(i)});
        ASSERT_TRUE(writeDbfTable(path, {DbfField::character("A", 3)}, records));
        QByteArray bytes = fileBytes(path);
        // 32 header + 32 descriptor + 1 terminator + 4 per row + 1 end mark gives 66 bytes for no
        // rows and 74 for two.
        ASSERT_EQ(bytes.size(), 32 + 32 + 1 + rows * 4 + 1); // what we write: one end mark
        ASSERT_EQ(bytes.back(), '\x1A');
        for (bool withMark : {true, false}) {
            SCOPED_TRACE(withMark);
            // chopped(1) drops only the end mark.
            ASSERT_TRUE(writeBytes(path, withMark ? bytes : bytes.chopped(1)));
            DbfReader reader;
            QList<DbfRecord> read;
            ASSERT_TRUE(reader.open(path) && reader.readAll(read)) << reader.errorString().toStdString();
            EXPECT_EQ(read.size(), rows);
            // dbfread must count the same records in both forms.
            EXPECT_EQ(dbfreadDump(path)["records"].toArray().size(), rows);
        }
    }
}

class DamagedDbf : public ::testing::TestWithParam<DamagedTable>
{
};

TEST_P(DamagedDbf, IsAnErrorNeverACrash)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("D4A00102ZQ.DBF");
    const DbfLayout layout = {DbfField::numeric("ID", 5), DbfField::character("NAZWA", 10),
                              DbfField::numeric("KWOTA", 12, 2), DbfField::date("DATA"), DbfField::logical("FLAG"),
                              DbfField::memo("UWAGI")};
    // Two healthy rows give the 225 + 2 × 47 + 1 = 320-byte file every damage starts from.
    ASSERT_TRUE(writeDbfTable(path, layout,
                              {{1, "Gmina", "10.50", QDate(2024, 1, 2), true, "uwaga"},
                               {2, "Miasto", "-1.00", QDate(2024, 1, 3), false, "druga"}}));
    QByteArray dbf = fileBytes(path);
    QByteArray dbt = fileBytes(dir.filePath("D4A00102ZQ.DBT"));
    ASSERT_EQ(dbf.size(), Rec + 2 * RecLen + 1);
    bool keepDbt = true;
    // Applies the one damage of this instantiation.
    GetParam().damage(dbf, dbt, keepDbt);
    ASSERT_TRUE(writeBytes(path, dbf));
    if (keepDbt)
        ASSERT_TRUE(writeBytes(dir.filePath("D4A00102ZQ.DBT"), dbt));
    else
        ASSERT_TRUE(QFile::remove(dir.filePath("D4A00102ZQ.DBT")));

    DbfReader reader;
    QList<DbfRecord> records;
    const bool ok = reader.open(path) && reader.readAll(records);
    EXPECT_FALSE(ok);
    // On failure no partial records may be handed back.
    EXPECT_TRUE(records.isEmpty());
    const QString message = reader.errorString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().messagePart))) << message.toStdString();
    // Each message is a full sentence ending in a period.
    EXPECT_TRUE(message.endsWith(u'.')) << message.toStdString();
}

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Table, DamagedDbf, ::testing::ValuesIn(DamagedTables),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DbfDecimal, ParsesAndRescalesExactly)
{
    struct Case
    {
        const char *text;
        bool valid;
        qint64 units;
        int scale;
    };
    // Parsing keeps the scale as written, so ".5" is 5 at scale 1 and "1." is 1 at scale 0; spaces
    // are trimmed at the ends but not allowed inside, and a bare sign or point, a comma, an
    // exponent, a second point and the 19-digit number are all refused.
    const Case cases[] = {
        {"1234.56", true, 123456, 2}, {"-0.05", true, -5, 2},  {"+7", true, 7, 0},   {".5", true, 5, 1},
        {"  12  ", true, 12, 0},      {"1.", true, 1, 0},      {"", false, 0, 0},    {"-", false, 0, 0},
        {".", false, 0, 0},           {"1,5", false, 0, 0},    {"1e3", false, 0, 0}, {"1.2.3", false, 0, 0},
        {"1 000", false, 0, 0},       {"1234567890123456789", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = DbfDecimal::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(parsed->units(), c.units);
            EXPECT_EQ(parsed->scale(), c.scale);
        }
    }
    // unitsAtScale rescales only when nothing is lost: 1.50 gives 15 at scale 1, while 1.55 has no
    // exact scale-1 form.
    EXPECT_EQ(DbfDecimal::fromScaled(150, 2).unitsAtScale(1), std::optional<qint64>(15));
    EXPECT_EQ(DbfDecimal::fromScaled(155, 2).unitsAtScale(1), std::nullopt);
    EXPECT_EQ(DbfDecimal::fromScaled(-5, 2).toString(), "-0.05");
    // The qint64 minimum prints correctly even though its magnitude does not fit a positive
    // qint64.
    EXPECT_EQ(DbfDecimal::fromScaled(std::numeric_limits<qint64>::min(), 0).toString(), "-9223372036854775808");
    // Equality compares values, not representations: 1.5 equals 1.50.
    EXPECT_EQ(DbfDecimal::fromScaled(15, 1), DbfDecimal::fromScaled(150, 2));
    // A rescale that would overflow qint64 gives nullopt.
    EXPECT_EQ(DbfDecimal::fromScaled(std::numeric_limits<qint64>::max(), 0).unitsAtScale(2), std::nullopt);
}

} // namespace
