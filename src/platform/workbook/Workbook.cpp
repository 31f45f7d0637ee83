/*
 * Reads an Office Open XML spreadsheet package into an editable model and writes it back. load
 * unzips every entry into m_parts, then parses and removes the content types, workbook
 * relationships, shared strings, workbook.xml and each worksheet, so whatever stays in m_parts is
 * written back byte for byte. Sheets become Sheet models of cells, widths, heights and merges,
 * with some sheet elements kept as raw XML text. save regenerates the removed parts plus a fresh
 * shared-string table, packs everything in memory and writes it through SharedSaveFile.
 * parseStyles reads styles.xml from m_parts after create or load, and the A1 helpers parse and
 * format references.
 */
#include "platform/workbook/Workbook.h"

#include "platform/base/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <sys/stat.h>

#include <charconv>
#include <list>

namespace pellar::xlsx {

namespace {

// The archive's bytes, packed in memory: the file itself is written beside its name and renamed
// over it (SharedSaveFile), so no name of a folder others may write is opened by libzip.
bool packInMemory(const QList<std::pair<QString, const QByteArray *>> &entries, QByteArray *out)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable buffer source; the archive is written into it when zip_close runs.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer)
        return false;
    zip_source_keep(buffer); // read back after zip_close
    zip_error_init(&error);
    // ZIP_TRUNCATE starts an empty archive inside the buffer.
    zip_t *zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!zip)
        zip_source_free(buffer); // a failed open leaves its reference to the caller
    bool ok = zip != nullptr;
    for (const auto &[name, data] : entries) {
        if (!ok)
            break;
        // The entry points at the caller's bytes without copying them, so every QByteArray must
        // stay alive until zip_close. save keeps them in a std::list for this reason.
        zip_source_t *src = zip_source_buffer(zip, data->constData(), zip_uint64_t(data->size()), 0);
        const zip_int64_t index =
            src ? zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // If zip_file_add fails, the source still belongs to this code and is freed here. After a
        // success the archive owns it.
        if (index < 0) {
            if (src)
                zip_source_free(src);
            ok = false;
        } else {
            // Entries are stored with deflate at level 3.
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 3);
        }
    }
    // After any failure the archive is discarded, so nothing partial is read back from the buffer.
    if (zip) {
        if (!ok)
            zip_discard(zip);
        else if (zip_close(zip) != 0) {
            zip_discard(zip);
            ok = false;
        }
    }
    // The kept buffer now holds the finished archive and is read out in 64 KiB chunks.
    if (ok && zip_source_open(buffer) == 0) {
        QByteArray bytes;
        char chunk[65536];
        zip_int64_t read = 0;
        while ((read = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, qsizetype(read));
        zip_source_close(buffer);
        // zip_source_read returns 0 at the end and a negative value on error, so only a clean end
        // counts as success.
        ok = read == 0;
        if (ok)
            *out = std::move(bytes);
    } else {
        ok = false;
    }
    // Releases the extra reference from zip_source_keep, on both the success and failure paths.
    zip_source_free(buffer);
    return ok;
}

} // namespace

namespace {

const QString kMainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPkgRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kCtNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString kRelWorksheet = kRelNs + QStringLiteral("/worksheet");
const QString kRelSharedStrings = kRelNs + QStringLiteral("/sharedStrings");
const QString kRelStyles = kRelNs + QStringLiteral("/styles");
const QString kRelCalcChain = kRelNs + QStringLiteral("/calcChain");
const QString kCtWorksheet =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString kCtSharedStrings =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
const QString kCtWorkbook =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
const QString kCtStyles = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
const QString kCtCalcChain =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml");

// Caps on what a package may unpack to: a template is small; anything larger is no workbook of ours.
constexpr zip_uint64_t kMaxPartSize = 64u * 1024 * 1024;
// Compared against the running sum of uncompressed entry sizes in load.
constexpr zip_uint64_t kMaxPackageSize = 256u * 1024 * 1024;
// A package with more entries than this fails load before any data is read.
constexpr zip_int64_t kMaxParts = 10000;

// std::to_chars writes the shortest text that reads back as the same double, independent of
// locale, so the XML always gets '.' decimals.
QString numberText(double v)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// "worksheets/sheet1.xml" relative to xl/, or an absolute "/xl/..." target, as a package path.
QString partPath(const QString &target)
{
    // "/xl/worksheets/sheet1.xml" just loses its slash, while "worksheets/../x.xml" is cleaned to
    // "xl/x.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

// Reads a subtree as it stands in the source, for parts written back unchanged.
QString captureRaw(QXmlStreamReader &r, const QString &src, qint64 start)
{
    // r must stand on a start element, and start must be the offset taken before reading it.
    // Skipping to the matching end element makes characterOffset the end of the subtree, so the
    // slice is the element's exact source text.
    r.skipCurrentElement();
    QString raw = src.mid(int(start), int(r.characterOffset() - start)).trimmed();
    return raw;
}

bool boolAttr(const QXmlStreamAttributes &a, const QString &name)
{
    const auto v = a.value(name);
    // Only "1" and "true" count as true; a missing attribute is false.
    return v == QLatin1String("1") || v == QLatin1String("true");
}

// Its three cellXfs entries give style 0 the general format, style 1 numFmtId 49 and style 2
// numFmtId 4. isTextStyle and numberFormat read these through parseStyles.
const char *kPlainStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="4" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>
)";

} // namespace

// --- references ----------------------------------------------------------------------------------

QString columnName(int column)
{
    // This is base 26 with no zero digit. Column 28 gives rem 1 ('B') and then (27)/26 = 1 ('A'),
    // so "AB". Column 26 gives "Z". Zero or a negative number gives an empty name.
    QString name;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        name.prepend(QChar(char16_t(u'A' + rem)));
        column = (column - 1) / 26;
    }
    return name;
}

QString cellName(int row, int column)
{
    return columnName(column) + QString::number(row);
}

namespace {

// One end of an A1 reference: letters (column) and/or digits (row); 0 for a missing part.
bool parseEnd(const QString &text, int &row, int &col)
{
    // Letters must come before digits. "B12" gives row 12 and column 2, "C" gives column 3 and row
    // 0, "12" gives row 12 and column 0, and "12B" fails because characters are left over.
    row = col = 0;
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i].isLetter()) {
        const QChar ch = text[i].toUpper();
        // isLetter accepts letters of any script, so non-Latin letters are rejected here.
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z'))
            return false;
        col = col * 26 + (ch.unicode() - u'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    while (i < n && text[i].isDigit()) {
        row = row * 10 + text[i].digitValue();
        // The limit is checked after each digit, so a long run of digits cannot overflow int.
        if (row > kMaxRows)
            return false;
        ++i;
    }
    // An empty end fails because it sets neither part.
    return i == n && (row || col);
}

} // namespace

std::optional<CellRange> parseA1(const QString &reference, QString *sheet)
{
    QString ref = reference.trimmed();
    // A comma separates a list of areas and only the first area is used. Text that begins with a
    // quote is left whole, because the comma may belong to a quoted sheet name.
    if (const int comma = int(ref.indexOf(QLatin1Char(','))); comma >= 0 && !ref.startsWith(QLatin1Char('\'')))
        ref = ref.left(comma);
    QString sheetPart;
    // lastIndexOf is used so that a quoted sheet name containing '!' stays whole.
    const int bang = int(ref.lastIndexOf(QLatin1Char('!')));
    if (bang >= 0) {
        sheetPart = ref.left(bang);
        ref = ref.mid(bang + 1);
        // Surrounding quotes are stripped and doubled quotes undone, so 'My ''Q'' sheet' gives My
        // 'Q' sheet.
        if (sheetPart.size() >= 2 && sheetPart.startsWith(QLatin1Char('\'')) && sheetPart.endsWith(QLatin1Char('\'')))
            sheetPart = sheetPart.mid(1, sheetPart.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    if (sheet)
        *sheet = sheetPart;
    // Absolute markers are ignored, so "$A$1" parses like "A1".
    ref.remove(QLatin1Char('$'));
    const QStringList ends = ref.split(QLatin1Char(':'));
    if (ends.size() > 2)
        return std::nullopt;
    int r1, c1, r2, c2;
    if (!parseEnd(ends[0], r1, c1))
        return std::nullopt;
    if (ends.size() == 2) {
        if (!parseEnd(ends[1], r2, c2))
            return std::nullopt;
    } else {
        r2 = r1;
        c2 = c1;
    }
    // Both ends must name the same parts. "A1:B" mixes a cell with a column and fails, while "A:C"
    // (whole columns) and "2:5" (whole rows) pass.
    if ((r1 == 0) != (r2 == 0) || (c1 == 0) != (c2 == 0))
        return std::nullopt;
    // A missing row spans 1..kMaxRows and a missing column spans 1..kMaxColumns. For example,
    // "A:C" becomes rows 1..kMaxRows and columns 1..3.
    CellRange range{r1 ? r1 : 1, c1 ? c1 : 1, r2 ? r2 : kMaxRows, c2 ? c2 : kMaxColumns};
    // Reversed ends such as "C5:A1" are normalized so that row1 <= row2 and col1 <= col2.
    if (range.row1 > range.row2)
        std::swap(range.row1, range.row2);
    if (range.col1 > range.col2)
        std::swap(range.col1, range.col2);
    return range;
}

QString formatA1(const QString &sheet, const CellRange &range)
{
    QString s = sheet;
    // Names matching this pattern stay unquoted. Others are quoted with inner quotes doubled, so
    // My Sheet becomes 'My Sheet'.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    if (!plain.match(s).hasMatch())
        s = QLatin1Char('\'') + QString(s).replace(QStringLiteral("'"), QStringLiteral("''")) + QLatin1Char('\'');
    // Both ends are written absolute, and a single cell is written as one end: row 2, column 3
    // gives $C$2.
    auto end = [](int r, int c) {
        return QLatin1Char('$') + columnName(c) + QLatin1Char('$') + QString::number(r);
    };
    QString ref = end(range.row1, range.col1);
    if (range.row2 != range.row1 || range.col2 != range.col1)
        ref += QLatin1Char(':') + end(range.row2, range.col2);
    // An empty sheet name gives the bare reference with no '!'.
    return sheet.isEmpty() ? ref : s + QLatin1Char('!') + ref;
}

// --- sheet ---------------------------------------------------------------------------------------

const Cell *Sheet::cell(int row, int column) const
{
    // cells is keyed by (row, column), so a lookup is a single find; nullptr means no cell is
    // stored there.
    auto it = cells.find({row, column});
    return it == cells.end() ? nullptr : &it->second;
}

std::pair<int, int> Sheet::lastCell() const
{
    // The search starts at (1, 1), so an empty sheet reports A1. Merges count too, so a merge
    // reaching past the last stored cell widens the result.
    int r = 1, c = 1;
    for (const auto &[pos, cell] : cells) {
        r = std::max(r, pos.first);
        c = std::max(c, pos.second);
    }
    for (const CellRange &m : merges) {
        r = std::max(r, m.row2);
        c = std::max(c, m.col2);
    }
    return {r, c};
}

double Sheet::columnWidth(int column) const
{
    auto it = columnWidths.find(column);
    // Columns without their own width take the sheet's default width.
    return it == columnWidths.end() ? defaultColumnWidth : it->second;
}

void Sheet::clear(const CellRange &range)
{
    // Keys order by row first, so the loop starts at the first key of row1 and stops after row2.
    // Cells in those rows but outside the range's columns are stepped over.
    for (auto it = cells.lower_bound({range.row1, 0}); it != cells.end() && it->first.first <= range.row2;) {
        if (range.contains(it->first.first, it->first.second))
            it = cells.erase(it);
        else
            ++it;
    }
    // Any merge that touches the range is dropped whole, even when part of it lies outside the
    // range.
    merges.erase(std::remove_if(merges.begin(), merges.end(),
                                [&](const CellRange &m) { return m.intersects(range); }),
                 merges.end());
}

// --- workbook ------------------------------------------------------------------------------------

Workbook::Workbook() = default;

Workbook Workbook::create(const QString &sheetName)
{
    // Builds what a package needs besides the parts save generates: the plain styles part and its
    // relationship, default content types, overrides for the workbook and styles parts, and
    // package relationships pointing to xl/workbook.xml.
    Workbook wb;
    Sheet sheet;
    sheet.name = sheetName;
    wb.m_sheets << sheet;
    wb.m_parts.insert(QStringLiteral("xl/styles.xml"), QByteArray(kPlainStyles));
    // Kept relationship targets are relative to xl/, as writeWorkbookRels writes them out.
    wb.m_keptRels << std::pair{kRelStyles, QStringLiteral("styles.xml")};
    wb.m_ctDefaults << std::pair{QStringLiteral("rels"),
                                 QStringLiteral("application/vnd.openxmlformats-package.relationships+xml")}
                    << std::pair{QStringLiteral("xml"), QStringLiteral("application/xml")};
    wb.m_ctOverrides << std::pair{QStringLiteral("/xl/workbook.xml"), kCtWorkbook}
                     << std::pair{QStringLiteral("/xl/styles.xml"), kCtStyles};
    wb.m_parts.insert(
        QStringLiteral("_rels/.rels"),
        QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>
)"));
    // Fills the style tables from kPlainStyles, so isTextStyle and numberFormat work on a new
    // workbook.
    wb.parseStyles();
    return wb;
}

bool Workbook::fail(const QString &text)
{
    // Stores the message and returns false, so callers can write return fail(...).
    m_error = text;
    return false;
}

int Workbook::sheetIndex(const QString &name) const
{
    // Comparison is case-insensitive, the first match wins, and -1 means no sheet has that name.
    for (int i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Workbook::copySheet(int index, const QString &newName, int position)
{
    Sheet copy = m_sheets.at(index);
    copy.name = newName;
    // An out-of-range position, such as -1, appends the copy at the end. Names local to the source
    // sheet are not duplicated for the copy.
    if (position < 0 || position > m_sheets.size())
        position = int(m_sheets.size());
    m_sheets.insert(position, copy);
    // Sheets at or after the insert point move one place right, so sheet-local names and the
    // active tab follow their sheet.
    for (DefinedName &n : m_names)
        if (n.localSheet >= position)
            ++n.localSheet;
    if (m_activeSheet >= position)
        ++m_activeSheet;
    return position;
}

bool Workbook::removeSheet(int index)
{
    if (m_sheets.size() <= 1 || index < 0 || index >= m_sheets.size())
        return false;
    const QString name = m_sheets[index].name;
    // Walks backward so that removeAt does not skip the next name.
    for (int i = int(m_names.size()) - 1; i >= 0; --i) {
        DefinedName &n = m_names[i];
        QString sheet;
        // Names local to the removed sheet, or whose reference names it, are dropped. Local
        // indices above it shift down by one.
        const bool pointsHere = parseA1(n.reference, &sheet) && sheet.compare(name, Qt::CaseInsensitive) == 0;
        if (n.localSheet == index || pointsHere)
            m_names.removeAt(i);
        else if (n.localSheet > index)
            --n.localSheet;
    }
    m_sheets.removeAt(index);
    // The active tab moves left when it lay after the removed sheet or past the new end. With 4
    // sheets, active 3 and sheet 1 removed, it becomes 2. When the active sheet itself is removed
    // and is not the last, the index stays and so points at the next sheet.
    if (m_activeSheet >= m_sheets.size() || m_activeSheet > index)
        m_activeSheet = std::max(0, m_activeSheet - 1);
    return true;
}

const DefinedName *Workbook::findName(const QString &name, int sheetIndex) const
{
    const DefinedName *global = nullptr;
    // A name local to sheetIndex wins over a global one with the same name, in whatever order they
    // are listed. A name local to another sheet never matches.
    for (const DefinedName &n : m_names) {
        if (n.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (n.localSheet == sheetIndex)
            return &n;
        // When several global names match, the last one listed is returned.
        if (n.localSheet < 0)
            global = &n;
    }
    return global;
}

std::optional<std::pair<int, CellRange>> Workbook::resolveName(const DefinedName &name) const
{
    QString sheet;
    const auto range = parseA1(name.reference, &sheet);
    if (!range)
        return std::nullopt;
    // A reference without a sheet part belongs to the name's own sheet. A global name without a
    // sheet part therefore gets index -1, which gives nullopt.
    const int index = sheet.isEmpty() ? name.localSheet : sheetIndex(sheet);
    if (index < 0)
        return std::nullopt;
    return std::pair{index, *range};
}

bool Workbook::isTextStyle(int style) const
{
    // style indexes the cellXfs list collected by parseStyles; an index outside it is not treated
    // as text.
    if (style < 0 || style >= m_xfNumFmt.size())
        return false;
    const int id = m_xfNumFmt[style];
    // Text is marked either by built-in format 49 or by a custom format code "@".
    return id == 49 || m_numFmtCodes.value(id) == QLatin1String("@");
}

QString Workbook::numberFormat(int style) const
{
    if (style < 0 || style >= m_xfNumFmt.size())
        return QStringLiteral("General");
    const int id = m_xfNumFmt[style];
    // A custom numFmt with the same id takes precedence over the built-in codes below.
    if (m_numFmtCodes.contains(id))
        return m_numFmtCodes.value(id);
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 49: return QStringLiteral("@");
    // Any id not listed here reports General.
    default: return QStringLiteral("General");
    }
}

void Workbook::parseStyles()
{
    // Rebuilt from scratch out of the styles part currently in m_parts, so it must run after that
    // part is in place. An absent part leaves both tables empty.
    m_xfNumFmt.clear();
    m_numFmtCodes.clear();
    QXmlStreamReader r(m_parts.value(QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // numFmt entries are collected wherever they appear, but xf only inside cellXfs, so
            // cellStyleXfs entries cannot shift the style indices.
            if (r.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (r.name() == QLatin1String("numFmt"))
                m_numFmtCodes.insert(r.attributes().value(QLatin1String("numFmtId")).toInt(),
                                     r.attributes().value(QLatin1String("formatCode")).toString());
            else if (inCellXfs && r.name() == QLatin1String("xf"))
                m_xfNumFmt << r.attributes().value(QLatin1String("numFmtId")).toInt();
        } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
}

// --- reading -------------------------------------------------------------------------------------

bool Workbook::load(const QString &path)
{
    *this = Workbook();
    int err = 0;
    // The workbook was reset just above, so a failed load never leaves parts of an earlier file
    // behind.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return fail((QFileInfo(path).isFile() ? QStringLiteral("Plik %1 nie jest poprawnym skoroszytem.")
                                              : QStringLiteral("Nie można otworzyć skoroszytu %1."))
                        .arg(QDir::toNativeSeparators(path)));
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    // An empty archive, or one with more than kMaxParts entries, is rejected before anything is
    // read.
    bool ok = count > 0 && count <= kMaxParts;
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        zip_stat_t st;
        // Sizes come from the archive directory. Each entry is capped at kMaxPartSize and the
        // running total at kMaxPackageSize before any bytes are allocated.
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > kMaxPartSize || (total += st.size) > kMaxPackageSize) {
            ok = false;
            break;
        }
        const QString name = QString::fromUtf8(st.name);
        // Directory entries hold no data.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        // A missing file handle or a short read fails the whole load.
        ok = f && zip_fread(f, data.data(), st.size) == zip_int64_t(st.size);
        if (f)
            zip_fclose(f);
        m_parts.insert(name, data);
    }
    // Every entry now sits in m_parts, so the archive is closed without writing anything.
    zip_discard(zip);
    if (!ok)
        return fail(QStringLiteral("Plik %1 nie jest poprawnym skoroszytem.").arg(QDir::toNativeSeparators(path)));

    // Content types.
    {
        // take removes the part so it is not written back as is; save rebuilds it from
        // m_ctDefaults and m_ctOverrides.
        QXmlStreamReader r(m_parts.take(QStringLiteral("[Content_Types].xml")));
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            const auto a = r.attributes();
            if (r.name() == QLatin1String("Default"))
                m_ctDefaults << std::pair{a.value(QLatin1String("Extension")).toString(),
                                          a.value(QLatin1String("ContentType")).toString()};
            else if (r.name() == QLatin1String("Override")) {
                const QString type = a.value(QLatin1String("ContentType")).toString();
                // Overrides for worksheets, shared strings and the calc chain are dropped. save
                // writes its own overrides for the first two and writes none for the calc chain,
                // whose part is removed below.
                if (type != kCtWorksheet && type != kCtSharedStrings && type != kCtCalcChain)
                    m_ctOverrides << std::pair{a.value(QLatin1String("PartName")).toString(), type};
            }
        }
    }
    // Workbook relationships: sheets by id, shared strings; the rest is kept.
    QHash<QString, QString> targets;
    QString sharedStringsPart;
    {
        // Worksheet targets are recorded by relationship id for the sheet list, and the
        // shared-strings path is remembered. Other relationships without a TargetMode are carried
        // into m_keptRels for writeWorkbookRels.
        QXmlStreamReader r(m_parts.take(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement() || r.name() != QLatin1String("Relationship"))
                continue;
            const auto a = r.attributes();
            const QString type = a.value(QLatin1String("Type")).toString();
            const QString target = a.value(QLatin1String("Target")).toString();
            if (type == kRelWorksheet)
                targets.insert(a.value(QLatin1String("Id")).toString(), partPath(target));
            else if (type == kRelSharedStrings)
                sharedStringsPart = partPath(target);
            else if (type == kRelCalcChain)
                m_parts.remove(partPath(target));
            else if (!a.value(QLatin1String("TargetMode")).isEmpty())
                continue; // external links are not kept
            else
                m_keptRels << std::pair{type, target};
        }
    }
    QStringList strings;
    if (!sharedStringsPart.isEmpty()) {
        QXmlStreamReader r(m_parts.take(sharedStringsPart));
        QString current;
        // Counts the rPh elements that are open; t text inside them is not added to the string.
        // Each si yields one string, joining the t text of all its runs.
        int phonetic = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                if (r.name() == QLatin1String("si"))
                    current.clear();
                else if (r.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (r.name() == QLatin1String("t") && !phonetic)
                    current += r.readElementText();
            } else if (r.isEndElement()) {
                if (r.name() == QLatin1String("si"))
                    strings << current;
                else if (r.name() == QLatin1String("rPh"))
                    --phonetic;
            }
        }
    }
    QList<std::pair<QString, QString>> sheetTargets; // (name, relationship id)
    // parseWorkbook returns the sheets in workbook order as (name, relationship id) pairs. It
    // fails on malformed XML or when there are no sheets.
    if (!parseWorkbook(m_parts.take(QStringLiteral("xl/workbook.xml")), sheetTargets))
        return fail(QStringLiteral("Plik %1 nie jest poprawnym skoroszytem.").arg(QDir::toNativeSeparators(path)));
    for (const auto &[name, id] : sheetTargets) {
        const QString part = targets.value(id);
        Sheet sheet;
        sheet.name = name;
        // A sheet whose relationship is missing, whose part is absent or whose XML fails to parse
        // fails the whole load.
        if (part.isEmpty() || !m_parts.contains(part) || !parseSheet(m_parts.take(part), sheet, strings))
            return fail(QStringLiteral("Arkusz %1 skoroszytu %2 jest uszkodzony.")
                            .arg(name, QDir::toNativeSeparators(path)));
        // The sheet's own relationships part, e.g. xl/worksheets/_rels/sheet1.xml.rels, is
        // dropped. parseSheet strips the r:id from pageSetup to match.
        const QString rels = QFileInfo(part).path() + QStringLiteral("/_rels/") + QFileInfo(part).fileName() +
                             QStringLiteral(".rels");
        m_parts.remove(rels);
        m_sheets << sheet;
    }
    if (m_sheets.isEmpty())
        return fail(QStringLiteral("Skoroszyt %1 nie ma arkuszy.").arg(QDir::toNativeSeparators(path)));
    // The activeTab read from workbookView may be missing or out of range; 0 is used in that case.
    if (m_activeSheet < 0 || m_activeSheet >= m_sheets.size())
        m_activeSheet = 0;
    // The styles part stays in m_parts, so it is parsed from there once all parts are known.
    parseStyles();
    return true;
}

bool Workbook::parseWorkbook(const QByteArray &xml, QList<std::pair<QString, QString>> &sheetTargets)
{
    const QString src = QString::fromUtf8(xml);
    QXmlStreamReader r(src);
    while (!r.atEnd()) {
        // The offset taken before readNext is where the element's start tag begins, which
        // captureRaw needs.
        const qint64 before = r.characterOffset();
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto a = r.attributes();
        // workbookPr and calcPr are kept as raw text, and writeWorkbook puts them back unchanged.
        if (r.name() == QLatin1String("workbookPr"))
            m_rawWorkbookPr = captureRaw(r, src, before);
        else if (r.name() == QLatin1String("calcPr"))
            m_rawCalcPr = captureRaw(r, src, before);
        else if (r.name() == QLatin1String("workbookView"))
            m_activeSheet = a.value(QLatin1String("activeTab")).toInt();
        else if (r.name() == QLatin1String("sheet"))
            sheetTargets << std::pair{a.value(QLatin1String("name")).toString(), a.value(kRelNs, QLatin1String("id")).toString()};
        else if (r.name() == QLatin1String("definedName")) {
            DefinedName n;
            n.name = a.value(QLatin1String("name")).toString();
            // A name without localSheetId is global and is stored with -1.
            n.localSheet = a.hasAttribute(QLatin1String("localSheetId"))
                               ? a.value(QLatin1String("localSheetId")).toInt()
                               : -1;
            // The element text is the reference itself, such as Sheet1!$A$1:$B$2.
            n.reference = r.readElementText();
            m_names << n;
        }
    }
    return !r.hasError() && !sheetTargets.isEmpty();
}

bool Workbook::parseSheet(const QByteArray &xml, Sheet &sheet, const QStringList &strings)
{
    const QString src = QString::fromUtf8(xml);
    QXmlStreamReader r(src);
    // rowNo and colNo track the position for rows and cells that omit their r attribute.
    int rowNo = 0, colNo = 0;
    while (!r.atEnd()) {
        const qint64 before = r.characterOffset();
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto name = r.name();
        const auto a = r.attributes();
        if (name == QLatin1String("sheetPr"))
            sheet.rawSheetPr = captureRaw(r, src, before);
        else if (name == QLatin1String("sheetFormatPr")) {
            // defaultColWidth takes precedence; otherwise the width is baseColWidth plus 0.43.
            if (a.hasAttribute(QLatin1String("defaultColWidth")))
                sheet.defaultColumnWidth = a.value(QLatin1String("defaultColWidth")).toDouble();
            else if (a.hasAttribute(QLatin1String("baseColWidth")))
                sheet.defaultColumnWidth = a.value(QLatin1String("baseColWidth")).toDouble() + 0.43;
            if (a.hasAttribute(QLatin1String("defaultRowHeight")))
                sheet.defaultRowHeight = a.value(QLatin1String("defaultRowHeight")).toDouble();
            // The raw element is what writeSheet re-emits. The values parsed above only serve
            // columnWidth and the row height default.
            sheet.rawSheetFormatPr = captureRaw(r, src, before);
        } else if (name == QLatin1String("printOptions"))
            sheet.rawPrintOptions = captureRaw(r, src, before);
        else if (name == QLatin1String("pageMargins"))
            sheet.rawPageMargins = captureRaw(r, src, before);
        else if (name == QLatin1String("pageSetup")) {
            // Its printer settings lived in a relationship that is not kept.
            static const QRegularExpression relId(QStringLiteral("\\s+r:id=\"[^\"]*\""));
            sheet.rawPageSetup = captureRaw(r, src, before).remove(relId);
        } else if (name == QLatin1String("headerFooter"))
            sheet.rawHeaderFooter = captureRaw(r, src, before);
        else if (name == QLatin1String("col")) {
            if (boolAttr(a, QStringLiteral("customWidth")) || a.hasAttribute(QLatin1String("width"))) {
                // Columns run from 1 to the sheet's last; a range outside that is a damaged file.
                bool loOk = false, hiOk = false;
                const int lo = a.value(QLatin1String("min")).toInt(&loOk);
                // max is clamped to kMaxColumns before the checks, so only a non-numeric value or
                // a min outside 1..max fails.
                const int hi = std::min(a.value(QLatin1String("max")).toInt(&hiOk), kMaxColumns);
                if (!loOk || !hiOk || lo < 1 || lo > hi)
                    return false;
                const double w = a.value(QLatin1String("width")).toDouble();
                // A range of up to 1024 columns fills columnWidths column by column. A wider range
                // sets the default width instead, and a zero width for it is ignored.
                if (lo >= 1 && hi - lo < 1024) // a width for every column to the end is the default
                    for (int c = lo; c <= hi; ++c)
                        sheet.columnWidths[c] = w;
                else if (lo >= 1 && w > 0)
                    sheet.defaultColumnWidth = w;
            }
        } else if (name == QLatin1String("row")) {
            bool ok = true;
            // A row without r follows the previous row. A non-numeric row number, 0, or one above
            // kMaxRows fails the sheet.
            rowNo = a.hasAttribute(QLatin1String("r")) ? a.value(QLatin1String("r")).toInt(&ok) : rowNo + 1;
            if (!ok || rowNo < 1 || rowNo > kMaxRows)
                return false;
            // colNo restarts, so cells without r begin at column 1 in each row.
            colNo = 0;
            // Only heights marked customHeight are stored; other rows use the default.
            if (boolAttr(a, QStringLiteral("customHeight")) && a.hasAttribute(QLatin1String("ht")))
                sheet.rowHeights[rowNo] = a.value(QLatin1String("ht")).toDouble();
        } else if (name == QLatin1String("c")) {
            // A cell without r takes the next column of the current row.
            int row = rowNo, col = colNo + 1;
            if (a.hasAttribute(QLatin1String("r"))) {
                int rr, cc;
                // A cell reference must name both a column and a row, so "B" alone fails.
                if (!parseEnd(a.value(QLatin1String("r")).toString(), rr, cc) || !rr || !cc)
                    return false;
                row = rr;
                col = cc;
            }
            // row < 1 catches cells that appear before any row element; the column check catches
            // an unnamed cell stepping past the last column.
            if (row < 1 || col > kMaxColumns)
                return false;
            colNo = col;
            Cell cell;
            // A missing s attribute gives style 0.
            cell.style = a.value(QLatin1String("s")).toInt();
            const QString t = a.value(QLatin1String("t")).toString();
            QString value;
            bool hasValue = false;
            // Reads the children of c until its end tag.
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("v")) {
                    value = r.readElementText();
                    hasValue = true;
                } else if (r.name() == QLatin1String("f")) {
                    cell.formula = r.readElementText();
                } else if (r.name() == QLatin1String("is")) {
                    // Joins the text of every t inside is, including rich-text runs, and stops at
                    // the end tag of is.
                    QString text;
                    while (!r.atEnd()) {
                        r.readNext();
                        if (r.isStartElement() && r.name() == QLatin1String("t"))
                            text += r.readElementText();
                        else if (r.isEndElement() && r.name() == QLatin1String("is"))
                            break;
                    }
                    cell.type = Cell::Type::Text;
                    cell.text = text;
                } else {
                    r.skipCurrentElement();
                }
            }
            // The t attribute selects the type: shared-string index, formula string, boolean,
            // error, or number by default. An inlineStr cell already got its type above, from is.
            if (t == QLatin1String("s") && hasValue) {
                cell.type = Cell::Type::Text;
                // An index outside the shared-string table gives empty text.
                cell.text = strings.value(value.toInt());
            } else if (t == QLatin1String("str") && hasValue) {
                cell.type = Cell::Type::Text;
                cell.text = value;
            } else if (t == QLatin1String("b") && hasValue) {
                cell.type = Cell::Type::Boolean;
                cell.number = value.toInt();
            } else if (t == QLatin1String("e") && hasValue) {
                cell.type = Cell::Type::Error;
                cell.text = value;
            } else if (hasValue && t != QLatin1String("inlineStr")) {
                bool ok = false;
                cell.number = value.toDouble(&ok);
                // A value that does not parse as a number leaves the cell Empty.
                cell.type = ok ? Cell::Type::Number : Cell::Type::Empty;
            }
            // A cell with no value, style 0 and no formula is not stored.
            if (cell.type != Cell::Type::Empty || cell.style != 0 || !cell.formula.isEmpty())
                sheet.cells[{row, col}] = cell;
        } else if (name == QLatin1String("mergeCell")) {
            // mergeCell references that fail to parse are skipped.
            if (auto m = parseA1(a.value(QLatin1String("ref")).toString()))
                sheet.merges << *m;
        }
    }
    return !r.hasError();
}

// --- writing -------------------------------------------------------------------------------------

namespace {

void startDocument(QXmlStreamWriter &w)
{
    // Every generated part is XML 1.0 with standalone="yes".
    w.writeStartDocument(QStringLiteral("1.0"), true);
}

} // namespace

QByteArray Workbook::writeWorkbook() const
{
    QString out;
    QXmlStreamWriter w(&out);
    startDocument(w);
    w.writeStartElement(QStringLiteral("workbook"));
    w.writeDefaultNamespace(kMainNs);
    w.writeNamespace(kRelNs, QStringLiteral("r"));
    w.writeCharacters(QString()); // closes the start tag before the kept part goes in as it was
    out += m_rawWorkbookPr;
    w.writeStartElement(QStringLiteral("bookViews"));
    w.writeEmptyElement(QStringLiteral("workbookView"));
    // activeTab takes m_activeSheet, which load and removeSheet keep within range.
    w.writeAttribute(QStringLiteral("activeTab"), QString::number(m_activeSheet));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("sheets"));
    for (int i = 0; i < m_sheets.size(); ++i) {
        w.writeEmptyElement(QStringLiteral("sheet"));
        w.writeAttribute(QStringLiteral("name"), m_sheets[i].name);
        // Sheets are renumbered 1..n on every save. sheetId and the rIdS ids match what
        // writeWorkbookRels and writeContentTypes generate.
        w.writeAttribute(QStringLiteral("sheetId"), QString::number(i + 1));
        w.writeAttribute(kRelNs, QStringLiteral("id"), QStringLiteral("rIdS%1").arg(i + 1));
    }
    w.writeEndElement();
    if (!m_names.isEmpty()) {
        w.writeStartElement(QStringLiteral("definedNames"));
        for (const DefinedName &n : m_names) {
            w.writeStartElement(QStringLiteral("definedName"));
            w.writeAttribute(QStringLiteral("name"), n.name);
            if (n.localSheet >= 0)
                w.writeAttribute(QStringLiteral("localSheetId"), QString::number(n.localSheet));
            w.writeCharacters(n.reference);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    // calcPr has to come after definedNames, so it is appended here once the writer's pending
    // output is flushed.
    w.writeCharacters(QString());
    out += m_rawCalcPr;
    w.writeEndElement();
    w.writeEndDocument();
    return out.toUtf8();
}

QByteArray Workbook::writeSheet(const Sheet &sheet, bool selected, QStringList &strings,
                                QHash<QString, int> &stringIndex) const
{
    QString out;
    // A rough preallocation of about 40 characters per cell.
    out.reserve(int(sheet.cells.size()) * 40 + 1024);
    QXmlStreamWriter w(&out);
    startDocument(w);
    w.writeStartElement(QStringLiteral("worksheet"));
    w.writeDefaultNamespace(kMainNs);
    w.writeNamespace(kRelNs, QStringLiteral("r"));
    w.writeCharacters(QString());
    out += sheet.rawSheetPr;
    const auto [lastRow, lastCol] = sheet.lastCell();
    w.writeEmptyElement(QStringLiteral("dimension"));
    // The dimension always starts at A1 and ends at lastCell, e.g. A1:D12.
    w.writeAttribute(QStringLiteral("ref"), QStringLiteral("A1:") + cellName(lastRow, lastCol));
    w.writeStartElement(QStringLiteral("sheetViews"));
    w.writeEmptyElement(QStringLiteral("sheetView"));
    if (selected)
        w.writeAttribute(QStringLiteral("tabSelected"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("workbookViewId"), QStringLiteral("0"));
    w.writeEndElement();
    w.writeCharacters(QString());
    // A kept sheetFormatPr goes back unchanged; otherwise only the default row height is written.
    if (!sheet.rawSheetFormatPr.isEmpty())
        out += sheet.rawSheetFormatPr;
    else {
        w.writeEmptyElement(QStringLiteral("sheetFormatPr"));
        w.writeAttribute(QStringLiteral("defaultRowHeight"), numberText(sheet.defaultRowHeight));
    }
    if (!sheet.columnWidths.empty()) {
        w.writeStartElement(QStringLiteral("cols"));
        // Each width becomes its own one-column col element; neighbouring equal widths are not
        // joined.
        for (const auto &[col, width] : sheet.columnWidths) {
            w.writeEmptyElement(QStringLiteral("col"));
            w.writeAttribute(QStringLiteral("min"), QString::number(col));
            w.writeAttribute(QStringLiteral("max"), QString::number(col));
            w.writeAttribute(QStringLiteral("width"), numberText(width));
            w.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
        }
        w.writeEndElement();
    }
    w.writeStartElement(QStringLiteral("sheetData"));
    w.writeCharacters(QString());
    // Rows and cells are many: written by hand, the rest of the sheet through the writer.
    auto heights = sheet.rowHeights.begin();
    // 0 means no row is open. heights walks rowHeights in row order and only moves forward, so
    // every custom-height row is written once. With heights on rows 3 and 5 and cells in rows 3
    // and 7, row 3 gets its height when it opens, row 5 is written empty when row 7 is reached,
    // and row 3 is skipped there because it is still openRow.
    int openRow = 0;
    auto openRowElement = [&](int row) {
        out += QLatin1String("<row r=\"") + QString::number(row) + QLatin1Char('"');
        if (auto h = sheet.rowHeights.find(row); h != sheet.rowHeights.end())
            out += QLatin1String(" ht=\"") + numberText(h->second) + QLatin1String("\" customHeight=\"1\"");
        out += QLatin1Char('>');
    };
    auto emptyRowsBefore = [&](int row) {
        // Writes height-only rows that lie before row, skipping the row that is open, which
        // already got its height in openRowElement.
        for (; heights != sheet.rowHeights.end() && heights->first < row; ++heights) {
            if (heights->first == openRow)
                continue;
            openRowElement(heights->first);
            out += QLatin1String("</row>");
        }
    };
    for (const auto &[pos, cell] : sheet.cells) {
        // Cells come ordered by row and then column, so a new row number closes the previous row.
        if (pos.first != openRow) {
            if (openRow)
                out += QLatin1String("</row>");
            emptyRowsBefore(pos.first);
            openRow = pos.first;
            openRowElement(openRow);
        }
        out += QLatin1String("<c r=\"") + columnName(pos.second) + QString::number(pos.first) + QLatin1Char('"');
        // Style 0 is the default and is left out.
        if (cell.style)
            out += QLatin1String(" s=\"") + QString::number(cell.style) + QLatin1Char('"');
        QString value;
        switch (cell.type) {
        case Cell::Type::Text:
            // Plain text goes into the shared-string table, deduplicated through stringIndex
            // across all sheets, so equal text in two sheets shares one index. Text in a cell with
            // a formula is its cached result and is written inline as t="str".
            if (cell.formula.isEmpty()) {
                auto it = stringIndex.find(cell.text);
                if (it == stringIndex.end()) {
                    it = stringIndex.insert(cell.text, int(strings.size()));
                    strings << cell.text;
                }
                out += QLatin1String(" t=\"s\"");
                value = QString::number(*it);
            } else {
                out += QLatin1String(" t=\"str\"");
                // Escaped by hand, because rows and cells bypass the writer.
                value = cell.text.toHtmlEscaped();
            }
            break;
        case Cell::Type::Boolean:
            out += QLatin1String(" t=\"b\"");
            // Any nonzero number is written as true.
            value = cell.number ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case Cell::Type::Error:
            out += QLatin1String(" t=\"e\"");
            value = cell.text.toHtmlEscaped();
            break;
        case Cell::Type::Number:
            value = numberText(cell.number);
            break;
        case Cell::Type::Empty:
            break;
        }
        // An empty cell without a formula exists only for its style and is written self-closed.
        if (cell.type == Cell::Type::Empty && cell.formula.isEmpty()) {
            out += QLatin1String("/>");
            continue;
        }
        out += QLatin1Char('>');
        if (!cell.formula.isEmpty())
            out += QLatin1String("<f>") + cell.formula.toHtmlEscaped() + QLatin1String("</f>");
        if (cell.type != Cell::Type::Empty)
            out += QLatin1String("<v>") + value + QLatin1String("</v>");
        out += QLatin1String("</c>");
    }
    if (openRow)
        out += QLatin1String("</row>");
    // kMaxRows + 1 flushes every height-only row left after the last row that has cells.
    emptyRowsBefore(kMaxRows + 1);
    // The writer still has sheetData open beneath the hand-written rows, so this writes its end
    // tag.
    w.writeEndElement(); // sheetData
    if (!sheet.merges.isEmpty()) {
        w.writeStartElement(QStringLiteral("mergeCells"));
        w.writeAttribute(QStringLiteral("count"), QString::number(sheet.merges.size()));
        for (const CellRange &m : sheet.merges) {
            w.writeEmptyElement(QStringLiteral("mergeCell"));
            // Merges are written without $ signs, e.g. A1:C2.
            w.writeAttribute(QStringLiteral("ref"), cellName(m.row1, m.col1) + QLatin1Char(':') + cellName(m.row2, m.col2));
        }
        w.writeEndElement();
    }
    w.writeCharacters(QString());
    out += sheet.rawPrintOptions;
    out += sheet.rawPageMargins;
    out += sheet.rawPageSetup;
    out += sheet.rawHeaderFooter;
    w.writeEndElement();
    w.writeEndDocument();
    return out.toUtf8();
}

QByteArray Workbook::writeContentTypes() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    startDocument(w);
    w.writeStartElement(QStringLiteral("Types"));
    w.writeDefaultNamespace(kCtNs);
    for (const auto &[ext, type] : m_ctDefaults) {
        w.writeEmptyElement(QStringLiteral("Default"));
        w.writeAttribute(QStringLiteral("Extension"), ext);
        w.writeAttribute(QStringLiteral("ContentType"), type);
    }
    auto override = [&](const QString &part, const QString &type) {
        w.writeEmptyElement(QStringLiteral("Override"));
        w.writeAttribute(QStringLiteral("PartName"), part);
        w.writeAttribute(QStringLiteral("ContentType"), type);
    };
    // Kept overrides come first, then one worksheet override per sheet numbered like save's part
    // names, and always one for shared strings, matching the parts save writes.
    for (const auto &[part, type] : m_ctOverrides)
        override(part, type);
    for (int i = 0; i < m_sheets.size(); ++i)
        override(QStringLiteral("/xl/worksheets/sheet%1.xml").arg(i + 1), kCtWorksheet);
    override(QStringLiteral("/xl/sharedStrings.xml"), kCtSharedStrings);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray Workbook::writeWorkbookRels() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    startDocument(w);
    w.writeStartElement(QStringLiteral("Relationships"));
    w.writeDefaultNamespace(kPkgRelNs);
    auto rel = [&](const QString &id, const QString &type, const QString &target) {
        w.writeEmptyElement(QStringLiteral("Relationship"));
        w.writeAttribute(QStringLiteral("Id"), id);
        w.writeAttribute(QStringLiteral("Type"), type);
        w.writeAttribute(QStringLiteral("Target"), target);
    };
    // The rIdS<n> ids match writeWorkbook's r:id for sheet n. Kept relationships get fresh rIdK<n>
    // ids by position.
    for (int i = 0; i < m_sheets.size(); ++i)
        rel(QStringLiteral("rIdS%1").arg(i + 1), kRelWorksheet, QStringLiteral("worksheets/sheet%1.xml").arg(i + 1));
    rel(QStringLiteral("rIdSST"), kRelSharedStrings, QStringLiteral("sharedStrings.xml"));
    for (int i = 0; i < m_keptRels.size(); ++i)
        rel(QStringLiteral("rIdK%1").arg(i + 1), m_keptRels[i].first, m_keptRels[i].second);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool Workbook::save(const QString &path)
{
    // Every buffer handed to libzip must live until zip_close.
    std::list<QByteArray> buffers;
    // Pairs of part name and pointer to its bytes, in the order they enter the archive.
    QList<std::pair<QString, const QByteArray *>> entries;
    auto add = [&](const QString &name, QByteArray data) {
        // std::list keeps each element's address stable across push_back, so the pointers in
        // entries stay valid.
        buffers.push_back(std::move(data));
        entries << std::pair{name, &buffers.back()};
    };
    // [Content_Types].xml is the first entry in the archive.
    add(QStringLiteral("[Content_Types].xml"), writeContentTypes());
    // Kept parts are referenced in place in m_parts, which is not changed until packing ends.
    for (auto it = m_parts.constBegin(); it != m_parts.constEnd(); ++it)
        entries << std::pair{it.key(), &it.value()};
    add(QStringLiteral("xl/workbook.xml"), writeWorkbook());
    add(QStringLiteral("xl/_rels/workbook.xml.rels"), writeWorkbookRels());
    QStringList strings;
    QHash<QString, int> stringIndex;
    // Sheets are written before the shared-string part because writing them fills strings and
    // stringIndex.
    for (int i = 0; i < m_sheets.size(); ++i)
        add(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
            writeSheet(m_sheets[i], i == m_activeSheet, strings, stringIndex));
    {
        QString sst;
        QXmlStreamWriter w(&sst);
        startDocument(w);
        w.writeStartElement(QStringLiteral("sst"));
        w.writeDefaultNamespace(kMainNs);
        w.writeAttribute(QStringLiteral("uniqueCount"), QString::number(strings.size()));
        for (const QString &s : strings) {
            w.writeStartElement(QStringLiteral("si"));
            w.writeStartElement(QStringLiteral("t"));
            // Text with leading or trailing whitespace gets xml:space="preserve" so that the
            // spaces are kept.
            if (s != s.trimmed())
                w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            w.writeCharacters(s);
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndDocument();
        add(QStringLiteral("xl/sharedStrings.xml"), sst.toUtf8());
    }

    QByteArray bytes;
    // The whole archive is built in memory first, so a packing failure never touches the file on
    // disk.
    bool ok = packInMemory(entries, &bytes);
    if (ok) {
        SharedSaveFile file(path);
        // commit does the rename over path described at packInMemory. A failed open or a short
        // write fails before commit is reached.
        ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    }
    if (!ok)
        return fail(QStringLiteral("Nie można zapisać skoroszytu %1.").arg(QDir::toNativeSeparators(path)));
    return true;
}

} // namespace pellar::xlsx
