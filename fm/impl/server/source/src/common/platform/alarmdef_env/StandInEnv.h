// The platform interface of the alarm-definition library (QZFMPlatformEnv) as the stand-ins
// offer it: the configuration adapter's views of its parsed file, positions in a file and why
// one was refused, a thread's traces kept back, both record layouts published at once, and
// the fault database's name limit, cross-process schema lock, catalogue scope and index lookup.
// The tool, the tests, the benchmarks and the example service install it before the library's
// start-up; a service on the real platform installs its platform's own, or none.
//
// One process-wide object, never destroyed; its functions are thread-safe.
#ifndef KORT_PLATFORM_ALARMDEF_ENV_STANDINENV_H
#define KORT_PLATFORM_ALARMDEF_ENV_STANDINENV_H

class QZFMPlatformEnv;

namespace kORTglue {

// The stand-ins' interface object.
QZFMPlatformEnv& standInEnv();
// Installs it (QZFMPlatformEnv::install); the same rules as there.
void installStandInEnv();

}  // namespace kORTglue

#endif
