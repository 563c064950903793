/*
 * Runs the build of a definition set over one directory, gathers its findings instead of stopping
 * at the first, and gives each a place. run() numbers the files, parses the main file on a second
 * thread while the modules are merged, then builds from the main file on top of that merge.
 * resolve() asks the platform where findings stand, sorts them and renumbers their causes. The
 * verdict is taken from the resolved findings, so the accessors have results only after run(). A
 * file's number indexes both its name and its adapter.
 */
#include "QZFMDefinitionCheck.h"

#include <algorithm>
#include <map>
#include <thread>
#include <utility>

#include "ExtDefaultSet.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMCheckFindings.h"
#include "QZFMDefinitionFiles.h"
#include "QZFMDefinitionSet.h"
#include "QZFMManagerBuild.h"
#include "QZFMPlatformEnv.h"
#include "QZFMRecordLayouts.h"
#include "config/ConfigAdapter.h"
#include "os/KortOS.h"

namespace {

// While the check runs, its threads' messages are kept from the trace output when the
// platform can do that: the findings say what the traces would.
std::unique_ptr<QZFMPlatformEnv::Scope> quietThread() {
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    return env == nullptr ? nullptr : env->quietThread();
}

}  // namespace

// names and adapters run in parallel: entry i of both is file i, the number that findings,
// listeners and adapter() use. With a main file it is file 0 and the modules start at 1; without
// one the modules start at 0.
struct QZFMDefinitionCheck::State {
    std::string dir;
    bool ran = false;
    bool mainPresent = false;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<kORTcommon::ConfigAdapter>> adapters;
    std::vector<SkippedFile> skipped;
    std::vector<QZFMDefinitionFinding> findings;
    QZFMDefinitionSummary summary;
    // What the build made (the module merge, the defaults it read, the manager), given back
    // when the check goes rather than before run() returns: freeing tens of thousands of
    // records, names and defaults is on no caller's way then (one that reports the findings
    // and exits need not wait for it).
    struct Build {
        AlarmFieldPropGroupMsgMap groups;
        qzfm::ModuleFields props;
        // Built from groups and props, so both must stay declared above it: members are
        // initialised in declaration order.
        qzfm::ModuleMerge merge{groups, props};
        kORTfm::ExtDefaultSet defaults;
        QZFMAlarmFieldPropManager manager;
    };
    std::unique_ptr<Build> build;

    std::string pathOf(size_t file) const { return dir + qzfm::kPathSeparator + names[file]; }
    // Adds to both lists at once, which keeps them the same length. The adapters sit behind
    // pointers, so a growing vector does not move one that is already in use.
    void addFile(const std::string& name) {
        names.push_back(name);
        adapters.emplace_back(new kORTcommon::ConfigAdapter());
    }
    void resolve(qzfm::Findings& found);
};

namespace {

// The module files of a check: each opened with an adapter of its own, which the check keeps.
class CheckModules : public qzfm::ModuleSource {
  public:
    CheckModules(const std::vector<std::string>& paths, size_t firstFile,
                 std::vector<std::unique_ptr<kORTcommon::ConfigAdapter>>& adapters)
        : m_paths(paths), m_firstFile(firstFile), m_adapters(adapters) {}
    size_t count() const override { return m_paths.size(); }
    const std::string& path(size_t i) const override { return m_paths[i]; }
    size_t fileNumber(size_t i) const override { return m_firstFile + i; }
    // Module i is file m_firstFile + i: with a main file present m_firstFile is 1, and module 2
    // gets adapter 3.
    kORTcommon::ConfigAdapter& adapterFor(size_t i) override {
        return *m_adapters[m_firstFile + i];
    }

  private:
    std::vector<std::string> m_paths;
    size_t m_firstFile;
    std::vector<std::unique_ptr<kORTcommon::ConfigAdapter>>& m_adapters;
};

bool isError(const QZFMDefinitionFinding& finding) {
    return finding.severity == QZFMDefinitionFinding::SEVERITY_ERROR;
}

// What the start-up publishes of `manager` (QZFMLiveDefinitions::initialize and the factory),
// read the way it reads it.
QZFMDefinitionSummary summarise(const QZFMAlarmFieldPropManager& manager,
                                const qzfm::AppendInfoLimit& appendInfo,
                                std::vector<std::string> moduleFiles) {
    QZFMDefinitionSummary summary;
    summary.fields = manager.getPropCount();
    QZFMAlarmFieldPropManager::PropMap moduleFields;
    manager.popMsgPropMap(moduleFields);
    summary.moduleFields = static_cast<long>(moduleFields.size());
    summary.moduleFiles = std::move(moduleFiles);
    kORTfm::LayoutDefaults layouts;
    qzfm::recordLayouts(manager, layouts);
    summary.intExtCounts = layouts.intLayout->paramCounts;
    summary.strExtCounts = layouts.strLayout->paramCounts;
    summary.strExtMaxLengths = layouts.strLayout->maxLengths;
    summary.locationLimit = manager.getAlmLocInfoLimit();
    // The start-up sets the process-wide limit only when the main file defines the field.
    summary.additionalTextLimit =
        appendInfo.defined ? appendInfo.length : QZFMAlarmFieldPropManager::getAlmAppendInfoLimit();
    return summary;
}

}  // namespace

QZFMDefinitionCheck::QZFMDefinitionCheck(std::string definitionDir) : m_state(new State()) {
    m_state->dir = std::move(definitionDir);
}

// Defaulted here rather than in the header because unique_ptr needs the complete State to delete
// it.
QZFMDefinitionCheck::~QZFMDefinitionCheck() = default;

std::string QZFMDefinitionCheck::definitionDirectory() { return qzfm::definitionDir(); }

bool QZFMDefinitionCheck::run(FileListener* listener) {
    State& state = *m_state;
    // A second call only repeats the verdict; reading again would add every file to the lists
    // twice.
    if (state.ran) return std::none_of(state.findings.begin(), state.findings.end(), isError);
    state.ran = true;
    const std::unique_ptr<QZFMPlatformEnv::Scope> quiet = quietThread();
    qzfm::Findings found(qzfm::Findings::CollectAll);

    const std::string mainPath = state.dir + qzfm::kPathSeparator + qzfm::kMainFileName;
    KORT_OS::stat_t status;
    state.mainPresent = KORT_OS::stat(mainPath.c_str(), &status, "UTF-8") == 0;
    if (state.mainPresent) state.addFile(qzfm::kMainFileName);
    std::vector<std::string> moduleNames;
    std::vector<qzfm::SkippedEntry> skipped;
    qzfm::listModuleFiles(state.dir, moduleNames, &skipped);
    const size_t firstModule = state.names.size();
    std::vector<std::string> modulePaths;
    for (const std::string& name : moduleNames) {
        // Every file is registered before the reader thread starts: a listener may call
        // fileNames() and adapter() from that thread, so the lists must not grow afterwards.
        state.addFile(name);
        modulePaths.push_back(state.pathOf(state.names.size() - 1));
    }

    // The main file is parsed while the module files are merged: the build needs it only after.
    int mainRead = -1;
    std::thread mainReader;
    if (state.mainPresent) {
        kORTcommon::ConfigAdapter* mainFile = state.adapters[0].get();
        mainReader = std::thread([mainFile, &mainPath, &mainRead, listener] {
            // The scope held by run() is for its own thread, so the reader takes one for itself.
            const std::unique_ptr<QZFMPlatformEnv::Scope> quietToo = quietThread();
            mainRead = mainFile->init(mainPath);
            // This call comes from the reader thread, whenever the parse ends. It may overlap the
            // module calls, which run() makes from its own thread after the merge, so a listener
            // has to allow for concurrent calls.
            if (listener != nullptr) listener->fileRead(0);
        });
    }
    // Joins the reader if anything below throws: destroying a joinable thread ends the process,
    // and the lambda still refers to mainPath and mainRead. Being declared after both, this object
    // is destroyed before them. After the normal join, or without a main file, joinable() is false
    // and it does nothing.
    struct Joiner {
        std::thread& thread;
        ~Joiner() {
            if (thread.joinable()) thread.join();
        }
    } joiner{mainReader};

    state.build.reset(new State::Build());
    qzfm::ModuleMerge& merge = state.build->merge;
    kORTfm::ExtDefaultSet& defaults = state.build->defaults;
    CheckModules modules(modulePaths, firstModule, state.adapters);
    qzfm::mergeModules(modules, merge, defaults, found);
    // The main file's build reads none of them again.
    if (listener != nullptr)
        for (size_t i = firstModule; i < state.names.size(); ++i) listener->fileRead(i);

    if (!state.mainPresent) {
        // The finding carries a name but no file number, since a missing file was not added to
        // names. No build follows, so the summary keeps its defaults.
        qzfm::Place place;
        place.fileName = qzfm::kMainFileName;
        found.reject(QZFMDefinitionRule::MissingElement, place, "", [&] {
            KORT_OS::stat_t dirStatus;
            if (KORT_OS::stat(state.dir.c_str(), &dirStatus, "UTF-8") != 0)
                return "the definition directory " + state.dir +
                       " does not exist, so there is no " + "main definition file " +
                       qzfm::quoted(place.fileName);
            return "the main definition file " + qzfm::quoted(place.fileName) + " is missing in " +
                   state.dir;
        });
    } else {
        found.setFile(0);
        kORTcommon::ConfigAdapter& mainFile = *state.adapters[0];
        // mainRead and the adapter's document belong to the reader until this join; reading them
        // earlier would be a data race.
        mainReader.join();
        if (mainRead != 0) {
            qzfm::rejectUnreadFile(mainFile, found);
        } else {
            QZFMAlarmFieldPropManager& manager = state.build->manager;
            qzfm::AppendInfoLimit appendInfo;
            if (qzfm::buildFromMain(&mainFile, merge, defaults, manager, appendInfo, found))
                state.summary = summarise(manager, appendInfo, moduleNames);
        }
    }
    for (const qzfm::SkippedEntry& entry : skipped) {
        state.skipped.push_back(SkippedFile{entry.name, entry.reason});
        qzfm::Place place;
        place.fileName = entry.name;
        found.add(QZFMDefinitionRule::ModuleFileSkipped, QZFMDefinitionFinding::SEVERITY_NOTE,
                  place, "",
                  "module file " + qzfm::quoted(entry.name) + " is not read: " + entry.reason);
    }
    state.resolve(found);
    return std::none_of(state.findings.begin(), state.findings.end(), isError);
}

void QZFMDefinitionCheck::State::resolve(qzfm::Findings& found) {
    std::vector<qzfm::Finding>& items = found.items();
    // Where each finding stands, asked of the platform file by file (a clean set asks
    // nothing); without it the findings keep their order and name their file alone.
    std::vector<QZFMPlatformEnv::Spot> spots(items.size());
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    if (env != nullptr) {
        // Grouped by file so that locate() is called once per file with all its open questions.
        // Findings that already carry a line, or have no file number, are left out.
        std::map<size_t, std::vector<size_t>> byFile;
        for (size_t i = 0; i < items.size(); ++i) {
            const qzfm::Place& place = items[i].place;
            if (place.file != qzfm::Place::kNoFile && place.line == 0)
                byFile[place.file].push_back(i);
        }
        for (const auto& file : byFile) {
            std::vector<QZFMPlatformEnv::Spot> asked;
            asked.reserve(file.second.size());
            for (size_t i : file.second) {
                const qzfm::Place& place = items[i].place;
                QZFMPlatformEnv::Spot spot;
                spot.nodePath = place.nodePath;
                spot.param = place.param;
                spot.paramIndex = place.paramIndex;
                spot.childIndex = place.childIndex;
                asked.push_back(std::move(spot));
            }
            // locate() fills in `asked`, and the answers go back by position: if findings 2 and 5
            // belong to this file, asked[0] goes to spots[2] and asked[1] to spots[5].
            env->locate(*adapters[file.first], pathOf(file.first), asked);
            for (size_t k = 0; k < asked.size(); ++k) spots[file.second[k]] = std::move(asked[k]);
        }
    }
    // Each finding's file rank (the build's order; a file the build does not read after the
    // read ones, the missing main file first) and offset, then sorted by those.
    struct Key {
        size_t rank;
        long offset;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const qzfm::Place& place = items[i].place;
        // Numbered files rank by their number. With three files those ranks are 0 to 2, and a
        // finding known by file name alone starts at 4, behind them.
        Key key{names.size() + 1, spots[i].offset, i};
        if (place.file == qzfm::Place::kNoFile) {
            if (place.fileName == qzfm::kMainFileName) key.rank = 0;
        } else {
            key.rank = place.file;
        }
        keys.push_back(key);
    }
    // Offsets are compared only within one rank. Findings with equal rank and offset keep the
    // order in which the build reported them, which is why the sort must be stable.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.offset < b.offset;
    });

    std::vector<long> newIndex(items.size(), -1);
    findings.clear();
    findings.reserve(items.size());
    for (const Key& key : keys) {
        const qzfm::Finding& item = items[key.index];
        const qzfm::Place& place = item.place;
        const QZFMPlatformEnv::Spot& spot = spots[key.index];
        QZFMDefinitionFinding finding;
        finding.rule = item.rule;
        finding.severity = item.severity;
        finding.field = item.field;
        finding.message = item.message;
        finding.cause = item.causeIndex;
        finding.fieldRefused = item.fieldRefused;
        finding.file = place.file == qzfm::Place::kNoFile ? place.fileName : names[place.file];
        // A line that the build itself recorded wins over the platform's answer, and its column
        // then serves for both column fields. With neither, the finding keeps its default 1:1.
        if (place.line > 0) {
            finding.line = place.line;
            finding.column = place.column;
            finding.byteColumn = place.column;
        } else if (spot.line > 0) {
            finding.line = spot.line;
            finding.column = spot.column;
            finding.byteColumn = spot.byteColumn;
        }
        newIndex[key.index] = static_cast<long>(findings.size());
        findings.push_back(std::move(finding));
    }
    // Causes still hold build positions and can be translated only now, since a cause may sort
    // behind its consequence. Say finding 1, in file 0, names finding 0, in file 1, as its cause:
    // sorting swaps them, newIndex[0] is 1, and the cause 0 becomes 1.
    for (QZFMDefinitionFinding& finding : findings)
        if (finding.cause >= 0) finding.cause = newIndex[static_cast<size_t>(finding.cause)];
}

const std::vector<QZFMDefinitionFinding>& QZFMDefinitionCheck::findings() const {
    return m_state->findings;
}

const QZFMDefinitionSummary& QZFMDefinitionCheck::summary() const { return m_state->summary; }

const std::vector<std::string>& QZFMDefinitionCheck::fileNames() const { return m_state->names; }

// The check keeps ownership, so the pointer lasts no longer than the check. `file` must be below
// fileNames().size().
kORTcommon::ConfigAdapter* QZFMDefinitionCheck::adapter(size_t file) const {
    return m_state->adapters[file].get();
}

bool QZFMDefinitionCheck::mainFilePresent() const { return m_state->mainPresent; }

const std::vector<QZFMDefinitionCheck::SkippedFile>& QZFMDefinitionCheck::skippedFiles() const {
    return m_state->skipped;
}
