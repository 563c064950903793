// What a service pays for the library as a whole process: BM_LogProcess/MAIN runs the tool's
// `alarmdef log tbl_alm_log` (the start-up, a field log, the clean-up, and the process's own
// start and end) on the generated set of MAIN main-file fields and eight module files of
// MAIN / 25, next to its floor BM_LogProcess_Baseline/MAIN: pugixml_floor (bench/gen), a
// process that parses the same files with pugixml and visits every attribute. Wall time of
// the whole process and the counter peak_kb, its largest resident size, as measure_process
// (bench/gen) reports them (goals: at most 2.5x the floor's time, 1.5x its peak).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gen/BenchSupport.h"

namespace {

using namespace alarmdef_bench;

// What measure_process (bench/gen) reports of one run.
struct Run {
    double seconds = 0;
    long peakKb = -1;  // -1: it could not run or failed
};

// Runs `argv` through measure_process with `env` added to this process's environment.
Run runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<std::string> environment(env);
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    std::vector<char*> args{const_cast<char*>(ALARMDEF_BENCH_MEASURE)}, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    int pipeEnds[2];
    Run run;
    if (pipe(pipeEnds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char text[128] = {};
    const ssize_t got = spawned == 0 ? read(pipeEnds[0], text, sizeof text - 1) : -1;
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || got <= 0) return run;
    long long micros = 0;
    long peak = 0;
    int exitStatus = -1;
    if (std::sscanf(text, "%lld %ld %d", &micros, &peak, &exitStatus) != 3 || exitStatus != 0)
        return run;
    run.seconds = static_cast<double>(micros) / 1e6;
    run.peakKb = peak;
    return run;
}

void measure(benchmark::State& state, const std::vector<std::string>& argv,
             const std::vector<std::string>& env) {
    long peak = 0;
    for (auto _ : state) {
        const Run run = runProcess(argv, env);
        if (run.peakKb < 0) {
            state.SkipWithError(("could not run " + argv[0]).c_str());
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = run.peakKb;
    }
    state.counters["peak_kb"] = static_cast<double>(peak);
}

void BM_LogProcess(benchmark::State& state) {
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    // The tool traces at its own threshold (3), as a user runs it; measure_process discards
    // the output.
    measure(state, {ALARMDEF_BENCH_TOOL, "log", "tbl_alm_log"}, {"KORT_ROOT=" + set.root});
}

void BM_LogProcess_Baseline(benchmark::State& state) {
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    std::vector<std::string> argv{ALARMDEF_BENCH_FLOOR};
    argv.insert(argv.end(), set.files.begin(), set.files.end());
    measure(state, argv, {});
}

BENCHMARK(BM_LogProcess)->Arg(50000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogProcess_Baseline)
    ->Arg(50000)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
