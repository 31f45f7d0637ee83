#pragma once

// What the parts of the income and expenditure forms share.

#include "core/ReportServices.h"

#include <QString>

namespace pellar {

inline const QString kDivisionEmpty =
    QStringLiteral("Dział pusty! Czy chcesz pozostawić sprawozdanie pustym?");
inline const QString kChapterEmpty =
    QStringLiteral("Rozdział pusty! Czy chcesz pozostawić sprawozdanie pustym?");
inline const QString kParagraphEmpty =
    QStringLiteral("Paragraf pusty! Czy chcesz pozostawić sprawozdanie pustym?");

/// Whether the kind may be approved without data (the empty-report questions apply).
inline bool mayApproveEmpty(const QString &kind)
{
    return MayApproveEmptyReport(kind);
}

/// The CSV file name the operator chooses (the test answer when one is set).
QString askCsvFile(const QString &title, const QString &proposed);

} // namespace pellar
