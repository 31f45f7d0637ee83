#pragma once

// A wait message that a layer without windows shows through what the program installs (the
// wait window); unset, nothing is shown.

#include <QString>

#include <functional>

namespace pellar {

struct WaitMessageHook
{
    std::function<void(const QString &text)> show;
    std::function<void()> hide;
};

// Shows the hook's text for the life of a scope.
class ScopedHookWaitMessage
{
public:
    ScopedHookWaitMessage(const WaitMessageHook &hook, const QString &text)
    {
        if (!hook.show || !hook.hide)
            return;
        hook.show(text);
        m_hide = hook.hide;
    }
    ~ScopedHookWaitMessage()
    {
        if (m_hide)
            m_hide();
    }
    ScopedHookWaitMessage(const ScopedHookWaitMessage &) = delete;
    ScopedHookWaitMessage &operator=(const ScopedHookWaitMessage &) = delete;

private:
    std::function<void()> m_hide;
};

} // namespace pellar
