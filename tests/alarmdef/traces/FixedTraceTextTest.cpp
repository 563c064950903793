// The library's fixed trace texts (QZFMTrace.h) stay as they are: every text marked fixed in
// the library's sources, read from the sources themselves, equals the list in
// tests/data/fixed-trace-texts.txt. A text reworded, a blank lost or a mark dropped fails here,
// naming the text; changing the list is then a visible decision of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kLibraryDir = ALARMDEF_SOURCE_DIR "/fm/impl/server/source/src/common/alarmdef";
const char* const kExpectedList = ALARMDEF_TEST_DATA_DIR "/fixed-trace-texts.txt";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The adjacent string literals from `at` on (blanks and line breaks between them), joined as
// written in the source (escapes kept); false when no literal starts there.
bool readLiteralRun(const std::string& source, size_t at, std::string* text) {
    bool found = false;
    size_t i = at;
    for (;;) {
        while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
        if (i >= source.size() || source[i] != '"') return found;
        for (++i; i < source.size() && source[i] != '"'; ++i) {
            if (source[i] == '\\') *text += source[i++];
            *text += source[i];
        }
        ++i;
        found = true;
    }
}

// True when `at` lies in a // comment of its line.
bool inLineComment(const std::string& source, size_t at) {
    const size_t lineStart = source.rfind('\n', at);
    const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
    return source.find("//", from) < at;
}

// "<kind> <text>" for every marked text of `source`.
void collectMarkedTexts(const std::string& source, std::vector<std::string>* texts) {
    struct Marker {
        const char* call;
        const char* kind;
        bool afterFirstArgument;  // the level comes first
    };
    const Marker markers[] = {{"QZFM_TRACE_FIXED(", "trace", true},
                              {"QZFM_FIXED_TEXT(", "piece", false},
                              {"QZFM_FUNC_TRACE(", "function", false}};
    for (const Marker& marker : markers) {
        for (size_t at = source.find(marker.call); at != std::string::npos;
             at = source.find(marker.call, at + 1)) {
            if (inLineComment(source, at)) continue;
            size_t start = at + std::string(marker.call).size();
            if (marker.afterFirstArgument) start = source.find(',', start) + 1;
            std::string text;
            // The definitions of the markers have no literal there.
            if (readLiteralRun(source, start, &text)) texts->push_back(marker.kind + (" " + text));
        }
    }
}

std::vector<std::string> markedTextsOfTheLibrary() {
    std::vector<std::string> texts;
    for (const auto& entry : std::filesystem::directory_iterator(kLibraryDir)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".cpp" || extension == ".h") {
            collectMarkedTexts(readFile(entry.path().string()), &texts);
        }
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> expectedTexts() {
    std::vector<std::string> texts;
    std::istringstream lines(readFile(kExpectedList));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != '#') texts.push_back(line);
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> missingFrom(const std::vector<std::string>& texts,
                                     const std::vector<std::string>& from) {
    std::vector<std::string> missing;
    std::set_difference(from.begin(), from.end(), texts.begin(), texts.end(),
                        std::back_inserter(missing));
    return missing;
}

std::string listed(const std::vector<std::string>& texts) {
    std::string list;
    for (const std::string& text : texts) list += "\n  " + text;
    return list;
}

TEST(FixedTraceTextTest, EveryMarkedTextIsTheListedOne) {
    const std::vector<std::string> marked = markedTextsOfTheLibrary();
    const std::vector<std::string> expected = expectedTexts();
    ASSERT_FALSE(expected.empty()) << kExpectedList;
    EXPECT_EQ(expected.size(), marked.size());
    EXPECT_TRUE(missingFrom(marked, expected).empty())
        << "listed but not marked in the sources (changed, or the mark dropped):"
        << listed(missingFrom(marked, expected));
    EXPECT_TRUE(missingFrom(expected, marked).empty())
        << "marked in the sources but not listed:" << listed(missingFrom(expected, marked));
}

// The reading itself: a format split over lines and a piece are found, escapes and blanks
// kept; a marker in a comment and the markers' own definitions are no texts.
TEST(FixedTraceTextTest, ReadsWhatTheSourcesWrite) {
    const std::string source =
        "// QZFM_FIXED_TEXT(\"in a comment\")\n"
        "#define QZFM_FIXED_TEXT(literal) (\"\" literal)\n"
        "QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,\n"
        "                 \"a %s, \"\n"
        "                 \"b\\t  c \", x);\n"
        "f(QZFM_FIXED_TEXT(\"IntExt\"));\n"
        "QZFM_FUNC_TRACE(\"Class::operation\");\n";
    std::vector<std::string> texts;
    collectMarkedTexts(source, &texts);
    EXPECT_EQ((std::vector<std::string>{"trace a %s, b\\t  c ", "piece IntExt",
                                        "function Class::operation"}),
              texts);
}

}  // namespace
