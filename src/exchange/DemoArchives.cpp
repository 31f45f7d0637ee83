#include "exchange/DemoArchives.h"

#include "core/StampCod.h"
#include "exchange/ExportDispatch.h"
#include "exchange/dmArchZq.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/exchange/ZipArchive.h"
#include "shell/FolderHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>

#include <stdexcept>

namespace pellar {

int MakeDemoArchives(const QString &targetFolder, QString *message)
{
    const ArchivePlace place = CurrentArchivePlace();
    const QSqlDatabase db = mainDatabase();
    try {
        struct Planned
        {
            int idSpraw;
            int idZq;
            QString kind;
        };
        QList<Planned> planned;
        {
            SqlQuery q(db,
                       QStringLiteral(
                           "SELECT IDSPRAW, ID_Zq, TYPSPR FROM ZqSPRAWAKT WHERE ROK=:ROK AND OKRES=:OKRES "
                           "AND OKRES2=:OKRES2 AND ID_Wom=:ID_Wom AND TYPSPR IN ('D', 'W') "
                           "AND IDSPRAW IS NOT NULL "
                           // Reports the demo filled elsewhere keep their own rows.
                           "AND NOT EXISTS (SELECT 1 FROM ZqD2 d WHERE d.IDSPRAW = ZqSPRAWAKT.IDSPRAW) "
                           "AND NOT EXISTS (SELECT 1 FROM ZqW2 w WHERE w.IDSPRAW = ZqSPRAWAKT.IDSPRAW) "
                           "ORDER BY ID_Zq, TYPSPR"));
            q.setParam(QStringLiteral("ROK"), place.rok);
            q.setParam(QStringLiteral("OKRES"), place.okres);
            q.setParam(QStringLiteral("OKRES2"), place.okres2);
            q.setParam(QStringLiteral("ID_Wom"), place.idWom);
            q.exec();
            while (q.next() && planned.size() < 4)
                planned.append({q.integer(QStringLiteral("IDSPRAW")), q.integer(QStringLiteral("ID_Zq")),
                                q.string(QStringLiteral("TYPSPR"))});
        }
        const QDateTime now = QDateTime::currentDateTime();
        Transaction tx(db);
        int n = 0;
        for (const Planned &p : planned) {
            ++n;
            const qint64 amount = 1250000 * n + 4321;
            const QString table =
                p.kind == QLatin1String("D") ? QStringLiteral("ZqD2") : QStringLiteral("ZqW2");
            // The rows carry their unit's REGON, as the forms write them: the import finds the unit by it.
            QVariant regon, regon2;
            {
                SqlQuery unit(db, QStringLiteral("SELECT REGON, REGON_2 FROM ZqOBS WHERE ID_Zq=:ID_Zq AND ROK=:ROK "
                                                 "AND OKRES=:OKRES AND OKRES2=:OKRES2"));
                unit.setParam(QStringLiteral("ID_Zq"), p.idZq);
                unit.setParam(QStringLiteral("ROK"), place.rok);
                unit.setParam(QStringLiteral("OKRES"), place.okres);
                unit.setParam(QStringLiteral("OKRES2"), place.okres2);
                unit.exec();
                if (unit.next()) {
                    regon = unit.value(QStringLiteral("REGON"));
                    regon2 = unit.value(QStringLiteral("REGON_2"));
                }
            }
            SqlQuery row(
                db, QStringLiteral("INSERT INTO %1 (IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, ROK, KWARTAL, DZIAL, "
                                   "ROZDZIAL, STATUS, PAR, PAR4, R1, R4) VALUES (:IDSPRAW, :ID_Zq, :ID_Wom, :REGON, "
                                   ":REGON_2, :ROK, :OKRES, '801', '80101', '0', :PAR, '0', :R1, :R4)")
                        .arg(table));
            row.setParam(QStringLiteral("REGON"), regon);
            row.setParam(QStringLiteral("REGON_2"), regon2);
            row.setParam(QStringLiteral("IDSPRAW"), p.idSpraw);
            row.setParam(QStringLiteral("ID_Zq"), p.idZq);
            row.setParam(QStringLiteral("ID_Wom"), place.idWom);
            row.setParam(QStringLiteral("ROK"), place.rok);
            row.setParam(QStringLiteral("OKRES"), place.okres);
            row.setParam(QStringLiteral("PAR"),
                         p.kind == QLatin1String("D") ? QStringLiteral("069") : QStringLiteral("401"));
            row.setParam(QStringLiteral("R1"), QVariant::fromValue(Money::fromGrosze(amount)));
            row.setParam(QStringLiteral("R4"), QVariant::fromValue(Money::fromGrosze(amount / 4)));
            row.exec();
            const QString stamp =
                MakeStamp(place.rok, place.okres, p.kind, Money::fromGrosze(amount + amount / 4), 0, p.idZq);
            SqlQuery header(
                db, QStringLiteral("UPDATE ZqSPRAWOZD SET WERSJA=0, DATAROZP=:D, DATAZAK=:D, DAT_SKW=:T, "
                                   "STAMP=:STAMP, NODATA='N', COUNTB=0, COUNTO=0, COUNTI=0 "
                                   "WHERE IDSPRAW=:IDSPRAW"));
            header.setParam(QStringLiteral("D"), now.date());
            header.setParam(QStringLiteral("T"), now);
            header.setParam(QStringLiteral("STAMP"), stamp);
            header.setParam(QStringLiteral("IDSPRAW"), p.idSpraw);
            header.exec();
            SqlQuery current(
                db, QStringLiteral("UPDATE ZqSPRAWAKT SET WERSJA=0, PRZEKAZ='1' WHERE IDSPRAW=:IDSPRAW"));
            current.setParam(QStringLiteral("IDSPRAW"), p.idSpraw);
            current.exec();
        }
        tx.commit();

        TdtmArchZq module(db, place, CurrentWomRegon());
        module.setCheckRight(false); // the demo maker is nobody logged in
        int made = 0;
        QString basic;
        for (ArchiveKind kind : {ArchiveKind::Basic, ArchiveKind::Rb50}) {
            const DispatchResult r =
                module.Dispatch(DispatchMode::All, kind, 0, 0, [&](const DispatchFiles &files) {
                    return TdtmArchZq::CopyExportFile(files.archivePath, targetFolder);
                });
            if (!r.ok)
                throw std::runtime_error("Eksport sprawozdań nie powiódł się.");
            if (kind == ArchiveKind::Basic)
                basic = r.archiveName;
            ++made;
        }
        // A single income table beside the archives, as some senders still deliver them.
        ZipReader reader;
        ExtractedFolder unpacked;
        const QString archive = QDir(targetFolder).filePath(basic);
        if (!reader.open(archive) || !reader.extractAll(QDir::tempPath(), ArchivePassword(archive), unpacked))
            throw std::runtime_error("Nie udało się rozpakować przykładowego archiwum.");
        const QString income = MemberFileName(basic, QStringLiteral("D"));
        for (const QString &file : {income, income.left(income.size() - 3) + QStringLiteral("DBT")})
            if (!unpacked.filePath(file).isEmpty())
                QFile::copy(unpacked.filePath(file), QDir(targetFolder).filePath(file));
        return made;
    } catch (const DatabaseError &e) {
        if (message)
            *message = e.logText();
    } catch (const std::exception &e) {
        if (message)
            *message = QString::fromUtf8(e.what());
    }
    return -1;
}

} // namespace pellar
