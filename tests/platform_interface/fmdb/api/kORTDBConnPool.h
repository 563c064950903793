// The connection pool of the fault database; the library only hands it on.
#ifndef ALARMDEF_PLATFORM_INTERFACE_FMDB_KORTDBCONNPOOL_H
#define ALARMDEF_PLATFORM_INTERFACE_FMDB_KORTDBCONNPOOL_H

class kORTDBConnPool;

#endif
