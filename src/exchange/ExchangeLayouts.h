#pragma once

// Column layouts of the exchange tables. They are taken from the database schema that the
// installation ships, so the exchange files always follow the tables they come from: names cut
// to ten characters, text columns of the source width, numbers, dates, memos and logicals.

#include <QList>
#include <QString>

namespace pellar {

struct ExchangeColumn
{
    QString name;    ///< dBASE name, at most 10 characters
    QString source;  ///< the source column; "PAR+PAR4" joins the paragraph and its fourth digit
    char type = 'C'; ///< 'C', 'N', 'D', 'M', 'L'
    int length = 0;
    int decimals = 0;
};

struct ExchangeLayout
{
    QString content;     ///< "D", "X", "CONF", "PRBZE", ...
    QString sourceTable; ///< "ZqD2", "ZqSPRAWOZD", ...
    QList<ExchangeColumn> columns;
    /// Report-row layouts: the first column is ID_Zq, the rest start at REGON.
    bool reportRows = false;

    bool hasMemo() const;
};

/// The layout of a content key of ExchangeFile; throws std::runtime_error with a Polish sentence
/// when the installation's schema cannot be read or lacks the table.
const ExchangeLayout &exchangeLayout(const QString &content);

/// The schema file the layouts are read from (tests may point elsewhere; empty: the installation's).
void setExchangeSchemaFile(const QString &path);

} // namespace pellar
