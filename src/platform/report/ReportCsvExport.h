#pragma once

#include "platform/report/PreparedReport.h"

namespace pellar {

// The CSV export of a prepared report: the report's text objects line by line (objects that
// share a line on the page form one row, left to right), fields separated by ";", all pages one
// after another without breaks, empty lines dropped. Written in Windows-1250 with CR LF, as
// Polish spreadsheet programs read CSV files.
class ReportCsvExport
{
public:
    static QStringList rows(const PreparedReport &report);
    // A character Windows-1250 lacks is written as "?", and `notice` then says so (empty otherwise).
    static bool write(const PreparedReport &report, const QString &path, QString *error,
                      QString *notice = nullptr);
    static QString csvLackingNotice(const QString &lacking);

    // The proposed file name: base + "_20" + two-digit year, then "_kwartal_" + digit for a
    // quarter or "-" + the Roman month for the month codes that have one
    // ("Rb-27S", "05", "3" -> "Rb-27S_2005_kwartal_3"; "K" -> "Rb-27S_2005-XI").
    static QString proposedFileName(const QString &baseName, const QString &year2, const QString &period);
};

} // namespace pellar
