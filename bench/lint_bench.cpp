// `alarmdef check` on a generated definition set as a user runs it (no traces asked for): the
// library's definition check, which is the start-up's own build, then the linter's rules
// (BM_Check), next to the library's start-up and clean-up alone, traces off
// (BM_Check_Baseline). The linter is to cost at most half as much again as the build it
// explains.
//
// The argument is the number of main-file fields; eight module files of a 25th of that each
// come with it (50,000 + 8 x 2,000).
//
// BM_CheckFindingsOnOneLine: the same set with the main file on one line and one misspelt
// attribute in every main-file field (50,000 findings on one line), next to the start-up on it
// (BM_CheckFindingsOnOneLine_Baseline): finding positions must not cost the square of the line.
// BM_CheckReport/text|json|sarif: the same 50,000 findings written whole in each output form
// (to /dev/null), next to the start-up on that set (BM_CheckReport_Baseline): the report is
// streamed, so the JSON and SARIF forms are to cost no more than the text.
// (The peak memory of such a report: memory_bench's BM_CheckReportMemory.)
// BM_CheckMillionAttributes: one field element with 1,000,000 attributes the library does not
// read, checked once; its goal is an absolute time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "gen/BenchSupport.h"
#include "lint/CheckRun.h"

#include <cstdlib>

namespace {

using namespace alarmdef_bench;

// `alarmdef check` as a user runs it: no traces asked for, notes not shown.
const alarmdef_lint::CheckSettings kDefaultCheck;

// `alarmdef check` leaves the outcome (the findings, what the check read) to the process's
// exit; here it is given back between the timed runs.
void giveBackUntimed(benchmark::State& state, alarmdef_lint::CheckOutcome& outcome) {
    state.PauseTiming();
    outcome = alarmdef_lint::CheckOutcome();
    state.ResumeTiming();
}

void BM_Check(benchmark::State& state) {
    quietTrace();
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    useSet(set);
    const std::string dir = set.root + "/common/alarm/conf";
    size_t findings = 0;
    for (auto _ : state) {
        alarmdef_lint::CheckOutcome outcome = alarmdef_lint::runCheck(dir, kDefaultCheck);
        if (!outcome.report.accepted) {
            state.SkipWithError("the generated set did not build");
            break;
        }
        findings = outcome.report.errors + outcome.report.warnings;
        benchmark::DoNotOptimize(findings);
        giveBackUntimed(state, outcome);
    }
    state.counters["findings"] = static_cast<double>(findings);
}

// `alarmdef check -v` or `--trace-file`: the library is started beside the check for its
// traces, so the set is built twice, on two threads. No goal of its own: it shows what asking
// for the traces costs.
void BM_CheckWithStartUpTraces(benchmark::State& state) {
    quietTrace();
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    useSet(set);
    const std::string dir = set.root + "/common/alarm/conf";
    alarmdef_lint::CheckSettings traced;
    traced.startUpTraces = true;
    for (auto _ : state) {
        alarmdef_lint::CheckOutcome outcome = alarmdef_lint::runCheck(dir, traced);
        if (!outcome.report.accepted) {
            state.SkipWithError("the generated set did not build");
            break;
        }
        benchmark::DoNotOptimize(outcome.traces.size());
        giveBackUntimed(state, outcome);
    }
}

void startUpAndCleanUp(benchmark::State& state) {
    const long result = QZFMAlarmDefineModule::initialize();
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();
    if (result != 33000) state.SkipWithError("the generated set did not build");
}

void BM_CheckFindingsOnOneLine(benchmark::State& state) {
    quietTrace();
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    const std::string& root = findingsRoot(set);
    ::setenv("KORT_ROOT", root.c_str(), 1);
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    size_t findings = 0;
    for (auto _ : state) {
        alarmdef_lint::CheckOutcome outcome =
            alarmdef_lint::runCheck(root + "/common/alarm/conf", kDefaultCheck);
        findings = outcome.report.errors + outcome.report.warnings;
        if (findings < static_cast<size_t>(state.range(0))) {
            state.SkipWithError("the findings are missing");
            break;
        }
        giveBackUntimed(state, outcome);
    }
    state.counters["findings"] = static_cast<double>(findings);
}

void BM_CheckFindingsOnOneLine_Baseline(benchmark::State& state) {
    quietTrace();
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    ::setenv("KORT_ROOT", findingsRoot(set).c_str(), 1);
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    for (auto _ : state) startUpAndCleanUp(state);
}

enum class Form { Text, Json, Sarif };

void writeReport(std::FILE* out, const alarmdef_lint::CheckReport& report, Form form) {
    if (form == Form::Json)
        alarmdef_lint::writeJson(out, report);
    else if (form == Form::Sarif)
        alarmdef_lint::writeSarif(out, report, "bench");
    else
        alarmdef_lint::writeText(out, report);
}

// The check and its report written whole, as `alarmdef check --format ...` does.
void BM_CheckReport(benchmark::State& state, Form form) {
    quietTrace();
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    const std::string& root = findingsRoot(set);
    ::setenv("KORT_ROOT", root.c_str(), 1);
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (sink == nullptr) std::abort();
    size_t findings = 0;
    for (auto _ : state) {
        alarmdef_lint::CheckOutcome outcome =
            alarmdef_lint::runCheck(root + "/common/alarm/conf", kDefaultCheck);
        writeReport(sink, outcome.report, form);
        findings = outcome.report.diagnostics.size();
        if (findings < static_cast<size_t>(state.range(0))) {
            state.SkipWithError("the findings are missing");
            break;
        }
        giveBackUntimed(state, outcome);
    }
    std::fclose(sink);
    state.counters["findings"] = static_cast<double>(findings);
}

// The start-up on the same set, whatever the form (one baseline per form, so that each pair
// is compared within its run).
void BM_CheckReport_Baseline(benchmark::State& state, Form /*form*/) {
    BM_CheckFindingsOnOneLine_Baseline(state);
}

void BM_CheckMillionAttributes(benchmark::State& state) {
    quietTrace();
    static TempRoot root;
    const std::string conf = root.path() + "/common/alarm/conf";
    if (std::system(("mkdir -p '" + conf + "'").c_str()) != 0) std::abort();
    std::string field = "<hostile type=\"String\" length=\"8\"";
    for (int i = 0; i < 1000000; ++i) field += " a" + std::to_string(i) + "=\"x\"";
    field += "/>";
    writeAll(conf + "/dornsvc_alarm_define.xml",
             "<AlarmFieldDef><ExtParamCount><IntExtParam GroupCount=\"0\"><GroupDefine/>"
             "</IntExtParam><StrExtParam GroupCount=\"0\"><GroupDefine/></StrExtParam>"
             "</ExtParamCount><FieldDefine>" +
                 field + "</FieldDefine><TableDef/></AlarmFieldDef>\n");
    ::setenv("KORT_ROOT", root.path().c_str(), 1);
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    size_t findings = 0;
    for (auto _ : state) {
        const alarmdef_lint::CheckOutcome outcome = alarmdef_lint::runCheck(conf, kDefaultCheck);
        findings = outcome.report.warnings;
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

// The wait a user has is wall time: the check reads the main file on a second thread while it
// merges the module files. Both count the CPU time of the whole process as well, which shows
// what the second thread costs.
BENCHMARK(BM_Check)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_CheckWithStartUpTraces)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_CheckFindingsOnOneLine)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_CheckFindingsOnOneLine_Baseline)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CheckReport, text, Form::Text)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CheckReport, json, Form::Json)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CheckReport, sarif, Form::Sarif)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CheckReport_Baseline, text, Form::Text)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CheckReport_Baseline, json, Form::Json)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CheckReport_Baseline, sarif, Form::Sarif)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_CheckMillionAttributes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Check_Baseline)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
