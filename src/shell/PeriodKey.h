#pragma once

// The key under which every report table stores a unit's reports of one period, and its one
// binder. Pass a PeriodKey (or a Period, when the unit is not part of it) instead of its five
// values; bind it to a query with bindPeriodKey.
//
//   PeriodKey key(idWom, idZq, rok, okres, okres2);   // or ReportContext::key()
//   SqlQuery q(db, "SELECT ... WHERE ID_Wom=:ID_Wom AND ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES");
//   bindPeriodKey(q, key);                            // binds the parameters the text names

#include "platform/data/SqlQuery.h"

#include <QString>

namespace pellar {

/// A reporting period: year, period code and sub-period.
struct Period
{
    QString ROK;    // two-digit year
    QString OKRES;  // period code ("1".."4", "A".."L", "R"...)
    int OKRES2 = 0; // sub-period

    Period() = default;
    Period(const QString &rok, const QString &okres, int okres2 = 0) : ROK(rok), OKRES(okres), OKRES2(okres2)
    {
    }
    friend bool operator==(const Period &, const Period &) = default;
};

/// A unit's reports in one period: the local-government unit, the budget unit and the period.
struct PeriodKey : Period
{
    int ID_Wom = 0; // local-government unit
    int ID_Zq = 0;  // budget unit

    PeriodKey() = default;
    PeriodKey(int idWom, int idZq, const Period &period) : Period(period), ID_Wom(idWom), ID_Zq(idZq) {}
    PeriodKey(int idWom, int idZq, const QString &rok, const QString &okres, int okres2)
        : Period(rok, okres, okres2), ID_Wom(idWom), ID_Zq(idZq)
    {
    }
    const Period &period() const { return *this; }
    friend bool operator==(const PeriodKey &, const PeriodKey &) = default;
};

namespace detail {
template <class Query> bool namesParam(const Query &q, const QString &name)
{
    if constexpr (requires { q.hasParam(name); })
        return q.hasParam(name);
    else
        return true; // a view takes any parameter
}
} // namespace detail

/// Binds ROK and OKRES, and OKRES2 where the query's text names it.
template <class Query> void bindPeriodKey(Query &q, const Period &period)
{
    q.setParam(QStringLiteral("ROK"), period.ROK);
    q.setParam(QStringLiteral("OKRES"), period.OKRES);
    if (detail::namesParam(q, QStringLiteral("OKRES2")))
        q.setParam(QStringLiteral("OKRES2"), period.OKRES2);
}

/// Binds the period, and ID_Wom and ID_Zq where the query's text names them.
template <class Query> void bindPeriodKey(Query &q, const PeriodKey &key)
{
    bindPeriodKey(q, key.period());
    if (detail::namesParam(q, QStringLiteral("ID_Wom")))
        q.setParam(QStringLiteral("ID_Wom"), key.ID_Wom);
    if (detail::namesParam(q, QStringLiteral("ID_Zq")))
        q.setParam(QStringLiteral("ID_Zq"), key.ID_Zq);
}

} // namespace pellar
