// Small builders of definition-file text for the factory and module tests, so that each test
// shows only the layout and the few fields that matter to it.
#ifndef ALARMDEF_TESTS_SUPPORT_DEFINITIONXML_H
#define ALARMDEF_TESTS_SUPPORT_DEFINITIONXML_H

#include <string>
#include <vector>

namespace alarmdef_test {

// <ExtParamCount> with one GroupDefine parameter per group.
inline std::string layoutXml(const std::vector<int>& intCounts, const std::vector<int>& strCounts) {
    auto side = [](const char* node, const std::vector<int>& counts) {
        std::string xml = std::string("<") + node + " GroupCount=\"" +
                          std::to_string(counts.size()) + "\"><GroupDefine";
        for (size_t g = 0; g < counts.size(); ++g)
            xml += " g" + std::to_string(g) + "=\"" + std::to_string(counts[g]) + "\"";
        return xml + "/></" + node + ">";
    };
    return "<ExtParamCount>" + side("IntExtParam", intCounts) + side("StrExtParam", strCounts) +
           "</ExtParamCount>";
}

// A main definition file: layout, fields and (optionally) table definitions.
inline std::string mainXml(const std::vector<int>& intCounts, const std::vector<int>& strCounts,
                           const std::string& fields, const std::string& tables = "") {
    return "<AlarmFieldDef>" + layoutXml(intCounts, strCounts) + "<FieldDefine>" + fields +
           "</FieldDefine><TableDef>" + tables + "</TableDef></AlarmFieldDef>";
}

// A module extension file: fields and (optionally) table definitions.
inline std::string moduleXml(const std::string& fields, const std::string& tables = "") {
    return "<AlarmFieldDef><FieldDefine>" + fields + "</FieldDefine><TableDef>" + tables +
           "</TableDef></AlarmFieldDef>";
}

// One field element in attribute form, with every flag given so that the reader has no
// absent attribute to report.
inline std::string field(const std::string& name, const std::string& type, int length,
                         int group = 0, int index = 0, const std::string& more = "") {
    return "<" + name + " type=\"" + type + "\" length=\"" + std::to_string(length) +
           "\" group=\"" + std::to_string(group) + "\" index=\"" + std::to_string(index) +
           "\" isDBIndex=\"false\" isDBUnique=\"false\" isDBnullAllowed=\"true\" "
           "isPersistent=\"true\" " +
           more + "/>";
}

}  // namespace alarmdef_test

#endif
