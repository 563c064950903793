// Fuzz target: the configuration adapter on arbitrary bytes.
//
// The input is written as a file and read with init(); then every query the library makes is
// asked: the field names and each field's parameters, the extension layout of both kinds and
// the table definition of "tbl_alm_log". Beyond the sanitizers it checks what the callers rely
// on: a failed init leaves every query failing, a failed query leaves its output alone, and
// init on the same file gives the same answers a second time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "config/ConfigAdapter.h"

namespace {

using kORTcommon::ConfigAdapter;
using kORTcommon::NODEVIEW;
using kORTcommon::PARAMPAIR;
using kORTcommon::PARAMVIEW;

const char* const kFieldDefine = "AlarmFieldDef/FieldDefine";
const char* const kLayoutNodes[] = {"AlarmFieldDef/ExtParamCount/IntExtParam",
                                    "AlarmFieldDef/ExtParamCount/StrExtParam"};
const char* const kTable = "AlarmFieldDef/TableDef/tbl_alm_log";

// Everything the library's queries answer, flattened, so two reads can be compared.
struct Answers {
    std::vector<std::string> texts;
    std::vector<int> results;

    bool operator==(const Answers& o) const { return texts == o.texts && results == o.results; }
};

void sameParams(const std::vector<PARAMPAIR>& params, const std::vector<PARAMVIEW>& views) {
    if (views.size() != params.size()) __builtin_trap();
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i].first != params[i].first || views[i].second != params[i].second)
            __builtin_trap();
}

// Returns the parameters found (empty when the query failed).
std::vector<PARAMPAIR> addParams(Answers& out, ConfigAdapter& adapter, const std::string& path) {
    std::vector<PARAMPAIR> params;
    const int rc = adapter.getAllSysParam(path, params);
    out.results.push_back(rc);
    if (rc != 0) {
        if (!params.empty()) __builtin_trap();  // a failed query fills nothing
        return params;
    }
    for (const PARAMPAIR& p : params) {
        out.texts.push_back(p.first);
        out.texts.push_back(p.second);
    }
    // The views of the same node say the same.
    std::vector<PARAMVIEW> views;
    if (adapter.getAllSysParamViews(path, views) != 0) __builtin_trap();
    sameParams(params, views);
    return params;
}

Answers askEverything(ConfigAdapter& adapter) {
    Answers out;
    std::vector<std::string> fields;
    const int rc = adapter.getSysParamGroups(kFieldDefine, fields);
    out.results.push_back(rc);
    if (rc != 0 && !fields.empty()) __builtin_trap();
    // The node views list the same children; the first of each name reads as its path does.
    std::vector<NODEVIEW> nodes;
    if (adapter.getChildNodeViews(kFieldDefine, nodes) != rc || nodes.size() != fields.size())
        __builtin_trap();
    std::vector<PARAMVIEW> byNode;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        out.texts.push_back(field);
        const std::vector<PARAMPAIR> params =
            addParams(out, adapter, std::string(kFieldDefine) + "/" + field);
        if (nodes[i].name != field || adapter.getAllSysParamViews(nodes[i], byNode) != 0)
            __builtin_trap();
        const auto earlier = fields.begin() + static_cast<std::ptrdiff_t>(i);
        if (std::find(fields.begin(), earlier, field) == earlier) sameParams(params, byNode);
    }
    for (const char* node : kLayoutNodes) {
        std::string count = "untouched";
        const int countRc = adapter.getSysParam(node, "GroupCount", count);
        out.results.push_back(countRc);
        if (countRc != 0 && count != "untouched") __builtin_trap();
        out.texts.push_back(count);
        addParams(out, adapter, std::string(node) + "/GroupDefine");
    }
    addParams(out, adapter, kTable);
    return out;
}

bool allFailed(const Answers& answers) {
    for (int rc : answers.results)
        if (rc == 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    alarmdef_fuzz::quietTrace();
    alarmdef_fuzz::FuzzRoot::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    alarmdef_fuzz::FuzzRoot& root = alarmdef_fuzz::FuzzRoot::instance();
    root.writeConf("input.xml", data, size);
    const std::string path = root.confDir() + "/input.xml";

    ConfigAdapter adapter;
    const int rc = adapter.init(path);
    const Answers first = askEverything(adapter);
    if (rc != 0 && !allFailed(first)) __builtin_trap();  // nothing to answer from

    // The same file read again, into the same adapter, gives the same answers.
    if (adapter.init(path) != rc) __builtin_trap();
    if (!(askEverything(adapter) == first)) __builtin_trap();
    return 0;
}
