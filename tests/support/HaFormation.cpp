/*
 * Finds the test formation through environment variables and drives it by running the cluster
 * script in a shell. The variables are read once per process, and the commands then act on the
 * directory found there. Failover and heal turn the script's exit status into an assertion result,
 * while killPrimary reads a number from its output.
 */
#include "support/HaFormation.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace alarmdef_test {
namespace {

// An unset variable and an empty one both give "", so find() treats either as missing.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Runs scripts/pg-cluster COMMAND DIR; its standard output, and whether it succeeded.
bool control(const std::string& command, const std::string& dir, std::string* out) {
    const std::string line = "'" + std::string(ALARMDEF_SOURCE_DIR) + "/scripts/pg-cluster' " +
                             command + " '" + dir + "'";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(line.c_str(), "r"), &pclose);
    if (!pipe) return false;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) *out += buffer;
    // pclose returns the exit status, so the pipe is released first to keep the deleter from
    // closing it again. Only an exit code of 0 counts as success.
    return pclose(pipe.release()) == 0;
}

::testing::AssertionResult run(const std::string& command, const std::string& dir) {
    std::string out;
    if (control(command, dir, &out)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "scripts/pg-cluster " << command << " failed: " << out;
}

HaFormation find() {
    HaFormation ha;
    ha.mustRun = environment("CI") == "true";
    ha.dir = environment("ALARMDEF_HA_DIR");
    ha.primaryUri = environment("ALARMDEF_TEST_HA_URI");
    ha.standbyUri = environment("ALARMDEF_TEST_HA_STANDBY_URI");
    ha.bouncerUri = environment("ALARMDEF_TEST_HA_BOUNCER_URI");
    ha.sharedBouncerUri = environment("ALARMDEF_TEST_HA_SHARED_BOUNCER_URI");
    ha.sessionBouncerUri = environment("ALARMDEF_TEST_HA_SESSION_BOUNCER_URI");
    // A single missing value makes the whole formation unavailable, so tests need not check the
    // URIs one by one.
    ha.available = !ha.dir.empty() && !ha.primaryUri.empty() && !ha.standbyUri.empty() &&
                   !ha.bouncerUri.empty() && !ha.sharedBouncerUri.empty() &&
                   !ha.sessionBouncerUri.empty();
    return ha;
}

}  // namespace

::testing::AssertionResult HaFormation::failover() const { return run("failover", dir); }
::testing::AssertionResult HaFormation::heal() const { return run("heal", dir); }

long long HaFormation::killPrimary() const {
    std::string out;
    if (!control("kill-primary", dir, &out)) return 0;
    // atoll stops at the newline after the number and gives 0 when the output does not start with
    // one, the same value as a failed command.
    return std::atoll(out.c_str());
}

const HaFormation& haFormation() {
    static const HaFormation ha = find();
    return ha;
}

}  // namespace alarmdef_test
