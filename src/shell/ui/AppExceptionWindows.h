#pragma once

// What the error log says of the program's windows: the window side of AppException.

#include <QString>
#include <QStringList>

class QObject;
class QWidget;

namespace pellar {

// "Active control: ... (owner/parent: ...)", "Active form: ... (parent: ...)", or empty.
QString ActiveControlLine(const QWidget *focus, const QWidget *activeWindow);
// Grids, their in-place editors and data-aware edits (widgets with the dynamic property
// "pellarDataAware" set) report their own errors; the handler does not log for them.
bool IsWidgetSkippedSender(const QObject *sender);
// Names of the existing windows, for the log.
QStringList TopLevelWindowNames();

// Makes the above the error log's view of the windows (setWindowProbe).
void InstallAppExceptionWindows();

} // namespace pellar
