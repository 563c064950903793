// JsonWriter: writes one JSON document to a file as it is made, value by value, laid out as
// nlohmann::json's dump(2) lays it out (two spaces of indentation, "key": value), so that a
// report of any size is written without first building it whole in memory. Texts are UTF-8;
// a broken sequence is written as U+FFFD, as dump's replace handler writes it, so that the
// output always parses.
//
//   JsonWriter out(stdout);
//   out.beginObject();
//   out.key("result"); out.number(0);
//   out.key("names"); out.beginArray(); out.text("a"); out.end();
//   out.end();
//   out.finish();  // the closing line break, and everything written out
//
// The caller keeps the nesting right (a key before each value of an object); the writer owns
// only its buffer. Not for use by two threads at once.
#ifndef ALARMDEF_TOOL_LINT_JSONWRITER_H
#define ALARMDEF_TOOL_LINT_JSONWRITER_H

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace alarmdef_lint {

class JsonWriter {
  public:
    explicit JsonWriter(std::FILE* out);
    ~JsonWriter() { flush(); }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject() { open('{'); }
    void beginArray() { open('['); }
    // Closes the innermost object or array.
    void end();
    void key(std::string_view name);
    void text(std::string_view value);
    // The parts written as one text (as their concatenation is), without a string made of them.
    void text(std::initializer_list<std::string_view> parts);
    void number(long long value);
    void boolean(bool value);

    // Writes `count` values into the innermost array, formatted in blocks on a few threads
    // (lint/BlockWriter.h): write(part, begin, end) writes the values [begin, end) with `part`,
    // a writer of that place of the document. `write` is called on several threads at once.
    typedef std::function<void(JsonWriter& part, size_t begin, size_t end)> ElementWriter;
    void elements(size_t count, const ElementWriter& write);

    // Ends the document with a line break and writes out what is buffered.
    void finish();

    // `value` as a JSON string literal (quoted, escaped as above), appended to `out`.
    static void appendQuoted(std::string_view value, std::string& out);

  private:
    struct Level;
    // A writer of part of a document, into its buffer only: values placed as in the innermost
    // of `levels`, the first of them that container's first when `first`.
    JsonWriter(const std::vector<Level>& levels, bool first);

    void open(char bracket);
    // Before a value: the separator and indentation its place needs.
    void place();
    // A line break and the indentation of the innermost level.
    void newLine();
    void flush();

    std::FILE* m_out;  // null for a writer of part of a document
    std::string m_buffer;
    std::string m_scratch;  // the joined parts of a text, its storage kept
    // Per open container: whether it holds a member yet, and its closing bracket.
    struct Level {
        char close;
        bool empty;
    };
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};

}  // namespace alarmdef_lint

#endif
