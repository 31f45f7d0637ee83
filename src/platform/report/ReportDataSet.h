#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace pellar {

// A data set that a template's bands read by name. The host registers one per name with the
// report engine; the engine moves the cursor while it prepares the report.
class ReportDataSet
{
public:
    virtual ~ReportDataSet() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The current record's value; field names are compared without regard to case.
    // Null when the field is unknown or the cursor is past the end.
    virtual QVariant value(const QString &fieldName) const = 0;
    virtual QStringList fieldNames() const = 0;
    // -1 when the source cannot tell without reading.
    virtual int recordCount() const = 0;
};

} // namespace pellar
