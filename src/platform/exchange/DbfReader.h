#pragma once

#include "platform/exchange/DbfTypes.h"

#include <QByteArray>
#include <QDate>
#include <QVariantList>

namespace pellar {

/// One record as read: values by column position.
/// C and M give QString (trailing blanks dropped), N a DbfDecimal (null QVariant when blank),
/// D a QDate (null QVariant when blank), L a bool (null QVariant for "?" or blank).
struct DbfRecord
{
    bool deleted = false;
    QVariantList values;
};

/// Reads a dBASE III table (version 0x03, or 0x83 with its .DBT memo file found next to it under
/// the same stem, extension in any case). Text is Windows-1250. Every defect of an outside file - a
/// broken header, a length other than the header's records and at most one end mark, an unknown
/// column type, a memo pointer outside the memo file, a number, date or flag that does not parse -
/// is an error with a Polish sentence, never a crash.
class DbfReader
{
public:
    bool open(const QString &dbfPath);
    void close();

    const DbfLayout &layout() const { return m_layout; }
    /// Column position by name (case ignored, the name cut to 10 first), -1 when absent.
    int fieldIndex(const QString &name) const;
    /// Records in the file, deleted ones included.
    int recordCount() const { return m_recordCount; }
    quint8 version() const { return m_version; }
    quint8 languageDriver() const { return m_languageDriver; }
    QDate lastUpdate() const { return m_lastUpdate; }

    bool readRecord(int index, DbfRecord &record);
    /// Every record in file order; deleted ones only when asked.
    bool readAll(QList<DbfRecord> &records, bool includeDeleted = false);

    QString errorString() const { return m_error; }

private:
    bool fail(const QString &message);
    bool readMemo(const QByteArray &pointer, int field, QString &text);

    QString m_fileName;
    QByteArray m_data;
    QByteArray m_memo;
    bool m_hasMemoFile = false;
    DbfLayout m_layout;
    QList<int> m_offsets;
    int m_headerLength = 0;
    int m_recordLength = 0;
    int m_recordCount = 0;
    quint8 m_version = 0;
    quint8 m_languageDriver = 0;
    QDate m_lastUpdate;
    QString m_error;
};

} // namespace pellar
