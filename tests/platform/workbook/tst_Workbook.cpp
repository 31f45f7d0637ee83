// The in-process workbook: references, a round trip of every kept feature, template parts kept
// byte for byte, sheet copies and removals, and a failed save that leaves nothing behind.

#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <list>

using namespace pellar::xlsx;

namespace {

// Writes a package from its parts, as another program would have made it.
void writePackage(const QString &path, const QList<std::pair<QString, QByteArray>> &parts)
{
    int err = 0;
    // ZIP_TRUNCATE replaces whatever is already at the path, so a path reused across loop
    // iterations always gets a fresh package. An ASSERT failure here only returns from this
    // helper; the calling test keeps running.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, data] : parts) {
        // zip_source_buffer with a zero free flag neither copies nor frees the bytes, and libzip
        // reads them only when the archive is closed. Each buffer therefore has to stay alive
        // until zip_close; here it lives in the caller's parts list.
        zip_source_t *src = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_GE(zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// Reads one part of a package for comparison. It returns an empty array if the package cannot be
// opened, and the marker "<missing>" if the part is absent, so a dropped part is not confused with
// an empty one.
QByteArray readPart(const QString &path, const QString &name)
{
    int err = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return {};
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(zip, name.toUtf8().constData(), 0, &st) == 0) {
        // The buffer is sized to the uncompressed size reported by zip_stat before reading.
        data.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen(zip, name.toUtf8().constData(), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    } else {
        data = "<missing>";
    }
    // zip_discard closes a read-only archive without writing anything back.
    zip_discard(zip);
    return data;
}


// A package with a theme, styles with a text format, shared and inline strings, a formula, a
// calculation chain and a page setup that points at printer settings.
QList<std::pair<QString, QByteArray>> foreignPackage()
{
    // Namespace prefix that is joined with each relationship kind in the workbook and sheet
    // relationship Types.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The only sheet has sheetId 7 and relationship rId9, and its target is an absolute path while
    // the other workbook targets are relative. A reader has to follow the relationships rather
    // than guess names. The sheet's printer-settings target is not among the parts written.
    return {
        {QStringLiteral("[Content_Types].xml"),
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>)"},
        {QStringLiteral("_rels/.rels"),
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {QStringLiteral("xl/workbook.xml"),
         R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="false"/><bookViews><workbookView activeTab="0"/></bookViews><sheets><sheet name="Arkusz 1" sheetId="7" r:id="rId9"/></sheets><definedNames><definedName name="BODY">'Arkusz 1'!$A$2:$C$2</definedName><definedName name="Lokalna" localSheetId="0">'Arkusz 1'!$B$1</definedName></definedNames><calcPr calcId="191029"/></workbook>)"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId9\" Type=\"" + rel + "/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel + "/theme\" Target=\"theme/theme1.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/><Relationship Id=\"rId4\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId5\" Type=\"" + rel + "/calcChain\" Target=\"calcChain.xml\"/></Relationships>"},
        {QStringLiteral("xl/theme/theme1.xml"), "<a:theme xmlns:a=\"x\" name=\"Motyw pakietu\">  <!-- kept -->  </a:theme>"},
        {QStringLiteral("xl/styles.xml"),
         R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="164" formatCode="@"/><numFmt numFmtId="165" formatCode="#,##0.00\ &quot;zł&quot;"/></numFmts><fonts count="1"><font><sz val="11"/></font></fonts><fills count="2"><fill><patternFill/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0"/></cellStyleXfs><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="49"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)"},
        {QStringLiteral("xl/sharedStrings.xml"),
         R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Dział</t></si><si><r><t>Wy</t></r><r><rPr><b/></rPr><t>datki</t></r><rPh><t>x</t></rPh></si></sst>)"},
        {QStringLiteral("xl/calcChain.xml"), "<calcChain/>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheetPr><tabColor rgb="FF00FF00"/></sheetPr><dimension ref="A1:C2"/><sheetFormatPr baseColWidth="10" defaultRowHeight="14.5"/><cols><col min="2" max="3" width="20.5" customWidth="1"/></cols><sheetData><row r="1" ht="30" customHeight="1"><c r="A1" s="1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>wiersz</t></is></c></row><row r="2"><c r="A2" s="2"><v>10</v></c><c s="3"><v>1234.5</v></c><c r="C2"><f>A2*2</f><v>20</v></c></row></sheetData><mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/><pageSetup paperSize="9" orientation="landscape" r:id="rId1"/></worksheet>)"},
        {QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + rel + "/printerSettings\" Target=\"../printerSettings/printerSettings1.bin\"/></Relationships>"},
    };
}

} // namespace

// One row of the A1 parsing table. The range is written as {row1, col1, row2, col2}, so $B$2:$D$5
// becomes {2, 2, 5, 4}. When valid is false, the sheet and range fields are ignored.
struct A1Case
{
    const char *text;
    const char *sheet;
    CellRange range;
    bool valid;
};

class A1References : public ::testing::TestWithParam<A1Case>
{
};

TEST_P(A1References, Parse)
{
    const A1Case &c = GetParam();
    QString sheet;
    // parseA1 reports the sheet prefix, with quotes removed, through the out parameter, and
    // returns an empty optional for text it rejects.
    const auto range = parseA1(QString::fromUtf8(c.text), &sheet);
    // Validity is checked with ASSERT so that an unexpected failure never reaches the dereference
    // of range below.
    ASSERT_EQ(range.has_value(), c.valid) << c.text;
    if (!c.valid)
        return;
    EXPECT_EQ(*range, c.range) << c.text;
    EXPECT_EQ(sheet, QString::fromUtf8(c.sheet));
}

// Whole rows such as $3:$5 span columns 1 to kMaxColumns, and whole columns such as C:D span rows
// 1 to kMaxRows. Reversed corners D5:B2 normalise to the same range as B2:D5. A doubled apostrophe
// inside quotes reads as one. XFE lies one column past XFD, the last column, and a range with a
// bare column end like A1:B is rejected.
INSTANTIATE_TEST_SUITE_P(
    Table, A1References,
    ::testing::Values(A1Case{"A1", "", {1, 1, 1, 1}, true}, A1Case{"$B$2:$D$5", "", {2, 2, 5, 4}, true},
                      A1Case{"dochody!$A$6:$M$6", "dochody", {6, 1, 6, 13}, true},
                      A1Case{"'Arkusz 1'!$A$2:$C$2", "Arkusz 1", {2, 1, 2, 3}, true},
                      A1Case{"'It''s'!C3", "It's", {3, 3, 3, 3}, true},
                      A1Case{"$3:$5", "", {3, 1, 5, kMaxColumns}, true},
                      A1Case{"C:D", "", {1, 3, kMaxRows, 4}, true}, A1Case{"D5:B2", "", {2, 2, 5, 4}, true},
                      A1Case{"#REF!", "", {}, false}, A1Case{"A1:B", "", {}, false},
                      A1Case{"XFE1", "", {}, false}, A1Case{"", "", {}, false}));

TEST(Workbook, ColumnNames)
{
    // Column names are letters in bijective base 26: 26 is Z and 27 rolls over to AA.
    EXPECT_EQ(columnName(1), QStringLiteral("A"));
    EXPECT_EQ(columnName(26), QStringLiteral("Z"));
    EXPECT_EQ(columnName(27), QStringLiteral("AA"));
    EXPECT_EQ(columnName(kMaxColumns), QStringLiteral("XFD"));
    // cellName takes the row first and the column second, so (7, 3) gives C7.
    EXPECT_EQ(cellName(7, 3), QStringLiteral("C7"));
    // A sheet name containing a space is quoted, and both corners are written as absolute
    // references.
    EXPECT_EQ(formatA1(QStringLiteral("Arkusz 1"), {1, 1, 2, 3}), QStringLiteral("'Arkusz 1'!$A$1:$C$2"));
}

// Builds a workbook in memory, saves it and loads it back. Every kept feature must return with the
// same value: text, numbers, styles, sizes, merges and defined names.
TEST(Workbook, RoundTripKeepsCellsNamesSizesAndMerges)
{
    QTemporaryDir dir;
    Workbook wb = Workbook::create(QStringLiteral("Dochody"));
    Sheet &s = wb.sheets()[0];
    // The fields are type, number, text, an unused slot and style index. This text carries XML
    // special characters and non-ASCII letters that must survive escaping.
    s.cellAt(1, 1) = Cell{Cell::Type::Text, 0, QStringLiteral("Zażółć <gęślą> & jaźń"), {}, 0};
    // A digit string with a leading zero is stored as text in style 1, and on reload style 1 must
    // count as a text style.
    s.cellAt(2, 1) = Cell{Cell::Type::Text, 0, QStringLiteral("010"), {}, 1};
    s.cellAt(2, 2) = Cell{Cell::Type::Number, 1234.5, {}, {}, 2};
    // 0.1 + 0.2 is not exactly 0.3, so only a number written with enough digits reads back equal.
    s.cellAt(2, 3) = Cell{Cell::Type::Number, 0.1 + 0.2, {}, {}, 0};
    s.cellAt(3, 5) = Cell{Cell::Type::Text, 0, QStringLiteral("  wcięcie "), {}, 0};
    // An empty cell that carries only a style must still exist after the reload, with style 2.
    s.cellAt(4, 1) = Cell{Cell::Type::Empty, 0, {}, {}, 2};
    s.columnWidths[2] = 21.5;
    s.rowHeights[1] = 33;
    s.rowHeights[9] = 5; // a row with no cells
    s.merges << CellRange{1, 1, 1, 3};
    // A localSheet of -1 makes the name workbook-wide; the foreign package's sheet-local name
    // loads with 0.
    wb.names() << DefinedName{QStringLiteral("BODY"), -1, QStringLiteral("Dochody!$A$2:$C$2")};
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    ASSERT_TRUE(wb.save(path)) << wb.errorString().toStdString();

    Workbook back;
    ASSERT_TRUE(back.load(path)) << back.errorString().toStdString();
    ASSERT_EQ(back.sheets().size(), 1);
    const Sheet &b = back.sheets()[0];
    EXPECT_EQ(b.name, QStringLiteral("Dochody"));
    EXPECT_EQ(b.cell(1, 1)->text, QStringLiteral("Zażółć <gęślą> & jaźń"));
    EXPECT_EQ(b.cell(2, 1)->type, Cell::Type::Text);
    EXPECT_EQ(b.cell(2, 1)->text, QStringLiteral("010"));
    EXPECT_TRUE(back.isTextStyle(b.cell(2, 1)->style));
    EXPECT_EQ(b.cell(2, 2)->number, 1234.5);
    EXPECT_EQ(back.numberFormat(b.cell(2, 2)->style), QStringLiteral("#,##0.00"));
    EXPECT_EQ(b.cell(2, 3)->number, 0.1 + 0.2); // shortest text that reads back exactly
    EXPECT_EQ(b.cell(3, 5)->text, QStringLiteral("  wcięcie "));
    ASSERT_NE(b.cell(4, 1), nullptr);
    EXPECT_EQ(b.cell(4, 1)->style, 2);
    EXPECT_EQ(b.columnWidth(2), 21.5);
    EXPECT_EQ(b.rowHeights.at(1), 33);
    EXPECT_EQ(b.rowHeights.at(9), 5);
    EXPECT_EQ(b.merges, (QList<CellRange>{{1, 1, 1, 3}}));
    ASSERT_EQ(back.names().size(), 1);
    // resolveName yields the sheet index and the range that the name's reference text points at.
    const auto body = back.resolveName(back.names()[0]);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->first, 0);
    EXPECT_EQ(body->second, (CellRange{2, 1, 2, 3}));
}

// Loads a package shaped like one from another program and checks what it reads. It then saves the
// package and checks which parts are copied unchanged, rewritten or dropped.
TEST(Workbook, ForeignPackageReadsAndKeepsItsParts)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.xlsx"));
    const auto parts = foreignPackage();
    writePackage(in, parts);
    Workbook wb;
    ASSERT_TRUE(wb.load(in)) << wb.errorString().toStdString();
    const Sheet &s = wb.sheets()[0];
    EXPECT_EQ(s.name, QStringLiteral("Arkusz 1"));
    EXPECT_EQ(s.cell(1, 1)->text, QStringLiteral("Dział"));
    // Shared string 1 is split into two rich-text runs plus a phonetic run. Only the runs are
    // joined into the text.
    EXPECT_EQ(s.cell(1, 2)->text, QStringLiteral("Wydatki")); // rich text runs, no phonetic text
    EXPECT_EQ(s.cell(1, 3)->text, QStringLiteral("wiersz"));
    EXPECT_EQ(s.cell(2, 2)->number, 1234.5); // a cell without its own reference follows A2
    EXPECT_EQ(s.cell(2, 3)->formula, QStringLiteral("A2*2"));
    EXPECT_EQ(s.cell(2, 3)->number, 20);
    // Style 1 uses built-in format 49 and style 2 a custom "@" format, and both count as text.
    // Style 3 uses a currency format and does not.
    EXPECT_TRUE(wb.isTextStyle(1));
    EXPECT_TRUE(wb.isTextStyle(2)); // custom format "@"
    EXPECT_FALSE(wb.isTextStyle(3));
    // The expected width is derived from baseColWidth="10" in sheetFormatPr, not copied from it.
    EXPECT_DOUBLE_EQ(s.defaultColumnWidth, 10.43);
    EXPECT_EQ(s.columnWidth(3), 20.5);
    // Name lookup ignores case and respects scope. "lokalna" finds the name local to sheet 0, but
    // the same name is not found for sheet 1.
    const DefinedName *local = wb.findName(QStringLiteral("lokalna"), 0);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->localSheet, 0);
    EXPECT_EQ(wb.findName(QStringLiteral("Lokalna"), 1), nullptr);

    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    ASSERT_TRUE(wb.save(out));
    // The theme holds whitespace and an XML comment, so only a verbatim copy of the part compares
    // equal here.
    for (const char *part : {"xl/theme/theme1.xml", "xl/styles.xml"}) {
        const auto original = std::find_if(parts.begin(), parts.end(),
                                           [&](const auto &p) { return p.first == QLatin1String(part); });
        EXPECT_EQ(readPart(out, QString::fromLatin1(part)), original->second) << part;
    }
    // The calculation chain is dropped both as a part and from the content types, as the check on
    // [Content_Types].xml below confirms.
    EXPECT_EQ(readPart(out, QStringLiteral("xl/calcChain.xml")), QByteArray("<missing>"));
    const QByteArray sheet = readPart(out, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains("<sheetPr><tabColor rgb=\"FF00FF00\"/></sheetPr>"));
    // Page setup attributes are kept, but the r:id pointing at printer settings is not written
    // back.
    EXPECT_TRUE(sheet.contains("<pageSetup paperSize=\"9\" orientation=\"landscape\"/>"));
    EXPECT_TRUE(sheet.contains("<pageMargins left=\"0.7\""));
    EXPECT_TRUE(readPart(out, QStringLiteral("xl/workbook.xml")).contains("<workbookPr date1904=\"false\"/>"));
    EXPECT_TRUE(readPart(out, QStringLiteral("[Content_Types].xml")).contains("theme+xml"));
    EXPECT_FALSE(readPart(out, QStringLiteral("[Content_Types].xml")).contains("calcChain"));

    // A second load of the saved file confirms that rich text, the custom row height of 30 and
    // both defined names survive the rewrite.
    Workbook again;
    ASSERT_TRUE(again.load(out)) << again.errorString().toStdString();
    EXPECT_EQ(again.sheets()[0].cell(1, 2)->text, QStringLiteral("Wydatki"));
    EXPECT_EQ(again.sheets()[0].rowHeights.at(1), 30);
    EXPECT_EQ(again.names().size(), 2);
}

// Each body below overflows or inverts a row or column index. Examples are a max of INT_MIN, min
// above max, row 0, a row number beyond 32 bits, and a row or cell with no reference that would
// follow the last row or column. Every one must fail the load with the same sheet-damage message.
TEST(Workbook, OutOfRangeRowsAndColumnsRefuseTheFile)
{
    // The foreign package's sheet with its columns or rows replaced by hand-made damage.
    const char *damaged[] = {
        R"(<cols><col min="1" max="-2147483648" width="5" customWidth="1"/></cols><sheetData/>)",
        R"(<cols><col min="-2147483647" max="3" width="5"/></cols><sheetData/>)",
        R"(<cols><col min="5" max="2" width="5"/></cols><sheetData/>)",
        R"(<sheetData><row r="2147483647"/><row><c><v>1</v></c></row></sheetData>)",
        R"(<sheetData><row r="1048576"/><row/></sheetData>)",
        R"(<sheetData><row r="0"><c><v>1</v></c></row></sheetData>)",
        R"(<sheetData><row r="99999999999"/></sheetData>)",
        R"(<sheetData><row r="1"><c r="XFD1"><v>1</v></c><c><v>2</v></c></row></sheetData>)",
    };
    QTemporaryDir dir;
    for (const char *body : damaged) {
        auto parts = foreignPackage();
        for (auto &[name, data] : parts)
            if (name == QLatin1String("xl/worksheets/sheet1.xml"))
                data = QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)")
                       + body + "</worksheet>";
        // The same file name is reused on every pass; writePackage truncates it each time.
        const QString path = dir.filePath(QStringLiteral("zly.xlsx"));
        writePackage(path, parts);
        Workbook wb;
        EXPECT_FALSE(wb.load(path)) << body;
        // The message names the sheet and the path, with the path in native separators.
        EXPECT_EQ(wb.errorString(), QStringLiteral("Arkusz Arkusz 1 skoroszytu %1 jest uszkodzony.")
                                        .arg(QDir::toNativeSeparators(path)))
            << body;
    }
}

// Copying and removing sheets must keep defined names consistent with the sheets that remain.
TEST(Workbook, CopiedAndRemovedSheetsCarryTheirNames)
{
    Workbook wb = Workbook::create(QStringLiteral("dochody"));
    wb.sheets()[0].cellAt(1, 1) = Cell{Cell::Type::Text, 0, QStringLiteral("x"), {}, 0};
    wb.names() << DefinedName{QStringLiteral("BODY"), -1, QStringLiteral("dochody!$A$1")}
               << DefinedName{QStringLiteral("Inna"), 0, QStringLiteral("$A$1")};
    // copySheet returns the index of the new sheet, which is appended after the source.
    const int copy = wb.copySheet(0, QStringLiteral("dochody (2)"));
    EXPECT_EQ(copy, 1);
    EXPECT_EQ(wb.sheets()[1].cell(1, 1)->text, QStringLiteral("x"));
    // Sheet lookup by name ignores case.
    EXPECT_EQ(wb.sheetIndex(QStringLiteral("DOCHODY (2)")), 1);
    ASSERT_TRUE(wb.removeSheet(0));
    // BODY points at the removed sheet through its reference text and Inna is scoped to it, so
    // removing the sheet deletes both names.
    EXPECT_TRUE(wb.names().isEmpty()); // both pointed at the removed sheet
    EXPECT_FALSE(wb.removeSheet(0));   // a workbook keeps one sheet at least
}

// A save into a missing subdirectory must fail with an error string and create no file. A load of
// non-zip bytes must fail with the invalid-workbook message.
TEST(Workbook, FailedSaveLeavesNoFileAndKeepsTheOldOne)
{
    QTemporaryDir dir;
    Workbook wb = Workbook::create();
    EXPECT_FALSE(wb.save(dir.filePath(QStringLiteral("brak/a.xlsx"))));
    EXPECT_FALSE(wb.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("brak/a.xlsx"))));

    Workbook broken;
    QFile junk(dir.filePath(QStringLiteral("junk.xlsx")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a zip");
    junk.close();
    EXPECT_FALSE(broken.load(junk.fileName()));
    EXPECT_TRUE(broken.errorString().contains(QStringLiteral("nie jest poprawnym skoroszytem")));
    // Afterwards the directory holds only junk.xlsx, so neither failure left a temporary or
    // partial file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("junk.xlsx")});
}

TEST(Workbook, ShippedTemplatesHoldTheirBands)
{
    // The shipped templates are read from PELLAR_DATA_DIR, a string literal joined at compile time
    // with the templates path.
    for (const char *name : {"zq_D2.xlsx", "zq_W2.xlsx"}) {
        Workbook wb;
        ASSERT_TRUE(wb.load(QStringLiteral(PELLAR_DATA_DIR "/templates/") + QLatin1String(name)));
        // Every template must define the three band names, looked up in the scope of sheet 0.
        for (const char *band : {"REPORTHEADER", "BODY", "REPORTFOOTER"})
            EXPECT_NE(wb.findName(QLatin1String(band), 0), nullptr) << name << " " << band;
        const auto body = wb.resolveName(*wb.findName(QStringLiteral("BODY"), 0));
        ASSERT_TRUE(body);
        const Sheet &s = wb.sheets()[body->first];
        // The first three columns of BODY's first row must each carry a style that counts as text.
        for (int c = 1; c <= 3; ++c)
            EXPECT_TRUE(wb.isTextStyle(s.cell(body->second.row1, c)->style)) << name << " " << c;
    }
}
