// DefinitionSetGenerator: writes a large, valid definition directory for the benchmarks.
//
// The set has one main definition file with `mainFields` fields of every type (the built-in
// fields first, then Integer, String, IntExt and StrExt fields in a fixed mix), an extension
// layout of two IntExt and two StrExt groups that exactly fits the main file's extension
// fields, and `moduleFiles` module extension files of `moduleFields` IntExt and StrExt fields
// each, file m in group 2 + m. The main file has the table definitions "tbl_alm_log" and
// "tbl_event_log" with the first `tableFields` main-file fields; each module file adds its
// first `moduleTableFields` fields to both. Every eighth field is written in element form
// (<f><type>Integer</type>...</f>), the rest with attributes, so both forms are read.
//
// The output is deterministic: the same shape always gives the same bytes.
#ifndef ALARMDEF_BENCH_GEN_DEFINITIONSETGENERATOR_H
#define ALARMDEF_BENCH_GEN_DEFINITIONSETGENERATOR_H

#include <string>
#include <vector>

namespace alarmdef_bench {

struct DefinitionSetShape {
    int mainFields = 50000;
    int moduleFiles = 8;
    int moduleFields = 2000;
    int tableFields = 400;
    int moduleTableFields = 0;
    // One extension field in `defaultEvery` carries a "defaultValue" (0: none).
    int defaultEvery = 16;
    // Another version of the same set: the first default of the main file differs by this
    // (0: the set itself). Any two versions are compatible with each other.
    int variant = 0;
};

// What was written, for the benchmarks that look fields up or compare layouts.
struct DefinitionSet {
    std::string root;                      // the KORT_ROOT to set
    std::string confDir;                   // root + "/common/alarm/conf"
    std::vector<std::string> files;        // full paths, main file first
    std::vector<std::string> fieldNames;   // every field, main file first, in file order
    std::vector<std::string> dbNames;      // the column name of each field, same order
    std::vector<std::string> tableFields;  // the field names of "tbl_alm_log", in order
    long totalBytes = 0;                   // size of all files together
};

// Writes the set under `root` (created if missing; existing files are replaced). Returns false
// with `error` set when a directory or file cannot be written.
bool writeDefinitionSet(const std::string& root, const DefinitionSetShape& shape,
                        DefinitionSet* out, std::string* error);

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempRoot {
  public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& path() const { return m_path; }  // empty if it could not be made

  private:
    std::string m_path;
};

}  // namespace alarmdef_bench

#endif
