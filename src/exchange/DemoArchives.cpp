/*
 * Makes the demo archives: for the basic and Rb50 kinds it dispatches in DispatchMode::All through
 * TdtmArchZq, whose callback copies each export archive into the target folder. It then unpacks
 * the basic archive into the temp folder with its archive password and copies the income table
 * member, and a DBT companion when present, beside the archives. Any failure is turned into -1
 * with the error text in *message when one is given.
 */
#include "exchange/DemoArchives.h"

#include "exchange/ExportDispatch.h"
#include "exchange/dmArchZq.h"
#include "platform/base/SharedFolder.h"
#include "platform/data/Database.h"
#include "platform/exchange/ZipArchive.h"
#include "shell/FolderHelpers.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace pellar {

int MakeDemoArchives(const QString &targetFolder, QString *message)
{
    const ArchivePlace place = CurrentArchivePlace();
    const QSqlDatabase db = mainDatabase();
    makeSharedPath(targetFolder); // nobody is there to be asked for it
    try {
        TdtmArchZq module(db, place, CurrentWomRegon());
        // Without a logged-in operator the module's right check is turned off for this run.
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
            // Only the basic archive's name is kept, for the unpacking step below; made reaches 2
            // when both kinds succeed.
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
        // The second name replaces the last three characters of the member name with "DBT". A
        // member missing from the unpacked archive has an empty path and is skipped without error.
        for (const QString &file : {income, income.left(income.size() - 3) + QStringLiteral("DBT")})
            if (!unpacked.filePath(file).isEmpty())
                copySharedFile(unpacked.filePath(file), QDir(targetFolder).filePath(file));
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
