/*
 * Holds threads back at a source place by a count per place, all guarded by one registry mutex.
 * The constructor finds or makes the place, waits for room and counts itself in; the destructor
 * counts itself out and wakes one waiter of that place.
 */
#include "fmdb/api/CFMThreadLimitSingle.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace kORTfmdb {

struct CFMThreadLimitSingle::Place {
    int active = 0;
    std::condition_variable left;
};

namespace {

struct Registry {
    std::mutex mutex;  // guards every Place's count and the map
    std::map<std::string, std::unique_ptr<CFMThreadLimitSingle::Place>> places;
    int limit = CFMThreadLimitSingle::kDefaultLimit;
};

Registry& registry() {
    static Registry* r = new Registry();  // process lifetime: places are used until exit
    return *r;
}

std::string placeKey(const char* file, int line) {
    return std::string(file == nullptr ? "" : file) + ":" + std::to_string(line);
}

}  // namespace

CFMThreadLimitSingle::CFMThreadLimitSingle(const char* file, int line) {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    std::unique_ptr<Place>& slot = r.places[placeKey(file, line)];
    if (!slot) slot = std::make_unique<Place>();
    // The pointer stays valid because entries are never erased.
    m_place = slot.get();
    // Waiting releases the mutex, so others can leave meanwhile; the limit is read afresh at each
    // wake-up.
    m_place->left.wait(lock, [&] { return m_place->active < r.limit; });
    ++m_place->active;
}

CFMThreadLimitSingle::~CFMThreadLimitSingle() {
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        --m_place->active;
    }
    m_place->left.notify_one();
}

void CFMThreadLimitSingle::setLimit(int limit) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Lowering the limit sends nobody out: with 8 inside and a new limit of 3, newcomers wait
    // until 2 remain.
    r.limit = limit < 1 ? 1 : limit;
    for (auto& place : r.places) place.second->left.notify_all();  // a raised bound frees waiters
}

int CFMThreadLimitSingle::limit() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    return registry().limit;
}

int CFMThreadLimitSingle::active(const char* file, int line) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.places.find(placeKey(file, line));
    return it == r.places.end() ? 0 : it->second->active;
}

}  // namespace kORTfmdb
