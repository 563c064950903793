/*
 * Builds the text by which this process names itself as a lock holder.
 */
#include "fmdb/engine/SchemaLockMechanism.h"

#include <unistd.h>

namespace kORTfmdb {

namespace {

std::string hostName() {
    // Zero-filled, with the last byte withheld below, so a truncated name still ends in a null.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "unknown host";
    return name;
}

}  // namespace

std::string thisProcessAsHolder() {
    return "pid " + std::to_string(::getpid()) + " on " + hostName() + " (" +
           program_invocation_short_name + ")";
}

}  // namespace kORTfmdb
