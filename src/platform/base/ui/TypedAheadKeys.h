#pragma once

// Keys typed ahead of a slow program reach what they were typed for, in the order typed. The
// program may still owe a step when the next keys come: the caller of an answered message box acting
// on the answer (the list it opens), or a queued step that puts the keys somewhere (a field shown
// anew and selected, a refused cell's sheet brought back). A queued step runs before the next key or
// click; keys that come after a box's answer wait until its caller is done, and then go, in their
// order and before any later key or click, where the keys go then: an open list, a message box, the
// focused field of the window in front (a mnemonic still acts as one). A key the window system still
// sends to a window no longer shown (a box answered a moment ago) goes there as well.

#include <functional>

class QApplication;
class QObject;
class QWidget;

namespace pellar {

/// Installs the keeper of keys typed ahead. Once per application; without it nothing waits.
void InstallTypedAheadKeys(QApplication &app);

/// The keys wait from its making until it is destroyed (or ended); then they go once the program is
/// back in its event loop, or before the next key or click, whichever comes first.
class KeysWait
{
public:
    KeysWait();
    ~KeysWait();
    KeysWait(const KeysWait &) = delete;
    KeysWait &operator=(const KeysWait &) = delete;
    /// The wait is over (as its destruction).
    void end();

private:
    bool m_counted = false;
    int m_generation = 0;
};

/// A box is about to wait for the operator: every wait is over, and the keys that waited go to it.
void KeysGoToTheBoxShown();

/// Runs the step once the event loop is reached again (as a queued call on `context`), or before
/// the next key or click if one comes first: what was typed or clicked after the event that owed
/// the step meets it done.
void RunBeforeNextInput(QObject *context, std::function<void()> step);

/// A window that keys may still be addressed to after it was hidden (an answered message box):
/// kept until a key reaches a window that is shown, then deleted.
void KeepForLateKeys(QWidget *window);

} // namespace pellar
