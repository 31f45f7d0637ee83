#pragma once

// Files the program wrote or ships, opened with the desktop's program for their kind.

#include <QString>
#include <QUrl>

#include <functional>

namespace pellar {

/// True when a program took the file; tests put their own in. Returns the one it replaced.
using DocumentOpener = std::function<bool(const QUrl &url)>;
DocumentOpener setDocumentOpener(DocumentOpener opener);

/// Opens the file; when no program can show it, tells the operator where it lies.
bool OpenDocument(const QString &path);

} // namespace pellar
