/*
 * Holds the process-wide pointer to the installed platform object and defines the answers a
 * subclass inherits for whatever it does not override. install() swaps the pointer and installed()
 * reads it, neither taking ownership. The inherited answers keep no state, and of their output
 * arguments only lockSchema's error is written.
 */
#include "QZFMPlatformEnv.h"

#include <atomic>

namespace {

// Read on every use; an atomic so that a reader never sees a torn pointer.
std::atomic<QZFMPlatformEnv*> g_installed{nullptr};

// Non-zero, so the view functions report a failed read, and distinct from the 0 and 1 that
// indexExists gives for a real answer.
const int kNotOffered = -1;

}  // namespace

QZFMPlatformEnv::~QZFMPlatformEnv() = default;
QZFMPlatformEnv::Scope::~Scope() = default;

// The exchange hands back the previous pointer in the same atomic step, so a caller can restore it
// later; its release half pairs with the acquire load in installed(), making the object's
// construction visible to readers.
QZFMPlatformEnv* QZFMPlatformEnv::install(QZFMPlatformEnv* env) {
    return g_installed.exchange(env, std::memory_order_acq_rel);
}

QZFMPlatformEnv* QZFMPlatformEnv::installed() {
    return g_installed.load(std::memory_order_acquire);
}

bool QZFMPlatformEnv::offersViews() const { return false; }

int QZFMPlatformEnv::childNodeViews(kORTcommon::ConfigAdapter&, const std::string&,
                                    std::vector<NodeView>&) {
    return kNotOffered;
}

int QZFMPlatformEnv::paramViews(kORTcommon::ConfigAdapter&, const std::string&,
                                std::vector<ParamView>&) {
    return kNotOffered;
}

int QZFMPlatformEnv::paramViews(kORTcommon::ConfigAdapter&, const NodeView&,
                                std::vector<ParamView>&) {
    return kNotOffered;
}

void QZFMPlatformEnv::locate(kORTcommon::ConfigAdapter&, const std::string&, std::vector<Spot>&) {}

bool QZFMPlatformEnv::loadProblem(const kORTcommon::ConfigAdapter&, LoadProblem&) { return false; }

std::unique_ptr<QZFMPlatformEnv::Scope> QZFMPlatformEnv::quietThread() { return nullptr; }

std::shared_ptr<const void> QZFMPlatformEnv::prepareLayouts(const RecordLayout&,
                                                            const RecordLayout&) {
    return nullptr;
}

void QZFMPlatformEnv::publishLayouts(const std::shared_ptr<const void>&) {}

const void* QZFMPlatformEnv::publicationOf(const kORTfm::AlmRecord_t&) { return nullptr; }

size_t QZFMPlatformEnv::longestName() { return 0; }

bool QZFMPlatformEnv::offersSchemaLock() const { return false; }

// Fails at once, without waiting or calling the callback.
std::unique_ptr<QZFMPlatformEnv::Scope> QZFMPlatformEnv::lockSchema(
    const std::string&, std::chrono::milliseconds, const std::function<void(const std::string&)>&,
    std::string& error) {
    error = "not offered";
    return nullptr;
}

void QZFMPlatformEnv::schemaWaitChanged(long long) {}

std::unique_ptr<QZFMPlatformEnv::Scope> QZFMPlatformEnv::catalogueScope() { return nullptr; }

int QZFMPlatformEnv::indexExists(const std::string&, const std::string&) { return kNotOffered; }
