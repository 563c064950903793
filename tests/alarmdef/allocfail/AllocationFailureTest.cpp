// Allocation-failure injection: every global operator new of this test binary can be made to
// fail at the n-th call. For the manager build on the example definitions and for a field-log
// build, each n from 1 to the number of allocations the operation makes is tried in turn; each
// run must end cleanly (a null result or std::bad_alloc passed to the caller), leave the installed
// manager, the extension defaults and the additional-text limit untouched, hold no lock (the
// next build succeeds) and leak nothing (the ASan build's LeakSanitizer checks that at exit).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "support/AlarmDefTest.h"

namespace {

// Counts down to the allocation that fails; -1 means no failure planned. Counting is on
// while `g_counting` is set.
std::atomic<long> g_failAt(-1);
std::atomic<long> g_allocations(0);
std::atomic<bool> g_counting(false);

void* allocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        long n = g_allocations.fetch_add(1, std::memory_order_relaxed) + 1;
        if (n == g_failAt.load(std::memory_order_relaxed)) throw std::bad_alloc();
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// Arms the counter for one scope.
class AllocationPlan {
  public:
    explicit AllocationPlan(long failAt) {
        g_allocations = 0;
        g_failAt = failAt;
        g_counting = true;
    }
    ~AllocationPlan() {
        g_counting = false;
        g_failAt = -1;
    }
    long allocations() const { return g_allocations.load(); }
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

const std::string kExampleRoot = std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root";

class AllocationFailureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        alarmdef_test::resetProcessState();
        ::setenv("KORT_ROOT", kExampleRoot.c_str(), 1);
    }
    void TearDown() override {
        alarmdef_test::resetProcessState();
        ::unsetenv("KORT_ROOT");
    }
};

// Builds a manager; the result (possibly null) is owned by the caller.
std::unique_ptr<QZFMAlarmFieldPropManager> buildManager() {
    QZFMAlarmFieldPropManagerFactory factory;
    return std::unique_ptr<QZFMAlarmFieldPropManager>(factory.getQZFMAlarmFieldPropManager());
}

TEST_F(AllocationFailureTest, ManagerBuildFailsCleanlyAtEveryAllocation) {
    long total = 0;
    {
        AllocationPlan count(-1);
        ASSERT_NE(buildManager(), nullptr);
        total = count.allocations();
    }
    ASSERT_GT(total, 0);
    RecordProperty("allocations", static_cast<int>(total));

    // A sentinel manager installed without ownership must survive every failed build, and so
    // must one sentinel default and limit: a failed build publishes nothing.
    QZFMAlarmFieldPropManager sentinel;
    QZFMAlarmFieldPropManager::instance(&sentinel, false);
    const std::map<kORTfm::ExtParaIndex, int32_t> sentinelDefaults = {
        {kORTfm::ExtParaIndex(50, 0), 1}};
    const long sentinelLimit = 123;

    long failures = 0;
    for (long n = 1; n <= total; ++n) {
        // Alternate between a closed and an open main file, so that both paths of the
        // configuration handle meet the failure.
        if (n % 2 == 0) QZFMAlarmFieldPropManagerFactory::CleanCfg();
        kORTfm::CExtParaHolder::destroy();
        kORTfm::ExtParaIndex sentinelSlot(50, 0);
        kORTfm::CExtParaHolder::instance()->insertIntExtValue(sentinelSlot, 1);
        QZFMAlarmFieldPropManager::setAlmAppendInfoLimit(sentinelLimit);
        std::unique_ptr<QZFMAlarmFieldPropManager> built;
        bool threw = false;
        {
            AllocationPlan plan(n);
            try {
                built = buildManager();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        ASSERT_EQ(QZFMAlarmFieldPropManager::instance(), &sentinel) << "allocation " << n;
        if (!threw && built != nullptr) continue;
        ++failures;
        std::map<kORTfm::ExtParaIndex, int32_t> intDefaults;
        std::map<kORTfm::ExtParaIndex, std::string> strDefaults;
        kORTfm::CExtParaHolder::instance()->getDefaults(intDefaults, strDefaults);
        ASSERT_TRUE(intDefaults == sentinelDefaults) << "allocation " << n;
        ASSERT_TRUE(strDefaults.empty()) << "allocation " << n;
        ASSERT_EQ(sentinelLimit, QZFMAlarmFieldPropManager::getAlmAppendInfoLimit())
            << "allocation " << n;
    }
    EXPECT_GT(failures, 0);

    // No lock is left held and nothing is left half-open: a plain build still works.
    std::unique_ptr<QZFMAlarmFieldPropManager> again = buildManager();
    ASSERT_NE(again, nullptr);
    EXPECT_GT(again->getPropCount(), 0);
    QZFMAlarmFieldPropManager::instance(nullptr, false);
}

TEST_F(AllocationFailureTest, FieldLogBuildFailsCleanlyAtEveryAllocation) {
    ASSERT_EQ(QZFMAlarmDefineModule::initialize(), 33000);
    QZFMAlarmFieldPropManager* installed = QZFMAlarmFieldPropManager::instance();
    QZFMAlarmFieldPropManagerFactory factory;

    long total = 0;
    size_t expectedFields = 0;
    {
        AllocationPlan count(-1);
        std::unique_ptr<QZFMAlarmFieldLog> log(
            factory.getConcreteAlarmFieldLog("tbl_alm_log", false, false));
        ASSERT_NE(log, nullptr);
        expectedFields = log->m_fieldNames.size();
        total = count.allocations();
    }
    ASSERT_GT(total, 0);
    RecordProperty("allocations", static_cast<int>(total));

    for (long n = 1; n <= total; ++n) {
        std::unique_ptr<QZFMAlarmFieldLog> log;
        {
            AllocationPlan plan(n);
            try {
                log.reset(factory.getConcreteAlarmFieldLog("tbl_alm_log", false, false));
            } catch (const std::bad_alloc&) {
            }
        }
        // A log that came back despite the failure must still be complete.
        if (log != nullptr) {
            EXPECT_EQ(log->m_fieldNames.size(), expectedFields) << n;
        }
        ASSERT_EQ(QZFMAlarmFieldPropManager::instance(), installed) << "allocation " << n;
    }

    std::unique_ptr<QZFMAlarmFieldLog> again(
        factory.getConcreteAlarmFieldLog("tbl_alm_log", false, false));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_fieldNames.size(), expectedFields);
}

}  // namespace
