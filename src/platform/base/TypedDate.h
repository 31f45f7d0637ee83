#pragma once

// A date as a clerk types it, read as a whole: the date fields and the grids' date cells judge it
// by one rule and refuse it with one message that says why.

#include <QDate>
#include <QString>

namespace pellar {

/// A typed date judged as a whole: the date (null for an empty text) or the message refusing it.
struct TypedDate
{
    QDate date;
    QString refusal;
    bool accepted() const { return refusal.isEmpty(); }
};

/// Reads a typed date: "2004-09-15" or "20040915". An empty text is no date when allowed.
TypedDate JudgeTypedDate(const QString &typed, bool emptyAllowed);

} // namespace pellar
