#pragma once

#include "platform/report/ReportValue.h"

#include <QString>

namespace pellar {

// Display formats of printed values, as Polish printouts show them.
namespace ReportFormat {

// Number patterns of the "#,##0.00" kind: "0" a digit always shown, "#" a digit shown when
// needed, "," or a space between digit places groups thousands (printed as a space), "."
// the decimal point (printed as a comma); "##0.00###" keeps 2 to 5 decimals; text before the
// first and after the last digit place is kept; an optional ";" section is used for negatives.
QString formatNumber(const ReportDecimal &value, const QString &pattern);

// Date patterns: yyyy, yy, mm, m, dd, d, hh, nn, ss; other characters are kept.
QString formatDate(const QDateTime &value, const QString &pattern);

// The printed text of a value: numbers and dates through the pattern when one is given.
QString formatValue(const ReportValue &value, const QString &pattern);

} // namespace ReportFormat
} // namespace pellar
