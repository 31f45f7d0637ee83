/*
 * Runs every report-form command in one sequence: takeOpenEdit commits the date and each
 * registered FieldLink, run wraps the command in a WriteWatch on the store and a depth count, and
 * only the outermost run hands the watched outcome to settle, which may show the version read anew
 * or close the window unsaved.
 */
#include "core/ui/ReportCommandPath.h"

#include "core/dmSprawZq.h"
#include "core/ui/FieldLink.h"
#include "core/ui/ReportFormCommands.h"

#include <QAbstractButton>
#include <QSignalBlocker>

namespace pellar {

ReportCommandPath::ReportCommandPath(QWidget *form, Hooks hooks) : m_form(form), m_hooks(std::move(hooks)) {}

bool ReportCommandPath::takeOpenEdit()
{
    if (!m_form || !AcceptOpenEdits(m_form))
        return false;
    // The typed fields go into their tables now: what the command walks or redraws shows them.
    bool taken = !m_hooks.takeDate || m_hooks.takeDate();
    // commit() is called before `&& taken`, so every link commits even after an earlier one
    // refused; any refusal makes the result false.
    for (FieldLink *link : std::as_const(m_fieldLinks))
        taken = link->commit() && taken;
    return taken;
}

bool ReportCommandPath::run(const std::function<void()> &command)
{
    if (!takeOpenEdit())
        return false;
    const WriteWatch watch(m_hooks.store ? m_hooks.store() : nullptr);
    ++m_depth;
    // Leave lowers the depth on every exit, a thrown exception included, so running() cannot stay
    // true after a failed command.
    struct Leave
    {
        int &depth;
        ~Leave() { --depth; }
    } leave{m_depth};
    if (command)
        command();
    // A command run by another settles nothing itself: the outer one does, once.
    if (m_depth == 1 && settle(watch.outcome()) == AfterRefusal::Close && m_hooks.closeUnsaved)
        m_hooks.closeUnsaved();
    // A nested run reports its own watch's outcome though it settles nothing.
    return watch.outcome().stored();
}

bool ReportCommandPath::runToggle(QAbstractButton *button, bool was, const std::function<void()> &command)
{
    bool ran = false;
    const bool stored = run([&] {
        ran = true;
        if (command)
            command();
    });
    // ran stays false only when takeOpenEdit refused, since run returns before calling the lambda;
    // the blocker keeps the reset from signalling again.
    if (!ran && button) {
        const QSignalBlocker quiet(button);
        button->setChecked(was);
    }
    return stored;
}

bool ReportCommandPath::mayClose(const SaveOutcome &saved)
{
    if (saved.stored())
        return true;
    // Inside a command the command's end settles it.
    if (running())
        return saved.answer == AfterRefusal::Close;
    return settle(saved) == AfterRefusal::Close;
}

bool ReportCommandPath::closeSaving(const std::function<bool()> &take, const std::function<SaveOutcome()> &save)
{
    if (take && !take())
        return false;
    return mayClose(save ? save() : SaveOutcome{});
}

AfterRefusal ReportCommandPath::settle(const SaveOutcome &outcome)
{
    // An outcome not refused needs nothing carried out and keeps the window.
    if (!outcome.refused())
        return AfterRefusal::Stay;
    if (outcome.answer == AfterRefusal::ReadAnew && m_hooks.showReadAnew)
        m_hooks.showReadAnew();
    return outcome.answer;
}

} // namespace pellar
