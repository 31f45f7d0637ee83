#pragma once

#include <QList>
#include <QString>

namespace pellar {

// One amount column of the income (D) or expenditure (W) report as the paper form has it: the
// window, the printouts and the spreadsheet templates all head it the same way.
struct AmountColumn
{
    const char *field;   // the row's field
    const char *number;  // the window's column title: the paper's column number and the field
    const char *heading; // the paper's heading, as printed
    const char *caption; // the heading broken into the window's lines (a shortened wording where it would not fit)
};

// In the order of the paper form; W for the expenditure report, anything else the income report.
const QList<AmountColumn> &AmountColumnsOf(const QString &kind);

} // namespace pellar
