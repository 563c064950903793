// `alarmdef check` on a generated definition set: the library's start-up with its traces held
// back while the linter reads every file again with positions, then the linter's rules
// (BM_Check), next to the library's start-up and clean-up alone, traces off
// (BM_Check_Baseline). The
// linter is to cost at most half as much again as the build it explains.
//
// The argument is the number of main-file fields; eight module files of a 25th of that each
// come with it (50,000 + 8 x 2,000).
#include <benchmark/benchmark.h>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "gen/BenchSupport.h"
#include "lint/CheckRun.h"

namespace {

using namespace alarmdef_bench;

// What check captures at its default trace level: everything but the function guards.
const int kCheckCaptureLevel = 2;

void BM_Check(benchmark::State& state) {
    quietTrace();
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    useSet(set);
    const std::string dir = set.root + "/common/alarm/conf";
    size_t findings = 0;
    for (auto _ : state) {
        const alarmdef_lint::CheckOutcome outcome =
            alarmdef_lint::runCheck(dir, kCheckCaptureLevel, false);
        if (!outcome.report.accepted) {
            state.SkipWithError("the generated set did not build");
            break;
        }
        findings = outcome.report.errors + outcome.report.warnings;
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = static_cast<double>(findings);
}

void BM_Check_Baseline(benchmark::State& state) {
    quietTrace();
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    useSet(set);
    for (auto _ : state) {
        const long result = QZFMAlarmDefineModule::initialize();
        QZFMAlarmDefineModule::cleanup();
        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        kORTfm::CExtParaHolder::destroy();
        if (result != 33000) {
            state.SkipWithError("the generated set did not build");
            break;
        }
    }
}

// The wait a user has is wall time: the linter reads on a second thread while the library
// starts. Both count the CPU time of the whole process as well, which shows what the second
// thread costs.
BENCHMARK(BM_Check)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Check_Baseline)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
