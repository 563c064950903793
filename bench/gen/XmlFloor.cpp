/*
 * Loads each listed file into its own pugixml tree, then walks that tree recursively, summing
 * string lengths so that every name and value is read.
 */
#include "gen/XmlFloor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pugixml.hpp>

namespace alarmdef_bench {

namespace {

// Same options as the configuration adapter, so the floor parses exactly what it parses.
const unsigned int kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

size_t visit(const pugi::xml_node& node) {
    // pugixml returns an empty string, not null, for a missing name or value, so strlen is valid
    // on every node kind. `<a b="c">hi</a>` counts 1 + 2 + 2 = 5.
    size_t bytes = std::strlen(node.name()) + std::strlen(node.value());
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        bytes += std::strlen(a.name()) + std::strlen(a.value());
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        bytes += visit(child);
    return bytes;
}

}  // namespace

size_t parseAndVisit(const std::vector<std::string>& files,
                     std::vector<std::unique_ptr<pugi::xml_document>>* keep) {
    size_t bytes = 0;
    for (const std::string& file : files) {
        std::unique_ptr<pugi::xml_document> doc(new pugi::xml_document());
        if (!doc->load_file(file.c_str(), kParseOptions, pugi::encoding_utf8)) {
            std::fprintf(stderr, "bench: cannot parse %s\n", file.c_str());
            std::abort();
        }
        bytes += visit(*doc);
        // Comes after the visit because the move empties doc. Without keep, each tree is freed
        // before the next file loads.
        if (keep != nullptr) keep->push_back(std::move(doc));
    }
    return bytes;
}

}  // namespace alarmdef_bench
