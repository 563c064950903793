/*
 * Keeps one engine list for the whole run, built on the first call and returned by reference.
 */
#include "support/EngineSuites.h"

namespace alarmdef_test {

const std::vector<Engine>& testEngines() {
    static const std::vector<Engine> engines = {Engine::kSqlite, Engine::kPostgres};
    return engines;
}

std::string engineTestName(const ::testing::TestParamInfo<Engine>& info) {
    return engineName(info.param);
}

}  // namespace alarmdef_test
