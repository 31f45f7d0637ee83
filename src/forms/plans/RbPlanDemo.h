#pragma once

// Filled financial-plan reports for the demo installation, entered through the same split, totals
// and join as the form, so the demo shows what an operator would have saved.

#include <QString>

namespace pellar {

/// Rb-30 to Rb-33 of the unit in the period (two-digit year, quarter), each with a plan entry of
/// its own; the number made, or -1 with the reason.
int MakeDemoPlanReports(int idWom, int idZq, const QString &typWom, const QString &rok, const QString &okres,
                        QString *why = nullptr);

/// An Rb-31 of the unit in the fourth quarter of the year, with the settled result (sheet C) and the
/// supplementary data (sheet F) only that quarter has; the number made (0 or 1), or -1 with the reason.
int MakeDemoYearEndRb31(int idWom, int idZq, const QString &typWom, const QString &rok,
                        QString *why = nullptr);

} // namespace pellar
