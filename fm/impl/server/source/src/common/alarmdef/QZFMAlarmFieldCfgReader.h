// QZFMAlarmFieldCfgReader: static readers that turn the content of one definition file, seen
// through the configuration adapter, into field records and lists: the field names and the
// attributes of each field, the extension layout, and the field list of a table definition.
//
// The readers keep no state and take no lock; the caller owns the adapter, the record and the
// lists, and serialises the use of the adapter. Results: 0 success, -1 failure.
// read_field_attr and read_extend_field_count report any exception, std::bad_alloc included, as
// -1; read_all_node and read_concrete_table let std::bad_alloc through. Nothing else throws.
#ifndef QZFM_ALARMDEF_QZFMALARMFIELDCFGREADER_H
#define QZFM_ALARMDEF_QZFMALARMFIELDCFGREADER_H

#include <string>
#include <vector>

#include "QZFMExport.h"

namespace kORTcommon {
class ConfigAdapter;
}
struct QZFMAlarmFieldProp;
namespace kORTfm {
class ExtDefaultSet;
}

// Strips space, tab, carriage return and line feed from both ends of `text`, in place.
// -1 when `text` was empty on entry, else 0.
QZFM_EXPORT long Trim(std::string& text);

class QZFM_EXPORT QZFMAlarmFieldCfgReader {
  public:
    // Appends the trimmed names of the child nodes of `path` to `names`.
    static long read_all_node(kORTcommon::ConfigAdapter* adapter, const std::string& path,
                              std::vector<std::string>& names);
    // Fills `prop` from the node `parentPath`/`fieldName` and adds the default value of an
    // extension field to `defaults` (a build publishes them once it has succeeded). The caller
    // owns `prop` and `defaults`.
    static long read_field_attr(kORTcommon::ConfigAdapter* adapter, const std::string& parentPath,
                                const std::string& fieldName, QZFMAlarmFieldProp*& prop,
                                kORTfm::ExtDefaultSet& defaults);
    // The same, registering the default value straight with the extension parameter holder
    // (also when a later attribute fails).
    static long read_field_attr(kORTcommon::ConfigAdapter* adapter, const std::string& parentPath,
                                const std::string& fieldName, QZFMAlarmFieldProp*& prop);
    // Reads the extension layout: the group counts and, appended, each group's parameter count.
    static long read_extend_field_count(kORTcommon::ConfigAdapter* adapter, long& intGroupCount,
                                        long& strGroupCount, std::vector<long>& intCounts,
                                        std::vector<long>& strCounts);
    // Appends the field names of the table definition `parentPath`/`tableName`.
    static long read_concrete_table(kORTcommon::ConfigAdapter* adapter,
                                    const std::string& parentPath, const std::string& tableName,
                                    std::vector<std::string>& fieldNames);
};

#endif
