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
/// After a delivery whose records the database did not keep, or whose keeping is not known.
inline const QString kDispatchNotRecorded = QStringLiteral(
    "Nie udało się jednak zapisać wysyłki w bazie danych: sprawozdania nie są oznaczone jako wysłane.");
inline const QString kDispatchRecordUnknown = QStringLiteral(
    "Połączenie z serwerem bazy danych zostało przerwane w trakcie zapisu wysyłki: nie wiadomo, czy "
    "sprawozdania zostały oznaczone jako wysłane. Ich stan będzie widoczny w wykazie aktualnych sprawozdań, "
    "gdy serwer znów odpowie.");
inline const QString kMailSwitchedOff = QStringLiteral(
    "Wysyłka pocztą internetową jest wyłączona w parametrach systemu.\nWysyłka nie została wykonana.");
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
    QString subject; ///< the whole subject: file name + " - " + the operator's text
    QStringList body;
};

struct DispatchOutcome
{
    bool ok = false;
    QString archiveName;
    QString archiveCopy;
};

/// The current period and local-government unit of the main window, and that unit's REGON.
ArchivePlace CurrentArchivePlace();
QString CurrentWomRegon();

/// Whether the folder is one of the program's folders or lies inside one; paths are compared
/// canonically, component by component ("dane2" is not inside "dane").
bool IsInsideProgramFolders(const QString &folder, const QStringList &programFolders);
/// The program's folders of this computer: program, data, archive and temporary folders.
QStringList ProgramFolders();

inline const QString kCdRomTarget =
    QStringLiteral("Jako dysk docelowy wybrałeś napęd CD-ROM\nZapis archiwum na tym dysku nie jest możliwy!");
inline const QString kProgramFolderTarget =
    QStringLiteral("Jako miejsce do zapisu docelowego wybrałeś jeden z katalogów programu\n Zapis danych w "
                   "tym miejscu nie jest możliwy!");

/// Runs the dispatch with the module (the public-debt one for kinds 2 and 3); mail needs the
/// mail module. Shows "Wysyłka powiodła się..." and the archive copy's notice, or the failure.
DispatchOutcome RunDispatch(TdtmArchZq &module, TdtmPoczta *mail, const DispatchRequest &request);

} // namespace pellar
