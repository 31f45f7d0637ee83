#pragma once

// The archive check: unpacks a chosen exchange archive safely, says whether it is protected by
// its password (read from the entries' flags), lists the units and reports it holds with warnings
// for a foreign local-government unit and repeated reports, and compares a control stamp typed
// from a printout with the one in the archive. Everything goes into a log that can be saved.

#include "platform/exchange/ZipArchive.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace pellar {

inline const QString kCheckFailedBox =
    QStringLiteral("UWAGA!! Nieudana próba analizy zbioru. Możliwa przyczyna: niepoprawna lub nezgodna z "
                   "nazwą zawartość zbioru. "
                   "Wybierz ponownie właściwy plik z dyskietki lub wygeneruj nowy (poprawny) w programie "
                   "Harlomix. Dodatkowy "
                   "opis na końcu zbioru z opisem zdarzeń.");
inline const QString kCheckNoReportsBox =
    QStringLiteral("UWAGA!! Wybrany zbiór NIE ZAWIERAŁ sprawozdań! Wybierz ponownie właściwy plik z "
                   "dyskietki lub wygeneruj nowy "
                   "(poprawny) w programie Harlomix. Dodatkowy opis na końcu zbioru z opisem zdarzeń.");
inline const QString kCheckRepeatedBox =
    QStringLiteral("UWAGA!! Powtórzone sprawozdanie. Dane nie będą poprawnie importowane w RIO.");
inline const QString kStampWrongBox =
    QStringLiteral("Znacznik nie jest poprawny. Sprawdź, czy dokładnie przepisano znacznik (szczególnie DUŻE "
                   "i małe litery ze "
                   "znacznika na wydruku sprawozdania) i spróbuj ponownie.");
inline const QString kNoFileChosen = QStringLiteral("Nie wybrano pliku do analizy");

/// One report header of the archive, as the contents window shows it.
struct ArchiveReport
{
    QHash<QString, QVariant> fields; ///< header columns by upper-case name
    QString nazwaFull;
    QString nazwaS;

    QVariant value(const QString &name) const { return fields.value(name.toUpper()); }
    QString text(const QString &name) const { return value(name).toString(); }
};

class TdtmKontrZip
{
public:
    /// wk, pk, gk: the current local-government unit; tempFolder: where the fresh extraction
    /// folder is made.
    TdtmKontrZip(const QSqlDatabase &db, const QString &tempFolder, const QString &wk, const QString &pk,
                 const QString &gk);
    ~TdtmKontrZip();

    const QStringList &log() const { return m_log; }
    void addLog(const QString &line) { m_log << line; }
    /// "==== Kontrola zawartości pliku ZIP: <now> ===="
    void logStart(const QDateTime &now = QDateTime::currentDateTime());
    /// A dialog closed without a file.
    void logNoFile();
    /// "Inny plik ZIP" begins with a separator line.
    void logAnotherFile();

    /// Examines the archive: true when the reports were listed and the contents window may open.
    bool CheckFile(const QString &path);
    /// After CheckFile: the log's last line.
    void logEnd();

    bool saveEnabled() const { return m_saveEnabled; }
    void setSaveEnabled(bool enabled) { m_saveEnabled = enabled; }

    const QList<ArchiveReport> &reports() const { return m_reports; }
    /// NAZWA of the unit in the archive's units file.
    QString unitName(const QVariant &idZq) const;
    /// "Sprawdź znacznik" for report `row` and the typed text; true when it was confirmed.
    bool CheckStamp(int row, const QString &typed);

    /// "Info-" + the file's name without its last four characters.
    static QString ProposedLogName(const QString &archivePath);
    bool SaveLog(const QString &path) const;

private:
    void failureBlock(int fromLine = 1);
    bool fail();

    QSqlDatabase m_db;
    QString m_tempFolder;
    QString m_wk, m_pk, m_gk;
    QStringList m_log;
    bool m_saveEnabled = false;
    std::unique_ptr<ExtractedFolder> m_folder;
    QList<QHash<QString, QVariant>> m_units;
    QList<ArchiveReport> m_reports;
};

/// The kind's line in the log ("  Sprawozdanie: o dochodach Zq "); empty for other kinds.
QString ArchiveKindLine(const QString &kind);

} // namespace pellar
