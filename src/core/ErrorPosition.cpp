/*
 * Walks the position rows in their current order and stops on the first row whose division
 * matches; chapter and paragraph are compared only when given, and for kind "W" with a paragraph
 * longer than three characters PAR4 must equal its fourth character.
 */
#include "core/ErrorPosition.h"

namespace pellar {

bool LocateErrorPosition(MemTable &rows, const QString &kind, const QString &dzial, const QString &rozdzial,
                         const QString &par)
{
    const bool expenditure = kind == QLatin1String("W");
    const MemField d = rows.fieldByName(QStringLiteral("DZIAL"));
    const MemField r = rows.fieldByName(QStringLiteral("ROZDZIAL"));
    const MemField p = rows.fieldByName(QStringLiteral("PAR"));
    const MemField p4 = rows.fieldByName(QStringLiteral("PAR4"));
    for (rows.first(); !rows.eof(); rows.next()) {
        if (d.asString() != dzial)
            continue;
        if (!rozdzial.isEmpty() && r.asString() != rozdzial)
            continue;
        if (!par.isEmpty() && p.asString() != par.left(3))
            continue;
        if (expenditure && par.size() > 3 && p4.asString() != par.mid(3, 1))
            continue;
        return true;
    }
    // Leaves the cursor on the first row rather than past the end.
    rows.first();
    return false;
}

} // namespace pellar
