// `alarmdef check` on a generated definition set: the library's start-up with its traces held
// back, then the linter reading every file again with positions (BM_Check), next to the
// library's start-up and clean-up alone, traces off (BM_Check_Baseline). The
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
        const alarmdef_lint::LibraryVerdict verdict = alarmdef_lint::runLibrary(kCheckCaptureLevel);
        if (!verdict.accepted) {
            state.SkipWithError("the generated set did not build");
            break;
        }
        const alarmdef_lint::CheckReport report = alarmdef_lint::makeReport(dir, verdict, false);
        findings = report.errors + report.warnings;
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

BENCHMARK(BM_Check)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check_Baseline)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
