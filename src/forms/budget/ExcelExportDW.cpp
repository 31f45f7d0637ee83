/*
 * Exports the report store's income or expenditure table into a copy of a spreadsheet template
 * through a vertical DDE report. ExportReportToWorkbook picks the template and sheets from the
 * kind and wires the report's callbacks. The callbacks walk the records and replace numeric codes
 * in the template's header and body cells with period texts, classification codes or formatted
 * amounts. The report then runs with the store's family controls disabled. The first report error,
 * or an unknown amount code, becomes the message shown to the user, and the result tells whether
 * the run succeeded.
 */
#include "forms/budget/ExcelExportDW.h"

#include "core/DataModule1Zq.h"
#include "core/dmSprawZq_DW.h"
#include "forms/budget/DDEReports.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/workbook/Workbook.h"
#include "shell/PeriodHelpers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace pellar {

namespace {

const QString kReportHeader = QStringLiteral("REPORTHEADER");
const QString kBody = QStringLiteral("BODY");

// Maps a report error code to a sentence naming the template or output file, followed by the code
// and the report's own text in parentheses. Unknown codes get a general message.
QString failureText(quint32 code, const QString &text, const QString &input, const QString &output)
{
    QString what;
    switch (code) {
    case kReportNotConnected:
        what = QStringLiteral("Nie udało się uruchomić arkusza kalkulacyjnego.");
        break;
    case kReportFileNotFound:
        what = QStringLiteral("Brak pliku szablonu %1.").arg(QDir::toNativeSeparators(input));
        break;
    case kReportOpenError:
        what = QStringLiteral("Nie udało się otworzyć kopii szablonu %1.").arg(QDir::toNativeSeparators(input));
        break;
    case kReportBandTooLong:
        what = QStringLiteral("Nie udało się odczytać sekcji szablonu %1.").arg(QDir::toNativeSeparators(input));
        break;
    case kReportSaveError:
        what = QStringLiteral("Nie udało się zapisać skoroszytu %1.").arg(QDir::toNativeSeparators(output));
        break;
    default:
        what = QStringLiteral("Błąd eksportu do arkusza kalkulacyjnego.");
        break;
    }
    return QStringLiteral("%1\n(%2 %3)").arg(what).arg(code).arg(text);
}

} // namespace

ExcelExportLayout ExcelExportLayoutOf(const QString &kind)
{
    // Any kind other than "W" gets the income layout.
    if (kind == QLatin1String("W"))
        return {QStringLiteral("zq_W2.xlsx"), QStringLiteral("Wydatki"), QStringLiteral("Wydatki")};
    return {QStringLiteral("zq_D2.xlsx"), QStringLiteral("dochody"), QStringLiteral("Dochody")};
}

// --- cell codes ----------------------------------------------------------------------------------

ExcelExportCells::ExcelExportCells(MemTable &records, const QString &kind, const QString &rok,
                                   const QString &okres)
    : m_records(records), m_kind(kind), m_rok(rok), m_okres(okres),
      m_fourDigit(kind == QLatin1String("D") && rok >= QLatin1String("04"))
{
}

std::optional<int> ExcelExportCells::wholeInteger(const QString &text)
{
    // Accepts only ASCII digits after trimming surrounding white space, and at most nine of them
    // so the value fits in int. Example: " 12 " gives 12, while "1a", "-3" and blank text give no
    // code.
    int i = 0, n = int(text.size());
    while (i < n && text[i].isSpace())
        ++i;
    while (n > i && text[n - 1].isSpace())
        --n;
    if (i == n || n - i > 9)
        return std::nullopt;
    int value = 0;
    for (; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        value = value * 10 + (ch - u'0');
    }
    return value;
}

QString ExcelExportCells::amountText(qint64 grosze)
{
    // Formats grosze as złote with a comma and two decimal digits, right-aligned to 16 characters.
    // Example: -123456 gives -1234,56 padded on the left, and 5 gives 0,05.
    const bool negative = grosze < 0;
    const quint64 a = negative ? quint64(-grosze) : quint64(grosze);
    QString text = QStringLiteral("%1%2,%3")
                       .arg(negative ? QStringLiteral("-") : QString())
                       .arg(a / 100)
                       .arg(int(a % 100), 2, 10, QLatin1Char('0'));
    return text.rightJustified(16, QLatin1Char(' '));
}

bool ExcelExportCells::headerText(const QString &cellText, QString &written) const
{
    // Code 1 becomes the period's end-day text and code 2 the year, with "20" before the two-digit
    // ROK. Any other text returns false and is left unwritten.
    const auto code = wholeInteger(cellText);
    if (!code)
        return false;
    if (*code == 1) {
        written = PeriodEndDayText(m_rok, m_okres);
        return true;
    }
    if (*code == 2) {
        written = QStringLiteral("20") + m_rok;
        return true;
    }
    return false;
}

bool ExcelExportCells::bodyText(const QString &cellText, QString &written, int &codeOut) const
{
    // Codes 1 to 3 write the chapter, subchapter and paragraph. For income with ROK "04" or later,
    // compared as text, PAR4 is appended to the paragraph. Any other code is taken as a field
    // index that must name a Money field, otherwise ExcelExportCodeError is thrown. codeOut is set
    // before that check.
    const auto code = wholeInteger(cellText);
    if (!code)
        return false;
    codeOut = *code;
    switch (*code) {
    case 1:
        written = m_records.fieldByName(QStringLiteral("DZIAL")).asString();
        return true;
    case 2:
        written = m_records.fieldByName(QStringLiteral("ROZDZIAL")).asString();
        return true;
    case 3:
        written = m_records.fieldByName(QStringLiteral("PAR")).asString();
        if (m_fourDigit)
            written += m_records.fieldByName(QStringLiteral("PAR4")).asString();
        return true;
    default:
        break;
    }
    if (*code >= m_records.fieldCount() || m_records.fieldDef(*code).type != FieldType::Money)
        throw ExcelExportCodeError{*code};
    written = amountText(m_records.field(*code).asMoney().grosze());
    return true;
}

// --- the export ----------------------------------------------------------------------------------

bool ExportReportToWorkbook(TdtmSprawZq_DW &store, const QString &kind, const QString &templatesFolder,
                            const QString &outputPath, ProgressSink &progress)
{
    const ExcelExportLayout layout = ExcelExportLayoutOf(kind);
    MemTable &records = kind == QLatin1String("W") ? store.MemW2() : store.MemD2();
    MemTable &header = store.MemSprawozd();
    const QString rok = header.fieldByName(QStringLiteral("ROK")).asString();
    const QString okres = header.fieldByName(QStringLiteral("OKRES")).asString();
    // A template not found by findInstallationFile still yields a path under templatesFolder,
    // which the failure messages then name.
    QString input = findInstallationFile(templatesFolder, layout.templateFile);
    if (input.isEmpty())
        input = templatesFolder + QLatin1Char('/') + layout.templateFile;

    TDdeMgrClient mgr;
    TExcelDDEReport report;
    report.SetDdeMgrClient(&mgr);
    report.InputBlank = input;
    report.InputSheet = layout.inputSheet;
    report.OutputBlank = outputPath;
    report.OutputSheet = layout.outputSheet;

    ExcelExportCells cells(records, kind, rok, okres);
    QString failure;
    // Only the first report error is kept as the message.
    report.OnReportError = [&](QObject *, quint32 code, quint32, const QString &text) {
        if (failure.isEmpty())
            failure = failureText(code, text, input, outputPath);
    };
    // check tells whether the records are already at their end, which is true for an empty table.
    report.OnMoveTop = [&](QObject *, bool &check) {
        records.first();
        check = records.eof();
    };
    // Each step advances progress by one, matching the record count given to start.
    report.OnMoveNext = [&](QObject *, bool &check) {
        records.next();
        check = records.eof();
        progress.step(1);
    };
    report.OnDataRequest = [&](QObject *, const QString &section, int number, QString &data, bool &check, int,
                               int, int inR, int inC) {
        // Empty cells and sections other than REPORTHEADER and BODY are left untouched. data holds
        // the cell's code on entry and the text to write on return.
        if (data.isEmpty() || (section != kReportHeader && section != kBody))
            return;
        int code = 0;
        try {
            check = section == kReportHeader ? cells.headerText(data, data) : cells.bodyText(data, data, code);
        } catch (const ExcelExportCodeError &e) {
            // The message locates the template cell from the band number and the position inside
            // the band. The rethrow ends ExecuteVertical, and the outer catch turns it into false
            // while this message is kept.
            const CellPos at = report.TemplateCell(number, inR, inC);
            failure = QStringLiteral("Kod %1 w komórce %2 arkusza \u201E%3\u201D szablonu %4 nie wskazuje kwoty "
                                     "sprawozdania. Skoroszyt nie został zapisany.")
                          .arg(e.code)
                          .arg(xlsx::cellName(at.row, at.col), layout.inputSheet,
                               QDir::toNativeSeparators(input));
            throw;
        }
    };

    progress.start(QStringLiteral("Eksport..."), records.recordCount());
    // Family controls and progress are restored on every exit, including an exception that is
    // rethrown to the caller.
    store.DisableFamilyControls();
    bool ok = false;
    try {
        ok = report.ExecuteVertical();
    } catch (const ExcelExportCodeError &) {
        ok = false;
    } catch (...) {
        store.EnableFamilyControls();
        progress.finish();
        throw;
    }
    store.EnableFamilyControls();
    progress.finish();
    if (!ok) {
        // A failed run that recorded no error is reported as a save error of the output workbook.
        if (failure.isEmpty())
            failure = failureText(kReportSaveError, QStringLiteral("Save Error"), input, outputPath);
        showPlain(failure, QStringLiteral("excelExportFailed"));
    }
    return ok;
}

} // namespace pellar
