// Reloads beside readers: 8 threads look fields up, fill records, build field logs and compute
// match keys while another thread reloads 200 times between two compatible sets and once into
// an incompatible one. Every reader must see one whole set at a time - a manager, a record
// layout and its defaults, a field log of the same set - and what it took before a reload must
// read the same afterwards; each reader also takes a manager, a field record and an alarm record
// now and then while the reloads run and checks that they keep reading as the set it took them
// from. Run under ThreadSanitizer and AddressSanitizer too (the suite name ends in Concurrency).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "almrecord/AlmRecord.h"
#include "support/AlarmDefTest.h"
#include "support/DefinitionXml.h"
#include "support/KeyRecords.h"

namespace {

using alarmdef_test::field;
using alarmdef_test::mainXml;
using alarmdef_test::moduleXml;
using kORTfm::AlmRecord_t;

const int kReaders = 8;
const int kReloads = 200;
const int kMaxRounds = 200000;

// Set A: marker is one character long and defaults to "A"; set B: two, "BB", and the field
// extra (a free slot in A) with its own default. The tables list the fields of each set, so a
// field log tells the sets apart too. Both declare the same groups, so either may follow the
// other.
std::string mainFile(bool setB) {
    std::string fields =
        field("alarmId", "Integer", 4) +
        field("marker", "StrExt", setB ? 2 : 1, 0, 0,
              setB ? "defaultValue=\"BB\"" : "defaultValue=\"A\"") +
        field("count", "IntExt", 4, 0, 0, setB ? "defaultValue=\"2\"" : "defaultValue=\"1\"");
    std::string table = "<tbl_alm_log><alarmId/><marker/>";
    if (setB) {
        fields += field("extra", "StrExt", 8, 0, 1, "defaultValue=\"x\"");
        table += "<extra/>";
    }
    return mainXml({1, 0}, {2, 0}, fields, table + "<mod/></tbl_alm_log>");
}

// Marker's type changes: refused.
std::string incompatibleMainFile() {
    return mainXml({1, 0}, {2, 0},
                   field("alarmId", "Integer", 4) + field("marker", "IntExt", 4, 0, 0) +
                       field("count", "StrExt", 4, 0, 0));
}

std::string keysOf(const kORTfm::AlmRecord_t& record) {
    std::string key, info, merge;
    QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(record, key,
                                                  QZFMAlarmDefineUtil::STRATEGY_FROM_RECORD);
    QZFMAlarmDefineUtil::CreateAlmMatchInfo(record, info, merge);
    QZFMAlarmDefineUtil::CreatetMergeMatchInfo(record, merge);
    return key + "|" + info + "|" + merge;
}

// One reader round's checks; false at the first thing that mixes the sets.
bool managerIsWhole() {
    const QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();
    const QZFMAlarmFieldProp* marker = manager->getProp("marker");
    if (marker == nullptr) return false;
    const bool setB = marker->getLength() == 2;
    return manager->getPropCount() == (setB ? 5 : 4) &&
           (manager->getProp(QZFMAlarmFieldProp::TYPE_STR_EXT, 0, 1) != nullptr) == setB;
}

bool recordIsWhole() {
    AlmRecord_t record;
    kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
    const unsigned length = record.strLayout()->maxLengths.at(0).at(0);
    const bool setB = length == 2;
    if (length != 1 && !setB) return false;
    return record.getStrExtParam(0, 0) == (setB ? "BB" : "A") &&
           record.getIntExtParam(0, 0) == (setB ? 2 : 1) &&
           record.getStrExtParam(0, 1) == (setB ? "x" : "") && record.getStrExtParam(2, 0) == "m";
}

// What one reader took at some moment of the reloads and holds for a while: the manager, its
// marker record and a record laid out then. Each keeps reading as its own set.
struct Held {
    const QZFMAlarmFieldPropManager* manager = nullptr;
    const QZFMAlarmFieldProp* marker = nullptr;
    int32_t markerLength = 0;
    std::unique_ptr<AlmRecord_t> record;

    void take() {
        manager = QZFMAlarmFieldPropManager::instance();
        marker = manager->getProp("marker");
        markerLength = marker != nullptr ? marker->length : 0;
        record.reset(new AlmRecord_t());
    }
    bool stillReadsAsTaken() const {
        if (marker == nullptr || manager->getProp("marker") != marker ||
            marker->length != markerLength || marker->name != "marker")
            return false;
        const bool setB = markerLength == 2;
        if (manager->getPropCount() != (setB ? 5 : 4)) return false;
        // Filled now, the record gets the defaults of the set it was laid out by.
        AlmRecord_t filled(*record);
        kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(filled);
        const bool recordB = filled.strLayout()->maxLengths.at(0).at(0) == 2;
        return filled.getStrExtParam(0, 0) == (recordB ? "BB" : "A") &&
               filled.getIntExtParam(0, 0) == (recordB ? 2 : 1);
    }
};

bool fieldLogIsWhole() {
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldLog> log(
        factory.getConcreteAlarmFieldLog("tbl_alm_log", false, false));
    if (!log) return false;
    const std::vector<std::string> a{"alarmId", "marker", "mod"};
    const std::vector<std::string> b{"alarmId", "marker", "extra", "mod"};
    return log->m_fieldNames == a || log->m_fieldNames == b;
}

class ReloadConcurrency : public alarmdef_test::AlarmDefTest {
  protected:
    // Written beside and renamed into place, so that a reload reads one file or the other.
    void replaceMainFile(const std::string& text) {
        writeConf("next.tmp", text);
        ASSERT_EQ(0, std::rename((confDir() + "/next.tmp").c_str(),
                                 (confDir() + "/" + kMainFile).c_str()));
    }
};

TEST_F(ReloadConcurrency, ReadersSeeOneWholeSetAndKeepWhatTheyTook) {
    writeMainFile(mainFile(false));
    writeConf("m_alarm_define_ext.xml",
              moduleXml(field("mod", "StrExt", 4, 2, 0, "defaultValue=\"m\"")));
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());

    // What the readers take before: the manager and a field record, and the keys of records.
    QZFMAlarmFieldPropManager* first = QZFMAlarmFieldPropManager::instance();
    const QZFMAlarmFieldProp* firstMarker = first->getProp("marker");
    AlmRecord_t filledBefore;
    kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(filledBefore);
    std::vector<AlmRecord_t> records;
    std::vector<std::string> keys;
    for (int i = 0; i < 16; ++i) {
        records.push_back(keys_test::numberedRecord(i));
        keys.push_back(keysOf(records.back()));
    }

    std::atomic<bool> done(false);
    std::atomic<long> mixed(0), changedBefore(0), heldChanged(0), rounds(0);
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t) {
        readers.emplace_back([&, t] {
            Held held;
            held.take();
            for (int round = 0; round < kMaxRounds && !done.load(); ++round) {
                bool whole = true;
                if (round % 16 == 0 && !held.stillReadsAsTaken()) heldChanged.fetch_add(1);
                if (round % 256 == t) held.take();
                switch ((round + t) % 4) {
                    case 0:
                        whole = managerIsWhole();
                        break;
                    case 1:
                        whole = recordIsWhole();
                        break;
                    case 2:
                        whole =
                            keysOf(records[round % records.size()]) == keys[round % records.size()];
                        break;
                    case 3:
                        if (round % 8 == 3) whole = fieldLogIsWhole();
                        break;
                }
                if (!whole) mixed.fetch_add(1);
                if (first->getPropCount() != 4 || firstMarker->getLength() != 1 ||
                    firstMarker->getName() != "marker" || filledBefore.getStrExtParam(0, 0) != "A")
                    changedBefore.fetch_add(1);
                rounds.fetch_add(1);
            }
        });
    }

    long accepted = 0;
    for (int i = 0; i < kReloads; ++i) {
        replaceMainFile(mainFile(i % 2 == 0));
        if (QZFMAlarmDefineModule::reload() == 33000) ++accepted;
    }
    replaceMainFile(incompatibleMainFile());
    QZFMReloadReport refused;
    const long refusedResult = QZFMAlarmDefineModule::reload(&refused);
    done.store(true);
    for (std::thread& reader : readers) reader.join();

    EXPECT_EQ(kReloads, accepted);
    EXPECT_EQ(33002, refusedResult);
    // Marker and count swap kinds: each changes its type and takes the other's slot.
    EXPECT_EQ(4u, refused.reasons.size());
    EXPECT_EQ(static_cast<size_t>(kReloads), refused.retainedSets);
    EXPECT_EQ(0, mixed.load());
    EXPECT_EQ(0, changedBefore.load());
    EXPECT_EQ(0, heldChanged.load());
    EXPECT_GT(rounds.load(), kReaders);
    // The last accepted set (A: the 200th reload's) is still live.
    EXPECT_EQ(1, QZFMAlarmFieldPropManager::instance()->getProp("marker")->getLength());
}

}  // namespace
