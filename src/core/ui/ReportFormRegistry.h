#pragma once

// The report forms the main window can open, by kind: each forms library registers its openers
// once at start, and the main window's openReport dispatches through here.

#include <QString>

#include <functional>

namespace pellar {

using ReportFormOpener = std::function<void(bool preview, int subtype)>;

/// Registers (or replaces) the form of a kind; an empty opener removes it.
void registerReportForm(const QString &kind, ReportFormOpener opener);
bool hasReportForm(const QString &kind);
/// Opens the kind's form; false when none is registered.
bool openReportForm(const QString &kind, bool preview, int subtype);

} // namespace pellar
