/*
 * Decides which amount columns a report keeps closed by combining the month lock from the shared
 * configuration, read through TProfile, with the period and the unit type. GatedColumns takes the
 * lock only as a flag, so the two functions combine only through their caller.
 */
#include "forms/budget/BudgetGates.h"

#include "common/Profile.h"

namespace pellar {

bool ReadMonthLock(const QString &configFile, const QString &kind)
{
    TProfile ini;
    ini.setFileName(configFile);
    ini.setSection(QStringLiteral("Par ") + kind);
    ini.setEntry(QStringLiteral("BlokMies"));
    const QString value = ini.text();
    // Reading has a side effect: on a fresh configuration, the first read creates the entry.
    if (value.isEmpty()) {
        ini.setText(QStringLiteral("tak"));
        return true;
    }
    return value != QLatin1String("nie");
}

QStringList GatedColumns(const QString &kind, const QString &okres, bool monthLock, const QString &unitType)
{
    QStringList gated;
    // Any kind other than "W" follows the income rules; for "W" the unit type is ignored.
    if (kind == QLatin1String("W")) {
        if (monthLock && okres != QLatin1String("4"))
            gated << QStringLiteral("R9");
        return gated;
    }
    // Only a single character from "1" to "4" counts as quarterly: "3" keeps the columns open,
    // while "12" or "03" closes them under the lock.
    const bool quarterly = okres.size() == 1 && okres >= QLatin1String("1") && okres <= QLatin1String("4");
    if (monthLock && !quarterly)
        gated << QStringLiteral("R2") << QStringLiteral("R3") << QStringLiteral("R10") << QStringLiteral("R5")
              << QStringLiteral("R6");
    if (unitType != QLatin1String("G") && unitType != QLatin1String("M"))
        gated << QStringLiteral("R7") << QStringLiteral("R8");
    return gated;
}

} // namespace pellar
