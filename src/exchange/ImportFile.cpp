/*
 * Recognises an import file by its name alone and decides whether it may be taken.
 * RecognizeImportFile upper-cases the name, classifies it into a kind with flags, and decodes the
 * year, period and sender codes from fixed character positions. It then looks for the "ZQ" unit
 * marker and the budget unit after it, checks that the period is opened, and writes a description
 * for the operator. The steps share one TWczytywanyPlik record: each fills fields that the next
 * one reads, and every query goes to the given main database. A refused name clears the record
 * back to its name and sets a refusal description; a database error ends recognition with false.
 */
#include "exchange/ImportFile.h"

#include "platform/data/SqlQuery.h"
#include "shell/PeriodHelpers.h"

#include <optional>

namespace pellar {

namespace {

// Valid period characters are the quarters 1 to 4 and the letters A to L.
const QString kPeriodChars = QStringLiteral("1234ABCDEFGHIJKL");

// Positions count from 1, as in the name format. A position out of range gives a null QChar, which
// fails every character test below.
QChar at(const QString &name, int position) // 1-based
{
    return position >= 1 && position <= name.size() ? name.at(position - 1) : QChar();
}

// A start past the end gives an empty string, which the digit and length checks then refuse.
QString mid(const QString &name, int from, int length) // 1-based
{
    return name.mid(from - 1, length);
}

// Empty text is not digits, so a field missing from a short name fails.
bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool isUpperLetter(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

bool validYearAndPeriod(const QString &name)
{
    // Position 2 is the year digit and must be 1 to 9, so zero is refused; position 3 is the
    // period.
    const QChar y = at(name, 2);
    return y >= QLatin1Char('1') && y <= QLatin1Char('9') && kPeriodChars.contains(at(name, 3));
}

bool shortNameAt(const QString &name)
{
    // A short name has two upper-case letters at positions 4 and 5 and the extension dot right
    // after them, as in "D42AB.DBF".
    return isUpperLetter(at(name, 4)) && isUpperLetter(at(name, 5)) && at(name, 6) == QLatin1Char('.');
}

// Step 1: kind and flags from the name's letters; false when the name is refused.
bool classify(TWczytywanyPlik &p)
{
    // RecognizeImportFile has already upper-cased the name, so every letter test here is on upper
    // case.
    const QString &n = p.FileName;
    if (n.size() < 6)
        return false;
    // "PRB" anywhere in the name selects the public-debt branch, kind 4, and such names need at
    // least 19 characters.
    if (n.contains(QLatin1String("PRB"))) {
        if (n.size() < 19)
            return false;
        const QString p45 = mid(n, 4, 2);
        if (n.contains(QLatin1String(".DBF"))) {
            // A debt DBF is taken when position 4 is "N", or when positions 4 and 5 are "ZE" or
            // "_X". "_X" marks the report list.
            if (at(n, 4) == QLatin1Char('N') || p45 == QLatin1String("ZE") || p45 == QLatin1String("_X")) {
                p.Kind = 4;
                p.IsReportList = p45 == QLatin1String("_X");
                return true;
            }
            return false;
        }
        // A debt archive needs "__" at positions 4 and 5, as in the "PRB__" archive names.
        if (n.contains(QLatin1String(".Z")) && p45 == QLatin1String("__")) {
            p.Kind = 4;
            p.IsArchive = true;
            return true;
        }
        return false;
    }
    const QChar first = at(n, 1);
    if (n.contains(QLatin1String(".DBF"))) {
        if (!isUpperLetter(first) || !validYearAndPeriod(n))
            return false;
        // H and V tables are kinds 2 and 1, with short names whose sender is a two-letter code.
        if (first == QLatin1Char('H') || first == QLatin1Char('V')) {
            p.Kind = first == QLatin1Char('H') ? 2 : 1;
            p.ShortName = true;
            return true;
        }
        // Any other accepted letter is a report table of kind 3: E and L are the RB50 tables and X
        // is the report list. Whether the name is short depends on positions 4 to 6.
        if (!QStringLiteral("BCDEFGLNPSUWXZ").contains(first))
            return false;
        p.Kind = 3;
        p.IsRb50 = first == QLatin1Char('E') || first == QLatin1Char('L');
        p.ShortName = shortNameAt(n);
        p.IsReportList = first == QLatin1Char('X');
        return true;
    }
    if (n.contains(QLatin1String(".ZIP"))) {
        // For archives, H and Z give kinds 2 and 1, B gives kind 5 and R or M give kind 3, with M
        // marking RB50. A first letter Z therefore means kind 1 here, whereas a DBF starting with
        // Z is kind 3.
        if (!QStringLiteral("BHMRZ").contains(first) || first.isNull() || !validYearAndPeriod(n))
            return false;
        p.IsArchive = true;
        if (first == QLatin1Char('H') || first == QLatin1Char('Z')) {
            p.Kind = first == QLatin1Char('H') ? 2 : 1;
            p.ShortName = true;
            return true;
        }
        p.Kind = first == QLatin1Char('B') ? 5 : 3;
        p.IsRb50 = first == QLatin1Char('M');
        p.ShortName = shortNameAt(n);
        return true;
    }
    return false;
}

QString wkFromProvinceChar(QChar c)
{
    // A digit d gives 2*(d+1), and a letter from A to F gives 2*(its index+11), formatted as two
    // digits. Example: '0' gives "02", '9' gives "20", 'A' gives "22" and 'F' gives "32". Any
    // other character gives an empty string, which decode refuses.
    int wk = -1;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        wk = 2 * (c.unicode() - '0' + 1);
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        wk = 2 * (c.unicode() - 'A' + 11);
    return wk < 0 ? QString() : QStringLiteral("%1").arg(wk, 2, 10, QLatin1Char('0'));
}

// The unit type digit (GT) the name leaves out, when the period is not opened: the one the units
// served have under those codes, else the register's; empty when the codes do not tell one.
QString unitTypeOutsidePeriod(const QSqlDatabase &main, const TWczytywanyPlik &p)
{
    // The served-units table is tried first, then the register. A single distinct GT is the
    // answer; several make it ambiguous and end the search with an empty result, while none moves
    // on to the next table.
    for (const QString &table : {QStringLiteral("WomOBS"), QStringLiteral("S_WomWYK")}) {
        SqlQuery q(
            main,
            QStringLiteral("SELECT DISTINCT GT FROM %1 WHERE WK= :WK AND PK= :PK AND GK= :GK").arg(table));
        q.setParam(QStringLiteral("WK"), p.WK);
        q.setParam(QStringLiteral("PK"), p.PK);
        q.setParam(QStringLiteral("GK"), p.GK);
        q.exec();
        QStringList types;
        while (q.next())
            types << q.string(QStringLiteral("GT"));
        if (types.size() == 1)
            return types.first();
        if (types.size() > 1)
            return {};
    }
    return {};
}

// Step 2: year, period, sender codes and the sender; false when a code is not what it must be.
bool decode(TWczytywanyPlik &p, const QSqlDatabase &main, bool &senderDecoded)
{
    const QString &n = p.FileName;
    if (p.Kind == 4) {
        // Names with "N" at position 4 hold each field one character earlier than the others. With
        // "N", the REGON is at 5 to 13, the period at 15 and the year at 17 and 18; otherwise the
        // REGON is at 6 to 14, the period at 16 and the year at 18 and 19.
        const bool prbn = at(n, 4) == QLatin1Char('N');
        p.Year = prbn ? mid(n, 17, 2) : mid(n, 18, 2);
        p.Period = prbn ? mid(n, 15, 1) : mid(n, 16, 1);
        p.Regon = prbn ? mid(n, 5, 9) : mid(n, 6, 9);
        // The size check on the period also catches an empty period from a name that is too short.
        if (!isDigits(p.Year) || !kPeriodChars.contains(p.Period) || p.Period.size() != 1)
            return false;
        // A sender without a REGON of its own writes "GU" + its territorial codes.
        const bool territorial = p.Regon.startsWith(QLatin1String("GU"));
        if (!isDigits(territorial ? p.Regon.mid(2) : p.Regon))
            return false;
        // The sender counts as found only when its unit is listed in this year and period, and
        // senderDecoded follows that result.
        p.SenderFound = FindLocalUnitInPeriod(main, p.Year, p.Period, p.Regon, &p.WomId);
        senderDecoded = p.SenderFound;
        return true;
    }
    // The period is at position 3, and the year comes from the single digit at position 2 by way
    // of YearFromDigit.
    p.Period = mid(n, 3, 1);
    p.Year = YearFromDigit(main, at(n, 2), p.Period);
    // A short name carries only the two-letter sender code, so no unit lookup is made and
    // SenderFound stays false.
    if (p.ShortName) {
        p.SenderCode = mid(n, 4, 2);
        return true;
    }
    p.WK = wkFromProvinceChar(at(n, 4));
    if (p.WK.isEmpty())
        return false;
    SqlQuery q(main);
    // A "Z" at position 5 marks a union: the three digits at 6 to 8 are ZWK, looked up with a
    // leading "0". Otherwise PK is at 5 and 6 and GK at 7 and 8.
    if (at(n, 5) == QLatin1Char('Z')) {
        p.IsUnion = true;
        p.ZWK = mid(n, 6, 3);
        if (!isDigits(p.ZWK) || p.ZWK.size() != 3)
            return false;
        q.prepare(QStringLiteral("SELECT PK, GK, GT FROM ZqOBS WHERE ROK= :ROK AND OKRES= :OKRES AND WK= :WK "
                                 "AND ZWK= :ZWK"));
        q.setParam(QStringLiteral("ZWK"), QStringLiteral("0") + p.ZWK);
    } else {
        p.PK = mid(n, 5, 2);
        p.GK = mid(n, 7, 2);
        if (!isDigits(p.PK) || !isDigits(p.GK) || p.PK.size() != 2 || p.GK.size() != 2)
            return false;
        q.prepare(QStringLiteral("SELECT PK, GK, GT FROM ZqOBS WHERE ROK= :ROK AND OKRES= :OKRES AND WK= :WK "
                                 "AND PK= :PK AND GK= :GK"));
        q.setParam(QStringLiteral("PK"), p.PK);
        q.setParam(QStringLiteral("GK"), p.GK);
    }
    q.setParam(QStringLiteral("ROK"), p.Year);
    q.setParam(QStringLiteral("OKRES"), p.Period);
    q.setParam(QStringLiteral("WK"), p.WK);
    q.exec();
    // Only the first matching row is used. A union takes PK and GK from that row, because its name
    // does not hold them.
    if (q.next()) {
        p.SenderFound = true;
        if (p.IsUnion) {
            p.PK = q.string(QStringLiteral("PK"));
            p.GK = q.string(QStringLiteral("GK"));
        }
        p.GT = q.string(QStringLiteral("GT"));
    } else if (!p.IsUnion) {
        p.GT = unitTypeOutsidePeriod(main, p);
    }
    senderDecoded = p.SenderFound;
    return true;
}

// Step 3: the marker "ZQ" and the budget unit named after it.
bool checkUnitMarker(TWczytywanyPlik &p, const QSqlDatabase &main)
{
    const QString &n = p.FileName;
    const bool prbn = p.Kind == 4 && at(n, 4) == QLatin1Char('N');
    int markerAt = 0;
    // The marker sits at position 19 in "N" debt names, at 20 in other debt names and at 9 in long
    // non-debt names. A name too short for it leaves 0, so HasUnitMarker stays false without a
    // refusal.
    if (p.Kind == 4)
        markerAt = prbn ? (n.size() > 19 ? 19 : 0) : (n.size() > 20 ? 20 : 0);
    else if (n.size() > 9 && !p.ShortName)
        markerAt = 9;
    if (markerAt == 0 || mid(n, markerAt, 2) != QLatin1String("ZQ"))
        return true;
    p.HasUnitMarker = true;
    const QString stem = n.section(QLatin1Char('.'), 0, 0);
    if (p.Kind != 4) {
        // After the marker, the REGON is at 11 to 19 and REGON_2 at 20 to 24 of the stem. Debt
        // names keep the REGON decoded earlier and read only REGON_2 here.
        p.Regon = mid(stem, 11, 9);
        p.Regon2 = mid(stem, 20, 5);
    } else {
        p.Regon2 = prbn ? mid(stem, 21, 5) : mid(stem, 22, 5);
    }
    // A non-digit REGON_2 refuses the name, and so does a non-digit REGON, except in debt names,
    // where the "GU" territorial form is allowed.
    if ((!p.Regon.isEmpty() && !isDigits(p.Regon) && p.Kind != 4) || (!p.Regon2.isEmpty() && !isDigits(p.Regon2)))
        return false;
    // The budget unit must be listed in this period with a matching REGON_2, where null counts as
    // empty. It also needs a ZqDOP span that covers the period's last day. This overwrites
    // SenderFound, but RecognizeImportFile tests the senderDecoded value that decode set.
    SqlQuery q(main, QStringLiteral("SELECT o.ID_Zq FROM ZqOBS o WHERE o.ROK= :ROK AND o.OKRES= :OKRES AND "
                                    "o.REGON= :REGON AND COALESCE(o.REGON_2, '')= :REGON_2 AND EXISTS (SELECT 1 "
                                    "FROM ZqDOP d WHERE d.ID_Zq=o.ID_Zq AND d.DPOCZ<= :D AND d.DKON>= :D)"));
    q.setParam(QStringLiteral("ROK"), p.Year);
    q.setParam(QStringLiteral("OKRES"), p.Period);
    q.setParam(QStringLiteral("REGON"), p.Regon);
    q.setParam(QStringLiteral("REGON_2"), p.Regon2);
    q.setParam(QStringLiteral("D"), PeriodLastDay(p.Year, p.Period));
    q.exec();
    p.SenderFound = q.next();
    if (p.SenderFound)
        p.UnitId = q.integer(QStringLiteral("ID_Zq"));
    return true;
}

bool periodInitialised(const QSqlDatabase &main, const QString &year, const QString &period)
{
    // The period counts as opened when OKRESD holds a row for the year and for the quarter and
    // sub-period the code maps to. A code that does not map, or a database error, counts as not
    // opened.
    QString quarter;
    int sub = 0;
    if (!MonthCodeToSubPeriod(period, quarter, sub))
        return false;
    try {
        SqlQuery q(main, QStringLiteral("SELECT COUNT(*) FROM OKRESD WHERE ROK= :ROK AND OKRES= :OKRES AND "
                                        "OKRES2= :OKRES2"));
        q.setParam(QStringLiteral("ROK"), year);
        q.setParam(QStringLiteral("OKRES"), quarter);
        q.setParam(QStringLiteral("OKRES2"), sub);
        q.exec();
        return q.next() && q.value(0).toInt() > 0;
    } catch (const DatabaseError &) {
        return false;
    }
}

QString localUnitName(const QSqlDatabase &main, const TWczytywanyPlik &p)
{
    QString sql = QStringLiteral("SELECT NAZWA, TYPWom FROM S_WomWYK WHERE WK= :WK");
    const QList<std::pair<QString, QString>> codes = {{QStringLiteral("PK"), p.PK},
                                                       {QStringLiteral("GK"), p.GK},
                                                       {QStringLiteral("GT"), p.GT},
                                                       {QStringLiteral("ZWK"), p.ZWK.isEmpty() ? QString() : QStringLiteral("0") + p.ZWK}};
    // A condition is added only for each code that is known, so missing codes widen the match.
    for (const auto &[column, value] : codes)
        if (!value.isEmpty())
            sql += QStringLiteral(" AND %1= :%1").arg(column);
    SqlQuery q(main, sql);
    q.setParam(QStringLiteral("WK"), p.WK);
    for (const auto &[column, value] : codes)
        if (!value.isEmpty())
            q.setParam(column, value);
    q.exec();
    QString name;
    int rows = 0;
    while (q.next()) {
        // Only the first row's name is kept, but every row is counted. A name is shown only when
        // exactly one row matches.
        if (++rows == 1)
            name = q.string(QStringLiteral("NAZWA")) + LocalUnitTypeText(q.string(QStringLiteral("TYPWom")));
    }
    return rows == 1 ? QStringLiteral(" - ") + name : QString();
}

QString kindText(QChar letter)
{
    // The letter is the file's table letter: the first character, or the fourth for debt tables.
    // Any other letter gives empty text.
    switch (letter.unicode()) {
    case 'B': return QStringLiteral("  z wykonania planów finansowych zakładów budżetowych ");
    case 'C': return QStringLiteral("  z wykonania planów finansowych funduszy celowych ");
    case 'D': return QStringLiteral(" o dochodach budżetowych");
    case 'E': return QStringLiteral(" RB50 o dotacjach ");
    case 'F': return QStringLiteral(" o nadwyżce/deficycie");
    case 'G': return QStringLiteral("  z wykonania planów finansowych gospodarstw pomocniczych ");
    case 'H': return QStringLiteral("Plik z listą Wom ");
    case 'L': return QStringLiteral(" RBZZ z wykonania planów dochodów ");
    case 'N': return QStringLiteral(" o stanie należności wg tytułów");
    case 'O': return QStringLiteral(" bilansu jednostkowego");
    case 'P': return QStringLiteral(" z wykonania podstawowych dochodów podatkowych");
    case 'S': return QStringLiteral("  z wykonania planów finansowych środków specjalnych ");
    case 'U': return QStringLiteral("/wniosku o przyznanie części subwencji rekompensującej utracone dochody");
    case 'V': return QStringLiteral("Plik z danymi kontrolnymi ");
    case 'W': return QStringLiteral(" o wydatkach budżetowych");
    case 'Z': return QStringLiteral(" o stanie zobowiązań wg tytułów dłużnych oraz gwarancji i poręczeń");
    default: return {};
    }
}

bool womKnown(const QSqlDatabase &main, const TWczytywanyPlik &p)
{
    // Checks whether any year or period lists a unit under these WK, PK and GK. The result feeds
    // the "Niezgodna Wom" warning.
    SqlQuery q(main, QStringLiteral("SELECT COUNT(*) FROM ZqOBS WHERE WK= :WK AND PK= :PK AND GK= :GK"));
    q.setParam(QStringLiteral("WK"), p.WK);
    q.setParam(QStringLiteral("PK"), p.PK);
    q.setParam(QStringLiteral("GK"), p.GK);
    q.exec();
    return q.next() && q.value(0).toInt() > 0;
}

QString describe(const TWczytywanyPlik &p, const QSqlDatabase &main)
{
    // The year is shown as "20" followed by the two-digit year.
    const QString heading = QStringLiteral(" - Rok 20") + p.Year + QStringLiteral(", ") + PeriodNameCapital(p.Period);
    const QString &n = p.FileName;
    QString body;
    switch (p.Kind) {
    case 4: {
        QString name = LocalUnitDisplayName(main, p.Regon);
        if (!name.isEmpty())
            name = QStringLiteral(" - ") + name;
        QString lead = p.IsReportList ? QStringLiteral("Plik ze spisem sprawozdań PRB")
                       : p.IsArchive  ? QStringLiteral("Plik ze sprawozdaniami PRB")
                                      : QStringLiteral("Plik ze sprawozdaniem") + kindText(at(n, 4));
        body = lead + heading + QStringLiteral(" z Wom ") + name;
        // WomId stays 0 when FindLocalUnitInPeriod did not find the unit, so this note is
        // appended.
        if (p.WomId == 0)
            body += QStringLiteral("\r\nUWAGA! Brak Jednostki na liście Wom obsługiwanych przez użytkownika.");
        break;
    }
    case 2:
        body = QStringLiteral("Plik z listą Wom") + heading + QStringLiteral(" dla wykonawcy ") + p.SenderCode;
        break;
    case 1:
        body = QStringLiteral("Plik z danymi kontrolnymi") + heading + QStringLiteral(" dla wykonawcy ") + p.SenderCode;
        break;
    case 3:
    case 5: {
        QString lead;
        if (p.IsArchive && p.IsRb50)
            lead = QStringLiteral("Plik ze sprawozdaniami RB50 i RBZZ");
        else if (p.IsArchive && p.Kind == 5)
            lead = QStringLiteral("Plik ze sprawozdaniami bilansowymi");
        else if (p.IsArchive)
            lead = QStringLiteral("Plik ze sprawozdaniami");
        else if (p.IsReportList)
            lead = QStringLiteral("Plik ze spisem sprawozdań");
        else
            lead = QStringLiteral("Plik ze sprawozdaniem") + kindText(at(n, 1));
        // A balance archive without the marker gets only its lead text.
        if (p.Kind == 5 && !p.HasUnitMarker) {
            body = lead;
            break;
        }
        QString text;
        if (p.ShortName)
            text = heading + QStringLiteral(" od wykonawcy ") + p.SenderCode;
        else if (p.IsUnion)
            text = heading + QStringLiteral(" ze Związku Wom ") + p.WK + p.PK + p.GK + p.GT + QStringLiteral(" ") +
                   p.ZWK + localUnitName(main, p);
        else
            text = heading + QStringLiteral(" z Wom ") + p.WK + p.PK + p.GK + p.GT + localUnitName(main, p);
        // The unit and period warnings are added only for long names that carry the marker.
        if (!p.ShortName && p.HasUnitMarker) {
            if (!womKnown(main, p))
                text += QStringLiteral("\r\nUWAGA! Niezgodna Wom.");
            if (!p.PeriodInitialised)
                text += QStringLiteral("\r\nUWAGA! W programie nie zainicjowano takiego okresu.");
        }
        body = lead + text;
        break;
    }
    default:
        break;
    }
    // The first line tells whether the name carried the "ZQ" marker.
    return (p.HasUnitMarker ? QStringLiteral("Plik zawiera sprawozdania dla Zq   \r\n")
                            : QStringLiteral("Plik nie zawiera sprawozdań dla Zq   \r\n")) +
           body;
}

} // namespace

void TWczytywanyPlik::clear()
{
    // Every field goes back to its default, but the name is kept so that a refusal can still be
    // described.
    const QString name = FileName;
    *this = TWczytywanyPlik();
    FileName = name;
}

QString LocalUnitTypeText(const QString &typWom)
{
    const QString t = typWom.left(1);
    if (t == QLatin1String("G"))
        return QStringLiteral(" - gmina");
    if (t == QLatin1String("M"))
        return QStringLiteral(" - miasto na prawach powiatu");
    if (t == QLatin1String("P"))
        return QStringLiteral(" - powiat");
    if (t == QLatin1String("W"))
        return QStringLiteral(" - województwo samorządowe");
    if (t == QLatin1String("Z"))
        return QStringLiteral(" - związek Wom");
    return {};
}

// The search tries three levels in turn. First it takes the highest opened year ending in the
// digit that has this period, then the highest year of any period ending in it, and last "0" plus
// the digit. String comparison orders the years correctly because they are two characters.
// Example: digit '4' with opened years "04" and "14" gives "14".
QString YearFromDigit(const QSqlDatabase &main, QChar digit, const QString &period)
{
    QString quarter;
    int sub = 0;
    if (MonthCodeToSubPeriod(period, quarter, sub)) {
        SqlQuery q(main, QStringLiteral("SELECT ROK FROM OKRESD WHERE OKRES= :OKRES AND OKRES2= :OKRES2"));
        q.setParam(QStringLiteral("OKRES"), quarter);
        q.setParam(QStringLiteral("OKRES2"), sub);
        q.exec();
        QString best;
        while (q.next()) {
            const QString rok = q.string(QStringLiteral("ROK"));
            if (rok.size() == 2 && rok.at(1) == digit && rok > best)
                best = rok;
        }
        if (!best.isEmpty())
            return best;
    }
    // A period of the year not opened yet: a year this database knows, rather than the calendar's
    // decade (an archive of 2004 quarter 2 offered where only 2004 quarter 1 is opened).
    SqlQuery years(main, QStringLiteral("SELECT DISTINCT ROK FROM OKRESD"));
    years.exec();
    QString best;
    while (years.next()) {
        const QString rok = years.string(QStringLiteral("ROK"));
        if (rok.size() == 2 && rok.at(1) == digit && rok > best)
            best = rok;
    }
    if (!best.isEmpty())
        return best;
    // No year of the database ends in it: the name's own reading, "0" and the digit.
    return QStringLiteral("0") + digit;
}

namespace {
// The local-government unit a file's name names: by REGON, or by "G?" and its territorial codes.
std::optional<int> localUnitOfCode(const QSqlDatabase &main, const QString &code)
{
    // A code must be nine characters: either a REGON, or "G" plus one more character, WK, PK, GK
    // and GT. Example: "GU1205031" gives WK "12", PK "05", GK "03" and GT "1". Only the first
    // character is tested, in either case.
    if (code.size() != 9)
        return std::nullopt;
    SqlQuery q(main);
    if (code.startsWith(QLatin1Char('G'), Qt::CaseInsensitive)) {
        q.prepare(QStringLiteral("SELECT ID_Wom FROM WomOBS WHERE WK= :WK AND PK= :PK AND GK= :GK AND GT= :GT"));
        q.setParam(QStringLiteral("WK"), code.mid(2, 2));
        q.setParam(QStringLiteral("PK"), code.mid(4, 2));
        q.setParam(QStringLiteral("GK"), code.mid(6, 2));
        q.setParam(QStringLiteral("GT"), code.mid(8, 1));
    } else {
        q.prepare(QStringLiteral("SELECT ID_Wom FROM WomDOP WHERE REGON= :REGON"));
        q.setParam(QStringLiteral("REGON"), code);
    }
    q.exec();
    if (!q.next())
        return std::nullopt;
    return q.integer(QStringLiteral("ID_Wom"));
}
} // namespace

bool FindLocalUnitInPeriod(const QSqlDatabase &main, const QString &year, const QString &period,
                           const QString &code, int *idWom)
{
    const std::optional<int> unit = localUnitOfCode(main, code);
    if (!unit)
        return false;
    const int wom = *unit;
    // The unit is found only when ZqOBS lists it in the given year and period. idWom is written
    // only then, and only when it is not null.
    SqlQuery o(main, QStringLiteral("SELECT COUNT(*) FROM ZqOBS WHERE ROK= :ROK AND OKRES= :OKRES AND ID_Wom= :ID_Wom"));
    o.setParam(QStringLiteral("ROK"), year);
    o.setParam(QStringLiteral("OKRES"), period);
    o.setParam(QStringLiteral("ID_Wom"), wom);
    o.exec();
    const bool found = o.next() && o.value(0).toInt() > 0;
    if (found && idWom)
        *idWom = wom;
    return found;
}

QString LocalUnitDisplayName(const QSqlDatabase &main, const QString &code)
{
    const std::optional<int> unit = localUnitOfCode(main, code);
    if (!unit)
        return {};
    SqlQuery n(main, QStringLiteral("SELECT NAZWA, TYPWom FROM S_WomWYK WHERE ID_Wom= :ID_Wom"));
    n.setParam(QStringLiteral("ID_Wom"), *unit);
    n.exec();
    QString name;
    int rows = 0;
    while (n.next())
        if (++rows == 1)
            name = n.string(QStringLiteral("NAZWA")) + LocalUnitTypeText(n.string(QStringLiteral("TYPWom")));
    // The result is empty unless exactly one register row names the unit.
    return rows == 1 ? name : QString();
}

QString RefusedNameDescription(const QString &fileName)
{
    // A blank name or "*.*" gets no description.
    if (fileName.trimmed().isEmpty() || fileName == QLatin1String("*.*"))
        return {};
    // The name comes from outside: control characters are shown, not passed on.
    QString shown;
    for (QChar c : fileName) {
        const ushort u = c.unicode();
        // C0 controls, DEL and C1 controls are shown as "\x" with two upper-case hex digits; a
        // tab, for example, becomes "\x09".
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            shown += QStringLiteral("\\x") + QStringLiteral("%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return QStringLiteral("Nazwa pliku nie odpowiada żadnemu rodzajowi zbioru: \"") + shown + QLatin1Char('"');
}

bool RecognizeImportFile(TWczytywanyPlik &p, const QSqlDatabase &main)
{
    // The name is upper-cased before the reset, so clear keeps the upper-cased name and every
    // later letter test sees upper case.
    p.FileName = p.FileName.toUpper();
    p.clear();
    if (!classify(p)) {
        p.clear();
        p.Description = RefusedNameDescription(p.FileName);
        return false;
    }
    bool senderDecoded = false;
    try {
        // Names shorter than eight characters skip decoding and the marker check. Without
        // HasUnitMarker they are described but accepted only by the kind-1 table rule below.
        if (p.FileName.size() >= 8) {
            if (!decode(p, main, senderDecoded) || !checkUnitMarker(p, main)) {
                p.clear();
                p.Description = RefusedNameDescription(p.FileName);
                return false;
            }
        }
        p.PeriodInitialised = periodInitialised(main, p.Year, p.Period);
        p.Description = describe(p, main);
    } catch (const DatabaseError &) {
        return false;
    }
    // A control-data table names no unit; it is taken when its period is opened.
    if (p.Kind == 1 && !p.IsArchive)
        return p.PeriodInitialised;
    // Other files need a decoded sender (debt files are exempt), the unit marker and an opened
    // period. Example: a long report archive whose WK, PK and GK are not in ZqOBS for the period
    // is described but refused.
    return (p.Kind == 4 || senderDecoded) && p.HasUnitMarker && p.PeriodInitialised;
}

} // namespace pellar
