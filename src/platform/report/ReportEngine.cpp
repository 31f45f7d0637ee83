/*
 * Turns the template pages into prepared pages of placed objects. For each enabled page, run()
 * resets the per-page state and compilePage() links the bands: group headers and footers to their
 * data band, detail bands to their master, and each SUM or COUNT call to the band whose records
 * feed it. Master data sets are then walked record by record; handleRecord() prints group footers
 * and headers, the row and its details. placeBand() breaks pages, carries kept-together bands and
 * reprints running headings. Once every page is done, the total-pages marker is replaced by the
 * real count. ReportEngine holds the template, the data sets (borrowed or owned), the disabled
 * pages and the error and warnings.
 */
#include "platform/report/ReportEngine.h"

#include "platform/report/ReportExpression.h"
#include "platform/report/ReportFormat.h"

#include <QDate>
#include <QFontMetricsF>
#include <QImage>

#include <optional>

namespace pellar {

namespace {

using Snapshot = QHash<QString, QVariant>; // upper-case field name -> value
// TOTALPAGES cannot be known while pages are still being laid out, so it evaluates to this marker
// and run() swaps in the count at the end; the control characters keep it apart from normal text.
const QString TotalPagesMark = QStringLiteral("\x01TOTALPAGES\x01");
// Tolerance in millimetres, so that rounding in sums of positions neither forces a page break nor
// misses an object whose bottom sits on the band's bottom.
constexpr double Epsilon = 0.001;

// A template object with its memo parsed once into literal and expression parts; non-text objects
// keep an empty parts list.
struct CompiledObject
{
    const ReportTemplateObject *object = nullptr;
    QList<ReportMemoPart> parts;
};

// Declared ahead because CompiledBand keeps pointers to the aggregates it resets.
struct Aggregate;

// Where a data band stands in one pass over its records.
struct BandRun
{
    // False until the first record is handled; with no record, no group comparison is made and no
    // closing footers print.
    bool any = false;
    // The last record handled; it is put back as the current record while group footers print, so
    // they show the fields of their group's last record.
    Snapshot previous;
    // The group condition texts of the last record, one per group level, outermost first.
    QList<QString> previousKeys;
    // Counts the records of this pass only, so LINE# restarts for each master record's details.
    int line = 0;
};

// One template band with its runtime links; instances are owned by ReportPreparer::m_bands and
// refer to each other by plain pointer.
struct CompiledBand
{
    const ReportTemplateBand *band = nullptr;
    QList<CompiledObject> objects;
    // Null when no data set is registered under the band's name; only data bands fail compiling
    // for it.
    ReportDataSet *dataSet = nullptr;
    QString dataSetKey;                    // upper-case name
    std::shared_ptr<ReportExpr> condition; // group header
    CompiledBand *dataBand = nullptr;      // group header or footer: its data band
    QList<CompiledBand *> groups;          // data band: its group headers, outermost first
    QList<CompiledBand *> footers;         // data band: footer of each group (or null)
    QList<CompiledBand *> details;         // data band: its detail bands
    CompiledBand *master = nullptr;        // detail band
    // Detail band: its data set read once, its records by their key, so that each master record
    // finds its own without a pass over the whole set.
    bool cached = false;
    // Snapshots of every detail record, in data-set order.
    QVector<QHash<QString, QVariant>> rows;
    // Indexes into rows by detailKey(), so one lookup gives a master record's details.
    QHash<QString, QVector<int>> rowsByKey;
    QList<Aggregate *> owned; // aggregates shown by this band, reset after it prints
};

// The running SUM and COUNT of one aggregate call over the records of its target band; the owning
// band resets it each time it prints.
struct Aggregate
{
    std::shared_ptr<ReportExpr> call;
    CompiledBand *target = nullptr;
    ReportDecimal sum;
    qint64 count = 0;
};

} // namespace

// Runs one preparation of the engine's template and serves as the expression context, so
// expressions resolve names, fields and aggregates against the band being evaluated and its
// current record.
class ReportPreparer : public ReportExpressionContext
{
public:
    explicit ReportPreparer(ReportEngine &engine) : m_engine(engine) {}

    bool run();

    ReportValue name(const QString &name) override;
    ReportValue field(const QString &dataSet, const QString &field) override;
    ReportValue aggregate(const ReportExpr &call) override;
    void warn(const QString &text) override
    {
        // A warning raised for each record would otherwise repeat once per record.
        if (!m_engine.m_warnings.contains(text))
            m_engine.m_warnings.append(text);
    }

private:
    bool compilePage(const ReportTemplatePage &page);
    // Stores the message for the engine and returns false, so callers can write return fail(...).
    bool fail(const QString &text)
    {
        m_engine.m_error = text;
        return false;
    }
    CompiledBand *bandByName(const QString &name);
    Snapshot snapshot(CompiledBand *band);
    QString detailKey(CompiledBand *detail, const Snapshot &row, bool ofMaster) const;
    void cacheDetail(CompiledBand *detail);
    CompiledBand *lookAheadBand(const ReportExpr &call);
    ReportValue lookAhead(const ReportExpr &call, CompiledBand *detail);
    void handleRecord(CompiledBand *band, const Snapshot &row, BandRun &run);
    void processDataBand(CompiledBand *band, const Snapshot *masterRow);
    void placeBand(CompiledBand *band);
    void reprintHeading();
    void placeAt(CompiledBand *band, double y);
    void placeTexts(CompiledBand *band, double y, const QStringList &texts, double height);
    double evaluateBand(CompiledBand *band, QStringList *texts);
    double textHeightMm(const ReportTemplateObject &object, const QString &text);
    // The size a text needs at font f in a box widthMm wide, the renderer's insets included.
    QSizeF textSizeMm(const ReportTemplateObject &object, const ReportFont &f, const QString &text, double widthMm);
    double fittedFontSize(const ReportTemplateObject &object, const QString &text, const QSizeF &box);
    bool hasPageNumber(CompiledBand *band) const;
    void accumulate(CompiledBand *band);
    void addToSum(const ReportValue &value, ReportDecimal *sum);
    void startPage(bool withTitle);
    void continuePage();
    void finishPage();
    double bodyBottom() const;
    QString objectText(const CompiledObject &object);

    // The engine whose template, data sets and results this run uses.
    ReportEngine &m_engine;
    // The compiled page in work.
    const ReportTemplatePage *m_page = nullptr;
    // Owns the compiled bands of the page; all CompiledBand pointers point into it and it is
    // cleared per page.
    std::vector<std::unique_ptr<CompiledBand>> m_bands;
    std::vector<std::unique_ptr<Aggregate>> m_aggregates;
    // Keyed by the address of the call node in the parsed memo, so two equal calls in different
    // objects keep separate totals.
    QHash<const ReportExpr *, Aggregate *> m_aggregateOf;
    // For each band, the aggregates its records feed; accumulate() walks it.
    QHash<CompiledBand *, QList<Aggregate *>> m_aggregatesFor;
    // Only the first band of each of these types on a page is used.
    CompiledBand *m_title = nullptr, *m_pageHeader = nullptr, *m_columnHeader = nullptr,
                 *m_pageFooter = nullptr, *m_summary = nullptr;
    // Master data bands in template order; each is walked in full in that order.
    QList<CompiledBand *> m_masters;
    // Field names per data set key, read once for the whole run.
    QHash<QString, QStringList> m_fieldNames;

    // Evaluation state.
    QHash<QString, Snapshot> m_rows; // data set (upper case) -> current record
    // The band whose expressions are being evaluated; name() looks up fields through it, so it is
    // set before each evaluation.
    CompiledBand *m_current = nullptr;
    // The LINE# value: the record number within the current pass.
    int m_line = 0;
    // Increases for every band placement; objects carry it so a band's objects can be moved or
    // copied together.
    int m_instance = 0;

    // Page state.
    ReportPreparedPage *m_out = nullptr;
    // Next free position from the top of the sheet, in millimetres.
    double m_y = 0;
    // False until a body band is placed; the first body band of a sheet never breaks, so a band
    // taller than the page cannot loop.
    bool m_pageHasBody = false;
    // The body bands placed on the page, and where the last of them stands.
    int m_bodyBands = 0;
    int m_lastBodyInstance = 0;
    double m_lastBodyTop = 0, m_lastBodyHeight = 0;
    // The running heading of the table in print: its objects from its top, and where it stands.
    QList<ReportPlacedObject> m_heading;
    double m_headingHeight = 0;
    int m_headingInstance = 0;
    // A 1x1 image at 300 dpi, made on first use, that serves only as the device for font metrics.
    QImage m_measure;
    // The sheet in work began under an earlier template page, whose footer stands at m_footerTop.
    bool m_continued = false;
    double m_footerTop = 0;
};

// Pages share m_out and m_footerTop across iterations, so a page marked to print on the previous
// one can continue the last sheet. Any compile error stops the run with the message in the engine.
bool ReportPreparer::run()
{
    m_engine.m_prepared = PreparedReport();
    for (int i = 0; i < m_engine.m_template.pages.size(); ++i) {
        if (!m_engine.isPageEnabled(i))
            continue;
        m_bands.clear();
        m_aggregates.clear();
        m_aggregateOf.clear();
        m_aggregatesFor.clear();
        m_masters.clear();
        m_rows.clear();
        m_title = m_pageHeader = m_columnHeader = m_pageFooter = m_summary = nullptr;
        m_heading.clear();
        m_headingInstance = 0;
        if (!compilePage(m_engine.m_template.pages[i]))
            return false;
        // Data sets no band moves stand on their first record (header rows and the like).
        for (auto it = m_engine.m_dataSets.cbegin(); it != m_engine.m_dataSets.cend(); ++it)
            it.value()->first();
        // Continuing only makes sense on a sheet of the same size that already exists.
        if (m_page->printOnPreviousPage && m_out && m_out->size == m_page->sizeMm())
            continuePage();
        else
            startPage(true);
        for (CompiledBand *master : std::as_const(m_masters))
            processDataBand(master, nullptr);
        if (m_summary) {
            m_current = m_summary;
            placeBand(m_summary);
        }
        finishPage();
    }
    // The count covers the sheets of all enabled template pages together.
    const QString total = QString::number(m_engine.m_prepared.pages.size());
    for (ReportPreparedPage &page : m_engine.m_prepared.pages)
        for (ReportPlacedObject &o : page.objects)
            if (o.text.contains(QChar(1)))
                o.text.replace(TotalPagesMark, total);
    return true;
}

// Walks the bands in template order. Group headers wait in pendingGroups until the next data band
// takes them, outermost first. A detail band takes the named master or else the last master band
// before it; because bandByName() only sees bands compiled so far, a master or group header named
// by another band must stand before it in the template.
bool ReportPreparer::compilePage(const ReportTemplatePage &page)
{
    m_page = &page;
    QList<CompiledBand *> pendingGroups;
    CompiledBand *lastData = nullptr, *lastMaster = nullptr;
    for (const ReportTemplateBand &b : page.bands) {
        auto cb = std::make_unique<CompiledBand>();
        CompiledBand *c = cb.get();
        c->band = &b;
        m_bands.push_back(std::move(cb));
        for (const ReportTemplateObject &o : b.objects) {
            CompiledObject co;
            co.object = &o;
            if (o.type == ReportObjectType::Text) {
                QString error;
                co.parts = ReportExpression::parseMemo(o.memo, &error);
                if (!error.isEmpty())
                    return fail(o.name.isEmpty() ? QStringLiteral("Pasmo %1: %2").arg(b.name, error)
                                                 : QStringLiteral("Pasmo %1, obiekt %2: %3").arg(b.name, o.name, error));
            }
            c->objects.append(co);
        }
        if (!b.dataSet.isEmpty()) {
            c->dataSetKey = b.dataSet.toUpper();
            c->dataSet = m_engine.m_dataSets.value(c->dataSetKey);
        }
        switch (b.type) {
        case ReportBandType::ReportTitle:
            m_title = m_title ? m_title : c;
            break;
        case ReportBandType::PageHeader:
            m_pageHeader = m_pageHeader ? m_pageHeader : c;
            break;
        case ReportBandType::ColumnHeader:
            m_columnHeader = m_columnHeader ? m_columnHeader : c;
            break;
        case ReportBandType::PageFooter:
            m_pageFooter = m_pageFooter ? m_pageFooter : c;
            break;
        case ReportBandType::ReportSummary:
            m_summary = m_summary ? m_summary : c;
            break;
        case ReportBandType::MasterData:
        case ReportBandType::DetailData:
            if (!c->dataSet)
                return fail(QStringLiteral("Brak zbioru danych \"%1\" pasma %2").arg(b.dataSet, b.name));
            // footers runs parallel to groups; each slot stays null until a group footer claims
            // it.
            c->groups = pendingGroups;
            for (CompiledBand *g : std::as_const(pendingGroups)) {
                g->dataBand = c;
                c->footers.append(nullptr);
            }
            pendingGroups.clear();
            if (b.type == ReportBandType::MasterData) {
                m_masters.append(c);
                lastMaster = c;
            } else {
                CompiledBand *master = b.master.isEmpty() ? lastMaster : bandByName(b.master);
                // A band cannot be its own master.
                if (!master || master == c)
                    return fail(
                        QStringLiteral("Pasmo %1: brak pasma nadrzędnego \"%2\"").arg(b.name, b.master));
                c->master = master;
                master->details.append(c);
            }
            lastData = c;
            break;
        case ReportBandType::GroupHeader: {
            QString error;
            c->condition = ReportExpression::parse(b.condition, &error);
            if (!c->condition)
                return fail(QStringLiteral("Pasmo %1: %2").arg(b.name, error));
            pendingGroups.append(c);
            break;
        }
        case ReportBandType::GroupFooter: {
            CompiledBand *data = nullptr;
            int level = -1;
            if (!b.group.isEmpty()) {
                CompiledBand *header = bandByName(b.group);
                if (header && header->dataBand) {
                    data = header->dataBand;
                    level = int(data->groups.indexOf(header));
                }
            } else if (lastData) {
                data = lastData;
                // An unnamed footer takes the innermost level still without a footer: with headers
                // G1, G2 before data band D, the first unnamed footer takes level 1 (G2) and the
                // second level 0 (G1).
                for (int i = int(data->groups.size()) - 1; i >= 0 && level < 0; --i)
                    if (!data->footers[i])
                        level = i;
            }
            if (!data || level < 0)
                return fail(QStringLiteral("Pasmo %1: brak nagłówka grupy \"%2\"").arg(b.name, b.group));
            data->footers[level] = c;
            c->dataBand = data;
            break;
        }
        }
    }
    // A group header with no data band after it has no records to group.
    if (!pendingGroups.isEmpty())
        return fail(QStringLiteral("Pasmo %1: nagłówek grupy bez pasma danych")
                        .arg(pendingGroups.first()->band->name));

    // Aggregates: each SUM or COUNT counts the records of one data band.
    for (const auto &cb : m_bands) {
        CompiledBand *owner = cb.get();
        for (const CompiledObject &co : std::as_const(owner->objects)) {
            QList<std::shared_ptr<ReportExpr>> calls;
            for (const ReportMemoPart &part : co.parts)
                ReportExpression::collectAggregates(part.expr, &calls);
            for (const auto &call : std::as_const(calls)) {
                // SUM takes its expression first and the band second; COUNT takes the band as its
                // only argument.
                const int bandArg = call->name == u"SUM" ? 1 : 0;
                CompiledBand *target = nullptr;
                // Target choice: the named band; else, for a group band, its data band; else the
                // band itself when it is a data band; else the first master band, as for a title,
                // summary or footer.
                if (int(call->args.size()) > bandArg) {
                    const ReportExpr &arg = *call->args[bandArg];
                    target = arg.kind == ReportExpr::Kind::Name ? bandByName(arg.name) : nullptr;
                    if (!target || !target->dataSet)
                        return fail(QStringLiteral("Pasmo %1: %2 wskazuje nieznane pasmo danych \"%3\"")
                                        .arg(owner->band->name, call->name, arg.name));
                } else if (owner->dataBand) {
                    target = owner->dataBand;
                } else if (owner->dataSet) {
                    target = owner;
                } else if (!m_masters.isEmpty()) {
                    target = m_masters.first();
                }
                if (!target)
                    return fail(
                        QStringLiteral("Pasmo %1: %2 bez pasma danych").arg(owner->band->name, call->name));
                if (call->name == u"SUM" && call->args.empty())
                    return fail(QStringLiteral("Pasmo %1: SUM wymaga wyrażenia").arg(owner->band->name));
                auto agg = std::make_unique<Aggregate>();
                agg->call = call;
                agg->target = target;
                // aggregate() finds the totals by the node it is handed, so evaluation must pass
                // the same nodes the memo was parsed into.
                m_aggregateOf.insert(call.get(), agg.get());
                m_aggregatesFor[target].append(agg.get());
                // The owner resets the totals after it prints, so a group footer's SUM starts
                // again for the next group.
                owner->owned.append(agg.get());
                m_aggregates.push_back(std::move(agg));
            }
        }
    }
    return true;
}

// Case-insensitive linear search among the bands compiled so far; the first match wins.
CompiledBand *ReportPreparer::bandByName(const QString &name)
{
    for (const auto &cb : m_bands)
        if (cb->band->name.compare(name, Qt::CaseInsensitive) == 0)
            return cb.get();
    return nullptr;
}

// Copies the data set's current record into a map with upper-case field names, the form name() and
// field() look up.
Snapshot ReportPreparer::snapshot(CompiledBand *band)
{
    auto names = m_fieldNames.find(band->dataSetKey);
    if (names == m_fieldNames.end())
        names = m_fieldNames.insert(band->dataSetKey, band->dataSet->fieldNames());
    Snapshot row;
    row.reserve(names->size());
    for (const QString &f : std::as_const(*names))
        row.insert(f.toUpper(), band->dataSet->value(f));
    return row;
}

// Joins the key values as text, each followed by the unit separator 0x1f, so ("a","bc") and
// ("ab","c") give different keys. For a master record, the master key name at the same position is
// read instead. Example: keyFields ["ORDER_ID"], masterKeys ["ID"]; a master with ID 7 and a
// detail with ORDER_ID 7 both give "7\x1f". With no key fields, every key is empty and every
// detail record belongs to every master.
QString ReportPreparer::detailKey(CompiledBand *detail, const Snapshot &row, bool ofMaster) const
{
    const QStringList &keys = detail->band->keyFields;
    const QStringList &masterKeys = detail->band->masterKeys;
    QString key;
    for (int i = 0; i < keys.size(); ++i) {
        const QString name = ofMaster && i < masterKeys.size() ? masterKeys[i] : keys[i];
        key += ReportValue::fromVariant(row.value(name.toUpper())).toText();
        key += QChar(0x1f);
    }
    return key;
}

// Reads the whole data set once per compiled page and leaves it at its end; later calls reuse the
// cache.
void ReportPreparer::cacheDetail(CompiledBand *detail)
{
    if (detail->cached)
        return;
    ReportDataSet *ds = detail->dataSet;
    for (ds->first(); !ds->eof(); ds->next()) {
        detail->rows.append(snapshot(detail));
        detail->rowsByKey[detailKey(detail, detail->rows.last(), false)].append(int(detail->rows.size()) - 1);
    }
    detail->cached = true;
}

// A master band walks its data set live; a detail band handles only the cached records whose key
// matches the master record. After the pass, the last record is made current again so the closing
// footers, innermost first, show its fields.
void ReportPreparer::processDataBand(CompiledBand *band, const Snapshot *masterRow)
{
    BandRun run;
    ReportDataSet *ds = band->dataSet;
    if (!masterRow) {
        for (ds->first(); !ds->eof(); ds->next())
            handleRecord(band, snapshot(band), run);
    } else {
        cacheDetail(band);
        const QVector<int> mine = band->rowsByKey.value(detailKey(band, *masterRow, true));
        for (int index : mine)
            handleRecord(band, band->rows[index], run);
    }
    if (run.any) {
        m_rows.insert(band->dataSetKey, run.previous);
        for (int i = int(band->groups.size()) - 1; i >= 0; --i)
            if (band->footers[i]) {
                m_current = band->footers[i];
                placeBand(band->footers[i]);
            }
    }
}

// Evaluates the group keys for the new record, finds the outermost level that changed, prints the
// footers from the innermost level up to it against the previous record, then the headers from
// that level inwards, then the row and its details. Example with two levels: previous keys
// ("A","X"), new ("A","Y") give changed 1, so only level 1's footer and header print.
void ReportPreparer::handleRecord(CompiledBand *band, const Snapshot &row, BandRun &run)
{
    const int levels = int(band->groups.size());
    m_rows.insert(band->dataSetKey, row);
    QList<QString> keys;
    for (CompiledBand *g : std::as_const(band->groups)) {
        m_current = g;
        keys.append(ReportExpression::evaluate(*g->condition, *this).toText());
    }
    // -1 means no level changed; the first record starts at 0 so every header prints.
    int changed = run.any ? -1 : 0;
    for (int i = 0; run.any && i < levels && changed < 0; ++i)
        if (keys[i] != run.previousKeys[i])
            changed = i;
    if (run.any && changed >= 0) {
        m_rows.insert(band->dataSetKey, run.previous);
        for (int i = levels - 1; i >= changed; --i)
            if (band->footers[i]) {
                m_current = band->footers[i];
                placeBand(band->footers[i]);
            }
        m_rows.insert(band->dataSetKey, row);
    }
    // With no change, i starts at levels and no header prints.
    for (int i = changed < 0 ? levels : changed; i < levels; ++i) {
        m_current = band->groups[i];
        placeBand(band->groups[i]);
    }
    // LINE# is set before the row is placed, so the first record shows 1.
    m_line = ++run.line;
    m_current = band;
    placeBand(band);
    // Accumulating after placing means the footer printed for the next group change includes this
    // record.
    accumulate(band);
    for (CompiledBand *detail : std::as_const(band->details))
        processDataBand(detail, &row);
    // The detail bands moved the current records; this band's is its own again.
    m_rows.insert(band->dataSetKey, row);
    run.previous = row;
    run.previousKeys = keys;
    run.any = true;
}

// A value that is no number is skipped with a warning; on overflow add() leaves the sum untouched
// and a warning is raised.
void ReportPreparer::addToSum(const ReportValue &value, ReportDecimal *sum)
{
    ReportDecimal n;
    if (!value.toNumber(&n))
        warn(QStringLiteral("SUM: wartość \"%1\" nie jest liczbą").arg(value.toText()));
    else if (!ReportDecimal::add(*sum, n, sum))
        warn(QStringLiteral("SUM: suma poza zakresem liczb"));
}

// For each aggregate this band feeds, a SUM evaluates its expression against this band's record; a
// null value leaves both sum and count unchanged.
void ReportPreparer::accumulate(CompiledBand *band)
{
    const auto it = m_aggregatesFor.constFind(band);
    if (it == m_aggregatesFor.constEnd())
        return;
    m_current = band;
    for (Aggregate *agg : *it) {
        if (agg->call->name == u"SUM") {
            const ReportValue v = ReportExpression::evaluate(*agg->call->args[0], *this);
            if (v.isNull())
                continue;
            addToSum(v, &agg->sum);
        }
        ++agg->count;
    }
}

// The title prints only on a template page's first sheet; the page and column headers follow it on
// every new sheet. They do not count as body, so the first body band is always placed.
void ReportPreparer::startPage(bool withTitle)
{
    m_engine.m_prepared.pages.append(ReportPreparedPage());
    m_out = &m_engine.m_prepared.pages.last();
    m_out->size = m_page->sizeMm();
    m_y = m_page->marginTop;
    m_continued = false;
    m_pageHasBody = false;
    m_bodyBands = 0;
    m_lastBodyInstance = 0;
    if (withTitle && m_title) {
        m_current = m_title;
        placeAt(m_title, m_y);
    }
    for (CompiledBand *b : {m_pageHeader, m_columnHeader})
        if (b) {
            m_current = b;
            placeAt(b, m_y);
        }
}

// The title is evaluated first, so its stretched height decides whether it fits above the footer
// of the sheet being continued.
void ReportPreparer::continuePage()
{
    // Below the body of the sheet before, when the title fits there; else on a sheet of its own.
    QStringList texts;
    double height = 0;
    if (m_title) {
        m_current = m_title;
        height = evaluateBand(m_title, &texts);
    }
    if (m_y + height > m_footerTop + Epsilon) {
        startPage(true);
        return;
    }
    // The continued sheet keeps the earlier page's footer and has no page header of its own; it
    // counts as having a body, so the next band too big for it breaks.
    m_continued = true;
    m_pageHasBody = true;
    m_bodyBands = 0;
    m_lastBodyInstance = 0;
    if (m_title)
        placeTexts(m_title, m_y, texts, height);
}

// m_footerTop is kept after the sheet ends, for a later page that continues it; with no footer
// band it is the bottom margin line.
void ReportPreparer::finishPage()
{
    if (m_continued)
        return; // the sheet has its footer
    m_footerTop = m_out->size.height() - m_page->marginBottom;
    if (m_pageFooter) {
        CompiledBand *saved = m_current;
        m_current = m_pageFooter;
        m_footerTop -= m_pageFooter->band->height;
        placeAt(m_pageFooter, m_footerTop);
        m_current = saved;
    }
}

// Example: a 297 mm sheet with a 10 mm bottom margin and a 15 mm footer gives 272; on a continued
// sheet the earlier page's footer top may set a higher bound.
double ReportPreparer::bodyBottom() const
{
    const double bottom =
        m_out->size.height() - m_page->marginBottom - (m_pageFooter ? m_pageFooter->band->height : 0);
    return m_continued ? qMin(bottom, m_footerTop) : bottom;
}

// Places a body band at m_y, first breaking the page when the band does not fit. On a break, a
// band marked keep-with-previous takes the last body band along, and the running heading prints
// again above it. The band's objects are recorded as the new heading when the band reprints on
// each page.
void ReportPreparer::placeBand(CompiledBand *band)
{
    const double bottom = bodyBottom();
    // Texts are evaluated before the page break, so a stretched band knows its height; page
    // numbers in a data band therefore show the page the band was meant for.
    QStringList texts;
    const double height = evaluateBand(band, &texts);
    if (m_pageHasBody && m_y + height > bottom + Epsilon) {
        // Kept with the previous band: that band moves along, unless it is the page's only one.
        // A heading left last on the page moves too: it prints again on the next one.
        const bool heading = band->band->reprintOnNewPage;
        // The last body band on the sheet is the heading itself; left there it would stand alone
        // at the foot.
        const bool headingLast = !m_heading.isEmpty() && m_lastBodyInstance == m_headingInstance;
        QList<ReportPlacedObject> carried;
        // With only one body band on the sheet, carrying it would leave the sheet empty.
        if ((band->band->keepWithPrevious || headingLast) && m_bodyBands > 1 && m_lastBodyInstance > 0) {
            for (qsizetype i = 0; i < m_out->objects.size();) {
                if (m_out->objects[i].bandInstance == m_lastBodyInstance)
                    carried.append(m_out->objects.takeAt(i));
                else
                    ++i;
            }
        }
        // The table's rows take their heading along; the summary only with a row it carries.
        const bool reprint = !m_heading.isEmpty() && !heading &&
                             (band->band->type != ReportBandType::ReportSummary || !carried.isEmpty());
        // A heading left last is removed from the old sheet but not moved: reprintHeading() prints
        // it again, or, when this band is itself a heading, the new one takes its place.
        if (headingLast)
            carried.clear();
        // Saved before startPage() resets the page state.
        const double carriedTop = m_lastBodyTop, carriedHeight = m_lastBodyHeight;
        CompiledBand *saved = m_current;
        finishPage();
        startPage(false);
        m_current = saved;
        if (reprint || (headingLast && !heading))
            reprintHeading();
        if (!carried.isEmpty()) {
            for (ReportPlacedObject &o : carried) {
                // Moves the carried objects from their old top to the new sheet's current
                // position.
                o.rect.translate(0, m_y - carriedTop);
                m_out->objects.append(o);
            }
            m_lastBodyTop = m_y;
            m_y += carriedHeight;
            m_pageHasBody = true;
            ++m_bodyBands;
        }
        // Page numbers are evaluated again for the new sheet; the height stays the one measured
        // before the break.
        if (hasPageNumber(band))
            evaluateBand(band, &texts);
    }
    const double top = m_y;
    placeTexts(band, m_y, texts, height);
    m_pageHasBody = true;
    ++m_bodyBands;
    m_lastBodyInstance = m_instance;
    m_lastBodyTop = top;
    m_lastBodyHeight = height;
    // The heading's objects are those of the instance just placed, moved to start at 0.
    if (band->band->reprintOnNewPage) {
        m_heading.clear();
        for (const ReportPlacedObject &o : std::as_const(m_out->objects))
            if (o.bandInstance == m_instance) {
                m_heading.append(o);
                m_heading.last().rect.translate(0, -top);
            }
        m_headingHeight = height;
        m_headingInstance = m_instance;
    }
}

// The copy gets a new instance, so it can be carried again or recognised as left last on its
// sheet.
void ReportPreparer::reprintHeading()
{
    ++m_instance;
    for (ReportPlacedObject o : std::as_const(m_heading)) {
        o.rect.translate(0, m_y);
        o.bandInstance = m_instance;
        m_out->objects.append(o);
    }
    m_lastBodyTop = m_y;
    m_lastBodyHeight = m_headingHeight;
    m_y += m_headingHeight;
    m_pageHasBody = true;
    ++m_bodyBands;
    m_lastBodyInstance = m_headingInstance = m_instance;
}

// A plain text search of the memos, so any PAGE# in them counts.
bool ReportPreparer::hasPageNumber(CompiledBand *band) const
{
    for (const CompiledObject &co : band->objects)
        if (co.object->memo.contains(QLatin1String("PAGE#"), Qt::CaseInsensitive))
            return true;
    return false;
}

// Fills texts with one entry per object, empty for non-text objects, so placeTexts() can index
// them alongside band->objects. A stretching band grows to the lowest text bottom: a 10 mm band
// with a text at 4 mm needing 9 mm becomes 13 mm high.
double ReportPreparer::evaluateBand(CompiledBand *band, QStringList *texts)
{
    texts->clear();
    double height = band->band->height;
    for (const CompiledObject &co : std::as_const(band->objects)) {
        const ReportTemplateObject &o = *co.object;
        texts->append(o.type == ReportObjectType::Text ? objectText(co) : QString());
        if (band->band->stretch && o.type == ReportObjectType::Text && !texts->last().isEmpty())
            height = qMax(height, o.rect.top() + textHeightMm(o, texts->last()));
    }
    return height;
}

// 0.8 mm is kept free on each side of the box; at 300 dpi a mm is about 11.81 dots, so a 50 mm box
// leaves about 571.7 dots of text width. The very tall rectangle leaves the height unbounded.
QSizeF ReportPreparer::textSizeMm(const ReportTemplateObject &o, const ReportFont &f, const QString &text,
                                  double widthMm)
{
    // Measured at the PDF's resolution, so that what fits here fits on paper.
    constexpr double Dpi = 300;
    if (m_measure.isNull()) {
        m_measure = QImage(1, 1, QImage::Format_RGB32);
        m_measure.setDotsPerMeterX(qRound(Dpi / 0.0254));
        m_measure.setDotsPerMeterY(qRound(Dpi / 0.0254));
    }
    QFont font(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    const QFontMetricsF metrics(font, &m_measure);
    const double dotsPerMm = Dpi / 25.4;
    // At least one dot, so a box narrower than its insets still measures.
    const double width = qMax(1.0, (widthMm - 2 * 0.8) * dotsPerMm); // the renderer's inset
    const int flags = int(o.alignment) | (o.wordWrap ? int(Qt::TextWordWrap) : 0);
    const QRectF need = metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, text);
    return QSizeF(need.width() / dotsPerMm + 2 * 0.8, need.height() / dotsPerMm);
}

double ReportPreparer::textHeightMm(const ReportTemplateObject &o, const QString &text)
{
    // Half a millimetre below the text keeps descenders off the frame.
    return textSizeMm(o, o.font, text, o.rect.width()).height() + 0.5;
}

// Steps down by 0.25 pt until the text fits with 0.05 mm to spare, stopping at half the design
// size: a 10 pt text tries 10, 9.75, ... and ends at 5 at the least.
double ReportPreparer::fittedFontSize(const ReportTemplateObject &o, const QString &text, const QSizeF &box)
{
    // A text never loses its end to the frame: it shrinks, down to half its size, until it fits.
    ReportFont f = o.font;
    const double least = f.size / 2;
    for (;;) {
        const QSizeF need = textSizeMm(o, f, text, box.width());
        if ((need.width() <= box.width() + 0.05 && need.height() <= box.height() + 0.05) || f.size <= least)
            return f.size;
        f.size = qMax(least, f.size - 0.25);
    }
}

void ReportPreparer::placeAt(CompiledBand *band, double y)
{
    QStringList texts;
    const double height = evaluateBand(band, &texts);
    placeTexts(band, y, texts, height);
}

// On a stretched band, objects whose bottom touches the band's design bottom stretch to the new
// height; other texts grow only to their own text; lines keep their size. m_y advances only when
// the band is placed at m_y, so a footer placed at m_footerTop leaves it unchanged.
void ReportPreparer::placeTexts(CompiledBand *band, double y, const QStringList &texts, double height)
{
    ++m_instance;
    const double x0 = m_page->marginLeft;
    const double designHeight = band->band->height;
    for (int i = 0; i < band->objects.size(); ++i) {
        const CompiledObject &co = band->objects[i];
        const ReportTemplateObject &o = *co.object;
        ReportPlacedObject p;
        p.type = o.type;
        p.rect = o.rect.translated(x0, y);
        if (o.type == ReportObjectType::Text)
            p.text = texts[i];
        if (height > designHeight && o.type != ReportObjectType::Line) {
            if (qAbs(o.rect.bottom() - designHeight) < Epsilon)
                p.rect.setBottom(y + height);
            else if (o.type == ReportObjectType::Text && !p.text.isEmpty())
                p.rect.setHeight(qMax(o.rect.height(), textHeightMm(o, p.text)));
        }
        p.font = o.font;
        if (o.type == ReportObjectType::Text && !p.text.isEmpty())
            p.font.size = fittedFontSize(o, p.text, p.rect.size());
        p.alignment = o.alignment;
        p.wordWrap = o.wordWrap;
        p.frame = o.frame;
        p.frameWidth = o.frameWidth;
        p.fill = o.fill;
        p.color = o.color;
        p.bandType = band->band->type;
        p.bandName = band->band->name;
        p.objectName = o.name;
        p.bandInstance = m_instance;
        m_out->objects.append(p);
    }
    if (y == m_y)
        m_y += height;
    // Totals shown by this band start again after it prints.
    for (Aggregate *agg : std::as_const(band->owned)) {
        agg->sum = ReportDecimal();
        agg->count = 0;
    }
}

// Literal parts are copied as they stand; expression parts are evaluated and formatted with the
// object's format.
QString ReportPreparer::objectText(const CompiledObject &co)
{
    QString text;
    for (const ReportMemoPart &part : co.parts) {
        if (!part.expr)
            text += part.text;
        else
            text +=
                ReportFormat::formatValue(ReportExpression::evaluate(*part.expr, *this), co.object->format);
    }
    return text;
}

// Lookup order: page and line numbers, the caller's variable callback, a field of the current
// band's record, then DATE. So a variable hides a field and a field named DATE hides today's date.
// PAGE# is the count of sheets so far, i.e. the number of the sheet in work.
ReportValue ReportPreparer::name(const QString &name)
{
    if (name == u"PAGE#")
        return ReportValue::fromNumber(ReportDecimal::fromInt(m_engine.m_prepared.pages.size()));
    if (name == u"TOTALPAGES")
        return ReportValue::fromString(TotalPagesMark);
    if (name == u"LINE#")
        return ReportValue::fromNumber(ReportDecimal::fromInt(m_line));
    if (m_engine.m_variables) {
        QVariant value;
        m_engine.m_variables(name, value);
        if (value.isValid())
            return ReportValue::fromVariant(value);
    }
    // A field of the band's data set (or of the data band a group band belongs to).
    CompiledBand *b = m_current;
    // Group bands have no data set of their own and read the fields of their data band.
    if (b && !b->dataSet && b->dataBand)
        b = b->dataBand;
    if (b && b->dataSet) {
        const Snapshot row = m_rows.value(b->dataSetKey);
        const auto it = row.constFind(name.toUpper());
        if (it != row.constEnd())
            return ReportValue::fromVariant(*it);
    }
    if (name == u"DATE")
        return ReportValue::fromDate(QDateTime(QDate::currentDate(), QTime(0, 0)));
    warn(QStringLiteral("Nieznana zmienna lub pole \"%1\"").arg(name));
    return ReportValue::null();
}

// A qualified field comes from the record that data set currently has in m_rows; a data set with
// none is read live at its cursor, and gives null at its end.
ReportValue ReportPreparer::field(const QString &dataSet, const QString &fieldName)
{
    const QString key = dataSet.toUpper();
    const auto rowIt = m_rows.constFind(key);
    if (rowIt != m_rows.constEnd()) {
        const auto it = rowIt->constFind(fieldName.toUpper());
        if (it != rowIt->constEnd())
            return ReportValue::fromVariant(*it);
    }
    ReportDataSet *ds = m_engine.m_dataSets.value(key);
    if (!ds) {
        warn(QStringLiteral("Nieznany zbiór danych \"%1\"").arg(dataSet));
        return ReportValue::null();
    }
    return ds->eof() ? ReportValue::null() : ReportValue::fromVariant(ds->value(fieldName));
}

// Only a call naming a detail band of the band being evaluated looks ahead; others use running
// totals.
CompiledBand *ReportPreparer::lookAheadBand(const ReportExpr &call)
{
    const size_t bandArg = call.name == u"SUM" ? 1 : 0;
    if (!m_current || call.args.size() <= bandArg || call.args[bandArg]->kind != ReportExpr::Kind::Name)
        return nullptr;
    CompiledBand *target = bandByName(call.args[bandArg]->name);
    return target && target->master == m_current ? target : nullptr;
}

// A master record's sum over its own detail records, known before they print, so that the
// master's line can show the sum of the figures printed under it.
ReportValue ReportPreparer::lookAhead(const ReportExpr &call, CompiledBand *detail)
{
    // COUNT needs only the number of matching records; SUM evaluates its expression once per
    // detail record made current, then the detail's previous record and the master as current band
    // are put back.
    cacheDetail(detail);
    CompiledBand *master = m_current;
    const QVector<int> mine = detail->rowsByKey.value(detailKey(detail, m_rows.value(master->dataSetKey), true));
    if (call.name == u"COUNT")
        return ReportValue::fromNumber(ReportDecimal::fromInt(mine.size()));
    const auto saved = m_rows.constFind(detail->dataSetKey);
    const std::optional<Snapshot> savedRow =
        saved == m_rows.constEnd() ? std::nullopt : std::optional<Snapshot>(*saved);
    ReportDecimal sum;
    m_current = detail;
    for (int index : mine) {
        m_rows.insert(detail->dataSetKey, detail->rows[index]);
        const ReportValue v = ReportExpression::evaluate(*call.args[0], *this);
        if (!v.isNull())
            addToSum(v, &sum);
    }
    m_current = master;
    if (savedRow)
        m_rows.insert(detail->dataSetKey, *savedRow);
    else
        m_rows.remove(detail->dataSetKey);
    return ReportValue::fromNumber(sum);
}

// Running totals come from the aggregate registered for this call node at compile time; a node
// never registered gives null with a warning.
ReportValue ReportPreparer::aggregate(const ReportExpr &call)
{
    if (CompiledBand *detail = lookAheadBand(call))
        return lookAhead(call, detail);
    const Aggregate *agg = m_aggregateOf.value(&call);
    if (!agg) {
        warn(QStringLiteral("%1 poza pasmem").arg(call.name));
        return ReportValue::null();
    }
    if (call.name == u"COUNT")
        return ReportValue::fromNumber(ReportDecimal::fromInt(agg->count));
    return ReportValue::fromNumber(agg->sum);
}

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

// Clears the prepared pages, which belong to the old template.
void ReportEngine::setTemplate(const ReportTemplate &reportTemplate)
{
    m_template = reportTemplate;
    m_prepared = PreparedReport();
}

// On failure, the loader's message stays in m_error and the current template is kept.
bool ReportEngine::loadTemplate(const QString &folder, const QString &fileName)
{
    ReportTemplate t;
    if (!loadReportTemplate(folder, fileName, &t, &m_error))
        return false;
    setTemplate(t);
    m_error.clear();
    return true;
}

// A borrowed data set: any owned one under the same name is released first, and null unregisters
// the name.
void ReportEngine::registerDataSet(const QString &name, ReportDataSet *dataSet)
{
    m_owned.remove(name.toUpper());
    if (dataSet)
        m_dataSets.insert(name.toUpper(), dataSet);
    else
        m_dataSets.remove(name.toUpper());
}

// The borrowed-pointer overload drops any owned entry, so the owner must be stored after it; in
// the other order the new data set would be freed at once.
void ReportEngine::registerDataSet(const QString &name, std::unique_ptr<ReportDataSet> dataSet)
{
    std::shared_ptr<ReportDataSet> shared(std::move(dataSet));
    registerDataSet(name, shared.get());
    m_owned.insert(name.toUpper(), shared);
}

void ReportEngine::unregisterDataSet(const QString &name)
{
    m_dataSets.remove(name.toUpper());
    m_owned.remove(name.toUpper());
}

ReportDataSet *ReportEngine::dataSet(const QString &name) const
{
    return m_dataSets.value(name.toUpper());
}

// Only disabled indexes are stored; run() asks isPageEnabled() for each template page.
void ReportEngine::setPageEnabled(int index, bool enabled)
{
    if (enabled)
        m_disabledPages.remove(index);
    else
        m_disabledPages.insert(index);
}

// Each call starts with a new preparer and no error or warnings; on failure the partial pages are
// dropped and m_error holds the reason.
bool ReportEngine::prepare()
{
    m_error.clear();
    m_warnings.clear();
    ReportPreparer preparer(*this);
    if (!preparer.run()) {
        m_prepared = PreparedReport();
        return false;
    }
    return true;
}

} // namespace pellar
