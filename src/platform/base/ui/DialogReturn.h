#pragma once

// When a modal window goes, the window it came over gets the keyboard back, so that its mnemonics
// (Alt+Z) and fields work at once: without a window manager nothing else activates it again.

class QApplication;

namespace pellar {

/// Installs the filter that gives the keyboard back to the window under each modal window as it
/// is hidden. Once per application.
void InstallDialogReturn(QApplication &app);

} // namespace pellar
