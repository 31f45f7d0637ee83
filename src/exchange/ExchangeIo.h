#pragma once

// What the exchange needs of the platform's ZIP and dBASE layers, in the exchange's own terms.

#include "exchange/ExchangeLayouts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace pellar {

/// Rows of one exchange table, values in layout order: text, whole numbers, amounts as exact
/// decimal text ("-12.30"), QDate, bool; a null QVariant is an empty value.
struct ExchangeTable
{
    const ExchangeLayout *layout = nullptr;
    QList<QVariantList> rows;
};

/// Writes the table (and its ".DBT" beside it when the layout has memos) at path.
bool WriteExchangeTable(const QString &path, const ExchangeTable &table, QString *error);

/// Packs the files (bare names, level 9) into a new archive at zipPath, encrypted when the
/// password is not empty. The archive appears complete or not at all.
bool PackFiles(const QStringList &files, const QString &zipPath, const QString &password, QString *error);

} // namespace pellar
