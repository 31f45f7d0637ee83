#pragma once

// The spreadsheet export of the income and expenditure reports: the position rows of the report
// in work are written into a copy of the template workbook "zq_D2.xlsx" / "zq_W2.xlsx" through
// the band-template report, one BODY band per row. The forms call ExportExcelClick (ui/).

#include "platform/base/Progress.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellar {

class TdtmSprawZq_DW;
class MemTable;

struct ExcelExportLayout
{
    QString templateFile; ///< "zq_D2.xlsx"
    QString inputSheet;   ///< "dochody"
    QString outputSheet;  ///< "Dochody" (the run names the real copy)
};
/// The layout of kind "D" or "W".
ExcelExportLayout ExcelExportLayoutOf(const QString &kind);

/// Written text of one template cell of the bands REPORTHEADER and BODY; false when the cell is
/// copied as it stands (not a whole-integer code, or a header code other than 1 and 2). Throws
/// ExcelExportCodeError for a body code that names no amount of the record.
class ExcelExportCells
{
public:
    ExcelExportCells(MemTable &records, const QString &kind, const QString &rok, const QString &okres);
    bool headerText(const QString &cellText, QString &written) const;
    bool bodyText(const QString &cellText, QString &written, int &code) const;
    /// "%16.2f" with the decimal comma: 1234.5 -> "         1234,50".
    static QString amountText(qint64 grosze);
    /// A whole non-negative integer written in digits ("20", " 3 "); nullopt otherwise.
    static std::optional<int> wholeInteger(const QString &text);

private:
    MemTable &m_records;
    QString m_kind, m_rok, m_okres;
    bool m_fourDigit;
};

struct ExcelExportCodeError
{
    int code;
};

/// Runs the export into outputPath. Every failure is shown in Polish through the dialog service
/// and leaves no output file; false then.
bool ExportReportToWorkbook(TdtmSprawZq_DW &store, const QString &kind, const QString &templatesFolder,
                            const QString &outputPath, ProgressSink &progress);

} // namespace pellar
