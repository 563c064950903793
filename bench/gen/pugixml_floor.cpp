// pugixml_floor: the floor process of the tool's whole-process benchmark (process_bench): parses
// every file it is given with pugixml and visits every element, attribute and text once, then
// prints the bytes visited.
//   pugixml_floor FILE...
#include <cstdio>
#include <string>
#include <vector>

#include "gen/XmlFloor.h"

int main(int argc, char** argv) {
    const std::vector<std::string> files(argv + 1, argv + argc);
    std::printf("%zu\n", alarmdef_bench::parseAndVisit(files));
    return 0;
}
