#include "core/dmSprawZq.h"

#include "core/FamilyStoreSlot.h"
#include "core/ReportRights.h"
#include "core/StampCod.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "shell/PeriodHelpers.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

#include <memory>
#include <stdexcept>

namespace pellar {

namespace {

// --- SQL of the store ------------------------------------------------------------------------

const QString kSelectHeaders = QStringLiteral(
    "SELECT * FROM ZqSPRAWOZD WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES "
    "AND OKRES2=:OKRES2 AND TYPSPR=:TYPSPR AND PODTYP=:PODTYP ORDER BY WERSJA");
const QString kUpdateHeader = QStringLiteral(
    "UPDATE ZqSPRAWOZD SET WERSJA=:WERSJA, DAT_SKW=:DAT_SKW, NODATA=:NODATA, AUTOSUM=:AUTOSUM, "
    "COUNTB=:COUNTB, COUNTO=:COUNTO, COUNTI=:COUNTI, UWAGI=:UWAGI, DOPOPR=:DOPOPR, KTOPOPR=:KTOPOPR, "
    "DOKIEDY=:DOKIEDY, AKTUALNE=:AKTUALNE WHERE IDSPRAW=:IDSPRAW");
const QString kUpdatePointerVersion =
    QStringLiteral("UPDATE ZqSPRAWAKT SET WERSJA=:WERSJA WHERE IDSPRAW=:IDSPRAW");
const QString kSelectClosingDate = QStringLiteral("SELECT DATAZAK FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW");
const QString kSelectReportDate = QStringLiteral("SELECT DAT_SKW FROM ZqSPRAWOZD WHERE IDSPRAW= :IDSPRAW");
const QString kSelectUnitIdentity = QStringLiteral(
    "SELECT REGON,WK,PK,GK,GT,PT,REGON_2,TYP_Zq FROM ZqOBS WHERE ROK=:ROK AND OKRES=:OKRES AND "
    "OKRES2=:OKRES2 AND ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq");
const QString kSelectUnitType = QStringLiteral(
    "SELECT TYPWom FROM ZqOBS J WHERE  J.ID_Wom= :ID_Wom AND J.ID_Zq= :ID_Zq AND J.ROK=:ROK AND "
    "J.OKRES=:OKRES AND OKRES2=:OKRES2");
const QString kCountKindDue =
    QStringLiteral("SELECT COUNT(*) FROM ZqS_TYPOKR WHERE TYPSPR=:TYPSPR AND OKRES=:OKRES AND OKRES2=:OKRES2 "
                   "AND GMPW LIKE :GMPW");
const QString kCountKindDueInPeriod = QStringLiteral(
    "SELECT COUNT(*) FROM ZqS_TYPOKR WHERE TYPSPR=:TYPSPR AND OKRES=:OKRES AND GMPW LIKE :GMPW");
const QString kSelectKindFlags = QStringLiteral("SELECT PRZEKAZ,OBOW,PRZEKPUSTE FROM ZqS_TYPOKR WHERE "
                                                "TYPSPR=:TYPSPR AND OKRES=:OKRES AND OKRES2=:OKRES2");
const QString kSelectPointer = QStringLiteral(
    "SELECT IDSPRAW,WERSJA,DAT_SKW FROM ZqSPRAWAKT WHERE ID_Zq=:ID_Zq AND ID_Wom=:ID_Wom AND ROK=:ROK "
    "AND OKRES=:OKRES AND OKRES2=:OKRES2 AND TYPSPR=:TYPSPR AND PODTYP=:PODTYP");
const QString kSelectPointerAnySubPeriod = QStringLiteral(
    "SELECT IDSPRAW,WERSJA,DAT_SKW FROM ZqSPRAWAKT WHERE ID_Zq=:ID_Zq AND ID_Wom=:ID_Wom AND ROK=:ROK "
    "AND OKRES=:OKRES AND TYPSPR=:TYPSPR AND PODTYP=:PODTYP");
const QString kUpdatePointerNewVersion = QStringLiteral(
    "UPDATE ZqSPRAWAKT SET WERSJA=:WERSJA, IDSPRAW=:IDSPRAW, RODZSPR=:RODZSPR WHERE ID_Zq=:ID_Zq AND "
    "ID_Wom=:ID_Wom AND ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2 AND TYPSPR=:TYPSPR AND PODTYP=:PODTYP");
const QString kInsertPointer = QStringLiteral(
    "INSERT INTO ZqSPRAWAKT (ID_Zq,ID_Wom,ROK,OKRES,OKRES2,TYPSPR,PODTYP,WERSJA,IDSPRAW,DAT_SKW,PRZEKAZ,"
    "OBOW,PRZEKPUSTE,RODZSPR) VALUES (:ID_Zq,:ID_Wom,:ROK,:OKRES,:OKRES2,:TYPSPR,:PODTYP,:WERSJA,:IDSPRAW,"
    ":DAT_SKW,:PRZEKAZ,:OBOW,:PRZEKPUSTE,:RODZSPR)");
const QString kSelectUnitTypes = QStringLiteral(
    "SELECT TYPWom, TYP_Zq FROM ZqOBS J WHERE  J.ID_Wom= :ID_Wom AND J.ID_Zq= :ID_Zq AND J.ROK=:ROK AND "
    "J.OKRES=:OKRES AND OKRES2=:OKRES2");
const QString kInsertHeader = QStringLiteral(
    "INSERT INTO ZqSPRAWOZD (ID_Zq,ID_Wom,ROK,OKRES,OKRES2,TYPSPR,WERSJA,DATAROZP,DAT_SKW,PODTYP,AUTOSUM,"
    "NODATA,STAMP,ZRODLODAN,WERPROG) VALUES (:ID_Zq,:ID_Wom,:ROK,:OKRES,:OKRES2,:TYPSPR,:WERSJA,:DATAROZP,"
    ":DAT_SKW,:PODTYP,:AUTOSUM,:NODATA,:STAMP,:ZRODLODAN,:WERPROG)");
const QString kStartPointer = QStringLiteral("UPDATE ZqSPRAWAKT SET WERSJA=0 WHERE IDSPRAW=:IDSPRAW");
const QString kStartHeader = QStringLiteral(
    "UPDATE ZqSPRAWOZD SET WERSJA=0, DAT_SKW=:DAT_SKW, NODATA='T', AUTOSUM='T' WHERE IDSPRAW=:IDSPRAW");
const QString kSelectHeaderForClose =
    QStringLiteral("SELECT ROK,OKRES,TYPSPR,WERSJA,ID_Zq,DAT_SKW FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW");
const QString kCloseHeader =
    QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK=:DATAZAK, STAMP=:STAMP WHERE IDSPRAW=:IDSPRAW");
const QString kClosePointer = QStringLiteral("UPDATE ZqSPRAWAKT SET DAT_SKW=:DAT_SKW WHERE IDSPRAW=:IDSPRAW");
const QString kCountOpenVersions = QStringLiteral(
    "SELECT COUNT(*) FROM ZqSPRAWOZD S, ZqSPRAWOZD R WHERE R.IDSPRAW=:IDSPRAW AND S.ID_Wom=R.ID_Wom AND "
    "S.ID_Zq=R.ID_Zq AND S.ROK=R.ROK AND S.OKRES=R.OKRES AND S.OKRES2=R.OKRES2 AND S.TYPSPR=R.TYPSPR AND "
    "S.PODTYP=R.PODTYP AND (S.DATAZAK IS NULL OR S.DATAZAK < :LIMIT)");
const QString kSelectHeaderForDelete = QStringLiteral(
    "SELECT TYPSPR,ROK,OKRES,OKRES2,ID_Wom,ID_Zq,PODTYP,DATAWYSLANIA FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW");
const QString kDeleteRowsOf = QStringLiteral("DELETE FROM %1 WHERE IDSPRAW= :IDSPRAW ");
const QString kSelectPointerOfVersion =
    QStringLiteral("SELECT IDSPRAW FROM ZqSPRAWAKT WHERE IDSPRAW=:IDSPRAW");
const QString kSelectOtherVersions = QStringLiteral(
    "SELECT IDSPRAW,WERSJA,DAT_SKW FROM ZqSPRAWOZD WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND "
    "OKRES=:OKRES AND OKRES2=:OKRES2 AND TYPSPR=:TYPSPR AND PODTYP=:PODTYP AND IDSPRAW<>:IDSPRAW "
    "ORDER BY WERSJA DESC");
const QString kRepointPointer = QStringLiteral(
    "UPDATE ZqSPRAWAKT SET IDSPRAW=:NEWID, WERSJA=:WERSJA, DAT_SKW=:DAT_SKW WHERE IDSPRAW=:IDSPRAW");
const QString kDeleteHeader = QStringLiteral("DELETE FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW");
const QString kDeletePointer = QStringLiteral("DELETE FROM ZqSPRAWAKT WHERE IDSPRAW=:IDSPRAW");
const QString kSelectPlan = QStringLiteral(
    "SELECT PODTYP,ID_Wom,REGON,WK,PK,GK,GT,PT,ROK,KWARTAL,OKRES2,DAT_SKW,UWAGI,TYPSPR,DZIAL,ROZDZIAL,"
    "VAL1,VAL2,VAL3,TYMCZ FROM ZqSPRAWPLAN WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND TYPSPR=:TYPSPR AND "
    "ROK=:ROK AND KWARTAL=:OKRES AND OKRES2=:OKRES2 ORDER BY PODTYP");
const QString kDeleteUnitPlan = QStringLiteral(
    "DELETE FROM ZqSPRAWPLAN WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND KWARTAL=:OKRES AND "
    "OKRES2=:OKRES2");
const QString kSelectLatestDuePeriod = QStringLiteral(
    "SELECT T.OKRES, T.OKRES2 FROM ZqS_TYPOKR T, S_OKRESNR N, S_OKRESNR C WHERE T.TYPSPR=:TYPSPR AND "
    "T.GMPW LIKE :GMPW AND N.OKRES=T.OKRES AND C.OKRES=:OKRES AND N.NUMER<C.NUMER ORDER BY N.NUMER DESC");
const QString kSelectPlanEntriesOf = QStringLiteral(
    "SELECT * FROM ZqSPRAWPLAN WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND TYPSPR=:TYPSPR AND ROK=:ROK AND "
    "KWARTAL=:KWARTAL AND OKRES2=:OKRES2 ORDER BY PODTYP");
const QString kSelectPreviousPointer = QStringLiteral(
    "SELECT A.IDSPRAW, A.OKRES FROM ZqSPRAWAKT A, S_OKRESNR N, S_OKRESNR C WHERE A.ID_Wom=:ID_Wom AND "
    "A.ID_Zq=:ID_Zq AND A.ROK=:ROK AND A.TYPSPR=:TYPSPR AND A.PODTYP=:PODTYP AND A.WERSJA<>-1 AND "
    "N.OKRES=A.OKRES AND C.OKRES=:OKRES AND N.NUMER<C.NUMER ORDER BY N.NUMER DESC");
const QString kSelectPlanEntry =
    QStringLiteral("SELECT DZIAL,ROZDZIAL,VAL1,VAL3 FROM ZqSPRAWPLAN WHERE PODTYP=:PODTYP");
const QString kSelectEarlierRb3xEntries = QStringLiteral(
    "SELECT P.PODTYP, P.KWARTAL FROM ZqSPRAWPLAN P, S_OKRESNR N, S_OKRESNR C WHERE P.ID_Wom=:ID_Wom AND "
    "P.ID_Zq=:ID_Zq AND P.ROK=:ROK AND P.TYPSPR=:TYPSPR AND P.DZIAL=:DZIAL AND P.ROZDZIAL=:ROZDZIAL AND "
    "P.VAL1=:VAL1 AND N.OKRES=P.KWARTAL AND C.OKRES=:OKRES AND N.NUMER<C.NUMER ORDER BY N.NUMER DESC");
const QString kSelectEarlierRb50Entries = QStringLiteral(
    "SELECT P.PODTYP, P.KWARTAL FROM ZqSPRAWPLAN P, S_OKRESNR N, S_OKRESNR C WHERE P.ID_Wom=:ID_Wom AND "
    "P.ID_Zq=:ID_Zq AND P.ROK=:ROK AND P.TYPSPR=:TYPSPR AND P.VAL3=:VAL3 AND N.OKRES=P.KWARTAL AND "
    "C.OKRES=:OKRES AND N.NUMER<C.NUMER ORDER BY N.NUMER DESC");
const QString kSelectStartedPointerOfEntry = QStringLiteral(
    "SELECT IDSPRAW, OKRES FROM ZqSPRAWAKT WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND "
    "TYPSPR=:TYPSPR AND PODTYP=:PODTYP AND WERSJA>=0");
const QString kSetNoDataN = QStringLiteral("UPDATE ZqSPRAWOZD SET NODATA='N' WHERE IDSPRAW=:IDSPRAW");
const QString kCopiedPlanWarning = QStringLiteral(
    "W przepisywanym planie wystąpiły rekordy z podziałką klasyfikacyjną niewłaściwą dla aktualnego okresu");

const QString kPartNamesSql = QStringLiteral("SELECT CZB_ID,NAZWA,CZESCBUDZET FROM S_CZESCIB");
const QString kGroupNamesSql = QStringLiteral("SELECT PT,NAZWASKROT FROM S_DDP");

// --- messages --------------------------------------------------------------------------------

const QString kNoRightModify = QStringLiteral("Nie posiadasz uprawnień do modyfikacji sprawozdań.");
const QString kNoRightClose = QStringLiteral("Nie posiadasz uprawnień do zatwierdzania sprawozdań.");
const QString kNoRightDelete = QStringLiteral("Nie posiadasz uprawnień do usuwania sprawozdań.");
const QString kSaveFailed =
    QStringLiteral("Nie udało się zapisać sprawozdania. Sprawozdanie w bazie danych pozostało bez zmian.");
const QString kHeadersFailed = QStringLiteral(
    "Nie udało się zapisać nagłówka sprawozdania. Sprawozdanie w bazie danych pozostało bez zmian.");
const QString kLoadHeadersFailed = QStringLiteral("Nie udało się odczytać wersji sprawozdania.");
const QString kCreateFailed =
    QStringLiteral("Nie udało się utworzyć nowej wersji sprawozdania. Baza danych pozostała bez zmian.");
const QString kStartFailed =
    QStringLiteral("Nie udało się zainicjować sprawozdania. Baza danych pozostała bez zmian.");
const QString kCloseFailed = QStringLiteral(
    "Nie udało się zatwierdzić sprawozdania. Sprawozdanie w bazie danych pozostało bez zmian.");
const QString kCorrectionFailed =
    QStringLiteral("Nie udało się utworzyć korekty sprawozdania. Baza danych pozostała bez zmian.");
const QString kDeleteFailed =
    QStringLiteral("Nie udało się usunąć sprawozdania. Sprawozdanie w bazie danych pozostało bez zmian.");
const QString kCopyFailed = QStringLiteral(
    "Nie udało się przepisać planu sprawozdania. Sprawozdanie w bazie danych pozostało bez zmian.");
const QString kRebuildFailed =
    QStringLiteral("Nie udało się odtworzyć wykazu sprawozdań jednostki. Baza danych pozostała bez zmian.");

const QDate kOpenLimit(1999, 1, 1);
const char *const kRbKinds[] = {"RB30", "RB31", "RB32", "RB33", "RB50", "RBZZ"};

// A failure inside an operation, carried to the operation's one message.
class StoreFailure : public std::runtime_error
{
public:
    explicit StoreFailure(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

QString failureText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DatabaseError *>(&e))
        return db->operatorMessage();
    if (const auto *mem = dynamic_cast<const MemTableError *>(&e))
        return mem->message();
    if (const auto *store = dynamic_cast<const StoreFailure *>(&e))
        return store->text();
    return QString::fromUtf8(e.what());
}

QVariant nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The default report date of a period: the day after its last day, or now when that is later.
QDateTime defaultReportDateOf(const QString &year, const QString &code)
{
    const QDate next = PeriodEndNextDay(year, code);
    if (!next.isValid())
        throw StoreFailure(QStringLiteral("Nieprawidłowy okres sprawozdawczy %1 %2.").arg(code, year));
    const QDateTime start(next, QTime(0, 0));
    const QDateTime now = QDateTime::currentDateTime();
    return now > start ? now : start;
}

// A date column that may come back as text (SQLite) or as a date; null when empty.
QDate dateValue(const SqlQuery &q, const QString &name)
{
    return q.isNull(name) ? QDate() : q.date(name);
}

QVariant dateTimeValue(const SqlQuery &q, const QString &name)
{
    if (q.isNull(name))
        return {};
    const QDateTime dt = q.dateTime(name);
    return dt.isValid() ? QVariant(dt) : QVariant();
}

int countOf(SqlQuery &q)
{
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

// The unit and period a report row belongs to (a query or the plan view).
template <class Query>
void bindUnitPeriod(Query &q, int idWom, int idZq, const QString &rok, const QString &okres, int okres2)
{
    q.setParam(QStringLiteral("ID_Wom"), idWom);
    q.setParam(QStringLiteral("ID_Zq"), idZq);
    q.setParam(QStringLiteral("ROK"), rok);
    q.setParam(QStringLiteral("OKRES"), okres);
    q.setParam(QStringLiteral("OKRES2"), okres2);
}

bool isAmountField(const FieldDef &def)
{
    return def.type == FieldType::Money || def.type == FieldType::Float;
}

} // namespace

// --- unit-level state --------------------------------------------------------------------------

namespace {
TdtmSprawZq *g_currentStore = nullptr;
} // namespace

void showStoreError(const QString &text)
{
    showError(text, QStringLiteral("dmSprawZq.module"));
}

namespace detail {
void makeCurrentReportStore(TdtmSprawZq *store)
{
    g_currentStore = store;
}

void forgetCurrentReportStore(TdtmSprawZq *store)
{
    if (g_currentStore == store)
        g_currentStore = nullptr;
}
} // namespace detail

TdtmSprawZq *CurrentReportStore()
{
    return g_currentStore;
}

bool AcquireReportModule()
{
    return acquireFamilyStore<TdtmSprawZq>();
}

bool ReleaseReportModule()
{
    return releaseFamilyStore<TdtmSprawZq>();
}

TdtmSprawZq *ReportModule()
{
    return familyStore<TdtmSprawZq>();
}

int ReportStoreRefCount()
{
    return familyStoreSlot<TdtmSprawZq>().refCount();
}

// --- creation ------------------------------------------------------------------------------------

TdtmSprawZq::TdtmSprawZq(QObject *parent) : QObject(parent), m_memSprawozd(QStringLiteral("MemSprawozd"))
{
    setObjectName(QStringLiteral("dtmSprawZq"));
    defineHeaderTable();
    definePlanView();
    defineDictionaryViews();
    m_memSprawozd.open();
}

TdtmSprawZq::~TdtmSprawZq() = default;

void TdtmSprawZq::defineHeaderTable()
{
    struct F
    {
        const char *name;
        FieldType type;
        int size;
    };
    // The first 29 bear the names and order of the first 29 columns of ZqSPRAWOZD.
    const F fields[] = {
        {"IDSPRAW", FieldType::Integer, 0},     {"ID_Zq", FieldType::Integer, 0},
        {"ID_Wom", FieldType::Integer, 0},      {"ROK", FieldType::String, 2},
        {"OKRES", FieldType::String, 1},        {"OKRES2", FieldType::Integer, 0},
        {"TYPSPR", FieldType::String, 4},       {"PODTYP", FieldType::Integer, 0},
        {"WERSJA", FieldType::Integer, 0},      {"DATAROZP", FieldType::Date, 0},
        {"DATAZAK", FieldType::Date, 0},        {"DATAWYSLANIA", FieldType::DateTime, 0},
        {"DAT_SKW", FieldType::DateTime, 0},    {"OPERATOR", FieldType::String, 4},
        {"LastModify", FieldType::DateTime, 0}, {"LastPrint", FieldType::DateTime, 0},
        {"NoData", FieldType::String, 1},       {"AutoSum", FieldType::String, 1},
        {"CountB", FieldType::Integer, 0},      {"CountO", FieldType::Integer, 0},
        {"CountI", FieldType::Integer, 0},      {"Aktualne", FieldType::Integer, 0},
        {"Stamp", FieldType::String, 20},       {"ZdarzWysl", FieldType::Integer, 0},
        {"ZdarzImp", FieldType::Integer, 0},    {"Uwagi", FieldType::Memo, 0},
        {"DOPOPR", FieldType::String, 1},       {"KTOPOPR", FieldType::String, 80},
        {"DOKIEDY", FieldType::Date, 0},        {"ZRODLODAN", FieldType::String, 1},
        {"WERPROG", FieldType::String, 20},     {"JESTU", FieldType::String, 1},
        {"ZDOPIS", FieldType::String, 20},
    };
    for (const F &f : fields)
        m_memSprawozd.addField(QString::fromLatin1(f.name), f.type, f.size);
    m_memSprawozd.setFieldReadOnly(QStringLiteral("IDSPRAW"), true);
}

void TdtmSprawZq::definePlanView()
{
    MemTable &t = m_plan.table();
    t.addField(QStringLiteral("PODTYP"), FieldType::Integer);
    t.addField(QStringLiteral("ID_Wom"), FieldType::Integer);
    t.addField(QStringLiteral("REGON"), FieldType::String, 9);
    t.addField(QStringLiteral("WK"), FieldType::String, 2);
    t.addField(QStringLiteral("PK"), FieldType::String, 2);
    t.addField(QStringLiteral("GK"), FieldType::String, 2);
    t.addField(QStringLiteral("GT"), FieldType::String, 1);
    t.addField(QStringLiteral("PT"), FieldType::String, 1);
    t.addField(QStringLiteral("ROK"), FieldType::String, 2);
    t.addField(QStringLiteral("KWARTAL"), FieldType::String, 1);
    t.addField(QStringLiteral("OKRES2"), FieldType::Integer);
    t.addField(QStringLiteral("DAT_SKW"), FieldType::Date);
    t.addField(QStringLiteral("UWAGI"), FieldType::Memo);
    t.addField(QStringLiteral("TYPSPR"), FieldType::String, 4);
    t.addField(QStringLiteral("DZIAL"), FieldType::String, 3);
    t.addField(QStringLiteral("ROZDZIAL"), FieldType::String, 5);
    t.addField(QStringLiteral("VAL1"), FieldType::String, 16);
    t.addField(QStringLiteral("VAL2"), FieldType::String, 16);
    t.addField(QStringLiteral("VAL3"), FieldType::String, 16);
    t.addField(QStringLiteral("TYMCZ"), FieldType::String, 1);
    FieldDef name;
    name.name = QStringLiteral("CZBNazwa");
    name.type = FieldType::String;
    name.size = 252;
    name.calculated = true;
    t.addField(name);
    t.hooks().onCalcFields = [this](MemTable &plan) { computePartName(plan); };
    m_plan.setSql(kSelectPlan);
}

void TdtmSprawZq::defineDictionaryViews()
{
    const QString validOnPeriodEnd = QStringLiteral(" WHERE DPOCZ<=:DKON AND DKON>=:DKON");
    m_dzial.setSql(QStringLiteral("SELECT DZIAL,NAZWA,DPOCZ,DKON FROM S_DZIAL") + validOnPeriodEnd +
                   QStringLiteral(" ORDER BY DZIAL"));
    m_rozdz.setSql(QStringLiteral("SELECT DZIAL,ROZDZIAL,NAZWA,DPOCZ,DKON FROM S_ROZDZ") + validOnPeriodEnd +
                   QStringLiteral(" AND DZIAL=:DZIAL ORDER BY ROZDZIAL"));
    m_parD.setSql(QStringLiteral("SELECT PAR,NAZWA,GPW,DPOCZ,DKON FROM S_PARD") + validOnPeriodEnd +
                  QStringLiteral(" AND GPW LIKE :GPW ORDER BY PAR"));
    m_parW.setSql(QStringLiteral("SELECT PAR,NAZWA,GPW,DPOCZ,DKON FROM S_PARW") + validOnPeriodEnd +
                  QStringLiteral(" AND GPW LIKE :GPW ORDER BY PAR"));
    m_parD4.setSql(QStringLiteral("SELECT PAR4,NAZWA FROM S_PARD4 ORDER BY PAR4"));
    m_parW4.setSql(QStringLiteral("SELECT PAR4,NAZWA FROM S_PARW4 ORDER BY PAR4"));

    auto addCommon = [](MemTable &t, const QString &key, int keySize) {
        t.addField(key, FieldType::String, keySize);
    };
    addCommon(m_dzial.table(), QStringLiteral("DZIAL"), 3);
    addCommon(m_rozdz.table(), QStringLiteral("DZIAL"), 3);
    addCommon(m_rozdz.table(), QStringLiteral("ROZDZIAL"), 5);
    addCommon(m_parD.table(), QStringLiteral("PAR"), 3);
    addCommon(m_parW.table(), QStringLiteral("PAR"), 3);
    for (MemQueryView *v : {&m_dzial, &m_rozdz, &m_parD, &m_parW}) {
        v->table().addField(QStringLiteral("NAZWA"), FieldType::String, 252);
        if (v == &m_parD || v == &m_parW)
            v->table().addField(QStringLiteral("GPW"), FieldType::String, 16);
        v->table().addField(QStringLiteral("DPOCZ"), FieldType::Date);
        v->table().addField(QStringLiteral("DKON"), FieldType::Date);
    }
    for (MemQueryView *v : {&m_parD4, &m_parW4}) {
        v->table().addField(QStringLiteral("PAR4"), FieldType::String, 1);
        v->table().addField(QStringLiteral("NAZWA"), FieldType::String, 252);
    }
    m_rozdz.beforeOpen = [](MemQueryView &view) {
        if (view.param(QStringLiteral("DZIAL")).toString().isEmpty())
            view.setParam(QStringLiteral("DZIAL"), QStringLiteral("000"));
    };
}

QSqlDatabase TdtmSprawZq::reportDatabase() const
{
    return importDatabase();
}

QSqlDatabase TdtmSprawZq::dictionaryDatabase() const
{
    return mainDatabase();
}

// --- helpers -------------------------------------------------------------------------------------

bool TdtmSprawZq::refuseWithoutRight(const QString &option, const QString &message)
{
    if (hasReportRight(option))
        return false;
    m_lastError = message;
    showError(message, QStringLiteral("dmSprawZq.rights"));
    return true;
}

void TdtmSprawZq::reportFailure(const QString &what, const QString &detail)
{
    m_lastError = detail.isEmpty() ? what : what + QStringLiteral("\r\n") + detail;
    showError(m_lastError, QStringLiteral("dmSprawZq.failure"));
}

TdtmSprawZq::UnitIdentity TdtmSprawZq::readUnitIdentity(const QString &rok, const QString &okres, int okres2,
                                                        int idWom, int idZq)
{
    SqlQuery q(reportDatabase(), kSelectUnitIdentity);
    bindUnitPeriod(q, idWom, idZq, rok, okres, okres2);
    q.exec();
    UnitIdentity u;
    if (!q.next())
        return u;
    u.found = true;
    u.REGON = q.string(QStringLiteral("REGON"));
    u.WK = q.string(QStringLiteral("WK"));
    u.PK = q.string(QStringLiteral("PK"));
    u.GK = q.string(QStringLiteral("GK"));
    u.GT = q.string(QStringLiteral("GT"));
    u.PT = q.string(QStringLiteral("PT"));
    u.REGON_2 = q.string(QStringLiteral("REGON_2"));
    u.TYP_Zq = q.string(QStringLiteral("TYP_Zq"));
    return u;
}

QDate TdtmSprawZq::readHeaderReportDate(int idSpraw)
{
    SqlQuery q(reportDatabase(), kSelectReportDate);
    q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    q.exec();
    if (!q.next() || q.isNull(QStringLiteral("DAT_SKW")))
        return {};
    return q.dateTime(QStringLiteral("DAT_SKW")).date();
}

void TdtmSprawZq::addRowToControlSum(MemTable &table, int firstField)
{
    for (int i = firstField; i < table.fieldCount(); ++i) {
        if (!isAmountField(table.fieldDef(i)) || table.fieldDef(i).calculated)
            continue;
        MemField f = table.field(i);
        if (!f.isNull())
            m_sumaKontrolna += f.asMoney();
    }
}

bool TdtmSprawZq::isClosedInDatabase(int idSpraw)
{
    SqlQuery q(reportDatabase(), kSelectClosingDate);
    q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    q.exec();
    int rows = 0;
    QDate closed;
    while (q.next()) {
        ++rows;
        closed = dateValue(q, QStringLiteral("DATAZAK"));
    }
    return rows == 1 && closed.isValid() && closed > kOpenLimit;
}

// --- family operations ---------------------------------------------------------------------------

bool TdtmSprawZq::LoadReport(const QString &kind, int idSpraw)
{
    Q_UNUSED(kind);
    Q_UNUSED(idSpraw);
    qWarning("TdtmSprawZq::LoadReport called on a store without report rows");
    return false;
}

bool TdtmSprawZq::SaveReportRows(const SaveTarget &target)
{
    Q_UNUSED(target);
    m_lastError = QStringLiteral("Ten moduł nie zapisuje danych sprawozdań.");
    return false;
}

bool TdtmSprawZq::OpenChapters(const QString &kind)
{
    Q_UNUSED(kind);
    return false;
}

MemTable *TdtmSprawZq::SourceOfKind(const QString &kind)
{
    QString name =
        kind.size() == 1 ? QStringLiteral("Src") + kind + QStringLiteral("2") : QStringLiteral("Src") + kind;
    if (name == QLatin1String("SrcPRBZ"))
        name = QStringLiteral("SrcPRBZE");
    return m_sources.value(name, nullptr);
}

bool TdtmSprawZq::saveReportBody(const SaveTarget &target)
{
    if (ResetsControlSum())
        resetControlSum();
    if (isClosedInDatabase(target.IDSPRAW))
        return false;
    Transaction tx(reportDatabase());
    m_lastError.clear();
    bool written = false;
    try {
        written = SaveReportRows(target);
    } catch (...) {
        if (ResetsControlSum())
            resetControlSum();
        throw;
    }
    if (!written) {
        if (ResetsControlSum())
            resetControlSum();
        throw StoreFailure(m_lastError);
    }
    tx.commit();
    return true;
}

bool TdtmSprawZq::SaveReport(const QString &kind, int idSpraw, int idWom, int idZq, const QString &rok,
                             const QString &okres, int okres2, bool final)
{
    if (ResetsControlSum())
        resetControlSum();
    if (!HandlesKind(kind))
        return false; // a kind of another store: nothing is written
    if (refuseWithoutRight(kRightModify, kNoRightModify))
        return false;
    try {
        return saveReportBody(SaveTarget{kind, idSpraw, idWom, idZq, rok, okres, okres2, final});
    } catch (const std::exception &e) {
        reportFailure(kSaveFailed, failureText(e));
        return false;
    }
}

// --- headers -------------------------------------------------------------------------------------

int TdtmSprawZq::LoadReportHeaders(const QString &kind)
{
    const ReportContext c = currentReportContext();
    return LoadReportHeadersFor(kind, c.ID_Wom, c.ID_Zq, c.ROK, c.OKRES, c.OKRES2);
}

int TdtmSprawZq::loadHeadersBody(const QString &kind, int idWom, int idZq, const QString &rok,
                                 const QString &okres, int okres2)
{
    const int subtype = CurrentSubtype(kind);
    ControlsDisabler quiet(m_memSprawozd);
    struct KeyWritable
    {
        MemTable &t;
        explicit KeyWritable(MemTable &table) : t(table)
        {
            t.setFieldReadOnly(QStringLiteral("IDSPRAW"), false);
        }
        ~KeyWritable() { t.setFieldReadOnly(QStringLiteral("IDSPRAW"), true); }
    } writable(m_memSprawozd);
    if (!m_memSprawozd.isActive())
        m_memSprawozd.open();
    if (m_memSprawozd.isEditing())
        m_memSprawozd.cancel();
    m_memSprawozd.emptyTable();

    auto openHeaders = [&](SqlQuery &q) {
        bindUnitPeriod(q, idWom, idZq, rok, okres, okres2);
        q.setParam(QStringLiteral("TYPSPR"), kind);
        q.setParam(QStringLiteral("PODTYP"), subtype);
        q.exec();
    };
    auto q = std::make_unique<SqlQuery>(reportDatabase(), kSelectHeaders);
    openHeaders(*q);
    bool hasRow = q->next();
    if (!hasRow) {
        createReportVersionBody(kind, idWom, idZq, rok, okres, okres2, -1, false);
        // A fresh query: the server keeps a prepared statement in the transaction it began in.
        q = std::make_unique<SqlQuery>(reportDatabase(), kSelectHeaders);
        openHeaders(*q);
        hasRow = q->next();
    }
    int rows = 0;
    for (; hasRow; hasRow = q->next()) {
        m_memSprawozd.append();
        try {
            // The first 29 fields bear the names of the table's leading columns.
            for (int i = 0; i < 29; ++i)
                m_memSprawozd.field(i).setValue(q->value(m_memSprawozd.fieldDef(i).name));
            const QString source = q->string(QStringLiteral("ZRODLODAN"));
            m_memSprawozd.fieldByName(QStringLiteral("ZRODLODAN")).setValue(nullIfEmpty(source));
            m_memSprawozd.fieldByName(QStringLiteral("WERPROG"))
                .setValue(nullIfEmpty(q->string(QStringLiteral("WERPROG"))));
            const bool remark = !q->string(QStringLiteral("UWAGI")).isEmpty();
            m_memSprawozd.fieldByName(QStringLiteral("JESTU"))
                .setValue(remark ? QStringLiteral("U") : QVariant());
            m_memSprawozd.fieldByName(QStringLiteral("ZDOPIS")).setValue(nullIfEmpty(DataSourceText(source)));
            m_memSprawozd.post();
        } catch (...) {
            m_memSprawozd.cancel();
            throw;
        }
        ++rows;
    }
    // The latest version is the one in work.
    m_memSprawozd.last();
    return rows;
}

int TdtmSprawZq::LoadReportHeadersFor(const QString &kind, int idWom, int idZq, const QString &rok,
                                      const QString &okres, int okres2)
{
    try {
        return loadHeadersBody(kind, idWom, idZq, rok, okres, okres2);
    } catch (const std::exception &e) {
        reportFailure(kLoadHeadersFailed, failureText(e));
        return -1;
    }
}

void TdtmSprawZq::saveReportHeadersBody()
{
    MemTable &m = m_memSprawozd;
    m.checkBrowseMode();
    if (m.isEmpty())
        return;
    const MemTable::Bookmark place = m.bookmark();
    ControlsDisabler quiet(m);
    struct Back
    {
        MemTable &t;
        MemTable::Bookmark b;
        ~Back() { t.gotoBookmark(b); }
    } back{m, place};
    m.first();
    const int firstVersion = m.fieldByName(QStringLiteral("WERSJA")).asInteger();
    if (firstVersion < 0)
        return;
    const QSqlDatabase db = reportDatabase();
    Transaction tx(db);
    if (firstVersion == 0 && m.recordCount() == 1) {
        SqlQuery p(db, kUpdatePointerVersion);
        p.setParam(QStringLiteral("WERSJA"), 0);
        p.setParam(QStringLiteral("IDSPRAW"), m.fieldByName(QStringLiteral("IDSPRAW")).value());
        p.exec();
    }
    SqlQuery u(db, kUpdateHeader);
    for (; !m.eof(); m.next()) {
        auto v = [&m](const char *name) { return m.fieldByName(QString::fromLatin1(name)).value(); };
        u.setParam(QStringLiteral("WERSJA"), v("WERSJA"));
        u.setParam(QStringLiteral("DAT_SKW"), v("DAT_SKW"));
        u.setParam(QStringLiteral("NODATA"), v("NoData"));
        u.setParam(QStringLiteral("AUTOSUM"), v("AutoSum"));
        u.setParam(QStringLiteral("COUNTB"), v("CountB"));
        u.setParam(QStringLiteral("COUNTO"), v("CountO"));
        u.setParam(QStringLiteral("COUNTI"), v("CountI"));
        u.setParam(QStringLiteral("UWAGI"), v("Uwagi"));
        u.setParam(QStringLiteral("DOPOPR"), v("DOPOPR"));
        u.setParam(QStringLiteral("KTOPOPR"), v("KTOPOPR"));
        u.setParam(QStringLiteral("DOKIEDY"), v("DOKIEDY"));
        u.setParam(QStringLiteral("AKTUALNE"), v("Aktualne"));
        u.setParam(QStringLiteral("IDSPRAW"), v("IDSPRAW"));
        u.exec();
    }
    tx.commit();
}

bool TdtmSprawZq::SaveReportHeaders()
{
    if (refuseWithoutRight(kRightModify, kNoRightModify))
        return false;
    try {
        saveReportHeadersBody();
        return true;
    } catch (const std::exception &e) {
        reportFailure(kHeadersFailed, failureText(e));
        return false;
    }
}

bool TdtmSprawZq::LoadCurrentReport(const QString &kind)
{
    if (m_memSprawozd.isEmpty())
        return false;
    return LoadReport(kind, m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger());
}

bool TdtmSprawZq::SaveCurrentReport(const QString &kind, bool final)
{
    if (m_memSprawozd.isEmpty())
        return false;
    const QDate closed = m_memSprawozd.fieldByName(QStringLiteral("DATAZAK")).asDate();
    if (closed.isValid() && closed > kOpenLimit)
        return false;
    const ReportContext c = currentReportContext();
    return SaveReport(kind, m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger(), c.ID_Wom,
                      c.ID_Zq, c.ROK, c.OKRES, c.OKRES2, final);
}

bool TdtmSprawZq::SaveCurrentReportWithHeaders(const QString &kind, bool final)
{
    if (ResetsControlSum())
        resetControlSum();
    if (refuseWithoutRight(kRightModify, kNoRightModify))
        return false;
    if (m_memSprawozd.isEmpty())
        return false;
    try {
        Transaction tx(reportDatabase());
        saveReportHeadersBody();
        const QDate closed = m_memSprawozd.fieldByName(QStringLiteral("DATAZAK")).asDate();
        bool rows = false;
        if (!closed.isValid() || closed <= kOpenLimit) {
            const ReportContext c = currentReportContext();
            rows = saveReportBody(SaveTarget{kind,
                                             m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger(),
                                             c.ID_Wom, c.ID_Zq, c.ROK, c.OKRES, c.OKRES2, final});
        }
        tx.commit();
        return rows;
    } catch (const std::exception &e) {
        reportFailure(kSaveFailed, failureText(e));
        return false;
    }
}

// --- plan entries and subtype ----------------------------------------------------------------------

bool TdtmSprawZq::OpenPlanEntry(const QString &kind)
{
    const ReportContext c = currentReportContext();
    return OpenPlanEntryFor(kind, c.ID_Wom, c.ID_Zq, c.ROK, c.OKRES, c.OKRES2);
}

bool TdtmSprawZq::OpenPlanEntryFor(const QString &kind, int idWom, int idZq, const QString &rok,
                                   const QString &okres, int okres2)
{
    try {
        m_plan.close();
        bindUnitPeriod(m_plan, idWom, idZq, rok, okres, okres2);
        m_plan.setParam(QStringLiteral("TYPSPR"), kind);
        m_plan.open(reportDatabase());
        return true;
    } catch (const std::exception &e) {
        m_lastError = failureText(e);
        return false;
    }
}

int TdtmSprawZq::CurrentSubtype(const QString &kind)
{
    if (!IsRbOrDebtKind(kind))
        return 0;
    MemTable &plan = m_plan.table();
    if (!m_plan.isOpen() || plan.isEmpty())
        return -1;
    if (plan.fieldByName(QStringLiteral("TYPSPR")).asString() != kind)
        return -1;
    return plan.fieldByName(QStringLiteral("PODTYP")).asInteger();
}

// --- lifecycle -------------------------------------------------------------------------------------

bool TdtmSprawZq::kindDueInPeriod(const QString &kind, const QString &period, const QString &unitType)
{
    const ReportContext c = currentReportContext();
    if (c.kindDueInPeriod)
        return c.kindDueInPeriod(kind, period);
    if (c.ROK >= QLatin1String("04") && kind == QLatin1String("U"))
        return false;
    SqlQuery q(reportDatabase(), kCountKindDueInPeriod);
    q.setParam(QStringLiteral("TYPSPR"), kind);
    q.setParam(QStringLiteral("OKRES"), period);
    q.setParam(QStringLiteral("GMPW"), QStringLiteral("%") + unitType + QStringLiteral("%"));
    return countOf(q) > 0;
}

bool TdtmSprawZq::IsReportDue(int idWom, int idZq, const QString &kind, const QString &rok,
                              const QString &okres, int okres2)
{
    SqlQuery t(reportDatabase(), kSelectUnitType);
    bindUnitPeriod(t, idWom, idZq, rok, okres, okres2);
    t.exec();
    if (!t.next())
        return false;
    // The type goes in as a parameter of the pattern, never into the text.
    SqlQuery q(reportDatabase(), kCountKindDue);
    q.setParam(QStringLiteral("TYPSPR"), kind);
    q.setParam(QStringLiteral("OKRES"), okres);
    q.setParam(QStringLiteral("OKRES2"), okres2);
    q.setParam(QStringLiteral("GMPW"),
               QStringLiteral("%") + t.string(QStringLiteral("TYPWom")) + QStringLiteral("%"));
    return countOf(q) > 0;
}

TdtmSprawZq::PointerRow TdtmSprawZq::readPointerRow(int idWom, int idZq, const QString &rok,
                                                    const QString &okres, int okres2, const QString &kind,
                                                    int podtyp, bool compareSubPeriod)
{
    SqlQuery q(reportDatabase(), compareSubPeriod ? kSelectPointer : kSelectPointerAnySubPeriod);
    q.setParam(QStringLiteral("ID_Zq"), idZq);
    q.setParam(QStringLiteral("ID_Wom"), idWom);
    q.setParam(QStringLiteral("ROK"), rok);
    q.setParam(QStringLiteral("OKRES"), okres);
    if (compareSubPeriod)
        q.setParam(QStringLiteral("OKRES2"), okres2);
    q.setParam(QStringLiteral("TYPSPR"), kind);
    q.setParam(QStringLiteral("PODTYP"), podtyp);
    q.exec();
    PointerRow p;
    if (!q.next())
        return p;
    p.found = true;
    p.IDSPRAW = q.integer(QStringLiteral("IDSPRAW"));
    p.WERSJA = q.integer(QStringLiteral("WERSJA"));
    p.DAT_SKW = dateTimeValue(q, QStringLiteral("DAT_SKW"));
    return p;
}

namespace {

// The statements of version creation, each prepared on first use and bound anew for every report,
// so that planning a whole period parses each text once. The unit, kind and due lookups are kept:
// version creation writes only headers and pointer rows, never the tables they read.
class VersionWriter
{
public:
    explicit VersionWriter(TdtmSprawZq &store) : m_store(store), m_db(store.reportDatabase()) {}

    int create(const QString &kind, int idWom, int idZq, const QString &rok, const QString &okres, int okres2,
               int podtyp, bool onlyNew)
    {
        if (podtyp == -1)
            podtyp = m_store.CurrentSubtype(kind);
        if (podtyp == -1)
            return 0;
        const UnitRow &unit = unitRow(idWom, idZq, rok, okres, okres2);
        if (!unit.found || !isDue(kind, unit.TYPWom, okres, okres2))
            return 0;

        SqlQuery &pq = query(m_selectPointer, kSelectPointer);
        bindUnitPeriod(pq, idWom, idZq, rok, okres, okres2);
        pq.setParam(QStringLiteral("TYPSPR"), kind);
        pq.setParam(QStringLiteral("PODTYP"), podtyp);
        pq.exec();
        const bool found = pq.next();
        int version = -1;
        QVariant reportDate;
        if (found) {
            if (onlyNew) {
                pq.query().finish();
                return 0;
            }
            version = pq.integer(QStringLiteral("WERSJA")) + 1;
            reportDate = dateTimeValue(pq, QStringLiteral("DAT_SKW"));
        } else {
            reportDate = defaultReportDate(rok, okres);
        }
        pq.query().finish();

        Transaction tx(m_db);
        SqlQuery &hq = query(m_insertHeader, insertHeaderSql());
        bindUnitPeriod(hq, idWom, idZq, rok, okres, okres2);
        hq.setParam(QStringLiteral("TYPSPR"), kind);
        hq.setParam(QStringLiteral("WERSJA"), version);
        hq.setParam(QStringLiteral("DATAROZP"), m_today);
        hq.setParam(QStringLiteral("DAT_SKW"), reportDate);
        hq.setParam(QStringLiteral("PODTYP"), podtyp);
        hq.setParam(QStringLiteral("AUTOSUM"), QStringLiteral("T"));
        hq.setParam(QStringLiteral("NODATA"), QStringLiteral("T"));
        hq.setParam(QStringLiteral("STAMP"), kPlannedStamp);
        hq.setParam(QStringLiteral("ZRODLODAN"), QStringLiteral("M"));
        hq.setParam(QStringLiteral("WERPROG"), kProgramVersion);
        hq.exec();
        qint64 id = 0;
        if (hq.backend() == Backend::Firebird) {
            if (hq.next())
                id = hq.value(0).toLongLong();
            hq.query().finish();
        } else {
            id = hq.query().lastInsertId().toLongLong();
        }
        if (id <= 0)
            throw StoreFailure(QStringLiteral("Baza danych nie nadała identyfikatora nowej wersji."));
        const QString rodzSpr = unit.TYP_Zq == QLatin1String("G") ? QStringLiteral("G") : QStringLiteral("J");

        SqlQuery &p =
            found ? query(m_updatePointer, kUpdatePointerNewVersion) : query(m_insertPointer, kInsertPointer);
        p.clearParams();
        bindUnitPeriod(p, idWom, idZq, rok, okres, okres2);
        p.setParam(QStringLiteral("TYPSPR"), kind);
        p.setParam(QStringLiteral("PODTYP"), podtyp);
        p.setParam(QStringLiteral("WERSJA"), version);
        p.setParam(QStringLiteral("IDSPRAW"), int(id));
        p.setParam(QStringLiteral("RODZSPR"), rodzSpr);
        if (!found) {
            const KindFlags &flags = kindFlags(kind, okres, okres2);
            p.setParam(QStringLiteral("DAT_SKW"), reportDate);
            p.setParam(QStringLiteral("PRZEKAZ"), flags.PRZEKAZ);
            p.setParam(QStringLiteral("OBOW"), flags.OBOW);
            p.setParam(QStringLiteral("PRZEKPUSTE"), flags.PRZEKPUSTE);
        }
        p.exec();
        tx.commit();
        return int(id);
    }

private:
    struct UnitRow
    {
        bool found = false;
        QString TYPWom;
        QString TYP_Zq;
    };
    struct KindFlags
    {
        QVariant PRZEKAZ, OBOW, PRZEKPUSTE;
    };

    SqlQuery &query(std::unique_ptr<SqlQuery> &slot, const QString &sql)
    {
        if (!slot)
            slot = std::make_unique<SqlQuery>(m_db, sql);
        return *slot;
    }

    // Read once: the clock asks the time zone every time, and one planning is one moment.
    QVariant defaultReportDate(const QString &rok, const QString &okres)
    {
        const QString key = rok + QLatin1Char('|') + okres;
        auto it = m_defaultDates.constFind(key);
        if (it != m_defaultDates.constEnd())
            return *it;
        return *m_defaultDates.insert(key, defaultReportDateOf(rok, okres));
    }

    QString insertHeaderSql() const
    {
        QString sql = kInsertHeader;
        if (backend(m_db) == Backend::Firebird)
            sql += QStringLiteral(" RETURNING IDSPRAW");
        return sql;
    }

    const UnitRow &unitRow(int idWom, int idZq, const QString &rok, const QString &okres, int okres2)
    {
        const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(idWom).arg(idZq).arg(rok, okres).arg(okres2);
        auto it = m_units.constFind(key);
        if (it != m_units.constEnd())
            return *it;
        SqlQuery &q = query(m_selectUnit, kSelectUnitTypes);
        bindUnitPeriod(q, idWom, idZq, rok, okres, okres2);
        q.exec();
        UnitRow row;
        if (q.next()) {
            row.found = true;
            row.TYPWom = q.string(QStringLiteral("TYPWom"));
            row.TYP_Zq = q.string(QStringLiteral("TYP_Zq"));
        }
        q.query().finish();
        return *m_units.insert(key, row);
    }

    // The unit type goes in as a parameter of the pattern, never into the text.
    bool isDue(const QString &kind, const QString &unitType, const QString &okres, int okres2)
    {
        const QString key = QStringLiteral("%1|%2|%3|%4").arg(kind, unitType, okres).arg(okres2);
        auto it = m_due.constFind(key);
        if (it != m_due.constEnd())
            return *it;
        SqlQuery &q = query(m_countDue, kCountKindDue);
        q.setParam(QStringLiteral("TYPSPR"), kind);
        q.setParam(QStringLiteral("OKRES"), okres);
        q.setParam(QStringLiteral("OKRES2"), okres2);
        q.setParam(QStringLiteral("GMPW"), QStringLiteral("%") + unitType + QStringLiteral("%"));
        const bool due = countOf(q) > 0;
        q.query().finish();
        m_due.insert(key, due);
        return due;
    }

    const KindFlags &kindFlags(const QString &kind, const QString &okres, int okres2)
    {
        const QString key = QStringLiteral("%1|%2|%3").arg(kind, okres).arg(okres2);
        auto it = m_flags.constFind(key);
        if (it != m_flags.constEnd())
            return *it;
        SqlQuery &q = query(m_selectFlags, kSelectKindFlags);
        q.setParam(QStringLiteral("TYPSPR"), kind);
        q.setParam(QStringLiteral("OKRES"), okres);
        q.setParam(QStringLiteral("OKRES2"), okres2);
        q.exec();
        KindFlags flags;
        if (q.next()) {
            flags.PRZEKAZ = nullIfEmpty(q.string(QStringLiteral("PRZEKAZ")));
            flags.OBOW = nullIfEmpty(q.string(QStringLiteral("OBOW")));
            flags.PRZEKPUSTE = nullIfEmpty(q.string(QStringLiteral("PRZEKPUSTE")));
        }
        q.query().finish();
        return *m_flags.insert(key, flags);
    }

    TdtmSprawZq &m_store;
    QSqlDatabase m_db;
    std::unique_ptr<SqlQuery> m_selectUnit, m_countDue, m_selectPointer, m_insertHeader, m_insertPointer,
        m_updatePointer, m_selectFlags;
    QHash<QString, UnitRow> m_units;
    QHash<QString, bool> m_due;
    QHash<QString, KindFlags> m_flags;
    QHash<QString, QVariant> m_defaultDates;
    const QDate m_today = QDate::currentDate();
};

} // namespace

int TdtmSprawZq::createReportVersionBody(const QString &kind, int idWom, int idZq, const QString &rok,
                                         const QString &okres, int okres2, int podtyp, bool onlyNew)
{
    VersionWriter writer(*this);
    return writer.create(kind, idWom, idZq, rok, okres, okres2, podtyp, onlyNew);
}

int TdtmSprawZq::CreateReportVersion(const QString &kind, int idWom, int idZq, const QString &rok,
                                     const QString &okres, int okres2, int podtyp, bool onlyNew)
{
    try {
        return createReportVersionBody(kind, idWom, idZq, rok, okres, okres2, podtyp, onlyNew);
    } catch (const std::exception &e) {
        reportFailure(kCreateFailed, failureText(e));
        return 0;
    }
}

int TdtmSprawZq::CreatePlannedReportVersions(const QString &rok, const QString &okres, int okres2,
                                             const QList<PlannedReport> &reports, QList<int> *ids)
{
    if (ids)
        ids->clear();
    QList<int> created;
    created.reserve(reports.size());
    int count = 0;
    try {
        Transaction tx(reportDatabase());
        VersionWriter writer(*this);
        for (const PlannedReport &r : reports) {
            const int id = writer.create(r.kind, r.ID_Wom, r.ID_Zq, rok, okres, okres2, r.PODTYP, true);
            created.append(id);
            if (id > 0)
                ++count;
        }
        tx.commit();
    } catch (const std::exception &e) {
        reportFailure(kCreateFailed, failureText(e));
        return -1;
    }
    if (ids)
        *ids = created;
    return count;
}

int TdtmSprawZq::CreateReportForCurrentUnit(const QString &kind)
{
    const ReportContext c = currentReportContext();
    return CreateReportVersion(kind, c.ID_Wom, c.ID_Zq, c.ROK, c.OKRES, c.OKRES2, -1, false);
}

bool TdtmSprawZq::startPlannedReportBody(const QString &kind, int idWom, int idZq, const QString &rok,
                                         const QString &okres, int podtyp)
{
    const PointerRow pointer = readPointerRow(idWom, idZq, rok, okres, 0, kind, podtyp, false);
    if (!pointer.found || pointer.WERSJA != -1)
        return false;
    const QSqlDatabase db = reportDatabase();
    Transaction tx(db);
    SqlQuery p(db, kStartPointer);
    p.setParam(QStringLiteral("IDSPRAW"), pointer.IDSPRAW);
    p.exec();
    SqlQuery h(db, kStartHeader);
    h.setParam(QStringLiteral("DAT_SKW"), defaultReportDateOf(rok, okres));
    h.setParam(QStringLiteral("IDSPRAW"), pointer.IDSPRAW);
    h.exec();
    tx.commit();
    return true;
}

bool TdtmSprawZq::StartPlannedReport(const QString &kind, int idWom, int idZq, const QString &rok,
                                     const QString &okres, int okres2, int podtyp)
{
    Q_UNUSED(okres2); // the pointer row is found without the sub-period
    if (refuseWithoutRight(kRightModify, kNoRightModify))
        return false;
    try {
        return startPlannedReportBody(kind, idWom, idZq, rok, okres, podtyp);
    } catch (const std::exception &e) {
        reportFailure(kStartFailed, failureText(e));
        return false;
    }
}

bool TdtmSprawZq::CloseReport(int idSpraw)
{
    if (refuseWithoutRight(kRightClose, kNoRightClose))
        return false;
    try {
        const QSqlDatabase db = reportDatabase();
        Transaction tx(db);
        SqlQuery h(db, kSelectHeaderForClose);
        h.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        h.exec();
        if (!h.next())
            throw StoreFailure(QStringLiteral("Brak nagłówka sprawozdania w bazie danych."));
        QString stamp;
        try {
            stamp = MakeStamp(h.string(QStringLiteral("ROK")), h.string(QStringLiteral("OKRES")),
                              h.string(QStringLiteral("TYPSPR")), m_sumaKontrolna,
                              h.integer(QStringLiteral("WERSJA")), h.integer(QStringLiteral("ID_Zq")));
        } catch (const std::invalid_argument &) {
            throw StoreFailure(QStringLiteral("Nie można wyznaczyć znacznika kontrolnego sprawozdania."));
        }
        const QVariant reportDate = dateTimeValue(h, QStringLiteral("DAT_SKW"));
        SqlQuery u(db, kCloseHeader);
        u.setParam(QStringLiteral("DATAZAK"), QDate::currentDate());
        u.setParam(QStringLiteral("STAMP"), stamp);
        u.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        u.exec();
        SqlQuery p(db, kClosePointer);
        p.setParam(QStringLiteral("DAT_SKW"), reportDate);
        p.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        p.exec();
        tx.commit();
        return true;
    } catch (const std::exception &e) {
        reportFailure(kCloseFailed, failureText(e));
        return false;
    }
}

bool TdtmSprawZq::CloseCurrentReport()
{
    if (m_memSprawozd.isEmpty())
        return false;
    return CloseReport(m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger());
}

int TdtmSprawZq::CreateCorrectionVersionFor(const QString &kind, int idSpraw, int idWom, int idZq,
                                            const QString &rok, const QString &okres, int okres2)
{
    if (refuseWithoutRight(kRightModify, kNoRightModify))
        return 0;
    const QSqlDatabase db = reportDatabase();
    try {
        SqlQuery open(db, kCountOpenVersions);
        open.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        open.setParam(QStringLiteral("LIMIT"), kOpenLimit);
        if (countOf(open) > 0)
            return 0; // a report has at most one open version
        SqlQuery sub(db, QStringLiteral("SELECT PODTYP FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW"));
        sub.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        sub.exec();
        const int podtyp = sub.next() ? sub.integer(QStringLiteral("PODTYP")) : -1;

        Transaction tx(db);
        const int newId = createReportVersionBody(kind, idWom, idZq, rok, okres, okres2, podtyp, false);
        if (newId <= 0)
            return 0;
        loadHeadersBody(kind, idWom, idZq, rok, okres, okres2);
        // The rows of the version in work, still in memory, become the correction's.
        if (!saveReportBody(SaveTarget{kind, newId, idWom, idZq, rok, okres, okres2, false}))
            throw StoreFailure(QStringLiteral("Nowa wersja sprawozdania jest zamknięta."));
        tx.commit();
        return newId;
    } catch (const std::exception &e) {
        const QString detail = failureText(e);
        try {
            loadHeadersBody(kind, idWom, idZq, rok, okres, okres2);
        } catch (...) {
        }
        reportFailure(kCorrectionFailed, detail);
        return 0;
    }
}

int TdtmSprawZq::CreateCorrectionVersion(const QString &kind)
{
    if (m_memSprawozd.isEmpty())
        return 0;
    const ReportContext c = currentReportContext();
    return CreateCorrectionVersionFor(kind, m_memSprawozd.fieldByName(QStringLiteral("IDSPRAW")).asInteger(),
                                      c.ID_Wom, c.ID_Zq, c.ROK, c.OKRES, c.OKRES2);
}

bool TdtmSprawZq::DeleteReportVersion(int idSpraw)
{
    if (idSpraw <= 0)
        return false;
    if (refuseWithoutRight(kRightDelete, kNoRightDelete))
        return false;
    CursorGuard hourglass;
    const QSqlDatabase db = reportDatabase();
    try {
        SqlQuery h(db, kSelectHeaderForDelete);
        h.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        h.exec();
        if (!h.next() || !h.isNull(QStringLiteral("DATAWYSLANIA")))
            return false;
        const QString kind = h.string(QStringLiteral("TYPSPR"));
        const QString rok = h.string(QStringLiteral("ROK"));
        const QString okres = h.string(QStringLiteral("OKRES"));
        const int okres2 = h.integer(QStringLiteral("OKRES2"));
        const int idWom = h.integer(QStringLiteral("ID_Wom"));
        const int idZq = h.integer(QStringLiteral("ID_Zq"));
        const int podtyp = h.integer(QStringLiteral("PODTYP"));

        QStringList tables;
        if (!ReportKindToTable(kind).isEmpty())
            tables << ReportKindToTable(kind);
        if (kind == QLatin1String("D"))
            tables << QStringLiteral("ZqD2SUM");
        else if (kind == QLatin1String("W"))
            tables << QStringLiteral("ZqW2SUM");
        else if (kind == QLatin1String("Z"))
            tables << QStringLiteral("ZqZ2KZ") << QStringLiteral("ZqZ2PW");
        else if (kind == QLatin1String("PRBZ"))
            tables << QStringLiteral("ZqPRBZF") << QStringLiteral("ZqPRBZK") << QStringLiteral("ZqPRBZP");
        else if (IsBalanceKind(kind))
            tables << QStringLiteral("ZqUWAGI"); // the remarks go with the balance sheet
        tables << QStringLiteral("ZqBLEDY");

        Transaction tx(db);
        for (const QString &table : tables) {
            SqlQuery d(db, kDeleteRowsOf.arg(table));
            d.setParam(QStringLiteral("IDSPRAW"), idSpraw);
            d.exec();
        }
        SqlQuery cur(db, kSelectPointerOfVersion);
        cur.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        cur.exec();
        const bool current = cur.next();

        auto deleteById = [&](const QString &sql) {
            SqlQuery d(db, sql);
            d.setParam(QStringLiteral("IDSPRAW"), idSpraw);
            d.exec();
        };
        if (current) {
            SqlQuery others(db, kSelectOtherVersions);
            bindUnitPeriod(others, idWom, idZq, rok, okres, okres2);
            others.setParam(QStringLiteral("TYPSPR"), kind);
            others.setParam(QStringLiteral("PODTYP"), podtyp);
            others.setParam(QStringLiteral("IDSPRAW"), idSpraw);
            others.exec();
            if (others.next()) {
                SqlQuery p(db, kRepointPointer);
                p.setParam(QStringLiteral("NEWID"), others.integer(QStringLiteral("IDSPRAW")));
                p.setParam(QStringLiteral("WERSJA"), others.integer(QStringLiteral("WERSJA")));
                p.setParam(QStringLiteral("DAT_SKW"), dateTimeValue(others, QStringLiteral("DAT_SKW")));
                p.setParam(QStringLiteral("IDSPRAW"), idSpraw);
                p.exec();
                deleteById(kDeleteHeader);
            } else {
                deleteById(kDeleteHeader);
                deleteById(kDeletePointer);
                createReportVersionBody(kind, idWom, idZq, rok, okres, okres2, podtyp, false);
            }
        } else {
            deleteById(kDeleteHeader);
        }
        tx.commit();
        return true;
    } catch (const std::exception &e) {
        hourglass.restore();
        reportFailure(kDeleteFailed, failureText(e));
        return false;
    }
}

// --- plan of Rb reports ----------------------------------------------------------------------------

bool TdtmSprawZq::RebuildUnitPlan(int idWom, int idZq, const QString &rok, const QString &okres, int okres2)
{
    const QSqlDatabase db = reportDatabase();
    try {
        Transaction tx(db);
        SqlQuery del(db, kDeleteUnitPlan);
        bindUnitPeriod(del, idWom, idZq, rok, okres, okres2);
        del.exec();

        SqlQuery t(db, kSelectUnitType);
        bindUnitPeriod(t, idWom, idZq, rok, okres, okres2);
        t.exec();
        if (t.next()) {
            const QString unitType = t.string(QStringLiteral("TYPWom"));
            for (const char *k : kRbKinds) {
                const QString kind = QString::fromLatin1(k);
                if (!kindDueInPeriod(kind, okres, unitType))
                    continue;
                SqlQuery src(db, kSelectLatestDuePeriod);
                src.setParam(QStringLiteral("TYPSPR"), kind);
                src.setParam(QStringLiteral("GMPW"), QStringLiteral("%") + unitType + QStringLiteral("%"));
                src.setParam(QStringLiteral("OKRES"), okres);
                src.exec();
                if (!src.next())
                    continue;
                // CopyPlanEntries: every column but the key, the period columns taking the target's.
                SqlQuery entries(db, kSelectPlanEntriesOf);
                entries.setParam(QStringLiteral("ID_Wom"), idWom);
                entries.setParam(QStringLiteral("ID_Zq"), idZq);
                entries.setParam(QStringLiteral("TYPSPR"), kind);
                entries.setParam(QStringLiteral("ROK"), rok);
                entries.setParam(QStringLiteral("KWARTAL"), src.string(QStringLiteral("OKRES")));
                entries.setParam(QStringLiteral("OKRES2"), src.integer(QStringLiteral("OKRES2")));
                entries.exec();
                while (entries.next()) {
                    const QSqlRecord rec = entries.record();
                    QList<std::pair<QString, QVariant>> values;
                    for (int i = 0; i < rec.count(); ++i) {
                        const QString column = rec.fieldName(i).toUpper();
                        if (column == QLatin1String("PODTYP"))
                            continue;
                        QVariant v = entries.value(i);
                        if (column == QLatin1String("ROK"))
                            v = rok;
                        else if (column == QLatin1String("KWARTAL"))
                            v = okres;
                        else if (column == QLatin1String("OKRES2"))
                            v = okres2;
                        else if (column == QLatin1String("DAT_SKW") && !entries.isNull(column))
                            v = entries.date(column);
                        values.append({column, v});
                    }
                    insertReturningKey(db, QStringLiteral("ZqSPRAWPLAN"), QStringLiteral("PODTYP"), values);
                }
            }
        }
        tx.commit();
        return true;
    } catch (const std::exception &e) {
        reportFailure(kRebuildFailed, failureText(e));
        return false;
    }
}

int TdtmSprawZq::findPreviousSimpleSource(int idWom, int idZq, const QString &rok, const QString &okres,
                                          const QString &kind, int podtyp, QString *periodCode)
{
    SqlQuery q(reportDatabase(), kSelectPreviousPointer);
    q.setParam(QStringLiteral("ID_Wom"), idWom);
    q.setParam(QStringLiteral("ID_Zq"), idZq);
    q.setParam(QStringLiteral("ROK"), rok);
    q.setParam(QStringLiteral("TYPSPR"), kind);
    q.setParam(QStringLiteral("PODTYP"), podtyp);
    q.setParam(QStringLiteral("OKRES"), okres);
    q.exec();
    if (!q.next())
        return 0;
    if (periodCode)
        *periodCode = q.string(QStringLiteral("OKRES"));
    return q.integer(QStringLiteral("IDSPRAW"));
}

int TdtmSprawZq::findPreviousPlanSource(int idWom, int idZq, const QString &rok, const QString &okres,
                                        const QString &kind, int podtyp, QString *periodCode)
{
    const QSqlDatabase db = reportDatabase();
    SqlQuery e(db, kSelectPlanEntry);
    e.setParam(QStringLiteral("PODTYP"), podtyp);
    e.exec();
    if (!e.next())
        return 0;
    const bool rb50 = IsRb50Kind(kind);
    SqlQuery earlier(db, rb50 ? kSelectEarlierRb50Entries : kSelectEarlierRb3xEntries);
    earlier.setParam(QStringLiteral("ID_Wom"), idWom);
    earlier.setParam(QStringLiteral("ID_Zq"), idZq);
    earlier.setParam(QStringLiteral("ROK"), rok);
    earlier.setParam(QStringLiteral("TYPSPR"), kind);
    earlier.setParam(QStringLiteral("OKRES"), okres);
    if (rb50) {
        earlier.setParam(QStringLiteral("VAL3"), e.string(QStringLiteral("VAL3")));
    } else {
        earlier.setParam(QStringLiteral("DZIAL"), e.string(QStringLiteral("DZIAL")));
        earlier.setParam(QStringLiteral("ROZDZIAL"), e.string(QStringLiteral("ROZDZIAL")));
        earlier.setParam(QStringLiteral("VAL1"), e.string(QStringLiteral("VAL1")));
    }
    earlier.exec();
    while (earlier.next()) {
        SqlQuery p(db, kSelectStartedPointerOfEntry);
        p.setParam(QStringLiteral("ID_Wom"), idWom);
        p.setParam(QStringLiteral("ID_Zq"), idZq);
        p.setParam(QStringLiteral("ROK"), rok);
        p.setParam(QStringLiteral("TYPSPR"), kind);
        p.setParam(QStringLiteral("PODTYP"), earlier.integer(QStringLiteral("PODTYP")));
        p.exec();
        if (p.next()) {
            if (periodCode)
                *periodCode = p.string(QStringLiteral("OKRES"));
            return p.integer(QStringLiteral("IDSPRAW"));
        }
    }
    return 0;
}

bool TdtmSprawZq::FindPreviousReport(int idWom, int idZq, const QString &rok, const QString &okres,
                                     int okres2, const QString &kind, int podtyp, QString &periodCode)
{
    Q_UNUSED(okres2);
    periodCode.clear();
    try {
        if (kind == QLatin1String("D") || kind == QLatin1String("W") || kind == QLatin1String("F"))
            return findPreviousSimpleSource(idWom, idZq, rok, okres, kind, podtyp, &periodCode) > 0;
        if (IsRb3xKind(kind) || IsRb50Kind(kind))
            return findPreviousPlanSource(idWom, idZq, rok, okres, kind, podtyp, &periodCode) > 0;
        return false;
    } catch (const std::exception &e) {
        m_lastError = failureText(e);
        periodCode.clear();
        return false;
    }
}

int TdtmSprawZq::targetOfPlanCopy(int idWom, int idZq, const QString &rok, const QString &okres, int okres2,
                                  const QString &kind, int podtyp)
{
    const PointerRow target = readPointerRow(idWom, idZq, rok, okres, okres2, kind, podtyp, false);
    if (!target.found)
        return 0;
    if (target.WERSJA == -1 && !startPlannedReportBody(kind, idWom, idZq, rok, okres, podtyp))
        return 0;
    return target.IDSPRAW;
}

bool TdtmSprawZq::copyPlanBody(int idWom, int idZq, const QString &rok, const QString &okres, int okres2,
                               const QString &kind, int podtyp)
{
    const bool rb = IsRb3xKind(kind) || IsRb50Kind(kind);
    const int source = rb ? findPreviousPlanSource(idWom, idZq, rok, okres, kind, podtyp, nullptr)
                          : findPreviousSimpleSource(idWom, idZq, rok, okres, kind, podtyp, nullptr);
    if (source <= 0)
        return false;
    Transaction tx(reportDatabase());
    const int target = targetOfPlanCopy(idWom, idZq, rok, okres, okres2, kind, podtyp);
    if (target <= 0)
        return false;
    bool copied = false;
    if (kind == QLatin1String("D") || kind == QLatin1String("W"))
        copied = copyIncomeExpenditurePlan(kind, source, target, idWom, idZq, rok, okres, okres2);
    else if (rb)
        copied = copyRbPlanRows(kind, source, target, idWom, idZq, rok, okres, okres2);
    // Another kind: the target stays started, nothing is copied.
    tx.commit();
    return copied;
}

bool TdtmSprawZq::CopyPlanFromPrevious(int idWom, int idZq, const QString &rok, const QString &okres,
                                       int okres2, const QString &kind, int podtyp)
{
    if (!hasReportRight(kRightInitPeriod) && refuseWithoutRight(kRightModify, kNoRightModify))
        return false;
    try {
        return copyPlanBody(idWom, idZq, rok, okres, okres2, kind, podtyp);
    } catch (const std::exception &e) {
        reportFailure(kCopyFailed, failureText(e));
        return false;
    }
}

void TdtmSprawZq::fillUnitColumns(const QString &table, int target, int idWom, int idZq, const QString &rok,
                                  const QString &okres, int okres2)
{
    const UnitIdentity u = readUnitIdentity(rok, okres, okres2, idWom, idZq);
    SqlQuery q(reportDatabase(),
               QStringLiteral("UPDATE %1 SET REGON=:REGON, REGON_2=:REGON_2, WK=:WK, PK=:PK, GK=:GK, GT=:GT, "
                              "PT=:PT, ROK=:ROK, KWARTAL=:KWARTAL WHERE IDSPRAW=:IDSPRAW")
                   .arg(table));
    q.setParam(QStringLiteral("REGON"), nullIfEmpty(u.REGON));
    q.setParam(QStringLiteral("REGON_2"), nullIfEmpty(u.REGON_2));
    q.setParam(QStringLiteral("WK"), nullIfEmpty(u.WK));
    q.setParam(QStringLiteral("PK"), nullIfEmpty(u.PK));
    q.setParam(QStringLiteral("GK"), nullIfEmpty(u.GK));
    q.setParam(QStringLiteral("GT"), nullIfEmpty(u.GT));
    q.setParam(QStringLiteral("PT"), nullIfEmpty(u.PT));
    q.setParam(QStringLiteral("ROK"), rok);
    q.setParam(QStringLiteral("KWARTAL"), okres);
    q.setParam(QStringLiteral("IDSPRAW"), target);
    q.exec();
}

namespace {

bool isAmountColumn(const QString &column)
{
    static const QRegularExpression amount(QStringLiteral("^(A?R|KW)[0-9]+$"));
    return amount.match(column).hasMatch();
}

// Copies the rows of one version into another: the listed columns as they are, the zeroed
// columns as 0, and the fixed values given.
int copyRows(const QSqlDatabase &db, const QString &table, int source, const QStringList &copied,
             const QStringList &zeroed, const QList<std::pair<QString, QVariant>> &fixed,
             const QString &condition = {})
{
    SqlQuery del(db, QStringLiteral("DELETE FROM %1 WHERE IDSPRAW=:IDSPRAW").arg(table));
    del.setParam(QStringLiteral("IDSPRAW"), fixed.first().second);
    del.exec();
    SqlQuery src(db, QStringLiteral("SELECT %1 FROM %2 WHERE IDSPRAW=:IDSPRAW%3 ORDER BY IDD")
                         .arg(copied.join(QLatin1Char(',')), table, condition));
    src.setParam(QStringLiteral("IDSPRAW"), source);
    src.exec();
    int rows = 0;
    while (src.next()) {
        QList<std::pair<QString, QVariant>> values = fixed;
        for (const QString &column : copied) {
            QVariant v = src.value(column);
            if (src.isNull(column))
                v = QVariant();
            else if (isAmountColumn(column))
                v = QVariant::fromValue(src.money(column));
            values.append({column, v});
        }
        for (const QString &column : zeroed)
            values.append({column, QVariant::fromValue(Money())});
        insertReturningKey(db, table, QStringLiteral("IDD"), values);
        ++rows;
    }
    return rows;
}

} // namespace

bool TdtmSprawZq::copyIncomeExpenditurePlan(const QString &kind, int source, int target, int idWom, int idZq,
                                            const QString &rok, const QString &okres, int okres2)
{
    const QSqlDatabase db = reportDatabase();
    const bool income = kind == QLatin1String("D");
    const QString table = income ? QStringLiteral("ZqD2") : QStringLiteral("ZqW2");
    const QString sumTable = income ? QStringLiteral("ZqD2SUM") : QStringLiteral("ZqW2SUM");
    const QStringList zeroed =
        income ? QStringList{QStringLiteral("R2"), QStringLiteral("R3"),  QStringLiteral("R4"),
                             QStringLiteral("R9"), QStringLiteral("R10"), QStringLiteral("R5"),
                             QStringLiteral("R6"), QStringLiteral("R7"),  QStringLiteral("R8")}
               : QStringList{QStringLiteral("R10"), QStringLiteral("R4"), QStringLiteral("R11"),
                             QStringLiteral("R12"), QStringLiteral("R9")};
    QStringList zeroedSums;
    for (const QString &c : zeroed)
        zeroedSums << QStringLiteral("A") + c;

    const QDate reportDate = readHeaderReportDate(target);
    const int rows =
        copyRows(db, table, source,
                 {QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("PAR"),
                  QStringLiteral("PAR4"), QStringLiteral("STATUS"), QStringLiteral("R1")},
                 zeroed,
                 {{QStringLiteral("IDSPRAW"), target},
                  {QStringLiteral("ID_Wom"), idWom},
                  {QStringLiteral("ID_Zq"), idZq},
                  {QStringLiteral("DAT_SKW"), reportDate.isValid() ? QVariant(reportDate) : QVariant()}});
    fillUnitColumns(table, target, idWom, idZq, rok, okres, okres2);
    copyRows(db, sumTable, source,
             {QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("APAR"),
              QStringLiteral("STATUS"), QStringLiteral("AR1")},
             zeroedSums,
             {{QStringLiteral("IDSPRAW"), target},
              {QStringLiteral("ROK"), rok},
              {QStringLiteral("KWARTAL"), okres},
              {QStringLiteral("ID_Wom"), idWom},
              {QStringLiteral("ID_Zq"), idZq}});
    if (rows > 0) {
        SqlQuery n(db, kSetNoDataN);
        n.setParam(QStringLiteral("IDSPRAW"), target);
        n.exec();
        const bool invalid =
            income ? HasInvalidIncomeClassification(target) : HasInvalidExpenditureClassification(target);
        if (invalid) {
            showWarning((income ? QStringLiteral("Sprawozdanie o dochodach")
                                : QStringLiteral("Sprawozdanie o wydatkach")) +
                            QStringLiteral("\r\n") + kCopiedPlanWarning,
                        QStringLiteral("dmSprawZq.copiedPlanClassification"));
        }
    }
    return true;
}

bool TdtmSprawZq::copyRbPlanRows(const QString &kind, int source, int target, int idWom, int idZq,
                                 const QString &rok, const QString &okres, int okres2)
{
    const QSqlDatabase db = reportDatabase();
    const QString table = ReportKindToTable(kind);
    const QDate reportDate = readHeaderReportDate(target);
    const QList<std::pair<QString, QVariant>> fixed{
        {QStringLiteral("IDSPRAW"), target},
        {QStringLiteral("ID_Wom"), idWom},
        {QStringLiteral("ID_Zq"), idZq},
        {QStringLiteral("DAT_SKW"), reportDate.isValid() ? QVariant(reportDate) : QVariant()}};
    int rows = 0;
    bool invalid = false;
    if (IsRb3xKind(kind)) {
        QStringList zeroed{QStringLiteral("R4")};
        if (kind != QLatin1String("RB32"))
            zeroed << QStringLiteral("R5");
        rows = copyRows(db, table, source,
                        {QStringLiteral("RODZ"), QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
                         QStringLiteral("KOD"), QStringLiteral("PAR"), QStringLiteral("PAR4"),
                         QStringLiteral("R1")},
                        zeroed, fixed, QStringLiteral(" AND (KOD IS NULL OR (KOD<>'W' AND KOD<>'Z'))"));
    } else if (kind == QLatin1String("RB50")) {
        rows = copyRows(db, table, source,
                        {QStringLiteral("CZESC"), QStringLiteral("SYMBOL"), QStringLiteral("KODN"),
                         QStringLiteral("KOD"), QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
                         QStringLiteral("STATUS"), QStringLiteral("PAR"), QStringLiteral("KW1"),
                         QStringLiteral("PAR4")},
                        {QStringLiteral("KW2")}, fixed);
    } else {
        // Rb-27ZZ: the plan column R1 carries over, every other amount starts at 0.
        rows = copyRows(
            db, table, source,
            {QStringLiteral("CZESC"), QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
             QStringLiteral("STATUS"), QStringLiteral("PAR"), QStringLiteral("PAR4"), QStringLiteral("R1")},
            {QStringLiteral("R2"), QStringLiteral("R4"), QStringLiteral("R11"), QStringLiteral("R12"),
             QStringLiteral("R10"), QStringLiteral("R5"), QStringLiteral("R6")},
            fixed);
    }
    fillUnitColumns(table, target, idWom, idZq, rok, okres, okres2);
    if (rows > 0) {
        SqlQuery n(db, kSetNoDataN);
        n.setParam(QStringLiteral("IDSPRAW"), target);
        n.exec();
        if (IsRb3xKind(kind))
            invalid = HasInvalidRb3xClassification(target, kind);
        else if (kind == QLatin1String("RB50"))
            invalid = HasInvalidRb50Classification(target);
        if (invalid) {
            showWarning(QStringLiteral("Sprawozdanie ") + kind + QStringLiteral("\r\n") + kCopiedPlanWarning,
                        QStringLiteral("dmSprawZq.copiedPlanClassification"));
        }
    }
    return true;
}

// --- classification checks of a copied plan ----------------------------------------------------------

bool TdtmSprawZq::classificationShortfall(const QString &countSql, const QString &validSql, int idSpraw,
                                          const QString &gpw)
{
    const ReportContext c = currentReportContext();
    const QDate end = c.DKON.isValid() ? c.DKON : PeriodLastDay(c.ROK, c.OKRES);
    SqlQuery all(reportDatabase(), countSql);
    all.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    const int total = countOf(all);
    SqlQuery valid(reportDatabase(),
                   countSql + QStringLiteral(" AND EXISTS (") + validSql + QStringLiteral(")"));
    valid.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    valid.setParam(QStringLiteral("DKON"), end);
    if (valid.hasParam(QStringLiteral("GPW")))
        valid.setParam(QStringLiteral("GPW"), gpw);
    return countOf(valid) < total;
}

namespace {
const QString kDzialValid =
    QStringLiteral("SELECT 1 FROM S_DZIAL S WHERE S.DZIAL=R.DZIAL AND S.DPOCZ<=:DKON AND S.DKON>=:DKON");
const QString kRozdzValid = QStringLiteral("SELECT 1 FROM S_ROZDZ S WHERE S.DZIAL=R.DZIAL AND "
                                           "S.ROZDZIAL=R.ROZDZIAL AND S.DPOCZ<=:DKON AND S.DKON>=:DKON");
QString parValid(const QString &dictionary, bool withGpw)
{
    return QStringLiteral("SELECT 1 FROM %1 S WHERE S.PAR=R.PAR AND S.DPOCZ<=:DKON AND S.DKON>=:DKON")
               .arg(dictionary) +
           (withGpw ? QStringLiteral(" AND S.GPW LIKE :GPW") : QString());
}
} // namespace

bool TdtmSprawZq::HasInvalidIncomeClassification(int idSpraw)
{
    const QString rows =
        QStringLiteral("SELECT COUNT(*) FROM ZqD2 R WHERE R.IDSPRAW=:IDSPRAW AND R.STATUS='0'");
    const QString gpw = QStringLiteral("%") + currentReportContext().TYPWom + QStringLiteral("%");
    return classificationShortfall(rows, kDzialValid, idSpraw, gpw) ||
           classificationShortfall(rows, kRozdzValid, idSpraw, gpw) ||
           classificationShortfall(rows, parValid(QStringLiteral("S_PARD"), true), idSpraw, gpw);
}

bool TdtmSprawZq::HasInvalidExpenditureClassification(int idSpraw)
{
    const QString rows =
        QStringLiteral("SELECT COUNT(*) FROM ZqW2 R WHERE R.IDSPRAW=:IDSPRAW AND R.STATUS='0'");
    const QString gpw = QStringLiteral("%") + currentReportContext().TYPWom + QStringLiteral("%");
    return classificationShortfall(rows, kDzialValid, idSpraw, gpw) ||
           classificationShortfall(rows, kRozdzValid, idSpraw, gpw) ||
           classificationShortfall(rows, parValid(QStringLiteral("S_PARW"), true), idSpraw, gpw);
}

bool TdtmSprawZq::HasInvalidRb3xClassification(int idSpraw, const QString &kind)
{
    const QString table = ReportKindToTable(kind);
    const QString s = QStringLiteral("%S%");
    return classificationShortfall(
               QStringLiteral("SELECT COUNT(*) FROM %1 R WHERE R.IDSPRAW=:IDSPRAW AND R.KOD='G'").arg(table),
               parValid(QStringLiteral("S_PARD"), true), idSpraw, s) ||
           classificationShortfall(
               QStringLiteral("SELECT COUNT(*) FROM %1 R WHERE R.IDSPRAW=:IDSPRAW AND R.KOD='M'").arg(table),
               parValid(QStringLiteral("S_PARW"), true), idSpraw, s);
}

bool TdtmSprawZq::HasInvalidRb50Classification(int idSpraw)
{
    const QString base = QStringLiteral(
        "SELECT COUNT(*) FROM ZqRB50 R WHERE R.IDSPRAW=:IDSPRAW AND R.STATUS='0' AND R.SYMBOL='%1'");
    const QString d = base.arg(QStringLiteral("D"));
    const QString w = base.arg(QStringLiteral("W"));
    return classificationShortfall(d, kDzialValid, idSpraw, {}) ||
           classificationShortfall(d, kRozdzValid, idSpraw, {}) ||
           classificationShortfall(d, parValid(QStringLiteral("S_PARD"), false), idSpraw, {}) ||
           classificationShortfall(w, kDzialValid, idSpraw, {}) ||
           classificationShortfall(w, kRozdzValid, idSpraw, {}) ||
           classificationShortfall(w, parValid(QStringLiteral("S_PARW"), false), idSpraw, {});
}

// --- row routines ------------------------------------------------------------------------------------

bool TdtmSprawZq::loadRows(int idSpraw, MemTable &table, const QString &selectSql, bool manyRows)
{
    ControlsDisabler quiet(table);
    // Generated keys are read-only in memory; the loader alone fills them.
    QStringList locked;
    for (int i = 0; i < table.fieldCount(); ++i) {
        if (table.fieldDef(i).readOnly) {
            locked << table.fieldDef(i).name;
            table.setFieldReadOnly(table.fieldDef(i).name, false);
        }
    }
    struct Relock
    {
        MemTable &t;
        const QStringList &names;
        ~Relock()
        {
            for (const QString &n : names)
                t.setFieldReadOnly(n, true);
        }
    } relock{table, locked};
    try {
        SqlQuery q(reportDatabase(), selectSql);
        if (q.hasParam(QStringLiteral("IDSPRAW")))
            q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        q.exec();
        if (!table.isActive())
            table.open();
        if (table.isEditing())
            table.cancel();
        table.emptyTable();
        // Columns go into the memory fields of the same names; the table must list every column
        // of its database table and the memory-only JESTU, nothing more.
        const QSqlRecord rec = q.record();
        const int columns = rec.count();
        std::vector<int> target(size_t(columns), -1);
        bool matches = table.fieldCount() == columns + 1;
        for (int i = 0; matches && i < columns; ++i) {
            target[size_t(i)] = table.fieldIndex(rec.fieldName(i));
            matches = target[size_t(i)] >= 0;
        }
        if (!matches) {
            m_lastError = QStringLiteral("Tabela %1 nie odpowiada tabeli bazy danych.").arg(table.name());
            return false;
        }
        const int jestu = table.fieldIndex(QStringLiteral("JESTU"));
        const int uwagi = table.fieldIndex(QStringLiteral("UWAGI"));
        bool hasRow = q.next();
        if (!manyRows || hasRow) {
            do {
                table.append();
                if (hasRow) {
                    for (int i = 0; i < columns; ++i)
                        table.field(target[size_t(i)]).setValue(q.value(i));
                    if (jestu >= 0 && uwagi >= 0 && !table.field(uwagi).asString().isEmpty())
                        table.field(jestu).setValue(QStringLiteral("U"));
                }
                table.post();
                hasRow = manyRows && q.next();
            } while (hasRow);
        }
        table.first();
        return true;
    } catch (const std::exception &e) {
        if (table.isEditing())
            table.cancel();
        m_lastError = failureText(e);
        return false;
    }
}

bool TdtmSprawZq::LoadSingleRowTable(int idSpraw, MemTable &table, const QString &selectSql)
{
    return loadRows(idSpraw, table, selectSql, false);
}

bool TdtmSprawZq::LoadRowTable(int idSpraw, MemTable &table, const QString &selectSql)
{
    return loadRows(idSpraw, table, selectSql, true);
}

bool TdtmSprawZq::saveRows(const QString &kind, int idSpraw, int idWom, int idZq, const QString &rok,
                           const QString &okres, int okres2, MemTable &table, const QString &deleteSql,
                           const QString &insertSql, bool final, bool manyRows, bool debt)
{
    const QSqlDatabase db = reportDatabase();
    ControlsDisabler quiet(table);
    try {
        table.checkBrowseMode();
        const UnitIdentity unit = readUnitIdentity(rok, okres, okres2, idWom, idZq);
        const QDate reportDate = readHeaderReportDate(idSpraw);
        // Statements are prepared inside the transaction: the server binds them to it.
        Transaction tx(db);
        SqlQuery ins(db, insertSql);
        const QStringList params = ins.paramNames();
        const int extraFields = debt ? 6 : 2;   // IDD, JESTU (and WK, PK, GK, GT of the debt tables)
        const int headerParams = debt ? 9 : 13; // the leading parameters every insert text has
        // The parameters after the header take the memory fields of their names; the check comes
        // before the deletion, so a table that does not match leaves the stored rows alone.
        std::vector<int> source;
        bool matches = table.fieldCount() == params.size() + extraFields && params.size() >= headerParams;
        for (int i = headerParams; matches && i < params.size(); ++i) {
            source.push_back(table.fieldIndex(params.at(i)));
            matches = source.back() >= 0;
        }
        if (!matches) {
            m_lastError = QStringLiteral("Tabela %1 nie odpowiada tabeli bazy danych.").arg(table.name());
            return false;
        }
        std::vector<int> amounts;
        for (int f : source) {
            if (isAmountField(table.fieldDef(f)) && !table.fieldDef(f).calculated)
                amounts.push_back(f);
        }
        MemTable &plan = m_plan.table();
        const bool planOpen = m_plan.isOpen() && !plan.isEmpty();
        auto planValue = [&](const char *name) {
            return planOpen ? plan.fieldByName(QString::fromLatin1(name)).value() : QVariant();
        };

        SqlQuery del(db, deleteSql);
        if (del.hasParam(QStringLiteral("IDSPRAW")))
            del.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        del.exec();

        QVariantList header;
        header << idSpraw << idWom << idZq << nullIfEmpty(unit.REGON) << nullIfEmpty(unit.REGON_2);
        if (debt) {
            header << planValue("VAL1") << FullYear(rok) << okres;
        } else {
            header << nullIfEmpty(unit.WK) << nullIfEmpty(unit.PK) << nullIfEmpty(unit.GK)
                   << nullIfEmpty(unit.GT) << nullIfEmpty(unit.PT) << rok << okres;
        }
        header << (reportDate.isValid() ? QVariant(reportDate) : QVariant());
        for (int i = 0; i < headerParams; ++i)
            ins.setParam(params.at(i), header.at(i));

        const bool planColumns = planOpen && (IsRb3xKind(kind) || IsRb50Kind(kind));
        auto writeCurrent = [&](bool hasRow) {
            for (int i = headerParams; i < params.size(); ++i)
                ins.setParam(params.at(i),
                             hasRow ? table.field(source[size_t(i - headerParams)]).value() : QVariant());
            if (manyRows && planColumns) {
                if (IsRb3xKind(kind)) {
                    ins.setParam(QStringLiteral("DZIAL"), planValue("DZIAL"));
                    ins.setParam(QStringLiteral("ROZDZIAL"), planValue("ROZDZIAL"));
                    ins.setParam(QStringLiteral("RODZ"), planValue("VAL1"));
                } else {
                    ins.setParam(QStringLiteral("CZESC"), planValue("VAL1"));
                }
            }
            ins.exec();
            if (final && hasRow) {
                for (int f : amounts) {
                    MemField field = table.field(f);
                    if (!field.isNull())
                        m_sumaKontrolna += field.asMoney();
                }
            }
        };
        if (manyRows) {
            for (table.first(); !table.eof(); table.next())
                writeCurrent(true);
        } else {
            table.first();
            writeCurrent(!table.isEmpty());
        }
        tx.commit();
        return true;
    } catch (const std::exception &e) {
        if (table.isEditing())
            table.cancel();
        m_lastError = failureText(e);
        return false;
    }
}

bool TdtmSprawZq::SaveSingleRowTable(int idSpraw, int idWom, int idZq, const QString &rok,
                                     const QString &okres, int okres2, MemTable &table,
                                     const QString &deleteSql, const QString &insertSql, bool final)
{
    return saveRows(QString(), idSpraw, idWom, idZq, rok, okres, okres2, table, deleteSql, insertSql, final,
                    false, false);
}

bool TdtmSprawZq::SaveRowTable(const QString &kind, int idSpraw, int idWom, int idZq, const QString &rok,
                               const QString &okres, int okres2, MemTable &table, const QString &deleteSql,
                               const QString &insertSql, bool final)
{
    return saveRows(kind, idSpraw, idWom, idZq, rok, okres, okres2, table, deleteSql, insertSql, final, true,
                    false);
}

bool TdtmSprawZq::SaveDebtSingleRowTable(int idSpraw, int idWom, int idZq, const QString &rok,
                                         const QString &okres, int okres2, MemTable &table,
                                         const QString &deleteSql, const QString &insertSql, bool final)
{
    return saveRows(QString(), idSpraw, idWom, idZq, rok, okres, okres2, table, deleteSql, insertSql, final,
                    false, true);
}

bool TdtmSprawZq::SaveDebtRowTable(const QString &kind, int idSpraw, int idWom, int idZq, const QString &rok,
                                   const QString &okres, int okres2, MemTable &table,
                                   const QString &deleteSql, const QString &insertSql, bool final)
{
    return saveRows(kind, idSpraw, idWom, idZq, rok, okres, okres2, table, deleteSql, insertSql, final, true,
                    true);
}

// --- classification views ---------------------------------------------------------------------------

namespace {
QDate periodEndOfContext()
{
    const ReportContext c = currentReportContext();
    return c.DKON.isValid() ? c.DKON : PeriodLastDay(c.ROK, c.OKRES);
}
} // namespace

bool TdtmSprawZq::ReopenQuery(MemQueryView &view)
{
    try {
        view.setParam(QStringLiteral("DKON"), periodEndOfContext());
        view.open(dictionaryDatabase());
        return true;
    } catch (const std::exception &e) {
        m_lastError = failureText(e);
        return false;
    }
}

bool TdtmSprawZq::OpenDivisions()
{
    return ReopenQuery(m_dzial);
}

bool TdtmSprawZq::OpenChaptersForDivision(const QString &division)
{
    if (m_rozdz.isOpen() && m_rozdz.param(QStringLiteral("DZIAL")).toString() == division &&
        !division.isEmpty())
        return true;
    return ReopenChaptersForDivision(division);
}

bool TdtmSprawZq::ReopenChaptersForDivision(const QString &division)
{
    m_rozdz.setParam(QStringLiteral("DZIAL"), division);
    return ReopenQuery(m_rozdz);
}

bool TdtmSprawZq::OpenParagraphsForUnitType(MemQueryView &view, const QString &unitType)
{
    const QString type = unitType.isEmpty() ? currentReportContext().TYPWom : unitType;
    view.setParam(QStringLiteral("GPW"), QStringLiteral("%") + type + QStringLiteral("%"));
    return ReopenQuery(view);
}

bool TdtmSprawZq::OpenIncomeParagraphs(const QString &unitType)
{
    return OpenParagraphsForUnitType(m_parD, unitType);
}

bool TdtmSprawZq::OpenExpenditureParagraphs(const QString &unitType)
{
    return OpenParagraphsForUnitType(m_parW, unitType);
}

bool TdtmSprawZq::OpenIncomeParagraphDigits()
{
    return ReopenQuery(m_parD4);
}

bool TdtmSprawZq::OpenExpenditureParagraphDigits()
{
    return ReopenQuery(m_parW4);
}

void TdtmSprawZq::computePartName(MemTable &plan)
{
    MemField name = plan.fieldByName(QStringLiteral("CZBNazwa"));
    name.clear();
    if (!m_partNamesEnabled || !m_partNamesLoaded)
        return;
    const QString kind = plan.fieldByName(QStringLiteral("TYPSPR")).asString();
    if (IsRb50Kind(kind)) {
        bool ok = false;
        const int key = plan.fieldByName(QStringLiteral("VAL3")).asString().trimmed().toInt(&ok);
        if (ok && m_partNames.contains(key))
            name.setValue(m_partNames.value(key));
    } else if (IsDebtKind(kind)) {
        const QString group = plan.fieldByName(QStringLiteral("VAL1")).asString();
        if (!group.isEmpty() && m_groupNames.contains(group))
            name.setValue(m_groupNames.value(group));
    }
}

void TdtmSprawZq::EnablePartNames()
{
    m_partNamesEnabled = true;
    m_partNames.clear();
    m_groupNames.clear();
    try {
        SqlQuery parts(dictionaryDatabase(), kPartNamesSql);
        parts.exec();
        while (parts.next()) {
            m_partNames.insert(parts.integer(QStringLiteral("CZB_ID")),
                               parts.string(QStringLiteral("CZESCBUDZET")) + QLatin1Char(' ') +
                                   parts.string(QStringLiteral("NAZWA")));
        }
        SqlQuery groups(dictionaryDatabase(), kGroupNamesSql);
        groups.exec();
        while (groups.next()) {
            const QString pt = groups.string(QStringLiteral("PT"));
            m_groupNames.insert(pt, pt + QLatin1Char(' ') + groups.string(QStringLiteral("NAZWASKROT")));
        }
        m_partNamesLoaded = true;
    } catch (const std::exception &e) {
        m_lastError = failureText(e); // names stay empty without a message
        m_partNamesLoaded = false;
    }
    if (m_plan.table().isActive())
        m_plan.table().refreshCalculatedFields();
}

void TdtmSprawZq::DisablePartNames()
{
    m_partNamesEnabled = false;
}

// --- close menu ------------------------------------------------------------------------------------

void TdtmSprawZq::SetCloseTarget(QObject *form, bool *saveFlag)
{
    m_closeForm = form;
    m_closeSaveFlag = saveFlag;
}

void TdtmSprawZq::Zamknijizapiszzmiany1Click()
{
    QPointer<QObject> form = m_closeForm;
    m_closeForm = nullptr;
    m_closeSaveFlag = nullptr;
    if (form)
        QMetaObject::invokeMethod(form, "close");
}

void TdtmSprawZq::Zamknijbezzapisywaniazmian1Click()
{
    QPointer<QObject> form = m_closeForm;
    // The flag is cleared before the form closes, so its close handling does not save.
    if (m_closeSaveFlag)
        *m_closeSaveFlag = false;
    m_closeForm = nullptr;
    m_closeSaveFlag = nullptr;
    if (form)
        QMetaObject::invokeMethod(form, "close");
}

} // namespace pellar
