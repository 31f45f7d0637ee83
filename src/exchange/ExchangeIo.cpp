/*
 * Adapters from the exchange's types to the platform writers: a layout's columns become a
 * DbfLayout for writeDbfTable, and ZipWriter's failure is turned into an error string.
 */
#include "exchange/ExchangeIo.h"

#include "platform/exchange/DbfWriter.h"
#include "platform/exchange/ZipArchive.h"

namespace pellar {

namespace {

DbfLayout dbfLayoutOf(const ExchangeLayout &layout)
{
    DbfLayout out;
    for (const ExchangeColumn &c : layout.columns) {
        switch (c.type) {
        case 'N':
            out << DbfField::numeric(c.name, c.length, c.decimals);
            break;
        case 'D':
            out << DbfField::date(c.name);
            break;
        case 'L':
            out << DbfField::logical(c.name);
            break;
        case 'M':
            out << DbfField::memo(c.name);
            break;
        default:
            // Any type other than N, D, L or M is written as character, with the length capped at
            // 254; a column of length 300 becomes 254.
            out << DbfField::character(c.name, qMin(c.length, 254));
            break;
        }
    }
    return out;
}

} // namespace

bool WriteExchangeTable(const QString &path, const ExchangeTable &table, QString *error)
{
    // A table without a layout fails before any file is written.
    if (!table.layout) {
        if (error)
            *error = QStringLiteral("Brak opisu pliku wymiany.");
        return false;
    }
    return writeDbfTable(path, dbfLayoutOf(*table.layout), table.rows, error);
}

bool PackFiles(const QStringList &files, const QString &zipPath, const QString &password, QString *error)
{
    ZipWriter writer;
    if (writer.pack(zipPath, files, password))
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

} // namespace pellar
