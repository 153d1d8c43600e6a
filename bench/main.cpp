// The benchmarks run in the tests' environment: nothing of the user's own
// settings, log or ports reaches them.
#include <benchmark/benchmark.h>

#include "support/TestEnvironment.h"

int main(int argc, char** argv) {
    isdnta::test::enterTestEnvironment();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
