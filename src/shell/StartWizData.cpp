/*
 * Supplies the data side of the first-start wizard. Free functions pick the Next and Back page for
 * the chosen unit kind, build the PARAMS columns and values from the choice, and check the
 * administrator's entries. TStartWizData reads unit lists from S_WomWYK through one shared select,
 * each sorted by Polish name. The chosen province's WK narrows the county list, and the county's
 * PK narrows the commune list. finish then writes the whole choice in one transaction.
 */
#include "shell/StartWizData.h"

#include "platform/base/PolishOrder.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "shell/UserRights.h"

namespace pellar {

// Routes by kind. A Powiat goes Type, Province, County, Check; a Gmina goes on to Commune; a
// Zwiazek jumps from Type straight to Union. A page with no case, such as Check, returns itself,
// so Next there goes nowhere.
int StartWizNextPage(int page, WomKind kind)
{
    switch (page) {
    case PageType:
        return kind == WomKind::Zwiazek ? PageUnion : PageProvince;
    case PageProvince:
        return kind == WomKind::Wojewodztwo ? PageCheck : PageCounty;
    case PageCounty:
        return kind == WomKind::Powiat || kind == WomKind::Miasto ? PageCheck : PageCommune;
    case PageCommune:
    case PageUnion:
        return PageCheck;
    default:
        return page;
    }
}

// Mirrors the Next routes: from Check it returns to the last list page that kind visited, so a
// Powiat goes back to County. The default page - 1 serves Province, County and Commune, which sit
// one after another in the enum.
int StartWizBackPage(int page, WomKind kind)
{
    switch (page) {
    case PageUnion:
        return PageType;
    case PageCheck:
        switch (kind) {
        case WomKind::Gmina:
            return PageCommune;
        case WomKind::Powiat:
        case WomKind::Miasto:
            return PageCounty;
        case WomKind::Wojewodztwo:
            return PageProvince;
        case WomKind::Zwiazek:
            return PageUnion;
        }
        return page;
    case PageType:
        return PageType;
    default:
        return page - 1;
    }
}

QString countyListKind(WomKind kind)
{
    return kind == WomKind::Miasto ? QStringLiteral("M") : QStringLiteral("P");
}

QList<std::pair<QString, QVariant>> startParamsValues(const StartWizChoice &c)
{
    // Starting at the commune keeps unit valid for the dereferences below; each case points it at
    // the row that identifies the chosen unit. Counties and provinces have no commune part, so
    // their lower codes are written as "00" and "0".
    const WomUnit *unit = &c.commune;
    // The commune default is "G". A county takes its own TYPWom, which the county list already
    // filtered to "M" or "P".
    QString typwom = QStringLiteral("G");
    QString pk, gk, gt, pt, wojewodztwo, powiat, gmina, typgminy;
    switch (c.kind) {
    case WomKind::Gmina:
        unit = &c.commune;
        pk = unit->PK, gk = unit->GK, gt = unit->GT, pt = unit->PT;
        wojewodztwo = c.province.NAZWA, powiat = c.county.NAZWA, gmina = unit->NAZWA, typgminy = unit->TYPGMINY;
        break;
    case WomKind::Powiat:
    case WomKind::Miasto:
        unit = &c.county;
        typwom = unit->TYPWom;
        pk = unit->PK, gk = QStringLiteral("00"), gt = QStringLiteral("0"), pt = unit->PT;
        wojewodztwo = c.province.NAZWA, powiat = unit->NAZWA;
        break;
    case WomKind::Wojewodztwo:
        unit = &c.province;
        typwom = QStringLiteral("W");
        pk = QStringLiteral("00"), gk = QStringLiteral("00"), gt = QStringLiteral("0"), pt = QStringLiteral("0");
        wojewodztwo = unit->NAZWA;
        break;
    case WomKind::Zwiazek:
        unit = &c.unionUnit;
        typwom = QStringLiteral("Z");
        pk = unit->PK, gk = unit->GK, gt = unit->GT, pt = unit->PT;
        break;
    }
    // The order is load-bearing: finish reads idwom as element 1, so it must stay second.
    return {
        {QStringLiteral("typuzytk"), QStringLiteral("J")},
        {QStringLiteral("idwom"), unit->ID_Wom},
        {QStringLiteral("typwom"), typwom},
        {QStringLiteral("jedb"), QStringLiteral("T")},
        {QStringLiteral("regon"), unit->REGON},
        {QStringLiteral("wk"), unit->WK},
        {QStringLiteral("pk"), pk},
        {QStringLiteral("gk"), gk},
        {QStringLiteral("gt"), gt},
        {QStringLiteral("pt"), pt},
        {QStringLiteral("nazwa"), unit->NAZWA},
        {QStringLiteral("wojewodztwo"), wojewodztwo},
        {QStringLiteral("powiat"), powiat},
        {QStringLiteral("gmina"), gmina},
        {QStringLiteral("typgminy"), typgminy},
    };
}

QString choiceProvinceCode(const StartWizChoice &choice)
{
    return choice.kind == WomKind::Zwiazek ? choice.unionUnit.WK : choice.province.WK;
}

// The first failing check wins. The id is trimmed but the password is not, so a password of blanks
// passes the empty test.
QString checkAdministratorData(const QString &userId, const QString &password, const QString &repeated)
{
    if (userId.trimmed().isEmpty())
        return QStringLiteral("Użytkownik musi mieć identyfikator");
    if (password.isEmpty())
        return QStringLiteral("Administrator programu musi mieć hasło.");
    if (password != repeated)
        return QStringLiteral("Powtórzone hasło różni się od hasła.");
    return QString();
}

TStartWizData::TStartWizData(const QSqlDatabase &db) : m_db(db) {}

// The left join keeps units whose GT has no S_TYPGM row; their TYPGMINY is then read as empty. The
// alias keeps that column apart from the W.* columns.
QList<WomUnit> TStartWizData::select(const QString &where, const QList<std::pair<QString, QVariant>> &params) const
{
    // Our own texts only; the chosen codes travel as parameters.
    SqlQuery q(m_db, QStringLiteral("select W.*, T.TYPGMINY as TYPGMINY_ from S_WomWYK W "
                                    "left join S_TYPGM T on T.GT = W.GT where ") +
                         where);
    for (const auto &[name, value] : params)
        q.setParam(name, value);
    q.exec();
    QList<WomUnit> rows;
    while (q.next()) {
        WomUnit u;
        u.ID_Wom = q.value(QStringLiteral("ID_Wom"));
        u.REGON = q.string(QStringLiteral("REGON"));
        u.WK = q.string(QStringLiteral("WK"));
        u.PK = q.string(QStringLiteral("PK"));
        u.GK = q.string(QStringLiteral("GK"));
        u.GT = q.string(QStringLiteral("GT"));
        u.PT = q.string(QStringLiteral("PT"));
        u.NAZWA = q.string(QStringLiteral("NAZWA"));
        u.TYPWom = q.string(QStringLiteral("TYPWom"));
        u.ZWK = q.string(QStringLiteral("ZWK"));
        u.TYPGMINY = q.string(QStringLiteral("TYPGMINY_"));
        rows.append(u);
    }
    // Sorted here: neither back end orders Polish letters as the alphabet does.
    sortByPolishName(rows, [](const WomUnit &u) { return u.NAZWA; });
    return rows;
}

QList<WomUnit> TStartWizData::provinces() const
{
    return select(QStringLiteral("W.TYPWom = 'W'"), {});
}

// listKind comes from countyListKind: "M" lists cities with county rights, "P" lists counties.
QList<WomUnit> TStartWizData::counties(const QString &wk, const QString &listKind) const
{
    return select(QStringLiteral("W.WK = :WK and W.TYPWom = :KIND"),
                  {{QStringLiteral("WK"), wk}, {QStringLiteral("KIND"), listKind}});
}

QList<WomUnit> TStartWizData::communes(const QString &wk, const QString &pk) const
{
    return select(QStringLiteral("W.WK = :WK and W.PK = :PK and W.TYPWom = 'G'"),
                  {{QStringLiteral("WK"), wk}, {QStringLiteral("PK"), pk}});
}

QList<WomUnit> TStartWizData::unions() const
{
    return select(QStringLiteral("W.TYPWom = 'Z'"), {});
}

bool TStartWizData::needsAdministrator() const
{
    return TdtmUser::needsAdministrator(m_db);
}

// Each column and its placeholder come from the same list, so they always pair up. For example,
// typuzytk becomes the column typuzytk and the parameter :typuzytk.
void TStartWizData::finish(const StartWizChoice &choice, const QString &adminId, const QString &adminPassword)
{
    const auto values = startParamsValues(choice);
    QStringList columns;
    QStringList params;
    for (const auto &value : values) {
        columns << value.first;
        params << QLatin1Char(':') + value.first;
    }
    Transaction transaction(m_db);
    SqlQuery insert(m_db, QStringLiteral("insert into params (%1) values (%2)")
                              .arg(columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    for (const auto &[name, value] : values)
        insert.setParam(name, value);
    insert.exec();

    // Element 1 is idwom, as startParamsValues orders it.
    const QVariant idWom = values.at(1).second;
    SqlQuery find(m_db, QStringLiteral("select ID_Wom from WomDOP where ID_Wom = :IDWOM"));
    find.setParam(QStringLiteral("IDWOM"), idWom);
    find.exec();
    // Updates the unit's WomDOP row when one exists and appends one otherwise; either way the unit
    // ends up with OBSLUG 'T'.
    SqlQuery mark(m_db, find.next() ? QStringLiteral("update WomDOP set OBSLUG = 'T' where ID_Wom = :IDWOM")
                                    : QStringLiteral("insert into WomDOP (ID_Wom, OBSLUG) values (:IDWOM, 'T')"));
    mark.setParam(QStringLiteral("IDWOM"), idWom);
    mark.exec();

    // A blank or whitespace-only id skips creating an administrator.
    if (!adminId.trimmed().isEmpty())
        TdtmUser::createAdministrator(m_db, adminId, adminPassword);
    // Nothing is committed before this point, so a statement above that throws leaves the commit
    // unreached.
    transaction.commit();
}

} // namespace pellar
