/*
 * Keeps one static map from a report kind, trimmed and upper-cased, to its preview opener.
 * Registering a kind again replaces its opener, and an unknown kind gives an empty function.
 */
#include "exchange/ImportPreview.h"

#include <QHash>

namespace pellar {

namespace {

QHash<QString, ImportPreviewFn> &previews()
{
    static QHash<QString, ImportPreviewFn> map;
    return map;
}

} // namespace

void registerImportPreview(const QString &kind, ImportPreviewFn open)
{
    previews().insert(kind.trimmed().toUpper(), std::move(open));
}

ImportPreviewFn importPreview(const QString &kind)
{
    return previews().value(kind.trimmed().toUpper());
}

} // namespace pellar
