// ReaderTest: the fixture of the definition reader tests. Each test writes a main definition
// file with the few lines that matter, opens it with a real configuration adapter and reads it
// as the field manager build does; level 5 traces are captured so that a test can assert the
// exact messages.
#ifndef ALARMDEF_TESTS_SUPPORT_READERTEST_H
#define ALARMDEF_TESTS_SUPPORT_READERTEST_H

#include <string>
#include <vector>

#include "QZFMAlarmFieldCfgReader.h"
#include "QZFMAlarmFieldProp.h"
#include "config/ConfigAdapter.h"
#include "support/AlarmDefTest.h"
#include "trace/TraceCapture.h"

namespace alarmdef_test {

// A failure message of the library as traced(): level 5, module 16.
inline std::string failure(const std::string& body) { return "5 16 " + body; }

class ReaderTest : public AlarmDefTest {
  protected:
    ReaderTest() : m_capture(5) {}

    // Writes `body` inside the top node "AlarmFieldDef" and opens the file. Traces of the
    // opening are dropped, so that only the reader's own messages remain.
    void open(const std::string& body) {
        writeMainFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AlarmFieldDef>" + body +
                      "</AlarmFieldDef>\n");
        ASSERT_EQ(0, m_adapter.init(confDir() + "/" + kMainFile));
        m_capture.clear();
    }

    // Opens a file whose only field definition is `fieldXml` and reads field `name` into
    // m_prop; returns the reader's result.
    long readField(const std::string& fieldXml, const std::string& name) {
        open("<FieldDefine>" + fieldXml + "</FieldDefine>");
        QZFMAlarmFieldProp* prop = &m_prop;
        return QZFMAlarmFieldCfgReader::read_field_attr(&m_adapter, "AlarmFieldDef/FieldDefine",
                                                        name, prop);
    }

    // "level module body" of each captured message, so that a mismatch prints readably.
    std::vector<std::string> traced() const {
        std::vector<std::string> lines;
        for (const kORTcommon::TraceRecord& r : m_capture.records())
            lines.push_back(std::to_string(r.level) + " " + std::to_string(r.module) + " " +
                            r.body);
        return lines;
    }

    kORTcommon::TraceCapture m_capture;
    kORTcommon::ConfigAdapter m_adapter;
    QZFMAlarmFieldProp m_prop;
};

}  // namespace alarmdef_test

#endif
