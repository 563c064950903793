// QZFM_EXPORT marks the classes and functions that the shared library exports; everything
// else in the library stays hidden. QZFM_HIDDEN keeps a member of an exported class out of the
// library's interface (the library's own steps, in its internal types).
#ifndef QZFM_ALARMDEF_QZFMEXPORT_H
#define QZFM_ALARMDEF_QZFMEXPORT_H

#if defined(_WIN32)
#if defined(QZFM_ALARMDEF_BUILDING)
#define QZFM_EXPORT __declspec(dllexport)
#else
#define QZFM_EXPORT __declspec(dllimport)
#endif
#define QZFM_HIDDEN
#else
#define QZFM_EXPORT __attribute__((visibility("default")))
#define QZFM_HIDDEN __attribute__((visibility("hidden")))
#endif

#endif
