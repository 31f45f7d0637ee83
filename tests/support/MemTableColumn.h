#pragma once

// The values of one field over all rows of a memory table, as texts; the table is left on its
// first row.

#include "platform/data/MemTable.h"

#include <QStringList>

namespace pellar::test {

inline QStringList column(MemTable &t, const char *field)
{
    QStringList values;
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName(QLatin1String(field)).asString();
    t.first();
    return values;
}

} // namespace pellar::test
