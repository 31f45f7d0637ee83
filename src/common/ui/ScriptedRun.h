#pragma once

// A run of a program without anyone at the screen, for the tests that start the installed
// programs: with PELLAR_SCRIPTED_RUN naming a log file, every message is answered from
// PELLAR_SCRIPTED_ANSWERS ("yes,no,ok,cancel", then each box's default) and every modal window
// is handled by the next word of PELLAR_SCRIPTED_WINDOWS ("default" presses its default button,
// "accept" ends it as accepted, "close" closes it, the default once the list is used up); each is
// written to the log.

#include <QString>

namespace pellar {

/// Installs the scripted run when PELLAR_SCRIPTED_RUN is set; false (nothing done) otherwise.
/// Call after the dialog service of the program is set.
bool installScriptedRun();

/// Appends a line to the scripted run's log; nothing without a scripted run.
void scriptedRunLog(const QString &line);

} // namespace pellar
