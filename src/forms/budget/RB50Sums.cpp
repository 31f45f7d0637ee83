/*
 * Keeps a report's entry form in two in-memory tables: one of positions and one of chapter sum
 * rows. The sums table is linked master-detail on the chapter key, so it follows the current
 * position's chapter. The RB50 layout splits positions into sheets by SYMBOL and KODN with amounts
 * KW1 and KW2; the other layout has eight R amounts keyed by dział and rozdział. LoadFromStore
 * splits a store table by STATUS into the two tables, SaveToStore writes them back with each
 * chapter's sum row ahead of its positions, and the Recalc methods rebuild each chapter's sums and
 * control number. Bulk walks run inside a Scope, whose m_summing flag makes nested Recalc calls
 * return at once.
 */
#include "forms/budget/RB50Sums.h"

#include "core/InpZq.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq.h"
#include "platform/data/SqlQuery.h"

#include <QRegularExpression>

namespace pellar {

namespace {

const QString kDzial = QStringLiteral("DZIAL");
const QString kRozdzial = QStringLiteral("ROZDZIAL");
const QString kPar = QStringLiteral("PAR");
const QString kPar4 = QStringLiteral("PAR4");
const QString kSymbol = QStringLiteral("SYMBOL");
const QString kKodn = QStringLiteral("KODN");
const QString kStatus = QStringLiteral("STATUS");
const QString kUwagi = QStringLiteral("UWAGI");
const QString kApar = QStringLiteral("APAR");
const QString kPrim = QStringLiteral("PrimIndex");
const QString kParIdx = QStringLiteral("ParIndex");
const QString kChapterIdx = QStringLiteral("ChapterIndex");

QString text(MemTable &t, const QString &field)
{
    return t.fieldByName(field).asString();
}

// Fields the table lacks are skipped, so one copy loop serves both layouts.
void set(MemTable &t, const QString &field, const QVariant &value)
{
    MemField f = t.findField(field);
    if (f.isValid())
        f.setValue(value);
}

} // namespace

// Returns the trimmed decimal value, or 0 for empty or non-numeric text: " 12 " gives 12; "12a"
// and "" give 0.
qint64 CodeValue(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// The paragraph's share of the control number, shown with par "421". For kRbzzKind the texts are
// joined: PAR4 "0" gives 4210 and "" gives 421. Otherwise, on a non-D sheet or in four-digit
// years, the result is 421*10 plus PAR4, which is 4210 for "0" and "" alike. A D sheet outside
// four-digit years gives 421.
qint64 ParagraphValue(const QString &kind, const QString &symbol, bool fourDigit, const QString &par,
                      const QString &par4)
{
    if (kind == kRbzzKind)
        return CodeValue(par + par4);
    if (symbol != QLatin1String("D") || fourDigit)
        return CodeValue(par) * 10 + CodeValue(par4);
    return CodeValue(par);
}

// Keeps the low 32 bits as a signed number and the first seven characters of its decimal text.
// 69126 gives "69126" and 1234567890 gives "1234567". 3000000000 wraps to -1294967296 and gives
// "-129496".
QString ControlNumberText(qint64 sum)
{
    return QString::number(qint32(quint32(quint64(sum)))).left(7);
}

// Returns an empty string when the text is accepted and *value is set, and a filled message
// otherwise, leaving *value untouched. Blank text is accepted as zero before any check. The
// more-than-two-decimals check runs only when checks is true; the range and number checks always
// run.
QString CheckAmountText(const QString &column, const QString &text, bool checks, Money *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = Money();
        return {};
    }
    if (checks && HasMoreThanTwoDecimals(t))
        return kTwoDecimalsMessage.arg(column, t);
    if (const QString range = AmountOutOfRangeText(t, true, kRb50LargestAmount); !range.isEmpty())
        return kAmountOutOfRange.arg(range, column, t);
    const std::optional<Money> m = Money::parse(t);
    if (!m)
        return kAmountNotNumber.arg(column, t);
    *value = *m;
    return {};
}

bool FourDigitYear(const QString &rok)
{
    // Works on the year's toInt value: "04" to "89" are four-digit years; "03", "90" and
    // non-numeric text (read as 0) are not.
    const int year = rok.toInt();
    return year >= 4 && year < 90;
}

// What every bulk pass does around its walk: the summing flag, checks off, controls off, the
// sheet filter and master link off, PrimIndex order; everything given back at the end.
struct RB50Sums::Scope
{
    RB50Sums &s;
    // Both tables' controls are held off for the Scope's lifetime.
    ControlsDisabler pos;
    ControlsDisabler sums;
    QString index;
    MemTable::Bookmark mark;
    // True only when the cursor stood past the last row of a non-empty table; the destructor puts
    // it back there.
    bool wasEof;
    // ChecksEnabled as found, restored at the end.
    bool checks = false;
    // light: the walk stays in the shown order and filter (PrimIndex already, one sheet).
    bool light;
    explicit Scope(RB50Sums &owner, bool lightWalk = false)
        : s(owner), pos(*owner.m_pos), sums(*owner.m_sums), index(owner.m_pos->indexName()),
          mark(owner.m_pos->bookmark()), wasEof(owner.m_pos->eof() && !owner.m_pos->isEmpty()),
          light(lightWalk)
    {
        // While this flag is set, RecalcAllChapters, RecalcChapter and RecalcChapterOf return at
        // once.
        s.m_summing = true;
        if (TdtmInpZq *inp = dtmInpZq()) {
            checks = inp->ChecksEnabled;
            inp->ChecksEnabled = false;
        }
        // With the master link off, moving through the positions does not move the sums table.
        s.m_sums->setMasterLinkActive(false);
        if (light)
            return;
        // Full walks see every sheet in PrimIndex order, so each chapter's rows lie together.
        s.m_pos->setFiltered(false);
        s.m_pos->setIndexName(kPrim);
    }
    ~Scope()
    {
        if (!light) {
            // applyFilter rebuilds the sheet filter from m_symbol and m_part; the old filter is
            // not saved.
            s.m_pos->setIndexName(index);
            s.applyFilter();
        }
        // last followed by next puts the cursor back past the end.
        if (wasEof) {
            s.m_pos->last();
            s.m_pos->next();
        } else if (!mark || !s.m_pos->gotoBookmark(mark)) {
            s.m_pos->first();
        }
        s.m_sums->setMasterLinkActive(true);
        if (TdtmInpZq *inp = dtmInpZq())
            inp->ChecksEnabled = checks;
        s.m_summing = false;
    }
};

// Runs define, then open, then field lookups: the cached indexes need the opened table and the
// m_amounts set by the define step.
RB50Sums::RB50Sums(const QString &kind, bool fourDigit) : m_kind(kind), m_fourDigit(fourDigit)
{
    if (isRb50())
        defineRb50();
    else
        defineRbzz();
    m_pos->open();
    m_sums->open();
    m_fDzial = m_pos->fieldIndex(kDzial);
    m_fRozdzial = m_pos->fieldIndex(kRozdzial);
    m_fPar = m_pos->fieldIndex(kPar);
    m_fPar4 = m_pos->fieldIndex(kPar4);
    m_fSymbol = m_pos->fieldIndex(kSymbol);
    m_fKodn = m_pos->fieldIndex(kKodn);
    for (const QString &a : m_amounts)
        m_fAmounts.push_back(m_pos->fieldIndex(a));
    m_pos->setIndexName(kPrim);
    // RB50 sums use SumIndex on the chapter key; the other layout's sums use PrimIndex on it.
    m_sums->setIndexName(isRb50() ? QStringLiteral("SumIndex") : kPrim);
    // The sums table follows the current position's chapter through m_chapterKey.
    m_sums->setMasterLink(m_pos.get(), m_chapterKey);
}

RB50Sums::~RB50Sums()
{
    m_sums->clearMasterLink();
}

void RB50Sums::defineRb50()
{
    // m_amounts must be set before addRowFields, which adds one Money field per amount.
    m_amounts = {QStringLiteral("KW1"), QStringLiteral("KW2")};
    m_chapterKey = QStringLiteral("DZIAL;ROZDZIAL;SYMBOL;KODN");
    m_pos = std::make_unique<MemTable>(QStringLiteral("InpRB50"));
    m_sums = std::make_unique<MemTable>(QStringLiteral("InpRB50SUM"));
    for (MemTable *t : {m_pos.get(), m_sums.get()}) {
        t->addField(kSymbol, FieldType::String, 1);
        t->addField(kKodn, FieldType::String, 1);
        t->addField(QStringLiteral("KOD"), FieldType::String, 1);
        addRowFields(*t);
    }
    m_sums->addField(kApar, FieldType::String, 7);
    m_sums->addField(QStringLiteral("AKW1"), FieldType::Money);
    m_sums->addField(QStringLiteral("AKW2"), FieldType::Money);
    // Unique index: a second position with the same sheet and classification fails at post, which
    // LoadFromStore reports as a duplicate.
    m_pos->addIndex(kPrim, QStringLiteral("SYMBOL;KODN;DZIAL;ROZDZIAL;PAR;PAR4"), MemTable::Unique);
    m_pos->addIndex(kParIdx, QStringLiteral("SYMBOL;KODN;PAR;PAR4;DZIAL;ROZDZIAL"), MemTable::Unique);
    m_pos->addIndex(kChapterIdx, m_chapterKey);
    m_sums->addIndex(QStringLiteral("SumIndex"), m_chapterKey);
}

void RB50Sums::defineRbzz()
{
    m_amounts = {QStringLiteral("R1"),  QStringLiteral("R2"),  QStringLiteral("R4"), QStringLiteral("R11"),
                 QStringLiteral("R12"), QStringLiteral("R10"), QStringLiteral("R5"), QStringLiteral("R6")};
    m_chapterKey = QStringLiteral("DZIAL;ROZDZIAL");
    m_pos = std::make_unique<MemTable>(QStringLiteral("InpRBZZ"));
    m_sums = std::make_unique<MemTable>(QStringLiteral("InpRBZZSUM"));
    for (MemTable *t : {m_pos.get(), m_sums.get()})
        addRowFields(*t);
    m_sums->addField(kKodn, FieldType::String, 1);
    m_sums->addField(kApar, FieldType::String, 7);
    for (const QString &a : m_amounts)
        m_sums->addField(QLatin1Char('A') + a, FieldType::Money);
    // PAR4 joins the unique keys only in four-digit years. Before them, two positions that differ
    // only in PAR4 are refused.
    if (m_fourDigit) {
        m_pos->addIndex(kPrim, QStringLiteral("DZIAL;ROZDZIAL;PAR;PAR4;STATUS"), MemTable::Unique);
        m_pos->addIndex(kParIdx, QStringLiteral("PAR;PAR4;DZIAL;ROZDZIAL;STATUS"), MemTable::Unique);
    } else {
        m_pos->addIndex(kPrim, QStringLiteral("DZIAL;ROZDZIAL;PAR;STATUS"), MemTable::Unique);
        m_pos->addIndex(kParIdx, QStringLiteral("PAR;DZIAL;ROZDZIAL;STATUS"), MemTable::Unique);
    }
    m_pos->addIndex(kChapterIdx, m_chapterKey);
    m_sums->addIndex(kPrim, m_chapterKey);
}

void RB50Sums::addRowFields(MemTable &t) const
{
    t.addField(kDzial, FieldType::String, 3);
    t.addField(kRozdzial, FieldType::String, 5);
    t.addField(kPar, FieldType::String, 7);
    t.addField(kPar4, FieldType::String, 1);
    t.addField(kStatus, FieldType::String, 1);
    for (const QString &a : m_amounts)
        t.addField(a, FieldType::Money);
    t.addField(kUwagi, FieldType::Memo);
    t.addField(QStringLiteral("CZESC"), FieldType::String, 5);
    t.addField(QStringLiteral("JESTU"), FieldType::String, 1);
}

// Names of the computed sum columns: A plus each amount, e.g. AKW1 and AKW2.
QStringList RB50Sums::computedFields() const
{
    QStringList out;
    for (const QString &a : m_amounts)
        out << QLatin1Char('A') + a;
    return out;
}

void RB50Sums::setSheet(const QString &symbol, const QString &part)
{
    m_symbol = symbol;
    m_part = part;
    applyFilter();
}

void RB50Sums::applyFilter()
{
    // The other layout, or no chosen sheet, shows every position.
    if (!isRb50() || m_symbol.isEmpty()) {
        m_pos->setFiltered(false);
        return;
    }
    const QString symbol = m_symbol, part = m_part;
    // Symbol and part are captured by value, so a sheet change needs applyFilter to run again, as
    // setSheet does.
    m_pos->setFilter([symbol, part](MemTable &t) {
        return t.fieldByName(kSymbol).asString() == symbol && t.fieldByName(kKodn).asString() == part;
    });
}

void RB50Sums::sortByParagraph(bool byParagraph)
{
    m_pos->checkBrowseMode();
    m_pos->setIndexName(byParagraph ? kParIdx : kPrim);
}

bool RB50Sums::sortedByParagraph() const
{
    return m_pos->indexName() == kParIdx;
}

QVariantList RB50Sums::keyOf(MemTable &t)
{
    // The key order DZIAL, ROZDZIAL, then SYMBOL and KODN for RB50, matches m_chapterKey.
    // storeChapter relies on this when it writes key fields by position.
    if (&t == m_pos.get()) {
        QVariantList key{t.field(m_fDzial).asString(), t.field(m_fRozdzial).asString()};
        if (isRb50())
            key << t.field(m_fSymbol).asString() << t.field(m_fKodn).asString();
        return key;
    }
    // Other tables are read by field name, since the cached indexes belong to the positions table.
    QVariantList key{text(t, kDzial), text(t, kRozdzial)};
    if (isRb50())
        key << text(t, kSymbol) << text(t, kKodn);
    return key;
}

qint64 RB50Sums::rowValue()
{
    MemTable &t = *m_pos;
    // Only RB50 passes the sheet symbol; the other layout passes an empty one.
    return ParagraphValue(m_kind, isRb50() ? t.field(m_fSymbol).asString() : QString(), m_fourDigit,
                          t.field(m_fPar).asString(), t.field(m_fPar4).asString());
}

bool RB50Sums::LoadFromStore(MemTable &store, bool editable, QString *error)
{
    // Checks are switched off for the load and restored after the tables are rebuilt.
    bool checks = false;
    if (TdtmInpZq *inp = dtmInpZq()) {
        checks = inp->ChecksEnabled;
        inp->ChecksEnabled = false;
    }
    bool ok = true;
    {
        ControlsDisabler quietPos(*m_pos);
        ControlsDisabler quietSums(*m_sums);
        m_sums->setMasterLinkActive(false);
        m_pos->setFiltered(false);
        if (m_pos->isEditing())
            m_pos->cancel();
        if (m_sums->isEditing())
            m_sums->cancel();
        m_pos->emptyTable();
        m_sums->emptyTable();
        ControlsDisabler quietStore(store);
        MemTable::Bookmark storeMark = store.bookmark();
        try {
            for (store.first(); !store.eof(); store.next()) {
                // Rows with an empty STATUS are skipped. A STATUS reading as 0 ("0", " 0" or any
                // non-numeric text) makes a position; every other value makes a sum row.
                const QString status = text(store, kStatus);
                if (status.isEmpty())
                    continue;
                const bool position = CodeValue(status) == 0;
                MemTable &t = position ? *m_pos : *m_sums;
                t.append();
                for (const QString &f : {kKodn, QStringLiteral("KOD"), kSymbol, kDzial, kRozdzial, kPar}) {
                    MemField from = store.findField(f);
                    if (from.isValid())
                        set(t, f, from.value());
                }
                // RB50 D sheets outside four-digit years get PAR4 "0", which SaveToStore blanks
                // again.
                if (isRb50()) {
                    set(t, kPar4, store.fieldByName(kPar4).value());
                    if (text(store, kSymbol) == QLatin1String("D") && !m_fourDigit)
                        set(t, kPar4, QStringLiteral("0"));
                } else {
                    // Loaded rows carry "0" like rows entered in the form, so a repeated
                    // classification is refused at its post.
                    if (position)
                        set(t, kPar4, store.fieldByName(kPar4).value());
                    set(t, kStatus, position ? QStringLiteral("0") : QStringLiteral("1"));
                }
                // Sum rows get STATUS "1" whatever code the store held.
                if (!position)
                    set(t, kStatus, QStringLiteral("1"));
                for (const QString &a : m_amounts) {
                    const Money m = store.fieldByName(a).asMoney();
                    t.fieldByName(a).setValue(m);
                }
                set(t, kUwagi, store.findField(kUwagi).isValid() ? store.fieldByName(kUwagi).value() : QVariant());
                try {
                    // A duplicate key refuses the row: the message names it, both tables are
                    // emptied and false is returned. Other errors propagate after the store's
                    // position is restored.
                    t.post();
                } catch (const MemTableError &e) {
                    if (e.kind() != MemTableError::Kind::DuplicateKey)
                        throw;
                    QString what = QStringLiteral("dział %1, rozdział %2, paragraf %3%4")
                                       .arg(text(t, kDzial), text(t, kRozdzial), text(t, kPar), text(t, kPar4));
                    if (isRb50())
                        what = QStringLiteral("arkusz %1%2, ").arg(text(t, kSymbol), text(t, kKodn)) + what;
                    t.cancel();
                    if (error)
                        *error = kStoredDuplicate.arg(what);
                    ok = false;
                    break;
                }
            }
        } catch (...) {
            if (storeMark)
                store.gotoBookmark(storeMark);
            throw;
        }
        if (storeMark)
            store.gotoBookmark(storeMark);
        if (!ok) {
            m_pos->emptyTable();
            m_sums->emptyTable();
        }
        m_sums->setMasterLinkActive(true);
        applyFilter();
        m_pos->first();
    }
    if (TdtmInpZq *inp = dtmInpZq())
        inp->ChecksEnabled = checks;
    // Chapter sums are rebuilt only for an editable load that succeeded.
    if (ok && editable)
        RecalcAllChapters();
    return ok;
}

void RB50Sums::SaveToStore(MemTable &store)
{
    m_pos->checkBrowseMode();
    m_sums->checkBrowseMode();
    // The Scope gives the full PrimIndex walk over every sheet and restores cursor, filter and
    // index afterwards.
    Scope scope(*this);
    PostWithoutBeforePost(&store, false);
    ControlsDisabler quietStore(store);
    // The store is rewritten from scratch.
    store.emptyTable();
    // RB50 D sheets outside four-digit years were loaded with PAR4 "0"; it goes back as null.
    const bool blankD = isRb50() && !m_fourDigit;
    QVariantList chapter;
    auto copy = [&](MemTable &from, bool sumRow) {
        store.append();
        set(store, kStatus, sumRow ? QStringLiteral("1") : QStringLiteral("0"));
        for (const QString &f : {kKodn, QStringLiteral("KOD"), kSymbol, kDzial, kRozdzial, kPar, kUwagi}) {
            MemField src = from.findField(f);
            if (src.isValid())
                set(store, f, src.value());
        }
        // Sum rows of the other layout carry no PAR4.
        if (!sumRow || isRb50())
            set(store, kPar4, from.fieldByName(kPar4).value());
        if (blankD && text(from, kSymbol) == QLatin1String("D"))
            set(store, kPar4, QVariant());
        for (const QString &a : m_amounts)
            store.fieldByName(a).setValue(from.fieldByName(a).asMoney());
        // JESTU is set to U when the row has a non-blank note.
        if (!text(store, kUwagi).trimmed().isEmpty())
            set(store, QStringLiteral("JESTU"), QStringLiteral("U"));
        store.post();
    };
    try {
        for (m_pos->first(); !m_pos->eof(); m_pos->next()) {
            const QVariantList key = keyOf(*m_pos);
            // Each chapter's sum row, when it exists, is written just before the chapter's first
            // position. A sum row whose chapter has no positions is not written.
            if (key != chapter) {
                chapter = key;
                if (m_sums->locate(m_chapterKey, key))
                    copy(*m_sums, true);
            }
            copy(*m_pos, false);
        }
    } catch (...) {
        // A half-written store row is cancelled before rethrowing; rows already posted stay.
        if (store.isEditing())
            store.cancel();
        throw;
    }
}

// Finds a key group stored more than once for the report and describes the first one the query
// returns. Returns empty when there is none or no current store.
QString RB50Sums::FindStoredDuplicate(const QString &kind, int idSpraw)
{
    TdtmSprawZq *store = CurrentReportStore();
    if (!store)
        return {};
    const bool rb50 = kind == kRb50Kind;
    const QString keys = rb50 ? QStringLiteral("SYMBOL, KODN, STATUS, DZIAL, ROZDZIAL, PAR, PAR4")
                              : QStringLiteral("STATUS, DZIAL, ROZDZIAL, PAR, PAR4");
    const QString table = rb50 ? QStringLiteral("ZqRB50") : QStringLiteral("ZqRBZZ");
    SqlQuery q(store->reportDatabase(),
               QStringLiteral("SELECT %1 FROM %2 WHERE IDSPRAW = :IDSPRAW GROUP BY %1 HAVING COUNT(*) > 1")
                   .arg(keys, table));
    q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    q.exec();
    if (!q.next())
        return {};
    // RB50 selects SYMBOL and KODN first, so STATUS sits at column 2 instead of 0, with the
    // classification columns after it.
    const int o = rb50 ? 2 : 0;
    QString what = QStringLiteral("dział %1, rozdział %2, paragraf %3%4")
                       .arg(q.value(o + 1).toString(), q.value(o + 2).toString(), q.value(o + 3).toString(),
                            q.value(o + 4).toString());
    if (rb50)
        what = QStringLiteral("arkusz %1%2, ").arg(q.value(0).toString(), q.value(1).toString()) + what;
    // Any STATUS other than "0" marks the duplicate as a chapter sum row.
    if (q.value(o).toString() != QLatin1String("0"))
        what += QStringLiteral(" (wiersz sumy rozdziału)");
    return kStoredDuplicate.arg(what);
}

void RB50Sums::storeChapter(const QVariantList &key, qint64 control, const std::vector<Money> &sums)
{
    MemTable &s = *m_sums;
    // A missing sum row is created with the key fields, PAR "0", STATUS "1", zero amounts and an
    // empty PAR4.
    if (!s.locate(m_chapterKey, key)) {
        s.append();
        const QStringList fields = m_chapterKey.split(QLatin1Char(';'));
        // Key entries are written in m_chapterKey's field order, which keyOf follows.
        for (int i = 0; i < fields.size(); ++i)
            s.fieldByName(fields[i]).setValue(key[i]);
        s.fieldByName(kPar).setValue(QStringLiteral("0"));
        s.fieldByName(kStatus).setValue(QStringLiteral("1"));
        for (const QString &a : m_amounts)
            s.fieldByName(a).setValue(Money());
        s.fieldByName(kPar4).clear();
    } else {
        s.edit();
    }
    const QString number = ControlNumberText(control);
    // The control number and sums always go to the computed APAR and A columns.
    s.fieldByName(kApar).setValue(number);
    for (int i = 0; i < m_amounts.size(); ++i)
        s.fieldByName(QLatin1Char('A') + m_amounts[i]).setValue(sums[size_t(i)]);
    // With autoSum, the entered PAR and amounts are overwritten by the computed ones, as
    // CopyComputed does on demand.
    if (autoSum) {
        s.fieldByName(kPar).setValue(number);
        for (int i = 0; i < m_amounts.size(); ++i)
            s.fieldByName(m_amounts[i]).setValue(sums[size_t(i)]);
        s.fieldByName(kPar4).clear();
    }
    s.post();
}

void RB50Sums::RecalcAllChapters()
{
    // Returns when either table is closed or a walk is already running.
    if (!m_pos->isActive() || !m_sums->isActive() || m_summing)
        return;
    m_pos->checkBrowseMode();
    m_sums->checkBrowseMode();
    {
        // Only the filter and index are looked at to tell emptiness: the whole table counts.
        Scope scope(*this);
        if (m_pos->isEmpty())
            return;
        const std::vector<int> &amounts = m_fAmounts;
        const int dz = m_fDzial, rz = m_fRozdzial;
        QVariantList chapter;
        qint64 control = 0;
        std::vector<Money> sums(m_amounts.size());
        // Rows come in PrimIndex order, so a key change closes the previous chapter. Example for
        // the other layout: dział "600", rozdział "60016", positions 421 and 430 with PAR4 "0".
        // The control is 600 + 60016 + 4210 + 4300 = 69126, giving APAR "69126".
        for (m_pos->first(); !m_pos->eof(); m_pos->next()) {
            const QVariantList key = keyOf(*m_pos);
            if (key != chapter) {
                if (!chapter.isEmpty())
                    storeChapter(chapter, control, sums);
                chapter = key;
                control = CodeValue(m_pos->field(dz).asString()) + CodeValue(m_pos->field(rz).asString());
                std::fill(sums.begin(), sums.end(), Money());
            }
            control += rowValue();
            for (size_t i = 0; i < amounts.size(); ++i)
                sums[i] += m_pos->field(amounts[i]).asMoney();
        }
        // No key change follows the last chapter, so it is stored after the loop.
        if (!chapter.isEmpty())
            storeChapter(chapter, control, sums);
    }
}

bool RB50Sums::currentRowComplete()
{
    MemTable &t = *m_pos;
    // An empty table counts only while a new row is being edited.
    if (t.isEmpty() && !t.isEditing())
        return false;
    if (text(t, kDzial).isEmpty() || text(t, kRozdzial).isEmpty() || text(t, kPar).isEmpty())
        return false;
    // PAR4 is required except outside four-digit years on RB50 D sheets and, for the other layout,
    // on every row.
    const bool needDigit = isRb50() ? (text(t, kSymbol) != QLatin1String("D") || m_fourDigit) : m_fourDigit;
    return !needDigit || !text(t, kPar4).isEmpty();
}

void RB50Sums::RecalcChapter()
{
    if (!m_pos->isActive() || !m_sums->isActive() || m_summing || !currentRowComplete())
        return;
    m_pos->checkBrowseMode();
    // Recalculates the chapter of the current row.
    RecalcChapterOf(keyOf(*m_pos));
}

QVariantList RB50Sums::currentChapter()
{
    // RecalcChapterOf ignores the empty list returned here, since it needs at least dział and
    // rozdział.
    if (!m_pos->isActive() || (m_pos->isEmpty() && !m_pos->isEditing()))
        return {};
    return keyOf(*m_pos);
}

void RB50Sums::RecalcChapterOf(const QVariantList &key)
{
    // A key with an empty dział or rozdział belongs to an incomplete row and is left alone.
    if (!m_pos->isActive() || !m_sums->isActive() || m_summing || key.size() < 2 ||
        key[0].toString().isEmpty() || key[1].toString().isEmpty())
        return;
    m_pos->checkBrowseMode();
    m_sums->checkBrowseMode();
    // In PrimIndex order a chapter's rows follow each other in the shown sheet: no reordering.
    const bool light = m_pos->indexName() == kPrim &&
                       (!isRb50() || (m_pos->isFiltered() && key[2].toString() == m_symbol &&
                                      key[3].toString() == m_part));
    Scope scope(*this, light);
    // With no position under the key, the sum row stays as it is.
    if (!m_pos->locate(m_chapterKey, key))
        return;
    std::vector<Money> sums(m_amounts.size());
    qint64 control = CodeValue(key[0].toString()) + CodeValue(key[1].toString());
    // Walks forward from the located row while the key holds. The sums cover the chapter because
    // its rows lie together in PrimIndex order.
    while (!m_pos->eof() && keyOf(*m_pos) == key) {
        control += rowValue();
        for (size_t i = 0; i < m_fAmounts.size(); ++i)
            sums[i] += m_pos->field(m_fAmounts[i]).asMoney();
        m_pos->next();
    }
    storeChapter(key, control, sums);
}

void RB50Sums::CopyComputed()
{
    MemTable &s = *m_sums;
    // With no sum rows there is nothing to copy.
    if (s.isEmpty())
        return;
    // Copies the current sum row's computed control number and sums into its entered PAR and
    // amounts.
    s.edit();
    s.fieldByName(kPar).setValue(s.fieldByName(kApar).value());
    for (const QString &a : m_amounts)
        s.fieldByName(a).setValue(s.fieldByName(QLatin1Char('A') + a).asMoney());
    s.post();
}

} // namespace pellar
