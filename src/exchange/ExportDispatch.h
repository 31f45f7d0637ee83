#pragma once

// One dispatch as the wizard's finish runs it: the export, the packing and the delivery to a
// folder or by mail, with the operator told how it ended.

#include "exchange/ExchangeNames.h"

#include <QString>
#include <QStringList>

namespace pellar {

class TdtmArchZq;
class TdtmPoczta;

inline const QString kDispatchFailed = QStringLiteral("Wysyłka nie powiodła się");
inline const QString kMailSwitchedOff =
    QStringLiteral("Wysyłka pocztą internetową jest wyłączona w parametrach systemu.\nWysyłka nie została wykonana.");
inline const QString kMailPasswordCancelled =
    QStringLiteral("Nie podano hasła skrzynki pocztowej.\nWysyłka nie została wykonana.");

struct DispatchRequest
{
    ArchiveKind kind = ArchiveKind::Basic;
    DispatchMode mode = DispatchMode::All;
    int unitIdZq = 0; ///< mode 2
    int eventId = 0;  ///< mode 0
    bool byMail = false;
    QString folder;
    QString recipient;
    QString subject;  ///< the whole subject: file name + " - " + the operator's text
    QStringList body;
};

struct DispatchOutcome
{
    bool ok = false;
    QString archiveName;
    QString archiveCopy;
};

/// Runs the dispatch with the module (the public-debt one for kinds 2 and 3); mail needs the
/// mail module. Shows "Wysyłka powiodła się..." and the archive copy's notice, or the failure.
DispatchOutcome RunDispatch(TdtmArchZq &module, TdtmPoczta *mail, const DispatchRequest &request);

} // namespace pellar
