#pragma once

// The current period and the selected unit as the report stores see them at the moment of a
// call. By default they are read from MemMain of the main data module; tests and the import may
// set a source of their own.

#include "platform/base/WaitMessageHook.h"
#include "shell/PeriodKey.h"

#include <QDate>
#include <QString>

#include <functional>

namespace pellar {

struct ReportContext
{
    int ID_Zq = 0;    // selected unit
    int ID_Wom = 0;   // local-government unit
    QString ROK;      // two-digit year
    QString OKRES;    // period code ("1".."4", "A".."L")
    int OKRES2 = 0;   // sub-period
    QDate DKON;       // last day of the period (dictionary validity)
    QString TYPWom;   // type of the local-government unit (paragraph lists)
    QString OPERATOR; // operator identifier
    // Whether a kind is due in a period code of the current year (the main window's rule);
    // empty: the store reads ZqS_TYPOKR for the unit's type itself.
    std::function<bool(const QString &kind, const QString &period)> kindDueInPeriod;

    /// The selected unit's reports of the current period.
    PeriodKey key() const { return PeriodKey(ID_Wom, ID_Zq, ROK, OKRES, OKRES2); }
};

using ReportContextSource = std::function<ReportContext()>;

// Replaces the source; an empty one goes back to MemMain of the main data module.
void setReportContextSource(ReportContextSource source);
// The context of this moment; empty (no unit, no period) without a source and a main data module.
ReportContext currentReportContext();
// What MemMain of the main data module holds now (empty when the module does not exist).
ReportContext mainModuleContext();

// The wait window's text around a long store operation. The program points these at its wait
// window (ShowWaitMessage / HideWaitMessage); unset, nothing is shown.
void setStoreWaitMessageHandlers(std::function<void(const QString &)> show, std::function<void()> hide);

class ScopedStoreWaitMessage
{
public:
    explicit ScopedStoreWaitMessage(const QString &text);

private:
    ScopedHookWaitMessage m_message;
};

} // namespace pellar
