#pragma once

// The report forms that can show a staged report of the buffer register here; the import
// wizard's "Podgląd sprawozdania" is enabled only for a kind with a registered form.

#include <QString>

#include <functional>

namespace pellar {

/// Opens the kind's input form read-only on the buffer for the selected unit; podtyp where the
/// kind has subtypes.
using ImportPreviewFn = std::function<void(const QString &kind, int podtyp)>;

void registerImportPreview(const QString &kind, ImportPreviewFn open);
/// The form of the kind, or an empty function.
ImportPreviewFn importPreview(const QString &kind);

} // namespace pellar
