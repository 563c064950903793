// A schema-lock holder on PostgreSQL that stalls past its lease (it never renews), for the
// tests of the lease's fencing: once another holder has taken the lease over, the stalled
// holder's schema change is refused and leaves nothing; while no one has, its change is made
// and renews the lease, so that no one can take it right after. Leases of 1 s while it runs.
#ifndef ALARMDEF_TESTS_SUPPORT_STALLEDLEASEHOLDER_H
#define ALARMDEF_TESTS_SUPPORT_STALLEDLEASEHOLDER_H

#include <string>

namespace alarmdef_test {

// On the fault database `uri` (set as the configured one): checks both with gtest
// expectations, on a table of its own that it drops afterwards.
void expectAStalledHolderChangesOnlyWhileTheLeaseIsItsOwn(const std::string& uri);

}  // namespace alarmdef_test

#endif
