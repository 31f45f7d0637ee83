#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace pellar {

// Long work reports through this, so it runs the same under a progress window and in a test.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void start(const QString &title, int maximum) = 0;
    virtual void step(int by = 1) = 0;
    virtual void setText(const QString &text) { (void)text; }
    virtual void finish() = 0;
};

// Does nothing: for callers that need no progress shown.
class NullProgress : public ProgressSink
{
public:
    void start(const QString &, int) override {}
    void step(int) override {}
    void finish() override {}
};

// The progress window of the program, for data-side work that shows its own: the windows'
// library installs its maker at start; without one (tests, tools) the work shows nothing.
using ProgressWindowMaker = std::function<std::unique_ptr<ProgressSink>()>;
void setProgressWindowMaker(ProgressWindowMaker maker);
// A new progress window, or nullptr when none is installed.
std::unique_ptr<ProgressSink> makeProgressWindow();

} // namespace pellar
