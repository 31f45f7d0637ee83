#pragma once

#include "platform/exchange/DbfTypes.h"

#include <QVariantList>

#include <memory>

class QFileDevice;

namespace pellar {

/// Writes a dBASE III table with its .DBT memo file: version 0x83 when the layout has a memo
/// column (0x03 otherwise), language driver 0xC8, text in Windows-1250, memos in 512-byte blocks
/// ended by 0x1A 0x1A. Both files are written under temporary names and replace the targets only
/// on a successful close(); a writer dropped without close() leaves the targets untouched.
///
/// Values by column position (missing trailing values are empty); a null value leaves the field blank:
/// - C, M: text (anything QVariant turns into a string). Text longer than a C column, or a
///   character Windows-1250 lacks, is an error, never cut.
/// - N: DbfDecimal, an integer, or decimal text "-1234.56" - exact; digits the column's decimals
///   cannot hold (other than trailing zeros) and numbers wider than the column are errors. A double
///   is taken at its shortest decimal form and rounded half away from zero to the column's decimals.
/// - D: QDate or QDateTime (its date). L: bool, or text "T"/"Y"/"1" true and "F"/"N"/"0"/"" false.
class DbfWriter
{
public:
    DbfWriter();
    ~DbfWriter();
    DbfWriter(const DbfWriter &) = delete;
    DbfWriter &operator=(const DbfWriter &) = delete;

    /// Starts the table. The memo file is memoPathFor(dbfPath), made only when the layout has a memo column.
    bool open(const QString &dbfPath, const DbfLayout &layout);
    bool appendRecord(const QVariantList &values);
    /// Writes the record count and commits both files.
    bool close();
    /// Drops what was written; the targets stay as they were.
    void discard();

    int recordCount() const;
    QString errorString() const { return m_error; }

    /// "X.DBF" -> "X.DBT", "x.dbf" -> "x.dbt", any other name gets ".DBT" appended after its stem.
    static QString memoPathFor(const QString &dbfPath);

private:
    struct State;
    bool fail(const QString &message);
    bool failWriting(const QFileDevice &file, const QString &sentence);
    std::unique_ptr<State> m_state;
    QString m_error;
};

/// Writes a whole table at once; false with *error (a Polish sentence) on failure.
bool writeDbfTable(const QString &dbfPath, const DbfLayout &layout, const QList<QVariantList> &rows,
                   QString *error = nullptr);

} // namespace pellar
