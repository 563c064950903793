#include "lint/DefinitionLinter.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <future>
#include <iterator>
#include <mutex>
#include <new>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/stat.h>

#include "QZFMDefinitionCheck.h"
#include "lint/ColumnRules.h"
#include "lint/LintContext.h"
#include "lint/RuleCatalogue.h"

namespace alarmdef_lint {

namespace {

Severity severityOf(QZFMDefinitionFinding::Severity severity) {
    switch (severity) {
        case QZFMDefinitionFinding::SEVERITY_ERROR:
            return Severity::Error;
        case QZFMDefinitionFinding::SEVERITY_WARNING:
            return Severity::Warning;
        case QZFMDefinitionFinding::SEVERITY_NOTE:
            return Severity::Note;
    }
    // A value outside the three enumerators counts as an error, so it is not played down.
    return Severity::Error;
}

// What an author does about a missing main file: not add an element, but give the file, or
// the root that holds the directory.
std::string missingMainHint(const std::string& dir) {
    struct stat status;
    if (::stat(dir.c_str(), &status) != 0)
        return "give the root that holds common/alarm/conf (--root DIR or KORT_ROOT)";
    return std::string("put the main file ") + kMainFileName +
           " into the definition directory; module files are read only beside it";
}

// What an author does about bytes that do not convert from the encoding the file is read
// in: a file that declares none is read as UTF-8, so the fix is to declare the one it is
// saved in; a file that declares one holds other bytes than it says.
std::string unconvertibleBytesHint(const std::string& path) {
    std::string head(256, '\0');
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return ruleInfo(Rule::UnreadableFile).fix;
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    const size_t end = head.compare(0, 5, "<?xml") == 0 ? head.find("?>") : std::string::npos;
    const size_t at = end == std::string::npos ? std::string::npos : head.find("encoding");
    if (at == std::string::npos || at > end)
        return "the file declares no encoding, so it is read as UTF-8: declare the encoding it "
               "is saved in, as in <?xml version=\"1.0\" encoding=\"GB18030\"?>, or save it as "
               "UTF-8";
    return "the bytes at the given place are not in the encoding the file declares: declare the "
           "encoding it is saved in, or correct the bytes";
}

// The library's findings as diagnostics; a consequence names where its cause stands.
void takeLibraryFindings(const QZFMDefinitionCheck& check, const std::string& dir,
                         DiagnosticList& diagnostics) {
    const std::vector<QZFMDefinitionFinding>& findings = check.findings();
    for (const QZFMDefinitionFinding& f : findings) {
        Diagnostic d;
        d.severity = severityOf(f.severity);
        d.rule = f.rule;
        d.file = f.file;
        d.line = f.line;
        d.column = f.column;
        d.byteColumn = f.byteColumn;
        d.field = f.field;
        d.message = f.message;
        d.hint = ruleInfo(f.rule).fix;
        if (d.rule == Rule::UnreadableFile && d.message.find(" is not valid ") != std::string::npos)
            d.hint = unconvertibleBytesHint(dir + "/" + f.file);
        if (!check.mainFilePresent() && f.file == kMainFileName) {
            d.fileMissing = true;
            if (d.rule == Rule::MissingElement) d.hint = missingMainHint(dir);
        }
        if (f.cause >= 0 && static_cast<size_t>(f.cause) < findings.size()) {
            const QZFMDefinitionFinding& cause = findings[static_cast<size_t>(f.cause)];
            d.message += " (" + cause.file + ":" + std::to_string(cause.line) + ")";
            d.hint = "correct the error at " + cause.file + ":" + std::to_string(cause.line) + ":" +
                     std::to_string(cause.column) + "; this follows from it";
        }
        diagnostics.add(std::move(d));
    }
}

// The (file, field) pairs whose definition the library's check refused: the build keeps no
// such field. Views into the check's findings, so that asking for each of tens of thousands of
// fields copies no name.
std::set<std::pair<std::string_view, std::string_view>> refusedFields(
    const QZFMDefinitionCheck& check) {
    std::set<std::pair<std::string_view, std::string_view>> refused;
    for (const QZFMDefinitionFinding& f : check.findings())
        if (f.fieldRefused) refused.emplace(f.file, f.field);
    return refused;
}

}  // namespace

CauseText causeAt(const DefinitionFile& file, size_t offset) {
    const SourcePosition at = file.positionOf(offset);
    const std::string line = file.name() + ":" + std::to_string(at.line);
    return CauseText{" (" + line + ")", "correct the error at " + line + ":" +
                                            std::to_string(at.column) + "; this follows from it"};
}

std::string quoted(std::string_view text) {
    // A name of thousands of characters is shown by its beginning and its length: the
    // diagnostic stays readable on its line, and the place says which it is.
    static const size_t kShown = 48;
    size_t characters = 0;
    size_t cut = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == kShown) cut = i;
    }
    if (characters <= kShown + 16) return "'" + std::string(text) + "'";
    return "'" + std::string(text.substr(0, cut)) + "...' (" + std::to_string(characters) +
           " characters)";
}

void DiagnosticSink::report(Rule rule, const DefinitionFile* file, size_t offset,
                            std::string_view field, std::string message, std::string hint) {
    report(rule, ruleInfo(rule).severity, file, offset, field, std::move(message), std::move(hint));
}

void DiagnosticSink::report(Rule rule, Severity severity, const DefinitionFile* file, size_t offset,
                            std::string_view field, std::string message, std::string hint) {
    Diagnostic d;
    d.severity = severity;
    d.rule = rule;
    d.file = file != nullptr ? file->name() : kMainFileName;
    if (file != nullptr) {
        if (m_pending.empty()) file->readPositionsAhead();
        m_pending.push_back(PendingPosition{file, offset, diagnostics.size()});
    }
    d.field = std::string(field);
    d.message = std::move(message);
    d.hint = hint.empty() ? ruleInfo(rule).fix : std::move(hint);
    diagnostics.add(std::move(d));
}

void DiagnosticSink::resolvePositions() {
    const auto before = [](const PendingPosition& a, const PendingPosition& b) {
        if (a.file != b.file) return a.file < b.file;
        return a.offset < b.offset;
    };
    // Rules that walk a file's fields in order make their findings in the order of the text.
    if (!std::is_sorted(m_pending.begin(), m_pending.end(), before))
        std::stable_sort(m_pending.begin(), m_pending.end(), before);
    for (const PendingPosition& pending : m_pending) {
        const SourcePosition at = pending.file->positionOf(pending.offset);
        Diagnostic& d = diagnostics[pending.diagnostic];
        d.line = at.line;
        d.column = at.column;
        d.byteColumn = at.byteColumn;
    }
    m_pending.clear();
}

void DiagnosticSink::reserve(size_t count) {
    diagnostics.mutableItems().reserve(count);
    m_pending.reserve(count);
}

void DiagnosticSink::append(DiagnosticSink&& other) {
    const size_t shift = diagnostics.size();
    std::vector<Diagnostic>& items = diagnostics.mutableItems();
    std::vector<Diagnostic>& theirs = other.diagnostics.mutableItems();
    items.insert(items.end(), std::make_move_iterator(theirs.begin()),
                 std::make_move_iterator(theirs.end()));
    theirs.clear();
    for (PendingPosition pending : other.m_pending) {
        pending.diagnostic += shift;
        m_pending.push_back(pending);
    }
    other.m_pending.clear();
}

DefinitionLinter::DefinitionLinter(std::string definitionDir)
    : m_dir(std::move(definitionDir)), m_context(new LintContext) {
    m_context->dir = m_dir;
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
DefinitionLinter::~DefinitionLinter() = default;

// The files the library's check has read, handed to the linter's reading threads, which read
// each for the rules while the check goes on (the main file on one, the module files beside
// it); joined when the object goes.
class DefinitionLinter::FileReader : public QZFMDefinitionCheck::FileListener {
  public:
    // The threads start before a file is known and sleep in work() until fileRead() or close()
    // wakes them.
    explicit FileReader(DefinitionLinter& linter) : m_linter(linter) {
        for (size_t i = 0; i < kThreads; ++i) m_threads.emplace_back([this] { work(); });
    }
    ~FileReader() override {
        // Also serves when the check throws before finish() is reached: without the join,
        // destroying a running std::thread would end the program. Files still queued are read
        // before the threads end.
        close();
        for (std::thread& thread : m_threads)
            if (thread.joinable()) thread.join();
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    void fileRead(size_t file) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        try {
            // The entries are made before the first number is queued, because the threads index
            // into them. If this runs out of memory, m_prepared stays false and the next file
            // tries again.
            if (!m_prepared) m_linter.prepareFiles();
            m_prepared = true;
            m_ready.push_back(file);
        } catch (const std::bad_alloc&) {
            return;  // the file is read after the check, with those the threads did not get to
        }
        m_wake.notify_one();
    }

    // No more files come: the threads finish those they have and end. Rethrows what one threw.
    void finish() {
        close();
        // Call finish() once only: joining a thread a second time throws. The destructor asks
        // joinable() first for that reason.
        for (std::thread& thread : m_threads) thread.join();
        // Rethrown after both joins, so no thread is still using the linter while the exception
        // travels up.
        if (m_failure) std::rethrow_exception(m_failure);
    }

  private:
    static const size_t kThreads = 2;

    void close() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        // Both threads may be asleep, and both have to see that the queue is closed.
        m_wake.notify_all();
    }

    void work() {
        try {
            for (;;) {
                size_t file = 0;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_wake.wait(lock, [this] { return m_closed || !m_ready.empty(); });
                    // The wait ended with nothing queued, so the reader is closed. While files
                    // remain the thread goes on, even after close().
                    if (m_ready.empty()) return;
                    file = m_ready.front();
                    m_ready.pop_front();
                }
                // Done without the lock, so the check can queue more files and the other thread
                // can take one meanwhile.
                m_linter.readFile(file);
            }
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept for
            // finish(). The first one wins; this thread stops, the other carries on.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_failure) m_failure = std::current_exception();
        }
    }

    DefinitionLinter& m_linter;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // File numbers in the order the check handed them over; guarded by m_mutex, as are the flags
    // and m_failure while the threads run.
    std::deque<size_t> m_ready;
    bool m_prepared = false;
    bool m_closed = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_threads;  // last: they start once the rest is made
};

void DefinitionLinter::run() {
    m_check.reset(new QZFMDefinitionCheck(m_dir));
    {
        FileReader reader(*this);
        m_accepted = m_check->run(&reader);
        reader.finish();
    }
    // A file the reader was not handed (it could not queue it) is read now.
    prepareFiles();
    for (size_t i = 0; i < m_check->fileNames().size(); ++i) readFile(i);
    takeLibraryFindings(*m_check, m_dir, m_libraryDiagnostics);
    check();
}

void DefinitionLinter::prepareFiles() {
    LintContext& context = *m_context;
    // Makes repeated calls harmless: run() calls this again after the reader may have done so,
    // when the entries are already filled.
    if (!context.files.empty()) return;
    context.mainPresent = m_check->mainFilePresent();
    context.files.resize(m_check->fileNames().size());
}

void DefinitionLinter::readFile(size_t file) {
    LintContext& context = *m_context;
    const std::vector<std::string>& names = m_check->fileNames();
    FileFields& entry = context.files[file];
    if (entry.file) return;  // read already
    entry.file.reset(new DefinitionFile(names[file]));
    entry.file->attach(*m_check->adapter(file), m_dir + "/" + names[file]);
    entry.isMain = file == 0 && context.mainPresent;
    readFields(entry);
    applyFileRules(entry);
    entry.findings.resolvePositions();
    if (!entry.isMain) orderByName(entry);
}

void DefinitionLinter::readFields(FileFields& entry) {
    const std::vector<Node>& nodes = entry.file->fields();
    entry.fields.resize(nodes.size());
    auto read = [&entry, &nodes](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            entry.fields[i] = readFieldDefinition(*entry.file, nodes[i]);
            entry.fields[i].column = columnFactsOf(entry.fields[i]);
        }
    };
    if (partsFor(nodes.size()) == 1) {
        read(0, nodes.size());
        indexFieldNames(entry);
        return;
    }
    // Each field is read by itself, a large file in parts side by side, and its names indexed
    // beside them: the main file's walk is the longest path of a check, and the module files
    // are read by then. (The future waits for the index also when a part throws.)
    std::future<void> names;
    try {
        names = std::async(std::launch::async, [&entry] { indexFieldNames(entry); });
    } catch (const std::system_error&) {
        indexFieldNames(entry);  // no thread to be had: indexed here, before the reading
    }
    inParts(nodes.size(), [&read](size_t /*part*/, size_t begin, size_t end) { read(begin, end); });
    if (names.valid()) names.get();
}

void DefinitionLinter::check() {
    LintContext& context = *m_context;
    // The file rules' findings first (the files' order among them does not matter: each file
    // is sorted by itself), the largest list taken over as it is; what each file remembered
    // for the set.
    // The library's missing-element findings join the misspelt or wrapped element that
    // causes them.
    for (FileFields& entry : context.files)
        if (entry.file) attachLibraryFindings(entry, m_libraryDiagnostics);
    explainSyntaxErrors(context, m_libraryDiagnostics);
    std::vector<Diagnostic>& items = context.diagnostics.mutableItems();
    FileFields* largest = nullptr;
    for (FileFields& entry : context.files)
        if (largest == nullptr ||
            entry.findings.diagnostics.size() > largest->findings.diagnostics.size())
            largest = &entry;
    if (largest != nullptr) items.swap(largest->findings.diagnostics.mutableItems());
    for (FileFields& entry : context.files) {
        std::vector<Diagnostic>& found = entry.findings.diagnostics.mutableItems();
        items.insert(items.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
        found.clear();
        if (entry.isMain) context.misspeltMainTableDef = entry.findings.misspeltTableDef;
        if (entry.holdsUnreadFields && context.unreadFieldsFile == nullptr) {
            context.unreadFieldsFile = entry.file.get();
            context.unreadFieldsOffset = entry.unreadFieldsOffset;
        }
    }

    // The fields the build keeps, in the order it takes their slots.
    const std::set<std::pair<std::string_view, std::string_view>> rejected =
        refusedFields(*m_check);
    auto kept = [&](const FileFields& entry, size_t i) {
        return !entry.repeated[i] &&
               (rejected.empty() ||
                rejected.count({entry.file->name(), entry.fields[i].name}) == 0);
    };
    // The module fields of every file, by name (each file's list is in name order already),
    // those of earlier files first among equal names.
    std::vector<NamedField> moduleFields;
    std::vector<NamedField> merged;
    for (const FileFields& entry : context.files) {
        if (entry.repeated.size() != entry.fields.size()) continue;  // not read
        if (entry.isMain) {
            context.acceptedMain.reserve(entry.fields.size());
            for (size_t i = 0; i < entry.fields.size(); ++i)
                if (kept(entry, i)) context.acceptedMain.push_back(&entry.fields[i]);
            continue;
        }
        merged.clear();
        merged.reserve(moduleFields.size() + entry.fieldsByName.size());
        auto ours = entry.fieldsByName.begin();
        for (const NamedField& theirs : moduleFields) {
            for (; ours != entry.fieldsByName.end() && ours->name < theirs.name; ++ours)
                if (kept(entry, static_cast<size_t>(ours->field - entry.fields.data())))
                    merged.push_back(*ours);
            merged.push_back(theirs);
        }
        for (; ours != entry.fieldsByName.end(); ++ours)
            if (kept(entry, static_cast<size_t>(ours->field - entry.fields.data())))
                merged.push_back(*ours);
        moduleFields.swap(merged);
    }
    // Of a name several files define, the first file's counts.
    context.acceptedModule.reserve(moduleFields.size());
    for (const NamedField& f : moduleFields)
        if (context.acceptedModuleByName.insert(f.name, f.field) == f.field)
            context.acceptedModule.push_back(f.field);

    applyLayoutRules(context);
    explainPositionalCounts(context, m_libraryDiagnostics);
    applyTableRules(context);
    explainMissingLengths(context, m_libraryDiagnostics);
    context.resolvePositions();
    // The library's findings count as made first: of two at one place theirs is shown first.
    std::vector<Diagnostic>& library = m_libraryDiagnostics.mutableItems();
    m_libraryBegin = items.size();
    items.insert(items.end(), std::make_move_iterator(library.begin()),
                 std::make_move_iterator(library.end()));
    m_libraryEnd = items.size();
    library.clear();
}

bool DefinitionLinter::accepted() const { return m_accepted; }

const QZFMDefinitionSummary& DefinitionLinter::summary() const { return m_check->summary(); }

DiagnosticList DefinitionLinter::takeDiagnostics() { return std::move(m_context->diagnostics); }

// Gives an empty list before run(), as the entries do not exist yet.
std::vector<std::string> DefinitionLinter::fileNames() const {
    std::vector<std::string> names;
    for (const FileFields& entry : m_context->files) names.push_back(entry.file->name());
    return names;
}

}  // namespace alarmdef_lint
