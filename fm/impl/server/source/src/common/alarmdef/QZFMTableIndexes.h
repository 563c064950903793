// The indexes a created alarm table gets: which column of a field gets an index of which kind
// (the log and list ids index the built-in tables in fixed ways, whatever their flags say),
// the names of the indexes, and the index on the FDN id column that every created table asks
// for. Internal (not installed); IndexNamer is one table's, the rest keeps no state.
#ifndef QZFM_ALARMDEF_QZFMTABLEINDEXES_H
#define QZFM_ALARMDEF_QZFMTABLEINDEXES_H

#include <string>

#include "QZFMAlarmFieldDBInterface.h"

struct QZFMAlarmFieldProp;

namespace qzfm {

using IndexList = QZFMAlarmFieldDBInterface::IndexList;

// Every created table asks for an index on this column, whether it has it or not.
inline constexpr char kFdnIdColumn[] = "FDNId";

// Adds the index of the field `fieldName` (column `columnName`) of `tableName`, if it has one,
// to `unique` or `plain`.
void chooseIndex(const QZFMAlarmFieldProp& prop, const std::string& columnName,
                 const std::string& fieldName, const std::string& tableName, IndexList& unique,
                 IndexList& plain);

// The names of one table's index requests, numbered from 0 in request order: "I_<table>_<n>",
// or with `generated` "ALMI_<n>_<time>", skipping each number whose name the schema has
// already.
// next() may throw the SAException of the existence check.
class IndexNamer {
  public:
    IndexNamer(const std::string& tableName, bool generated)
        : m_tableName(tableName), m_generated(generated) {}
    std::string next();

  private:
    const std::string& m_tableName;
    const bool m_generated;
    long m_counter = 0;
};

// The name of the FDN id index after `requested` index requests: numbered by the requests
// before it, skipped generated numbers not counted.
std::string fdnIndexName(const std::string& tableName, size_t requested);

}  // namespace qzfm

#endif
