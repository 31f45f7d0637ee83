#pragma once

// "Wykaz aktualnych sprawozdań": every current report version of every unit of the current year
// and period with its state, version, dispatch state and sending date, printed through
// "frWysylka.frf" with the variables "KWARTAL", "rok1" and "NazwaZq".

#include "platform/report/ReportEngine.h"
#include "shell/ReportList.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace pellar {

inline const QString kCurrentReportsTemplate = QStringLiteral("frWysylka.frf");
inline const QString kCurrentReportsTemplateMissing =
    QStringLiteral("Brak pliku definiującego wydruk \r(frWysylka.frf)");

/// "I Kwartał".."IV Kwartał", "Styczeń".."Grudzień" by the first character; other codes unchanged.
QString CurrentReportsPeriodName(const QString &okres);

class TdmDrukWysylka
{
public:
    /// Reads the rows of the year and period and loads the template from templatesFolder; a
    /// missing template shows kCurrentReportsTemplateMissing (the preview then stays empty).
    TdmDrukWysylka(const QSqlDatabase &db, const QString &rok, const QString &okres,
                   const QString &templatesFolder);

    bool hasTemplate() const { return m_hasTemplate; }
    ReportEngine &frReport() { return m_engine; }
    MemTable &tblZqSprawAkt() { return m_list.table(); }
    QString templatePath() const { return m_path; }
    /// The value of a template variable for the current row.
    void variable(const QString &name, QVariant &value);

private:
    QSqlDatabase m_db;
    QString m_rok;
    QString m_okres;
    ReportList m_list;
    ReportEngine m_engine;
    QString m_path;
    bool m_hasTemplate = false;
};

} // namespace pellar
