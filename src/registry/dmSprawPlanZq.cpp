/*
 * Keeps the list of reports a served unit owes for a period. The rows come from ZqSPRAWPLAN and
 * are loaded into three in-memory views: the Rb3x kinds, Rb50/RBZZ, and the debt kinds. Each view
 * is filtered to the kind of the current tab, and name lookups come from dictionaries of budget
 * parts, unit groups and Rb-33 symbols. A mode of Idle, Adding or Marked drives the cycle:
 * BtnAddClick opens a draft, the setDraft* methods fill it, btnAcceptClick checks and inserts it
 * or deletes a marked entry, and btnCancelClick unmarks and returns to Idle. Deleting takes two
 * steps: btnDeleteClick writes TYMCZ='T', then acceptDeletion removes the entry, its report
 * versions, data rows and error rows in one transaction. PlanEditorSession creates and frees the
 * single module instance, together with the report module and the filter on served units.
 */
#include "registry/dmSprawPlanZq.h"

#include "core/dmSprawZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/RowClaim.h"
#include "platform/data/RowLock.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/data/WriteOutcome.h"
#include "registry/PeriodInit.h"
#include "shell/UserRights.h"
#include "shell/dmMainZq.h"

#include <QList>

#include <memory>
#include <utility>

namespace pellar {

namespace {

// Rows of one unit and period for a set of kinds. loadViews fills %1 with a quoted list such as
// 'RB50','RBZZ', and bindUnit binds the four parameters, with the main window's OKRES compared to
// KWARTAL.
const QString kViewColumns = QStringLiteral(
    "SELECT "
    "PODTYP,ID_Zq,ID_Wom,REGON,REGON_2,WK,PK,GK,GT,PT,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1,VAL2,"
    "VAL3,TYMCZ,TSTAMP,OPERATOR FROM ZqSPRAWPLAN WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND "
    "KWARTAL=:OKRES AND TYPSPR IN (%1)");
// Sort fields for the Rb3x and Rb50 views. The last fields, VAL1, DZIAL and ROZDZIAL, order the
// entries of one kind by their classification.
const QString kViewIndex = QStringLiteral("ID_Wom;ID_Zq;ROK;KWARTAL;OKRES2;TYPSPR;VAL1;DZIAL;ROZDZIAL");
// The debt view ends on PODTYP instead, so its entries of one kind follow their key order.
const QString kDebtViewIndex = QStringLiteral("ID_Wom;ID_Zq;ROK;KWARTAL;PODTYP");

// OKRES2=0 matches the value insertDraft always writes. COALESCE lets an empty draft value match a
// stored NULL, because textOrNull stores empty text as NULL.
const QString kCountDuplicates = QStringLiteral(
    "SELECT COUNT(*) FROM ZqSPRAWPLAN WHERE ID_Zq=:ID_Zq AND ID_Wom=:ID_Wom AND ROK=:ROK AND KWARTAL=:OKRES "
    "AND OKRES2=0 AND TYPSPR=:TYPSPR AND COALESCE(VAL1,'')=:VAL1");
// Appended only for Rb3x tabs, where the division and chapter are part of what makes an entry
// distinct. COALESCE is used for the same NULL reason as above.
const QString kAndDivisionChapter =
    QStringLiteral(" AND COALESCE(DZIAL,'')=:DZIAL AND COALESCE(ROZDZIAL,'')=:ROZDZIAL");
// Read-back after a commit whose answer was lost. insertDraft expects a count above zero, and
// removeEntry expects zero.
const QString kEntryKept = QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWPLAN WHERE PODTYP=:PODTYP");
// Read-back for setMark: both the mark and the operator who wrote it are compared.
const QString kEntryMark = QStringLiteral("SELECT TYMCZ, OPERATOR FROM ZqSPRAWPLAN WHERE PODTYP=:PODTYP");
// FormClose uses this count: any entry of the unit still marked for deletion keeps the window
// open.
const QString kCountMarked = QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWPLAN WHERE ID_Wom=:ID_Wom AND "
                                            "ID_Zq=:ID_Zq AND ROK=:ROK AND KWARTAL=:OKRES AND "
                                            "TYMCZ='T'");

// The statement script of the removal (0, 1, 2), the error and data rows of the versions before them.
const QString kVersionsOfEntry =
    QStringLiteral("SELECT IDSPRAW FROM ZqSPRAWOZD WHERE PODTYP=:PODTYP AND TYPSPR=:TYPSPR");
// Run with only PODTYP and TYPSPR bound. removeEntry runs this after the data rows, because the
// version ids are read from ZqSPRAWOZD first.
const QString kDeletePointers =
    QStringLiteral("DELETE FROM ZqSPRAWAKT WHERE PODTYP=:PODTYP AND TYPSPR=:TYPSPR");
// Runs last in removeEntry: the version list must be read from these headers before they go.
const QString kDeleteHeaders =
    QStringLiteral("DELETE FROM ZqSPRAWOZD WHERE PODTYP=:PODTYP AND TYPSPR=:TYPSPR");
// Its lower-case parameters are filled from the classification that kSelectEntry reads before the
// entry is deleted.
const QString kDeleteRb33Rows = QStringLiteral("DELETE FROM ZqRB33 WHERE ID_Zq=:idZq AND ID_Wom=:idWom AND "
                                               "ROK=:rok AND KWARTAL=:okres AND RODZ=:rodz AND "
                                               "DZIAL=:dzial AND ROZDZIAL=:rozdzial");
// Read inside removeEntry's transaction before the entry row is deleted, since afterwards nothing
// is left to read it from.
const QString kSelectEntry = QStringLiteral(
    "SELECT ID_Zq,ID_Wom,ROK,KWARTAL,VAL1,DZIAL,ROZDZIAL FROM ZqSPRAWPLAN WHERE PODTYP=:PODTYP");

// Dictionary loaded by loadDictionaries. CZB_ID becomes the key of m_partNames.
const QString kSelectParts =
    QStringLiteral("SELECT CZB_ID,CZESCBUDZET,NAZWA,ARCH FROM S_CZESCIB ORDER BY CZESCBUDZET");
// Group dictionary. Its PT is the key of m_groupNames, which the debt view resolves from VAL1.
const QString kSelectGroups = QStringLiteral("SELECT PT,NAZWA,NAZWASKROT FROM S_DDP ORDER BY PT");
// Only the RB33 symbols are loaded.
const QString kSelectSymbols =
    QStringLiteral("SELECT TYPSPR,SYMBOL,OPIS FROM S_RB3XSYMB WHERE TYPSPR='RB33' ORDER BY SYMBOL");

// The single module instance. CreatePlanModule sets it, FreePlanModule deletes it, and PlanModule
// hands it out.
TdtmSprawPlanZq *g_module = nullptr;

// Returns empty text when the main window's MemMain is closed or has no row, so callers never read
// from an empty table.
QString memMainText(const char *field)
{
    MemTable &m = dtmMainZq().MemMain();
    if (!m.isActive() || m.isEmpty())
        return {};
    return m.fieldByName(QLatin1String(field)).asString();
}

// Returns 0 in the same case. BtnAddClick relies on this to refuse adding when no unit is chosen.
int memMainInt(const char *field)
{
    MemTable &m = dtmMainZq().MemMain();
    if (!m.isActive() || m.isEmpty())
        return 0;
    return m.fieldByName(QLatin1String(field)).asInteger();
}

// Empty text becomes NULL in writes and calculated fields. The duplicate query's COALESCE undoes
// this when comparing.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Key description handed to readStamp when no view holds the entry.
StampedRow entryRow(int podtyp)
{
    return StampedRow{QStringLiteral("ZqSPRAWPLAN"),
                      QStringLiteral("PODTYP=:PODTYP"),
                      {{QStringLiteral("PODTYP"), podtyp}}};
}

// The data tables of a kind's rows.
QStringList rowTablesOf(const QString &kind)
{
    // PRBZ reports keep their rows in four tables. Any other kind has one table named after it,
    // e.g. "RB30" gives "ZqRB30".
    if (kind == QLatin1String("PRBZ"))
        return {QStringLiteral("ZqPRBZE"), QStringLiteral("ZqPRBZF"), QStringLiteral("ZqPRBZK"),
                QStringLiteral("ZqPRBZP")};
    return {QStringLiteral("Zq") + kind};
}

// A write whose commit answer was lost and could not be read back says so; any other failure says
// `failed`.
void sayWriteFailure(const std::exception &e, const QString &failed, const QString &id)
{
    // The lost commit answer is tested first. A row lock adds the other operator's message after a
    // line break; any other exception shows only `failed`.
    if (dynamic_cast<const CommitOutcomeUnknown *>(&e))
        showError(unknownWriteText(QStringLiteral("zmiana wykazu sprawozdań została zapisana")), id);
    else if (const auto *locked = dynamic_cast<const RowLockedError *>(&e))
        showError(failed + QStringLiteral("\r\n") + locked->operatorMessage(), id);
    else
        showError(failed, id);
}

// Binds the unit and period from MemMain. If MemMain has no row, the parameters are 0 and empty
// text, which match no stored entry.
void bindUnit(SqlQuery &q)
{
    q.setParam(QStringLiteral("ID_Wom"), memMainInt("ID_Wom"));
    q.setParam(QStringLiteral("ID_Zq"), memMainInt("ID_Zq"));
    q.setParam(QStringLiteral("ROK"), memMainText("ROK"));
    q.setParam(QStringLiteral("OKRES"), memMainText("OKRES"));
}

} // namespace

// Fixed table of the tabs in tab-index order. The fourth member, set to "100", "400" or "200" for
// RB30 to RB32, is the symbol BtnAddClick puts into a new draft's VAL1.
const PlanTabInfo &planTab(int tab)
{
    static const PlanTabInfo tabs[PlanTabCount] = {
        {QStringLiteral("RB30"), QStringLiteral("Rb 30"), PlanView::Rb3x, QStringLiteral("100"),
         QStringLiteral("Symb. zakł. budż."), QStringLiteral("Symbol zakładu\nbudżetowego:")},
        {QStringLiteral("RB31"), QStringLiteral("Rb 31"), PlanView::Rb3x, QStringLiteral("400"),
         QStringLiteral("Symb. gosp. pomocn."), QStringLiteral("Symbol gosp.\npomocniczego.:")},
        {QStringLiteral("RB32"), QStringLiteral("Rb 32"), PlanView::Rb3x, QStringLiteral("200"),
         QStringLiteral("Symb. śr. spec."), QStringLiteral("Symbol środka\nspecjalnego:")},
        {QStringLiteral("RB33"), QStringLiteral("Rb 33"), PlanView::Rb3x, QString(),
         QStringLiteral("Symb. fund. celow."), QStringLiteral("Symbol funduszu \ncelowego:")},
        {QStringLiteral("RB50"),
         QStringLiteral("Rb 50"),
         PlanView::Rb50,
         QString(),
         QStringLiteral("Symbol"),
         {}},
        {QStringLiteral("RBZZ"),
         QStringLiteral("Rb27-ZZ"),
         PlanView::Rb50,
         QString(),
         QStringLiteral("Symbol"),
         {}},
        {QStringLiteral("PRBN"),
         QStringLiteral("Rb-N(BP)"),
         PlanView::Debt,
         QString(),
         QStringLiteral("PT"),
         {}},
        {QStringLiteral("PRBZ"),
         QStringLiteral("Rb-Z(BP)"),
         PlanView::Debt,
         QString(),
         QStringLiteral("PT"),
         {}},
    };
    // A tab outside 0..PlanTabCount-1 falls back to the first entry (RB30) rather than reading
    // past the array.
    return tabs[(tab >= 0 && tab < PlanTabCount) ? tab : 0];
}

// Builds the confirmation shown before saving an entry with no classification. Rb3x tabs speak of
// a missing division and chapter, the others of a missing unit group, and the tab's caption is
// quoted in the text.
QString NegativeEntryQuestion(int tab)
{
    const PlanTabInfo &info = planTab(tab);
    const QString what = info.view == PlanView::Rb3x ? QStringLiteral("bez określonego działu i rozdziału")
                                                     : QStringLiteral("bez określonej grupy jednostek");
    return QStringLiteral("Wprowadzenie do zestawu zapisu ") + what +
           QStringLiteral(" oznacza, że sprawozdanie \"") + info.caption +
           QStringLiteral("\" nie będzie wypełniane w Wom!. Czy potwierdzasz taki wpis?");
}

// --- module ----------------------------------------------------------------------------------

TdtmSprawPlanZq::TdtmSprawPlanZq(QObject *parent)
    : QObject(parent), m_rb30(QStringLiteral("tblZqSprawPlanRb30")),
      m_rb50(QStringLiteral("tblZqSprawPlanRb50")), m_rbBP(QStringLiteral("tblZqSprawPlanRbBP")),
      m_czesci(QStringLiteral("tblS_CzesciBudz")), m_grupy(QStringLiteral("tblS_GrupyJedn")),
      m_symbols(QStringLiteral("rxqrRb3xSymb"))
{
    // The three views share one layout. Only Rb50 and the debt view get a calculated name field,
    // sized to hold the looked-up text.
    defineView(m_rb30, {}, 0);
    defineView(m_rb50, QStringLiteral("CZBNazwa"), 252);
    defineView(m_rbBP, QStringLiteral("PTNazwa"), 180);
    m_rb30.setIndexFieldNames(kViewIndex);
    m_rb50.setIndexFieldNames(kViewIndex);
    m_rbBP.setIndexFieldNames(kDebtViewIndex);

    // VAL3 holds the CZB_ID as text, as setDraftBudgetPart writes it. Non-numeric text or an id
    // missing from m_partNames shows the dictionary error and leaves CZBNazwa NULL.
    m_rb50.hooks().onCalcFields = [this](MemTable &t) {
        const QString val3 = t.fieldByName(QStringLiteral("VAL3")).asString().trimmed();
        QString name;
        if (!val3.isEmpty()) {
            bool ok = false;
            const int id = val3.toInt(&ok);
            if (ok && m_partNames.contains(id))
                name = m_partNames.value(id);
            else
                showPlain(kPlanDictionaryError, QStringLiteral("plan.dictionary"));
        }
        t.fieldByName(QStringLiteral("CZBNazwa")).setValue(textOrNull(name));
    };
    // VAL1 holds the group's PT. An unknown PT shows the dictionary error and leaves PTNazwa NULL.
    m_rbBP.hooks().onCalcFields = [this](MemTable &t) {
        const QString pt = t.fieldByName(QStringLiteral("VAL1")).asString();
        QString name;
        if (!pt.isEmpty()) {
            if (m_groupNames.contains(pt))
                name = m_groupNames.value(pt);
            else
                showPlain(kPlanDictionaryError, QStringLiteral("plan.dictionary"));
        }
        t.fieldByName(QStringLiteral("PTNazwa")).setValue(textOrNull(name));
    };

    m_czesci.addField(QStringLiteral("CZB_ID"), FieldType::Integer);
    m_czesci.addField(QStringLiteral("CZESCBUDZET"), FieldType::String, 5);
    m_czesci.addField(QStringLiteral("NAZWA"), FieldType::String, 254);
    m_czesci.addField(QStringLiteral("ARCH"), FieldType::String, 1);
    // NAZWAF is filled by the hook below, e.g. CZESCBUDZET "12" and NAZWA "X" give "12 X".
    m_czesci.addField(FieldDef{QStringLiteral("NAZWAF"), FieldType::String, 260, false, false, true, {}});
    m_czesci.hooks().onCalcFields = [](MemTable &t) {
        t.fieldByName(QStringLiteral("NAZWAF"))
            .setValue(t.fieldByName(QStringLiteral("CZESCBUDZET")).asString() + QLatin1Char(' ') +
                      t.fieldByName(QStringLiteral("NAZWA")).asString());
    };
    m_grupy.addField(QStringLiteral("PT"), FieldType::String, 2);
    m_grupy.addField(QStringLiteral("NAZWA"), FieldType::String, 176);
    m_grupy.addField(QStringLiteral("NAZWASKROT"), FieldType::String, 64);
    // PTNazwa is filled by the hook below, e.g. PT "1" and NAZWA "X" give "1 - X".
    m_grupy.addField(FieldDef{QStringLiteral("PTNazwa"), FieldType::String, 180, false, false, true, {}});
    m_grupy.hooks().onCalcFields = [](MemTable &t) {
        t.fieldByName(QStringLiteral("PTNazwa"))
            .setValue(t.fieldByName(QStringLiteral("PT")).asString() + QStringLiteral(" - ") +
                      t.fieldByName(QStringLiteral("NAZWA")).asString());
    };
    m_symbols.addField(QStringLiteral("TYPSPR"), FieldType::String, 4);
    m_symbols.addField(QStringLiteral("SYMBOL"), FieldType::String, 16);
    m_symbols.addField(QStringLiteral("OPIS"), FieldType::String, 252);

    // The dictionaries must load first: the calculated-field hooks of the views look names up in
    // m_partNames and m_groupNames while loadViews appends rows.
    loadDictionaries();
    loadViews();
    // Starts on the first tab, which applies the TYPSPR filter and opens chapters for the first
    // row's division.
    pgSprawPlanChange(TabRb30);
    // The entries follow the unit chosen in the list of units served.
    connect(&dtmMainZq().period(), &CurrentPeriod::unitSelected, this, [this] {
        // Reloading during Adding or Marked would move the cursor away from the entry being worked
        // on, so a unit change is followed only when Idle.
        if (m_mode == Mode::Idle)
            Refresh();
    });
}

TdtmSprawPlanZq::~TdtmSprawPlanZq() = default;

// connectionOrMain picks m_connection or, presumably by its name, the main connection. Every query
// in the module goes through this.
QSqlDatabase TdtmSprawPlanZq::db() const
{
    return connectionOrMain(m_connection);
}

// Adds the ZqSPRAWPLAN columns in the order kViewColumns selects them. The calculated field is
// added only when a name is given, which is why m_rb30 has none.
void TdtmSprawPlanZq::defineView(MemTable &t, const QString &calcName, int calcSize)
{
    t.addField(QStringLiteral("PODTYP"), FieldType::Integer);
    t.addField(QStringLiteral("ID_Zq"), FieldType::Integer);
    t.addField(QStringLiteral("ID_Wom"), FieldType::Integer);
    t.addField(QStringLiteral("REGON"), FieldType::String, 9);
    t.addField(QStringLiteral("REGON_2"), FieldType::String, 5);
    for (const char *f : {"WK", "PK", "GK"})
        t.addField(QLatin1String(f), FieldType::String, 2);
    t.addField(QStringLiteral("GT"), FieldType::String, 1);
    t.addField(QStringLiteral("PT"), FieldType::String, 1);
    t.addField(QStringLiteral("ROK"), FieldType::String, 2);
    t.addField(QStringLiteral("KWARTAL"), FieldType::String, 1);
    t.addField(QStringLiteral("OKRES2"), FieldType::Integer);
    t.addField(QStringLiteral("TYPSPR"), FieldType::String, 4);
    t.addField(QStringLiteral("DZIAL"), FieldType::String, 3);
    t.addField(QStringLiteral("ROZDZIAL"), FieldType::String, 5);
    for (const char *f : {"VAL1", "VAL2", "VAL3"})
        t.addField(QLatin1String(f), FieldType::String, 16);
    t.addField(QStringLiteral("TYMCZ"), FieldType::String, 1);
    t.addField(QStringLiteral("TSTAMP"), FieldType::DateTime);
    t.addField(QStringLiteral("OPERATOR"), FieldType::String, 4);
    if (!calcName.isEmpty())
        t.addField(FieldDef{calcName, FieldType::String, calcSize, false, false, true, {}});
    t.open();
}

// Rb3x and any value not listed fall through to m_rb30.
MemTable &TdtmSprawPlanZq::view(PlanView which)
{
    switch (which) {
    case PlanView::Rb50:
        return m_rb50;
    case PlanView::Debt:
        return m_rbBP;
    case PlanView::Rb3x:
        break;
    }
    return m_rb30;
}

// Each dictionary is made writable, emptied and refilled by column name, with bound controls
// quieted, then made read-only again. The name maps are rebuilt from scratch, so a dictionary row
// removed from the database disappears from the lookups too.
void TdtmSprawPlanZq::loadDictionaries()
{
    const QSqlDatabase db = this->db();
    auto fill = [&](MemTable &t, const QString &sql) {
        if (!t.isActive())
            t.open();
        t.setReadOnly(false);
        ControlsDisabler quiet(t);
        t.emptyTable();
        SqlQuery q(db, sql);
        q.exec();
        t.appendFromQuery(q.query(), MemTable::MatchBy::Name);
        t.first();
    };
    fill(m_czesci, kSelectParts);
    fill(m_grupy, kSelectGroups);
    fill(m_symbols, kSelectSymbols);
    m_czesci.setReadOnly(true);
    m_grupy.setReadOnly(true);
    m_symbols.setReadOnly(true);
    m_partNames.clear();
    for (m_czesci.first(); !m_czesci.eof(); m_czesci.next())
        m_partNames.insert(m_czesci.fieldByName(QStringLiteral("CZB_ID")).asInteger(),
                           m_czesci.fieldByName(QStringLiteral("NAZWA")).asString());
    m_groupNames.clear();
    for (m_grupy.first(); !m_grupy.eof(); m_grupy.next())
        m_groupNames.insert(m_grupy.fieldByName(QStringLiteral("PT")).asString(),
                            m_grupy.fieldByName(QStringLiteral("NAZWA")).asString());
    // The loops above leave the cursors at eof, so they are put back on the first row for bound
    // controls.
    m_czesci.first();
    m_grupy.first();
}

// Reloads all three views for the unit in MemMain, whichever tab is shown. This lets entryAsRead
// find a row's loaded stamp in any view.
void TdtmSprawPlanZq::loadViews()
{
    const QSqlDatabase db = this->db();
    const std::pair<MemTable *, const char *> views[] = {
        {&m_rb30, "'RB30','RB31','RB32','RB33'"}, {&m_rb50, "'RB50','RBZZ'"}, {&m_rbBP, "'PRBN','PRBZ'"}};
    for (const auto &[table, kinds] : views) {
        ControlsDisabler quiet(*table);
        table->setReadOnly(false);
        table->setFieldReadOnly(QStringLiteral("PODTYP"), false); // the load writes the key
        table->emptyTable();
        SqlQuery q(db, kViewColumns.arg(QLatin1String(kinds)));
        bindUnit(q);
        q.exec();
        table->appendFromQuery(q.query(), MemTable::MatchBy::Name);
        table->first();
        // Protection is put back after the load, so the key columns stay read-only for editing.
        dtmMainZq().ProtectKeyFields(*table, QStringLiteral("ZqSPRAWPLAN"));
        table->setReadOnly(true);
    }
}

// A tab is shown only when the main module says its kind is due in the current period.
bool TdtmSprawPlanZq::IsTabShown(int tab)
{
    return dtmMainZq().IsKindDueInPeriod(planTab(tab).kind);
}

// Vetoes a tab change while a draft or a marked entry is pending, because both belong to the
// current tab's kind.
bool TdtmSprawPlanZq::pgSprawPlanChanging()
{
    if (m_mode != Mode::Idle) {
        showError(kPlanFinishBeforeTabChange, QStringLiteral("plan.tabChange"));
        return false;
    }
    return true;
}

void TdtmSprawPlanZq::pgSprawPlanChange(int tab)
{
    // An out-of-range tab falls back to TabRb30, matching planTab's fallback to index 0.
    m_tab = (tab >= 0 && tab < PlanTabCount) ? tab : TabRb30;
    // Each view holds several kinds, so the filter narrows it to the tab's one kind, e.g. m_rb50
    // shows only RBZZ rows on the RBZZ tab.
    tabView().setFilterValues(QStringLiteral("TYPSPR"), {planTab(m_tab).kind});
    tabView().first();
    srcSprawplanRb30DataChange();
}

void TdtmSprawPlanZq::Refresh()
{
    // A plain refresh always reloads, so any pending keep-views answer is dropped.
    m_keepViews = false;
    MemTable &t = tabView();
    // The key is taken before loadViews empties the tables, so the same entry can be found again
    // afterwards. A key of 0 means there was no row to return to.
    const int key = selectedKey(t);
    loadViews();
    pgSprawPlanChange(m_tab);
    if (key > 0)
        LocateEntry(key);
}

// The chapter list is updated even when the key was not found, since the cursor may still have
// moved.
bool TdtmSprawPlanZq::LocateEntry(int podtyp)
{
    const bool found = tabView().locate(QStringLiteral("PODTYP"), podtyp);
    srcSprawplanRb30DataChange();
    return found;
}

void TdtmSprawPlanZq::srcSprawplanRb30DataChange()
{
    // Nothing is done without the report module. During Adding the chapter list follows the
    // draft's division, set by setDraftDivision, not the selected row.
    TdtmSprawZq *store = ReportModule();
    if (!store || m_mode == Mode::Adding)
        return;
    MemTable &t = tabView();
    const QString division =
        (t.isActive() && !t.isEmpty()) ? t.fieldByName(QStringLiteral("DZIAL")).asString() : QString();
    // Chapters are reopened only when the division changes or the last open failed, e.g. moving
    // between two rows of division "801" does no second open.
    if (!m_chaptersOpen || division != m_chapterDivision) {
        m_chapterDivision = division;
        m_chaptersOpen = store->OpenChaptersForDivision(division);
    }
}

// Returns 0 for an inactive or empty view. Callers treat any key <= 0 as "no entry".
int TdtmSprawPlanZq::selectedKey(MemTable &table)
{
    if (!table.isActive() || table.isEmpty())
        return 0;
    return table.fieldByName(QStringLiteral("PODTYP")).asInteger();
}

bool TdtmSprawPlanZq::selectedMarked()
{
    MemTable &t = tabView();
    // Only 'T' counts as marked. setMark writes NULL to unmark.
    return selectedKey(t) > 0 && t.fieldByName(QStringLiteral("TYMCZ")).asString() == QLatin1String("T");
}

bool TdtmSprawPlanZq::divisionEnabled() const
{
    if (m_mode != Mode::Adding)
        return false;
    if (planTab(m_tab).view != PlanView::Rb3x)
        return false;
    // For RB33, division and chapter wait until a symbol is chosen. Other Rb3x tabs are enabled at
    // once, since BtnAddClick prefills their symbol.
    return m_tab != TabRb33 || !m_draft.VAL1.isEmpty();
}

// --- the cycle ---------------------------------------------------------------------------------

bool TdtmSprawPlanZq::BtnAddClick()
{
    // Pressing Add again while adding keeps the current draft.
    if (m_mode == Mode::Adding)
        return true;
    // No draft while a deletion is pending, nor when MemMain has no unit (memMainInt gives 0).
    if (m_mode == Mode::Marked || memMainInt("ID_Zq") <= 0)
        return false;
    m_draft = Draft{};
    m_draft.VAL1 = planTab(m_tab).fixedSymbol;
    m_mode = Mode::Adding;
    return true;
}

// First step of deleting: marks the entry in the database and enters Marked mode. acceptDeletion
// or btnCancelClick finishes the step.
bool TdtmSprawPlanZq::btnDeleteClick()
{
    if (m_mode == Mode::Adding)
        return false;
    MemTable &t = tabView();
    const int key = selectedKey(t);
    if (key <= 0)
        return false;
    try {
        setMark(key, true);
    } catch (const ConcurrentChangeError &e) {
        concurrentChange(e);
        refreshUnlessKept();
        return false;
    } catch (const std::exception &e) {
        sayWriteFailure(e, kPlanDeleteFailed, QStringLiteral("plan.markFailed"));
        Refresh();
        return false;
    }
    // Reloaded so the view shows the stored mark, then the cursor is put back on the entry.
    Refresh();
    LocateEntry(key);
    m_mode = Mode::Marked;
    return true;
}

// Leaving a pending deletion unmarks the entry. A draft is simply dropped, and either way the mode
// returns to Idle.
void TdtmSprawPlanZq::btnCancelClick()
{
    if (m_mode != Mode::Adding && selectedMarked()) {
        const int key = selectedKey(tabView());
        try {
            setMark(key, false);
        } catch (const ConcurrentChangeError &e) {
            concurrentChange(e);
        } catch (const std::exception &e) {
            sayWriteFailure(e, kPlanDeleteFailed, QStringLiteral("plan.markFailed"));
        }
        // A failed unmark still reloads, unless the user chose to keep the views, so the view
        // shows what is stored.
        refreshUnlessKept();
        LocateEntry(key);
    }
    m_draft = Draft{};
    m_mode = Mode::Idle;
    // Now Idle, so the chapter list follows the selected row again rather than the dropped draft.
    srcSprawplanRb30DataChange();
}

// Writes or clears TYMCZ in its own transaction. Exceptions from the write or the commit reach the
// caller.
void TdtmSprawPlanZq::setMark(int podtyp, bool marked)
{
    const QSqlDatabase db = this->db();
    Transaction tx(db);
    const ReadRow row = entryAsRead(podtyp);
    const QVariant mark = marked ? QVariant(QStringLiteral("T")) : QVariant();
    // The mark the window will show, on the condition that the entry still shows what it showed.
    updateAsRead(db, row, {{QStringLiteral("TYMCZ"), mark}});
    // If the commit answer is lost, the read-back counts it as done only when the stored mark
    // equals the requested one and the operator is this user. Unmarking expects a mark other than
    // 'T'.
    commitOrSettle(tx, [&] {
        SqlQuery q(this->db(), kEntryMark);
        q.setParam(QStringLiteral("PODTYP"), podtyp);
        q.exec();
        return q.next() && (q.string(QStringLiteral("TYMCZ")) == QLatin1String("T")) == marked &&
               q.string(QStringLiteral("OPERATOR")) == row.operatorId;
    });
}

// The write is tied to the stamp this window loaded. The current tab's view is searched first,
// then all three, and the first view holding the key supplies TSTAMP, OPERATOR and the loaded
// TYMCZ.
ReadRow TdtmSprawPlanZq::entryAsRead(int podtyp)
{
    ReadRow row;
    row.table = QStringLiteral("ZqSPRAWPLAN");
    row.keys = {{QStringLiteral("PODTYP"), podtyp}};
    row.whenColumn = QStringLiteral("TSTAMP");
    row.whoColumn = QStringLiteral("OPERATOR");
    row.operatorId = ActiveUserId();
    // The current view may appear twice in this list. That costs only a repeated lookup.
    for (MemTable *t : {&tabView(), &m_rb30, &m_rb50, &m_rbBP}) {
        if (!t->isActive() ||
            t->lookup(QStringLiteral("PODTYP"), {podtyp}, QStringLiteral("PODTYP")).isNull())
            continue;
        const auto loaded = [&](const QString &column) {
            return t->lookup(QStringLiteral("PODTYP"), {podtyp}, column);
        };
        row.stamp = RecordStamp{loaded(QStringLiteral("TSTAMP")).toDateTime(),
                                loaded(QStringLiteral("OPERATOR")).toString()};
        row.read = {{QStringLiteral("TYMCZ"), loaded(QStringLiteral("TYMCZ"))}};
        return row;
    }
    // No view holds it (read anew meanwhile): claimed as it is stored now.
    row.stamp = readStamp(db(), entryRow(podtyp));
    return row;
}

void TdtmSprawPlanZq::concurrentChange(const ConcurrentChangeError &e)
{
    // Answering Yes reloads: m_keepViews stays false and the next refreshUnlessKept reloads.
    m_keepViews = !askYesNo(e.operatorMessage() + QStringLiteral("\r\n") + kReloadAfterConcurrentChange,
                            QStringLiteral("plan.concurrentChange"));
}

void TdtmSprawPlanZq::refreshUnlessKept()
{
    // std::exchange clears the flag as it is read, so a "keep" answer skips exactly one reload.
    if (std::exchange(m_keepViews, false))
        return;
    Refresh();
}

void TdtmSprawPlanZq::setDraftSymbol(const QString &symbol)
{
    // A symbol is chosen only on the RB33 tab. Other Rb3x tabs have their symbol fixed by
    // BtnAddClick.
    if (m_mode != Mode::Adding || m_tab != TabRb33)
        return;
    m_draft.VAL1 = symbol;
    // Clearing the symbol turns divisionEnabled off, so the classification chosen under it is
    // dropped too.
    if (symbol.isEmpty()) {
        m_draft.DZIAL.clear();
        m_draft.ROZDZIAL.clear();
    }
}

void TdtmSprawPlanZq::setDraftDivision(const QString &division)
{
    if (!divisionEnabled())
        return;
    // A chapter belongs to its division, so changing the division drops the chapter; setting the
    // same division keeps it.
    if (division != m_draft.DZIAL)
        m_draft.ROZDZIAL.clear();
    m_draft.DZIAL = division;
    // The chapter list is reopened for the draft's division. srcSprawplanRb30DataChange does not
    // do this during Adding.
    if (TdtmSprawZq *store = ReportModule()) {
        m_chapterDivision = division;
        m_chaptersOpen = store->OpenChaptersForDivision(division);
    }
}

void TdtmSprawPlanZq::setDraftChapter(const QString &chapter)
{
    if (divisionEnabled())
        m_draft.ROZDZIAL = chapter;
}

// Only Rb50-view tabs take a budget part. An id <= 0 clears both values.
void TdtmSprawPlanZq::setDraftBudgetPart(int czbId)
{
    if (m_mode != Mode::Adding || planTab(m_tab).view != PlanView::Rb50)
        return;
    if (czbId <= 0) {
        m_draft.VAL1.clear();
        m_draft.VAL3.clear();
        return;
    }
    // VAL1 gets the part's code and VAL3 its id as text, e.g. id 7 with code "12" gives VAL1 "12"
    // and VAL3 "7". An id missing from the dictionary leaves both empty.
    const QVariant code = m_czesci.lookup(QStringLiteral("CZB_ID"), {czbId}, QStringLiteral("CZESCBUDZET"));
    m_draft.VAL1 = code.toString();
    m_draft.VAL3 = code.isNull() ? QString() : QString::number(czbId);
}

void TdtmSprawPlanZq::setDraftGroup(const QString &pt)
{
    // The group's PT is stored in VAL1, which the debt view's hook reads back.
    if (m_mode == Mode::Adding && planTab(m_tab).view == PlanView::Debt)
        m_draft.VAL1 = pt;
}

// Counts stored entries of this unit, period and kind with the draft's values. btnAcceptClick
// calls it, and insertDraft calls it again inside its transaction.
bool TdtmSprawPlanZq::IsPlanEntryDuplicate()
{
    const PlanTabInfo &info = planTab(m_tab);
    const bool rb3x = info.view == PlanView::Rb3x;
    SqlQuery q(db(), kCountDuplicates + (rb3x ? kAndDivisionChapter : QString()));
    bindUnit(q);
    q.setParam(QStringLiteral("TYPSPR"), info.kind);
    q.setParam(QStringLiteral("VAL1"), m_draft.VAL1);
    if (rb3x) {
        q.setParam(QStringLiteral("DZIAL"), m_draft.DZIAL);
        q.setParam(QStringLiteral("ROZDZIAL"), m_draft.ROZDZIAL);
    }
    q.exec();
    // No result row counts as no duplicate.
    return q.next() && q.value(0).toInt() > 0;
}

bool TdtmSprawPlanZq::askWarning(const QString &text, const QString &id)
{
    // Only an explicit Yes returns true. Any other answer, such as closing the dialog, counts as
    // No.
    return dialogs().show(Message{id, MessageKind::Warning, {}, text, Buttons::YesNo}) == Answer::Yes;
}

void TdtmSprawPlanZq::btnAcceptClick()
{
    // Accept on a marked entry outside Adding finishes the deletion rather than adding.
    if (m_mode != Mode::Adding && selectedMarked()) {
        acceptDeletion();
        return;
    }
    if (m_mode != Mode::Adding)
        return;
    if (IsPlanEntryDuplicate()) {
        showError(kPlanDuplicateEntry, QStringLiteral("plan.duplicate"));
        return;
    }
    if (planTab(m_tab).view == PlanView::Rb3x)
        acceptRb3x();
    else
        acceptOther();
}

// Second step of deleting. A confirmed removal deletes the entry with its reports, a declined one
// unmarks it, and the mode returns to Idle either way.
void TdtmSprawPlanZq::acceptDeletion()
{
    const int key = selectedKey(tabView());
    if (confirmDeletion(kPlanConfirmDelete, QStringLiteral("plan.confirmDelete"), MessageKind::Warning)) {
        // The false flag leaves the ZqRB33 rows in place; only replacing by the RB33 symbol
        // removes them.
        removeEntryReported(key, planTab(m_tab).kind, false);
    } else {
        try {
            setMark(key, false);
        } catch (const ConcurrentChangeError &e) {
            concurrentChange(e);
        } catch (const std::exception &e) {
            sayWriteFailure(e, kPlanDeleteFailed, QStringLiteral("plan.markFailed"));
        }
    }
    m_mode = Mode::Idle;
    refreshUnlessKept();
    LocateEntry(key);
}

// An entry with neither division nor chapter states that the report is not filled. It is allowed
// only when the tab's view is empty, or for RB33 with kRb33ReplacingSymbol. An entry with only one
// of the two is always refused.
void TdtmSprawPlanZq::acceptRb3x()
{
    MemTable &t = tabView();
    const bool noDivision = m_draft.DZIAL.isEmpty();
    const bool noChapter = m_draft.ROZDZIAL.isEmpty();
    const bool replacing300 = m_tab == TabRb33 && m_draft.VAL1 == kRb33ReplacingSymbol;
    if (noDivision && noChapter) {
        if (!t.isEmpty() && !replacing300) {
            showWarning(kPlanNeedDivisionChapter, QStringLiteral("plan.needDivision"));
            return;
        }
        if (!askWarning(NegativeEntryQuestion(m_tab), QStringLiteral("plan.negative")))
            return;
    } else if (noDivision || noChapter) {
        showWarning(kPlanNeedDivisionChapter, QStringLiteral("plan.needDivision"));
        return;
    }
    if (!askYesNo(kPlanConfirmAdd, QStringLiteral("plan.confirmAdd"))) {
        // Declining the add drops the draft through the cancel path.
        btnCancelClick();
        return;
    }
    const int newKey = insertDraft();
    if (newKey <= 0)
        return; // the post error keeps the entry open for correction
    m_mode = Mode::Idle;
    m_draft = Draft{};
    // The draft is cleared before the reload, so the new entry is found by its key.
    Refresh();
    LocateEntry(newKey);

    if (replacing300) {
        if (!askWarning(kPlanReplace300, QStringLiteral("plan.replace300"))) {
            // Declining the replacement removes the entry just added, so nothing changes.
            removeEntryReported(newKey, planTab(m_tab).kind, false);
            refreshUnlessKept();
            return;
        }
        // Every other Rb-33 entry with a classification goes, with its reports and rows; the new
        // entry stays even when it has a division of its own.
        QList<int> replaced;
        // Keys are collected before any removal, because the removals are followed by a reload
        // that rebuilds the table being scanned.
        for (t.first(); !t.eof(); t.next()) {
            const int key = selectedKey(t);
            if (key != newKey && (!t.fieldByName(QStringLiteral("DZIAL")).asString().isEmpty() ||
                                  !t.fieldByName(QStringLiteral("ROZDZIAL")).asString().isEmpty()))
                replaced << key;
        }
        // These removals also take the matching ZqRB33 rows. A failed removal is reported and the
        // loop goes on with the next key.
        for (int key : replaced)
            removeEntryReported(key, planTab(m_tab).kind, true);
        refreshUnlessKept();
        LocateEntry(newKey);
        return;
    }
    // Any other classified entry makes earlier unclassified entries of this kind obsolete.
    replaceNegativeEntries(newKey, kPlanReplaceNegativeRb3x);
}

// Same flow for Rb50 and debt tabs, where an empty VAL1 is the unclassified entry. It is allowed
// only while the tab's view is empty.
void TdtmSprawPlanZq::acceptOther()
{
    MemTable &t = tabView();
    if (m_draft.VAL1.isEmpty()) {
        if (!t.isEmpty()) {
            showWarning(planTab(m_tab).view == PlanView::Rb50 ? kPlanNeedBudgetPart : kPlanNeedGroup,
                        QStringLiteral("plan.needValue"));
            return;
        }
        if (!askWarning(NegativeEntryQuestion(m_tab), QStringLiteral("plan.negative")))
            return;
    }
    if (!askYesNo(kPlanConfirmAdd, QStringLiteral("plan.confirmAdd"))) {
        btnCancelClick();
        return;
    }
    const int newKey = insertDraft();
    if (newKey <= 0)
        return;
    m_mode = Mode::Idle;
    m_draft = Draft{};
    Refresh();
    LocateEntry(newKey);
    replaceNegativeEntries(newKey, kPlanReplaceNegative);
}

// Rb3x rows count as unclassified when either division or chapter is empty; other views when VAL1
// is empty. Each one needs its own Yes. A No removes the new entry and stops, and removals already
// done stay, e.g. with two old entries, Yes then No removes the first old entry and the new one.
void TdtmSprawPlanZq::replaceNegativeEntries(int newKey, const QString &question)
{
    MemTable &t = tabView();
    const bool rb3x = planTab(m_tab).view == PlanView::Rb3x;
    QList<int> negatives;
    for (t.first(); !t.eof(); t.next()) {
        const int key = selectedKey(t);
        if (key == newKey)
            continue;
        const bool negative = rb3x ? (t.fieldByName(QStringLiteral("DZIAL")).asString().isEmpty() ||
                                      t.fieldByName(QStringLiteral("ROZDZIAL")).asString().isEmpty())
                                   : t.fieldByName(QStringLiteral("VAL1")).asString().isEmpty();
        if (negative)
            negatives << key;
    }
    for (int key : negatives) {
        if (!askWarning(question, QStringLiteral("plan.replaceNegative"))) {
            removeEntryReported(newKey, planTab(m_tab).kind, false);
            break;
        }
        removeEntryReported(key, planTab(m_tab).kind, false);
    }
    refreshUnlessKept();
    LocateEntry(newKey);
}

// Returns the new PODTYP, or 0 when nothing is known to be written. Each failure is shown here, so
// the callers only keep the draft open.
int TdtmSprawPlanZq::insertDraft()
{
    const PlanTabInfo &info = planTab(m_tab);
    const QString postError = info.view == PlanView::Rb3x ? kPlanPostErrorRb30 : kPlanPostError;
    try {
        int added = 0;
        // Every add for the unit holds its row of the period first: on the server the later of two
        // adds at one instant waits for the earlier and then sees its entry.
        const auto holdUnit = [&] {
            // Locks the unit's ZqOBS row for the period. holdOwnerRow's behaviour is not shown
            // here.
            holdOwnerRow(db(), QStringLiteral("ZqOBS"),
                         {{QStringLiteral("ID_Zq"), memMainInt("ID_Zq")},
                          {QStringLiteral("ROK"), memMainText("ROK")},
                          {QStringLiteral("OKRES"), memMainText("OKRES")},
                          {QStringLiteral("OKRES2"), memMainInt("OKRES2")}});
        };
        writeHolding(db(), holdUnit, [&](Transaction &tx) {
            // Asked again where the entry is written: another workstation may have added the same
            // entry while this one's question was open.
            if (IsPlanEntryDuplicate()) {
                // The transaction is rolled back and `added` stays 0, so the caller keeps the
                // draft.
                tx.rollback();
                showError(kPlanDuplicateEntry, QStringLiteral("plan.duplicate"));
                return;
            }
            // Unit columns come from MemMain, with empty text stored as NULL. OKRES2 is always 0,
            // which the duplicate query relies on.
            const qint64 key =
                insertReturningKey(db(), QStringLiteral("ZqSPRAWPLAN"), QStringLiteral("PODTYP"),
                                   {{QStringLiteral("ID_Zq"), memMainInt("ID_Zq")},
                                    {QStringLiteral("ID_Wom"), memMainInt("ID_Wom")},
                                    {QStringLiteral("REGON"), textOrNull(memMainText("REGON"))},
                                    {QStringLiteral("WK"), textOrNull(memMainText("WK"))},
                                    {QStringLiteral("PK"), textOrNull(memMainText("PK"))},
                                    {QStringLiteral("GK"), textOrNull(memMainText("GK"))},
                                    {QStringLiteral("GT"), textOrNull(memMainText("GT"))},
                                    {QStringLiteral("PT"), textOrNull(memMainText("PT"))},
                                    {QStringLiteral("ROK"), memMainText("ROK")},
                                    {QStringLiteral("KWARTAL"), memMainText("OKRES")},
                                    {QStringLiteral("OKRES2"), 0},
                                    {QStringLiteral("TYPSPR"), info.kind},
                                    {QStringLiteral("DZIAL"), textOrNull(m_draft.DZIAL)},
                                    {QStringLiteral("ROZDZIAL"), textOrNull(m_draft.ROZDZIAL)},
                                    {QStringLiteral("VAL1"), textOrNull(m_draft.VAL1)},
                                    {QStringLiteral("VAL3"), textOrNull(m_draft.VAL3)},
                                    {QStringLiteral("TSTAMP"), nextStamp(QDateTime())},
                                    {QStringLiteral("OPERATOR"), textOrNull(ActiveUserId())}});
            // A commit whose answer was lost: the entry is looked for by its key.
            const WriteOutcome outcome = commitAndReadBack(tx, [&] {
                SqlQuery q(db(), kEntryKept);
                q.setParam(QStringLiteral("PODTYP"), key);
                q.exec();
                return q.next() && q.value(0).toInt() > 0;
            });
            // Only Done sets `added`. NotDone and Unknown return 0, keeping the draft open,
            // although an Unknown write may have stored the entry.
            switch (outcome) {
            case WriteOutcome::Done:
                added = int(key);
                return;
            case WriteOutcome::NotDone:
                showError(postError, QStringLiteral("plan.postError"));
                return;
            case WriteOutcome::Unknown:
                showError(unknownWriteText(QStringLiteral("pozycja została dodana do wykazu sprawozdań")),
                          QStringLiteral("plan.postUnknown"));
                return;
            }
        });
        return added;
    } catch (const ConcurrentChangeError &e) {
        // The unit is no longer served in the period: nothing written.
        showError(e.deleted() ? e.operatorMessage() : postError, QStringLiteral("plan.postError"));
        return 0;
    } catch (const RowLockedError &e) {
        // Another workstation is writing the unit's plan: nothing written, the entry kept to confirm.
        showError(kPlanDeleteFailed + QStringLiteral("\r\n") + e.operatorMessage(), QStringLiteral("plan.rowLocked"));
        return 0;
    } catch (const std::exception &) {
        showError(postError, QStringLiteral("plan.postError"));
        return 0;
    }
}

// Deletes one entry and everything hanging on it in one transaction. Exceptions reach the caller,
// and the commit follows all the deletes.
void TdtmSprawPlanZq::removeEntry(int podtyp, const QString &kind, bool rb33Rows)
{
    const QSqlDatabase db = this->db();
    Transaction tx(db);
    auto run = [&](const QString &sql) {
        SqlQuery q(db, sql);
        q.setParam(QStringLiteral("PODTYP"), podtyp);
        if (q.hasParam(QStringLiteral("TYPSPR")))
            q.setParam(QStringLiteral("TYPSPR"), kind);
        q.exec();
    };
    // The classification of the entry, for its Rb-33 rows.
    QList<std::pair<QString, QVariant>> rb33;
    // If the entry is already gone, rb33 stays empty and no ZqRB33 rows are touched.
    if (rb33Rows) {
        SqlQuery entry(db, kSelectEntry);
        entry.setParam(QStringLiteral("PODTYP"), podtyp);
        entry.exec();
        if (entry.next())
            rb33 = {{QStringLiteral("idZq"), entry.integer(QStringLiteral("ID_Zq"))},
                    {QStringLiteral("idWom"), entry.integer(QStringLiteral("ID_Wom"))},
                    {QStringLiteral("rok"), entry.string(QStringLiteral("ROK"))},
                    {QStringLiteral("okres"), entry.string(QStringLiteral("KWARTAL"))},
                    {QStringLiteral("rodz"), entry.string(QStringLiteral("VAL1"))},
                    {QStringLiteral("dzial"), entry.string(QStringLiteral("DZIAL"))},
                    {QStringLiteral("rozdzial"), entry.string(QStringLiteral("ROZDZIAL"))}};
    }
    // The entry must still be the one shown: another workstation may have changed or removed it.
    deleteAsRead(db, entryAsRead(podtyp));
    if (!rb33.isEmpty()) {
        SqlQuery rows(db, kDeleteRb33Rows);
        for (const auto &[name, value] : rb33)
            rows.setParam(name, value);
        rows.exec();
    }
    // Every version of the entry's reports goes, not only the pointer, so nothing is left behind
    // that no list shows.
    QList<QVariant> versions;
    {
        SqlQuery q(db, kVersionsOfEntry);
        q.setParam(QStringLiteral("PODTYP"), podtyp);
        q.setParam(QStringLiteral("TYPSPR"), kind);
        q.exec();
        while (q.next())
            versions << q.value(0);
    }
    // Data rows of each table for the kind, then the error rows, are removed by the collected
    // IDSPRAW values.
    for (const QString &table : rowTablesOf(kind))
        deleteByKeys(db, table, QStringLiteral("IDSPRAW"), versions);
    deleteByKeys(db, QStringLiteral("ZqBLEDY"), QStringLiteral("IDSPRAW"), versions);
    run(kDeletePointers);
    run(kDeleteHeaders);
    // If the commit answer is lost, the removal counts as done when no row with the key remains.
    commitOrSettle(tx, [&] {
        SqlQuery q(this->db(), kEntryKept);
        q.setParam(QStringLiteral("PODTYP"), podtyp);
        q.exec();
        return q.next() && q.value(0).toInt() == 0;
    });
}

// Wraps removeEntry for the dialog flows: failures are shown and reported as false. After a
// concurrent change, m_keepViews holds the user's reload answer.
bool TdtmSprawPlanZq::removeEntryReported(int podtyp, const QString &kind, bool rb33Rows)
{
    try {
        removeEntry(podtyp, kind, rb33Rows);
        return true;
    } catch (const ConcurrentChangeError &e) {
        concurrentChange(e);
        return false;
    } catch (const std::exception &e) {
        sayWriteFailure(e, kPlanDeleteFailed, QStringLiteral("plan.deleteFailed"));
        return false;
    }
}

bool TdtmSprawPlanZq::FormClose()
{
    // The form counts as open while a draft or a deletion is pending, or while any entry of the
    // unit is still marked in the database.
    bool open = m_mode != Mode::Idle;
    if (!open) {
        try {
            SqlQuery q(db(), kCountMarked);
            bindUnit(q);
            q.exec();
            open = q.next() && q.value(0).toInt() > 0;
        } catch (const std::exception &) {
            // A failed count is treated as no marked entries, so it never blocks closing.
            open = false;
        }
    }
    if (open)
        showError(kPlanFinishBeforeClose, QStringLiteral("plan.close"));
    // The window closes whatever the planning met; the next opening plans again.
    try {
        // Runs on every close attempt, even when closing is refused. Any exception is reported as
        // a warning, never passed on.
        CreatePlannedReports(memMainText("ROK"), memMainText("OKRES"));
    } catch (const DatabaseError &e) {
        showWarning(kPlanCreateReportsFailed + e.operatorMessage(), QStringLiteral("plan.createReports"));
    } catch (const MemTableError &e) {
        showWarning(kPlanCreateReportsFailed + e.message(), QStringLiteral("plan.createReports"));
    } catch (const std::exception &e) {
        showWarning(kPlanCreateReportsFailed + QString::fromUtf8(e.what()), QStringLiteral("plan.createReports"));
    } catch (...) {
        showWarning(kPlanCreateReportsFailed + QStringLiteral("nieznany błąd"), QStringLiteral("plan.createReports"));
    }
    // Returns false while something is pending, after the error above has been shown.
    return !open;
}

// --- unit-level routines -----------------------------------------------------------------------

TdtmSprawPlanZq *PlanModule()
{
    // Null until CreatePlanModule succeeds and again after FreePlanModule.
    return g_module;
}

bool CreatePlanModule()
{
    try {
        // Idempotent: a second call keeps the existing instance.
        if (!g_module)
            g_module = new TdtmSprawPlanZq();
        return true;
    } catch (...) {
        showError(kPlanModuleAcquireFailed, QStringLiteral("plan.acquire"));
        return false;
    }
}

bool FreePlanModule()
{
    try {
        // unique_ptr deletes the instance, or does nothing when there is none. The pointer is
        // cleared, so PlanModule then returns null.
        std::unique_ptr<TdtmSprawPlanZq> module(g_module);
        g_module = nullptr;
        return true;
    } catch (...) {
        showError(kPlanModuleReleaseFailed, QStringLiteral("plan.release"));
        return false;
    }
}

// Acquires the report module, the plan module and the unit filter. release undoes whatever part
// acquire completed.
PlanEditorSession::PlanEditorSession()
{
    try {
        acquire();
    } catch (...) {
        // No destructor runs for a half-built session: give back what was taken.
        release();
        throw;
    }
}

PlanEditorSession::~PlanEditorSession()
{
    release();
}

// Each step records its success before the next one runs, and a failure returns early. release
// checks those flags and gives back only what was taken.
void PlanEditorSession::acquire()
{
    m_store = AcquireReportModule();
    if (!m_store)
        return;
    ReportModule()->OpenDivisions();
    m_module = CreatePlanModule();
    if (!m_module)
        return;
    // The unit filter is applied only while the served-units table is open. Otherwise m_filtered
    // stays false and release leaves the table alone.
    MemTable &served = dtmMainZq().period().rxqrZqObs();
    if (served.isActive()) {
        // The editor opens on the unit chosen in the main window, not on the first one.
        const int unit = currentUnit();
        m_filtered = true; // set first: a filter that fails halfway is cleared all the same
        served.setFilter([](MemTable &t) {
            return t.fieldByName(QStringLiteral("TYP_Zq")).asString() == QLatin1String("J");
        });
        // Brings back the unit read before filtering.
        dtmMainZq().period().SelectUnit(unit);
    }
}

// 0 when the served-units table is closed or empty. release skips selecting in that case.
int PlanEditorSession::currentUnit()
{
    MemTable &served = dtmMainZq().period().rxqrZqObs();
    return served.isActive() && !served.isEmpty() ? served.fieldByName(QStringLiteral("ID_Zq")).asInteger() : 0;
}

// Undoes acquire in reverse order and swallows exceptions from the filter step, so the destructor
// never throws. The flags are reset, so a second call does nothing.
void PlanEditorSession::release()
{
    try {
        if (m_filtered && mainDataModuleExists()) {
            // The main window stays on the unit the editor was left on; the filter goes in any case.
            int unit = 0;
            try {
                // A failed read leaves unit at 0, so only the filter is cleared.
                unit = currentUnit();
            } catch (...) {
            }
            dtmMainZq().period().rxqrZqObs().clearFilter();
            if (unit != 0)
                dtmMainZq().period().SelectUnit(unit);
        }
    } catch (...) {
    }
    m_filtered = false;
    if (m_module)
        FreePlanModule();
    m_module = false;
    if (m_store)
        ReleaseReportModule();
    m_store = false;
}

} // namespace pellar
