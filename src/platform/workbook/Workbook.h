#pragma once

// A spreadsheet workbook held in memory and read from / written to an .xlsx file: sheets with
// number and text cells (each with its style index), defined names, column widths, row heights
// and merged ranges. Parts the program does not change (styles, theme, document properties)
// are written back byte for byte.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

namespace pellar::xlsx {

/// A rectangle of cells, 1-based and inclusive.
struct CellRange
{
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    bool contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
    bool intersects(const CellRange &o) const
    {
        return row1 <= o.row2 && o.row1 <= row2 && col1 <= o.col2 && o.col1 <= col2;
    }
    bool operator==(const CellRange &) const = default;
};

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

/// "A" for 1, "AB" for 28.
QString columnName(int column);
/// "C7" for (7, 3).
QString cellName(int row, int column);
/// A1 reference ("$A$1", "B2:D5", "$3:$5", "C:C") to a range; sheet part (before "!") into *sheet.
std::optional<CellRange> parseA1(const QString &reference, QString *sheet = nullptr);
/// "dochody!$A$1:$H$4" (quotes when needed).
QString formatA1(const QString &sheet, const CellRange &range);

struct Cell
{
    enum class Type
    {
        Empty, ///< style only
        Number,
        Text,
        Boolean,
        Error
    };
    Type type = Type::Empty;
    double number = 0;
    QString text;
    QString formula; ///< without "="; kept with its cached value
    int style = 0;   ///< index into the workbook's cell formats
};

class Sheet
{
public:
    QString name;
    std::map<std::pair<int, int>, Cell> cells; ///< (row, column) in row order
    std::map<int, double> columnWidths;        ///< custom widths by column
    std::map<int, double> rowHeights;          ///< custom heights by row
    QList<CellRange> merges;
    double defaultColumnWidth = 8.43;
    double defaultRowHeight = 15;
    /// Parts of the sheet kept as they came (page setup, margins ...), in file order.
    QString rawSheetPr, rawSheetFormatPr, rawPrintOptions, rawPageMargins, rawPageSetup, rawHeaderFooter;

    const Cell *cell(int row, int column) const;
    Cell &cellAt(int row, int column) { return cells[{row, column}]; }
    /// Last used row and column (1, 1 for an empty sheet).
    std::pair<int, int> lastCell() const;
    double columnWidth(int column) const;
    /// Removes contents and formats of the range, and the merges that touch it.
    void clear(const CellRange &range);
};

struct DefinedName
{
    QString name;
    int localSheet = -1; ///< index of the sheet it belongs to; -1 for the workbook
    QString reference;   ///< as written, e.g. "dochody!$A$1:$H$4"
};

class Workbook
{
public:
    Workbook();

    /// A new workbook with one empty sheet and plain styles: cell format 0 general, 1 text ("@"),
    /// 2 amounts ("#,##0.00").
    static Workbook create(const QString &sheetName = QStringLiteral("Arkusz1"));

    bool load(const QString &path);
    /// Written whole to a temporary file beside path, then renamed: a failed save leaves no file.
    bool save(const QString &path);
    /// Polish text of the last failure.
    QString errorString() const { return m_error; }

    QList<Sheet> &sheets() { return m_sheets; }
    const QList<Sheet> &sheets() const { return m_sheets; }
    /// Index of a sheet by name, case ignored; -1 when none.
    int sheetIndex(const QString &name) const;
    int activeSheet() const { return m_activeSheet; }
    void setActiveSheet(int index) { m_activeSheet = index; }
    /// Copies sheet `index` under `newName` to position `position` (the end when -1).
    int copySheet(int index, const QString &newName, int position = -1);
    /// False for the last sheet; names that point at the sheet go with it.
    bool removeSheet(int index);

    QList<DefinedName> &names() { return m_names; }
    const QList<DefinedName> &names() const { return m_names; }
    /// The name as seen from sheet `sheetIndex` (its own names first, then the workbook's).
    const DefinedName *findName(const QString &name, int sheetIndex) const;
    /// Sheet index and range of a defined name's reference; nullopt when it names no cells.
    std::optional<std::pair<int, CellRange>> resolveName(const DefinedName &name) const;

    /// True when cell format `style` has the text number format "@".
    bool isTextStyle(int style) const;
    /// Number format code of a cell format ("General" when none).
    QString numberFormat(int style) const;

    /// Stored parts by path inside the package (what load read and save writes as it is).
    const QMap<QString, QByteArray> &keptParts() const { return m_parts; }

private:
    bool parseWorkbook(const QByteArray &xml, QList<std::pair<QString, QString>> &sheetTargets);
    bool parseSheet(const QByteArray &xml, Sheet &sheet, const QStringList &sharedStrings);
    void parseStyles();
    QByteArray writeWorkbook() const;
    QByteArray writeSheet(const Sheet &sheet, bool selected, QStringList &strings,
                          QHash<QString, int> &stringIndex) const;
    QByteArray writeContentTypes() const;
    QByteArray writeWorkbookRels() const;
    bool fail(const QString &text);

    QList<Sheet> m_sheets;
    QList<DefinedName> m_names;
    int m_activeSheet = 0;
    QMap<QString, QByteArray> m_parts; ///< every part that is not rewritten
    QList<std::pair<QString, QString>> m_keptRels; ///< workbook relationships kept: (type, target)
    QList<std::pair<QString, QString>> m_ctDefaults;  ///< content types: (extension, type)
    QList<std::pair<QString, QString>> m_ctOverrides; ///< kept overrides: (part, type)
    QString m_rawWorkbookPr, m_rawCalcPr;
    QList<int> m_xfNumFmt;             ///< numFmtId of each cell format
    QMap<int, QString> m_numFmtCodes;  ///< custom number formats
    QString m_error;
};

} // namespace pellar::xlsx
