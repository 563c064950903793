/*
 * Keeps one process-wide pointer to the installed hooks and forwards each call to it, or gives a
 * neutral answer while it is null. Each forwarder loads the pointer once into a local, so that its
 * null test and its call use the same object even if another thread swaps the pointer in between.
 */
#include "fmdb/base/StatementHooks.h"

#include <atomic>
#include <utility>

#include "fmdb/base/StatementWords.h"

namespace kORTfmdb {

namespace {
std::atomic<StatementHooks*> g_hooks{nullptr};
}  // namespace

StatementHooks* installStatementHooks(StatementHooks* hooks) noexcept {
    // The release half publishes the new hooks' contents to threads that load the pointer with
    // acquire.
    return g_hooks.exchange(hooks, std::memory_order_acq_rel);
}

bool changesSchema(const std::string& sql) {
    const std::string word = leadingWord(sql);
    return word == "alter" || word == "create" || word == "drop" || word == "dump";
}

namespace hooks {

PlannedFault enter(const char* operation) {
    StatementHooks* installed = g_hooks.load(std::memory_order_acquire);
    return installed != nullptr ? installed->enter(operation) : PlannedFault();
}

void record(JournalEntry entry) {
    if (StatementHooks* installed = g_hooks.load(std::memory_order_acquire)) {
        installed->record(std::move(entry));
    }
}

bool dryRun() {
    StatementHooks* installed = g_hooks.load(std::memory_order_acquire);
    return installed != nullptr && installed->dryRun();
}

void serverStatement(const char* sql) {
    if (StatementHooks* installed = g_hooks.load(std::memory_order_acquire)) {
        installed->serverStatement(sql);
    }
}

}  // namespace hooks

}  // namespace kORTfmdb
