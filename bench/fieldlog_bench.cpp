// Field log of a 400-field table: getConcreteAlarmFieldLog("tbl_alm_log") with 360 fields
// from the main file's table definition and 5 from each of 8 module files, every name checked
// against the installed manager. Every call reads the module files anew, so its floor
// (BM_FieldLog_Baseline) is parsing those 8 files with pugixml and visiting them once.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "gen/BenchSupport.h"

namespace {

using namespace alarmdef_bench;

DefinitionSetShape fieldLogShape() {
    DefinitionSetShape shape;
    shape.mainFields = 5000;
    shape.moduleFiles = 8;
    shape.moduleFields = 200;
    shape.tableFields = 360;
    shape.moduleTableFields = 5;
    return shape;
}

void BM_FieldLog(benchmark::State& state) {
    quietTrace();
    const DefinitionSet& set = cachedSet(fieldLogShape());
    useSet(set);
    if (QZFMAlarmDefineModule::initialize() != 33000) {
        state.SkipWithError("the generated set did not build");
        return;
    }
    QZFMAlarmFieldPropManagerFactory factory;
    size_t fields = 0;
    for (auto _ : state) {
        std::unique_ptr<QZFMAlarmFieldLog> log(
            factory.getConcreteAlarmFieldLog("tbl_alm_log", false, false));
        if (!log) {
            state.SkipWithError("no field log");
            break;
        }
        fields = log->m_fieldNames.size();
    }
    if (fields != set.tableFields.size()) state.SkipWithError("the field log is incomplete");
    state.counters["fields"] = static_cast<double>(fields);
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
}

void BM_FieldLog_Baseline(benchmark::State& state) {
    const DefinitionSet& set = cachedSet(fieldLogShape());
    const std::vector<std::string> modules(set.files.begin() + 1, set.files.end());
    for (auto _ : state) benchmark::DoNotOptimize(parseAndVisit(modules));
}

BENCHMARK(BM_FieldLog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FieldLog_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
