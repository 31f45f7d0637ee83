// The spreadsheet conversation: command strings, cell references, size arguments, the error
// texts and retry counts, and what pokes and requests do to and read from the workbook.

#include "forms/budget/ExcelDDEClient.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellar;
using xlsx::Cell;

namespace {

// Fixture: each test gets a fresh temporary folder holding a one-sheet workbook "dochody", and a
// client wired to a manager that journals every command string it sends. Tests then compare `sent`
// with exact command texts and `errors` with the reported error texts, in order.
class SpreadsheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The journal and the manager are attached before any other client call, so no command
        // escapes the journal.
        mgr.setJournal(&sent);
        client.SetDdeMgrClient(&mgr);
        // Errors are collected rather than left unhandled, so tests can assert on their count,
        // order and wording.
        client.OnError = [this](const DdeError &e) { errors << e.text(); };
        xlsx::Workbook wb = xlsx::Workbook::create(QStringLiteral("dochody"));
        xlsx::Sheet &s = wb.sheets()[0];
        // The last field is the style index; PokeCase names 1 as text "@" and 2 as amount. Cell
        // (1,2) holds a tab so that replies can later show how a tab inside a cell is sent.
        s.cellAt(1, 1) = Cell{Cell::Type::Text, 0, QStringLiteral("Dział"), {}, 0};
        s.cellAt(1, 2) = Cell{Cell::Type::Text, 0, QStringLiteral("a\tb"), {}, 0};
        // Row 2 is the range named BODY: text "1" with style 1, the number 20 with style 2, and
        // 1234.5 with the general style. Requests later show them as "1", "20" and "1234,5".
        s.cellAt(2, 1) = Cell{Cell::Type::Text, 0, QStringLiteral("1"), {}, 1};
        s.cellAt(2, 2) = Cell{Cell::Type::Number, 20, {}, {}, 2};
        s.cellAt(2, 3) = Cell{Cell::Type::Number, 1234.5, {}, {}, 0};
        // Only column 3 gets a width (15.7); GetColumnWidth on K3 later reads it back as 16.
        s.columnWidths[3] = 15.7;
        // The name lets SelectReference and RequestItemText use "BODY" instead of cell
        // coordinates; it covers the three row 2 cells.
        wb.names() << xlsx::DefinedName{QStringLiteral("BODY"), -1, QStringLiteral("dochody!$A$2:$C$2")};
        // The blank in the file name forces quoting in references such as "'[Zeszyt 1.xlsx]dochody
        // (2)'!W1K1".
        path = dir.filePath(QStringLiteral("Zeszyt 1.xlsx"));
        ASSERT_TRUE(wb.save(path));
    }
    // Connects and opens the workbook; the journal starts empty afterwards.
    void openBook()
    {
        client.StartExcel();
        ASSERT_TRUE(client.Active());
        ASSERT_TRUE(client.OpenWorkbook(path));
        sent.clear();
    }
    // Reads the server's active workbook directly, bypassing the client, so tests can see what
    // pokes and clears really stored. Call it only after openBook.
    xlsx::Sheet &sheet(int i = 0) { return mgr.server().activeWorkbook()->sheets()[i]; }

    QTemporaryDir dir;
    QString path;
    TDdeMgrClient mgr;
    TExcelDDEClient client;
    QStringList sent;
    QStringList errors;
};

} // namespace

// Each case runs one client call and checks both its bool result and the exact commands journaled
// for it.
TEST_F(SpreadsheetTest, CommandStrings)
{
    openBook();
    // One call, the commands it must send, and the result it must return.
    struct Case
    {
        std::function<bool()> op;
        QStringList commands;
        bool result;
    };
    // CellPos is {row, column}: SelectCell(2, 3) sends "W2K3". A row or column of 0 makes the call
    // return false and send nothing. SelectSheet trims and upper-cases " dochody " to "DOCHODY".
    // ResetColumnWidths({1,2},{4,5}) uses columns 2..5 ("K2:K5"), while ResetRowHeights uses rows
    // 1..4 ("W1:W4"), both with the standard size 10.00 and TRUE. SaveWorkbookAs trims the blanks
    // around the path.
    const QList<Case> cases{
        {[&] { return client.AppActivate(); }, {QStringLiteral("[APP.ACTIVATE]")}, true},
        {[&] { return client.AppMaximize(); }, {QStringLiteral("[APP.MAXIMIZE]")}, true},
        {[&] { return client.SelectCell(2, 3); }, {QStringLiteral("[SELECT(\"W2K3\")]")}, true},
        {[&] { return client.SelectCell(0, 5); }, {}, false},
        {[&] { return client.SelectRange({1, 1}, {2, 3}); }, {QStringLiteral("[SELECT(\"W1K1:W2K3\")]")}, true},
        {[&] { return client.SelectRange({1, 0}, {2, 3}); }, {}, false},
        {[&] { return client.SelectReference(QStringLiteral("BODY")); }, {QStringLiteral("[SELECT(\"BODY\")]")}, true},
        {[&] { return client.SelectSheet(QStringLiteral(" dochody ")); },
         {QStringLiteral("[WORKBOOK.SELECT(\"DOCHODY\")]")}, true},
        {[&] { return client.ResetColumnWidths({1, 2}, {4, 5}); },
         {QStringLiteral("[COLUMN.WIDTH(10.00, \"K2:K5\", TRUE)]")}, true},
        {[&] { return client.ResetRowHeights({1, 2}, {4, 5}); },
         {QStringLiteral("[ROW.HEIGHT(10.00, \"W1:W4\", TRUE)]")}, true},
        {[&] { return client.SaveWorkbookAs(QStringLiteral(" ") + dir.filePath(QStringLiteral("b.xlsx")) + QStringLiteral(" ")); },
         {QStringLiteral("[SAVE.AS(\"%1\")]").arg(dir.filePath(QStringLiteral("b.xlsx")))}, true},
    };
    for (const Case &c : cases) {
        // Cleared per case so each comparison sees only that case's commands. On failure the first
        // expected command names the case; it is empty for the refused ones.
        sent.clear();
        EXPECT_EQ(c.op(), c.result) << c.commands.value(0).toStdString();
        EXPECT_EQ(sent, c.commands);
    }
    // SAVE.AS must really write the file, not just be journaled.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("b.xlsx"))));
    // Even the cases returning false (row or column 0) must report no error.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Copying with an empty sheet name sends WORKBOOK.COPY("") and makes the copy, "dochody (2)", the
// active sheet.
TEST_F(SpreadsheetTest, SheetCopiesAndDeletions)
{
    openBook();
    ASSERT_TRUE(client.CopySheet(QString()));
    EXPECT_EQ(sent.value(0), QStringLiteral("[WORKBOOK.COPY(\"\")]"));
    EXPECT_EQ(client.GetActiveSheetName(), QStringLiteral("dochody (2)"));
    EXPECT_EQ(client.DDETopic(), QStringLiteral("dochody (2)")); // the topic follows the active sheet
    EXPECT_EQ(client.GetActiveWorkbookName(), QStringLiteral("Zeszyt 1.xlsx"));
    // The selection is given as quoted "[workbook]sheet" plus the cell, because both names contain
    // blanks.
    EXPECT_EQ(client.GetSelection(), QStringLiteral("'[Zeszyt 1.xlsx]dochody (2)'!W1K1"));
    // Copying "dochody" into the same workbook at position 1 puts the new "dochody (3)" first.
    ASSERT_TRUE(client.CopySheet(QStringLiteral("dochody"), QStringLiteral("Zeszyt 1.xlsx"), 1));
    EXPECT_EQ(sent.last(), QStringLiteral("[WORKBOOK.COPY(\"dochody\", \"Zeszyt 1.xlsx\", 1)]"));
    EXPECT_EQ(mgr.server().activeWorkbook()->sheets()[0].name, QStringLiteral("dochody (3)"));
    // DeleteSheet removes the active sheet; afterwards the original "dochody" is active again.
    ASSERT_TRUE(client.DeleteSheet());
    EXPECT_EQ(client.GetActiveSheetName(), QStringLiteral("dochody"));
    EXPECT_FALSE(client.CopySheet(QStringLiteral("brak"))); // refused, retried, then error 1000
    EXPECT_EQ(errors.last(),
              QStringLiteral("Excel DDE Client Error 1000 End Wait limit while execute macro: [WORKBOOK.COPY(\"brak\")]"));
}

// With the default WaitLimit, a refused command is sent 10 times.
TEST_F(SpreadsheetTest, RefusedCommandIsTriedTenTimesThenError1000)
{
    openBook();
    EXPECT_FALSE(client.ExecuteMacroWait(QStringLiteral("[FORMULA(\"=1+1\", \"W1K1\")]")));
    EXPECT_EQ(sent.size(), 10);
    ASSERT_EQ(errors.size(), 11); // each refusal is checked, then the retry error
    // Each refusal is reported as DMLERR_NOTPROCESSED, code 16393, before the final 1000 error.
    EXPECT_EQ(errors.first(), QStringLiteral("DDE Client Error - 16393 DMLERR_NOTPROCESSED"));
    EXPECT_EQ(errors.last(), QStringLiteral("Excel DDE Client Error 1000 End Wait limit while execute macro: "
                                            "[FORMULA(\"=1+1\", \"W1K1\")]"));
    sent.clear();
    // A WaitLimit of 0 still gives two attempts, not none.
    client.WaitLimit = 0;
    EXPECT_FALSE(client.ExecuteMacroWait(QStringLiteral("[NO.SUCH.COMMAND()]")));
    EXPECT_EQ(sent.size(), 2);
    // The server's parser refuses a missing bracket, an unclosed parenthesis or quote, empty
    // brackets, and an unquoted reference argument.
    for (const char *bad : {"SELECT(\"W1K1\")", "[SELECT(\"W1K1\"]", "[SELECT(\"W1K1)]", "[]", "[SELECT(W1K1)]"})
        EXPECT_FALSE(mgr.server().execute(QString::fromLatin1(bad))) << bad;
}

TEST_F(SpreadsheetTest, ErrorTextsAndErrorProcessed)
{
    // 0x400A is 16394 decimal. A code without a known name, such as 0x3FFF (16383), keeps the
    // trailing blank and adds no name.
    EXPECT_EQ(DdeErrorText(0x400A), QStringLiteral("DDE Client Error - 16394 DMLERR_NO_CONV_ESTABLISHED"));
    EXPECT_EQ(DdeErrorText(0x3FFF), QStringLiteral("DDE Client Error - 16383 "));
    // A topic that is no sheet of the active workbook: no conversation.
    EXPECT_FALSE(client.SetTopic(QStringLiteral("Brak")));
    EXPECT_FALSE(client.Active());
    EXPECT_EQ(errors.value(0), QStringLiteral("DDE Client Error - 16394 DMLERR_NO_CONV_ESTABLISHED"));
    // With ErrorProcessed set, the failure reaches the caller as a thrown DdeError. No
    // conversation is established with the service "Word".
    client.ErrorProcessed = true;
    client.DDEService = QStringLiteral("Word");
    try {
        client.OpenLink();
        FAIL() << "no exception";
    } catch (const DdeError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("DDE Client Error - 16394 DMLERR_NO_CONV_ESTABLISHED"));
    }
    client.ErrorProcessed = false;
    client.CloseLink();
    client.DDEService.clear();
    // The qualified call clears the topic through TDDEClient's own setter.
    client.TDDEClient::SetDDETopic(QString());
    const int before = int(errors.size());
    EXPECT_FALSE(client.OpenLink()); // neither service nor topic: nothing is tried
    EXPECT_EQ(errors.size(), before);
    // This client is never given a DdeMgrClient, so OpenLink fails with 16387
    // DMLERR_DLL_NOT_INITIALIZED.
    TDDEClient orphan;
    orphan.OnError = [this](const DdeError &e) { errors << e.text(); };
    orphan.DDEService = QStringLiteral("Excel");
    orphan.setDDETopic(QStringLiteral("System"));
    EXPECT_FALSE(orphan.OpenLink());
    EXPECT_EQ(errors.last(), QStringLiteral("DDE Client Error - 16387 DMLERR_DLL_NOT_INITIALIZED"));
}

// StartExcel connects at once, before any workbook is open. The data format is CF_TEXT, and a
// topic names a sheet regardless of letter case.
TEST_F(SpreadsheetTest, StartsAtOnceAndTopicsAreSheetsInAnyCase)
{
    client.StartExcel();
    EXPECT_TRUE(client.Active());
    EXPECT_TRUE(client.IsServerRunning());
    EXPECT_EQ(client.DdeFmt(), CF_TEXT);
    ASSERT_TRUE(client.OpenWorkbook(path));
    EXPECT_TRUE(client.SetTopic(QStringLiteral("DOCHODY")));
    EXPECT_TRUE(client.Active());
    client.CloseLink();
    EXPECT_EQ(mgr.server().workbookCount(), 1); // closing the link leaves the workbook open
    // The reported size is one more than the size set (4096 gives 4097): room for the terminating
    // zero.
    client.setRequestDataSize(4096);
    EXPECT_EQ(client.RequestDataSize(), 4097u);
}

TEST_F(SpreadsheetTest, RequestsAnswerShownTexts)
{
    openBook();
    ASSERT_TRUE(client.SetTopic(QStringLiteral("dochody")));
    // With StripCRLF off, a single-cell reply keeps its trailing "\r\n". Numbers are shown with a
    // decimal comma, so 1234.5 reads "1234,5".
    client.StripCRLF = false;
    EXPECT_EQ(client.RequestItemText(QStringLiteral("W2K3")), QStringLiteral("1234,5\r\n"));
    client.StripCRLF = true;
    EXPECT_EQ(client.GetCellText(2, 2), QStringLiteral("20"));
    EXPECT_EQ(client.GetCellText(1, 1), QStringLiteral("Dział"));
    // A name: tab-separated cells, a line end after each row; a tab inside a cell is a blank.
    EXPECT_EQ(client.RequestItemText(QStringLiteral("BODY")), QStringLiteral("1\t20\t1234,5"));
    // W1K1:W2K2 covers rows 1 and 2, columns 1 and 2: "Dział" and "a b", then "1" and "20". The
    // final line end is stripped.
    EXPECT_EQ(client.RequestItemText(QStringLiteral("W1K1:W2K2")), QStringLiteral("Dział\ta b\r\n1\t20"));
    // A reply longer than the buffer fails: retries, then error 1001, and no reply.
    client.setRequestDataSize(4);
    EXPECT_EQ(client.RequestItemText(QStringLiteral("W2K3")), QString());
    EXPECT_FALSE(client.ReplyReceived());
    EXPECT_EQ(errors.last(), QStringLiteral("Excel DDE Client Error 1001 End Wait limit while request data from Item: W2K3"));
    client.setRequestDataSize(7); // the reply is eight characters
    // RequestDataBuffered returns no value, rather than an empty string, when the reply does not
    // fit.
    EXPECT_FALSE(client.RequestDataBuffered(QStringLiteral("W2K3")).has_value());
    client.setRequestDataSize(8); // eight characters and the zero fit
    EXPECT_EQ(client.RequestDataBuffered(QStringLiteral("W2K3")).value_or(QString()), QStringLiteral("1234,5\r\n"));
}

// One poke: the text sent, the style preset on the target cell, and the expected stored type with
// its number or text.
struct PokeCase
{
    const char *text;
    int style; // 0 general, 1 text "@", 2 amount
    Cell::Type type;
    double number;
    const char *stored;
};

class PokeSemantics : public SpreadsheetTest, public ::testing::WithParamInterface<PokeCase>
{
};

TEST_P(PokeSemantics, TypedInput)
{
    const PokeCase &c = GetParam();
    openBook();
    ASSERT_TRUE(client.SetTopic(QStringLiteral("dochody")));
    // The style is set before the poke, so cellAt creates cell (5,5) even for the general style.
    sheet().cellAt(5, 5).style = c.style;
    ASSERT_TRUE(client.PokeCell(5, 5, QString::fromUtf8(c.text)));
    const Cell *cell = sheet().cell(5, 5);
    // An empty poke into a general cell leaves no cell at all, even though cellAt created it
    // above. With style 2 the cell stays, typed Empty, and keeps its style.
    if (c.type == Cell::Type::Empty && c.style == 0) {
        EXPECT_EQ(cell, nullptr);
        return;
    }
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->type, c.type) << c.text;
    EXPECT_EQ(cell->style, c.style);
    if (c.type == Cell::Type::Number)
        EXPECT_EQ(cell->number, c.number) << c.text;
    else
        EXPECT_EQ(cell->text, QString::fromUtf8(c.stored));
}

// Both comma and point are decimal separators, and leading blanks are ignored. In a general cell
// "010" becomes the number 10, while a text-style cell keeps "010" as text. Two commas ("1,234,5")
// or any words make the input stay text.
INSTANTIATE_TEST_SUITE_P(
    Table, PokeSemantics,
    ::testing::Values(PokeCase{"         1234,50", 2, Cell::Type::Number, 1234.5, ""},
                      PokeCase{"1234.5", 0, Cell::Type::Number, 1234.5, ""},
                      PokeCase{"-0,07", 0, Cell::Type::Number, -0.07, ""},
                      PokeCase{"2024", 0, Cell::Type::Number, 2024, ""},
                      PokeCase{"010", 1, Cell::Type::Text, 0, "010"},
                      PokeCase{"0310", 1, Cell::Type::Text, 0, "0310"},
                      PokeCase{"010", 0, Cell::Type::Number, 10, ""},
                      PokeCase{"30 czerwca", 0, Cell::Type::Text, 0, "30 czerwca"},
                      PokeCase{"1,234,5", 0, Cell::Type::Text, 0, "1,234,5"},
                      PokeCase{"401_1", 1, Cell::Type::Text, 0, "401_1"},
                      PokeCase{"   ", 2, Cell::Type::Empty, 0, ""}, PokeCase{"", 0, Cell::Type::Empty, 0, ""}));

// A reference to parse: the expected sheet part and the first and last cell, or bad when it must
// be refused.
struct CellRefCase
{
    const char *text;
    const char *sheet;
    CellPos first, last;
    bool bad;
};

class CellReferences : public ::testing::TestWithParam<CellRefCase>
{
};

TEST_P(CellReferences, Parse)
{
    const CellRefCase &c = GetParam();
    QString sheet;
    CellPos first, last;
    // Every refused reference throws the same DdeError text.
    if (c.bad) {
        try {
            TExcelDDEClient::ParseCellReference(QString::fromUtf8(c.text), sheet, first, last);
            FAIL() << "accepted " << c.text;
        } catch (const DdeError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Excel DDE Client Error : Bad Cell format"));
        }
        return;
    }
    TExcelDDEClient::ParseCellReference(QString::fromUtf8(c.text), sheet, first, last);
    EXPECT_EQ(sheet, QString::fromUtf8(c.sheet)) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(last, c.last) << c.text;
}

// The sheet part is what precedes '!', with the quotes removed. Without a '!', the sheet receives
// the whole text ("K3", "W1K1;W5K5"). A missing row or column parses as 0: "W2:W5" gives
// {2,0}..{5,0} and "K3" gives {0,3}. Refused are a '-' separator, an empty second part, an unknown
// letter, W without digits, and A1-style names.
INSTANTIATE_TEST_SUITE_P(
    Table, CellReferences,
    ::testing::Values(CellRefCase{"[Book1]Sheet1!W2K3:W10K7", "[Book1]Sheet1", {2, 3}, {10, 7}, false},
                      CellRefCase{"'[Zeszyt 1]Arkusz 1'!R1C1", "[Zeszyt 1]Arkusz 1", {1, 1}, {1, 1}, false},
                      CellRefCase{"W1K1;W5K5", "W1K1;W5K5", {1, 1}, {1, 1}, false},
                      CellRefCase{"[B]S!W2:W5", "[B]S", {2, 0}, {5, 0}, false},
                      CellRefCase{"K3", "K3", {0, 3}, {0, 3}, false},
                      CellRefCase{"W1K1-W2K2", "", {}, {}, true}, CellRefCase{"W1K1:", "", {}, {}, true},
                      CellRefCase{"W1K1:W2X2", "", {}, {}, true}, CellRefCase{"WK1", "", {}, {}, true},
                      CellRefCase{"A1", "", {}, {}, true}));

// Inputs to SizeArguments (reference, standard flag, size, type, standard size, shortest form) and
// the argument text it must build.
struct SizeCase
{
    const char *reference;
    bool standard;
    double size;
    int type;
    double standardSize;
    bool shortest;
    const char *expected;
};

class SizeArguments : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(SizeArguments, Build)
{
    const SizeCase &c = GetParam();
    EXPECT_EQ(TExcelDDEClient::SizeArguments(QString::fromLatin1(c.reference), c.standard, c.size, c.type,
                                             c.standardSize, c.shortest),
              QString::fromLatin1(c.expected));
}

// A size is printed with two decimals (12 gives "12.00"). A negative size is printed as given,
// forces TRUE and drops type and standard size. An empty reference leaves an empty argument
// ("7.50, , FALSE"). A nonzero type is appended. A standard size is appended after an empty type
// slot. With shortest set, a standard size of 15 prints as "15".
INSTANTIATE_TEST_SUITE_P(
    Table, SizeArguments,
    ::testing::Values(SizeCase{"K5", false, 12, 0, -1, false, "12.00, \"K5\", FALSE"},
                      SizeCase{"K5", false, -1, 0, -1, false, "-1, \"K5\", TRUE"},
                      SizeCase{"K5", false, -1, 2, 8.43, false, "-1, \"K5\", TRUE"},
                      SizeCase{"K2:K5", true, 10, 0, -1, false, "10.00, \"K2:K5\", TRUE"},
                      SizeCase{"", false, 7.5, 0, -1, false, "7.50, , FALSE"},
                      SizeCase{"K1", false, 7.5, 3, -1, false, "7.50, \"K1\", FALSE, 3"},
                      SizeCase{"K1", false, 7.5, 0, 8.43, false, "7.50, \"K1\", FALSE, , 8.43"},
                      SizeCase{"W1", false, 15, 0, 12.75, true, "15.00, \"W1\", FALSE, , 12.75"},
                      SizeCase{"W1", false, 15, 0, 15, true, "15.00, \"W1\", FALSE, , 15"}));

// K3 means column 3 of the selected row. GetColumnWidth writes a CELL("width") formula into the
// next cell (W3K4), reads it, clears it, and restores the selection. Column 1 has no set width and
// reads 8.
TEST_F(SpreadsheetTest, ColumnWidthAndLastCell)
{
    openBook();
    ASSERT_TRUE(client.SetTopic(QStringLiteral("dochody")));
    ASSERT_TRUE(client.SelectReference(QStringLiteral("K3")));
    EXPECT_EQ(client.GetColumnWidth(), 16); // 15.7 rounded, as the width query shows it
    EXPECT_TRUE(sent.contains(QStringLiteral("[FORMULA(\"=CELL(\"\"width\"\")\", \"W3K4\")]")));
    EXPECT_EQ(sheet().cell(3, 4), nullptr);             // the scratch cell is cleared again
    EXPECT_EQ(client.GetSelectionCells(), QStringLiteral("K3:K3")); // the selection is restored
    ASSERT_TRUE(client.SelectReference(QStringLiteral("K1")));
    EXPECT_EQ(client.GetColumnWidth(), 8);
    bool ok = false;
    // The last used cell is row 2, column 3; ok reports success.
    EXPECT_EQ(client.SelectLastCell(&ok), (CellPos{2, 3}));
    EXPECT_TRUE(ok);
    int calls = 0;
    // ClearSheet calls the callback once with the used range, empties every cell, and journals
    // SELECT.SPECIAL(13).
    EXPECT_TRUE(client.ClearSheet([&](CellPos first, CellPos last) {
        ++calls;
        EXPECT_EQ(first, (CellPos{1, 1}));
        EXPECT_EQ(last, (CellPos{2, 3}));
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sheet().cells.empty());
    EXPECT_TRUE(sent.contains(QStringLiteral("[SELECT.SPECIAL(13)]")));
}

// Before StartExcel, SetIgnoreErrors changes nothing and sends nothing. Once active, it sends
// [ERROR(0)] and the flag reads true.
TEST_F(SpreadsheetTest, IgnoreErrorsOnlyWhileActive)
{
    client.SetIgnoreErrors(true);
    EXPECT_FALSE(client.IgnoreErrors());
    EXPECT_TRUE(sent.isEmpty());
    client.StartExcel();
    client.SetIgnoreErrors(true);
    EXPECT_TRUE(client.IgnoreErrors());
    EXPECT_EQ(sent, QStringList{QStringLiteral("[ERROR(0)]")});
}

TEST_F(SpreadsheetTest, RetriesEndQuietlyWhenTheLinkCloses)
{
    openBook();
    int refusals = 0;
    // On the third refusal the handler closes the link. The retry loop then stops after three
    // sends, without the 1000 error.
    client.OnError = [&](const DdeError &e) {
        errors << e.text();
        if (++refusals == 3)
            client.CloseLink(); // the conversation ends between two attempts
    };
    EXPECT_FALSE(client.ExecuteMacroWait(QStringLiteral("[NO.SUCH.COMMAND()]")));
    EXPECT_EQ(sent.size(), 3);
    EXPECT_FALSE(errors.last().contains(QLatin1String("1000")));
    // An inactive client sends nothing for a request and returns an empty string.
    EXPECT_EQ(client.RequestData(QStringLiteral("Selection")), QString()); // inactive: no attempt at all
    EXPECT_EQ(sent.size(), 3);
}
