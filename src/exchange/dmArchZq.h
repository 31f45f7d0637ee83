#pragma once

// The export: turns the approved reports of the current period into the exchange tables of one
// dispatch, packs them and hands the result to a delivery (a folder or the mail). The reports are
// read in one consistent reading that ends before the delivery, and the delivery runs with no
// transaction open, so no other workstation's save waits on a question or on the mail server.
// Only once the archive has left is the dispatch recorded (event, its reports, sending dates) in
// one short transaction, so a dispatch that never left (failed, or cut short on its way) changes
// nothing; a commit whose answer was lost is settled by reading the event back. A report changed,
// deleted or approved anew between the reading and the recording went with its earlier figures:
// it is named and not marked as sent.
//
// TdtmArchZq serves the basic, Rb-50/Rb-27ZZ and balance archives; TdtmArch_ZNZq the public-debt
// pair. The tables are written from their layouts into a folder of the dispatch's own under the
// temporary folder, so two computers dispatching at once do not meet.

#include "exchange/ExchangeIo.h"
#include "exchange/ExchangeNames.h"
#include "platform/data/WriteOutcome.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace pellar {

class SqlQuery;

/// Rows for the wizard's lists: column names and values.
struct RowSet
{
    QStringList columns;
    QList<QVariantList> rows;

    int column(const QString &name) const;
    QVariant value(int row, const QString &name) const;
    int size() const { return int(rows.size()); }
};

/// "Eksport sprawozdań. Wysłano 2, spr. nie zatw. 1."
QString ExportComment(int exported, int unapproved);

/// What the dispatch hands to its delivery.
struct DispatchFiles
{
    QString archivePath;  ///< the delivered archive (empty for the public-debt dBASE files)
    QString archiveName;  ///< its name, also the name of the archive copy
    QStringList dbfFiles; ///< kind 3: the ten files of the pair, in mail order
};

/// Delivers the files; false when it failed (it has said why, or the caller will).
using DispatchDelivery = std::function<bool(const DispatchFiles &files)>;

struct DispatchResult
{
    bool ok = false;        ///< delivered and recorded
    bool delivered = false; ///< the files reached the folder or the mail server
    WriteOutcome recorded = WriteOutcome::NotDone; ///< what became of the records of a delivered dispatch
    QString recordReason;   ///< the database's reason when they are not known to be stored
    int exported = 0;
    int unapproved = 0;
    int eventId = 0;
    QString archiveName;
    QString archiveCopy; ///< the unencrypted copy in the archive folder
    /// One sentence per report that went with figures changed since (not marked as sent).
    QStringList changedMeanwhile;
};

class TdtmArchZq
{
public:
    /// place: the current period and local-government unit; womRegon: its REGON (WomDOP).
    TdtmArchZq(const QSqlDatabase &db, const ArchivePlace &place, const QString &womRegon);
    virtual ~TdtmArchZq();

    /// The temporary folder (the dispatch makes a private folder inside) and the archive folder.
    void setFolders(const QString &tempFolder, const QString &archiveFolder);
    /// Checks the operator's right "Wysyłka" before a dispatch (on by default).
    void setCheckRight(bool check) { m_checkRight = check; }

    bool isDebt() const { return m_debt; }

    // ---- the wizard's lists ----
    RowSet SelectExportEvents(ArchiveKind kind);
    RowSet EventReports(int idZd);
    RowSet SelectExportUnits(DispatchMode mode, int idZd = 0);
    /// Headers of one unit (modes 1, 2, 3, and 0 with the event) filtered by kind.
    RowSet UnitReports(DispatchMode mode, ArchiveKind kind, int idZq, int idZd = 0);
    /// The reports that will go, with "Typ1" and "Nazwa_Zq"; approved only when asked.
    RowSet SelectPreviewReports(DispatchMode mode, ArchiveKind kind, int idZq, int idZd, bool approvedOnly);

    /// The archive name for the pages and the mail subject; a one-unit dispatch names the unit.
    virtual QString ArchiveFileName(ArchiveKind kind, int oneUnitIdZq = 0);
    /// The stored base name of the last name computed.
    QString ArchiveBaseName(int oneUnitIdZq = 0);

    /// Runs one dispatch: selection, tables, packing, delivery, recording.
    DispatchResult Dispatch(DispatchMode mode, ArchiveKind kind, int oneUnitIdZq, int idZd,
                            const DispatchDelivery &deliver);

    /// Copies a file into a folder under the same name, replacing an older one at once, under
    /// the progress window "Kopiowanie pliku <name>". A missing folder is offered for creation;
    /// refused, the copy ends with "Proces zaniechany". Other failures show "Kopiowanie pliku
    /// do katalogu: ... nie powiodło się!" and the reason. True only when the file was copied.
    static bool CopyExportFile(const QString &sourcePath, const QString &targetFolder);

protected:
    TdtmArchZq(const QSqlDatabase &db, const ArchivePlace &place, const QString &womRegon, bool debt);

    /// The base name for a one-unit dispatch (0: all units).
    virtual QString baseNameFor(int oneUnitIdZq);
    QString unitField(int idZq, const QString &field);

    QSqlDatabase m_db;
    ArchivePlace m_place;
    QString m_womRegon;
    bool m_debt = false;
    bool m_checkRight = true;
    QString m_tempFolder;
    QString m_archiveFolder;

private:
    struct Run;
    void exportUnit(Run &run, const RowSet &units, int unitRow);
    void exportReport(Run &run, SqlQuery &header, bool &exportedAny, QVariantList &lastHeader);
    void appendRows(Run &run, const QString &content, const QString &sql, int idSpraw);
    bool writeAndDeliver(Run &run, DispatchResult &result, const DispatchDelivery &deliver);
    void recordDispatch(Run &run, DispatchResult &result);
    QString unitReportsSql(DispatchMode mode) const;
    QString unitsSql(DispatchMode mode) const;
};

/// The public-debt twin: "PRB" names by REGON, the pair's five report tables.
class TdtmArch_ZNZq : public TdtmArchZq
{
public:
    TdtmArch_ZNZq(const QSqlDatabase &db, const ArchivePlace &place, const QString &womRegon);

    QString ArchiveFileName(ArchiveKind kind, int oneUnitIdZq = 0) override;
    /// False when the last name computed had to carry the "GU" codes.
    bool RegonPoprawny() const { return m_regonPoprawny; }

protected:
    QString baseNameFor(int oneUnitIdZq) override;

private:
    bool m_regonPoprawny = true;
};

} // namespace pellar
