/*
 * Keeps in-memory copies of the division, chapter and income and expenditure paragraph
 * dictionaries, their side tables and the operators' paragraph groups, and writes the operator's
 * edits back one row at a time. A chapter or paragraph is started with Append or Edit; Post checks
 * it, writes it in its own transaction and then reads the table anew, while Cancel drops the edit
 * and, after a refused write, also reads anew. Edit has to come before Post for a changed row,
 * because the key and values it keeps decide both the update and which stored row the overlap
 * check leaves out. The group wizard gathers members in m_memParRows and mirrors them into MemPar
 * and MemParAll, and SaveGroupParagraphs writes only the members added or removed. A write another
 * workstation got to first is refused with a message, and nothing of it is stored.
 */
#include "registry/dmKlasyFb.h"

#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/RowClaim.h"
#include "platform/data/RowLock.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"

#include <QRegularExpression>

#include <utility>

namespace pellar {

namespace {

// checkRow shows one of these when a trimmed code holds anything but digits: the chapter text for
// chapters and the paragraph text otherwise.
const QString kChapterDigits = QStringLiteral("Identyfikator rozdziału może składać się wyłącznie z cyfr!");
const QString kParagraphDigits = QStringLiteral("Identyfikator paragrafu może składać się wyłącznie z cyfr!");
// DeleteCurrent asks one of these before a chapter or paragraph row is deleted.
const QString kAskDeleteChapter = QStringLiteral("Za chwilę rozdział zostanie usunięty. Czy kontynuować ?");
const QString kAskDeleteParagraph = QStringLiteral("Za chwilę paragraf zostanie usunięty. Czy kontynuować ?");

// The open end: a row without DKON is valid to this day when rows are compared.
const QDate kOpenEnd(2080, 12, 31);
// A row without DPOCZ is compared as valid from this day. Together with kOpenEnd, this makes any
// two rows with no dates at all overlap.
const QDate kOpenStart(1900, 1, 1);
// This is the highest HIST that writeRow tries for a new row. A key violation at this number is
// passed on, and Post then reports the history as used up.
constexpr int kLastHistory = 20;

// This array runs parallel to kFlagLetters: the flag field at index i stands for the letter at
// index i in GPW, so IsG pairs with G and IsS with S. The loops over both arrays rely on their six
// entries.
const char *const kFlagFields[] = {"IsG", "IsP", "IsW", "IsZ", "IsM", "IsS"};
const char kFlagLetters[] = {'G', 'P', 'W', 'Z', 'M', 'S'};

// Holds what the editor needs of a dictionary table: its name, the column with the code that is
// checked and compared, and whether it is the chapters. The chapter flag selects the 5-digit
// width, the division check and the chapter messages.
struct TableInfo
{
    QString table;     // database table
    QString codeField; // ROZDZIAL or PAR
    bool chapter;
};

// Maps a KlasTable to its stored table. Every value other than Chapters and Income falls to the
// expenditure paragraphs, as in table().
TableInfo info(KlasTable t)
{
    switch (t) {
    case KlasTable::Chapters:
        return {QStringLiteral("S_ROZDZ"), QStringLiteral("ROZDZIAL"), true};
    case KlasTable::Income:
        return {QStringLiteral("S_PARD"), QStringLiteral("PAR"), false};
    default:
        return {QStringLiteral("S_PARW"), QStringLiteral("PAR"), false};
    }
}

// The key columns of a dictionary row (a chapter's code is unique only within its division).
QStringList keyColumns(KlasTable t)
{
    if (t == KlasTable::Chapters)
        return {QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("HIST")};
    return {QStringLiteral("PAR"), QStringLiteral("HIST")};
}

// Turns empty text into a null value, so empty text is written as NULL. Non-empty text and every
// value that is not a string pass unchanged.
QVariant storedValue(QVariant v)
{
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return {};
    return v;
}

// The current row of a dictionary as the window shows it, split into its key and the rest: what
// every write of the editor (chapters, paragraphs, groups) claims to be still stored.
ReadRow rowAsShown(MemTable &t, const QString &table, const QStringList &keys)
{
    ReadRow row;
    row.table = table;
    // Calculated fields are skipped, so they are neither keys nor values that the write claims.
    for (int i = 0; i < t.fieldCount(); ++i) {
        const FieldDef &d = t.fieldDef(i);
        if (d.calculated)
            continue;
        const QVariant v = t.field(i).value();
        // Key names match without regard to case. Every other field goes to read, the values the
        // write expects to be still stored.
        if (keys.contains(d.name, Qt::CaseInsensitive))
            row.keys.append({d.name, v});
        else
            row.read.append({d.name, v});
    }
    return row;
}

// The key of an S_GRPPAR row, used for rowAsShown on the groups table.
const QStringList kGroupKey{QStringLiteral("ID_GrpPar")};

// The engine's refusal of a second row with the same code and history number.
bool isKeyViolation(const DatabaseError &e)
{
    // The decision rests on the driver's text alone, matched without regard to case. A text
    // matching none of the three phrases counts as another error and is passed on.
    const QString t = e.driverText();
    return t.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive) ||
           t.contains(QLatin1String("violation of PRIMARY"), Qt::CaseInsensitive);
}

// Builds an error Message from the text, the id and an optional title, and shows it through
// dialogs().
void popError(const QString &text, const QString &id, const QString &title = {})
{
    Message m;
    m.id = id;
    m.kind = MessageKind::Error;
    m.title = title;
    m.text = text;
    dialogs().show(m);
}

// Runs a write of the editor. A row another workstation changed or deleted since the window read
// it, or is writing now, is said, and nothing of the write is stored.
template <class Run> bool refusalSaid(Run &&run)
{
    // Only the two refusals are caught. Any other exception, DatabaseError and OverlapFound among
    // them, leaves through the caller, which handles it.
    try {
        run();
        return true;
    } catch (const ConcurrentChangeError &e) {
        popError(e.operatorMessage(), QStringLiteral("klas.concurrentChange"));
        return false;
    } catch (const RowLockedError &e) {
        // Another workstation is writing the same rows: a wait, not a change; the window stays.
        popError(e.operatorMessage(), QStringLiteral("klas.rowLocked"));
        return false;
    }
}

// One write of the editor in its own transaction.
template <class Write> bool writeClaimed(Write &&write)
{
    // The commit is reached only when write returns. Anything write throws skips the commit, and
    // refusalSaid then reports the two refusals.
    return refusalSaid([&] {
        const QSqlDatabase db = mainDatabase();
        Transaction tx(db);
        write(db);
        tx.commit();
    });
}

// Inside a write's transaction: a stored row of the code is valid in the same days.
struct OverlapFound
{
};

// Reads the query column named after the field, by the field's type. A column the query lacks or
// holds as null gives a null value. Every type other than Integer and Date, including Memo and
// Boolean, is read as a string.
QVariant valueOf(const SqlQuery &q, const FieldDef &d)
{
    if (!q.hasField(d.name) || q.isNull(d.name))
        return {};
    switch (d.type) {
    case FieldType::Integer:
        return q.integer(d.name);
    case FieldType::Date:
        return q.date(d.name);
    default:
        return q.string(d.name);
    }
}

// Reads every row of the query into the table (its fields by name), read-write for the editor.
void load(MemTable &t, SqlQuery &q)
{
    // The table is emptied first, so a query with no rows leaves it empty. Each row is appended
    // and posted with only the fields the query has; the other fields stay as append leaves them.
    // The cursor ends on the first row.
    ControlsDisabler quiet(t);
    t.emptyTable();
    q.exec();
    while (q.next()) {
        t.append();
        for (int i = 0; i < t.fieldCount(); ++i) {
            const FieldDef &d = t.fieldDef(i);
            if (q.hasField(d.name))
                t.field(i).setValue(valueOf(q, d));
        }
        t.post();
    }
    t.first();
}

// Defines the fields shared by income and expenditure paragraphs; only expenditure gets GRUPA,
// placed after HIST. ID_GrpPar holds the operator's group, and a null there means the paragraph is
// in no group.
void defineParagraph(MemTable &t, bool expenditure)
{
    t.addField(QStringLiteral("PAR"), FieldType::String, 3)
        .addField(QStringLiteral("HIST"), FieldType::Integer);
    if (expenditure)
        t.addField(QStringLiteral("GRUPA"), FieldType::String, 1);
    t.addField(QStringLiteral("NAZWA"), FieldType::String, 252)
        .addField(QStringLiteral("GPW"), FieldType::String, 16)
        .addField(QStringLiteral("ZAWSZEGPW"), FieldType::String, 16)
        .addField(QStringLiteral("DPOCZ"), FieldType::Date)
        .addField(QStringLiteral("DKON"), FieldType::Date)
        .addField(QStringLiteral("UWAGI"), FieldType::Memo)
        .addField(QStringLiteral("ID_GrpPar"), FieldType::Integer);
}

} // namespace

// Defines the fields of every table, opens the tables, reads the dictionaries and groups, then
// sets the scroll hooks. The hooks come last, so the loads here cannot fire them, and the flags
// are loaded by hand at the end.
TdtmKlasyFb::TdtmKlasyFb(QObject *parent)
    : QObject(parent), m_divisions(QStringLiteral("TblDzialy")), m_chapters(QStringLiteral("TblRozdz")),
      m_income(QStringLiteral("TblParD")), m_expenditure(QStringLiteral("TblParW")),
      m_expenditureGroups(QStringLiteral("TblGpParw")), m_fourthW(QStringLiteral("TblParW4")),
      m_fourthD(QStringLiteral("TblParD4")), m_groups(QStringLiteral("TblGrpPar")),
      m_flagsD(QStringLiteral("TblParDR")), m_flagsW(QStringLiteral("TblParWR")),
      m_memPar(QStringLiteral("MemPar")), m_memParAll(QStringLiteral("MemParAll"))
{
    m_divisions.addField(QStringLiteral("DZIAL"), FieldType::String, 3)
        .addField(QStringLiteral("HISTORIA"), FieldType::Integer)
        .addField(QStringLiteral("NAZWA"), FieldType::String, 252)
        .addField(QStringLiteral("SYMBPKD"), FieldType::String, 40)
        .addField(QStringLiteral("DPOCZ"), FieldType::Date)
        .addField(QStringLiteral("DKON"), FieldType::Date)
        .addField(QStringLiteral("UWAGI"), FieldType::Memo);
    m_chapters.addField(QStringLiteral("DZIAL"), FieldType::String, 3)
        .addField(QStringLiteral("ROZDZIAL"), FieldType::String, 5)
        .addField(QStringLiteral("HIST"), FieldType::Integer)
        .addField(QStringLiteral("NAZWA"), FieldType::String, 252)
        .addField(QStringLiteral("DPOCZ"), FieldType::Date)
        .addField(QStringLiteral("DKON"), FieldType::Date)
        .addField(QStringLiteral("UWAGI"), FieldType::Memo);
    defineParagraph(m_income, false);
    defineParagraph(m_expenditure, true);
    m_expenditureGroups.addField(QStringLiteral("GRUPA"), FieldType::String, 1)
        .addField(QStringLiteral("NAZWA"), FieldType::String, 252);
    // m_fourthW and m_fourthD share one layout. They are read below from S_PARW4 and S_PARD4,
    // ordered by PAR4.
    for (MemTable *t : {&m_fourthW, &m_fourthD})
        t->addField(QStringLiteral("PAR4"), FieldType::String, 1)
            .addField(QStringLiteral("NAZWA"), FieldType::String, 252)
            .addField(QStringLiteral("UWAGI"), FieldType::Memo);
    m_groups.addField(QStringLiteral("ID_GrpPar"), FieldType::Integer)
        .addField(QStringLiteral("NAZWA"), FieldType::String, 80)
        .addField(QStringLiteral("TYP"), FieldType::String, 1)
        .addField(QStringLiteral("PARENT"), FieldType::Integer)
        .addField(QStringLiteral("UWAGI"), FieldType::Memo);
    // Each flag table gets one Boolean field per entry of kFlagFields.
    for (MemTable *t : {&m_flagsD, &m_flagsW})
        for (const char *f : kFlagFields)
            t->addField(QLatin1String(f), FieldType::Boolean);
    // MemPar lists the current group's members in the wizard. bDel marks a member removed there,
    // and the filter set below hides such rows.
    m_memPar.addField(QStringLiteral("PAR"), FieldType::String, 3)
        .addField(QStringLiteral("HIST"), FieldType::Integer)
        .addField(QStringLiteral("NAZWA"), FieldType::String, 252)
        .addField(QStringLiteral("ID_GrpPar"), FieldType::Integer)
        .addField(QStringLiteral("bDel"), FieldType::Boolean);
    // MemParAll holds the whole paragraph dictionary of the group's type, read by
    // LoadAllParagraphs, so it needs every paragraph field.
    defineParagraph(m_memParAll, true);

    for (MemTable *t : {&m_divisions, &m_chapters, &m_income, &m_expenditure, &m_expenditureGroups,
                        &m_fourthW, &m_fourthD, &m_groups, &m_flagsD, &m_flagsW, &m_memPar, &m_memParAll})
        t->open();
    // Each flag table holds one row, the ticks of the current paragraph. LoadFlags and Append edit
    // that row in place, so it must exist before either runs.
    for (MemTable *t : {&m_flagsD, &m_flagsW}) {
        t->append();
        for (const char *f : kFlagFields)
            t->fieldByName(QLatin1String(f)).setValue(false);
        t->post();
    }
    m_memPar.setFilter([](MemTable &t) { return !t.fieldByName(QStringLiteral("bDel")).asBoolean(); });

    // loadDivisions also reads the chapters of the first division, because the division hook is
    // not set yet.
    loadDivisions();
    loadParagraphs(m_income, QStringLiteral("S_PARD"));
    loadParagraphs(m_expenditure, QStringLiteral("S_PARW"));
    {
        SqlQuery q(mainDatabase(), QStringLiteral("SELECT GRUPA, NAZWA FROM S_GPARW ORDER BY GRUPA"));
        load(m_expenditureGroups, q);
    }
    for (auto [t, name] : {std::pair{&m_fourthW, "S_PARW4"}, std::pair{&m_fourthD, "S_PARD4"}}) {
        SqlQuery q(
            mainDatabase(),
            QStringLiteral("SELECT PAR4, NAZWA, UWAGI FROM %1 ORDER BY PAR4").arg(QLatin1String(name)));
        load(*t, q);
    }
    RefreshGroups();
    // A row change, not a field edit, reloads the flags: ticks not yet posted are kept.
    m_income.hooks().afterScroll = [this](MemTable &t) {
        if (!t.isEditing())
            LoadFlags(KlasTable::Income);
    };
    m_expenditure.hooks().afterScroll = [this](MemTable &t) {
        if (!t.isEditing())
            LoadFlags(KlasTable::Expenditure);
    };
    // Moving to another division reads its chapters. RefreshChapters leaves them alone while a
    // chapter is being edited.
    m_divisions.hooks().afterScroll = [this](MemTable &) { RefreshChapters(); };
    // With the group filter on, moving to another group shows that group's paragraphs.
    m_groups.hooks().afterScroll = [this](MemTable &) {
        if (m_groupFilter)
            SetGroupFilter(true);
    };
    LoadFlags(KlasTable::Income);
    LoadFlags(KlasTable::Expenditure);
}

// Any value other than Chapters and Income gives the expenditure paragraphs.
MemTable &TdtmKlasyFb::table(KlasTable t)
{
    switch (t) {
    case KlasTable::Chapters:
        return m_chapters;
    case KlasTable::Income:
        return m_income;
    default:
        return m_expenditure;
    }
}

MemTable &TdtmKlasyFb::flags(KlasTable t)
{
    // Only Expenditure has its own ticks; every other value, Chapters included, gets the income
    // ticks. LoadFlags and Append never touch the flags for chapters.
    return t == KlasTable::Expenditure ? m_flagsW : m_flagsD;
}

void TdtmKlasyFb::loadDivisions()
{
    SqlQuery q(mainDatabase(), QStringLiteral("SELECT * FROM S_DZIAL ORDER BY DZIAL, HISTORIA"));
    load(m_divisions, q);
    RefreshChapters();
}

// Skipped while a chapter is being edited, because reading the table anew would drop the typing.
// With no divisions the code is empty, and the query runs with that empty code.
void TdtmKlasyFb::RefreshChapters()
{
    if (m_chapters.isEditing())
        return;
    m_currentDivision =
        m_divisions.isEmpty() ? QString() : m_divisions.fieldByName(QStringLiteral("DZIAL")).asString();
    SqlQuery q(mainDatabase(),
               QStringLiteral("SELECT * FROM S_ROZDZ WHERE DZIAL=:DZIAL ORDER BY ROZDZIAL, HIST"));
    q.setParam(QStringLiteral("DZIAL"), m_currentDivision);
    load(m_chapters, q);
}

void TdtmKlasyFb::loadParagraphs(MemTable &t, const QString &table)
{
    SqlQuery q(mainDatabase(), QStringLiteral("SELECT * FROM %1 ORDER BY PAR, HIST").arg(table));
    load(t, q);
}

// The inclusive ranges [a1, b1] and [a2, b2] overlap when either end of the second lies in the
// first, or when one range holds the other. A single shared day counts, so days 1 to 10 and 10 to
// 20 overlap through a2 = 10 <= b1. The test assumes each start is not after its end.
bool TdtmKlasyFb::DatesOverlap(const QDate &a1, const QDate &b1, const QDate &a2, const QDate &b2)
{
    return (a2 >= a1 && a2 <= b1) || (b2 >= a1 && b2 <= b1) || (a1 <= a2 && b1 >= b2) ||
           (a1 >= a2 && b1 <= b2);
}

QString TdtmKlasyFb::QuarterOfDate(const QDate &date)
{
    // Month 8 gives (8 - 1) / 3 + 1 = 3. An invalid date gives an empty string.
    return date.isValid() ? QString::number((date.month() - 1) / 3 + 1) : QString();
}

QString TdtmKlasyFb::YearOfDate(const QDate &date)
{
    return date.isValid() ? QString::number(date.year()) : QString();
}

QDate TdtmKlasyFb::QuarterFirstDay(const QString &year, const QString &quarter)
{
    // Quarter 3 gives month 3 * 3 - 2 = 7, day 1. A quarter outside 1 to 4, including text that is
    // not a number, gives an invalid date.
    const int q = quarter.toInt();
    return (q >= 1 && q <= 4) ? QDate(year.toInt(), q * 3 - 2, 1) : QDate();
}

QDate TdtmKlasyFb::QuarterLastDay(const QString &year, const QString &quarter)
{
    const QDate first = QuarterFirstDay(year, quarter);
    // Takes the first day, adds three months and subtracts one day. For quarter 3 that is the
    // first day of month 10 minus one, the last day of month 9.
    return first.isValid() ? first.addMonths(3).addDays(-1) : QDate();
}

// The letters always come in the order of kFlagLetters. With g, z and s set the result is "GZS";
// with none set it is an empty string.
QString TdtmKlasyFb::FlagsText(bool g, bool p, bool w, bool z, bool m, bool s)
{
    QString text;
    const bool set[] = {g, p, w, z, m, s};
    for (int i = 0; i < 6; ++i)
        if (set[i])
            text += QLatin1Char(kFlagLetters[i]);
    return text;
}

void TdtmKlasyFb::LoadFlags(KlasTable t)
{
    if (t == KlasTable::Chapters)
        return;
    MemTable &rows = table(t);
    // An empty table gives an empty GPW and so clears every tick. Each tick is set when GPW
    // contains its letter anywhere, so "ZG" ticks the same boxes as "GZ".
    const QString gpw = rows.isEmpty() ? QString() : rows.fieldByName(QStringLiteral("GPW")).asString();
    MemTable &f = flags(t);
    // Overwrites the ticks in the single flags row, unposted ones included. This is why the scroll
    // hooks call LoadFlags only when the paragraph is not being edited.
    f.edit();
    for (int i = 0; i < 6; ++i)
        f.fieldByName(QLatin1String(kFlagFields[i])).setValue(gpw.contains(QLatin1Char(kFlagLetters[i])));
    f.post();
}

// Starts a new row in the chosen table: ticks cleared, HIST 0, and the dates taken from the
// arguments. An invalid date is left null, which means an open end.
void TdtmKlasyFb::Append(KlasTable t, const QDate &from, const QDate &to)
{
    MemTable &rows = table(t);
    if (t != KlasTable::Chapters) {
        MemTable &f = flags(t);
        f.edit();
        for (const char *name : kFlagFields)
            f.fieldByName(QLatin1String(name)).setValue(false);
        f.post();
    }
    // An empty code and HIST -1 mark the edit as a new row. writeRow then inserts, and
    // overlapsStored leaves no stored row out.
    m_editCode.clear();
    m_editHist = -1;
    rows.append();
    rows.fieldByName(QStringLiteral("HIST")).setValue(QVariant(0));
    if (t == KlasTable::Chapters) {
        rows.fieldByName(QStringLiteral("DZIAL")).setValue(m_currentDivision);
        // A chapter's code is prefilled with its division's code, the prefix that checkRow
        // demands.
        rows.fieldByName(QStringLiteral("ROZDZIAL")).setValue(m_currentDivision);
    }
    rows.fieldByName(QStringLiteral("DPOCZ")).setValue(from.isValid() ? QVariant(from) : QVariant());
    rows.fieldByName(QStringLiteral("DKON")).setValue(to.isValid() ? QVariant(to) : QVariant());
}

void TdtmKlasyFb::Edit(KlasTable t)
{
    MemTable &rows = table(t);
    if (rows.isEmpty())
        return;
    // The key as read is kept apart from the row, because the operator may change the code or HIST
    // while editing. overlapsStored and Cancel need the stored key.
    m_editCode = rows.fieldByName(info(t).codeField).asString();
    m_editHist = rows.fieldByName(QStringLiteral("HIST")).asInteger();
    // The update later compares the typed values with this row and claims it is still stored.
    m_editRead = rowAsShown(rows, info(t).table, keyColumns(t));
    rows.edit();
}

void TdtmKlasyFb::Cancel(KlasTable t)
{
    // The typing is dropped before any reload. The flags are then reloaded from whatever row the
    // cursor ends on.
    table(t).cancel();
    // After a refused write the rows are read anew: the window shows what is stored now.
    if (std::exchange(m_stale, false)) {
        reload(t);
        // The row is sought by the key Edit kept. For a new row that key is an empty code and HIST
        // -1.
        table(t).locate(QStringLiteral("%1;HIST").arg(info(t).codeField), {m_editCode, m_editHist});
    }
    LoadFlags(t);
}

void TdtmKlasyFb::reload(KlasTable t)
{
    // Chapters are read for the current division only; paragraphs are read whole.
    if (t == KlasTable::Chapters)
        RefreshChapters();
    else
        loadParagraphs(table(t), info(t).table);
}

// Runs the checks made before any database access, each with its own message. A trimmed code
// shorter than 5 digits for a chapter or 3 for a paragraph is refused, as is a code with
// non-digits, a chapter outside its division, or an end before the start.
bool TdtmKlasyFb::checkRow(KlasTable t)
{
    MemTable &rows = table(t);
    const TableInfo ti = info(t);
    const QString code = rows.fieldByName(ti.codeField).asString().trimmed();
    const int width = ti.chapter ? 5 : 3;
    if (code.size() < width) {
        popError(ti.chapter ? kChapterCodeLength : kParagraphCodeLength, QStringLiteral("klas.codeLength"));
        return false;
    }
    if (!QRegularExpression(QStringLiteral("^[0-9]+$")).match(code).hasMatch()) {
        popError(ti.chapter ? kChapterDigits : kParagraphDigits, QStringLiteral("klas.codeDigits"));
        return false;
    }
    if (ti.chapter) {
        const QString division = rows.fieldByName(QStringLiteral("DZIAL")).asString();
        // With division 801, a chapter code such as 80101 passes, and one starting otherwise is
        // refused.
        if (!code.startsWith(division)) {
            popError(kChapterOutsideDivision.arg(division), QStringLiteral("klas.chapterDivision"));
            return false;
        }
    }
    const QDate from = rows.fieldByName(QStringLiteral("DPOCZ")).asDate();
    const QDate to = rows.fieldByName(QStringLiteral("DKON")).asDate();
    // The order is checked only when both dates are set, so an open start or an open end is
    // accepted.
    if (from.isValid() && to.isValid() && to < from) {
        popError(kDateRangeWrong, QStringLiteral("klas.dateRange"), QStringLiteral("Popraw dane"));
        return false;
    }
    return true;
}

bool TdtmKlasyFb::overlapsStored(const QSqlDatabase &db, KlasTable t)
{
    MemTable &rows = table(t);
    const TableInfo ti = info(t);
    const QString code = rows.fieldByName(ti.codeField).asString().trimmed();
    const QDate from = rows.fieldByName(QStringLiteral("DPOCZ")).asDate();
    const QDate to = rows.fieldByName(QStringLiteral("DKON")).asDate();
    // The other rows of the code as stored (the edited row's own stored row left out).
    SqlQuery q(db, QStringLiteral("SELECT HIST, DPOCZ, DKON FROM %1 WHERE %2=:CODE").arg(ti.table, ti.codeField));
    q.setParam(QStringLiteral("CODE"), code);
    q.exec();
    while (q.next()) {
        // The edited row's own stored row is skipped only while its code is unchanged. When the
        // operator changes the code, the query reads the other code's rows, and the old row is not
        // among them. A new row, with HIST -1, skips nothing.
        if (m_editHist >= 0 && code == m_editCode && q.integer(QStringLiteral("HIST")) == m_editHist)
            continue;
        // A missing start or end on either side is compared as kOpenStart or kOpenEnd. So a stored
        // row with no dates overlaps every row of its code.
        const QDate a = q.isNull(QStringLiteral("DPOCZ")) ? kOpenStart : q.date(QStringLiteral("DPOCZ"));
        const QDate b = q.isNull(QStringLiteral("DKON")) ? kOpenEnd : q.date(QStringLiteral("DKON"));
        if (DatesOverlap(from.isValid() ? from : kOpenStart, to.isValid() ? to : kOpenEnd, a, b))
            return true;
    }
    return false;
}

bool TdtmKlasyFb::writeRow(KlasTable t)
{
    MemTable &rows = table(t);
    const TableInfo ti = info(t);
    // The look for an overlapping row of the code and the write are one claim, in one
    // transaction: a row another workstation stored since the window opened is seen here.
    const auto refuseOverlap = [&](const QSqlDatabase &db) {
        if (overlapsStored(db, t))
            throw OverlapFound{};
    };
    try {
        if (m_editHist >= 0) {
            // Only what the operator changed, on the row as the window read it.
            ColumnValues changes = changedValues(m_editRead.read, rowAsShown(rows, ti.table, keyColumns(t)).read);
            for (auto &[column, value] : changes)
                value = storedValue(value);
            return writeClaimed([&](const QSqlDatabase &db) {
                refuseOverlap(db);
                updateAsRead(db, m_editRead, changes);
            });
        }
        // Every field becomes a column and a parameter of the same name. Fields PAR, HIST and
        // NAZWA would give INSERT INTO S_PARD (PAR,HIST,NAZWA) VALUES (:PAR,:HIST,:NAZWA).
        QStringList names;
        for (int i = 0; i < rows.fieldCount(); ++i)
            names << rows.fieldDef(i).name;
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                                   .arg(ti.table, names.join(QLatin1Char(',')), names.join(QStringLiteral(",:")));
        // A taken history number: the next one, up to 20, checked again in a transaction of its
        // own (the row that took it may be the same code stored elsewhere for the same days).
        for (;;) {
            try {
                return writeClaimed([&](const QSqlDatabase &db) {
                    refuseOverlap(db);
                    SqlQuery q(db, insert);
                    for (const QString &n : names)
                        q.setParam(n, storedValue(rows.fieldByName(n).value()));
                    q.exec();
                });
            } catch (const DatabaseError &e) {
                // Each key violation raises HIST by one and reruns the whole transaction, overlap
                // check included. Starting from 0, HIST 0 to 20 are tried; a violation at 20, or
                // any other error, goes on to Post.
                const int hist = rows.fieldByName(QStringLiteral("HIST")).asInteger();
                if (!isKeyViolation(e) || hist >= kLastHistory)
                    throw;
                rows.fieldByName(QStringLiteral("HIST")).setValue(hist + 1);
            }
        }
    } catch (const OverlapFound &) {
        // This refusal ends both the update path and the insert path. The throw left writeClaimed
        // before its commit, so nothing was stored.
        popError(ti.chapter ? kChapterOverlap : kParagraphOverlap, QStringLiteral("klas.overlap"));
        return false;
    }
}

bool TdtmKlasyFb::Post(KlasTable t)
{
    MemTable &rows = table(t);
    // Nothing being edited means nothing to write, and that counts as success.
    if (!rows.isEditing())
        return true;
    if (t != KlasTable::Chapters) {
        MemTable &f = flags(t);
        auto on = [&](int i) { return f.fieldByName(QLatin1String(kFlagFields[i])).asBoolean(); };
        // The ticks become GPW before the checks, so the written row carries them. With G and P
        // ticked, GPW is "GP".
        rows.fieldByName(QStringLiteral("GPW")).setValue(FlagsText(on(0), on(1), on(2), on(3), on(4), on(5)));
    }
    if (!checkRow(t))
        return false;
    try {
        // writeRow returns false for an overlap as well as for a refusal. Either way, m_stale
        // makes the next Cancel read the table anew.
        if (!writeRow(t)) {
            // Changed or deleted on another workstation: said; the typing stays in the window.
            m_stale = true;
            return false;
        }
    } catch (const DatabaseError &e) {
        // A key violation that reaches Post means HIST 20 was taken too, so the message is shown
        // and the new row is dropped. Any other database error keeps the edit open with the
        // typing.
        if (isKeyViolation(e)) {
            popError(kHistoryExhausted, QStringLiteral("klas.history"));
            rows.cancel();
            LoadFlags(t);
            return false;
        }
        popError(e.operatorMessage(), QStringLiteral("klas.postFailed"));
        return false;
    }
    // Read after the write, because the retry loop may have raised HIST. The reloaded table is
    // then searched for the row as stored.
    const QString code = rows.fieldByName(info(t).codeField).asString().trimmed();
    const int hist = rows.fieldByName(QStringLiteral("HIST")).asInteger();
    // The edit is dropped because the stored row comes back with the reload.
    rows.cancel();
    if (t == KlasTable::Chapters)
        RefreshChapters();
    else
        loadParagraphs(rows, info(t).table);
    rows.locate(QStringLiteral("%1;HIST").arg(info(t).codeField), {code, hist});
    LoadFlags(t);
    // Clears the remembered key, so overlap checks skip no stored row until Edit sets it again.
    m_editHist = -1;
    return true;
}

// Deletes the current row after a Yes. An empty table or a row being edited is refused without
// asking.
bool TdtmKlasyFb::DeleteCurrent(KlasTable t)
{
    MemTable &rows = table(t);
    if (rows.isEmpty() || rows.isEditing())
        return false;
    const TableInfo ti = info(t);
    Message m;
    m.id = QStringLiteral("klas.delete");
    m.kind = MessageKind::Question;
    m.title = QStringLiteral("Potwierdź usunięcie");
    m.text = ti.chapter ? kAskDeleteChapter : kAskDeleteParagraph;
    m.buttons = Buttons::YesNoCancel;
    // Only Yes goes on; No or Cancel leaves the row.
    if (dialogs().show(m) != Answer::Yes)
        return false;
    // The position is kept so the cursor lands near the deleted row. Deleting row 5 of 5 leaves 4
    // rows, and the cursor goes to row min(5, 4) = 4.
    const int recNo = rows.recNo();
    const ReadRow row = rowAsShown(rows, ti.table, keyColumns(t));
    const bool deleted = writeClaimed([&](const QSqlDatabase &db) { deleteAsRead(db, row); });
    // Deleted or refused, the window shows what is stored now.
    reload(t);
    if (!rows.isEmpty())
        rows.setRecNo(std::min(recNo, rows.recordCount()));
    LoadFlags(t);
    return deleted;
}

// --- operators' paragraph groups ------------------------------------------------------------

void TdtmKlasyFb::RefreshGroups()
{
    // The current group's key is kept across the reload. With no groups it is -1, and no locate is
    // tried.
    const int current =
        m_groups.isEmpty() ? -1 : m_groups.fieldByName(QStringLiteral("ID_GrpPar")).asInteger();
    SqlQuery q(mainDatabase(), QStringLiteral("SELECT * FROM S_GRPPAR ORDER BY ID_GrpPar"));
    load(m_groups, q);
    if (current >= 0)
        m_groups.locate(QStringLiteral("ID_GrpPar"), current);
    // The reload moves the cursor, so the paragraph filter is set again for the group now current.
    if (m_groupFilter)
        SetGroupFilter(true);
}

// Shows in both paragraph tables only the current group's paragraphs; a paragraph with no group
// never passes. Both tables go to their first row, whether the filter is on or off.
void TdtmKlasyFb::SetGroupFilter(bool on)
{
    m_groupFilter = on;
    const int group = m_groups.isEmpty() ? -1 : m_groups.fieldByName(QStringLiteral("ID_GrpPar")).asInteger();
    for (MemTable *t : {&m_income, &m_expenditure}) {
        if (on)
            t->setFilter([group](MemTable &r) {
                return !r.fieldByName(QStringLiteral("ID_GrpPar")).isNull() &&
                       r.fieldByName(QStringLiteral("ID_GrpPar")).asInteger() == group;
            });
        else
            t->clearFilter();
        t->first();
    }
}

// Picks the paragraph table matching the group's type: the typed type of a pending new group,
// otherwise the current group's TYP. D gives income and W gives expenditure. Any other type, or
// none, gives null, and callers then read or write no members.
MemTable *TdtmKlasyFb::groupParagraphs()
{
    if (!m_newGroup.pending && m_groups.isEmpty())
        return nullptr;
    const QString type =
        m_newGroup.pending ? m_newGroup.type : m_groups.fieldByName(QStringLiteral("TYP")).asString();
    if (type == QLatin1String("D"))
        return &m_income;
    if (type == QLatin1String("W"))
        return &m_expenditure;
    return nullptr;
}

int TdtmKlasyFb::AddParagraphGroup(const QString &name, const QString &type, const QString &remarks)
{
    // Empty texts are stored as null and PARENT as 0. The insert returns the new key, and the
    // reloaded groups are positioned on it.
    const qint64 id =
        insertReturningKey(mainDatabase(), QStringLiteral("S_GRPPAR"), QStringLiteral("ID_GrpPar"),
                           {{QStringLiteral("NAZWA"), name.isEmpty() ? QVariant() : QVariant(name)},
                            {QStringLiteral("TYP"), type.isEmpty() ? QVariant() : QVariant(type)},
                            {QStringLiteral("PARENT"), 0},
                            {QStringLiteral("UWAGI"), remarks.isEmpty() ? QVariant() : QVariant(remarks)}});
    RefreshGroups();
    m_groups.locate(QStringLiteral("ID_GrpPar"), int(id));
    return int(id);
}

void TdtmKlasyFb::BeginNewGroup()
{
    // Marks a new group as pending with empty texts. Nothing is stored until SaveGroupParagraphs
    // inserts it together with its members.
    m_newGroup = NewGroup{true, {}, {}, {}};
}

void TdtmKlasyFb::SetNewGroup(const QString &name, const QString &type, const QString &remarks)
{
    // Keeps the wizard's texts for the pending group. Its type decides, through groupParagraphs,
    // which paragraphs can join.
    m_newGroup = NewGroup{true, name, type, remarks};
}

void TdtmKlasyFb::DropNewGroup()
{
    m_newGroup = NewGroup{};
}

bool TdtmKlasyFb::UpdateParagraphGroup(const QString &name, const QString &type, const QString &remarks)
{
    // With no groups there is nothing to update, and false is returned without a message.
    if (m_groups.isEmpty())
        return false;
    const ReadRow row = rowAsShown(m_groups, QStringLiteral("S_GRPPAR"), kGroupKey);
    // Each new text is compared with the row as shown, with empty text taken as null, so an
    // unchanged name, type or remarks are not written.
    const ColumnValues changes = changedValues(row.read, {{QStringLiteral("NAZWA"), storedValue(name)},
                                                          {QStringLiteral("TYP"), storedValue(type)},
                                                          {QStringLiteral("UWAGI"), storedValue(remarks)}});
    // Refused: the group stays as the wizard read it, so a second try is refused too.
    if (!writeClaimed([&](const QSqlDatabase &db) { updateAsRead(db, row, changes); }))
        return false;
    RefreshGroups();
    return true;
}

void TdtmKlasyFb::LoadAllParagraphs()
{
    ControlsDisabler quiet(m_memParAll);
    // The filter is cleared before emptying and set again only after a load. With no group type,
    // the table stays empty.
    m_memParAll.clearFilter();
    m_memParAll.emptyTable();
    MemTable *source = groupParagraphs();
    if (!source)
        return;
    // The candidates are read from the database rather than from m_income or m_expenditure.
    SqlQuery q(mainDatabase(),
               QStringLiteral("SELECT * FROM %1 ORDER BY PAR, HIST")
                   .arg(source == &m_income ? QStringLiteral("S_PARD") : QStringLiteral("S_PARW")));
    load(m_memParAll, q);
    filterMemParAll();
}

void TdtmKlasyFb::filterMemParAll()
{
    // A candidate must have no group as read, and must not be in the wizard's list unless removed
    // there. So a paragraph added and then removed shows again, while a removed stored member
    // stays hidden because its ID_GrpPar as read is still set.
    m_memParAll.setFilter([this](MemTable &r) {
        if (!r.fieldByName(QStringLiteral("ID_GrpPar")).isNull())
            return false;
        const QString par = r.fieldByName(QStringLiteral("PAR")).asString();
        const int hist = r.fieldByName(QStringLiteral("HIST")).asInteger();
        for (int i = 0; i < m_memParRows.size(); ++i)
            if (m_memParRows[i].par == par && m_memParRows[i].hist == hist && !m_memParRows[i].removed)
                return false;
        return true;
    });
}

void TdtmKlasyFb::LoadGroupParagraphs()
{
    m_memParRows.clear();
    MemTable *source = groupParagraphs();
    if (source) {
        // Reads the current stored group's members as stored; each comes in marked stored and not
        // removed.
        const int group = m_groups.fieldByName(QStringLiteral("ID_GrpPar")).asInteger();
        SqlQuery q(mainDatabase(),
                   QStringLiteral("SELECT PAR, HIST, NAZWA FROM %1 WHERE ID_GrpPar=:G ORDER BY PAR, HIST")
                       .arg(source == &m_income ? QStringLiteral("S_PARD") : QStringLiteral("S_PARW")));
        q.setParam(QStringLiteral("G"), group);
        q.exec();
        while (q.next())
            m_memParRows.append({q.string(QStringLiteral("PAR")), q.integer(QStringLiteral("HIST")),
                                 q.string(QStringLiteral("NAZWA")), false, true});
    }
    syncMemPar();
}

void TdtmKlasyFb::ClearGroupParagraphs()
{
    m_memParRows.clear();
    syncMemPar();
}

void TdtmKlasyFb::syncMemPar()
{
    // A pending group has no key yet, so its members show group 0, as they do when there are no
    // groups at all.
    const int group = m_newGroup.pending || m_groups.isEmpty()
                          ? 0
                          : m_groups.fieldByName(QStringLiteral("ID_GrpPar")).asInteger();
    // The cursor is sought again by PAR alone, not HIST.
    const QString current =
        m_memPar.isEmpty() ? QString() : m_memPar.fieldByName(QStringLiteral("PAR")).asString();
    {
        ControlsDisabler quiet(m_memPar);
        m_memPar.emptyTable();
        for (const GroupMember &m : std::as_const(m_memParRows)) {
            m_memPar.append();
            m_memPar.fieldByName(QStringLiteral("PAR")).setValue(m.par);
            m_memPar.fieldByName(QStringLiteral("HIST")).setValue(m.hist);
            m_memPar.fieldByName(QStringLiteral("NAZWA")).setValue(m.name);
            m_memPar.fieldByName(QStringLiteral("ID_GrpPar")).setValue(group);
            // Removed members stay in MemPar with bDel set, and its filter hides them.
            m_memPar.fieldByName(QStringLiteral("bDel")).setValue(m.removed);
            m_memPar.post();
        }
        m_memPar.first();
    }
    if (!current.isEmpty())
        m_memPar.locate(QStringLiteral("PAR"), current);
    // The candidates depend on the list, so their filter is set again after every change to it.
    filterMemParAll();
}

void TdtmKlasyFb::AddParagraphToGroup()
{
    if (m_memParAll.isEmpty())
        return;
    const QString par = m_memParAll.fieldByName(QStringLiteral("PAR")).asString();
    if (par.isEmpty())
        return;
    const int hist = m_memParAll.fieldByName(QStringLiteral("HIST")).asInteger();
    // The list goes on from the neighbouring row.
    const int recNo = m_memParAll.recNo();
    // A paragraph already in the list, removed earlier, is taken back rather than added twice.
    // Otherwise it joins as not stored, to be written by the save.
    bool found = false;
    for (GroupMember &m : m_memParRows)
        if (m.par == par && m.hist == hist) {
            m.removed = false;
            found = true;
        }
    if (!found)
        m_memParRows.append(
            {par, hist, m_memParAll.fieldByName(QStringLiteral("NAZWA")).asString(), false, false});
    syncMemPar();
    m_memPar.locate(QStringLiteral("PAR;HIST"), {par, hist});
    // The added paragraph leaves the candidates, so the same record number now points at the row
    // after it. Adding row 3 of 10 leaves 9 rows, and row 3 is the former row 4.
    if (!m_memParAll.isEmpty())
        m_memParAll.setRecNo(std::min(recNo, m_memParAll.recordCount()));
}

void TdtmKlasyFb::RemoveParagraphFromGroup()
{
    // Members are only marked removed, never erased, because the save needs the marks to clear the
    // group from stored members.
    if (m_memPar.isEmpty())
        return;
    const QString par = m_memPar.fieldByName(QStringLiteral("PAR")).asString();
    const int hist = m_memPar.fieldByName(QStringLiteral("HIST")).asInteger();
    for (GroupMember &m : m_memParRows)
        if (m.par == par && m.hist == hist)
            m.removed = true;
    syncMemPar();
}

bool TdtmKlasyFb::SaveGroupParagraphs()
{
    MemTable *source = groupParagraphs();
    // With no group type there is nothing to write, and that counts as success.
    if (!source)
        return true;
    const QString table = source == &m_income ? QStringLiteral("S_PARD") : QStringLiteral("S_PARW");
    // The group key is 0 for a pending group until the insert inside the transaction returns its
    // real key, which the members then get.
    int group = m_newGroup.pending ? 0 : m_groups.fieldByName(QStringLiteral("ID_GrpPar")).asInteger();
    const QString groupColumn = QStringLiteral("ID_GrpPar");
    // The change the wizard made: members added and removed, each on the paragraph row as the
    // wizard read it (its group then); a member touched elsewhere meanwhile refuses the whole save.
    const QSqlDatabase db = mainDatabase();
    // An existing group's own row is handed to writeHolding through holdOwnerRow. A pending group
    // has no stored row to hold.
    const auto holdGroup = [&] {
        if (!m_newGroup.pending)
            holdOwnerRow(db, QStringLiteral("S_GRPPAR"), {{groupColumn, group}});
    };
    const bool saved = refusalSaid([&] {
        writeHolding(db, holdGroup, [&](Transaction &tx) {
            // The new group is inserted in the same transaction as its members, so a refused
            // member update leaves neither of them committed.
            if (m_newGroup.pending)
                group = int(insertReturningKey(db, QStringLiteral("S_GRPPAR"), groupColumn,
                                               {{QStringLiteral("NAZWA"), storedValue(m_newGroup.name)},
                                                {QStringLiteral("TYP"), storedValue(m_newGroup.type)},
                                                {QStringLiteral("PARENT"), 0},
                                                {QStringLiteral("UWAGI"), storedValue(m_newGroup.remarks)}}));
            for (const GroupMember &m : std::as_const(m_memParRows)) {
                // Of the other two cases, a stored member that was removed changes from the group
                // to null, and an added member that was kept changes from null to the group. The
                // expected old value is what the wizard read.
                if (m.stored != m.removed)
                    continue; // a member as read, or one added and removed again
                ReadRow row;
                row.table = table;
                row.keys = {{QStringLiteral("PAR"), m.par}, {QStringLiteral("HIST"), m.hist}};
                row.read = {{groupColumn, m.stored ? QVariant(group) : QVariant()}};
                updateAsRead(db, row, {{groupColumn, m.removed ? QVariant() : QVariant(group)}});
            }
            tx.commit();
        });
    });
    if (!saved)
        return false;
    // Stored: what the wizard holds is what it read.
    m_memParRows.removeIf([](const GroupMember &m) { return m.removed; });
    for (GroupMember &m : m_memParRows)
        m.stored = true;
    // std::exchange clears the pending group and returns it. Only a group just inserted needs the
    // groups read anew, with the cursor set on its new key.
    if (std::exchange(m_newGroup, NewGroup{}).pending) {
        RefreshGroups();
        m_groups.locate(groupColumn, group);
    }
    // The paragraph table is read anew because ID_GrpPar changed in the stored rows, and the group
    // filter is set again on it.
    loadParagraphs(*source, table);
    if (m_groupFilter)
        SetGroupFilter(true);
    return true;
}

// Deletes the current group after checking it is still as shown. In the same transaction, it
// clears that group from every paragraph of both tables.
bool TdtmKlasyFb::DeleteParagraphGroup()
{
    if (m_groups.isEmpty())
        return false;
    const ReadRow row = rowAsShown(m_groups, QStringLiteral("S_GRPPAR"), kGroupKey);
    const int group = m_groups.fieldByName(QStringLiteral("ID_GrpPar")).asInteger();
    const bool deleted = writeClaimed([&](const QSqlDatabase &db) {
        deleteAsRead(db, row);
        // Whatever paragraphs the group holds by now, it holds none once it is gone.
        for (const char *table : {"S_PARD", "S_PARW"}) {
            SqlQuery q(
                db,
                QStringLiteral("UPDATE %1 SET ID_GrpPar=NULL WHERE ID_GrpPar=:G").arg(QLatin1String(table)));
            q.setParam(QStringLiteral("G"), group);
            q.exec();
        }
    });
    // Both paragraph tables and the groups are read anew, whether the delete succeeded or was
    // refused.
    loadParagraphs(m_income, QStringLiteral("S_PARD"));
    loadParagraphs(m_expenditure, QStringLiteral("S_PARW"));
    RefreshGroups();
    return deleted;
}

} // namespace pellar
