// The live slot history as a JSON document: every field a process made live since its
// start-up with what it keeps (type, group, index, dbName), the field that held each extension
// slot, and the largest size each group had, with the content hash of the live set. A service
// writes it where an operator finds it; `alarmdef diff --live` reads it back, so that the
// comparison decides with what the running process remembers, not only with the files it runs.
//
//   {"format": "alarmdef-slot-history", "version": 1, "liveContentHash": "<16 hex digits>",
//    "groups": {"IntExt": [counts by layout position], "StrExt": [...]},
//    "fields": [{"field", "type", "group", "index", "dbName"}, ...],   by name
//    "slots": [{"type", "group", "index", "field"}, ...]}               by type, group, index
//
// Types by the names the definition files give them. Internal (not installed); plain
// functions, no state.
#ifndef QZFM_ALARMDEF_QZFMSLOTHISTORYDOCUMENT_H
#define QZFM_ALARMDEF_QZFMSLOTHISTORYDOCUMENT_H

#include <cstdint>
#include <string>

#include "QZFMSetCompatibility.h"

namespace qzfm {

// A content hash as the document writes it: 16 lower-case hexadecimal digits.
std::string hexHash(uint64_t hash);

std::string writeSlotHistory(const FieldHistory& history, uint64_t liveContentHash);

// Reads a document written by writeSlotHistory into `history` (cleared first) and its hash.
// False when the text is not such a document (not JSON, another format or version, a member
// missing, of the wrong kind or out of range): `error` then names what is wrong and where,
// and `history` is empty. std::bad_alloc passes.
bool readSlotHistory(const std::string& text, FieldHistory& history, uint64_t& liveContentHash,
                     std::string& error);

}  // namespace qzfm

#endif
