/*
 * Reads and writes report templates as XML: a report element holding pages, pages holding bands,
 * and bands holding text, line and rect objects. fromXml walks the stream once, keeping pointers
 * to the last page and band opened, so each element attaches to the most recent parent. It stops
 * at the first problem with a Polish message that gives the reader's line number. toXml writes the
 * same structure back, leaving out attributes that equal the defaults fromXml fills in. bandNames
 * maps band types to XML names in both directions. The file helpers find a template in a folder,
 * falling back to a case-insensitive name, and load or save it.
 */
#include "platform/report/ReportTemplate.h"

#include "platform/base/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace pellar {

namespace {

// The only mapping between band types and their XML names, used both for reading and for writing.
const struct
{
    ReportBandType type;
    const char *name;
} bandNames[] = {
    {ReportBandType::ReportTitle, "ReportTitle"},     {ReportBandType::PageHeader, "PageHeader"},
    {ReportBandType::ColumnHeader, "ColumnHeader"},   {ReportBandType::MasterData, "MasterData"},
    {ReportBandType::DetailData, "DetailData"},       {ReportBandType::GroupHeader, "GroupHeader"},
    {ReportBandType::GroupFooter, "GroupFooter"},     {ReportBandType::ReportSummary, "ReportSummary"},
    {ReportBandType::PageFooter, "PageFooter"},
};

// A missing or empty attribute gives fallback and leaves *ok as it is. A comma counts as the
// decimal point, so "12,5" reads as 12.5. Unparsable text sets *ok false and still returns
// fallback, so reading goes on and the error is reported after the element.
double number(const QXmlStreamAttributes &a, const char *name, double fallback, bool *ok)
{
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty())
        return fallback;
    bool good = false;
    const double d = v.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&good);
    if (!good)
        *ok = false;
    return good ? d : fallback;
}

// Case-insensitive: "true", "1" and "tak" are true, and any other non-empty text such as "nie" or
// "yes" is false. Absent gives fallback.
bool flag(const QXmlStreamAttributes &a, const char *name, bool fallback)
{
    const QString v = a.value(QLatin1String(name)).toString().toLower();
    if (v.isEmpty())
        return fallback;
    return v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("tak");
}

// Splits on semicolons and drops empty pieces before trimming, so "id;;rok " gives "id" and "rok".
// A piece of only spaces becomes an empty string.
QStringList list(const QXmlStreamAttributes &a, const char *name)
{
    QStringList out;
    for (const QString &s : a.value(QLatin1String(name)).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out.append(s.trimmed());
    return out;
}

QString text(const QXmlStreamAttributes &a, const char *name)
{
    return a.value(QLatin1String(name)).toString();
}

// Up to ten significant digits without trailing zeros: 12.5 gives "12.5" and 210 gives "210".
QString num(double d)
{
    return QString::number(d, 'g', 10);
}

} // namespace

// Empty for a type not in bandNames.
QString bandTypeName(ReportBandType type)
{
    for (const auto &b : bandNames)
        if (b.type == type)
            return QLatin1String(b.name);
    return {};
}

// The names A3, A4 and A5 (any case) override the custom sizes; any other name uses customWidth
// and customHeight. Landscape swaps the sides, so A4 landscape is 297×210.
QSizeF ReportTemplatePage::sizeMm() const
{
    QSizeF s(customWidth, customHeight);
    const QString p = paperSize.toUpper();
    if (p == QLatin1String("A4"))
        s = QSizeF(210, 297);
    else if (p == QLatin1String("A3"))
        s = QSizeF(297, 420);
    else if (p == QLatin1String("A5"))
        s = QSizeF(148, 210);
    return landscape ? QSizeF(s.height(), s.width()) : s;
}

bool ReportTemplate::fromXml(const QString &xml, ReportTemplate *out, QString *error)
{
    // Parsed into a local template, so *out is untouched on any error.
    ReportTemplate t;
    QXmlStreamReader r(xml);
    QString problem;
    bool numbersOk = true;
    // Both pointers are reset after each append to their list, because appending may move the
    // elements. A new page clears band, so an object under a page with no band yet is refused.
    ReportTemplatePage *page = nullptr;
    ReportTemplateBand *band = nullptr;
    bool seenReport = false;
    // A break leaves at once; other problems set problem, which ends the loop after the number
    // check below.
    while (!r.atEnd() && problem.isEmpty()) {
        r.readNext();
        // End tags and text are skipped, so nesting follows element order rather than closing
        // tags: a band after a closing page tag still joins that page.
        if (!r.isStartElement())
            continue;
        const QStringView tag = r.name();
        const QXmlStreamAttributes a = r.attributes();
        // A second report element only replaces the name.
        if (tag == u"report") {
            seenReport = true;
            t.name = text(a, "name");
        } else if (tag == u"page") {
            if (!seenReport) {
                problem = QStringLiteral("element <page> poza <report>");
                break;
            }
            t.pages.append(ReportTemplatePage());
            page = &t.pages.last();
            band = nullptr;
            if (a.hasAttribute(QLatin1String("size")))
                page->paperSize = text(a, "size");
            // A missing or unknown orientation means portrait.
            page->landscape = text(a, "orientation").compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0;
            page->customWidth = number(a, "width", page->customWidth, &numbersOk);
            page->customHeight = number(a, "height", page->customHeight, &numbersOk);
            page->marginLeft = number(a, "marginLeft", page->marginLeft, &numbersOk);
            page->marginTop = number(a, "marginTop", page->marginTop, &numbersOk);
            page->marginRight = number(a, "marginRight", page->marginRight, &numbersOk);
            page->marginBottom = number(a, "marginBottom", page->marginBottom, &numbersOk);
            page->printOnPreviousPage = flag(a, "printOnPreviousPage", false);
        } else if (tag == u"band") {
            if (!page) {
                problem = QStringLiteral("element <band> poza <page>");
                break;
            }
            ReportTemplateBand b;
            const QString type = text(a, "type");
            bool known = false;
            // Matched in any case: "masterdata" gives MasterData. The default name below uses the
            // type as written.
            for (const auto &bn : bandNames) {
                if (type.compare(QLatin1String(bn.name), Qt::CaseInsensitive) == 0) {
                    b.type = bn.type;
                    known = true;
                }
            }
            if (!known) {
                problem = QStringLiteral("nieznany rodzaj pasma \"%1\"").arg(type);
                break;
            }
            b.name = text(a, "name");
            // An unnamed band gets its type and its position on the page: the third band, of type
            // MasterData, becomes "MasterData3".
            if (b.name.isEmpty())
                b.name = type + QString::number(page->bands.size() + 1);
            b.height = number(a, "height", 0, &numbersOk);
            b.dataSet = text(a, "dataset");
            b.master = text(a, "master");
            b.keyFields = list(a, "keys");
            b.masterKeys = list(a, "masterKeys");
            b.condition = text(a, "condition");
            b.group = text(a, "group");
            b.stretch = flag(a, "stretch", false);
            // On by default only for ReportSummary; toXml writes the attribute only when it
            // differs from this default.
            b.keepWithPrevious = flag(a, "keepWithPrevious", b.type == ReportBandType::ReportSummary);
            b.reprintOnNewPage = flag(a, "reprintOnNewPage", false);
            page->bands.append(b);
            band = &page->bands.last();
        } else if (tag == u"text" || tag == u"line" || tag == u"rect") {
            if (!band) {
                problem = QStringLiteral("element <%1> poza <band>").arg(tag);
                break;
            }
            ReportTemplateObject o;
            o.type = tag == u"text" ? ReportObjectType::Text
                                    : (tag == u"line" ? ReportObjectType::Line : ReportObjectType::Rect);
            o.name = text(a, "name");
            o.rect = QRectF(number(a, "x", 0, &numbersOk), number(a, "y", 0, &numbersOk),
                            number(a, "w", 0, &numbersOk), number(a, "h", 0, &numbersOk));
            if (a.hasAttribute(QLatin1String("font")))
                o.font.family = text(a, "font");
            o.font.size = number(a, "size", o.font.size, &numbersOk);
            o.font.bold = flag(a, "bold", false);
            o.font.italic = flag(a, "italic", false);
            // A missing or unknown align or valign gives left and top.
            Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignTop;
            const QString align = text(a, "align").toLower();
            if (align == QLatin1String("center"))
                h = Qt::AlignHCenter;
            else if (align == QLatin1String("right"))
                h = Qt::AlignRight;
            else if (align == QLatin1String("justify"))
                h = Qt::AlignJustify;
            const QString valign = text(a, "valign").toLower();
            if (valign == QLatin1String("center"))
                v = Qt::AlignVCenter;
            else if (valign == QLatin1String("bottom"))
                v = Qt::AlignBottom;
            o.alignment = h | v;
            o.wordWrap = flag(a, "wrap", true);
            // Uppercased, so "lt" draws left and top, and "all" means all four sides.
            o.frame = text(a, "frame").toUpper();
            if (o.frame == QLatin1String("ALL"))
                o.frame = QStringLiteral("LTRB");
            o.frameWidth = number(a, "frameWidth", o.frameWidth, &numbersOk);
            // The colour is parsed by QColor; text it cannot read gives an invalid colour, which
            // for fill means no fill.
            if (a.hasAttribute(QLatin1String("fill")))
                o.fill = QColor(text(a, "fill"));
            if (a.hasAttribute(QLatin1String("color")))
                o.color = QColor(text(a, "color"));
            o.format = text(a, "format");
            if (o.type == ReportObjectType::Text)
                o.memo = r.readElementText(QXmlStreamReader::IncludeChildElements);
            band->objects.append(o);
        } else if (tag != u"report") {
            problem = QStringLiteral("nieznany element <%1>").arg(tag);
        }
        // A bad number anywhere in the element just read is reported against that element, unless
        // an earlier problem is already set.
        if (!numbersOk && problem.isEmpty())
            problem = QStringLiteral("niepoprawna liczba w elemencie <%1>").arg(tag);
    }
    // XML syntax errors are reported only when no other problem came first.
    if (problem.isEmpty() && r.hasError())
        problem = r.errorString();
    if (problem.isEmpty() && !seenReport)
        problem = QStringLiteral("brak elementu <report>");
    if (!problem.isEmpty()) {
        if (error)
            *error = QStringLiteral("Błąd w definicji wydruku (wiersz %1): %2").arg(r.lineNumber()).arg(problem);
        return false;
    }
    *out = std::move(t);
    return true;
}

QString ReportTemplate::toXml() const
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    if (!name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), name);
    for (const ReportTemplatePage &p : pages) {
        w.writeStartElement(QStringLiteral("page"));
        // Size is always written; width and height are written only for "custom", since sizeMm
        // ignores them for named sizes.
        w.writeAttribute(QStringLiteral("size"), p.paperSize);
        if (p.paperSize.compare(QLatin1String("custom"), Qt::CaseInsensitive) == 0) {
            w.writeAttribute(QStringLiteral("width"), num(p.customWidth));
            w.writeAttribute(QStringLiteral("height"), num(p.customHeight));
        }
        w.writeAttribute(QStringLiteral("orientation"), p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
        w.writeAttribute(QStringLiteral("marginLeft"), num(p.marginLeft));
        w.writeAttribute(QStringLiteral("marginTop"), num(p.marginTop));
        w.writeAttribute(QStringLiteral("marginRight"), num(p.marginRight));
        w.writeAttribute(QStringLiteral("marginBottom"), num(p.marginBottom));
        if (p.printOnPreviousPage)
            w.writeAttribute(QStringLiteral("printOnPreviousPage"), QStringLiteral("true"));
        for (const ReportTemplateBand &b : p.bands) {
            w.writeStartElement(QStringLiteral("band"));
            w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
            w.writeAttribute(QStringLiteral("name"), b.name);
            w.writeAttribute(QStringLiteral("height"), num(b.height));
            // Writes only non-empty values, so an absent attribute and an empty one read back the
            // same.
            auto opt = [&](const char *n, const QString &v) {
                if (!v.isEmpty())
                    w.writeAttribute(QLatin1String(n), v);
            };
            opt("dataset", b.dataSet);
            opt("master", b.master);
            opt("keys", b.keyFields.join(QLatin1Char(';')));
            opt("masterKeys", b.masterKeys.join(QLatin1Char(';')));
            opt("condition", b.condition);
            opt("group", b.group);
            if (b.stretch)
                w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("true"));
            if (b.keepWithPrevious != (b.type == ReportBandType::ReportSummary))
                w.writeAttribute(QStringLiteral("keepWithPrevious"),
                                 b.keepWithPrevious ? QStringLiteral("true") : QStringLiteral("false"));
            if (b.reprintOnNewPage)
                w.writeAttribute(QStringLiteral("reprintOnNewPage"), QStringLiteral("true"));
            for (const ReportTemplateObject &o : b.objects) {
                w.writeStartElement(o.type == ReportObjectType::Text
                                        ? QStringLiteral("text")
                                        : (o.type == ReportObjectType::Line ? QStringLiteral("line") : QStringLiteral("rect")));
                opt("name", o.name);
                w.writeAttribute(QStringLiteral("x"), num(o.rect.x()));
                w.writeAttribute(QStringLiteral("y"), num(o.rect.y()));
                w.writeAttribute(QStringLiteral("w"), num(o.rect.width()));
                w.writeAttribute(QStringLiteral("h"), num(o.rect.height()));
                if (o.type == ReportObjectType::Text) {
                    // A default-built font gives the values to compare with; fromXml fills in the
                    // same defaults when the attributes are absent.
                    const ReportFont def;
                    if (o.font.family != def.family)
                        w.writeAttribute(QStringLiteral("font"), o.font.family);
                    if (o.font.size != def.size)
                        w.writeAttribute(QStringLiteral("size"), num(o.font.size));
                    if (o.font.bold)
                        w.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
                    if (o.font.italic)
                        w.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
                    // Tested in the order center, right, justify; left writes nothing and reads
                    // back as left.
                    if (o.alignment & Qt::AlignHCenter)
                        w.writeAttribute(QStringLiteral("align"), QStringLiteral("center"));
                    else if (o.alignment & Qt::AlignRight)
                        w.writeAttribute(QStringLiteral("align"), QStringLiteral("right"));
                    else if (o.alignment & Qt::AlignJustify)
                        w.writeAttribute(QStringLiteral("align"), QStringLiteral("justify"));
                    if (o.alignment & Qt::AlignVCenter)
                        w.writeAttribute(QStringLiteral("valign"), QStringLiteral("center"));
                    else if (o.alignment & Qt::AlignBottom)
                        w.writeAttribute(QStringLiteral("valign"), QStringLiteral("bottom"));
                    if (!o.wordWrap)
                        w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("false"));
                    opt("format", o.format);
                }
                opt("frame", o.frame);
                // 0.5 is ReportTemplateObject's default frameWidth.
                if (o.frameWidth != 0.5)
                    w.writeAttribute(QStringLiteral("frameWidth"), num(o.frameWidth));
                if (o.fill.isValid())
                    w.writeAttribute(QStringLiteral("fill"), o.fill.name());
                if (o.color != QColor(Qt::black))
                    w.writeAttribute(QStringLiteral("color"), o.color.name());
                // Written as character data, escaped by the writer, and read back by
                // readElementText.
                if (o.type == ReportObjectType::Text)
                    w.writeCharacters(o.memo);
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

// Decodes the bytes as UTF-8. On success it fills this template and, when the XML gave no name,
// takes the file name without its last suffix: "faktura.v2.xml" gives "faktura.v2". When fromXml
// fails, this template keeps its old contents.
bool ReportTemplate::loadFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Nie można otworzyć pliku %1: %2").arg(path, f.errorString());
        return false;
    }
    // Templates are written in UTF-8.
    const QString xml = QString::fromUtf8(f.readAll());
    if (!fromXml(xml, this, error))
        return false;
    if (name.isEmpty())
        name = QFileInfo(path).completeBaseName();
    return true;
}

bool ReportTemplate::saveFile(const QString &path, QString *error) const
{
    SharedSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, f.errorString());
        return false;
    }
    f.write(toXml().toUtf8());
    // Success is decided by commit; its error text is the one reported.
    if (!f.commit()) {
        if (error)
            *error = QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

QString findReportTemplateFile(const QString &folder, const QString &fileName)
{
    // A name containing '/' is refused, so the lookup stays inside the folder.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')))
        return {};
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(fileName)).isFile())
        return dir.filePath(fileName);
    // Case-insensitive fallback: the first entry of the listing that matches is returned.
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString &entry : entries)
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

bool loadReportTemplate(const QString &folder, const QString &fileName, ReportTemplate *out, QString *error)
{
    const QString path = findReportTemplateFile(folder, fileName);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("Brak pliku definiującego wydruk sprawozdania\r(") + fileName + QStringLiteral(")");
        return false;
    }
    // Loaded into a local template, so *out is untouched on failure.
    ReportTemplate t;
    if (!t.loadFile(path, error))
        return false;
    *out = std::move(t);
    return true;
}

} // namespace pellar
