/*
 * Drives a spreadsheet over DDE by building macro command strings, sending them as waited execute
 * transactions, and requesting or poking cell items addressed with RowChar and ColChar. The link
 * starts on the System topic. Sheet commands then call FollowActiveSheet so the topic tracks the
 * active sheet, while GetSelection switches to System to read the selection and then restores the
 * earlier topic. Selection texts are parsed into a sheet name and a pair of CellPos. Several
 * helpers save the current selection, select elsewhere to query, and then reselect the saved
 * cells.
 */
#include "forms/budget/ExcelDDEClient.h"

namespace pellar {

namespace {

// Message of every DdeError thrown for an unparsable cell reference.
const QString kBadCellFormat = QStringLiteral("Excel DDE Client Error : Bad Cell format");

// A file name inside a quoted command argument.
QString quoted(const QString &text)
{
    // Doubles each embedded quote, so a"b becomes "a""b".
    return QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Strips one pair of enclosing apostrophes. Shorter or unenclosed text is returned unchanged.
QString unquoted(QString text)
{
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        text = text.mid(1, text.size() - 2);
    return text;
}

// Up to two components (R/W row, C/K column, then digits) into cell; the position after them.
int readComponents(const QString &text, int pos, CellPos &cell)
{
    // Reads at most two components. A letter other than R, W, C or K in any case ends the
    // reference, and its position is returned. A component of the same axis read twice overwrites
    // the first, so "W2W5" leaves row 5. Example: "W3K7" gives row 3 and column 7 and returns 4.
    for (int k = 0; k < 2 && pos < text.size(); ++k) {
        const QChar letter = text[pos].toUpper();
        const bool isRow = letter == QLatin1Char('R') || letter == QLatin1Char('W');
        const bool isCol = letter == QLatin1Char('C') || letter == QLatin1Char('K');
        if (!isRow && !isCol)
            break;
        int p = pos + 1;
        while (p < text.size() && text[p].isDigit())
            ++p;
        bool ok = false;
        // An empty digit run or a number beyond int range fails toInt and throws.
        const int n = text.mid(pos + 1, p - pos - 1).toInt(&ok);
        if (!ok)
            throw DdeError(kBadCellFormat);
        (isRow ? cell.row : cell.col) = n;
        pos = p;
    }
    return pos;
}

} // namespace

TExcelDDEClient::TExcelDDEClient(QObject *parent) : TDDEClient(parent)
{
    ServiceApplication = QStringLiteral("EXCEL");
    DDEService = QStringLiteral("Excel");
    // Calls the base SetDDETopic explicitly, so only the topic is set and the override's
    // SetLinkWait to Excel is not attempted during construction.
    TDDEClient::SetDDETopic(QStringLiteral("System"));
}

TExcelDDEClient::~TExcelDDEClient()
{
    Disconnect();
}

QString TExcelDDEClient::CellReference(int row, int col) const
{
    return RowChar + QString::number(row) + ColChar + QString::number(col);
}

void TExcelDDEClient::StartExcel()
{
    // Does nothing on an active link. Otherwise it closes any half-open link and tries to open it,
    // then tries twice more after FindExcelPath. The error is reported only when all three
    // attempts fail.
    if (Active())
        return;
    CloseLink();
    if (OpenLink())
        return;
    FindExcelPath();
    if (OpenLink() || OpenLink())
        return;
    ReportError(QStringLiteral("Excel not started!"));
}

void TExcelDDEClient::Disconnect()
{
    if (Active())
        CloseLink();
}

void TExcelDDEClient::SetActive(bool value)
{
    if (value)
        StartExcel();
    else
        Disconnect();
}

void TExcelDDEClient::SetDDETopic(const QString &topic)
{
    SetTopic(topic);
}

bool TExcelDDEClient::SetTopic(const QString &topic)
{
    // A topic equal to the current one succeeds without relinking. Otherwise the link is remade to
    // service Excel on the new topic, and that result is returned.
    if (topic == DDETopic())
        return true;
    return SetLinkWait(QStringLiteral("Excel"), topic);
}

void TExcelDDEClient::MacroExecuted(QObject *sender, const QString &command)
{
    Q_UNUSED(sender);
    // Reconnects after a macro that closes or opens a workbook if the link is no longer active.
    if (!Active() && (command == QLatin1String("[CLOSE(0)]") || command == QLatin1String("[CLOSE(1)]") ||
                      command.contains(QLatin1String("[OPEN("))))
        SetActive(true);
}

void TExcelDDEClient::SetIgnoreErrors(bool value)
{
    // The error mode is sent only over an active link: ERROR(0) when errors are ignored, ERROR(1)
    // otherwise. With no link the flag is forced to false.
    if (Active()) {
        m_ignoreErrors = value;
        ExecuteMacroWait(value ? QStringLiteral("[ERROR(0)]") : QStringLiteral("[ERROR(1)]"));
    } else {
        m_ignoreErrors = false;
    }
}

bool TExcelDDEClient::AppActivate()
{
    return ExecuteMacroWait(QStringLiteral("[APP.ACTIVATE]"));
}

bool TExcelDDEClient::AppMaximize()
{
    return ExecuteMacroWait(QStringLiteral("[APP.MAXIMIZE]"));
}

bool TExcelDDEClient::OpenWorkbook(const QString &file)
{
    return ExecuteMacroWait(QStringLiteral("[OPEN(%1)]").arg(quoted(file)));
}

bool TExcelDDEClient::SaveWorkbookAs(const QString &file)
{
    return ExecuteMacroWait(QStringLiteral("[SAVE.AS(%1)]").arg(quoted(file.trimmed())));
}

bool TExcelDDEClient::SelectReference(const QString &reference)
{
    return ExecuteMacroWait(QStringLiteral("[SELECT(%1)]").arg(quoted(reference)));
}

bool TExcelDDEClient::SelectCell(int row, int col)
{
    // Row or column 0 means none (see CellPos), so nothing is selected and false is returned.
    if (row == 0 || col == 0)
        return false;
    return SelectReference(CellReference(row, col));
}

bool TExcelDDEClient::SelectRange(CellPos first, CellPos last)
{
    if (!first.row || !first.col || !last.row || !last.col)
        return false;
    return SelectReference(CellReference(first.row, first.col) + QLatin1Char(':') +
                           CellReference(last.row, last.col));
}

bool TExcelDDEClient::SelectSheet(const QString &sheet)
{
    // The sheet name is trimmed and upper-cased before quoting. The topic then follows the active
    // sheet even if the command failed.
    const bool ok = ExecuteMacroWait(QStringLiteral("[WORKBOOK.SELECT(%1)]").arg(quoted(sheet.trimmed().toUpper())));
    FollowActiveSheet();
    return ok;
}

CellPos TExcelDDEClient::SelectLastCell(bool *ok)
{
    const QString saved = GetSelectionCells();
    const bool done = ExecuteMacroWait(QStringLiteral("[SELECT.LAST.CELL()]"));
    CellPos first, last;
    QString sheet;
    GetSelectionRange(first, last, sheet);
    SelectReference(saved);
    if (ok)
        *ok = done;
    return first;
}

// Measures through a scratch cell one row and one column past the last used cell, for example
// W11K5 after W10K4. It writes a CELL("width") formula there, reads the value, clears the cell and
// restores the selection. The result is the width of that scratch column, or -1 when the text is
// not an integer or no reply came.
int TExcelDDEClient::GetColumnWidth()
{
    const QString saved = GetSelectionCells();
    const CellPos last = SelectLastCell();
    const int r = last.row + 1, c = last.col + 1;
    ExecuteMacroWait(QStringLiteral("[FORMULA(\"=CELL(\"\"width\"\")\", \"%1\")]").arg(CellReference(r, c)));
    bool ok = false;
    int width = GetCellText(r, c).trimmed().toInt(&ok);
    if (!ok || !ReplyReceived())
        width = -1;
    SelectCell(r, c);
    ExecuteMacroWait(QStringLiteral("[CLEAR(1)]"));
    SelectReference(saved);
    return width;
}

bool TExcelDDEClient::CopySheet(const QString &sheet, const QString &destination, int position)
{
    QString command;
    // One, two or three arguments: with no destination the sheet alone is copied, and a position
    // of -1 is left out.
    if (destination.isEmpty())
        command = QStringLiteral("[WORKBOOK.COPY(%1)]").arg(quoted(sheet));
    else if (position == -1)
        command = QStringLiteral("[WORKBOOK.COPY(%1, %2)]").arg(quoted(sheet), quoted(destination));
    else
        command = QStringLiteral("[WORKBOOK.COPY(%1, %2, %3)]").arg(quoted(sheet), quoted(destination)).arg(position);
    const bool ok = ExecuteMacroWait(command);
    FollowActiveSheet();
    return ok;
}

bool TExcelDDEClient::DeleteSheet(const QString &sheet)
{
    const bool ok = ExecuteMacroWait(QStringLiteral("[WORKBOOK.DELETE(%1)]").arg(quoted(sheet)));
    FollowActiveSheet();
    return ok;
}

bool TExcelDDEClient::ClearSheet(const std::function<void(CellPos, CellPos)> &callback)
{
    // Clears from W1K1 to the last used cell, then clears the cells chosen by SELECT.SPECIAL(13).
    // Each step runs only if the previous one succeeded, and the callback gets the cleared range
    // only when all succeed.
    const CellPos last = SelectLastCell();
    SelectRange(CellPos{1, 1}, last);
    bool ok = ExecuteMacroWait(QStringLiteral("[CLEAR(1)]"));
    if (ok) {
        ok = ExecuteMacroWait(QStringLiteral("[SELECT.SPECIAL(13)]"));
        if (ok)
            ok = ExecuteMacroWait(QStringLiteral("[CLEAR(1)]"));
    }
    if (ok && callback)
        callback(CellPos{1, 1}, last);
    return ok;
}

QString TExcelDDEClient::SizeArguments(const QString &reference, bool standard, double size, int type,
                                       double standardSize, bool shortestStandard)
{
    // Numbers always with ".", whatever the locale.
    auto fixed = [](double v) { return QString::number(v, 'f', 2); };
    // Builds size, quoted reference, standard flag, type and standard size, then drops trailing
    // items. A standard size of -1 is removed, and after it an empty type. A size of -1 keeps only
    // the first three items with standard forced to TRUE. Example: size 10, reference K1:K3,
    // standard true, type 0 and standard size -1 give 10.00, "K1:K3", TRUE.
    QStringList items;
    items << (size == -1 ? QStringLiteral("-1") : fixed(size));
    items << (reference.isEmpty() ? QString() : QLatin1Char('"') + reference + QLatin1Char('"'));
    items << (standard ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    items << (type ? QString::number(type) : QString());
    // Row heights use the shortest form with up to 15 significant digits; column widths always use
    // two decimals.
    items << (standardSize == -1 ? QStringLiteral("-1")
                                 : shortestStandard ? QString::number(standardSize, 'g', 15) : fixed(standardSize));
    if (items[4] == QLatin1String("-1")) {
        items.removeLast();
        if (items[3].isEmpty())
            items.removeLast();
    }
    if (items[0] == QLatin1String("-1")) {
        while (items.size() > 3)
            items.removeLast();
        items[2] = QStringLiteral("TRUE");
    }
    return items.join(QStringLiteral(", "));
}

bool TExcelDDEClient::SetColumnWidth(const QString &reference, bool standard, double width, int type,
                                     double standardWidth)
{
    return ExecuteMacroWait(QStringLiteral("[COLUMN.WIDTH(%1)]")
                                .arg(SizeArguments(reference, standard, width, type, standardWidth, false)));
}

bool TExcelDDEClient::SetRowHeight(const QString &reference, bool standard, double height, int type,
                                   double standardHeight)
{
    return ExecuteMacroWait(QStringLiteral("[ROW.HEIGHT(%1)]")
                                .arg(SizeArguments(reference, standard, height, type, standardHeight, true)));
}

bool TExcelDDEClient::ResetColumnWidths(CellPos first, CellPos last)
{
    // Columns first.col to last.col are written as K<a>:K<b> with standard true and size 10. The
    // -1 standard size and the zero type drop out of the arguments.
    return SetColumnWidth(ColChar + QString::number(first.col) + QLatin1Char(':') + ColChar +
                              QString::number(last.col),
                          true, 10, 0, -1);
}

bool TExcelDDEClient::ResetRowHeights(CellPos first, CellPos last)
{
    return SetRowHeight(RowChar + QString::number(first.row) + QLatin1Char(':') + RowChar +
                            QString::number(last.row),
                        true, 10, 0, -1);
}

QString TExcelDDEClient::GetSelection()
{
    // Requests the Selection item on the System topic and switches back only if the switch
    // actually changed the topic. The text keeps its sheet prefix as sent.
    const QString remembered = DDETopic();
    SetTopic(QStringLiteral("System"));
    const QString selection = RequestData(QStringLiteral("Selection"));
    if (DDETopic() != remembered)
        SetTopic(remembered);
    return selection;
}

void TExcelDDEClient::GetSelectionRange(CellPos &first, CellPos &last, QString &sheet)
{
    ParseCellReference(GetSelection(), sheet, first, last);
}

QString TExcelDDEClient::GetSelectionCells()
{
    // Drops everything up to the last '!' and unquotes the rest. Text without '!' is returned
    // whole.
    const QString s = GetSelection();
    const int bang = int(s.lastIndexOf(QLatin1Char('!')));
    return bang < 0 ? s : unquoted(s.mid(bang + 1));
}

QString TExcelDDEClient::GetActiveSheetName()
{
    // Takes the part before the last '!', unquotes it, drops a bracketed workbook prefix up to the
    // last ']', and unquotes again. Example: '[Book1.xls]Sheet1'!R1C1 gives Sheet1. With no '!' or
    // no active link, the name is empty.
    if (!Active())
        return {};
    const QString s = GetSelection();
    const int bang = int(s.lastIndexOf(QLatin1Char('!')));
    QString name = bang < 0 ? QString() : unquoted(s.left(bang));
    const int bracket = int(name.lastIndexOf(QLatin1Char(']')));
    if (bracket >= 0)
        name = name.mid(bracket + 1);
    return unquoted(name);
}

QString TExcelDDEClient::GetActiveWorkbookName()
{
    // Returns the text between the first '[' and the last ']', or the whole selection when there
    // is no ']'. With a ']' but no '[', open is -1 and the result is everything before the ']'.
    if (!Active())
        return {};
    const QString s = GetSelection();
    const int open = int(s.indexOf(QLatin1Char('[')));
    const int close = int(s.lastIndexOf(QLatin1Char(']')));
    if (close < 0)
        return s;
    return s.mid(open + 1, close - open - 1);
}

QString TExcelDDEClient::RequestItemText(const QString &item)
{
    QString text = RequestData(item);
    // With StripCRLF, one trailing CR LF is removed from replies longer than one character.
    if (StripCRLF && text.size() > 1 && text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

QString TExcelDDEClient::GetCellText(int row, int col)
{
    return RequestItemText(CellReference(row, col));
}

bool TExcelDDEClient::PokeCell(int row, int col, const QString &text)
{
    return PokeDataWait(CellReference(row, col), text);
}

void TExcelDDEClient::ParseCellReference(const QString &text, QString &sheet, CellPos &first, CellPos &last)
{
    // The sheet is the part before the last '!', or the whole text when there is none. Everything
    // from a ';' on is ignored, so only the first area counts. A single cell sets last equal to
    // first; empty cells leave both zero. Example: Sheet1!W2K3:W5K6 gives sheet Sheet1, first 2,3
    // and last 5,6.
    first = last = CellPos{};
    QString cells = text;
    sheet = text;
    const int bang = int(text.lastIndexOf(QLatin1Char('!')));
    if (bang >= 0) {
        sheet = text.left(bang);
        cells = text.mid(bang + 1);
    }
    sheet = unquoted(sheet);
    if (const int semicolon = int(cells.indexOf(QLatin1Char(';'))); semicolon >= 0)
        cells = cells.left(semicolon);
    int pos = readComponents(cells, 0, first);
    if (pos < cells.size()) {
        // A ':' must be followed by at least one character, and the second reference must end the
        // text; otherwise DdeError is thrown.
        if (cells[pos] != QLatin1Char(':') || cells.size() - pos < 2)
            throw DdeError(kBadCellFormat);
        pos = readComponents(cells, pos + 1, last);
        if (pos < cells.size())
            throw DdeError(kBadCellFormat);
    } else {
        last = first;
    }
}

} // namespace pellar
