// The engines every engine suite runs on, named in one place: SQLite and PostgreSQL. A suite
// parameterised by alarmdef_test::Engine is instantiated with
//
//     ALARMDEF_ENGINE_SUITE(MySuiteTest);   // Engines/MySuiteTest.Case/SQLite, .../PostgreSQL
//
// or, combined with other parameters, with ::testing::ValuesIn(alarmdef_test::testEngines()).
// The PostgreSQL cases are always listed and skip themselves when no test server was given
// (ALARMDEF_REQUIRE_POSTGRES in the fixture's SetUp), so that a missing server shows as
// skipped tests, and as failed ones under CI, never as fewer tests.
#ifndef ALARMDEF_TESTS_SUPPORT_ENGINESUITES_H
#define ALARMDEF_TESTS_SUPPORT_ENGINESUITES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FmdbTestSupport.h"

namespace alarmdef_test {

const std::vector<Engine>& testEngines();

// The engine's name as the last part of a test's name.
std::string engineTestName(const ::testing::TestParamInfo<Engine>& info);

}  // namespace alarmdef_test

#define ALARMDEF_ENGINE_SUITE(suite_)                                                              \
    INSTANTIATE_TEST_SUITE_P(Engines, suite_, ::testing::ValuesIn(::alarmdef_test::testEngines()), \
                             ::alarmdef_test::engineTestName)

#endif
