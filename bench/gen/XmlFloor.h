// The floor of reading definition files, which the start-up and the tool are measured against:
// parse each file with pugixml (the configuration adapter's options) and visit every element
// name, attribute and text once, as any reader of these files must. Used by the benchmark
// programs and by pugixml_floor, the same work as a process of its own.
#ifndef ALARMDEF_BENCH_GEN_XMLFLOOR_H
#define ALARMDEF_BENCH_GEN_XMLFLOOR_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

namespace alarmdef_bench {

// Returns the number of bytes visited; aborts the program when a file cannot be parsed. With
// `keep`, the parsed documents are handed out instead of being released.
size_t parseAndVisit(const std::vector<std::string>& files,
                     std::vector<std::unique_ptr<pugi::xml_document>>* keep = nullptr);

}  // namespace alarmdef_bench

#endif
