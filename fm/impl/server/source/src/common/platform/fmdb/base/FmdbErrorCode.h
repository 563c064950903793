// The native codes of the SAExceptions the fault database raises itself or reports from an
// engine, the same on every engine: numbered as SQLite numbers its primary result codes, so that
// a failure (and its trace) reads alike whichever engine ran. The SQLite engine passes SQLite's
// extended codes, whose low byte is one of these; a product's refusal carries the product's own
// number instead (ORA-nnnnn, Msg nnn).
#ifndef KORT_PLATFORM_FMDB_FMDBERRORCODE_H
#define KORT_PLATFORM_FMDB_FMDBERRORCODE_H

namespace kORTfmdb {
namespace errorCode {

constexpr int kGeneral = 1;      // any other failure
constexpr int kBusy = 5;         // a lock wait timed out, or a deadlock was broken
constexpr int kReadOnly = 8;     // a change on a read-only connection
constexpr int kCantOpen = 14;    // the database cannot be reached or opened
constexpr int kConstraint = 19;  // a constraint, or a stored value, refuses the change
constexpr int kMisuse = 21;      // a call the object does not allow in its state
constexpr int kRange = 25;       // a parameter or result field number out of range

}  // namespace errorCode
}  // namespace kORTfmdb

#endif
