#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace pellar {

enum class ReportBandType {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    MasterData,
    DetailData,
    GroupHeader,
    GroupFooter,
    ReportSummary,
    PageFooter
};

enum class ReportObjectType { Text, Line, Rect };

struct ReportFont
{
    QString family = QStringLiteral("DejaVu Sans");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool operator==(const ReportFont &) const = default;
};

// One object of a band; positions in millimetres from the band's top left corner.
// A line runs from (x, y) to (x + w, y + h).
struct ReportTemplateObject
{
    ReportObjectType type = ReportObjectType::Text;
    QString name;
    QRectF rect;
    QString memo; // text with [expressions]
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    QString frame; // the sides drawn: any of "LTRB"
    double frameWidth = 0.5; // points; also the width of a line
    QColor fill;             // invalid: no fill
    QColor color = Qt::black;
    QString format; // display format of numbers and dates
};

struct ReportTemplateBand
{
    ReportBandType type = ReportBandType::MasterData;
    QString name;
    double height = 0; // millimetres
    QString dataSet;
    QString master;          // DetailData: the data band it belongs to
    QStringList keyFields;   // DetailData: fields of its own data set ...
    QStringList masterKeys;  // ... equal to these fields of the master's (empty: the same names)
    QString condition;       // GroupHeader: a new group starts when its value changes
    QString group;           // GroupFooter: the header it closes (empty: the innermost open one)
    // Text objects grow to hold their wrapped text, and the band with them; objects that reach
    // the band's bottom grow with the band, so the frames of a table row stay aligned.
    bool stretch = false;
    // A band that does not fit on the page takes the last band printed before it along to the
    // next one, so that it never stands alone there (the signatures below a table's last row).
    // On by default for the summary.
    bool keepWithPrevious = false;
    // The heading of the table below it (a section's title and column headings): printed again,
    // as it printed, at the top of each page the table's rows run onto, until the next such band;
    // it never stands last on a page.
    bool reprintOnNewPage = false;
    QList<ReportTemplateObject> objects;
};

struct ReportTemplatePage
{
    QString paperSize = QStringLiteral("A4"); // A3, A4, A5 or "custom" with the sizes below
    bool landscape = false;
    double customWidth = 210, customHeight = 297;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    // The page goes on below what the page before it printed, on that sheet while there is room
    // (a closing block of signatures after tables that the host may switch off).
    bool printOnPreviousPage = false;
    QList<ReportTemplateBand> bands;

    QSizeF sizeMm() const;
};

// A report template: pages of bands of objects, kept in an XML file of our own.
class ReportTemplate
{
public:
    QString name;
    QList<ReportTemplatePage> pages;

    // Reads the XML text; false with a Polish reason on bad input.
    static bool fromXml(const QString &xml, ReportTemplate *out, QString *error);
    QString toXml() const;

    bool loadFile(const QString &path, QString *error);
    bool saveFile(const QString &path, QString *error) const;
};

// The template file in the folder: the exact name first, then the same name in other case.
// Empty when there is none.
QString findReportTemplateFile(const QString &folder, const QString &fileName);

// Loads a template of the templates folder. A missing file gives the error text
// "Brak pliku definiującego wydruk sprawozdania\r(" + fileName + ")", which the caller shows.
bool loadReportTemplate(const QString &folder, const QString &fileName, ReportTemplate *out, QString *error);

QString bandTypeName(ReportBandType type);

} // namespace pellar
