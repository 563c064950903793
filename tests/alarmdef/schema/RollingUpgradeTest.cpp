// A rolling upgrade: services of two definition versions reconcile one table in turn. The old
// version has OLD and a text S of 64, the new one drops OLD, widens S to 128 and adds NW. With
// the setting that leaves destructive steps to the operator, the first reconciliation of the new
// version adds and widens, and from then on neither version changes anything: no value is lost
// and S stays wide. Without it (the default) each version undoes the other. On both engines,
// for the default product and SQL Server (whose text sizes count bytes).
#include <gtest/gtest.h>

#include <tuple>

#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMSchemaChangeSettings.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/harness/StatementJournal.h"
#include "support/EngineSuites.h"
#include "support/SchemaTest.h"
#include "trace/TraceCapture.h"

namespace schema_test {
namespace {

using alarmdef_test::Engine;
using Texts = std::vector<std::string>;

const std::vector<FieldDefinition> kOldVersion = {
    {"a", "A", kInteger, 4}, {"s", "S", kStrExt, 64}, {"old", "OLD", kIntExt, 4}};
const std::vector<FieldDefinition> kNewVersion = {
    {"a", "A", kInteger, 4}, {"s", "S", kStrExt, 128}, {"nw", "NW", kStrExt, 16}};

class RollingUpgradeTest : public SchemaTest,
                           public ::testing::WithParamInterface<std::tuple<Engine, int>> {
  protected:
    void SetUp() override {
        SchemaTest::SetUp();
        if (!useEngine(std::get<0>(GetParam()))) return;
        kORTfmdb::CDBMaintain::instance()->setClientType(std::get<1>(GetParam()));
        installFields(kOldVersion);
        QZFMAlarmFieldLog log = makeLog("t", {"a", "s", "old"});
        ASSERT_EQ(0, QZFMAlarmFieldDBInterface().createTable(&log, false));
        exec("insert into t (A, S, OLD) values (1, '" + std::string(60, 'x') + "', 5)");
    }

    // Reconciles the table as a service of `version` does; the schema statements it sent.
    Texts reconcileAs(const std::vector<FieldDefinition>& version) {
        installFields(version);
        Texts names;
        for (const FieldDefinition& f : version) names.push_back(f.name);
        QZFMAlarmFieldLog log = makeLog("t", names);
        clearJournal();
        EXPECT_EQ(0, QZFMAlarmFieldDBInterface().updateTable(&log));
        Texts changes;
        for (const std::string& s : statements()) {
            if (kORTfmdb::StatementJournal::changesSchema(s)) changes.push_back(s);
        }
        return changes;
    }
    std::string text(int length) const {
        return (std::get<1>(GetParam()) == 3 ? "nvarchar(" : "varchar(") + std::to_string(length) +
               ")";
    }
};

// Every step left to the operator, as its trace says it and as the listener is told it.
Texts tracedSteps(const kORTcommon::TraceCapture& capture) {
    const std::string left =
        "QZFMAlarmFieldDBInterface::updateTable, table t, left to the operator: ";
    Texts steps;
    for (const std::string& body : capture.bodies())
        if (body.compare(0, left.size(), left) == 0) steps.push_back(body.substr(left.size()));
    return steps;
}

TEST_P(RollingUpgradeTest, TwoVersionsInTurnNoLongerUndoEachOther) {
    QZFMSchemaChangeSettings::setLeaveDestructive(true);
    Texts told;
    QZFMSchemaChangeSettings::setLeftToOperatorListener(
        [&told](const std::string& table, const std::string& step) {
            told.push_back(table + ": " + step);
        });
    auto toldOnly = [&told](const Texts& traced) {
        Texts expected;
        for (const std::string& step : traced) expected.push_back("t: " + step);
        EXPECT_EQ(expected, told);
        told.clear();
    };
    {
        kORTcommon::TraceCapture capture(3);
        EXPECT_EQ(2u, reconcileAs(kNewVersion).size());  // NW added, S widened
        EXPECT_EQ(Texts{"drop column OLD"}, tracedSteps(capture))
            << ::testing::PrintToString(capture.bodies());
        toldOnly(tracedSteps(capture));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        kORTcommon::TraceCapture capture(3);
        EXPECT_EQ(Texts{}, reconcileAs(kOldVersion));
        // The narrowing of S and the drop of NW wait for the operator.
        EXPECT_EQ(2u, capture.bodies().size()) << ::testing::PrintToString(capture.bodies());
        const Texts steps = tracedSteps(capture);
        ASSERT_EQ(2u, steps.size());
        EXPECT_EQ("drop column NW", steps[0]);
        toldOnly(steps);
        kORTcommon::TraceCapture again(3);
        EXPECT_EQ(Texts{}, reconcileAs(kNewVersion));
        EXPECT_EQ(Texts{"drop column OLD"}, tracedSteps(again));
        toldOnly(tracedSteps(again));
    }
    QZFMSchemaChangeSettings::setLeftToOperatorListener(nullptr);
    EXPECT_EQ(
        asStored(
            {{"A", "int", "0"}, {"S", text(128), "0"}, {"OLD", "int", "0"}, {"NW", text(16), "0"}}),
        columns("t"));
    EXPECT_EQ((Rows{{"1", std::string(60, 'x'), "5", "NULL"}}),
              rows("select A, S, OLD, NW from t"));
}

TEST_P(RollingUpgradeTest, OffByDefaultTheVersionsUndoEachOther) {
    EXPECT_FALSE(QZFMSchemaChangeSettings::leaveDestructive());
    reconcileAs(kNewVersion);
    reconcileAs(kOldVersion);
    // OLD came back empty, and S was narrowed again.
    EXPECT_EQ((Rows{{"1", "NULL"}}), rows("select A, OLD from t"));
    EXPECT_EQ(asStored(Rows{{"S", text(64), "0"}}), Rows{columns("t")[1]});
}

INSTANTIATE_TEST_SUITE_P(EnginesAndProducts, RollingUpgradeTest,
                         ::testing::Combine(::testing::ValuesIn(alarmdef_test::testEngines()),
                                            ::testing::Values(0, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<Engine, int>>& info) {
                             return std::string(
                                        alarmdef_test::engineName(std::get<0>(info.param))) +
                                    "_client" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace schema_test
