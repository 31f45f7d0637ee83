#pragma once

// The import of a received archive or dBASE file: unpacking (only through the safe extractor),
// staging into the buffer, the buffer tests, the matching of budget units and the loading of the
// chosen reports into the main database. The buffer is a second database with the main schema;
// every step that writes it runs in one transaction of its own, so a refused or hostile file
// leaves the buffer empty and the main database untouched.

#include "exchange/ExchangeNames.h"
#include "exchange/ImportFile.h"
#include "platform/data/WriteOutcome.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <stdexcept>

namespace pellar {

class PrivateFolder;

class ExtractedFolder;
class ProgressSink;
class SqlQuery;

/// A received file the import refuses; the text is the Polish sentence the operator sees.
class ImportError : public std::runtime_error
{
public:
    explicit ImportError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

/// One finding of staging or of the buffer tests, with the rows behind it.
struct ImportEvent
{
    int idZd = 0;
    QString typSpr;
    QString opis;
    QList<QVariantMap> details; ///< NazwaWom, ID_Wom, REGON, ROK, KWARTAL, idspraw, ILE, WK..PAR, KOD
};

/// One unit of the buffer and its pair in the register.
struct UnitMatch
{
    int idZq = 0;
    QString regon, regon2, nazwa;
    bool zmiana = false;
    QString nazwaNew, regon2New, regonNew;
    int idZqNew = 0; ///< 0: no pair; negative: the temporary number given when applied
    bool zmianaRegonu = false;
    bool removed = false; ///< taken out of the table: the unit's reports are never loaded
};

/// A report whose load's commit lost its answer while the server stayed away.
inline const QString kLoadOutcomeUnknown =
    QStringLiteral("Nie wiadomo, czy wczytano sprawozdania (połączenie z serwerem bazy danych zostało przerwane)");

/// A balance archive whose positions file is missing: its balance sheets are loaded without rows.
inline const QString kBalanceWithoutPositions = QStringLiteral(
    "W archiwum brak pliku pozycji bilansu %1. Pominięto wiersze sprawozdań bilansowych (%2): sprawozdania "
    "bilansowe zostaną wczytane bez kwot.");

/// What a bulk load did.
enum class LoadResult
{
    None, ///< nothing loaded (refused, abandoned or failed)
    Some, ///< some reports loaded, the others named in a warning
    All,  ///< every report loaded
};

class TdtmUnArchZq
{
public:
    /// place: the current local-government unit (ID_Wom, TYPWom) as the main window stands.
    TdtmUnArchZq(const QSqlDatabase &main, const QSqlDatabase &buffer, const ArchivePlace &place);
    ~TdtmUnArchZq();

    /// Where private folders are made (PathTemp) and where archive copies go (PathArchZIP).
    void setFolders(const QString &tempFolder, const QString &archiveCopyFolder);
    /// Asked again before an open report with data is overwritten; the operator's password check.
    std::function<bool()> passwordCheck;
    /// Moves the main window to a year and period (the file's): by default the current period of
    /// the main data module, which the main window follows.
    std::function<void(const QString &year, const QString &period)> SetCurrentPeriod;
    /// The file's year and period become the main window's and the report's unit its selected
    /// one (the preview of a buffer report); false when the unit is not served in that period.
    std::function<bool(const QString &year, const QString &period, int idZq)> SelectImportUnit;

    // ---- state of one import ----
    bool ArchiveMode = false;
    bool RowMismatch = false;
    int ArchiveClass = 0;
    QString ImportYear, ImportPeriod;
    bool MatchedOnly = false;
    QStringList LoadLog;
    TWczytywanyPlik wczytPlik; ///< the recognised file (set by the wizard)
    QList<ImportEvent> events;
    /// What staging left out of the file (whole reports, or rows without their report), one
    /// sentence each: the load's summary names them.
    QStringList StagingLeftOut;
    QList<UnitMatch> MemZq;

    QSqlDatabase mainDb() const { return m_main; }
    QSqlDatabase bufferDb() const { return m_buffer; }
    /// The folder the dBASE files are read from: the private copy or extraction folder.
    QString dbfFolder() const { return m_dbfFolder; }

    /// Recognises the file by its name and takes its year and period; true when accepted.
    bool Recognize(const QString &fileName);

    // ---- unpacking ----
    /// Copies the archive to PathArchZIP under the stem with ".Z01".."Z99" and ".Z100" (a name
    /// without ".ZIP", a copy itself, is not copied again). False after the error message: a
    /// failed copy stops the unpacking.
    bool BackupArchiveCopy(const QString &fileName, const QString &sourcePath, QString *copyPath = nullptr);
    /// Backup copy, then extraction into a private folder; false after the message. An "R" archive
    /// without the password asks whether to go on.
    bool UnpackArchive(const QString &folder, const QString &fileName);
    /// The name of the list file in the unpacked folder ("X..." or "PRB_X..."), empty when none.
    QString UnpackedListFile() const;
    /// A single dBASE file: copies it, its memo file and its archive siblings into a private folder.
    bool TakeSingleFile(const QString &folder, const QString &fileName);

    // ---- staging ----
    static QString ReportKindFromFileLetter(const QString &fileName);
    /// Empties the buffer and stages the file (from dbfFolder()). False after a Polish message,
    /// with the buffer empty.
    bool StageArchive(const QString &fileName);
    /// Empties the buffer tables; does nothing when the buffer is the main database.
    void EmptyBufferTables();
    /// Whether the buffer connection reaches the main database (the same connection or file).
    bool BufferIsMainDatabase() const;
    /// Says so (Polish message) and answers true when the buffer is the main database.
    bool RefuseMainAsBuffer();
    void DetermineArchiveClass();
    bool KindBelongsToArchiveClass(const QString &kind) const;

    /// "Przelicz błędy w buforze": runs the checking rules (the script at scriptPath) over every
    /// buffer report without error rows; their errors and counters are written into the buffer.
    /// The number of reports checked.
    int ValidateStagedReports(const QString &scriptPath);
    /// Where the long steps show their progress (unpacking, staging, checking); may be null.
    ProgressSink *progress = nullptr;

    /// Runs the buffer tests of the kind (all for an empty kind) and adds their events.
    void RunBufferTests(const QString &kind);

    /// The buffer report list (MatchedOnly honoured) with Typ1 and Nazwa_Wom.
    QList<QVariantMap> BufferReports() const;

    /// Brings the main positions of each unit and balance kind of the buffer, for the import
    /// period, in line with the dictionary (written at once); false after a message.
    bool SynchronizeBalancePositions();
    /// Maps the buffer's balance positions to the main ones of the import period and marks
    /// those to be added ("I") or that cannot be ("N"); false when a dictionary position of the
    /// file has no counterpart.
    bool PrepareBalancePositions();
    /// Names and units of the positions a load will add.
    QList<QVariantMap> NewBalancePositions() const;

    // ---- matching ----
    void BuildUnitMatchTable();
    bool AllUnitsMatched() const;
    /// The register units of the import period (for the pick list).
    QList<QVariantMap> RegisterUnits() const;
    /// "Dopasuj Zq", before the pick list: false when the operator keeps an automatic pair.
    bool MayChangePair(int row);
    /// "Dopasuj Zq" with the unit picked (its ID_Zq); the questions go through the dialog service.
    void PickUnit(int row, int pickedIdZq);
    /// "Usuń dopasowanie Zq"
    void RemoveMatch(int row);
    /// "Ustaw zmianę Regonu"
    void AskRegonChange(int row);
    /// Renumbers the buffer to the register's identifiers, in one buffer transaction.
    bool MatchBudgetUnits();
    bool UndoBudgetUnitMatch();

    // ---- loading ----
    /// Loads one buffer report; quiet: a step of a bulk load (no question, no plan or unit step).
    bool LoadReportFromBuffer(int idSpraw, bool quiet = false);
    /// The bulk loads; the reports not loaded are named in a warning.
    LoadResult LoadAllBufferReports();
    LoadResult LoadSelectedBufferReports(const QList<int> &idSpraws);

    /// The control-data file into ZqKONTR, in one transaction: the rows of each local-government
    /// unit served replace its earlier rows of the same source. False after the message.
    bool ImportControlData(const QString &filePath);

    /// Checks the operator's right "Wczytywanie danych" before a load (on by default).
    bool checkRight = true;
    bool mayLoad();

    /// The last failure of a load, for the bulk loads' summary.
    const QString &lastFailure() const { return m_lastFailure; }

private:
    struct Staging;
    struct Decision;
    friend struct Staging;

    void stageAll(Staging &s, const QString &fileName, const QString &kind);
    void stageBalance(Staging &s);
    void copyBalance(const QSqlRecord &header, int targetId);
    int nextChildOrder(int parentId, int unit);
    void addEvent(const QString &typSpr, const QString &opis, const QList<QVariantMap> &details);
    // An event of something the file holds that staging did not take.
    void leaveOut(const QString &kind, const QString &text, const QList<QVariantMap> &details = {});
    void sayLeftOutRows(Staging &s);
    // Drops the listed reports of the kind left without rows for want of plan entries; names them.
    QString dropEmptiedReports(Staging &s, const QString &kind);
    void renumber(const QList<std::pair<int, int>> &mapping, const QHash<int, std::pair<QString, QString>> &regons);

    bool decide(const QSqlRecord &header, Decision &decision);
    /// The report's day: its header's, or for a header that has none, the latest of its rows'.
    QDate bufferReportDay(const QSqlRecord &header);
    bool testStoredVersion(const QSqlRecord &header, const QSqlRecord &stored, bool newest, Decision &decision);
    bool sameData(const QSqlRecord &header, int storedId) const;
    int resolveSubtype(const QSqlRecord &header) const;
    int createVersion(const QSqlRecord &header, int podtyp);
    void copyReport(const QSqlRecord &header, int targetId);
    void copyRows(const QString &table, int fromId, int targetId, bool lastOnly, QList<QVariantMap> *copied);
    QList<QVariantMap> bufferRows(const QString &table, int fromId, int targetId, bool lastOnly,
                                  QStringList *columns) const;
    void writeChapterSums(const QSqlDatabase &db, const QSqlRecord &header, const QString &table, int targetId,
                          const QList<QVariantMap> &rows);
    void writeBufferChapterSums();
    void syncPlan(const QSqlRecord *singleHeader);
    void updateUnitData();
    bool prepareLoad(int idSpraw, bool quiet, QSqlRecord &header, Decision &decision);
    // Loads one staged report in one transaction; a commit whose answer was lost is settled by
    // reading the report back.
    WriteOutcome writeLoad(const QSqlRecord &header, const Decision &decision);
    bool loadKept(const QSqlRecord &header, int targetId) const;
    // ZRODLODAN of a loaded report: "Z" from an archive, "D" from single files.
    QString loadSource() const;
    LoadResult loadMany(const QList<int> &idSpraws, const QString &logLine, const std::function<void()> &planStep);
    QString reportLabel(const QSqlRecord &header) const;

    QSqlDatabase m_main;
    QSqlDatabase m_buffer;
    ArchivePlace m_place;
    QString m_tempFolder;
    QString m_archiveCopyFolder;
    // The copy made for an unpacking that did not finish: trying the same, unchanged file again
    // uses it rather than making another.
    struct UnfinishedCopy
    {
        QString source;
        qint64 size = -1;
        QDateTime modified;
        QString copy;
    } m_unfinishedCopy;
    QString m_dbfFolder;
    std::unique_ptr<ExtractedFolder> m_extracted;
    std::unique_ptr<PrivateFolder> m_copied;
    QString m_lastFailure;
    bool m_matchApplied = false;
    QHash<int, int> m_positionMap; ///< buffer position -> main position
};

/// Finds a file in a folder without regard to case; its real path, or empty.
QString FindFileNoCase(const QString &folder, const QString &name);

/// The control number of a chapter: int(DZIAL) + int(ROZDZIAL) + the sum of int(paragraph) of
/// its rows; a text that is not a whole number counts 0.
qint64 ChapterControlNumber(const QString &dzial, const QString &rozdzial, const QStringList &paragraphs);

} // namespace pellar
