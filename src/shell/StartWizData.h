#pragma once

// The data side of the first-start wizard: the lists of local-government units, the moves between
// its pages, the PARAMS row it writes and the first administrator it creates (a new database
// ships no operator).

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <utility>

namespace pellar {

inline const QString kStartWizardCaption = QStringLiteral("Pierwsze uruchomienie programu.");

/// The radio group "Rodzaj jednostki samorządu terytorialnego", in its order.
enum class WomKind { Gmina, Powiat, Miasto, Wojewodztwo, Zwiazek };

/// The pages of the wizard, in the page book's order.
enum StartWizPage { PageType, PageProvince, PageCounty, PageCommune, PageUnion, PageCheck, StartWizPageCount };

/// Where Next and Back lead from a page for the chosen kind.
int StartWizNextPage(int page, WomKind kind);
int StartWizBackPage(int page, WomKind kind);
/// The kind of the county list: "M" for a city with county rights, "P" otherwise.
QString countyListKind(WomKind kind);

/// A row of S_WomWYK (with the commune type looked up in S_typgm).
struct WomUnit
{
    QVariant ID_Wom;
    QString REGON, WK, PK, GK, GT, PT, NAZWA, TYPWom, ZWK, TYPGMINY;
    bool isNull() const { return ID_Wom.isNull(); }
};

/// What the operator chose on the list pages.
struct StartWizChoice
{
    WomKind kind = WomKind::Gmina;
    WomUnit province, county, commune, unionUnit;
};

/// The PARAMS columns and values the wizard inserts, in the statement's order.
QList<std::pair<QString, QVariant>> startParamsValues(const StartWizChoice &choice);
/// The province code written into MemMain: the union's WK, else the province's.
QString choiceProvinceCode(const StartWizChoice &choice);

/// The message refusing the administrator's data, empty when they are fine.
QString checkAdministratorData(const QString &userId, const QString &password, const QString &repeated);

class TStartWizData
{
public:
    explicit TStartWizData(const QSqlDatabase &db);

    QList<WomUnit> provinces() const;
    QList<WomUnit> counties(const QString &wk, const QString &listKind) const;
    QList<WomUnit> communes(const QString &wk, const QString &pk) const;
    QList<WomUnit> unions() const;

    /// True when the database has no operator holding "Administrator": the wizard then asks for one.
    bool needsAdministrator() const;

    /// Writes the PARAMS row, marks the unit's WomDOP row as served (appending it when missing) and,
    /// when adminId is not empty, creates that administrator with the password; all or nothing.
    /// Throws DatabaseError.
    void finish(const StartWizChoice &choice, const QString &adminId, const QString &adminPassword);

private:
    QList<WomUnit> select(const QString &where, const QList<std::pair<QString, QVariant>> &params) const;

    QSqlDatabase m_db;
};

} // namespace pellar
