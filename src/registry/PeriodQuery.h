#pragma once

// Small query steps shared by the register's data modules.

#include "platform/data/SqlQuery.h"

#include <QString>

namespace pellar {

// The first column of the first row as a number; 0 when there is no row.
inline int countOf(SqlQuery &q)
{
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

// The period a row belongs to; the sub-period only where the text asks for it.
inline void bindPeriod(SqlQuery &q, const QString &year, const QString &code, int sub)
{
    q.setParam(QStringLiteral("ROK"), year);
    q.setParam(QStringLiteral("OKRES"), code);
    if (q.hasParam(QStringLiteral("OKRES2")))
        q.setParam(QStringLiteral("OKRES2"), sub);
}

} // namespace pellar
