// The result codes of the fault database, named once for the stand-in's own sources (not
// installed): 33000 success, 33002 failure. A planned failure answers 33002 unless its plan names
// another code.
#ifndef KORT_PLATFORM_FMDB_FMDBRESULT_H
#define KORT_PLATFORM_FMDB_FMDBRESULT_H

namespace kORTfmdb {
namespace result {

constexpr int kSuccess = 33000;
constexpr int kFailure = 33002;

}  // namespace result
}  // namespace kORTfmdb

#endif
