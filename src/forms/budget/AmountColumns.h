#pragma once

#include <QList>
#include <QString>

namespace pellar {

// One amount column of a budget report as the paper form has it (income D, expenditure W, Rb-50,
// Rb-27ZZ): the window, the printouts and the spreadsheet templates all head it the same way.
struct AmountColumn
{
    const char *field;   // the row's field
    const char *number;  // the paper's column number (D, W: with the field, as the window titles it)
    const char *heading; // the paper's heading, as printed
    const char *caption; // the heading broken into the window's lines (a shortened wording where it would not fit)
};

// In the order of the paper form; W the expenditure report, RB50 and RBZZ theirs, anything else
// the income report.
const QList<AmountColumn> &AmountColumnsOf(const QString &kind);

} // namespace pellar
