// QZFMDefinitionCheck: asks the library whether the definition files of a directory would be
// accepted, and why not, without building or publishing anything.
//
//   QZFMDefinitionCheck check(QZFMDefinitionCheck::definitionDirectory());
//   const bool accepted = check.run();
//   for (const QZFMDefinitionFinding& f : check.findings())
//       std::printf("%s:%d:%d: %s [%s] %s\n", f.file.c_str(), f.line, f.column,
//                   f.field.c_str(), QZFMDefinitionRuleId(f.rule), f.message.c_str());
//
// run() reads the files as a build does (the main file, then the module files in directory
// order) and passes them through the very checks that decide the verdict of a start-up: the
// per-field checks, the module merge, the extension layout and its slots. It is the same code
// as QZFMAlarmDefineModule::initialize() runs, so run() accepts exactly the sets a start-up
// accepts. It does not stop at the first rejection: every mistake is one finding of severity
// error at its cause; what only follows from another finding (a slot shifted by an extra
// group, say) is a note whose `cause` names that finding. Warnings and notes describe what the
// build does silently (a field dropped by the merge, a group larger than its fields, a module
// file skipped). Each finding has its rule, file, line, column, field and message.
//
// For an accepted set, summary() tells what a start-up on it would publish (fields, layout,
// limits), as the same build made it.
//
// run() traces nothing (the messages of its thread are held back while it runs) and touches no
// process-wide state, so it may run on any thread, also beside a start-up. The object owns the
// files it opened (adapter()) and what its build made until it goes. Not for use by two
// threads at once.
#ifndef QZFM_ALARMDEF_QZFMDEFINITIONCHECK_H
#define QZFM_ALARMDEF_QZFMDEFINITIONCHECK_H

#include <memory>
#include <string>
#include <vector>

#include "QZFMDefinitionRule.h"
#include "QZFMExport.h"

namespace kORTcommon {
class ConfigAdapter;
}

struct QZFM_EXPORT QZFMDefinitionFinding {
    enum Severity { SEVERITY_ERROR, SEVERITY_WARNING, SEVERITY_NOTE };

    QZFMDefinitionRule rule = QZFMDefinitionRule::LibraryRejection;  // QZFMDefinitionRuleId
    Severity severity = SEVERITY_ERROR;
    std::string file;    // bare name in the definition directory
    int line = 1;        // 1-based; 1:1 when the finding has no place inside the file
    int column = 1;      // 1-based, in characters
    int byteColumn = 1;  // 1-based, in bytes of the file's UTF-8 text
    std::string field;   // the field concerned, empty when none is
    std::string message;
    long cause = -1;  // for a consequence: the index (in findings()) of its cause
    // The definition of `field` in `file` is refused whatever the rest of the set holds (an
    // unknown type, a width, a negative or unreachable group, a repeated name, unreadable
    // attributes): the build keeps no record of that definition.
    bool fieldRefused = false;
};

// What a start-up makes of an accepted set: the manager's fields and module files, the
// extension layout the alarm records get, and the text limits. As the start-up would publish
// them, without publishing anything.
struct QZFM_EXPORT QZFMDefinitionSummary {
    long fields = 0;                       // every field the manager holds, module fields included
    long moduleFields = 0;                 // those the module files gave
    std::vector<std::string> moduleFiles;  // in reading order, bare names
    std::vector<unsigned> intExtCounts;    // parameters per IntExt group
    std::vector<unsigned> strExtCounts;    // parameters per StrExt group
    std::vector<std::vector<unsigned>> strExtMaxLengths;  // per StrExt group and index
    long locationLimit = 0;                               // the location text's maximum length
    long additionalTextLimit = 0;                         // the additional text's maximum length
};

class QZFM_EXPORT QZFMDefinitionCheck {
  public:
    // A module-like file of the directory that the build does not read, and why.
    struct SkippedFile {
        std::string name;
        std::string reason;
    };

    // `definitionDir` holds the main file and the module files.
    explicit QZFMDefinitionCheck(std::string definitionDir);
    ~QZFMDefinitionCheck();
    QZFMDefinitionCheck(const QZFMDefinitionCheck&) = delete;
    QZFMDefinitionCheck& operator=(const QZFMDefinitionCheck&) = delete;

    // The directory a start-up reads: $KORT_ROOT/common/alarm/conf.
    static std::string definitionDirectory();

    // Told of each file as soon as run() is done reading its document, so that a caller can
    // walk the documents while run() goes on: once fileRead(file) was called, the document of
    // adapter(file) (kORTcommon::parsedDocument) is complete and changes no more, and another
    // thread may read it while run() carries on. fileNames(), adapter() and mainFilePresent()
    // are settled before the first call. Called once per file, on the thread that read it (the
    // main file is read on a thread of its own); must not throw.
    class FileListener {
      public:
        virtual ~FileListener() = default;
        virtual void fileRead(size_t file) = 0;
    };

    // Reads and checks every file; true when a start-up would accept the set (no finding of
    // severity error). May be called once; std::bad_alloc passes to the caller. `listener`
    // (may be null) is told of each file read.
    bool run(FileListener* listener = nullptr);

    // In file order (main file first), then by place; notes last at their place.
    const std::vector<QZFMDefinitionFinding>& findings() const;

    // When run() accepted the set: what a start-up on it would publish.
    const QZFMDefinitionSummary& summary() const;

    // The files run() read or tried to read, in the build's order (main file first when it
    // exists), by bare name; the adapter each was read with (when it could not be read, the
    // adapter has no document and the findings say why); the main file's presence; and the
    // module-like files the build skips.
    const std::vector<std::string>& fileNames() const;
    kORTcommon::ConfigAdapter* adapter(size_t file) const;
    bool mainFilePresent() const;
    const std::vector<SkippedFile>& skippedFiles() const;

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

#endif
