/*
 * Serves the report forms around the current report store: period and title texts, the print
 * variables and the unit data behind them, header state tests, verification, approval and
 * correction. Every function reaches the store through CurrentReportStore and its header table
 * MemSprawozd, so each acts on whichever report is current. Most return early when no header row
 * exists. The interface hooks are file-level globals, filled through their setters and consulted
 * only when set. Verification posts and saves the header, runs the validation module, then reloads
 * the headers; approval runs that verification before its wizard and writes.
 */
#include "core/ReportServices.h"

#include "core/Adresat.h"
#include "core/DataModule1Zq.h"
#include "core/InpZq.h"
#include "core/ReportContext.h"
#include "core/ReportOpen.h"
#include "core/ReportRights.h"
#include "core/dmSprawZq.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/base/Progress.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "shell/AppConfig.h"
#include "shell/PeriodHelpers.h"
#include "shell/dmMainZq.h"

#include <QDir>
#include <QSqlRecord>

#include <functional>

namespace pellar {

namespace {

// Each hook is tested before use. When unset, there is no unit override, no error list, no
// approval, no progress sink, or the main data module's empty-report rule applies.
PrintUnitSource g_printUnitSource;
ErrorListViewer g_errorListViewer;
ApprovalWizardRunner g_approvalWizard;
ProgressFactory g_progressFactory;
std::function<bool(const QString &)> g_emptyApprovalCheck;
QString g_ruleScriptPath;

// A closing date before this limit, or none at all, means a version is still open.
// CanCreateCorrection passes the same limit to its query for the same test.
const QDate kOpenLimit(1999, 1, 1);

TdtmSprawZq *store()
{
    return CurrentReportStore();
}

// True only when a store exists and its header table is open with a row; the header helpers below
// depend on it.
bool hasHeader()
{
    TdtmSprawZq *s = store();
    return s && s->MemSprawozd().isActive() && !s->MemSprawozd().isEmpty();
}

// Has no check of its own; every caller here tests hasHeader, or IsCurrentReportOpen, first.
MemField headerField(const char *name)
{
    return store()->MemSprawozd().fieldByName(QString::fromLatin1(name));
}

QString headerText(const char *name)
{
    return hasHeader() ? headerField(name).asString() : QString();
}

// Gives empty text for a missing field, a closed table or a table without rows, so an optional
// column reads as empty rather than failing.
QString fieldText(MemTable &table, const QString &name)
{
    const MemField f = table.findField(name);
    return f.isValid() && table.isActive() && !table.isEmpty() ? f.asString() : QString();
}

bool isAmount(const MemField &f)
{
    return f.type() == FieldType::Float || f.type() == FieldType::Money;
}

} // namespace

// --- texts -------------------------------------------------------------------------------------------

QString PeriodText(const QString &okres, const QString &rok)
{
    // Only the first character of okres is read. Okres 2 with rok 05 gives "2 kwartał 2005 roku".
    // Okres C gives "3 2005 roku", since A to L count 1 to 12. Any other first character, or an
    // empty okres, gives empty text.
    if (okres.isEmpty())
        return {};
    const QChar c = okres.at(0);
    if (c >= QLatin1Char('1') && c <= QLatin1Char('4'))
        return QString(c) + QStringLiteral(" kwartał 20") + rok + QStringLiteral(" roku");
    if (c >= QLatin1Char('A') && c <= QLatin1Char('L'))
        return QStringLiteral("%1 20%2 roku").arg(c.unicode() - 'A' + 1).arg(rok);
    return {};
}

namespace {
// One row per report kind; the symbol column holds a single space for kinds with no printed
// symbol.
struct KindTitles
{
    const char *kind;
    const char *shortTitle;
    const char *longTitle;
    const char *symbol;
};
const KindTitles kKinds[] = {
    {"D", "Rb-27S", "Sprawozdanie o dochodach budżetowych", "Rb-27S"},
    {"W", "Rb-28S", "Sprawozdanie o wydatkach budżetowych", "Rb-28S"},
    {"F", "Rb-NDS", "Sprawozdanie o nadwyżce/deficycie", "Rb-NDS"},
    {"P", "Rb-PDP", "Sprawozdanie z wykonania podstawowych dochodów podatkowych", "Rb-PDP"},
    {"U", "Dochody utracone", "Wnioski o przyznanie części subwencji rekompensującej utracone dochody", " "},
    {"Z", "Rb-Z", "Sprawozdanie o stanie zobowiązań wg tytułów dłużnych oraz gwarancji i poręczeń", "Rb-Z"},
    {"N", "Rb-N", "Sprawozdanie o stanie należności wg tytułów", "Rb-N"},
    {"RB30", "Rb-30", "Rb-30 Sprawozdanie z wykonania planów finansowych zakładów budżetowych", "Rb-30"},
    {"RB31", "Rb-31", "Rb-31 Sprawozdanie z wykonania planów finansowych gospodarstw pomocniczych", "Rb-31"},
    {"RB32", "Rb-32", "Rb-32 Sprawozdanie z wykonania planów finansowych środków specjalnych", "Rb-32"},
    {"RB33", "Rb-33",
     "Rb-33 Spr. z wyk. planów finansowych funduszy celowych nie posiadających osobowości prawnej", "Rb-33"},
    {"RB50", "Rb-50", "Sprawozdanie Rb-50", "Rb-50"},
    {"RBZZ", "Rb-ZZ", "Sprawozdanie Rb-27ZZ", "Rb-ZZ"},
    {"PRBN", "Należności (BP)", "Sprawozdanie o stanie należności (BP)", " "},
    {"PRBZ", "Zobowiązania (BP)",
     "Sprawozdanie o stanie zobowiązań wg tytułów dłużnych, gwarancji i poręczeń (BP)", " "},
    {"BILJ", "Bilans", "Bilans jednostki", "BILJ"},
    {"BILL", "Bilans", "Bilans łączny", "BILL"},
};
// A linear exact-match search. An unknown kind gives nullptr, which ReportTitle turns into empty
// text and ReportSymbol into a single space.
const KindTitles *titlesOf(const QString &kind)
{
    for (const KindTitles &k : kKinds) {
        if (kind == QLatin1String(k.kind))
            return &k;
    }
    return nullptr;
}
} // namespace

QString ReportTitle(const QString &kind, bool shortTitle)
{
    const KindTitles *k = titlesOf(kind);
    if (!k)
        return {};
    if (!shortTitle)
        return QString::fromUtf8(k->longTitle);
    // The short title gets " - " and the print unit's name when that name is known. For example, D
    // for a named unit gives Rb-27S, the separator and the name.
    QString title = QString::fromUtf8(k->shortTitle);
    const QString unit = printUnitData().NAZWA;
    if (!unit.isEmpty())
        title += QStringLiteral(" - ") + unit;
    return title;
}

QString ReportSymbol(const QString &kind)
{
    const KindTitles *k = titlesOf(kind);
    return k ? QString::fromUtf8(k->symbol) : QStringLiteral(" ");
}

void setPrintUnitSource(PrintUnitSource source)
{
    g_printUnitSource = std::move(source);
}

PrintUnitData printUnitData()
{
    // An installed source wins outright. Otherwise the main window's rows serve only when its
    // unit, local-government unit, year and period all equal the report's. Failing that, the two
    // register rows are queried directly. No unit ids, or a closed database, give an empty record.
    // A DatabaseError leaves every text field empty but keeps year2004OrLater.
    if (g_printUnitSource)
        return g_printUnitSource();
    // The unit and period of the report in hand, which in the import's preview are not the main
    // window's: the main window's lists serve only when they show that unit.
    PrintUnitData d;
    using Text = std::function<QString(const char *name)>;
    // Both sources fill the same fields through this lambda: the unit's name and REGON parts come
    // from zq, and the local-government fields from wom.
    const auto fill = [&d](const Text &zq, const Text &wom) {
        d.NAZWA = zq("NAZWA");
        d.REGON = zq("REGON");
        d.REGON_2 = zq("REGON_2");
        d.Wojewodztwo = wom("WOJEWODZTWO");
        d.Powiat = wom("POWIAT");
        d.Gmina = wom("GMINA");
        d.WomNazwa = wom("NAZWA");
        d.GT = wom("GT");
        d.PK = wom("PK");
        d.WK = wom("WK");
        d.GK = wom("GK");
    };
    const ReportContext c = currentReportContext();
    const ReportContext shown = mainModuleContext();
    if (mainDataModuleExists() && c.ID_Zq == shown.ID_Zq && c.ID_Wom == shown.ID_Wom && c.ROK == shown.ROK &&
        c.OKRES == shown.OKRES) {
        TdtmMainZq &m = dtmMainZq();
        const auto of = [](MemTable &t) {
            return [&t](const char *name) { return fieldText(t, QString::fromLatin1(name)); };
        };
        fill(of(m.period().rxqrZqObs()), of(m.period().rxqrWomObs()));
        d.year2004OrLater = m.IsYear2004OrLater();
        return d;
    }
    const QSqlDatabase db = mainDatabase();
    if ((c.ID_Zq <= 0 && c.ID_Wom <= 0) || !db.isOpen())
        return d;
    // The two-digit year text is compared as a string, so 03 gives false while 04 and 10 give
    // true.
    d.year2004OrLater = c.ROK.compare(QLatin1String("04")) >= 0;
    // The register's row of the unit or of its local-government unit in the report's period.
    const auto rowOf = [&](const QString &sql, int id) {
        SqlQuery q(db, sql);
        q.setParam(QStringLiteral("ROK"), c.ROK);
        q.setParam(QStringLiteral("OKRES"), c.OKRES);
        q.setParam(QStringLiteral("ID"), id);
        q.exec();
        return q.next() ? q.record() : QSqlRecord();
    };
    try {
        const QSqlRecord zq = rowOf(QStringLiteral("SELECT NAZWA, REGON, REGON_2 FROM ZqOBS WHERE ROK = :ROK AND "
                                                   "OKRES = :OKRES AND ID_Zq = :ID ORDER BY OKRES2"),
                                    c.ID_Zq);
        const QSqlRecord wom = rowOf(QStringLiteral("SELECT NAZWA, WOJEWODZTWO, POWIAT, GMINA, GT, PK, WK, GK FROM "
                                                    "WomOBS WHERE ROK = :ROK AND OKRES = :OKRES AND ID_Wom = :ID "
                                                    "ORDER BY OKRES2"),
                                     c.ID_Wom);
        const auto of = [](const QSqlRecord &r) {
            return [r](const char *name) { return r.value(QString::fromLatin1(name)).toString(); };
        };
        fill(of(zq), of(wom));
    } catch (const DatabaseError &) {
        // the printout goes on without the unit's data
    }
    return d;
}

void GetReportVariable(const QString &name, QVariant &value, const QString &kind)
{
    // Sets value only for the names it knows; any other name leaves value as passed in. Each name
    // that needs unit data calls printUnitData anew.
    const QString k = kind.isEmpty() ? headerText("TYPSPR") : kind;
    auto unit = [] { return printUnitData(); };
    if (name == QLatin1String("nazwa_woj"))
        value = unit().Wojewodztwo;
    else if (name == QLatin1String("nazwa_powiatu"))
        value = unit().Powiat;
    else if (name == QLatin1String("nazwa_gminy"))
        value = unit().Gmina;
    else if (name == QLatin1String("regon")) {
        const PrintUnitData u = unit();
        // The unit's two REGON parts are used unless the kind's data table holds its own REGON and
        // REGON_2 that are not both empty. Any std::exception while finding that table keeps the
        // unit's number.
        QString regon = u.REGON + u.REGON_2;
        try {
            if (MemTable *t = FindKindMemTable(k); t && t->isActive() && !t->isEmpty()) {
                const QString own =
                    fieldText(*t, QStringLiteral("REGON")) + fieldText(*t, QStringLiteral("REGON_2"));
                if (!own.isEmpty())
                    regon = own;
            }
        } catch (const std::exception &) {
            // the unit's number stands
        }
        value = regon;
    } else if (name == QLatin1String("nazwa_zq"))
        value = unit().NAZWA;
    else if (name == QLatin1String("adresatZq"))
        value = ChosenAddressee();
    else if (name == QLatin1String("stopka")) {
        QString text = headerText("Stamp");
        // A version above 0 appends the correction number; version 2 gives the stamp followed by "
        // Korekta Nr 2". With no header, the text is empty and nothing is appended.
        const int version = hasHeader() ? headerField("WERSJA").asInteger() : 0;
        if (version > 0)
            text += QStringLiteral(" Korekta Nr ") + QString::number(version);
        value = text;
    } else if (name == QLatin1String("symbol_spraw"))
        value = ReportSymbol(k);
    else if (name == QLatin1String("spraw_puste"))
        value = headerText("NoData") == QLatin1String("T") ? QStringLiteral("Sprawozdanie negatywne")
                                                           : QStringLiteral(" ");
    else if (name == QLatin1String("zak_bud"))
        value = store() && store()->isPlanEntryOpen()
                    ? fieldText(store()->rxqrZqSprawPlan(), QStringLiteral("VAL1"))
                    : QString();
    else if (name == QLatin1String("typ_gminy"))
        value = unit().GT;
    else if (name == QLatin1String("typ_powiatu"))
        value = unit().PK;
    else if (name == QLatin1String("typ_wom"))
        value = QStringLiteral("jednostki organizacyjnej");
    else if (name == QLatin1String("data1"))
        value = PeriodEndDayText(headerText("ROK"), headerText("OKRES"));
    else if (name == QLatin1String("rok1"))
        value = QStringLiteral("20") + headerText("ROK");
    else if (name == QLatin1String("data_spr")) {
        // The report's date, which an approval fixes, above "(rok, miesiąc, dzień)".
        const QDate date = hasHeader() ? headerField("DAT_SKW").asDateTime().date() : QDate();
        // A missing or invalid date prints as a single space, like the other blank variables.
        value = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral(" ");
    }
    else if (name == QLatin1String("woj"))
        value = unit().WK;
    else if (name == QLatin1String("gmina"))
        value = unit().GK;
    else if (name == QLatin1String("zwiazek_wom") || name == QLatin1String("typ_zw"))
        value = QStringLiteral(" ");
    else if (name == QLatin1String("Is4CyfD"))
        value = unit().year2004OrLater;
}

// --- header state --------------------------------------------------------------------------------------

bool IsOpenClosingDate(const QVariant &dataZak)
{
    // Null, invalid or unconvertible closing dates, and any date before the open limit, count as
    // open. Only a real date on or after the limit closes the report.
    if (dataZak.isNull() || !dataZak.isValid())
        return true;
    const QDate d = dataZak.toDate();
    return !d.isValid() || d < kOpenLimit;
}

// All three must hold: a header row, an open closing date, and rows read in full.
bool IsCurrentReportOpen()
{
    // A version whose rows were read only in part is shown, never worked on.
    return hasHeader() && IsOpenClosingDate(headerField("DATAZAK").value()) && store()->RowsReadWhole();
}

// A table not in edit is left alone. With keepCheck, the normal post runs together with its
// beforePost hook. Otherwise the hook is moved into a guard and cleared for this post only. The
// guard's destructor puts it back, also when post throws.
void PostWithoutBeforePost(MemTable *table, bool keepCheck)
{
    if (!table || !table->isEditing())
        return;
    if (keepCheck) {
        table->post();
        return;
    }
    struct Detach
    {
        MemTable::Hook &slot;
        MemTable::Hook kept;
        ~Detach() { slot = std::move(kept); }
    } detach{table->hooks().beforePost, std::move(table->hooks().beforePost)};
    table->hooks().beforePost = nullptr;
    table->post();
}

// A pending header edit is posted first, bypassing beforePost. RB3x kinds also need the plan
// entry's VAL1, DZIAL and ROZDZIAL, and RB50 kinds its VAL1. A closed plan entry counts as
// unfilled; every other kind needs only an open report.
bool IsReportEditable()
{
    if (!hasHeader())
        return false;
    PostWithoutBeforePost(&store()->MemSprawozd(), false);
    if (!IsCurrentReportOpen())
        return false;
    const QString kind = headerText("TYPSPR");
    MemTable &plan = store()->rxqrZqSprawPlan();
    auto filled = [&plan, s = store()](const char *f) {
        return s->isPlanEntryOpen() && !fieldText(plan, QString::fromLatin1(f)).isEmpty();
    };
    if (IsRb3xKind(kind))
        return filled("VAL1") && filled("DZIAL") && filled("ROZDZIAL");
    if (IsRb50Kind(kind))
        return filled("VAL1");
    return true;
}

// A closed or empty table is zero, and a pending edit is posted first. Only Float and Money fields
// are looked at, and nulls count as zero. The walk stops at the first non-zero amount; controls
// stay disabled during it and the cursor returns to its bookmark.
bool IsTableZero(MemTable &table)
{
    if (!table.isActive())
        return true;
    if (table.isEditing())
        table.post();
    if (table.isEmpty())
        return true;
    ControlsDisabler quiet(table);
    const MemTable::Bookmark kept = table.bookmark();
    bool zero = true;
    for (table.first(); zero && !table.eof(); table.next()) {
        for (int i = 0; i < table.fieldCount(); ++i) {
            const MemField f = table.field(i);
            if (!isAmount(f) || f.isNull())
                continue;
            if (f.type() == FieldType::Money ? !f.asMoney().isZero() : f.asFloat() != 0.0) {
                zero = false;
                break;
            }
        }
    }
    table.gotoBookmark(kept);
    return zero;
}

bool IsReportEmpty(const QString &kind)
{
    // A missing data table answers false, not empty.
    MemTable *data = FindKindDataSet(kind);
    if (!data || !IsTableZero(*data))
        return false;
    // Z and PRBZ are also checked in their extra tables; an extra table absent from the store is
    // skipped.
    QStringList more;
    if (kind == QLatin1String("Z"))
        more = {QStringLiteral("MemZ2KZ"), QStringLiteral("MemZ2PW")};
    else if (kind == QLatin1String("PRBZ"))
        more = {QStringLiteral("MEmPRBZF"), QStringLiteral("MEmPRBZK"), QStringLiteral("MemPRBZP")};
    for (const QString &name : more) {
        if (MemTable *t = FindStoreMemTable(name); t && !IsTableZero(*t))
            return false;
    }
    return true;
}

namespace {
// Does nothing unless the current report is open. A pending header edit is posted before emptiness
// is measured, and NoData is then set from IsReportEmpty. AutoSum is written only when a value is
// passed, which is the only difference between the two public wrappers.
void setNoData(const bool *autoSum)
{
    if (!IsCurrentReportOpen())
        return;
    MemTable &h = store()->MemSprawozd();
    if (h.isEditing())
        h.post();
    const bool empty = IsReportEmpty(headerText("TYPSPR"));
    h.edit();
    h.fieldByName(QStringLiteral("NoData")).setValue(BoolToTN(empty));
    if (autoSum)
        h.fieldByName(QStringLiteral("AutoSum")).setValue(BoolToTN(*autoSum));
    h.post();
}
} // namespace

void UpdateNoData()
{
    setNoData(nullptr);
}

void UpdateNoDataAndAutoSum(bool autoSum)
{
    setNoData(&autoSum);
}

SaveOutcome FlushReportHeader()
{
    // With no store, the result is a failed outcome with empty text. Otherwise NoData is refreshed
    // before the save, so the stored flag follows the data.
    if (!store())
        return SaveOutcome::failed(QString());
    MemTable &h = store()->MemSprawozd();
    if (h.isEditing())
        h.post();
    UpdateNoData();
    return store()->SaveReportHeaders();
}

void NullsToZero(MemTable &table)
{
    // Acts only on a row in edit. Unlike EnsureDataRow, it also leaves calculated fields alone and
    // does not post.
    if (!table.isEditing())
        return;
    for (int i = 0; i < table.fieldCount(); ++i) {
        MemField f = table.field(i);
        if (isAmount(f) && f.isNull() && !f.def().readOnly && !f.def().calculated)
            f.setValue(f.type() == FieldType::Money ? QVariant::fromValue(Money()) : QVariant(0.0));
    }
}

// --- verification ----------------------------------------------------------------------------------------

void setErrorListViewer(ErrorListViewer viewer)
{
    g_errorListViewer = std::move(viewer);
}

void setVerificationProgressFactory(ProgressFactory factory)
{
    g_progressFactory = std::move(factory);
}

void setRuleScriptPath(const QString &path)
{
    g_ruleScriptPath = path;
}

QString ruleScriptPath()
{
    // An explicitly set path wins; otherwise the rule script file in the program folder is used.
    if (!g_ruleScriptPath.isEmpty())
        return g_ruleScriptPath;
    return QDir(appConfig().ProgramFolder).filePath(kRuleScriptFile);
}

VerifyOutcome RunVerification(const QString &kind)
{
    TDataModule1Zq *v = DataModule1Zq();
    // Needs a store, the validation module and a header; otherwise the result is NotChecked with
    // nothing touched.
    if (!store() || !v || !hasHeader())
        return VerifyOutcome::NotChecked;
    CursorGuard hourglass;
    TdtmSprawZq *s = store();
    s->DisableFamilyControls();
    std::unique_ptr<ProgressSink> progress =
        g_progressFactory ? g_progressFactory(kVerificationProgressTitle) : nullptr;
    const int idSpraw = headerField("IDSPRAW").asInteger();
    // On every exit, including the thrown ones, this guard re-enables the family controls and, for
    // debt kinds, rebinds PRBN to MemPRBN. It also clears the progress and counter hooks and
    // finishes the progress. It is declared after progress, so it runs before the sink is
    // destroyed.
    struct Cleanup
    {
        TdtmSprawZq *s;
        TDataModule1Zq *v;
        QString kind;
        ProgressSink *progress;
        ~Cleanup()
        {
            s->EnableFamilyControls();
            if (IsDebtKind(kind))
                v->setDataSource(QStringLiteral("PRBN"), FindStoreMemTable(QStringLiteral("MemPRBN")));
            v->ProgressBar = nullptr;
            v->BeforeCounters = {};
            if (progress)
                progress->finish();
        }
    } cleanup{s, v, kind, progress.get()};
    v->ProgressBar = progress.get();
    // What changed of the error rows and counters is written only while the figures are those
    // this window read; it claims nothing of them.
    v->BeforeCounters = [s](int id) { s->HoldFiguresForCheck(id); };
    v->ReportYear = headerText("ROK");
    v->ReportPeriod = headerText("OKRES");

    ValidationOutcome outcome = ValidationOutcome::NotChecked;
    try {
        // The debt reports are checked on their stored rows.
        if (IsDebtKind(kind))
            v->BindStoredRows(kind, idSpraw);
        outcome = v->ValidateReport(idSpraw, kind, 0, 0, ruleScriptPath(), QStringLiteral("Wom"),
                                    currentReportContext().TYPWom);
    } catch (const ConcurrentChangeError &e) {
        s->OfferReadingAnew(kind, e);
        throw OperationAborted();
    } catch (const ApprovedElsewhereError &e) {
        s->OfferReadingAnew(kind, e);
        throw OperationAborted();
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("verify.failed"));
        return VerifyOutcome::NotChecked;
    } catch (const RuleScriptFileError &e) {
        showError(e.text(), QStringLiteral("verify.failed"));
        return VerifyOutcome::NotChecked;
    }
    // NotChecked from the module, and any value outside the switch, map to NotChecked.
    switch (outcome) {
    case ValidationOutcome::Clean:
        return VerifyOutcome::Passed;
    case ValidationOutcome::ErrorsFound:
        return VerifyOutcome::ErrorsFound;
    case ValidationOutcome::NotChecked:
        break;
    }
    return VerifyOutcome::NotChecked;
}

VerifyOutcome VerifyReportOutcome()
{
    // Needs a header and the modify right. Order: close the error list, post the header and data
    // edits, refresh NoData, save the headers. Only then does an empty report return Empty without
    // running the rules. A missing data table or a refused save stops by throwing
    // OperationAborted.
    if (!hasHeader())
        return VerifyOutcome::NotChecked;
    if (!hasReportRight(kRightModify)) {
        showError(kVerifyNoRightModify, QStringLiteral("verify.noRight"));
        return VerifyOutcome::NotChecked;
    }
    if (TdtmInpZq *inp = dtmInpZq())
        inp->CloseErrors();
    // The header is written below with the version's check, once: a refusal asks one question.
    if (store()->MemSprawozd().isEditing())
        store()->MemSprawozd().post();
    const QString kind = headerText("TYPSPR");
    MemTable *data = FindKindDataSet(kind);
    if (!data) {
        showPlain(kNoKindComponent.arg(kind), QStringLiteral("verify.noComponent"));
        throw OperationAborted();
    }
    if (data->isEditing())
        data->post();
    UpdateNoData();
    // A version written elsewhere since its rows were read is not checked: the question to read
    // it anew has been asked.
    if (!store()->SaveHeadersBeforeCheck(kind))
        throw OperationAborted();
    if (headerText("NoData") == QLatin1String("T"))
        return VerifyOutcome::Empty;
    // The rules walk the rows: the form's cursor goes back to the row it was on.
    const MemTable::Bookmark place = data->bookmark();
    const int row = data->recNo();
    const VerifyOutcome outcome = RunVerification(kind);
    // The headers are reloaded after every run, whatever its outcome, so the header row is the
    // stored one.
    ReloadHeaders(kind);
    // The bookmark is preferred. When it no longer holds, the old row number is used if it is
    // still in range. For example, row 5 of a table that now has 3 rows leaves the cursor where
    // the reload put it.
    if (data->isActive() && data->bookmarkValid(place))
        data->gotoBookmark(place);
    else if (data->isActive() && row > 0 && row <= data->recordCount())
        data->setRecNo(row);
    return outcome;
}

void ShowVerificationResult(int mode)
{
    if (!hasHeader())
        return;
    if (headerText("NoData") == QLatin1String("T")) {
        showInformation(kNoData, QStringLiteral("verify.noData"));
        return;
    }
    // The error count is CountB plus CountO plus CountI. A positive sum opens the error list with
    // mode when a viewer is set, and shows nothing otherwise; zero reports the data correct.
    const int errors = headerField("CountB").asInteger() + headerField("CountO").asInteger() +
                       headerField("CountI").asInteger();
    if (errors > 0) {
        if (g_errorListViewer)
            g_errorListViewer(headerText("TYPSPR"), mode);
        return;
    }
    showInformation(kDataCorrect, QStringLiteral("verify.correct"));
}

// --- approval and correction ---------------------------------------------------------------------------

bool IsReportDateNotBeforeOthers(int idSpraw, const QDateTime &date)
{
    // Walks every other header row in the list. Any valid date later than the given one fails the
    // test; equal dates, and invalid dates on either side, pass. The Back guard restores the
    // cursor on both return paths.
    if (!store())
        return true;
    MemTable &h = store()->MemSprawozd();
    ControlsDisabler quiet(h);
    const MemTable::Bookmark kept = h.bookmark();
    struct Back
    {
        MemTable &h;
        MemTable::Bookmark b;
        ~Back() { h.gotoBookmark(b); }
    } back{h, kept};
    for (h.first(); !h.eof(); h.next()) {
        if (h.fieldByName(QStringLiteral("IDSPRAW")).asInteger() == idSpraw)
            continue;
        const QDateTime other = h.fieldByName(QStringLiteral("DAT_SKW")).asDateTime();
        if (other.isValid() && date.isValid() && other > date)
            return false;
    }
    return true;
}

bool CheckApprovalDate(bool check)
{
    // Returns false unless the report is open; with check false, that is the only test.
    if (!IsCurrentReportOpen())
        return false;
    if (!check)
        return true;
    if (!IsReportDateNotBeforeOthers(headerField("IDSPRAW").asInteger(),
                                     headerField("DAT_SKW").asDateTime())) {
        showError(kApprovalDateEarlier, QStringLiteral("approve.dateEarlier"));
        return false;
    }
    return true;
}

void setApprovalWizardRunner(ApprovalWizardRunner runner)
{
    g_approvalWizard = std::move(runner);
}

void setEmptyApprovalCheck(std::function<bool(const QString &kind)> check)
{
    g_emptyApprovalCheck = std::move(check);
}

QString ApprovalStartText(const QString &periodText)
{
    return QStringLiteral("Zakończenie wprowadzania danych do sprawozdania\rza ") + periodText +
           QStringLiteral(".") + QStringLiteral("\r") +
           QStringLiteral("Po wykonaniu tej operacji nie będzie można poprawiać danych.") +
           QStringLiteral("\r\r") + QStringLiteral("Jeśli chcesz kontynuować kliknij przycisk \"Dalej\". ") +
           QStringLiteral("Anulowanie operacji przez kliknięcie przycisku \"Anuluj\".");
}

bool MayApproveEmptyReport(const QString &kind)
{
    // An installed check wins. Otherwise the main data module decides, and without that module an
    // empty report is never approvable.
    if (g_emptyApprovalCheck)
        return g_emptyApprovalCheck(kind);
    return mainDataModuleExists() && dtmMainZq().CanApproveEmptyReport(kind);
}

bool ApproveReport()
{
    // Order: header, close right, verification (whose stop returns false), a run that was not
    // checked, the empty-report rule, the wizard, the version check, then DAT_SKW written and the
    // approval. A cancelled or missing wizard returns false with nothing written.
    if (!hasHeader())
        return false;
    // Rights are checked before anything is asked, not only when the store writes.
    if (!hasReportRight(kRightClose)) {
        showError(kApproveNoRightClose, QStringLiteral("approve.noRight"));
        return false;
    }
    VerifyOutcome outcome;
    try {
        outcome = VerifyReportOutcome();
    } catch (const OperationAborted &) {
        return false;
    }
    // A report whose rules could not run was not checked: its counters are not its own.
    if (outcome == VerifyOutcome::NotChecked) {
        showError(kNotCheckedNotApprovable, QStringLiteral("approve.notChecked"));
        return false;
    }
    const QString kind = headerText("TYPSPR");
    const QString period = PeriodText(headerText("OKRES"), headerText("ROK"));
    if (headerText("NoData") == QLatin1String("T") && !MayApproveEmptyReport(kind)) {
        showError(kEmptyNotApprovable, QStringLiteral("approve.empty"));
        return false;
    }
    // The wizard starts from the header's current date and writes the chosen one back into chosen.
    QDateTime chosen = headerField("DAT_SKW").asDateTime();
    if (!g_approvalWizard || !g_approvalWizard(ApprovalStartText(period), chosen, &chosen))
        return false;
    // Written elsewhere while the wizard was open: not approved, and the offer to read it anew.
    if (!store()->ConfirmVersionUnchanged(kind, kApprovalRefused))
        return false;
    MemTable &h = store()->MemSprawozd();
    if (!h.isEditing())
        h.edit();
    // The chosen date is posted into the header before ApproveCurrentReport runs.
    h.fieldByName(QStringLiteral("DAT_SKW")).setValue(chosen);
    h.post();
    if (!store()->ApproveCurrentReport()) {
        // The store has said why. A server that stays away after the commit leaves the report
        // shown as it is: its state is read once the server answers.
        if (!store()->commitOutcomeUnknown())
            ReloadHeaders(kind);
        return false;
    }
    // Said once the store holds the approval: a refusal, a failure or a lost line never follow it.
    showInformation(kApprovalDone, QStringLiteral("approve.done"));
    ReloadHeaders(kind);
    return true;
}

int ReloadHeaders(const QString &kind)
{
    // With no store, the result is 0. The current IDSPRAW is kept, the headers reloaded, and that
    // id located again. A missing id is reported, but the count is still returned; a negative
    // count means the read failed.
    if (!store())
        return 0;
    MemTable &h = store()->MemSprawozd();
    QString id;
    if (hasHeader())
        id = h.fieldByName(QStringLiteral("IDSPRAW")).asString();
    const int count = store()->LoadReportHeaders(kind);
    // A read that failed has been said, and the list shown before stays.
    if (count >= 0 && !id.isEmpty() && !h.locate(QStringLiteral("IDSPRAW"), id.toInt()))
        showPlain(kHeaderNotFound.arg(id), QStringLiteral("headers.notFound"));
    return count;
}

bool CanCreateCorrection()
{
    // Only for a closed version whose rows were read in full. The query counts open versions
    // (closing date null or before the limit) with the same unit, local-government unit, year,
    // period, OKRES2, kind and subtype. A correction is possible only when there are none, and a
    // database failure answers false.
    if (!hasHeader() || !store()->RowsReadWhole() || IsCurrentReportOpen())
        return false;
    try {
        SqlQuery q(
            store()->reportDatabase(),
            QStringLiteral("SELECT COUNT(*) AS ILE FROM ZqSPRAWOZD S, ZqSPRAWOZD S1 WHERE "
                           "(S.DATAZAK<:GRANICA OR S.DATAZAK IS NULL) AND S1.IDSPRAW=:IDSPRAW AND "
                           "S1.ID_Wom=S.ID_Wom AND S1.ID_Zq=S.ID_Zq AND S1.ROK=S.ROK AND S1.OKRES=S.OKRES "
                           "AND S1.OKRES2=S.OKRES2 AND S1.TYPSPR=S.TYPSPR AND S1.PODTYP=S.PODTYP"));
        q.setParam(QStringLiteral("GRANICA"), kOpenLimit);
        q.setParam(QStringLiteral("IDSPRAW"), headerField("IDSPRAW").asInteger());
        q.exec();
        return q.next() && q.integer(QStringLiteral("ILE")) == 0;
    } catch (const DatabaseError &) {
        return false;
    }
}

bool CreateCorrection()
{
    // No header, a No answer, a correction made, a read-anew answer, or a correction the store
    // reports as not made all return true. A header that could not be stored, an unknown commit
    // outcome, or a refusal whose shown version is still located returns false.
    if (!hasHeader())
        return true;
    const QString kind = headerText("TYPSPR");
    // AutoSum is read from the shown version before the reload and written onto the newly loaded
    // header afterwards.
    const QString autoSum = headerText("AutoSum");
    const QString period = PeriodText(headerText("OKRES"), headerText("ROK"));
    Message ask;
    ask.id = QStringLiteral("correction.ask");
    ask.kind = MessageKind::Warning;
    ask.text = kCorrectionQuestion.arg(period);
    ask.buttons = Buttons::YesNo;
    if (dialogs().show(ask) != Answer::Yes)
        return true;
    // No correction of a header that was not stored: the window keeps what it shows.
    if (!FlushReportHeader().stored())
        return false;
    // The unknown-outcome counter taken before the call tells an unanswered commit apart from a
    // plain failure below.
    const int unknown = store()->unknownOutcomes();
    const int shown = headerField("IDSPRAW").asInteger();
    const WriteWatch watch(store());
    if (store()->CreateCorrectionVersion(kind) == 0) {
        // A window behind the stored versions has been asked whether to read them anew: read, the
        // form shows the newest version; "Nie" keeps the version it showed, as it showed it.
        if (watch.outcome().refused()) {
            if (watch.outcome().answer == AfterRefusal::ReadAnew)
                return true;
            MemTable &h = store()->MemSprawozd();
            return !h.locate(QStringLiteral("IDSPRAW"), shown);
        }
        // Whether it was made is not known, and so said; the server does not answer.
        if (store()->unknownOutcomes() != unknown)
            return false;
        showError(kCorrectionNotMade, QStringLiteral("correction.notMade"));
        return true;
    }
    store()->LoadReportHeaders(kind);
    MemTable &h = store()->MemSprawozd();
    h.edit();
    h.fieldByName(QStringLiteral("AutoSum")).setValue(autoSum);
    h.post();
    // The correction is made whatever this write met: a header not stored has been said, and the
    // next save writes it.
    static_cast<void>(FlushReportHeader());
    return true;
}

void ReloadCurrentReport()
{
    // Uses the table of the header's TYPSPR. Checks are switched off for the reload, and the
    // table's read-only flag and the check setting are put back after it.
    MemTable *table = FindKindMemTable(QString());
    if (!table)
        return;
    const bool readOnly = table->isReadOnly();
    TdtmInpZq *inp = dtmInpZq();
    const bool checks = inp && inp->ChecksEnabled;
    if (inp)
        inp->ChecksEnabled = false;
    store()->LoadCurrentReport(headerText("TYPSPR"));
    table->setReadOnly(readOnly);
    if (inp)
        inp->ChecksEnabled = checks;
}

bool AskPrint()
{
    return askYesNo(kAskPrint, QStringLiteral("print.ask"));
}

// ControlNumber is the numeric sum of the two codes, each taken as 0 when it is not a number. For
// example, dzial 600 and rozdzial 60016 give 60616. Every sum is reset to 0.
void TD2Sum::Reset(const QString &dzial, const QString &rozdzial)
{
    Dzial = dzial;
    Rozdzial = rozdzial;
    bool ok = false;
    const int d = dzial.toInt(&ok);
    const int dz = ok ? d : 0;
    const int r = rozdzial.toInt(&ok);
    ControlNumber = dz + (ok ? r : 0);
    Sums.fill(0.0);
}

} // namespace pellar
