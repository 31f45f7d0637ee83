#pragma once

// The unit list printout ("frWykazZq.frf") over the register module's view: the template and
// the data set "Tbl_ZqDop"; the variables "r1" and "r2" mark a bad REGON or REGON_2 with "!".

#include "platform/report/ReportEngine.h"

#include <QString>
#include <QVariant>

namespace pellar {

class MemTable;

inline const QString kUnitListTemplate = QStringLiteral("frWykazZq.frf");
inline const QString kUnitListTemplateMissing = QStringLiteral("Brak pliku definiującego wydruk \r(frWykazZq.frf)");

/// The list printouts' marks: "r1" is "!" when the REGON fails the check, "r2" when REGON_2 is
/// not five characters long; invalid for a name that is neither.
QVariant RegonListMark(const QString &name, const QString &regon, const QString &regon2);

/// "r1": "!" when the row's REGON fails the check; "r2": "!" when REGON_2 is not five characters
/// long (an empty one included). Other names are left alone.
void UnitListVariable(MemTable &row, const QString &name, QVariant &value);

class TdtmWykazZq
{
public:
    /// Loads the template from the templates folder and binds the register module's view (the
    /// module must be held); shows kUnitListTemplateMissing when the file is missing.
    TdtmWykazZq();
    ~TdtmWykazZq();
    bool isReady() const { return m_ready; }
    ReportEngine &frReport() { return m_engine; }
    QString templatePath() const { return m_path; }

private:
    ReportEngine m_engine;
    QString m_path;
    bool m_ready = false;
};

} // namespace pellar
