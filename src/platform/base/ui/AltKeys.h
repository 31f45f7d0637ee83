#pragma once

// An Alt chord is a command or nothing: a letter with Alt that no button or label of the window
// takes is dropped, never typed into the field that has the focus. Alt with Ctrl (AltGr on some
// systems) still types, and an open menu keeps Alt with its letters.

class QApplication;

namespace pellar {

/// Installs the filter that drops the characters of Alt chords. Once per application.
void InstallAltKeys(QApplication &app);

} // namespace pellar
