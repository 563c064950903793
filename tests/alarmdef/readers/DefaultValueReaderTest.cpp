// Default values: which fields register one with the extension parameter holder, under which
// slot and with which value, seen the way the service sees them - by filling an alarm record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CExtParaHolder.h"
#include "almrecord/AlmRecord.h"
#include "support/ReaderTest.h"

namespace {

using alarmdef_test::failure;
using kORTfm::AlmRecord_t;

const char* const FIELD_DEFINE = "AlarmFieldDef/FieldDefine";

class DefaultValueReaderTest : public alarmdef_test::ReaderTest {
  protected:
    // Two groups of three parameters of each kind; texts up to 32 characters.
    void SetUp() override {
        ReaderTest::SetUp();
        unsigned counts[] = {3, 3};
        unsigned lengths0[] = {32, 32, 32};
        unsigned lengths1[] = {32, 32, 32};
        unsigned* lengths[] = {lengths0, lengths1};
        AlmRecord_t::intExtMetadata.init(2, counts);
        AlmRecord_t::strExtMetadata.init(2, counts, lengths);
    }

    // Reads every field of the file as the manager build does: names first, then each field.
    void readAllFields(const std::string& fieldsXml) {
        open("<FieldDefine>" + fieldsXml + "</FieldDefine>");
        std::vector<std::string> names;
        ASSERT_EQ(0, QZFMAlarmFieldCfgReader::read_all_node(&m_adapter, FIELD_DEFINE, names));
        for (const std::string& name : names) {
            QZFMAlarmFieldProp prop;
            QZFMAlarmFieldProp* ptr = &prop;
            ASSERT_EQ(0,
                      QZFMAlarmFieldCfgReader::read_field_attr(&m_adapter, FIELD_DEFINE, name, ptr))
                << name;
        }
    }

    // A record whose every slot holds a marker value, so that a slot the defaults leave alone
    // can be told from one they set to 0 or to the empty text.
    static AlmRecord_t markedRecord() {
        AlmRecord_t record;
        for (int g = 0; g < 2; ++g) {
            for (int i = 0; i < 3; ++i) {
                record.setIntExtParam(g, i, 99);
                record.setStrExtParam(g, i, "mark");
            }
        }
        return record;
    }

    // Every int slot, then every str slot, in slot order.
    static std::vector<std::string> slots(const AlmRecord_t& record) {
        std::vector<std::string> values;
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < 3; ++i)
                values.push_back(std::to_string(record.getIntExtParam(g, i)));
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < 3; ++i) values.push_back(record.getStrExtParam(g, i));
        return values;
    }
};

// Each case reads its fields into an empty holder, then fills a marked record with what they
// registered; "traces" are the reader's messages about default values (a field without its
// other attributes is reported too, which is not what these cases are about).
TEST_F(DefaultValueReaderTest, RegisteredDefaultsBySlot) {
    const std::string intMax = std::to_string(INT32_MAX), intMin = std::to_string(INT32_MIN);
    const struct {
        const char* what;
        std::string fields;
        std::vector<std::string> traces;
        std::vector<std::string> slots;  // int slots, then text slots, each in slot order
    } cases[] = {
        {"the effective column type decides what is registered",
         // dbType absent: "type" decides; the text is trimmed.
         "<a type=\"StrExt\" group=\"1\" index=\"2\" defaultValue=\"  hello \"/>"
         // "type" alone does not count once "dbType" is there.
         "<b type=\"IntExt\" dbType=\"Integer\" group=\"0\" index=\"1\" defaultValue=\"5\"/>"
         "<c type=\"IntExt\" group=\"0\" index=\"2\"><defaultValue> 12abc\t</defaultValue></c>"
         "<d type=\"Integer\" dbType=\"IntExt\" group=\"1\" index=\"1\" defaultValue=\"7\"/>"
         // Neither an integer nor a text extension column: no default.
         "<e type=\"String\" group=\"1\" index=\"1\" defaultValue=\"x\"/>"
         "<f type=\"StrExt\" dbType=\"\" group=\"0\" index=\"1\" defaultValue=\"z\"/>"
         // No "defaultValue" at all.
         "<g type=\"IntExt\" group=\"0\" index=\"0\"/>",
         {},
         {"99", "99", "12", "99", "7", "99", "mark", "mark", "mark", "mark", "mark", "hello"}},
        {"empty defaults are reported and registered as 0 and the empty text",
         "<i type=\"IntExt\" group=\"1\" index=\"0\" length=\"4\" isDBIndex=\"false\" "
         "isDBUnique=\"false\" isDBnullAllowed=\"false\" isPersistent=\"false\" defaultValue=\"\"/>"
         "<s type=\"StrExt\" group=\"0\" index=\"0\" length=\"4\" isDBIndex=\"false\" "
         "isDBUnique=\"false\" isDBnullAllowed=\"false\" isPersistent=\"false\" "
         "defaultValue=\"\"/>",
         {failure("QZFMAlarmFieldCfgReader::read_extend_default_val,Trim extend int param "
                  "defaultValue failed"),
          failure("QZFMAlarmFieldCfgReader::read_extend_default_val,Trim extend str param "
                  "defaultValue failed")},
         {"99", "99", "99", "0", "99", "99", "", "mark", "mark", "mark", "mark", "mark"}},
        {"defaults are clamped and the first field of a slot wins",
         "<a type=\"IntExt\" group=\"0\" index=\"0\" defaultValue=\"99999999999\"/>"
         "<b type=\"IntExt\" group=\"0\" index=\"1\" defaultValue=\"-99999999999\"/>"
         "<c type=\"IntExt\" group=\"0\" index=\"1\" defaultValue=\"5\"/>",
         {},
         {intMax, intMin, "99", "99", "99", "99", "mark", "mark", "mark", "mark", "mark", "mark"}},
        {"fields without defaults leave the holder empty",
         "<a type=\"IntExt\" group=\"0\" index=\"0\"/>"
         "<b type=\"Integer\" defaultValue=\"3\"/>",
         {},
         slots(markedRecord())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kORTfm::CExtParaHolder::destroy();
        readAllFields(c.fields);
        std::vector<std::string> defaultTraces;
        for (const std::string& line : traced()) {
            if (line.find("read_extend_default_val") != std::string::npos)
                defaultTraces.push_back(line);
        }
        EXPECT_EQ(c.traces, defaultTraces);
        AlmRecord_t record = markedRecord();
        kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
        EXPECT_EQ(c.slots, slots(record));
    }
}

}  // namespace
