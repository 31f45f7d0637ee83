/*
 * Reads the current period and local-government unit from the main data module, checks target
 * folders against the program's own folders, and runs one dispatch from start to end. RunDispatch
 * first checks that mail can be used, then builds a delivery callback that either mails the files
 * or copies them to a folder. TdtmArchZq::Dispatch calls that callback with the files it produced.
 * The DispatchResult is then turned into messages for the operator: failure, success, a warning
 * when the record was not kept or reports changed meanwhile, and a notice about the archive copy.
 */
#include "exchange/ExportDispatch.h"

#include "exchange/dmArchZq.h"
#include "exchange/dmPoczta.h"
#include "platform/base/Dialogs.h"
#include "shell/AppConfig.h"
#include "shell/FolderHelpers.h"

#include "platform/data/MemTable.h"
#include "shell/dmMainZq.h"

#include <QDir>
#include <QFileInfo>

namespace pellar {

// With no main data module this returns a default place, with empty codes and zero ids. When the
// PARAMS row is missing, only the year and the periods are filled.
ArchivePlace CurrentArchivePlace()
{
    ArchivePlace place;
    if (!mainDataModuleExists())
        return place;
    MemTable &m = dtmMainZq().MemMain();
    place.rok = m.fieldByName(QStringLiteral("ROK")).asString();
    place.okres = m.fieldByName(QStringLiteral("OKRES")).asString();
    place.okres2 = m.fieldByName(QStringLiteral("Okres2")).asInteger();
    // The local-government unit's own codes, as the PARAMS row holds them.
    MemTable &p = dtmMainZq().rxqrParams();
    if (p.isEmpty())
        return place;
    // The codes are trimmed because they are joined into file names, where padding would shift
    // every following character position.
    auto text = [&p](const char *name) { return p.fieldByName(QLatin1String(name)).asString().trimmed(); };
    place.idWom = p.fieldByName(QStringLiteral("IDWOM")).asInteger();
    place.typWom = text("TYPWOM");
    place.wk = text("WK");
    place.pk = text("PK");
    place.gk = text("GK");
    place.gt = text("GT");
    place.pt = text("PT");
    place.zwk = text("ZWK");
    return place;
}

QString CurrentWomRegon()
{
    if (!mainDataModuleExists())
        return {};
    dtmMainZq().ReloadWomDop();
    MemTable &t = dtmMainZq().rxqrWomDop();
    // Empty when the row is absent. ZnArchiveBaseName then falls back to the territorial codes,
    // because the length is not nine.
    return t.isEmpty() ? QString() : t.fieldByName(QStringLiteral("REGON")).asString().trimmed();
}

// canonicalFilePath resolves links but is empty for a path that does not exist. A folder not
// created yet therefore falls back to its cleaned absolute path.
static QString canonicalOrClean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? QDir(path).absolutePath() : canonical);
}

bool IsInsideProgramFolders(const QString &folder, const QStringList &programFolders)
{
    const QString target = canonicalOrClean(folder);
    for (const QString &f : programFolders) {
        // Blank entries are skipped, because an empty path would resolve to the current directory
        // and match it.
        if (f.trimmed().isEmpty())
            continue;
        const QString program = canonicalOrClean(f);
        // A prefix counts only when a separator follows it, so a sibling folder whose name merely
        // begins the same way is not inside. Equal paths match as well.
        if (target == program ||
            target.startsWith(program.endsWith(QLatin1Char('/')) ? program : program + QLatin1Char('/')))
            return true;
    }
    return false;
}

QStringList ProgramFolders()
{
    const AppConfig &c = appConfig();
    // The order does not matter, since IsInsideProgramFolders tests every entry.
    return {c.PathMain, c.ProgramFolder, c.PathData, c.PathArch, c.PathTemp};
}

DispatchOutcome RunDispatch(TdtmArchZq &module, TdtmPoczta *mail, const DispatchRequest &request)
{
    DispatchOutcome outcome;
    if (request.byMail) {
        // Nothing is exported when the message could not go anyway.
        if (!mail || !mail->MailSwitchedOn()) {
            showError(kMailSwitchedOff, QStringLiteral("dispatch.mailOff"));
            return outcome;
        }
        if (!mail->LoadMailSettings()) {
            showError(kMailPasswordCancelled, QStringLiteral("dispatch.mailPassword"));
            return outcome;
        }
    }
    DispatchDelivery deliver;
    if (request.byMail) {
        // The callback captures mail and request by reference and runs only inside
        // module.Dispatch, while both are alive. Separate DBF files go as attachments of one
        // message; otherwise the single archive is sent.
        deliver = [&](const DispatchFiles &files) {
            if (!files.dbfFiles.isEmpty())
                return mail->SendMailFiles(files.dbfFiles, request.subject, request.body, request.recipient);
            return mail->SendMailFile(files.archivePath, request.subject, request.body, request.recipient);
        };
    } else {
        // Folder delivery copies the archive when there is one. Otherwise it copies each DBF file,
        // stops at the first copy that fails and reports false.
        deliver = [&](const DispatchFiles &files) {
            if (!files.archivePath.isEmpty())
                return TdtmArchZq::CopyExportFile(files.archivePath, request.folder);
            for (const QString &file : files.dbfFiles)
                if (!TdtmArchZq::CopyExportFile(file, request.folder))
                    return false;
            return true;
        };
    }
    const DispatchResult result =
        module.Dispatch(request.mode, request.kind, request.unitIdZq, request.eventId, deliver);
    // When delivered is false the files never left, so only the failure is shown and outcome.ok
    // stays false.
    if (!result.delivered) {
        // The mail server's reason, when the message is what failed.
        const QString reason = request.byMail && mail ? mail->lastError() : QString();
        showPlain(reason.isEmpty() ? kDispatchFailed : kDispatchFailed + QStringLiteral("\r\n") + reason,
                  QStringLiteral("dispatch.failed"));
        return outcome;
    }
    // The outcome takes the result's values only after a successful delivery.
    outcome.ok = result.ok;
    outcome.archiveName = result.archiveName;
    outcome.archiveCopy = result.archiveCopy;
    QString text = QStringLiteral("Wysyłka powiodła się.\r\n");
    if (request.byMail)
        text += QStringLiteral("Sprawozdania zostały wysłane pocztą internetową na adres ") +
                request.recipient + QStringLiteral("\r\n");
    else
        text += QStringLiteral("Sprawozdania zostały skopiowane do katalogu ") + request.folder +
                QStringLiteral("\r\n");
    // The files left; the records of the dispatch are said as the database holds them, and so is
    // every report that went with figures changed since.
    if (result.recorded == WriteOutcome::Done && result.changedMeanwhile.isEmpty()) {
        showPlain(text, QStringLiteral("dispatch.done"));
    } else {
        // A record that was not kept adds kDispatchNotRecorded, and one whose fate is unknown adds
        // kDispatchRecordUnknown. The database's reason follows on its own line when there is one,
        // and then each report whose figures changed.
        if (result.recorded != WriteOutcome::Done) {
            text += result.recorded == WriteOutcome::NotDone ? kDispatchNotRecorded : kDispatchRecordUnknown;
            if (!result.recordReason.isEmpty())
                text += QStringLiteral("\r\n") + result.recordReason;
        }
        for (const QString &changed : result.changedMeanwhile)
            text += QStringLiteral("\r\n") + changed;
        // The message key tells whether only changed reports, or the record itself, caused the
        // warning.
        showWarning(text, result.recorded == WriteOutcome::Done ? QStringLiteral("dispatch.changedMeanwhile")
                                                                : QStringLiteral("dispatch.notRecorded"));
    }
    // The archive-copy notice follows whichever message was shown.
    if (!result.archiveCopy.isEmpty())
        showPlain(
            QStringLiteral("Przeznaczone do wysłania sprawozdania, zostały dodatkowo skopiowane dla celów "
                           "archiwizacyjnych w postaci skompresowanego pliku \"") +
                QDir::toNativeSeparators(result.archiveCopy) +
                QStringLiteral("\". Plik należy skopiować na wybrany nośnik magnetyczny i przechowywać w "
                               "bezpiecznym miejscu."),
            QStringLiteral("dispatch.archiveCopy"));
    return outcome;
}

} // namespace pellar
