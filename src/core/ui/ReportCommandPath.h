#pragma once

// The one way every command of a report form acts, on every report form (the fixed-field forms,
// the grid forms, the plan reports): the open cell or field is taken first; the command saves and
// goes on only when its save was stored; what the operator answered to a write refused for a
// change made elsewhere is carried out once, after the command (the version read anew, or the
// form closed without saving). A save that was not stored keeps the window, the typed figures
// and the cursor, whatever command asked for it. The form's fields are in its one list here, so
// that taking reaches every one of them.

#include "core/SaveOutcome.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace pellar {

class FieldLink;
class TdtmSprawZq;

class ReportCommandPath
{
public:
    struct Hooks
    {
        /// The store whose writes the commands make.
        std::function<TdtmSprawZq *()> store;
        /// The report date taken into the header (judged when the cursor is in it); false when
        /// refused (said, the cursor kept on it).
        std::function<bool()> takeDate;
        /// The version as stored now shown, with nothing of the window's own left to save.
        std::function<void()> showReadAnew;
        /// The window closed without saving.
        std::function<void()> closeUnsaved;
    };

    ReportCommandPath(QWidget *form, Hooks hooks);

    /// Puts a field the form binds into its one list, which every command takes before it acts.
    void registerField(FieldLink *link) { m_fieldLinks << link; }
    /// A field bound anew (a memo following its grid) leaves the list with its old link.
    void unregisterField(FieldLink *link) { m_fieldLinks.removeOne(link); }
    const QList<FieldLink *> &fieldLinks() const { return m_fieldLinks; }

    /// The open grid cell, the report date and the typed fields taken into their tables; false
    /// when one refused what it holds (said, the cursor kept on it).
    [[nodiscard]] bool takeOpenEdit();
    /// The open edit taken, then the command; what its writes met is settled afterwards. False
    /// when the edit was refused or a write of the command was not stored.
    bool run(const std::function<void()> &command);
    /// run() for a checkable button's command: when the open edit refused it, the command never
    /// ran and the button goes back to `was`, unsignalled. What run() gives.
    bool runToggle(QAbstractButton *button, bool was, const std::function<void()> &command);
    /// The closing step after its save: true when the window may close (stored, or closed
    /// without saving as the operator answered a refusal); a version read anew keeps it open.
    [[nodiscard]] bool mayClose(const SaveOutcome &saved);
    /// The closing step of every report form that closes saving: the form's takes (false: said,
    /// the window stays on what was refused), then its save, then mayClose of what it did.
    [[nodiscard]] bool closeSaving(const std::function<bool()> &take, const std::function<SaveOutcome()> &save);
    /// Whether a command is running (its refusals are settled when it ends).
    bool running() const { return m_depth > 0; }

private:
    /// Carries out the answer to a refusal that reads anew; gives the answer.
    AfterRefusal settle(const SaveOutcome &outcome);

    QPointer<QWidget> m_form;
    Hooks m_hooks;
    QList<FieldLink *> m_fieldLinks;
    int m_depth = 0;
};

} // namespace pellar
