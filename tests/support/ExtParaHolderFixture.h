// ExtParaHolderFixture: the shared fixture plus an extension layout published to the alarm
// record class for the test, and taken away again afterwards.
#ifndef ALARMDEF_TESTS_SUPPORT_EXTPARAHOLDERFIXTURE_H
#define ALARMDEF_TESTS_SUPPORT_EXTPARAHOLDERFIXTURE_H

#include <vector>

#include "almrecord/AlmRecord.h"
#include "support/AlarmDefTest.h"

namespace alarmdef_test {

class ExtParaHolderFixture : public AlarmDefTest {
  protected:
    void TearDown() override {
        publishLayout({}, {});
        AlarmDefTest::TearDown();
    }

    // intCounts[g] integer parameters in group g; strLengths[g][i] the maximum length of text
    // parameter i of group g.
    static void publishLayout(std::vector<unsigned> intCounts,
                              const std::vector<std::vector<unsigned>>& strLengths) {
        kORTfm::AlmRecord_t::intExtMetadata.init(static_cast<unsigned>(intCounts.size()),
                                                 intCounts.data());
        std::vector<unsigned> strCounts;
        std::vector<std::vector<unsigned>> lengths(strLengths);
        std::vector<unsigned*> rows;
        for (std::vector<unsigned>& row : lengths) {
            strCounts.push_back(static_cast<unsigned>(row.size()));
            rows.push_back(row.data());
        }
        kORTfm::AlmRecord_t::strExtMetadata.init(static_cast<unsigned>(strCounts.size()),
                                                 strCounts.data(), rows.data());
    }
};

}  // namespace alarmdef_test

#endif
