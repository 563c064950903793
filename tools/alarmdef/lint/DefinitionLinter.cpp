#include "lint/DefinitionLinter.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "lint/LintContext.h"
#include "lint/RuleCatalogue.h"

namespace alarmdef_lint {

const char* const DefinitionLinter::kMainFileName = "dornsvc_alarm_define.xml";
const char* const DefinitionLinter::kModuleSuffix = "_alarm_define_ext.xml";

namespace {

bool endsWith(const std::string& name, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

// The module files as the library finds them: entries that are no directory (after
// following links) with the exact suffix, in the order the directory yields them.
std::vector<std::string> moduleFileNames(const std::string& dir) {
    std::vector<std::string> names;
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr) return names;
    for (struct dirent* entry = ::readdir(handle); entry != nullptr; entry = ::readdir(handle)) {
        const std::string name = entry->d_name;
        struct stat status;
        if (::stat((dir + "/" + name).c_str(), &status) != 0 || S_ISDIR(status.st_mode)) continue;
        if (endsWith(name, DefinitionLinter::kModuleSuffix)) names.push_back(name);
    }
    ::closedir(handle);
    return names;
}

bool fileExists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// Messages that only say that a build failed further down, never why.
bool isWrapperMessage(const std::string& body) {
    static const char* const kWrappers[] = {
        "QZFMAlarmFieldPropManagerFactory getQZFMAlarmFieldPropManagerMsg failed!",
        "QZFMAlarmDefineModule::initialize, get QZFMAlarmFieldPropManager instance fail!",
        "QZFMAlarmFieldPropManagerFactory m_config inited",
        "getQZFMAlarmFieldPropManagerMsg file name: ",
    };
    for (const char* wrapper : kWrappers)
        if (body.compare(0, std::strlen(wrapper), wrapper) == 0) return true;
    return false;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

void LintContext::report(const char* rule, const DefinitionFile* file, size_t offset,
                         std::string_view field, std::string message, std::string hint) {
    report(rule, ruleInfo(rule).severity, file, offset, field, std::move(message), std::move(hint));
}

void LintContext::report(const char* rule, Severity severity, const DefinitionFile* file,
                         size_t offset, std::string_view field, std::string message,
                         std::string hint) {
    Diagnostic d;
    d.severity = severity;
    d.rule = rule;
    d.file = file != nullptr ? file->name() : DefinitionLinter::kMainFileName;
    if (file != nullptr) {
        const SourcePosition position = file->positionOf(offset);
        d.line = position.line;
        d.column = position.column;
    }
    d.field = std::string(field);
    d.message = std::move(message);
    d.hint = hint.empty() ? ruleInfo(rule).fix : std::move(hint);
    diagnostics.add(std::move(d));
}

DefinitionLinter::DefinitionLinter(std::string definitionDir)
    : m_dir(std::move(definitionDir)), m_context(new LintContext) {
    m_context->dir = m_dir;
}

DefinitionLinter::~DefinitionLinter() = default;

void DefinitionLinter::run() {
    std::vector<kORTcommon::TraceRecord> traces;
    {
        kORTcommon::TraceCapture capture(5);
        read();
        traces = capture.records();
    }
    takeLoaderTraces(traces);
    check();
}

void DefinitionLinter::takeLoaderTraces(std::vector<kORTcommon::TraceRecord>& traces) {
    const std::string prefix = "ConfigAdapter::init, ";
    for (FileFields& entry : m_context->files) {
        if (entry.file->status() != DefinitionFile::Status::Unreadable) continue;
        const std::string path = m_dir + "/" + entry.file->name();
        for (auto it = traces.begin(); it != traces.end(); ++it) {
            if (it->body.compare(0, prefix.size(), prefix) != 0 ||
                it->body.find(path) == std::string::npos)
                continue;
            entry.file->setFailure(it->body.substr(prefix.size()));
            traces.erase(it);
            break;
        }
    }
}

bool DefinitionLinter::hasUnreadableFile() const {
    for (const FileFields& entry : m_context->files)
        if (entry.file->status() == DefinitionFile::Status::Unreadable) return true;
    return false;
}

void DefinitionLinter::read() {
    LintContext& context = *m_context;
    auto addFile = [&](const std::string& name, bool isMain) {
        FileFields entry;
        entry.file.reset(new DefinitionFile(name));
        entry.file->load(m_dir + "/" + name);
        entry.isMain = isMain;
        for (const Node& node : entry.file->fields())
            entry.fields.push_back(readFieldDefinition(*entry.file, node));
        context.files.push_back(std::move(entry));
    };
    const std::string mainPath = m_dir + "/" + kMainFileName;
    if (fileExists(mainPath)) {
        context.mainPresent = true;
        addFile(kMainFileName, true);
    } else {
        context.report(
            "missing-element", nullptr, 0, "",
            "the main definition file " + quoted(kMainFileName) + " is missing in " + m_dir,
            "create it, or point --root at the installation root");
    }
    for (const std::string& name : moduleFileNames(m_dir)) addFile(name, false);
}

void DefinitionLinter::check() {
    LintContext& context = *m_context;
    applyFileRules(context);
    applyLayoutRules(context);
    applyTableRules(context);
}

void DefinitionLinter::explainRejection(const std::vector<kORTcommon::TraceRecord>& traces) {
    LintContext& context = *m_context;
    for (const Diagnostic& d : context.diagnostics.items())
        if (d.severity == Severity::Error && ruleInfo(d.rule).rejectsSet) return;

    // The reason is the last message before the ones that only pass the failure on; the
    // module file being read is the last one the merge named.
    std::string reason;
    std::string moduleFile;
    const std::string fileNamePrefix = "getQZFMAlarmFieldPropManagerMsg file name: ";
    for (const kORTcommon::TraceRecord& record : traces) {
        if (record.body.compare(0, fileNamePrefix.size(), fileNamePrefix) == 0)
            moduleFile = baseName(record.body.substr(fileNamePrefix.size()));
        if (record.level >= 3 && !isWrapperMessage(record.body)) reason = record.body;
    }
    if (reason.empty()) reason = "the library rejected the definitions";
    const bool inMerge = reason.compare(0, 31, "getQZFMAlarmFieldPropManagerMsg") == 0;

    const FileFields* where = nullptr;
    for (const FileFields& entry : context.files)
        if (inMerge ? entry.file->name() == moduleFile : entry.isMain) where = &entry;
    std::string field;
    const size_t at = reason.find("fieldname:");
    if (at != std::string::npos) {
        field = reason.substr(at + 10);
        field = field.substr(0, field.find_first_of(", "));
    }
    size_t offset = 0;
    if (where != nullptr) {
        offset = where->file->rootOffset();
        for (const FieldDefinition& f : where->fields)
            if (!field.empty() && f.name == field) offset = f.node->offset;
    }
    context.report("library-rejection", where != nullptr ? where->file.get() : nullptr, offset,
                   field, "the library rejects the definitions: " + reason);
}

const DiagnosticList& DefinitionLinter::diagnostics() const { return m_context->diagnostics; }

std::vector<std::string> DefinitionLinter::fileNames() const {
    std::vector<std::string> names;
    for (const FileFields& entry : m_context->files) names.push_back(entry.file->name());
    return names;
}

}  // namespace alarmdef_lint
