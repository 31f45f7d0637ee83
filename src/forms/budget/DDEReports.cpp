/*
 * Produces a spreadsheet report through a TExcelDDEClient. connectAndOpen copies the template
 * workbook InputBlank to a temporary file and opens the copy, and prepareOutputSheet duplicates
 * the template sheet into an emptied output sheet. readBand loads each named range into a Band:
 * its origin, its size, the text of its non-empty cells and its column widths. emitBand copies a
 * band to the output cursor and pokes the cells filled by the caller's callbacks. Bands 1 to 11
 * carry the standard names; bands added during OnSectionPrepare are numbered from 13 to
 * kBandCount. A lost conversation throws Stop, which guardedRun turns into a clean-up without
 * saving.
 */
#include "forms/budget/DDEReports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace pellar {

// Index n - 1 holds the name of band n, so band 6 is BODY; readStandardBands and printBand rely on
// this order.
const std::array<const char *, 11> TExcelDDEReport::kVerticalNames = {
    "REPORTHEADER",        "GROUPHEADER",       "SUBGROUPHEADER", "SUBSUBGROUPHEADER",
    "SUPERSUBGROUPHEADER", "BODY",              "SUPERSUBGROUPFOOTER", "SUBSUBGROUPFOOTER",
    "SUBGROUPFOOTER",      "GROUPFOOTER",       "REPORTFOOTER"};
const std::array<const char *, 11> TExcelDDEReport::kHorizontalNames = {
    "H_REPORTHEADER",        "H_GROUPHEADER",       "H_SUBGROUPHEADER", "H_SUBSUBGROUPHEADER",
    "H_SUPERSUBGROUPHEADER", "H_BODY",              "H_SUPERSUBGROUPFOOTER", "H_SUBSUBGROUPFOOTER",
    "H_SUBGROUPFOOTER",      "H_GROUPFOOTER",       "H_REPORTFOOTER"};

namespace {

// Bands emitted with bCheck preset true when no OnSectionCheck says otherwise.
bool presetOf(int number)
{
    // Bands 1, 6 and 11 are the report header, the body and the report footer; every other
    // standard band is pasted only when OnSectionCheck sets the flag.
    return number == 1 || number == 6 || number == 11;
}

// Where the band lookup leaves the selection when the name is unknown.
constexpr int kProbe = 100;

} // namespace

TExcelDDEReport::TExcelDDEReport(QObject *parent) : TReportAbstract(parent), m_client(new TExcelDDEClient(this))
{
    // Stored as 4097, so a band's text may reach 4096 characters before the request fails and the
    // run stops with kReportBandTooLong.
    m_client->setRequestDataSize(4096);
}

TExcelDDEReport::~TExcelDDEReport() = default;

// Errors go only to OnReportError; without that callback they are lost.
void TExcelDDEReport::reportError(quint32 code, const QString &text)
{
    if (OnReportError)
        OnReportError(this, code, 0, text);
}

CellPos TExcelDDEReport::TemplateCell(int bandNumber, int rowInBand, int colInBand, bool horizontal) const
{
    if (bandNumber < 1 || bandNumber > kBandCount)
        return {};
    const Band &b = table(horizontal)[bandNumber];
    if (!b.defined)
        return {};
    // A band starting at row 5, column 2 maps its cell (1, 3) to template cell (5, 4).
    return CellPos{b.first.row + rowInBand - 1, b.first.col + colInBand - 1};
}

void TExcelDDEReport::startRun()
{
    // Both directions restart custom numbering, so bands added in this run are numbered 13, 14 and
    // so on again.
    m_nextVertical = m_nextHorizontal = 13;
    if (OnStartReport)
        OnStartReport(this);
}

// Connects, checks the template and opens a fresh copy of it: the template itself is only read.
bool TExcelDDEReport::connectAndOpen(QString &tempPath, QTemporaryFile &temp)
{
    m_client->DDEService = QStringLiteral("Excel");
    m_client->setDDETopic(QStringLiteral("System"));
    m_client->StartExcel();
    if (!m_client->Active()) {
        reportError(kReportNotConnected, QStringLiteral("Not Excel connected"));
        return false;
    }
    // The caller's setting is kept so that each clean-up can restore it after the run.
    m_savedIgnoreErrors = m_client->IgnoreErrors();
    m_client->SetIgnoreErrors(true);
    if (!QFileInfo(InputBlank).isFile()) {
        reportError(kReportFileNotFound, QStringLiteral("Open file not found"));
        return false;
    }
    // The template is copied byte for byte into a temporary file, which the caller's
    // QTemporaryFile keeps on disk for the whole run.
    temp.setFileTemplate(QDir::tempPath() + QStringLiteral("/pellar-XXXXXX.xlsx"));
    QFile input(InputBlank);
    bool copied = temp.open() && input.open(QIODevice::ReadOnly);
    if (copied) {
        const QByteArray data = input.readAll();
        copied = temp.write(data) == data.size() && temp.flush();
        temp.close();
    }
    if (!copied) {
        reportError(kReportOpenError, QStringLiteral("Open Error"));
        return false;
    }
    tempPath = temp.fileName();
    m_client->OpenWorkbook(tempPath);
    m_workbook = m_client->GetActiveWorkbookName();
    // The active workbook's name and the copy's file name are compared trimmed and
    // case-insensitively; m_workbook is later used to address both sheets in the COPY macros.
    if (m_workbook.trimmed().toUpper() != QFileInfo(tempPath).fileName().trimmed().toUpper()) {
        reportError(kReportOpenError, QStringLiteral("Open Error"));
        return false;
    }
    return true;
}

void TExcelDDEReport::checkpoint()
{
    // Stop unwinds to guardedRun, or to RunCombinedReport's catch in the horizontal phase, without
    // any further error report.
    if (!m_client->Active())
        throw Stop{};
}

void TExcelDDEReport::prepareOutputSheet(bool horizontal)
{
    (horizontal ? m_column : m_row) = 1;
    m_client->SelectSheet(InputSheet);
    m_client->CopySheet(QString());
    // The clear passes each cleared range back so its row heights or column widths are reset as
    // well; the sheet active afterwards is taken as OutputSheet.
    m_client->ClearSheet([this, horizontal](CellPos first, CellPos last) {
        if (horizontal)
            m_client->ResetColumnWidths(first, last);
        else
            m_client->ResetRowHeights(first, last);
    });
    m_client->SelectCell(1, 1);
    OutputSheet = m_client->GetActiveSheetName();
    m_client->SelectSheet(InputSheet);
}

void TExcelDDEReport::readBand(const QString &name, int number, bool horizontal)
{
    Band &b = table(horizontal)[number];
    b = Band{};
    b.name = name;
    b.number = number;
    // The probe cell is selected first. If selecting the name leaves the selection at (100, 100),
    // the name does not exist, and the band stays undefined and is skipped silently when emitted.
    m_client->SelectCell(kProbe, kProbe);
    m_client->SelectReference(name);
    CellPos first, last;
    QString sheet;
    m_client->GetSelectionRange(first, last, sheet);
    if (first == CellPos{kProbe, kProbe} && last == CellPos{kProbe, kProbe})
        return;
    b.defined = true;
    b.first = CellPos{std::max(first.row, 1), std::max(first.col, 1)};
    // size counts rows for a vertical band and columns for a horizontal one; a range on rows 5 to
    // 7 gives 3, which emitBand adds to the cursor.
    b.size = horizontal ? last.col - first.col + 1 : last.row - first.row + 1;
    const QString text = m_client->RequestItemText(name);
    if (!m_client->ReplyReceived()) {
        // A band whose text cannot be read would be pasted empty: the run stops instead.
        b.defined = false;
        reportError(kReportBandTooLong, QStringLiteral("Band too long: ") + name);
        throw Stop{};
    }
    // A tab moves to the next column, a CR to the next row, and an LF drops the text gathered so
    // far. Empty cells advance the counters but are not stored, so a, tab, tab, b, CR, LF, c
    // yields a at (1, 1), b at (1, 3) and c at (2, 1).
    int row = 1, col = 1;
    QString current;
    auto store = [&] {
        if (!current.isEmpty())
            b.cells << BandCell{current, row, col};
        current.clear();
    };
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\t')) {
            store();
            ++col;
        } else if (ch == QLatin1Char('\r')) {
            store();
            ++row;
            col = 1;
        } else if (ch == QLatin1Char('\n')) {
            current.clear();
        } else {
            current += ch;
        }
    }
    store();
    if (horizontal) {
        for (int i = 0; i < b.size; ++i) {
            // Widths are read one template column at a time through a reference built from ColChar
            // and the column number, so emitBand can give the pasted columns the same widths.
            m_client->SelectReference(m_client->ColChar + QString::number(b.first.col + i));
            b.widths << m_client->GetColumnWidth();
        }
        m_client->SelectCell(1, 1);
    } else {
        m_client->ExecuteMacroWait(QStringLiteral("[SELECT(\"R1C1\")]"));
    }
}

void TExcelDDEReport::readStandardBands(bool horizontal)
{
    const auto &names = horizontal ? kHorizontalNames : kVerticalNames;
    for (int n = 1; n <= 11; ++n)
        readBand(QString::fromLatin1(names[size_t(n - 1)]), n, horizontal);
}

QString TExcelDDEReport::fillPlaceholders(const Band &band, const QString &source, bool horizontal, bool &written)
{
    QString text = source;
    if (OnRequestByNum) {
        int i = 0;
        // A number placeholder is the marker followed by exactly four ASCII digits, so #0012 asks
        // OnRequestByNum for 12; a marker without them is passed over one character at a time.
        while ((i = int(text.indexOf(CharByNum, i))) >= 0) {
            // The test i + 4 < size makes sure the four characters after the marker exist before
            // they are read.
            bool digits = i + 4 < text.size();
            for (int k = 1; digits && k <= 4; ++k)
                digits = text[i + k].isDigit() && text[i + k].unicode() < 128;
            if (!digits) {
                ++i;
                continue;
            }
            int number = text.mid(i + 1, 4).toInt();
            QString value;
            OnRequestByNum(this, band.name, number, value);
            // In a horizontal band an empty answer leaves the placeholder in the text; in a
            // vertical band it removes it.
            if (horizontal && value.isEmpty()) {
                i += 5;
                continue;
            }
            text.replace(i, 5, value);
            written = true;
            // Scanning resumes after the inserted value, so markers inside an answer are never
            // replaced.
            i += int(value.size());
        }
    }
    if (OnRequestByName) {
        int i = 0;
        while (true) {
            // A name placeholder runs from one marker to the next, so ~Total~ asks OnRequestByName
            // for Total; an unpaired marker ends the scan.
            const int open = int(text.indexOf(CharByName, i));
            if (open < 0)
                break;
            const int close = int(text.indexOf(CharByName, open + 1));
            if (close < 0)
                break;
            QString field = text.mid(open + 1, close - open - 1);
            QString value;
            OnRequestByName(this, band.name, field, value);
            if (horizontal && value.isEmpty()) {
                i = close + 1;
                continue;
            }
            text.replace(open, close - open + 1, value);
            written = true;
            i = open + int(value.size());
        }
    }
    return text;
}

void TExcelDDEReport::emitBand(int number, bool preset, bool horizontal)
{
    const Band &b = table(horizontal)[number];
    const QString name = b.name;
    if (OnSectionBegin)
        OnSectionBegin(this, name, number);
    // check starts from the preset, and only a defined band is offered to OnSectionCheck;
    // OnSectionBegin has already run in either case.
    bool check = preset;
    if (b.defined && OnSectionCheck)
        OnSectionCheck(this, name, number, check);
    if (!b.defined || !check) {
        // A skipped band gets OnSectionEnd only in the horizontal direction.
        if (horizontal && OnSectionEnd)
            OnSectionEnd(this, name, number);
        return;
    }
    // The destination is row m_row, column 1 for a vertical band and row 1, column m_column for a
    // horizontal one.
    const QString target = horizontal ? QStringLiteral("W1K%1").arg(m_column) : QStringLiteral("W%1K1").arg(m_row);
    // The named range is copied from the template sheet to that cell of the output sheet, both in
    // the workbook opened by connectAndOpen.
    m_client->ExecuteMacroWait(QStringLiteral("[COPY(\"'[%1]%2'!%3\", \"'[%1]%4'!%5\")]")
                                   .arg(m_workbook, InputSheet, name, OutputSheet, target));
    if (horizontal) {
        for (int i = 0; i < b.widths.size(); ++i)
            m_client->SetColumnWidth(m_client->ColChar + QString::number(m_column + i), false, b.widths[i], 0, -1);
    }
    for (const BandCell &cell : b.cells) {
        // With m_row 10, the band cell in row 2, column 3 goes to output row 11, column 3.
        const int outR = horizontal ? cell.row : m_row + cell.row - 1;
        const int outC = horizontal ? m_column + cell.col - 1 : cell.col;
        QString data = cell.text;
        bool done = false;
        if (OnDataRequest)
            OnDataRequest(this, name, number, data, done, outR, outC, cell.row, cell.col);
        // When OnDataRequest sets done, its data is poked as given and the cell's placeholders are
        // never examined.
        if (done) {
            m_client->PokeCell(outR, outC, data);
            continue;
        }
        bool written = false;
        const QString text = fillPlaceholders(b, cell.text, horizontal, written);
        // Only cells where a placeholder was replaced are poked; all other cells keep what the
        // band copy wrote.
        if (written)
            m_client->PokeCell(outR, outC, text);
    }
    (horizontal ? m_column : m_row) += b.size;
    if (OnSectionEnd)
        OnSectionEnd(this, name, number);
}

void TExcelDDEReport::recordLoop(bool horizontal)
{
    // The callbacks answer false while there is a record and true at the end. Without OnMoveTop no
    // body is pasted; without OnMoveNext the loop stops after one record.
    bool check = true;
    if (OnMoveTop)
        OnMoveTop(this, check);
    while (!check) {
        // Each record pastes bands 2 to 10 in order: group headers, body, group footers.
        for (int n = 2; n <= 10; ++n)
            emitBand(n, presetOf(n), horizontal);
        checkpoint();
        check = true;
        if (OnMoveNext)
            OnMoveNext(this, check);
    }
}

// Removes the template sheet and, after a run that went through, saves the result.
bool TExcelDDEReport::finishWorkbook()
{
    bool saved = false;
    if (m_client->Active()) {
        m_client->SelectSheet(InputSheet);
        m_client->DeleteSheet();
        m_client->SelectSheet(OutputSheet);
        const QFileInfo out(OutputBlank), in(InputBlank);
        // Saving is refused over an existing file that resolves to the template path, and when the
        // output name is empty; either case, like a lost conversation, is reported as a save
        // error.
        const bool overTemplate =
            out.exists() && out.canonicalFilePath() == in.canonicalFilePath();
        saved = !overTemplate && !OutputBlank.trimmed().isEmpty() && m_client->SaveWorkbookAs(OutputBlank);
        m_client->SelectCell(1, 1);
    }
    if (!saved)
        reportError(kReportSaveError, QStringLiteral("Save Error"));
    return saved;
}

void TExcelDDEReport::endStep()
{
    if (OnEndReport)
        OnEndReport(this);
    // The conversation is closed only after OnEndReport has run.
    m_client->SetActive(false);
}

void TExcelDDEReport::freeBands(bool horizontal)
{
    for (Band &b : table(horizontal))
        b = Band{};
}

void TExcelDDEReport::fillOutput(bool horizontal, bool checkpoints, bool outputBeforePreparing)
{
    if (checkpoints)
        checkpoint();
    readStandardBands(horizontal);
    if (outputBeforePreparing)
        m_client->SelectSheet(OutputSheet);
    if (checkpoints)
        checkpoint();
    // m_preparing is true only while OnSectionPrepare runs, the only time addBand accepts a call
    // without reporting kReportIllegalCall.
    m_preparing = true;
    if (OnSectionPrepare)
        OnSectionPrepare(this);
    m_preparing = false;
    if (!outputBeforePreparing)
        m_client->SelectSheet(OutputSheet);
    emitBand(1, true, horizontal);
    recordLoop(horizontal);
    emitBand(11, true, horizontal);
}

// Runs the body with its clean-up guaranteed; the end step follows a run that saved its result.
bool TExcelDDEReport::guardedRun(const std::function<void()> &body, const std::function<bool(bool save)> &cleanUp)
{
    bool finished = false;
    // Stop ends the body with finished false, so clean-up runs without saving and the result is
    // false; any other exception is cleaned up the same way and rethrown.
    try {
        body();
        finished = true;
    } catch (const Stop &) {
    } catch (...) {
        m_preparing = false;
        cleanUp(false);
        throw;
    }
    m_preparing = false;
    // endStep, with OnEndReport and deactivation, follows only when clean-up reports a saved
    // workbook.
    if (!cleanUp(finished))
        return false;
    endStep();
    return true;
}

bool TExcelDDEReport::RunVerticalReport()
{
    return runSingle(false);
}

bool TExcelDDEReport::RunHorizontalReport()
{
    return runSingle(true);
}

// One direction: the template sheet copied and cleared, its bands read, then header, a body per
// record and footer pasted; the result saved only when the run went through.
bool TExcelDDEReport::runSingle(bool horizontal)
{
    startRun();
    QTemporaryFile temp;
    QString tempPath;
    // A failed connect or open still ends the run through endStep.
    if (!connectAndOpen(tempPath, temp)) {
        endStep();
        return false;
    }
    auto cleanUp = [&](bool save) {
        bool saved = false;
        if (save)
            saved = finishWorkbook();
        else if (m_client->Active()) {
            m_client->SelectSheet(InputSheet);
            m_client->DeleteSheet();
            m_client->SelectSheet(OutputSheet);
            m_client->SelectCell(1, 1);
        }
        freeBands(horizontal);
        m_client->SetIgnoreErrors(m_savedIgnoreErrors);
        return saved;
    };
    return guardedRun(
        [&] {
            prepareOutputSheet(horizontal);
            // The horizontal run prepares with the output sheet active, the vertical one with the template's.
            fillOutput(horizontal, true, horizontal);
        },
        cleanUp);
}

bool TExcelDDEReport::RunCombinedReport()
{
    startRun();
    QTemporaryFile temp;
    QString tempPath;
    if (!connectAndOpen(tempPath, temp)) {
        endStep();
        return false;
    }
    // The horizontal phase fills a sheet that the vertical phase then uses as its template.
    try {
        // This phase runs without checkpoints; a Stop here returns false at once and frees only
        // the horizontal bands.
        prepareOutputSheet(true);
        fillOutput(true, false, true);
    } catch (const Stop &) {
        m_preparing = false;
        freeBands(true);
        return false;
    }
    // A conversation lost during the horizontal phase ends the run before the vertical phase
    // starts.
    if (!m_client->Active()) {
        freeBands(true);
        m_client->SetIgnoreErrors(m_savedIgnoreErrors);
        endStep();
        return false;
    }
    // Deleting the template sheet leaves the horizontal result as the active sheet, and
    // OnStartReport is raised a second time for the vertical phase.
    m_client->SelectSheet(InputSheet);
    m_client->DeleteSheet();
    m_client->SelectSheet(OutputSheet);
    m_client->SelectCell(1, 1);
    if (OnStartReport)
        OnStartReport(this);
    const QString rememberedInput = InputSheet;
    auto cleanUp = [&](bool save) {
        bool saved = false;
        if (save)
            saved = finishWorkbook();
        // During the vertical phase InputSheet names the horizontal result; it is restored here,
        // and the horizontal bands stay readable through TemplateCell until this clean-up frees
        // them.
        InputSheet = rememberedInput;
        freeBands(false);
        freeBands(true);
        m_client->SetIgnoreErrors(m_savedIgnoreErrors);
        return saved;
    };
    return guardedRun(
        [&] {
            InputSheet = m_client->GetActiveSheetName();
            prepareOutputSheet(false);
            fillOutput(false, true, true);
        },
        cleanUp);
}

int TExcelDDEReport::addBand(const QString &name, bool horizontal)
{
    int &next = horizontal ? m_nextHorizontal : m_nextVertical;
    // Up to 21 bands per direction can be added, numbered 13 to 33; the next one reports
    // kReportLimitExceeded and returns 0.
    if (next > kBandCount) {
        reportError(kReportLimitExceeded, QStringLiteral("LIMIT EXCEEDED"));
        return 0;
    }
    // A call outside OnSectionPrepare is reported, but the band is still read and numbered.
    if (!m_preparing)
        reportError(kReportIllegalCall, QStringLiteral("ALLAGIAL CALL"));
    const int number = next++;
    readBand(name, number, horizontal);
    return number;
}

void TExcelDDEReport::printBand(const QString &name, bool horizontal)
{
    const auto &names = horizontal ? kHorizontalNames : kVerticalNames;
    // Standard names are matched first, then custom bands 13 to 33 by name; an unknown name pastes
    // nothing. The band is pasted at the current cursor with the preset true, so OnSectionCheck
    // can still veto it.
    for (int n = 1; n <= 11; ++n) {
        if (name == QLatin1String(names[size_t(n - 1)])) {
            emitBand(n, true, horizontal);
            return;
        }
    }
    for (int n = 13; n <= kBandCount; ++n) {
        if (table(horizontal)[n].name == name) {
            emitBand(n, true, horizontal);
            return;
        }
    }
}

} // namespace pellar
