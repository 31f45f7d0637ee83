/*
 * Builds the names of outgoing archives and of the dBASE tables inside them from the current
 * period and unit codes. It also maps each archive kind to its event type, the report kinds it
 * accepts and the ordered list of tables it holds. ArchiveBaseName or ZnArchiveBaseName gives a
 * base name, and ArchiveFileName or ZnArchiveFileName wraps it into the archive's name.
 * ExchangeFileName joins each ArchiveFiles entry's prefix with that same base name. MemberFileName
 * works the other way, deriving a member's table name from a received archive's name.
 */
#include "exchange/ExchangeNames.h"

#include "shell/FolderHelpers.h"

#include <QFileInfo>

namespace pellar {

namespace {

// The first letter of typWom picks the part, in either case: "G" gives PK+GK, "M" and "P" give
// PK+"00", "W" gives "0000", and "Z" gives "Z" plus the second to fourth characters of ZWK. Any
// other type gives an empty part, which makes the base name shorter. Example: type "g", PK "12",
// GK "05" gives "1205".
QString territorialPart(const ArchivePlace &place)
{
    const QString type = place.typWom.left(1).toUpper();
    if (type == QLatin1String("G"))
        return place.pk + place.gk;
    if (type == QLatin1String("M") || type == QLatin1String("P"))
        return place.pk + QStringLiteral("00");
    if (type == QLatin1String("W"))
        return QStringLiteral("0000");
    if (type == QLatin1String("Z"))
        return QStringLiteral("Z") + place.zwk.mid(1, 3);
    return {};
}

} // namespace

QString ArchiveBaseName(const ArchivePlace &place, const QString &unitRegon, const QString &unitRegon2)
{
    // Takes the year's second character, the period and the first character of ProvinceChar's
    // result for WK. Example: rok "04", okres "2", typWom "W" gives "42", the province character,
    // then "0000ZQ".
    QString name = place.rok.mid(1, 1) + place.okres + ProvinceChar(place.wk).left(1) +
                   territorialPart(place) + QStringLiteral("ZQ");
    // The unit REGONs are appended only when at least one argument is non-null. The defaults are
    // null, so a whole-unit dispatch ends at "ZQ".
    if (!unitRegon.isNull() || !unitRegon2.isNull())
        name += unitRegon + unitRegon2;
    return name;
}

QString ArchiveLetter(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Basic:
        return QStringLiteral("R");
    case ArchiveKind::Rb50:
        return QStringLiteral("M");
    case ArchiveKind::Balance:
        return QStringLiteral("B");
    // The public-debt kinds have no letter; their names come from ZnArchiveFileName.
    default:
        return {};
    }
}

QString ArchiveFileName(ArchiveKind kind, const QString &baseName)
{
    // Upper-casing the whole name also covers lower-case letters in the period or the codes.
    return (ArchiveLetter(kind) + baseName + QStringLiteral(".ZIP")).toUpper();
}

DebtBaseName ZnArchiveBaseName(const ArchivePlace &place, const QString &womRegon, bool oneUnit,
                               const QString &unitRegon, const QString &unitRegon2)
{
    DebtBaseName result;
    // A one-unit dispatch is named after the budget unit's REGON, any other after the
    // local-government unit's.
    QString regon = oneUnit ? unitRegon : womRegon;
    // The five characters after "ZQ" belong to the REGON before them; the local-government
    // unit's own REGON has no local-unit number.
    const QString regon2 = oneUnit ? unitRegon2 : QStringLiteral("00000");
    // Any REGON that is not exactly nine characters, an empty one included, is replaced by "GU"
    // plus WK, PK, GK and GT. regonPoprawny then tells the caller the name carries no real REGON.
    if (regon.size() != 9) {
        result.regonPoprawny = false;
        regon = QStringLiteral("GU") + place.wk + place.pk + place.gk + place.gt;
    }
    result.name = regon + QStringLiteral("_") + place.okres + QStringLiteral("_") + place.rok +
                  QStringLiteral("ZQ") + regon2;
    // Example: REGON "123456789", okres "2", rok "04" and unit REGON_2 "00012" give
    // "123456789_2_04ZQ0001200012".
    if (oneUnit)
        result.name += unitRegon2;
    return result;
}

QString ZnArchiveFileName(ArchiveKind kind, const QString &baseName)
{
    // The DBF kind sends the tables themselves, so a wildcard pattern stands in place of a single
    // archive name.
    if (kind == ArchiveKind::DebtDbf)
        return QStringLiteral("PRB*.DBF");
    return (QStringLiteral("PRB__") + baseName + QStringLiteral(".ZIP")).toUpper();
}

QString EventType(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Balance:
        return QStringLiteral("ExBJ");
    case ArchiveKind::Rb50:
        return QStringLiteral("ExZZ");
    case ArchiveKind::DebtZip:
    case ArchiveKind::DebtDbf:
        return QStringLiteral("ExZN");
    default:
        return QStringLiteral("Eksp");
    }
}

bool KindBelongsToArchive(ArchiveKind kind, const QString &reportKind)
{
    // Built once; membership is an exact, case-sensitive match.
    static const QStringList basic = {QStringLiteral("D"),    QStringLiteral("W"),    QStringLiteral("F"),
                                      QStringLiteral("Z"),    QStringLiteral("P"),    QStringLiteral("U"),
                                      QStringLiteral("N"),    QStringLiteral("RB30"), QStringLiteral("RB31"),
                                      QStringLiteral("RB32"), QStringLiteral("RB33")};
    switch (kind) {
    case ArchiveKind::Basic:
        return basic.contains(reportKind);
    case ArchiveKind::Rb50:
        return reportKind == QLatin1String("RB50") || reportKind == QLatin1String("RBZZ");
    case ArchiveKind::Balance:
        return reportKind == QLatin1String("BILJ") || reportKind == QLatin1String("BILL");
    case ArchiveKind::DebtZip:
    case ArchiveKind::DebtDbf:
        return reportKind == QLatin1String("PRBN") || reportKind == QLatin1String("PRBZ");
    }
    // Reached only for a value outside the named kinds.
    return false;
}

QList<ExchangeFile> ArchiveFiles(ArchiveKind kind)
{
    // Used for tables whose name prefix equals their layout key.
    auto same = [](const char *letter) { return ExchangeFile{QLatin1String(letter), QLatin1String(letter)}; };
    const QList<ExchangeFile> common = {same("X"), same("Q"), same("J"), same("I"), same("Y")};
    // The empty prefix marks the configuration table, which ExchangeFileName names "conf.dbf".
    const ExchangeFile conf{QString(), QStringLiteral("CONF")};
    QList<ExchangeFile> files;
    switch (kind) {
    case ArchiveKind::Basic:
    case ArchiveKind::Rb50:
        // Basic and Rb50 archives share one table list: the configuration, fifteen report tables,
        // then the five common tables.
        files << conf;
        for (const char *letter : {"D", "W", "F", "Z", "K", "A", "N", "P", "U", "B", "G", "S", "C", "E", "L"})
            files << same(letter);
        files << common;
        break;
    case ArchiveKind::Balance:
        files << conf << same("O") << same("M") << same("T") << common;
        break;
    case ArchiveKind::DebtZip:
    case ArchiveKind::DebtDbf: {
        for (const char *prefix : {"PRBZE", "PRBZF", "PRBZK", "PRBZP", "PRBN"})
            files << same(prefix);
        // The DBF kind stops after the five report tables, with no configuration and no common
        // tables.
        if (kind == ArchiveKind::DebtDbf)
            break;
        // The zip kind puts the configuration first and gives the common tables a "PRB_" name
        // prefix, while keeping their plain layout keys.
        files.prepend(conf);
        for (const char *letter : {"X", "Q", "J", "I", "Y"})
            files << ExchangeFile{QStringLiteral("PRB_") + QLatin1String(letter), QLatin1String(letter)};
        break;
    }
    }
    return files;
}

QString ExchangeFileName(const ExchangeFile &file, const QString &baseName)
{
    if (file.prefix.isEmpty())
        return QStringLiteral("conf.dbf");
    return file.prefix + baseName + QStringLiteral(".DBF");
}

QString MemberFileName(const QString &archiveFileName, const QString &letter)
{
    const QString name = QFileInfo(archiveFileName).fileName();
    QString stem = name.section(QLatin1Char('.'), 0, 0);
    // In a "PRB" stem the letter replaces the fifth character, otherwise the first. Example:
    // "PRB__X.ZIP" with "Q" gives "PRB_QX.DBF". The stem is the part before the first dot, and
    // QFileInfo has already dropped any folder.
    const int at = stem.startsWith(QLatin1String("PRB"), Qt::CaseInsensitive) ? 4 : 0;
    // A stem too short to have that position is kept unchanged.
    if (stem.size() > at)
        stem.replace(at, 1, letter);
    return stem + QStringLiteral(".DBF");
}

} // namespace pellar
