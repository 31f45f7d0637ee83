#pragma once

// The start-up checks of this computer's folders against what the computers sharing the database
// recorded in CONF: one data folder for all, and a buffer and a temporary folder of its own.

#include "shell/AppConfig.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace pellar {

/// CONF rows of the checks.
inline const QString kDataFolderRowKod = QStringLiteral("DBDir");
inline const QString kDataFolderRowOpis = QStringLiteral("Położenie bazy danych");
inline const QString kBufferFolderRowKod = QStringLiteral("Bufor");
inline const QString kTempFolderRowKod = QStringLiteral("Temp");

/// Start-up stops and messages of the checks.
inline const QString kNetworkSettingsError =
    QStringLiteral("Błąd!!! nie można określić poprawnych ustawień programu w sieci komputerowej.");
inline const QString kDataFolderTakenStop = QStringLiteral(
    "Jeśli na komputerze są uruchomione inne kopie programu Pellar korzystające z tej bazy danych, to należy "
    "teraz zakończyć ich pracę. Nowe ustawienia będą uwzględnione po ponownym uruchomieniu programu.");
inline const QString kTakeDatabaseFolderQuestion = QStringLiteral(
    "Uwaga! Jeśli nie masz poprawnie skonfigurowanego komputera w sieci program może zgłosić szereg błędow, "
    "działać niepoprawnie lub nawet uszkodzić bazę danych. Czy kontynuować?");
inline const QString kImposeComputerFolderQuestion = QStringLiteral(
    "Uwaga! Jeśli nie masz poprawnie skonfigurowanego komputera w sieci programy na innych komputerach mogą "
    "zgłosić szereg błędow, działać niepoprawnie lub nawet uszkodzić bazę danych. Czy kontynuować?");
inline const QString kBufferClashPrefix =
    QStringLiteral("BŁĄD!!! Twój komputer posiada ustawienia dla katalogu Bufor take same jak komputer z "
                   "kartą sieciową o adresie ");
inline const QString kTempClashPrefix =
    QStringLiteral("BŁĄD!!! Twój komputer posiada ustawienia dla katalogu tymczasowego takie same jak "
                   "komputer z kartą sieciową "
                   "o adresie ");
inline const QString kClashSuffix = QStringLiteral(". Taka konfiguracja spowoduje błąd gdy z obu komputerów "
                                                   "będzie się jednocześnie wczytywać dane. Należy zmienić "
                                                   "nazwę katalogu na unikalną!");
/// Our own texts when the database's folder cannot be written into this computer's section.
inline const QString kNoComputerSectionError = QStringLiteral(
    "Nie można zapisać ustawień tego komputera: nie odczytano adresu karty sieciowej, więc komputer nie ma "
    "własnej sekcji w pliku konfiguracji.");
inline const QString kComputerSectionWriteError =
    QStringLiteral("Nie można zapisać ustawień tego komputera w pliku konfiguracji. %1");

/// What the operator chose in the network warning window.
enum class NetWarningChoice
{
    TakeDatabaseFolder,   ///< "Ustaw jak w bazie danych"
    EndProgram,           ///< "Zakończ program" (or Escape)
    ImposeComputerFolder, ///< "Ustaw w bazie jak w komputerze"
    Closed                ///< the window's close box: start-up goes on unchanged
};

/// Shows the network warning window with the database's and this computer's data folders.
using NetWarningWindow =
    std::function<NetWarningChoice(const QString &folderInDatabase, const QString &folderOfComputer)>;

/// The three checks, run by start-up in order right after the database is opened.
class NetworkChecks
{
public:
    NetworkChecks(const QSqlDatabase &db, const AppConfig &config, NetWarningWindow window);

    /// The data folder check. False when start-up must stop with *stopMessage (empty: the stop
    /// notice alone). Throws DatabaseError when CONF cannot be read or written.
    bool CheckDataFolderSetting(QString *stopMessage);
    /// Records this computer's buffer folder and reports another computer using the same one.
    void CheckBufferFolderSetting();
    /// The same for the temporary folder.
    void CheckTempFolderSetting();

    /// All three in order; false when start-up must stop with *stopMessage.
    bool run(QString *stopMessage);

private:
    void checkOwnFolder(const QString &kod, const QString &folder, const QString &clashPrefix);

    QSqlDatabase m_db;
    const AppConfig &m_config;
    NetWarningWindow m_window;
};

} // namespace pellar
