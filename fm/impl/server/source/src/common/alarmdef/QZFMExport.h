// QZFM_EXPORT marks the classes and functions that the shared library exports; everything
// else in the library stays hidden.
#ifndef QZFM_ALARMDEF_QZFMEXPORT_H
#define QZFM_ALARMDEF_QZFMEXPORT_H

#if defined(_WIN32)
#if defined(QZFM_ALARMDEF_BUILDING)
#define QZFM_EXPORT __declspec(dllexport)
#else
#define QZFM_EXPORT __declspec(dllimport)
#endif
#else
#define QZFM_EXPORT __attribute__((visibility("default")))
#endif

#endif
