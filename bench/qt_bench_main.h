#pragma once
// The main function of a benchmark that runs Qt widgets: an application (offscreen unless a platform is
// chosen) that lives while the benchmarks run.

#include <benchmark/benchmark.h>
#include <QApplication>

inline int RunQtBenchmarks(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
