/*
 * Forwards the alarm-definition library's requests to the configuration adapter, the alarm record
 * metadata and the fault database, converting between the library's types and theirs. Effects that
 * last for a while are handed out as Scope pointers that own the real guard, so they end when the
 * caller drops the pointer. Layouts go through in two steps: prepareLayouts builds both behind an
 * untyped pointer, and publishLayouts casts it back and hands both over in one call. The object
 * has no data members, so what persists between calls lives in the services it forwards to, apart
 * from one per-thread buffer.
 */
#include "alarmdef_env/StandInEnv.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "QZFMPlatformEnv.h"
#include "almrecord/AlmRecord.h"
#include "almrecord/QZFMSeqSeqMetadata.h"
#include "config/ConfigAdapter.h"
#include "config/ToolInterface.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/api/SchemaLock.h"
#include "fmdb/engine/DatabaseEngine.h"
#include "fmdb/harness/StatementJournal.h"
#include "trace/TraceCapture.h"

namespace kORTglue {

namespace {

// Above every trace level: a diverted thread's messages are dropped.
const int kNoTraceLevel = 1000;

// Lets a guard of any type travel as a plain Scope. The guard is built in place from the forwarded
// arguments, so it need not be copyable or movable, and it is released together with the scope.
template <typename Held>
class HeldScope : public QZFMPlatformEnv::Scope {
  public:
    template <typename... Args>
    explicit HeldScope(Args&&... args) : m_held(std::forward<Args>(args)...) {}

  private:
    Held m_held;
};

// One publication: the two layouts the records made with it hold.
struct LayoutPair {
    std::shared_ptr<const kORTfm::ExtLayout> ints;
    std::shared_ptr<const kORTfm::ExtLayout> strs;
};

// The record class's kept layout of that content: a publication held for the records made with
// it costs no copy of its layouts.
std::shared_ptr<const kORTfm::ExtLayout> toExtLayout(const QZFMPlatformEnv::RecordLayout& from) {
    auto layout = std::make_shared<kORTfm::ExtLayout>();
    layout->paramCounts = from.paramCounts;
    layout->maxLengths = from.maxLengths;
    return kORTfm::QZFMSeqSeqMetadataBase::keep(std::move(layout));
}

// The byte offset a spot stands at in its file's text, or -1.
long offsetOf(kORTcommon::ConfigAdapter& adapter, const QZFMPlatformEnv::Spot& spot) {
    // The lookup goes from exact to coarse: a parameter name or index wins over a child index,
    // then the node itself is tried, then the top element. A misspelt parameter, for instance,
    // still yields the position of its node.
    long at = -1;
    if (!spot.nodePath.empty()) {
        if (!spot.param.empty() || spot.paramIndex >= 0)
            at = adapter.getOffset(spot.nodePath, spot.param, spot.paramIndex);
        else if (spot.childIndex >= 0)
            at = adapter.getChildOffset(spot.nodePath, spot.childIndex);
        if (at < 0) at = adapter.getOffset(spot.nodePath, "");
    }
    // A place that cannot be found stands at the top element.
    if (at < 0) at = adapter.getOffset("AlarmFieldDef", "");
    // The result is never negative, which locate relies on when it casts the offset to size_t.
    return at < 0 ? 0 : at;
}

class StandInEnv : public QZFMPlatformEnv {
  public:
    bool offersViews() const override { return true; }

    int childNodeViews(kORTcommon::ConfigAdapter& adapter, const std::string& path,
                       std::vector<NodeView>& children) override {
        // The buffer keeps its capacity from call to call, and being per thread it needs no lock.
        // When the adapter fails, `children` is left as the caller passed it.
        thread_local std::vector<kORTcommon::NODEVIEW> nodes;
        if (adapter.getChildNodeViews(path, nodes) != 0) return -1;
        children.clear();
        children.reserve(nodes.size());
        for (const kORTcommon::NODEVIEW& node : nodes) children.push_back({node.name, node.node});
        return 0;
    }

    int paramViews(kORTcommon::ConfigAdapter& adapter, const std::string& path,
                   std::vector<ParamView>& params) override {
        return adapter.getAllSysParamViews(path, params);
    }

    int paramViews(kORTcommon::ConfigAdapter& adapter, const NodeView& node,
                   std::vector<ParamView>& params) override {
        return adapter.getAllSysParamViews(kORTcommon::NODEVIEW{node.name, node.node}, params);
    }

    void locate(kORTcommon::ConfigAdapter& adapter, const std::string& filePath,
                std::vector<Spot>& spots) override {
        if (spots.empty() || kORTcommon::parsedDocument(adapter) == nullptr) return;
        // Offsets are stored before the text is read, so if reading fails the spots still have
        // their offsets, while line and column keep the caller's values.
        for (Spot& spot : spots) spot.offset = offsetOf(adapter, spot);
        // Lines and columns from the file's text, asked in ascending offsets: one walk.
        std::string text;
        if (!kORTcommon::readDefinitionText(filePath, &text)) return;
        kORTcommon::TextPositions positions(std::move(text));
        // Pointers are sorted instead of the spots, so the caller's order survives. Offsets 40,
        // 10, 25 are asked as 10, 25, 40, and each answer lands in its own spot.
        std::vector<Spot*> ordered;
        ordered.reserve(spots.size());
        for (Spot& spot : spots) ordered.push_back(&spot);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const Spot* a, const Spot* b) { return a->offset < b->offset; });
        for (Spot* spot : ordered) {
            const kORTcommon::TextPositions::Position at =
                positions.at(static_cast<size_t>(spot->offset));
            spot->line = at.line;
            spot->column = at.column;
            spot->byteColumn = at.byteColumn;
        }
    }

    bool loadProblem(const kORTcommon::ConfigAdapter& adapter, LoadProblem& problem) override {
        // Copies whatever the adapter has recorded and returns true in every case, so the return
        // value does not tell whether a load failed.
        const kORTcommon::LoadFailure& failure = kORTcommon::loadFailure(adapter);
        problem.reason = failure.reason;
        problem.malformed = failure.malformed;
        problem.line = failure.line;
        problem.column = failure.column;
        return true;
    }

    std::unique_ptr<Scope> quietThread() override {
        return std::make_unique<HeldScope<kORTcommon::ThreadTraceDiversion>>(kNoTraceLevel);
    }

    std::shared_ptr<const void> prepareLayouts(const RecordLayout& ints,
                                               const RecordLayout& strs) override {
        // Nothing is published yet: if building either layout throws, new records go on using the
        // pair published before.
        auto pair = std::make_shared<LayoutPair>();
        pair->ints = toExtLayout(ints);
        pair->strs = toExtLayout(strs);
        return pair;
    }

    void publishLayouts(const std::shared_ptr<const void>& publication) override {
        // The untyped pointer carries no check, so it must come from prepareLayouts; null is
        // ignored. The pair's address is passed along as the tag of this publication.
        const auto* pair = static_cast<const LayoutPair*>(publication.get());
        if (pair == nullptr) return;
        kORTfm::QZFMSeqSeqMetadataBase::publishPair(kORTfm::AlmRecord_t::intExtMetadata, pair->ints,
                                                    kORTfm::AlmRecord_t::strExtMetadata, pair->strs,
                                                    pair);
    }

    const void* publicationOf(const kORTfm::AlmRecord_t& record) override {
        return record.layoutTag();
    }

    size_t longestName() override { return kORTfmdb::CDBMaintain::instance()->longestName(); }

    bool offersSchemaLock() const override { return true; }

    // A null result means the lock was not obtained and `error` says why. A dry run returns an
    // empty scope instead, so callers can treat it like a held lock.
    std::unique_ptr<Scope> lockSchema(const std::string& table, std::chrono::milliseconds wait,
                                      const std::function<void(const std::string&)>& onWait,
                                      std::string& error) override {
        // A dry run journals the changes instead of making them: there is nothing to guard.
        if (kORTfmdb::StatementJournal::instance().dryRun()) return std::make_unique<Scope>();
        kORTfmdb::SchemaLockWait bound;
        bound.limit = wait;
        if (onWait)
            bound.onWait = [onWait](const std::string&, const std::string& holder) {
                // The callback holds its own copy of onWait and passes on only the holder,
                // dropping the first argument. Without an onWait, the bound's callback stays
                // unset.
                onWait(holder);
            };
        // Only SAException becomes an error text; other exceptions, such as a failed allocation,
        // reach the caller.
        try {
            return std::make_unique<HeldScope<kORTfmdb::SchemaLock>>(
                kORTfmdb::CDBMaintain::instance()->databasePath(), table, bound);
        } catch (const SAException& e) {
            error = e.ErrText().c_str();
            return nullptr;
        }
    }

    void schemaWaitChanged(long long milliseconds) override {
        kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
        // A negative value removes the setting, whereas 0 is passed on as a wait of its own.
        if (milliseconds < 0) {
            maintain->clearSchemaWait();
            return;
        }
        // The database takes an int, so larger waits are capped: 3000000000 becomes 2147483647
        // instead of being narrowed to a wrong, possibly negative number.
        const long long most = std::numeric_limits<int>::max();
        maintain->setSchemaWaitMs(static_cast<int>(std::min(milliseconds, most)));
    }

    std::unique_ptr<Scope> catalogueScope() override {
        return std::make_unique<HeldScope<kORTfmdb::CatalogueScope>>();
    }

    int indexExists(const std::string& table, const std::string& index) override {
        // Answers only 1 or 0. IndexNamer::next takes another number as long as it gets 1, so a
        // wrong 1 for every name would keep it looping.
        return kORTfmdb::CFMDBTools::IsIndexExist(table.c_str(), index.c_str()) ? 1 : 0;
    }
};

}  // namespace

QZFMPlatformEnv& standInEnv() {
    // A local static is initialised once even when several threads make the first call together,
    // so they all get the same object.
    static auto* env = new StandInEnv();  // never destroyed: the library may use it to the end
    return *env;
}

void installStandInEnv() { QZFMPlatformEnv::install(&standInEnv()); }

}  // namespace kORTglue
