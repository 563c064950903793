#include "fmdb/base/StatementHooks.h"

#include <atomic>
#include <cctype>
#include <utility>

namespace kORTfmdb {

namespace {
std::atomic<StatementHooks*> g_hooks{nullptr};
}  // namespace

StatementHooks* installStatementHooks(StatementHooks* hooks) noexcept {
    return g_hooks.exchange(hooks, std::memory_order_acq_rel);
}

bool changesSchema(const std::string& sql) {
    size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[i])));
        ++i;
    }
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
