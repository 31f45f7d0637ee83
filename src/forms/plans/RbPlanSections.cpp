/*
 * Builds one in-memory table per fixed-row sheet and, for each sheet with paragraphs, a detail
 * table placed before its fixed table; the order of m_tables is the order join writes rows back.
 * load reads the store once into memory and then places each row: detail rows by section code,
 * fixed rows by KOD and PAR, and control rows by KOD alone. It reports rows it could not place,
 * duplicate paragraphs it renamed and sheet C amounts it zeroed. computeTotals runs each formula
 * into a pending list, checks every range first and writes only when all checks pass. The table
 * hooks act only while m_handlers is on; load, join and computeTotals switch it off and restore it
 * through local Restore guards, even when an exception is thrown.
 */
#include "forms/plans/RbPlanSections.h"

#include "platform/base/Dialogs.h"

#include <QHash>

#include <array>
#include <cstdlib>
#include <optional>

namespace pellar {

namespace {

// Arguments: the column name (R1/R4/R5), then the row name built by rowName.
const QString kAmountOutOfRange =
    QStringLiteral("Kwota w kolumnie %1 wiersza %2 jest poza zakresem od -1 000 000 000 do 1 000 000 000.");
// Arguments: the row name, the column, then the sum formatted by Money::format.
const QString kTotalOutOfRange = QStringLiteral(
    "Suma w wierszu %1 (kolumna %2) wynosi %3 i jest poza zakresem od -1 000 000 000 do 1 000 000 000.\r\n"
    "Sumy nie zostały przeliczone.");
const QString kControlTooLong = QStringLiteral(
    "Liczba kontrolna wiersza %1 (%2) ma więcej niż 7 znaków.\r\nSumy nie zostały przeliczone.");

// The order is relied on everywhere: index 2 is R5, so the tests "i < 2 || hasR5" leave R5 out for
// a member without it.
const QStringList kAmounts{QStringLiteral("R1"), QStringLiteral("R4"), QStringLiteral("R5")};

// Gives "K 120" for a row with a paragraph and just "H" for a control row, whose PAR is empty in
// the member definitions.
QString rowName(const QString &kod, const QString &par)
{
    return par.isEmpty() ? kod : kod + QLatin1Char(' ') + par;
}

// The separator keeps pairs apart that plain concatenation would merge, such as ("A","12") and
// ("A1","2").
QString key(const QString &kod, const QString &par)
{
    return kod + QLatin1Char('|') + par;
}

QString str(MemTable &t, const char *field)
{
    return t.fieldByName(QString::fromLatin1(field)).asString();
}

// Restores a table's position and display after a walk, also on a failure.
struct Walk
{
    MemTable &t;
    // Taken at construction; it may be null or become invalid if the row is deleted during the
    // walk, so the destructor checks it before use.
    MemTable::Bookmark mark;
    // A position past the last row cannot be kept as a bookmark, so it is recorded separately and
    // restored by last() then next().
    bool atEnd;
    explicit Walk(MemTable &table) : t(table), mark(table.bookmark()), atEnd(table.eof())
    {
        t.disableControls();
    }
    ~Walk()
    {
        if (mark && t.bookmarkValid(mark))
            t.gotoBookmark(mark);
        // On an empty table no position is restored, since there is no last row to move to.
        if (atEnd && !t.isEmpty()) {
            t.last();
            t.next();
        }
        t.enableControls();
    }
};

} // namespace

// The member is held by reference, and the tables keep pointers to its sheets, so the member must
// outlive this object and its sheet list must not change.
RbPlanSections::RbPlanSections(const RbPlanMember &member, bool fourDigit)
    : m_member(member), m_fourDigit(fourDigit)
{
    buildTables();
}

RbPlanSections::~RbPlanSections() = default;

void RbPlanSections::buildTables()
{
    // Creates one table, attaches its hooks and appends to m_tables, m_tableSheets and
    // m_tableDetail at the same index; sheetOf and isDetail depend on these three lists staying
    // parallel.
    auto make = [this](const QString &name, const RbSheet &sheet, bool detail) {
        auto t = std::make_unique<MemTable>(name);
        t->addField(QStringLiteral("KOD"), FieldType::String, 1);
        // Seven characters everywhere: a repeated paragraph takes its "_n" suffix.
        t->addField(QStringLiteral("PAR"), FieldType::String, 7);
        // Captions are stored only for sheets without paragraph sections; the fixed table of a
        // section has no WYSZ field, and load checks hasField before writing one.
        if (!detail && !sheet.hasDetail())
            t->addField(QStringLiteral("WYSZ"), FieldType::String, 100);
        for (const QString &f : kAmounts)
            t->addField(f, FieldType::Money);
        t->addField(QStringLiteral("PAR4"), FieldType::String, 1);
        t->addField(QStringLiteral("UWAGI"), FieldType::Memo);
        MemTable *raw = t.get();
        const bool expenditure = sheet.expenditure;
        if (detail) {
            // Section A is keyed by PAR alone unless fourDigit is set; every other detail section
            // is always keyed by PAR and PAR4.
            const bool keyedByDigit = sheet.name != QLatin1String("A") || m_fourDigit;
            const QString keyFields = keyedByDigit ? QStringLiteral("PAR;PAR4") : QStringLiteral("PAR");
            // The unique index is what turns a repeated paragraph into a DuplicateKey error, which
            // the onPostError hook below handles.
            t->addIndex(QStringLiteral("PrimIndex"), keyFields, MemTable::Unique);
            // A new operator row starts with the section's code and zero amounts; R5 stays empty
            // for a member without R5.
            t->hooks().onNewRecord = [this, code = sheet.detailCode](MemTable &rows) {
                rows.fieldByName(QStringLiteral("KOD")).setValue(code);
                for (const QString &f : kAmounts) {
                    if (f != QLatin1String("R5") || m_member.hasR5)
                        rows.fieldByName(f).setValue(Money());
                }
            };
            // With duplicateMode 2 the hook renames PAR and asks for a retry; if the new name
            // collides as well, the hook runs again on it. For example "401" becomes "401_1", then
            // "401_2", until the key is unique or the name would exceed seven characters.
            t->hooks().onPostError = [this](MemTable &rows, const MemTableError &error) {
                if (error.kind() != MemTableError::Kind::DuplicateKey)
                    return MemTable::PostErrorAction::Fail;
                if (duplicateMode == 0)
                    return MemTable::PostErrorAction::Abort;
                if (duplicateMode == 1) {
                    showError(kParagraphRepeated, QStringLiteral("rbplan.duplicate"));
                    return MemTable::PostErrorAction::Abort;
                }
                const QString next = NextDuplicateName(str(rows, "PAR"));
                // No name fits in seven characters, so the post fails; load cancels that row and
                // reports it as dropped.
                if (next.isEmpty())
                    return MemTable::PostErrorAction::Fail;
                rows.fieldByName(QStringLiteral("PAR")).setValue(next);
                m_loadDuplicates = true;
                return MemTable::PostErrorAction::Retry;
            };
            // The veto applies only while the hooks are on and a mayDelete callback is set;
            // throwing OperationAborted stops the deletion.
            t->hooks().beforeDelete = [this](MemTable &) {
                if (m_handlers && mayDelete && !mayDelete())
                    throw OperationAborted();
            };
        } else {
            // The fixed rows are generated: no row is added or removed by the operator.
            t->hooks().beforeInsert = [this](MemTable &) {
                // The refusal depends on m_handlers, so load can still append the generated rows
                // while the hooks are switched off.
                if (m_handlers)
                    throw OperationAborted();
            };
            t->hooks().beforeDelete = [this](MemTable &) {
                if (m_handlers)
                    throw OperationAborted();
            };
        }
        t->hooks().beforePost = [this, raw, detail, expenditure](MemTable &rows) {
            if (!m_handlers)
                return;
            // The paragraph check runs before the isEditing test, so a detail row is checked
            // whether or not the post comes from an edit.
            if (detail && checkParagraph)
                checkParagraph(rows, expenditure);
            if (!rows.isEditing())
                return;
            for (const QString &f : kAmounts) {
                const Money v = rows.fieldByName(f).asMoney();
                // The bound is in grosze, so an amount of 1 000 000 000,01 zł (100000000001
                // grosze) is refused, while exactly ±1 000 000 000 zł passes.
                if (std::llabs(v.grosze()) > kPlanAmountBound) {
                    showError(kAmountOutOfRange.arg(f, rowName(str(rows, "KOD"), str(rows, "PAR"))),
                              QStringLiteral("rbplan.range"));
                    throw OperationAborted();
                }
            }
            Q_UNUSED(raw);
        };
        // Only operator changes reach onChanged, because load, join and computeTotals post with
        // the hooks off.
        t->hooks().afterPost = [this](MemTable &rows) {
            if (m_handlers && onChanged)
                onChanged(rows);
        };
        t->hooks().afterDelete = [this](MemTable &rows) {
            if (m_handlers && onChanged)
                onChanged(rows);
        };
        t->open();
        // Without the index the detail rows keep the order in which they were loaded or entered.
        if (detail && sheet.sortedDetail)
            t->setIndexName(QStringLiteral("PrimIndex"));
        m_tableSheets << &sheet;
        m_tableDetail << detail;
        m_tables.push_back(std::move(t));
    };
    // A section's detail table is created before its fixed table, giving TblA, TblA1, TblB, TblB1
    // and so on, which is the saving order used by join.
    for (const RbSheet &s : m_member.sheets) {
        if (s.hasDetail()) {
            make(s.detailTableName(), s, true);
            make(s.fixedTableName(), s, false);
        } else {
            make(s.fixedTableName(), s, false);
        }
    }
}

// Linear search by table name; nullptr when no table has that name.
MemTable *RbPlanSections::table(const QString &name) const
{
    for (const auto &t : m_tables) {
        if (t->name() == name)
            return t.get();
    }
    return nullptr;
}

QList<MemTable *> RbPlanSections::tables() const
{
    QList<MemTable *> out;
    for (const auto &t : m_tables)
        out << t.get();
    return out;
}

const RbSheet *RbPlanSections::sheetOf(const MemTable *table) const
{
    for (size_t i = 0; i < m_tables.size(); ++i) {
        if (m_tables[i].get() == table)
            return m_tableSheets.at(int(i));
    }
    return nullptr;
}

bool RbPlanSections::isDetail(const MemTable *table) const
{
    for (size_t i = 0; i < m_tables.size(); ++i) {
        if (m_tables[i].get() == table)
            return m_tableDetail.at(int(i));
    }
    return false;
}

// Surrounding spaces are ignored, so " 12 " gives 12, while "12a" and "" give 0.
qint64 RbPlanSections::WholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Example: VAL1 "5", DZIAL "600", ROZDZIAL "60014" and one row with PAR "401" and PAR4 "0" give 5
// + 600 + 60014 + 4010 = 64629. A suffixed "401_1" with "0" reads "401_10", which is not a whole
// number and so adds 0.
qint64 RbPlanSections::ControlNumber(const RbPlanEntry &entry, MemTable &detail)
{
    qint64 n = WholeNumber(entry.VAL1) + WholeNumber(entry.DZIAL) + WholeNumber(entry.ROZDZIAL);
    // Walk puts the detail table's cursor back where it was, since this loop moves it.
    Walk walk(detail);
    const MemField par = detail.fieldByName(QStringLiteral("PAR"));
    const MemField par4 = detail.fieldByName(QStringLiteral("PAR4"));
    for (detail.first(); !detail.eof(); detail.next())
        n += WholeNumber(par.asString() + par4.asString());
    return n;
}

// Keeps the first three characters and counts up the number after the underscore: "401_9" becomes
// "401_10", while "401_999" would become "401_1000" (8 characters), so the result is empty.
QString RbPlanSections::NextDuplicateName(const QString &par)
{
    QString next;
    if (par.size() <= 3)
        next = par + QStringLiteral("_1");
    else
        next = par.left(3) + QLatin1Char('_') + QString::number(WholeNumber(par.mid(4)) + 1);
    return next.size() > 7 ? QString() : next;
}

RbPlanSections::LoadResult RbPlanSections::load(MemTable &store, const QString &okres, bool editable)
{
    LoadResult result;
    const bool handlersBefore = m_handlers;
    const int modeBefore = duplicateMode;
    const bool storeReadOnly = store.isReadOnly();
    // With the hooks off and duplicateMode 2, loaded rows skip the checks and repeated paragraphs
    // are renamed instead of refused; Restore puts both settings back on every exit.
    m_handlers = false;
    duplicateMode = 2;
    m_loadDuplicates = false;
    struct Restore
    {
        RbPlanSections *s;
        MemTable &store;
        bool handlers, readOnly;
        int mode;
        ~Restore()
        {
            s->m_handlers = handlers;
            s->duplicateMode = mode;
            store.setReadOnly(readOnly);
        }
    } restore{this, store, handlersBefore, storeReadOnly, modeBefore};
    store.setReadOnly(false);

    struct StoreRow
    {
        QString kod, par, par4, uwagi;
        std::array<std::optional<Money>, 3> amounts;
        bool used = false;
    };
    // The store is read once into memory so that each row can be matched to a fixed row and marked
    // used; rows still unused at the end are the ones reported as dropped.
    std::vector<StoreRow> rows;
    {
        Walk walk(store);
        rows.reserve(size_t(store.recordCount()));
        const MemField kod = store.fieldByName(QStringLiteral("KOD"));
        const MemField par = store.fieldByName(QStringLiteral("PAR"));
        const MemField par4 = store.fieldByName(QStringLiteral("PAR4"));
        // findField is used because UWAGI and the amount columns may be missing from the store; a
        // missing or null amount stays unset, and the form row keeps its own default.
        const MemField uwagi = store.findField(QStringLiteral("UWAGI"));
        std::array<MemField, 3> amounts;
        for (int i = 0; i < 3; ++i)
            amounts[size_t(i)] = store.findField(kAmounts.at(i));
        for (store.first(); !store.eof(); store.next()) {
            StoreRow r;
            r.kod = kod.asString();
            r.par = par.asString();
            r.par4 = par4.asString();
            if (uwagi.isValid())
                r.uwagi = uwagi.asString();
            for (int i = 0; i < 3; ++i) {
                if (amounts[size_t(i)].isValid() && !amounts[size_t(i)].isNull())
                    r.amounts[size_t(i)] = amounts[size_t(i)].asMoney();
            }
            rows.push_back(std::move(r));
        }
    }
    // Returns the first store row with this KOD and, when given, this PAR; a control row is
    // matched by KOD alone because its PAR holds the control number. A second store row for the
    // same fixed row stays unused.
    auto firstOf = [&rows](const QString &kod, const QString *par) -> StoreRow * {
        for (StoreRow &r : rows) {
            if (r.kod == kod && (!par || r.par == *par))
                return &r;
        }
        return nullptr;
    };

    for (size_t ti = 0; ti < m_tables.size(); ++ti) {
        MemTable &t = *m_tables[ti];
        const RbSheet &sheet = *m_tableSheets.at(int(ti));
        const bool readOnly = t.isReadOnly();
        t.setReadOnly(false);
        t.disableControls();
        // Rows from an earlier load are removed before refilling.
        t.emptyTable();
        if (m_tableDetail.at(int(ti))) {
            MemField kod = t.fieldByName(QStringLiteral("KOD"));
            MemField par = t.fieldByName(QStringLiteral("PAR"));
            MemField par4 = t.fieldByName(QStringLiteral("PAR4"));
            MemField uwagi = t.fieldByName(QStringLiteral("UWAGI"));
            std::array<MemField, 3> amounts;
            for (int i = 0; i < 3; ++i)
                amounts[size_t(i)] = t.fieldByName(kAmounts.at(i));
            for (StoreRow &r : rows) {
                if (r.kod != sheet.detailCode)
                    continue;
                t.append();
                kod.setValue(r.kod);
                par.setValue(r.par);
                par4.setValue(r.par4);
                for (int i = 0; i < 3; ++i) {
                    // R5 is not copied for a member without R5; such values are listed separately
                    // at the end.
                    if (r.amounts[size_t(i)] && (i < 2 || m_member.hasR5))
                        amounts[size_t(i)].setValue(*r.amounts[size_t(i)]);
                }
                if (!r.uwagi.isEmpty())
                    uwagi.setValue(r.uwagi);
                // A row that cannot be posted is cancelled and left unused, so it appears in
                // result.dropped.
                try {
                    t.post();
                    r.used = true;
                } catch (const std::exception &) {
                    // A paragraph repeated beyond what seven characters can number.
                    if (t.isEditing())
                        t.cancel();
                }
            }
        } else {
            // Zeroing needs all three conditions: the sheet is marked for it, the period is not
            // "4" and the version may be edited. Otherwise the stored amounts are loaded.
            const bool zero = sheet.zeroedOutsideQ4 && okres != QLatin1String("4") && editable;
            for (const RbFixedRow &def : sheet.rows) {
                t.append();
                t.fieldByName(QStringLiteral("KOD")).setValue(def.kod);
                // A control row starts with "0" and takes the stored PAR below when a matching row
                // exists.
                t.fieldByName(QStringLiteral("PAR"))
                    .setValue(def.isControl() ? QStringLiteral("0") : def.par);
                if (t.hasField(QStringLiteral("WYSZ")))
                    t.fieldByName(QStringLiteral("WYSZ")).setValue(def.caption);
                for (int i = 0; i < 3; ++i) {
                    if (i < 2 || m_member.hasR5)
                        t.fieldByName(kAmounts.at(i)).setValue(Money());
                }
                StoreRow *found = def.isControl() ? firstOf(def.kod, nullptr) : firstOf(def.kod, &def.par);
                if (found) {
                    found->used = true;
                    // When zeroing, the stored amounts and UWAGI are not copied; the row is still
                    // marked used, and sheetZeroed records whether any stored amount was non-zero.
                    if (zero) {
                        for (const auto &v : found->amounts) {
                            if (v && !v->isZero())
                                result.sheetZeroed = true;
                        }
                    } else {
                        for (int i = 0; i < 3; ++i) {
                            if (found->amounts[size_t(i)] && (i < 2 || m_member.hasR5))
                                t.fieldByName(kAmounts.at(i)).setValue(*found->amounts[size_t(i)]);
                        }
                        t.fieldByName(QStringLiteral("UWAGI")).setValue(found->uwagi);
                    }
                    if (def.isControl())
                        t.fieldByName(QStringLiteral("PAR")).setValue(found->par);
                }
                t.post();
            }
        }
        // Each table is left on its first row with its earlier read-only state.
        t.first();
        t.enableControls();
        t.setReadOnly(readOnly);
    }
    for (const StoreRow &r : rows) {
        if (r.used)
            continue;
        QString name = rowName(r.kod, r.par);
        if (!r.par4.isEmpty())
            name += QLatin1Char('/') + r.par4;
        // Names look like "K 120" or "K 120/3" with PAR4; a row with blank KOD and PAR is shown as
        // "(pusty kod)".
        result.dropped << (name.trimmed().isEmpty() ? QStringLiteral("(pusty kod)") : name);
    }
    // R5 of Rb-32 has no column on the form.
    if (!m_member.hasR5) {
        for (const StoreRow &r : rows) {
            if (r.amounts[2] && !r.amounts[2]->isZero())
                result.dropped << rowName(r.kod, r.par) + QStringLiteral(" (R5)");
        }
    }
    // Set by the onPostError hook whenever a paragraph was renamed during this load.
    result.duplicates = m_loadDuplicates;
    return result;
}

void RbPlanSections::join(MemTable &store)
{
    const bool handlersBefore = m_handlers;
    const bool readOnly = store.isReadOnly();
    m_handlers = false;
    struct Restore
    {
        RbPlanSections *s;
        MemTable &store;
        bool handlers, readOnly;
        ~Restore()
        {
            s->m_handlers = handlers;
            store.enableControls();
            store.setReadOnly(readOnly);
        }
    } restore{this, store, handlersBefore, readOnly};
    store.setReadOnly(false);
    store.disableControls();
    // An open edit on the store is cancelled, not posted, before the table is emptied.
    if (store.isEditing())
        store.cancel();
    store.emptyTable();
    // R5 is written only when the member has R5 and the store also has the column.
    const bool hasR5 = m_member.hasR5 && store.hasField(QStringLiteral("R5"));
    for (const auto &tp : m_tables) {
        MemTable &t = *tp;
        Walk walk(t);
        for (t.first(); !t.eof(); t.next()) {
            store.append();
            store.fieldByName(QStringLiteral("KOD")).setValue(t.fieldByName(QStringLiteral("KOD")).value());
            store.fieldByName(QStringLiteral("PAR")).setValue(t.fieldByName(QStringLiteral("PAR")).value());
            store.fieldByName(QStringLiteral("PAR4")).setValue(t.fieldByName(QStringLiteral("PAR4")).value());
            // An empty amount counts and is saved as 0.
            store.fieldByName(QStringLiteral("R1")).setValue(t.fieldByName(QStringLiteral("R1")).asMoney());
            store.fieldByName(QStringLiteral("R4")).setValue(t.fieldByName(QStringLiteral("R4")).asMoney());
            if (hasR5)
                store.fieldByName(QStringLiteral("R5"))
                    .setValue(t.fieldByName(QStringLiteral("R5")).asMoney());
            if (store.hasField(QStringLiteral("UWAGI")))
                store.fieldByName(QStringLiteral("UWAGI"))
                    .setValue(t.fieldByName(QStringLiteral("UWAGI")).value());
            store.post();
        }
    }
}

// A linear scan that leaves the cursor on the match, or at the end when there is none. An empty
// PAR matches the first row with the KOD; callers wrap the call in Walk to restore the position.
bool RbPlanSections::locateFixed(MemTable &t, const QString &kod, const QString &par) const
{
    for (t.first(); !t.eof(); t.next()) {
        if (str(t, "KOD") == kod && (par.isEmpty() || str(t, "PAR") == par))
            return true;
    }
    return false;
}

// Looks in the member's definitions, not in table contents, and returns the fixed table of the
// first sheet that defines the KOD. A control row matches whatever PAR is asked for, because its
// PAR is the control number.
MemTable *RbPlanSections::fixedTableOf(const QString &kod, const QString &par) const
{
    for (const RbSheet &s : m_member.sheets) {
        for (const RbFixedRow &r : s.rows) {
            if (r.kod == kod && (par.isEmpty() || r.isControl() || r.par == par))
                return table(s.fixedTableName());
        }
    }
    return nullptr;
}

Money RbPlanSections::amount(const QString &kod, const QString &par, const QString &field) const
{
    MemTable *t = fixedTableOf(kod, par);
    if (!t)
        return {};
    Walk walk(*t);
    // The value is read while Walk is still alive, so the cursor is restored only after the read.
    return locateFixed(*t, kod, par) ? t->fieldByName(field).asMoney() : Money();
}

QString RbPlanSections::controlText(const QString &kod) const
{
    MemTable *t = fixedTableOf(kod, {});
    if (!t)
        return {};
    Walk walk(*t);
    return locateFixed(*t, kod, {}) ? str(*t, "PAR") : QString();
}

// Grows the group until it stops changing. Each pass adds the other sheet of any formula that
// reads a fixed row of a sheet outside the formula's own sheet. For example, if C's formulas read
// B and B's read A, starting from "A" gives A, B, C. The result follows the member's sheet order.
QStringList RbPlanSections::totalsGroup(const QString &sheet) const
{
    // A formula that reads the rows of another sheet ties both sheets into one step.
    QStringList group{sheet};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const RbFormula &f : m_member.formulas) {
            for (const RbTerm &term : f.terms) {
                if (term.kod.isEmpty())
                    continue;
                const MemTable *source = fixedTableOf(term.kod, term.par);
                const RbSheet *from = source ? sheetOf(source) : nullptr;
                if (!from || from->name == f.sheet)
                    continue;
                const bool hasF = group.contains(f.sheet), hasFrom = group.contains(from->name);
                if (hasF != hasFrom) {
                    group << (hasF ? from->name : f.sheet);
                    grew = true;
                }
            }
        }
    }
    QStringList ordered;
    for (const RbSheet &s : m_member.sheets) {
        if (group.contains(s.name))
            ordered << s.name;
    }
    return ordered;
}

bool RbPlanSections::computeTotals(const RbPlanEntry &entry, const QString &okres, const QStringList &sheets,
                                   QString *error)
{
    // Rb-32 has no R5 column, so only R1 and R4 are summed and written.
    const int columns = m_member.hasR5 ? 3 : 2;
    using Sums = std::array<Money, 3>;
    struct Pending
    {
        RbFormula formula;
        Sums sums;
        qint64 control = 0;
    };
    // Sums already computed in this run, keyed by KOD and PAR; a later formula reads these instead
    // of the table value, which is not written yet, so the member's formula order matters.
    QHash<QString, Sums> computed;
    QList<Pending> pending;
    const bool handlersBefore = m_handlers;
    m_handlers = false;
    struct Restore
    {
        RbPlanSections *s;
        bool handlers;
        ~Restore() { s->m_handlers = handlers; }
    } restore{this, handlersBefore};

    // Open edits are posted first so the sums see them; the hooks are off, so no range or
    // paragraph check runs on them.
    for (MemTable *t : tables()) {
        if (t->isEditing())
            t->post();
    }
    for (const RbFormula &f : m_member.formulas) {
        if (!sheets.contains(f.sheet) || (f.q4Only && okres != QLatin1String("4")))
            continue;
        MemTable *target = fixedTableOf(f.kod, f.par);
        if (!target)
            continue;
        {
            Walk walk(*target);
            // The Walk only checks that the row exists; the write happens in the second loop.
            if (!locateFixed(*target, f.kod, f.par))
                continue; // a row that is not there is not written
        }
        Sums sums{};
        for (const RbTerm &term : f.terms) {
            // An empty KOD stands for the sum of the detail rows of the formula's own sheet, with
            // the term's sign applied to that sum.
            if (term.kod.isEmpty()) {
                const RbSheet *sheet = m_member.sheet(f.sheet);
                MemTable *detail = sheet ? table(sheet->detailTableName()) : nullptr;
                if (!detail || !sheet->hasDetail())
                    continue;
                Walk walk(*detail);
                std::array<MemField, 3> fields;
                for (int c = 0; c < columns; ++c)
                    fields[size_t(c)] = detail->fieldByName(kAmounts.at(c));
                std::array<Money, 3> part{};
                for (detail->first(); !detail->eof(); detail->next()) {
                    for (int c = 0; c < columns; ++c)
                        part[size_t(c)] += fields[size_t(c)].asMoney();
                }
                for (int c = 0; c < columns; ++c)
                    sums[size_t(c)] += part[size_t(c)] * term.sign;
                continue;
            }
            const auto it = computed.constFind(key(term.kod, term.par));
            for (int c = 0; c < columns; ++c) {
                const Money v =
                    it != computed.cend() ? (*it)[size_t(c)] : amount(term.kod, term.par, kAmounts.at(c));
                sums[size_t(c)] += v * term.sign;
            }
        }
        for (int c = 0; c < columns; ++c) {
            // Any column of any formula out of range stops the whole run before anything is
            // written, so the tables keep their old totals.
            if (std::llabs(sums[size_t(c)].grosze()) > kPlanAmountBound) {
                if (error)
                    *error =
                        kTotalOutOfRange.arg(rowName(f.kod, f.par), kAmounts.at(c), sums[size_t(c)].format());
                return false;
            }
        }
        Pending p{f, sums, 0};
        if (f.control) {
            const RbSheet *sheet = m_member.sheet(f.sheet);
            MemTable *detail = sheet ? table(sheet->detailTableName()) : nullptr;
            p.control = detail ? ControlNumber(entry, *detail) : 0;
            // A negative number's minus sign counts toward the length, so 12345678 (8 characters)
            // is refused, and so is -1234567.
            if (QString::number(p.control).size() > 7) {
                if (error)
                    *error = kControlTooLong.arg(f.kod, QString::number(p.control));
                return false;
            }
        }
        // A later formula with the same target replaces this entry for the formulas after it.
        computed.insert(key(f.kod, f.par), sums);
        pending << p;
    }
    // The second pass writes every pending total; each target is made writable only for the post,
    // and a control row also gets its number in PAR.
    for (const Pending &p : pending) {
        MemTable *target = fixedTableOf(p.formula.kod, p.formula.par);
        Walk walk(*target);
        if (!locateFixed(*target, p.formula.kod, p.formula.par))
            continue;
        const bool readOnly = target->isReadOnly();
        target->setReadOnly(false);
        target->edit();
        if (p.formula.control)
            target->fieldByName(QStringLiteral("PAR")).setValue(QString::number(p.control));
        for (int c = 0; c < columns; ++c)
            target->fieldByName(kAmounts.at(c)).setValue(p.sums[size_t(c)]);
        target->post();
        target->setReadOnly(readOnly);
    }
    return true;
}

} // namespace pellar
