/*
 * Serves a spreadsheet conversation (service "Excel", topic "System" or a sheet name) over
 * workbooks held in memory. request reads cells as tab-separated text, poke writes one typed cell,
 * and execute runs bracketed macro commands such as "[OPEN(\"path\")]". The books sit in m_books
 * with m_active naming the current one. Each book keeps one selection per sheet, keyed by the
 * upper-cased sheet name. Cells are named in R1C1 style with Polish (W/K) or English (R/C)
 * letters, or by defined names. OPEN must come first, since every other working command is refused
 * while no book is active.
 */
#include "forms/budget/SpreadsheetServer.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace pellar {

using xlsx::Cell;
using xlsx::CellRange;
using xlsx::Sheet;

namespace {

// The topic for items of the whole conversation (only "Selection") rather than of one sheet;
// matched without regard to case.
const QString kSystemTopic = QStringLiteral("System");

// One component of an R1C1 reference: a row (W/R) or a column (K/C) letter and its number.
bool readComponent(const QString &text, int &pos, int &row, int &col)
{
    // Reads one letter and its number and moves pos past them only on success. For example,
    // "W12K3" at pos 0 sets row to 12 and leaves pos at 3.
    if (pos >= text.size())
        return false;
    const QChar letter = text[pos].toUpper();
    const bool isRow = letter == QLatin1Char('W') || letter == QLatin1Char('R');
    const bool isCol = letter == QLatin1Char('K') || letter == QLatin1Char('C');
    if (!isRow && !isCol)
        return false;
    int p = pos + 1;
    qint64 n = 0;
    // The loop stops once n passes kMaxRows, so a long run of digits cannot overflow n; the bound
    // check below then refuses it.
    while (p < text.size() && text[p].isDigit() && n <= xlsx::kMaxRows)
        n = n * 10 + text[p++].digitValue();
    // No digits, a zero, or a number past the sheet's bound refuses the component and leaves pos
    // where it was.
    if (p == pos + 1 || n < 1 || n > (isRow ? xlsx::kMaxRows : xlsx::kMaxColumns))
        return false;
    (isRow ? row : col) = int(n);
    pos = p;
    return true;
}

bool readCell(const QString &text, int &pos, int &row, int &col)
{
    // A component that is left out stays 0, which parseReference reads as a whole row or column:
    // "W5" gives row 5 and col 0.
    row = col = 0;
    if (!readComponent(text, pos, row, col))
        return false;
    // The second component is optional; when it fails, pos stays after the first.
    readComponent(text, pos, row, col);
    return true;
}

// Typed input that reads as a number: digits with one "," or "." decimal separator, blanks around.
std::optional<double> typedNumber(const QString &text)
{
    // Trims blanks at both ends by moving indexes, without copying the text.
    int i = 0, n = int(text.size());
    while (i < n && text[i].isSpace())
        ++i;
    while (n > i && text[n - 1].isSpace())
        --n;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    qint64 mantissa = 0;
    int digits = 0, decimals = 0;
    bool separator = false;
    // Up to 15 digits are summed exactly into mantissa, and decimals counts those after the
    // separator. For "  -12,50 ", mantissa is 1250 and decimals is 2, which gives -12.5.
    for (; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch >= u'0' && ch <= u'9') {
            if (digits >= 15)
                break; // longer numbers take the general reader
            mantissa = mantissa * 10 + (ch - u'0');
            ++digits;
            if (separator)
                ++decimals;
        } else if ((ch == u',' || ch == u'.') && !separator) {
            separator = true;
        } else {
            // Any other character, such as a second separator, an exponent or a blank inside the
            // number, makes the input text, so poke stores it as text.
            return std::nullopt;
        }
    }
    // A lone sign or separator ("-", ",") is no number.
    if (digits == 0)
        return std::nullopt;
    if (i < n) {
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
        const QString t = text.trimmed();
        if (!number.match(t).hasMatch())
            return std::nullopt;
        bool ok = false;
        const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    static const double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // An exact integer divided by an exact power of ten: the double nearest to the typed value.
    const double v = double(mantissa) / powers[decimals];
    return negative ? -v : v;
}

QString bookSheetText(const QString &book, const QString &sheet)
{
    // Quotes are needed only when the text holds more than word characters, brackets and dots. "[a
    // b.xlsx]Arkusz 1" becomes "'[a b.xlsx]Arkusz 1'" with any inner quote doubled, and
    // resolveExternal undoes this.
    const QString text = QLatin1Char('[') + book + QLatin1Char(']') + sheet;
    static const QRegularExpression plain(QStringLiteral("^[\\w\\[\\].]*$"));
    if (plain.match(text).hasMatch())
        return text;
    return QLatin1Char('\'') + QString(text).replace(QStringLiteral("'"), QStringLiteral("''")) + QLatin1Char('\'');
}

QString cellRef(int row, int col)
{
    // Polish letters: row 3, column 2 gives "W3K2".
    return QStringLiteral("W%1K%2").arg(row).arg(col);
}

} // namespace

// --- parsing -------------------------------------------------------------------------------------

std::optional<CellRange> SpreadsheetServer::parseReference(const QString &text)
{
    // Accepts one cell ("W1K1"), a block ("W1K1:W5K3"), whole rows ("W2:W4") or whole columns
    // ("K1:K3"); anything after the second cell is refused.
    const QString t = text.trimmed();
    int pos = 0, r1, c1, r2, c2;
    if (!readCell(t, pos, r1, c1))
        return std::nullopt;
    if (pos == t.size()) {
        r2 = r1;
        c2 = c1;
    } else {
        if (t[pos] != QLatin1Char(':'))
            return std::nullopt;
        ++pos;
        if (!readCell(t, pos, r2, c2) || pos != t.size())
            return std::nullopt;
    }
    // Both ends must leave out the same components, so "W1K1:W3" is refused.
    if ((r1 == 0) != (r2 == 0) || (c1 == 0) != (c2 == 0))
        return std::nullopt;
    // A left-out row spans 1..kMaxRows and a left-out column spans 1..kMaxColumns. For example,
    // "K2" gives every row of column 2.
    CellRange range{r1 ? r1 : 1, c1 ? c1 : 1, r2 ? r2 : xlsx::kMaxRows, c2 ? c2 : xlsx::kMaxColumns};
    // The ends are put in order, so "W5K1:W2K3" covers rows 2 to 5.
    if (range.row1 > range.row2)
        std::swap(range.row1, range.row2);
    if (range.col1 > range.col2)
        std::swap(range.col1, range.col2);
    return range;
}

// Splits "[NAME(arg, ...)]" into an upper-cased name and typed arguments; any malformed part
// returns false, with args possibly filled in part.
bool SpreadsheetServer::parseCommand(const QString &command, QString &name, QList<Argument> &args)
{
    args.clear();
    const QString c = command.trimmed();
    if (c.size() < 3 || !c.startsWith(QLatin1Char('[')) || !c.endsWith(QLatin1Char(']')))
        return false;
    const QString body = c.mid(1, c.size() - 2).trimmed();
    static const QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9.]*$"));
    const int open = int(body.indexOf(QLatin1Char('(')));
    if (open < 0) {
        // Upper-cased before the identifier check, so "[app.activate]" is accepted too.
        name = body.toUpper(); // a command without arguments may leave out its parentheses
        return identifier.match(name).hasMatch();
    }
    // An opening parenthesis at the start means an empty name.
    if (open == 0 || !body.endsWith(QLatin1Char(')')))
        return false;
    name = body.left(open).trimmed().toUpper();
    if (!identifier.match(name).hasMatch())
        return false;
    const QString list = body.mid(open + 1, body.size() - open - 2);
    int i = 0;
    const int n = int(list.size());
    // "[SAVE()]" or parentheses holding only blanks give zero arguments.
    if (list.trimmed().isEmpty())
        return true;
    while (true) {
        // Only spaces are skipped between arguments, not tabs.
        while (i < n && list[i] == QLatin1Char(' '))
            ++i;
        Argument arg;
        if (i < n && list[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (list[i] == QLatin1Char('"')) {
                    // A doubled quote inside quoted text stands for one quote: "a""b" reads as
                    // a"b.
                    if (i + 1 < n && list[i + 1] == QLatin1Char('"')) {
                        arg.text += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                arg.text += list[i++];
            }
            if (!closed)
                return false;
            arg.kind = Argument::Kind::Text;
        } else {
            // An unquoted token runs to the next comma, so it cannot hold a comma. An empty token
            // becomes Missing: "(1,)" gives Number 1 and then Missing.
            QString token;
            while (i < n && list[i] != QLatin1Char(','))
                token += list[i++];
            token = token.trimmed();
            if (token.isEmpty()) {
                arg.kind = Argument::Kind::Missing;
            } else if (token.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
                       token.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                arg.kind = Argument::Kind::Boolean;
                arg.number = token.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
            } else {
                bool ok = false;
                arg.number = token.toDouble(&ok);
                if (!ok)
                    return false;
                arg.kind = Argument::Kind::Number;
            }
        }
        while (i < n && list[i] == QLatin1Char(' '))
            ++i;
        args << arg;
        if (i >= n)
            return true;
        // After a quoted argument only spaces may come before the comma, so "\"a\" x" is refused.
        if (list[i] != QLatin1Char(','))
            return false;
        ++i;
    }
}

// Formats a cell as the text the conversation sends. Whole numbers under 1e15 print as integers
// ("42"); other numbers use 15 significant digits with a decimal comma ("12,5"). Booleans print as
// Polish words, and a null or empty cell gives empty text.
QString SpreadsheetServer::shownText(const Cell *cell)
{
    if (!cell)
        return {};
    switch (cell->type) {
    case Cell::Type::Text:
    case Cell::Type::Error:
        return cell->text;
    case Cell::Type::Boolean:
        return cell->number ? QStringLiteral("PRAWDA") : QStringLiteral("FAŁSZ");
    case Cell::Type::Number: {
        const double v = cell->number;
        if (v == std::floor(v) && std::fabs(v) < 1e15)
            return QString::number(qint64(v));
        return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    }
    case Cell::Type::Empty:
        break;
    }
    return {};
}

// --- state ---------------------------------------------------------------------------------------

SpreadsheetServer::Book *SpreadsheetServer::active()
{
    // Null while no book is open, so callers check this before using the book.
    return m_active >= 0 && m_active < m_books.size() ? &m_books[m_active] : nullptr;
}

xlsx::Workbook *SpreadsheetServer::activeWorkbook()
{
    Book *b = active();
    return b ? &b->workbook : nullptr;
}

QString SpreadsheetServer::activeWorkbookName() const
{
    return m_active >= 0 && m_active < m_books.size() ? m_books[m_active].name : QString();
}

void SpreadsheetServer::closeAll()
{
    m_books.clear();
    m_active = -1;
}

Sheet *SpreadsheetServer::activeSheet()
{
    Book *b = active();
    // The sheet shown is the workbook's own active sheet.
    return b ? &b->workbook.sheets()[b->workbook.activeSheet()] : nullptr;
}

// Callers must make sure a book is active, since activeSheet is dereferenced here. A sheet's first
// selection is W1K1. It is returned by reference, so SELECT and SELECT.LAST.CELL assign to it
// directly.
CellRange &SpreadsheetServer::selection()
{
    Book *b = active();
    const QString key = activeSheet()->name.toUpper();
    auto it = b->selections.find(key);
    if (it == b->selections.end())
        it = b->selections.insert(key, CellRange{1, 1, 1, 1});
    return *it;
}

bool SpreadsheetServer::acceptsConversation(const QString &service, const QString &topic) const
{
    if (service.compare(QLatin1String("Excel"), Qt::CaseInsensitive) != 0)
        return false;
    // Sheet topics are looked up only among the sheets of the active book.
    return topic.compare(kSystemTopic, Qt::CaseInsensitive) == 0 || sheetOfTopic(topic) >= 0;
}

int SpreadsheetServer::sheetOfTopic(const QString &topic) const
{
    // -1 for no active book, an empty topic or an unknown sheet.
    if (m_active < 0 || m_active >= m_books.size() || topic.isEmpty())
        return -1;
    return m_books[m_active].workbook.sheetIndex(topic);
}

std::optional<std::pair<int, CellRange>> SpreadsheetServer::resolve(Book &book, int sheet, const QString &ref)
{
    // An R1C1 reference stays on the given sheet. A defined name is looked up in that sheet's
    // scope and may point to another sheet, hence the returned sheet index.
    if (auto range = parseReference(ref))
        return std::pair{sheet, *range};
    if (const xlsx::DefinedName *name = book.workbook.findName(ref.trimmed(), sheet))
        return book.workbook.resolveName(*name);
    return std::nullopt;
}

// "'[book]sheet'!ref" (or without quotes / book) to its workbook, sheet and cells.
bool SpreadsheetServer::resolveExternal(const QString &text, Book *&book, int &sheet, CellRange &range)
{
    // The last "!" splits the place from the reference.
    const int bang = int(text.lastIndexOf(QLatin1Char('!')));
    if (bang < 0 || !active())
        return false;
    QString where = text.left(bang).trimmed();
    const QString ref = text.mid(bang + 1);
    // Undoes bookSheetText's quoting: the outer quotes are removed and doubled quotes are halved.
    if (where.size() >= 2 && where.startsWith(QLatin1Char('\'')) && where.endsWith(QLatin1Char('\'')))
        where = where.mid(1, where.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    // With no "[book]" part, the active book is meant.
    book = active();
    if (where.startsWith(QLatin1Char('['))) {
        const int close = int(where.indexOf(QLatin1Char(']')));
        if (close < 0)
            return false;
        const QString bookName = where.mid(1, close - 1);
        where = where.mid(close + 1);
        book = nullptr;
        // Book names are compared without regard to case; when several match, the last is taken.
        for (Book &b : m_books)
            if (b.name.compare(bookName, Qt::CaseInsensitive) == 0)
                book = &b;
        if (!book)
            return false;
    }
    sheet = book->workbook.sheetIndex(where);
    if (sheet < 0)
        return false;
    const auto resolved = resolve(*book, sheet, ref);
    if (!resolved)
        return false;
    sheet = resolved->first;
    range = resolved->second;
    return true;
}

QString SpreadsheetServer::rangeText(const Sheet &sheet, CellRange range) const
{
    // Whole rows or columns end at the last used cell.
    const auto [lastRow, lastCol] = sheet.lastCell();
    // Whole rows or columns are cut at the last used cell, but never before their first. For "K2"
    // on a sheet whose last cell is (10,5), this gives ten lines of one cell each.
    if (range.row2 == xlsx::kMaxRows)
        range.row2 = std::max(range.row1, lastRow);
    if (range.col2 == xlsx::kMaxColumns)
        range.col2 = std::max(range.col1, lastCol);
    QString text;
    for (int r = range.row1; r <= range.row2; ++r) {
        for (int c = range.col1; c <= range.col2; ++c) {
            if (c > range.col1)
                text += QLatin1Char('\t');
            // Tabs and line ends inside a cell would split it on reading.
            QString shown = shownText(sheet.cell(r, c));
            for (QChar &ch : shown)
                if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
                    ch = QLatin1Char(' ');
            text += shown;
        }
        // Every row ends with CRLF, the last one included.
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString SpreadsheetServer::selectionText()
{
    const CellRange s = selection();
    QString cells;
    // Whole rows are tested first, so a selection of the full sheet prints as "W1:W<kMaxRows>". An
    // example result is "[Book.xlsx]Arkusz1!W2K1:W4K3".
    const bool wholeRows = s.col1 == 1 && s.col2 == xlsx::kMaxColumns;
    const bool wholeCols = s.row1 == 1 && s.row2 == xlsx::kMaxRows;
    if (wholeRows)
        cells = QStringLiteral("W%1:W%2").arg(s.row1).arg(s.row2);
    else if (wholeCols)
        cells = QStringLiteral("K%1:K%2").arg(s.col1).arg(s.col2);
    else {
        cells = cellRef(s.row1, s.col1);
        if (s.row2 != s.row1 || s.col2 != s.col1)
            cells += QLatin1Char(':') + cellRef(s.row2, s.col2);
    }
    return bookSheetText(active()->name, activeSheet()->name) + QLatin1Char('!') + cells;
}

// --- transactions --------------------------------------------------------------------------------

std::optional<QString> SpreadsheetServer::request(const QString &topic, const QString &item)
{
    // The System topic answers only "Selection", and only while a book is active; nullopt refuses
    // the item.
    if (topic.compare(kSystemTopic, Qt::CaseInsensitive) == 0) {
        if (item.compare(QLatin1String("Selection"), Qt::CaseInsensitive) == 0 && active())
            return selectionText();
        return std::nullopt;
    }
    const int sheet = sheetOfTopic(topic);
    if (sheet < 0)
        return std::nullopt;
    Book &book = *active();
    const auto resolved = resolve(book, sheet, item);
    if (!resolved)
        return std::nullopt;
    return rangeText(book.workbook.sheets()[resolved->first], resolved->second);
}

bool SpreadsheetServer::poke(const QString &topic, const QString &item, const QString &text)
{
    const int sheetIndex = sheetOfTopic(topic);
    const auto range = parseReference(item);
    // Only a single cell may be poked; a range is refused.
    if (sheetIndex < 0 || !range || range->row1 != range->row2 || range->col1 != range->col2)
        return false;
    xlsx::Workbook &wb = active()->workbook;
    Sheet &sheet = wb.sheets()[sheetIndex];
    Cell &cell = sheet.cellAt(range->row1, range->col1);
    // The formula is dropped first, so the typed value replaces it.
    cell.formula.clear();
    if (text.trimmed().isEmpty()) {
        cell.type = Cell::Type::Empty;
        cell.text.clear();
        // A blank cell without style leaves the map, so the map holds only cells with content or
        // style.
        if (cell.style == 0)
            sheet.cells.erase({range->row1, range->col1});
        return true;
    }
    // Text-styled cells keep typed digits as text ("0012"); other cells take a number whenever
    // typedNumber reads one.
    if (!wb.isTextStyle(cell.style)) {
        if (const auto number = typedNumber(text)) {
            cell.type = Cell::Type::Number;
            cell.number = *number;
            cell.text.clear();
            return true;
        }
    }
    cell.type = Cell::Type::Text;
    cell.text = text;
    return true;
}

// Returns false for commands that do not parse, unknown commands, or commands whose handler
// refuses.
bool SpreadsheetServer::execute(const QString &command)
{
    QString name;
    QList<Argument> args;
    if (!parseCommand(command, name, args))
        return false;
    // These are acknowledged without doing anything.
    if (name == QLatin1String("APP.ACTIVATE") || name == QLatin1String("APP.MAXIMIZE") ||
        name == QLatin1String("ERROR"))
        return true;
    // OPEN is the only working command allowed while no book is active.
    if (name == QLatin1String("OPEN"))
        return args.size() >= 1 && args[0].kind == Argument::Kind::Text && open(args[0].text);
    if (!active())
        return false;
    if (name == QLatin1String("SAVE.AS"))
        return args.size() >= 1 && args[0].kind == Argument::Kind::Text && saveAs(args[0].text.trimmed());
    if (name == QLatin1String("SELECT"))
        return select(args);
    if (name == QLatin1String("SELECT.LAST.CELL")) {
        const auto [r, c] = activeSheet()->lastCell();
        selection() = CellRange{r, c, r, c};
        return true;
    }
    // Accepted when given a number, but nothing changes.
    if (name == QLatin1String("SELECT.SPECIAL"))
        return args.size() >= 1 && args[0].kind == Argument::Kind::Number; // no drawing objects exist
    if (name == QLatin1String("WORKBOOK.SELECT"))
        return selectSheet(args);
    if (name == QLatin1String("WORKBOOK.COPY"))
        return copySheet(args);
    if (name == QLatin1String("WORKBOOK.DELETE"))
        return deleteSheet(args);
    if (name == QLatin1String("CLEAR"))
        return clear(args);
    if (name == QLatin1String("FORMULA"))
        return formula(args);
    if (name == QLatin1String("COLUMN.WIDTH"))
        return size(args, true);
    if (name == QLatin1String("ROW.HEIGHT"))
        return size(args, false);
    if (name == QLatin1String("COPY"))
        return copyBand(args);
    return false;
}

bool SpreadsheetServer::open(const QString &path)
{
    // The file is loaded before the list is touched, so a failed load leaves the books and the
    // active index as they were.
    Book book;
    if (!QFileInfo(path).isFile() || !book.workbook.load(path))
        return false;
    book.name = QFileInfo(path).fileName();
    // A book with the same file name (ignoring case), even from another folder, is replaced and
    // its selections are lost. The new book is appended and made active.
    for (int i = 0; i < m_books.size(); ++i) {
        if (m_books[i].name.compare(book.name, Qt::CaseInsensitive) == 0) {
            m_books.removeAt(i);
            break;
        }
    }
    m_books << book;
    m_active = int(m_books.size()) - 1;
    return true;
}

bool SpreadsheetServer::saveAs(const QString &path)
{
    Book *b = active();
    if (path.isEmpty() || !b->workbook.save(path))
        return false;
    // The book takes the new file name, so later "[name]" references must use it.
    b->name = QFileInfo(path).fileName();
    return true;
}

bool SpreadsheetServer::select(const QList<Argument> &args)
{
    if (args.isEmpty() || args[0].kind != Argument::Kind::Text)
        return false;
    Book &book = *active();
    const int sheet = book.workbook.activeSheet();
    const auto resolved = resolve(book, sheet, args[0].text);
    // The reference must land on the active sheet; a name pointing to another sheet is refused.
    if (!resolved || resolved->first != sheet)
        return false;
    selection() = resolved->second;
    return true;
}

bool SpreadsheetServer::selectSheet(const QList<Argument> &args)
{
    if (args.isEmpty() || args[0].kind != Argument::Kind::Text)
        return false;
    // The workbook's sheet index is looked up from the trimmed sheet name.
    const int index = active()->workbook.sheetIndex(args[0].text.trimmed());
    if (index < 0)
        return false;
    active()->workbook.setActiveSheet(index);
    return true;
}

bool SpreadsheetServer::copySheet(const QList<Argument> &args)
{
    xlsx::Workbook &wb = active()->workbook;
    // Arguments: the source sheet name (active sheet when left out), a target workbook (only the
    // active one or empty), and a 1-based position clamped to the sheet count (right after the
    // source by default).
    int source = wb.activeSheet();
    if (!args.isEmpty() && args[0].kind == Argument::Kind::Text && !args[0].text.isEmpty())
        source = wb.sheetIndex(args[0].text);
    if (source < 0)
        return false;
    if (args.size() >= 2 && args[1].kind == Argument::Kind::Text && !args[1].text.isEmpty() &&
        args[1].text.compare(active()->name, Qt::CaseInsensitive) != 0)
        return false; // copies into another workbook are not made
    int position = source + 1;
    if (args.size() >= 3 && args[2].kind == Argument::Kind::Number)
        position = std::clamp(int(args[2].number) - 1, 0, int(wb.sheets().size()));
    const QString base = wb.sheets()[source].name;
    QString name;
    // The first free "Base (n)" from 2 upward. For example, "Arkusz1" copies to "Arkusz1 (2)"
    // unless that name is taken.
    for (int n = 2;; ++n) {
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (wb.sheetIndex(name) < 0)
            break;
    }
    const int index = wb.copySheet(source, name, position);
    // Looked up again by name, because inserting at or before the source moves its index.
    source = wb.sheetIndex(base);
    // The copy gets its own names for the ranges of the original, so its bands outlive the original.
    const QList<xlsx::DefinedName> names = wb.names();
    // Iterates a copy of the names, since new names are appended to the workbook while walking.
    for (const xlsx::DefinedName &n : names) {
        const auto target = wb.resolveName(n);
        // Only names that resolve onto the source sheet and are global or local to it are carried
        // over.
        if (!target || target->first != source || (n.localSheet >= 0 && n.localSheet != source))
            continue;
        // A name the copy already holds locally is not added twice.
        if (const xlsx::DefinedName *own = wb.findName(n.name, index); own && own->localSheet == index)
            continue;
        // The new name is local to the copy and points at the same cells on it, in A1 form.
        wb.names() << xlsx::DefinedName{n.name, index, xlsx::formatA1(name, target->second)};
    }
    wb.setActiveSheet(index);
    return true;
}

bool SpreadsheetServer::deleteSheet(const QList<Argument> &args)
{
    xlsx::Workbook &wb = active()->workbook;
    int index = wb.activeSheet();
    if (!args.isEmpty() && args[0].kind == Argument::Kind::Text && !args[0].text.isEmpty())
        index = wb.sheetIndex(args[0].text);
    if (index < 0)
        return false;
    // The selection is dropped by sheet name before the sheet, and with it its name, goes away.
    active()->selections.remove(wb.sheets()[index].name.toUpper());
    const int wasActive = wb.activeSheet();
    if (!wb.removeSheet(index))
        return false;
    // When the active sheet is deleted, the one now at its index, or the last sheet, becomes
    // active. For example, deleting the third of three sheets leaves the second active.
    if (wasActive == index)
        wb.setActiveSheet(std::min(index, int(wb.sheets().size()) - 1));
    return true;
}

bool SpreadsheetServer::clear(const QList<Argument> &args)
{
    // 1 or missing clears everything in the selection, 2 resets formats (style 0), 3 empties
    // contents but keeps styles, and 4 (notes) has nothing to do.
    const int what = args.isEmpty() || args[0].kind == Argument::Kind::Missing ? 1 : int(args[0].number);
    Sheet &sheet = *activeSheet();
    const CellRange s = selection();
    switch (what) {
    case 1:
        sheet.clear(s);
        return true;
    case 2:
    case 3:
        for (auto &[pos, cell] : sheet.cells) {
            if (!s.contains(pos.first, pos.second))
                continue;
            if (what == 2) {
                cell.style = 0;
            } else {
                cell.type = Cell::Type::Empty;
                cell.text.clear();
                cell.formula.clear();
            }
        }
        return true;
    case 4:
        return true; // no notes are kept
    default:
        return false;
    }
}

bool SpreadsheetServer::formula(const QList<Argument> &args)
{
    // Only the column-width query is understood: the width of the selection's column.
    if (args.isEmpty() || args[0].kind != Argument::Kind::Text ||
        QString(args[0].text).remove(QLatin1Char(' ')).compare(QLatin1String("=CELL(\"width\")"), Qt::CaseInsensitive) != 0)
        return false;
    // The result goes to the selection's top-left cell, or to that of the given reference. The
    // width is always that of the selection's first column.
    CellRange target = selection();
    if (args.size() >= 2 && args[1].kind == Argument::Kind::Text) {
        const auto ref = parseReference(args[1].text);
        if (!ref)
            return false;
        target = *ref;
    }
    Sheet &sheet = *activeSheet();
    Cell &cell = sheet.cellAt(target.row1, target.col1);
    cell.type = Cell::Type::Number;
    cell.number = std::round(sheet.columnWidth(selection().col1));
    // The formula text is kept, so the cell reads back as a formula with its computed value.
    cell.formula = QStringLiteral("CELL(\"width\")");
    return true;
}

bool SpreadsheetServer::size(const QList<Argument> &args, bool columns)
{
    if (args.isEmpty())
        return false;
    // Arguments: the size, an optional reference (the selection by default), and a standard flag.
    // When the flag is true, custom sizes in the range are erased, so they return to the default
    // and the size argument is not needed.
    const bool standard = args.size() >= 3 && args[2].kind == Argument::Kind::Boolean && args[2].number;
    if (!standard && args[0].kind != Argument::Kind::Number)
        return false;
    CellRange range = selection();
    if (args.size() >= 2 && args[1].kind == Argument::Kind::Text) {
        const auto ref = parseReference(args[1].text);
        if (!ref)
            return false;
        range = *ref;
    }
    Sheet &sheet = *activeSheet();
    auto &sizes = columns ? sheet.columnWidths : sheet.rowHeights;
    int first = columns ? range.col1 : range.row1;
    int last = columns ? range.col2 : range.row2;
    if (standard) {
        sizes.erase(sizes.lower_bound(first), sizes.upper_bound(last));
        return true;
    }
    // Negative sizes and spans of more than 65536 columns or rows are refused. A whole-column
    // selection therefore cannot set the height of every row, while ROW.HEIGHT(15) on W2:W4 sets
    // rows 2, 3 and 4.
    if (args[0].number < 0 || last - first > 65535)
        return false;
    for (int i = first; i <= last; ++i)
        sizes[i] = args[0].number;
    return true;
}

bool SpreadsheetServer::copyBand(const QList<Argument> &args)
{
    // Both arguments are external references as resolveExternal reads them; of the target, only
    // its top-left cell counts.
    if (args.size() != 2 || args[0].kind != Argument::Kind::Text || args[1].kind != Argument::Kind::Text)
        return false;
    Book *fromBook, *toBook;
    int fromSheet, toSheet;
    CellRange from, to;
    if (!resolveExternal(args[0].text, fromBook, fromSheet, from) ||
        !resolveExternal(args[1].text, toBook, toSheet, to))
        return false;
    const Sheet &src = fromBook->workbook.sheets()[fromSheet];
    const auto [lastRow, lastCol] = src.lastCell();
    // The source is cut at its last used cell, as in rangeText.
    from.row2 = std::min(from.row2, std::max(from.row1, lastRow));
    from.col2 = std::min(from.col2, std::max(from.col1, lastCol));
    // A copy from W1K1:W3K2 to W10K5 gives dr 9 and dc 4, so the band lands on W10K5:W12K6.
    const int dr = to.row1 - from.row1, dc = to.col1 - from.col1;
    if (from.row2 + dr > xlsx::kMaxRows || from.col2 + dc > xlsx::kMaxColumns)
        return false;
    // Gathered first: the band may be pasted onto its own sheet.
    std::vector<std::pair<std::pair<int, int>, Cell>> cells;
    // The cell map is ordered by row, then column, so the walk starts at the band's first row and
    // stops after its last.
    for (auto it = src.cells.lower_bound({from.row1, 0}); it != src.cells.end() && it->first.first <= from.row2; ++it)
        if (from.contains(it->first.first, it->first.second))
            cells.push_back({{it->first.first + dr, it->first.second + dc}, it->second});
    QList<CellRange> merges;
    // Merges are copied only when they lie wholly inside the band.
    for (const CellRange &m : src.merges)
        if (from.contains(m.row1, m.col1) && from.contains(m.row2, m.col2))
            merges << CellRange{m.row1 + dr, m.col1 + dc, m.row2 + dr, m.col2 + dc};
    // A source row without its own height clears the target row's height, so the band keeps the
    // source's row sizes.
    std::vector<std::pair<int, std::optional<double>>> heights;
    for (int r = from.row1; r <= from.row2; ++r) {
        auto h = src.rowHeights.find(r);
        heights.push_back({r + dr, h == src.rowHeights.end() ? std::nullopt : std::optional<double>(h->second)});
    }
    Sheet &dst = toBook->workbook.sheets()[toSheet];
    // The target area is cleared first, so source gaps come out empty.
    dst.clear(CellRange{from.row1 + dr, from.col1 + dc, from.row2 + dr, from.col2 + dc});
    for (auto &[pos, cell] : cells)
        dst.cells[pos] = std::move(cell);
    dst.merges << merges;
    for (const auto &[row, height] : heights) {
        if (height)
            dst.rowHeights[row] = *height;
        else
            dst.rowHeights.erase(row);
    }
    return true;
}

} // namespace pellar
