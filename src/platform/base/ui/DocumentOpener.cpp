/*
 * OpenDocument turns a path into a file URL and hands it to a replaceable opener kept in a
 * function-local static, which uses the desktop services by default. setDocumentOpener swaps in
 * another opener and returns the old one. When the opener fails, the operator is shown the native
 * path.
 */
#include "platform/base/ui/DocumentOpener.h"

#include "platform/base/Dialogs.h"

#include <QDesktopServices>
#include <QDir>

namespace pellar {

namespace {

DocumentOpener &opener()
{
    static DocumentOpener instance = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return instance;
}

} // namespace

DocumentOpener setDocumentOpener(DocumentOpener newOpener)
{
    DocumentOpener previous = std::move(opener());
    // Passing an empty opener brings back the desktop default rather than leaving none to call.
    opener() = newOpener ? std::move(newOpener)
                         : DocumentOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    return previous;
}

bool OpenDocument(const QString &path)
{
    if (opener()(QUrl::fromLocalFile(path)))
        return true;
    // Without a desktop program for the kind the file would seem lost.
    showInformation(QStringLiteral("Nie znaleziono programu, który otworzyłby plik:\n%1")
                        .arg(QDir::toNativeSeparators(path)),
                    QStringLiteral("document.noProgram"));
    return false;
}

} // namespace pellar
