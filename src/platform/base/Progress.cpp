/*
 * Holds one process-wide progress-window maker, installed once and called on each request.
 */
#include "platform/base/Progress.h"

namespace pellar {

namespace {

ProgressWindowMaker &maker()
{
    static ProgressWindowMaker instance;
    return instance;
}

} // namespace

void setProgressWindowMaker(ProgressWindowMaker make)
{
    maker() = std::move(make);
}

std::unique_ptr<ProgressSink> makeProgressWindow()
{
    // No maker installed gives nullptr.
    return maker() ? maker()() : nullptr;
}

} // namespace pellar
