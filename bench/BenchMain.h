#pragma once

// The main of a benchmark program whose benchmarks share one fixture (a database with its
// report), made once before they run and dropped after.

#include "platform/base/Dialogs.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace pellar {

template <class Fixture>
int RunBenchmarksWithFixture(int argc, char **argv, Fixture *&current)
{
    QCoreApplication app(argc, argv);
    setDialogService(std::make_unique<ScriptedDialogService>());
    benchmark::Initialize(&argc, argv);
    {
        Fixture fixture;
        current = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        current = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace pellar
