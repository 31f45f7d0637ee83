/*
 * Holds the SQL texts, operator messages and small helpers that the report store's lifecycle code
 * shares. The statements work on ZqSPRAWOZD rows keyed by IDSPRAW, one per version, and on
 * ZqSPRAWAKT rows looked up by ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR and PODTYP, whose IDSPRAW
 * and WERSJA are moved from version to version. Every variable value goes in as a named parameter,
 * except the table name that kDeleteRowsOf takes through arg. Failures travel as StoreFailure and
 * are turned into one text by failureText. The date helpers write report dates as whole days and
 * read them whether they come back as text, date or date-time.
 */
#pragma once

// Shared by the base report store's source files (dmSprawZq*.cpp) only: their SQL, messages and
// small helpers. Not for other modules.

#include "core/dmSprawZq.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "shell/PeriodHelpers.h"
#include "shell/PeriodKey.h"

#include <QDateTime>
#include <QSqlField>

#include <stdexcept>

namespace pellar::storedetail {

// --- SQL of the store ------------------------------------------------------------------------

inline const QString kSelectHeaders = QStringLiteral(
    "SELECT * FROM ZqSPRAWOZD WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES "
    "AND OKRES2=:OKRES2 AND TYPSPR=:TYPSPR AND PODTYP=:PODTYP ORDER BY WERSJA");
// Rewrites a header's editable columns and its WERSJA in one statement, found by IDSPRAW; the
// unit, period, kind and PODTYP columns are left as they were inserted.
inline const QString kUpdateHeader = QStringLiteral(
    "UPDATE ZqSPRAWOZD SET WERSJA=:WERSJA, DAT_SKW=:DAT_SKW, NODATA=:NODATA, AUTOSUM=:AUTOSUM, "
    "UWAGI=:UWAGI, DOPOPR=:DOPOPR, KTOPOPR=:KTOPOPR, DOKIEDY=:DOKIEDY, AKTUALNE=:AKTUALNE WHERE IDSPRAW=:IDSPRAW");
// Touches only the three COUNT columns of one header, so it can run without rewriting the other
// header fields.
inline const QString kUpdateHeaderCounters = QStringLiteral(
    "UPDATE ZqSPRAWOZD SET COUNTB=:COUNTB, COUNTO=:COUNTO, COUNTI=:COUNTI WHERE IDSPRAW=:IDSPRAW");
// Keeps a ZqSPRAWAKT row's WERSJA in step with the version it names by IDSPRAW.
inline const QString kUpdatePointerVersion =
    QStringLiteral("UPDATE ZqSPRAWAKT SET WERSJA=:WERSJA WHERE IDSPRAW=:IDSPRAW");
inline const QString kSelectClosingDate =
    QStringLiteral("SELECT DATAZAK FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW");
inline const QString kSelectReportDate =
    QStringLiteral("SELECT DAT_SKW FROM ZqSPRAWOZD WHERE IDSPRAW= :IDSPRAW");
// Every ZqOBS lookup here is keyed by the full set ROK, OKRES, OKRES2, ID_Wom and ID_Zq, so a unit
// present in one sub-period is not found for another.
inline const QString kSelectUnitIdentity = QStringLiteral(
    "SELECT REGON,WK,PK,GK,GT,PT,REGON_2,TYP_Zq FROM ZqOBS WHERE ROK=:ROK AND OKRES=:OKRES AND "
    "OKRES2=:OKRES2 AND ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq");
inline const QString kSelectUnitType = QStringLiteral(
    "SELECT TYPWom FROM ZqOBS J WHERE  J.ID_Wom= :ID_Wom AND J.ID_Zq= :ID_Zq AND J.ROK=:ROK AND "
    "J.OKRES=:OKRES AND OKRES2=:OKRES2");
// Counts ZqS_TYPOKR rows for a kind and an exact period; GMPW is matched with LIKE against a
// pattern the callers build as %type%, so a unit type counts wherever it appears in GMPW, e.g.
// type G matches a GMPW of GMP.
inline const QString kCountKindDue =
    QStringLiteral("SELECT COUNT(*) FROM ZqS_TYPOKR WHERE TYPSPR=:TYPSPR AND OKRES=:OKRES AND OKRES2=:OKRES2 "
                   "AND GMPW LIKE :GMPW");
// The same count without OKRES2, so a rule for any sub-period of the OKRES makes the kind due.
inline const QString kCountKindDueInPeriod = QStringLiteral(
    "SELECT COUNT(*) FROM ZqS_TYPOKR WHERE TYPSPR=:TYPSPR AND OKRES=:OKRES AND GMPW LIKE :GMPW");
// The three flags are read once per kind and period and copied onto a ZqSPRAWAKT row only when
// that row is inserted.
inline const QString kSelectKindFlags = QStringLiteral("SELECT PRZEKAZ,OBOW,PRZEKPUSTE FROM ZqS_TYPOKR WHERE "
                                                       "TYPSPR=:TYPSPR AND OKRES=:OKRES AND OKRES2=:OKRES2");
inline const QString kSelectPointer = QStringLiteral(
    "SELECT IDSPRAW,WERSJA,DAT_SKW FROM ZqSPRAWAKT WHERE ID_Zq=:ID_Zq AND ID_Wom=:ID_Wom AND ROK=:ROK "
    "AND OKRES=:OKRES AND OKRES2=:OKRES2 AND TYPSPR=:TYPSPR AND PODTYP=:PODTYP");
// The same lookup without OKRES2 and without ORDER BY: when several sub-periods match, the caller
// takes whichever row comes back first.
inline const QString kSelectPointerAnySubPeriod = QStringLiteral(
    "SELECT IDSPRAW,WERSJA,DAT_SKW FROM ZqSPRAWAKT WHERE ID_Zq=:ID_Zq AND ID_Wom=:ID_Wom AND ROK=:ROK "
    "AND OKRES=:OKRES AND TYPSPR=:TYPSPR AND PODTYP=:PODTYP");
// Moves an existing ZqSPRAWAKT row to a new version and RODZSPR; its DAT_SKW and the three flags
// stay as they were.
inline const QString kUpdatePointerNewVersion = QStringLiteral(
    "UPDATE ZqSPRAWAKT SET WERSJA=:WERSJA, IDSPRAW=:IDSPRAW, RODZSPR=:RODZSPR WHERE ID_Zq=:ID_Zq AND "
    "ID_Wom=:ID_Wom AND ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2 AND TYPSPR=:TYPSPR AND PODTYP=:PODTYP");
inline const QString kInsertPointer = QStringLiteral(
    "INSERT INTO ZqSPRAWAKT (ID_Zq,ID_Wom,ROK,OKRES,OKRES2,TYPSPR,PODTYP,WERSJA,IDSPRAW,DAT_SKW,PRZEKAZ,"
    "OBOW,PRZEKPUSTE,RODZSPR) VALUES (:ID_Zq,:ID_Wom,:ROK,:OKRES,:OKRES2,:TYPSPR,:PODTYP,:WERSJA,:IDSPRAW,"
    ":DAT_SKW,:PRZEKAZ,:OBOW,:PRZEKPUSTE,:RODZSPR)");
// Both unit types at once: TYPWom feeds the due check and TYP_Zq decides RODZSPR.
inline const QString kSelectUnitTypes = QStringLiteral(
    "SELECT TYPWom, TYP_Zq FROM ZqOBS J WHERE  J.ID_Wom= :ID_Wom AND J.ID_Zq= :ID_Zq AND J.ROK=:ROK AND "
    "J.OKRES=:OKRES AND OKRES2=:OKRES2");
// IDSPRAW is left out of the column list so the database assigns it; on Firebird the caller
// appends RETURNING IDSPRAW to read it back.
inline const QString kInsertHeader = QStringLiteral(
    "INSERT INTO ZqSPRAWOZD (ID_Zq,ID_Wom,ROK,OKRES,OKRES2,TYPSPR,WERSJA,DATAROZP,DAT_SKW,PODTYP,AUTOSUM,"
    "NODATA,STAMP,ZRODLODAN,WERPROG) VALUES (:ID_Zq,:ID_Wom,:ROK,:OKRES,:OKRES2,:TYPSPR,:WERSJA,:DATAROZP,"
    ":DAT_SKW,:PODTYP,:AUTOSUM,:NODATA,:STAMP,:ZRODLODAN,:WERPROG)");
// Together with kStartHeader this turns a version at WERSJA -1 into version 0.
inline const QString kStartPointer = QStringLiteral("UPDATE ZqSPRAWAKT SET WERSJA=0 WHERE IDSPRAW=:IDSPRAW");
// Starting also resets NODATA and AUTOSUM to 'T' and writes a fresh report date.
inline const QString kStartHeader = QStringLiteral(
    "UPDATE ZqSPRAWOZD SET WERSJA=0, DAT_SKW=:DAT_SKW, NODATA='T', AUTOSUM='T' WHERE IDSPRAW=:IDSPRAW");
// The columns MakeStamp needs, plus DAT_SKW, which the close copies onto the pointer row.
inline const QString kSelectHeaderForClose =
    QStringLiteral("SELECT ROK,OKRES,TYPSPR,WERSJA,ID_Zq,DAT_SKW FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW");
inline const QString kCloseHeader =
    QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK=:DATAZAK, STAMP=:STAMP WHERE IDSPRAW=:IDSPRAW");
inline const QString kClosePointer =
    QStringLiteral("UPDATE ZqSPRAWAKT SET DAT_SKW=:DAT_SKW WHERE IDSPRAW=:IDSPRAW");
// Joins a version R to every version S of the same unit, period, kind and PODTYP, R itself
// included, and counts those with no DATAZAK or a DATAZAK before :LIMIT; callers bind kOpenLimit
// there, and a nonzero count means some version is still open.
inline const QString kCountOpenVersions = QStringLiteral(
    "SELECT COUNT(*) FROM ZqSPRAWOZD S, ZqSPRAWOZD R WHERE R.IDSPRAW=:IDSPRAW AND S.ID_Wom=R.ID_Wom AND "
    "S.ID_Zq=R.ID_Zq AND S.ROK=R.ROK AND S.OKRES=R.OKRES AND S.OKRES2=R.OKRES2 AND S.TYPSPR=R.TYPSPR AND "
    "S.PODTYP=R.PODTYP AND (S.DATAZAK IS NULL OR S.DATAZAK < :LIMIT)");
// The same self-join, listing each version's IDSPRAW with its LASTMODIFY and OPERATOR stamp in
// WERSJA order.
inline const QString kSelectVersionsOfReport = QStringLiteral(
    "SELECT S.IDSPRAW, S.LASTMODIFY, S.OPERATOR FROM ZqSPRAWOZD S, ZqSPRAWOZD R WHERE R.IDSPRAW=:IDSPRAW AND "
    "S.ID_Wom=R.ID_Wom AND S.ID_Zq=R.ID_Zq AND S.ROK=R.ROK AND S.OKRES=R.OKRES AND S.OKRES2=R.OKRES2 AND "
    "S.TYPSPR=R.TYPSPR AND S.PODTYP=R.PODTYP ORDER BY S.WERSJA");
// DATAWYSLANIA is read so that a version already sent can be refused before anything is deleted.
inline const QString kSelectHeaderForDelete = QStringLiteral(
    "SELECT TYPSPR,ROK,OKRES,OKRES2,ID_Wom,ID_Zq,PODTYP,DATAWYSLANIA FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW");
// %1 takes a table name through QString::arg and is pasted into the text unquoted, so only names
// the code itself supplies belong there.
inline const QString kDeleteRowsOf = QStringLiteral("DELETE FROM %1 WHERE IDSPRAW= :IDSPRAW ");
// Tells whether some ZqSPRAWAKT row currently names this version.
inline const QString kSelectPointerOfVersion =
    QStringLiteral("SELECT IDSPRAW FROM ZqSPRAWAKT WHERE IDSPRAW=:IDSPRAW");
// The other versions of the same report, highest WERSJA first, so the first row is the one the
// pointer row should move to.
inline const QString kSelectOtherVersions = QStringLiteral(
    "SELECT IDSPRAW,WERSJA,DAT_SKW FROM ZqSPRAWOZD WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND "
    "OKRES=:OKRES AND OKRES2=:OKRES2 AND TYPSPR=:TYPSPR AND PODTYP=:PODTYP AND IDSPRAW<>:IDSPRAW "
    "ORDER BY WERSJA DESC");
// Matched by the old IDSPRAW: :IDSPRAW is the version being removed, :NEWID the one taking its
// place.
inline const QString kRepointPointer = QStringLiteral(
    "UPDATE ZqSPRAWAKT SET IDSPRAW=:NEWID, WERSJA=:WERSJA, DAT_SKW=:DAT_SKW WHERE IDSPRAW=:IDSPRAW");
inline const QString kDeleteHeader = QStringLiteral("DELETE FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW");
inline const QString kDeletePointer = QStringLiteral("DELETE FROM ZqSPRAWAKT WHERE IDSPRAW=:IDSPRAW");
// KWARTAL is bound from a parameter named :OKRES, so the caller's period code fills it.
inline const QString kSelectPlan = QStringLiteral(
    "SELECT PODTYP,ID_Wom,REGON,WK,PK,GK,GT,PT,ROK,KWARTAL,OKRES2,DAT_SKW,UWAGI,TYPSPR,DZIAL,ROZDZIAL,"
    "VAL1,VAL2,VAL3,TYMCZ FROM ZqSPRAWPLAN WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND TYPSPR=:TYPSPR AND "
    "ROK=:ROK AND KWARTAL=:OKRES AND OKRES2=:OKRES2 ORDER BY PODTYP");
inline const QString kDeleteUnitPlan = QStringLiteral(
    "DELETE FROM ZqSPRAWPLAN WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND KWARTAL=:OKRES AND "
    "OKRES2=:OKRES2");
// Periods due for the kind and unit type that come before :OKRES in S_OKRESNR numbering, nearest
// first: N numbers each candidate and C the given period; e.g. with the given period numbered 3,
// candidates numbered 2 and 1 come back in that order.
inline const QString kSelectLatestDuePeriod = QStringLiteral(
    "SELECT T.OKRES, T.OKRES2 FROM ZqS_TYPOKR T, S_OKRESNR N, S_OKRESNR C WHERE T.TYPSPR=:TYPSPR AND "
    "T.GMPW LIKE :GMPW AND N.OKRES=T.OKRES AND C.OKRES=:OKRES AND N.NUMER<C.NUMER ORDER BY N.NUMER DESC");
inline const QString kSelectPlanEntriesOf = QStringLiteral(
    "SELECT * FROM ZqSPRAWPLAN WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND TYPSPR=:TYPSPR AND ROK=:ROK AND "
    "KWARTAL=:KWARTAL AND OKRES2=:OKRES2 ORDER BY PODTYP");
// ZqSPRAWAKT rows of earlier periods in the same year, nearest first, leaving out rows at WERSJA
// -1.
inline const QString kSelectPreviousPointer = QStringLiteral(
    "SELECT A.IDSPRAW, A.OKRES FROM ZqSPRAWAKT A, S_OKRESNR N, S_OKRESNR C WHERE A.ID_Wom=:ID_Wom AND "
    "A.ID_Zq=:ID_Zq AND A.ROK=:ROK AND A.TYPSPR=:TYPSPR AND A.PODTYP=:PODTYP AND A.WERSJA<>-1 AND "
    "N.OKRES=A.OKRES AND C.OKRES=:OKRES AND N.NUMER<C.NUMER ORDER BY N.NUMER DESC");
// Looked up by PODTYP alone, with no unit, kind or period in the condition.
inline const QString kSelectPlanEntry =
    QStringLiteral("SELECT DZIAL,ROZDZIAL,VAL1,VAL3 FROM ZqSPRAWPLAN WHERE PODTYP=:PODTYP");
// Earlier plan entries of the same year matched by DZIAL, ROZDZIAL and VAL1, nearest earlier
// KWARTAL first, by the same S_OKRESNR comparison.
inline const QString kSelectEarlierRb3xEntries = QStringLiteral(
    "SELECT P.PODTYP, P.KWARTAL FROM ZqSPRAWPLAN P, S_OKRESNR N, S_OKRESNR C WHERE P.ID_Wom=:ID_Wom AND "
    "P.ID_Zq=:ID_Zq AND P.ROK=:ROK AND P.TYPSPR=:TYPSPR AND P.DZIAL=:DZIAL AND P.ROZDZIAL=:ROZDZIAL AND "
    "P.VAL1=:VAL1 AND N.OKRES=P.KWARTAL AND C.OKRES=:OKRES AND N.NUMER<C.NUMER ORDER BY N.NUMER DESC");
// As kSelectEarlierRb3xEntries, but entries are matched by VAL3 alone.
inline const QString kSelectEarlierRb50Entries = QStringLiteral(
    "SELECT P.PODTYP, P.KWARTAL FROM ZqSPRAWPLAN P, S_OKRESNR N, S_OKRESNR C WHERE P.ID_Wom=:ID_Wom AND "
    "P.ID_Zq=:ID_Zq AND P.ROK=:ROK AND P.TYPSPR=:TYPSPR AND P.VAL3=:VAL3 AND N.OKRES=P.KWARTAL AND "
    "C.OKRES=:OKRES AND N.NUMER<C.NUMER ORDER BY N.NUMER DESC");
// WERSJA>=0 keeps only started versions; rows still at -1 are left out.
inline const QString kSelectStartedPointerOfEntry = QStringLiteral(
    "SELECT IDSPRAW, OKRES FROM ZqSPRAWAKT WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND "
    "TYPSPR=:TYPSPR AND PODTYP=:PODTYP AND WERSJA>=0");
inline const QString kSetNoDataN = QStringLiteral("UPDATE ZqSPRAWOZD SET NODATA='N' WHERE IDSPRAW=:IDSPRAW");
inline const QString kCopiedPlanWarning = QStringLiteral(
    "W przepisywanym planie wystąpiły rekordy z podziałką klasyfikacyjną niewłaściwą dla aktualnego okresu");

inline const QString kPartNamesSql = QStringLiteral("SELECT CZB_ID,NAZWA,CZESCBUDZET FROM S_CZESCIB");
inline const QString kGroupNamesSql = QStringLiteral("SELECT PT,NAZWASKROT FROM S_DDP");

// --- messages --------------------------------------------------------------------------------

inline const QString kNoRightModify = QStringLiteral("Nie posiadasz uprawnień do modyfikacji sprawozdań.");
inline const QString kNoRightClose = QStringLiteral("Nie posiadasz uprawnień do zatwierdzania sprawozdań.");
inline const QString kNoRightDelete = QStringLiteral("Nie posiadasz uprawnień do usuwania sprawozdań.");
inline const QString kSaveFailed =
    QStringLiteral("Nie udało się zapisać sprawozdania. Sprawozdanie w bazie danych pozostało bez zmian.");
inline const QString kCommitOutcomeUnknown = QStringLiteral(
    "Połączenie z serwerem bazy danych zostało przerwane w trakcie zapisu: nie wiadomo, czy zmiany "
    "zostały zapisane. Program sprawdzi to przy następnym zapisie, po ponownym połączeniu.");
inline const QString kApprovalOutcomeUnknown = QStringLiteral(
    "Połączenie z serwerem bazy danych zostało przerwane w trakcie zatwierdzania: nie wiadomo, czy sprawozdanie "
    "zostało zatwierdzone. Jego stan będzie widoczny po ponownym otwarciu, gdy serwer znów odpowie.");
inline const QString kCorrectionOutcomeUnknown = QStringLiteral(
    "Połączenie z serwerem bazy danych zostało przerwane w trakcie tworzenia korekty: nie wiadomo, czy korekta "
    "została utworzona. Stan sprawozdania będzie widoczny po ponownym otwarciu, gdy serwer znów odpowie.");
inline const QString kCommitAnswerLostSaved = QStringLiteral(
    "Połączenie z serwerem bazy danych zostało przerwane w trakcie zapisu, ale zmiany zostały zapisane.");
inline const QString kHeadersFailed = QStringLiteral(
    "Nie udało się zapisać nagłówka sprawozdania. Sprawozdanie w bazie danych pozostało bez zmian.");
inline const QString kLoadHeadersFailed = QStringLiteral("Nie udało się odczytać wersji sprawozdania.");
inline const QString kCreateFailed =
    QStringLiteral("Nie udało się utworzyć nowej wersji sprawozdania. Baza danych pozostała bez zmian.");
inline const QString kStartFailed =
    QStringLiteral("Nie udało się zainicjować sprawozdania. Baza danych pozostała bez zmian.");
inline const QString kCloseFailed = QStringLiteral(
    "Nie udało się zatwierdzić sprawozdania. Sprawozdanie w bazie danych pozostało bez zmian.");
inline const QString kCorrectionFailed =
    QStringLiteral("Nie udało się utworzyć korekty sprawozdania. Baza danych pozostała bez zmian.");
// Used when the rows in memory were not read in full, since a close stamps their sum.
inline const QString kRowsNotReadWhole =
    QStringLiteral("Dane sprawozdania nie zostały odczytane w całości, więc nie można na ich podstawie zapisać, "
                   "skorygować ani zatwierdzić sprawozdania.");
inline const QString kDeleteFailed =
    QStringLiteral("Nie udało się usunąć sprawozdania. Sprawozdanie w bazie danych pozostało bez zmian.");
inline const QString kCopyFailed = QStringLiteral(
    "Nie udało się przepisać planu sprawozdania. Sprawozdanie w bazie danych pozostało bez zmian.");
inline const QString kReportNoLongerExists = QStringLiteral(
    "Sprawozdanie zostało w międzyczasie usunięte na innym stanowisku i już nie istnieje.");
inline const QString kRebuildFailed =
    QStringLiteral("Nie udało się odtworzyć wykazu sprawozdań jednostki. Baza danych pozostała bez zmian.");

// Bound as :LIMIT in kCountOpenVersions: a DATAZAK before this day leaves a version counted as
// open, as a missing DATAZAK does.
inline const QDate kOpenLimit(1999, 1, 1);
inline const char *const kRbKinds[] = {"RB30", "RB31", "RB32", "RB33", "RB50", "RBZZ"};

// A failure inside an operation, carried to the operation's one message.
class StoreFailure : public std::runtime_error
{
public:
    // The text is kept as given besides what(), so text() returns it unchanged while what() serves
    // plain std::exception callers as UTF-8.
    explicit StoreFailure(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

inline QString failureText(const std::exception &e)
{
    // The casts are tried in this order and the first match gives the text; any other exception
    // falls back to what() read as UTF-8.
    if (const auto *db = dynamic_cast<const DatabaseError *>(&e))
        return db->operatorMessage();
    if (const auto *mem = dynamic_cast<const MemTableError *>(&e))
        return mem->message();
    if (const auto *store = dynamic_cast<const StoreFailure *>(&e))
        return store->text();
    return QString::fromUtf8(e.what());
}

// The header row of a version, as its stamp is checked and written.
inline StampedRow versionRow(int idSpraw)
{
    // The row is identified by IDSPRAW=:IDSPRAW bound to idSpraw, and LASTMODIFY and OPERATOR are
    // the columns named for its stamp.
    return StampedRow{QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW=:IDSPRAW"),
                      {{QStringLiteral("IDSPRAW"), idSpraw}}, QStringLiteral("LASTMODIFY"),
                      QStringLiteral("OPERATOR")};
}

inline QVariant nullIfEmpty(const QString &text)
{
    // An empty text becomes a null QVariant, so a column bound from it is written as NULL rather
    // than an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The default report date of a period: the day after its last day, or today when that is later
// (a report date is a day, as the approval stores it).
inline QDateTime defaultReportDateOf(const QString &year, const QString &code)
{
    // An invalid day from PeriodEndNextDay stops the operation with a StoreFailure naming the code
    // and the year.
    const QDate next = PeriodEndNextDay(year, code);
    if (!next.isValid())
        throw StoreFailure(QStringLiteral("Nieprawidłowy okres sprawozdawczy %1 %2.").arg(code, year));
    // Both sides are taken at midnight, so the comparison is of days: while the day after the
    // period is still ahead that day is returned, and once today has passed it, today is.
    const QDateTime start(next, QTime(0, 0));
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    return today > start ? today : start;
}

// A date column that may come back as text (SQLite) or as a date; null when empty.
inline QDate dateValue(const SqlQuery &q, const QString &name)
{
    // A null column gives an invalid QDate rather than whatever date conversion would make of it.
    return q.isNull(name) ? QDate() : q.date(name);
}

inline QVariant dateTimeValue(const SqlQuery &q, const QString &name)
{
    // A null column and a value that does not read as a date-time both give a null QVariant, so
    // callers never bind an invalid QDateTime.
    if (q.isNull(name))
        return {};
    const QDateTime dt = q.dateTime(name);
    return dt.isValid() ? QVariant(dt) : QVariant();
}

// A report date is a day: written as one, never with a time of day, so that a typed header, an
// imported one and their pointer keep one form; read in either.
inline QVariant reportDateParam(const QVariant &value)
{
    // A null or invalid input gives null, and so does any value none of the branches below can
    // read as a day.
    if (value.isNull() || !value.isValid())
        return {};
    QDate day;
    // A QDate is kept, a QDateTime loses its time of day, and any other value is read as text
    // whose first ten characters must form an ISO date, so a text with a time after the date still
    // yields the day.
    if (value.typeId() == QMetaType::QDate)
        day = value.toDate();
    else if (value.typeId() == QMetaType::QDateTime)
        day = value.toDateTime().date();
    else
        day = QDate::fromString(value.toString().left(10), Qt::ISODate);
    return day.isValid() ? QVariant(day) : QVariant();
}

inline bool isAmountField(const FieldDef &def)
{
    // Money and Float columns count as amounts; every other FieldType does not.
    return def.type == FieldType::Money || def.type == FieldType::Float;
}

} // namespace pellar::storedetail
