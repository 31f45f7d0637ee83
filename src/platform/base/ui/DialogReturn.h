#pragma once

// When a modal window goes, the window it came over gets the keyboard back, so that its mnemonics
// (Alt+Z) and fields work at once: without a window manager nothing else activates it again.

class QApplication;

namespace pellar {

/// Installs the filter that gives the keyboard back to the window under each modal window as it
/// is hidden. Once per application.
void InstallDialogReturn(QApplication &app);

/// While it lives, a box answered meanwhile makes the keys typed on wait, in their order, until it
/// goes: its owner acts on the answer first (the cursor back into a refused field). Around a box
/// of the dialog service.
class KeysWaitForTheAnswer
{
public:
    KeysWaitForTheAnswer();
    ~KeysWaitForTheAnswer();
    KeysWaitForTheAnswer(const KeysWaitForTheAnswer &) = delete;
    KeysWaitForTheAnswer &operator=(const KeysWaitForTheAnswer &) = delete;
};

} // namespace pellar
