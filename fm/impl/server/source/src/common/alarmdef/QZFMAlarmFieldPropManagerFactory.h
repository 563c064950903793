// QZFMAlarmFieldPropManagerFactory: turns the alarm field definition files into a verified
// field manager, and into the field log of one alarm table.
//
// The definition directory is $KORT_ROOT/common/alarm/conf. It holds the main definition file
// "dornsvc_alarm_define.xml" and any number of module extension files (names ending in
// "_alarm_define_ext.xml"). The factory has no instance data: every object shares the one
// configuration adapter opened on the main file, which the class owns from the first build
// until CleanCfg(); one lock guards that adapter and serialises every read through it.
// A manager or field log that the factory returns belongs to the caller.
//
// The public operations give null on failure, the private reading steps 33000 or 33002; none
// catches std::bad_alloc, which passes to the caller with nothing of the attempt left behind.
#ifndef QZFM_ALARMDEF_QZFMALARMFIELDPROPMANAGERFACTORY_H
#define QZFM_ALARMDEF_QZFMALARMFIELDPROPMANAGERFACTORY_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GroupIndex.h"
#include "QZFMExport.h"
#include "tagAlarmFieldPropMsg.h"

namespace kORTcommon {
class ConfigAdapter;
}
namespace kORTfm {
class ExtDefaultSet;
}
namespace qzfm {
struct MainDefinitionFile;
class ModuleFields;
class RecordReuse;
}  // namespace qzfm
struct QZFMAlarmFieldProp;
class QZFMAlarmFieldPropManager;
class QZFMAlarmFieldLog;

class QZFM_EXPORT QZFMAlarmFieldPropManagerFactory {
  public:
    QZFMAlarmFieldPropManagerFactory() = default;
    QZFMAlarmFieldPropManagerFactory(const QZFMAlarmFieldPropManagerFactory&) = default;
    QZFMAlarmFieldPropManagerFactory& operator=(const QZFMAlarmFieldPropManagerFactory&) = default;
    virtual ~QZFMAlarmFieldPropManagerFactory();

    // Builds a new manager from the main and the module definition files and verifies it
    // against the extension layout. Only a build that succeeds publishes what it read for the
    // whole process: the extension defaults (to kORTfm::CExtParaHolder, the first value of a
    // slot winning, as across earlier builds) and the additional-text limit. Null (after a
    // level 5 trace) on any failure, and then nothing but the opened main file (kept until
    // CleanCfg) remains of the attempt; std::bad_alloc passes to the caller likewise.
    virtual QZFMAlarmFieldPropManager* getQZFMAlarmFieldPropManager();

    // Builds the field log of a table: "tbl_alm_log" or "tbl_event_log", or any name when
    // `anyTableName`. For the two built-in tables `fieldsFromDB` takes the fields from the
    // table's columns instead of the definitions. Null on any failure; std::bad_alloc passes
    // to the caller.
    virtual QZFMAlarmFieldLog* getConcreteAlarmFieldLog(const std::string& tableName,
                                                        bool anyTableName, bool fieldsFromDB);

    // Closes the main definition file; the next build opens it again.
    static void CleanCfg();

    // The additional-text limit a build read: set only when the main file defines that field.
    struct AppendInfoLimit {
        bool defined = false;
        int32_t length = 0;
    };

  private:
    friend class QZFMAlarmFieldPropManagerFactoryPeer;  // tests
    friend class QZFMDefinitionSet;                     // a reload's build beside the live set
    friend class QZFMLiveDefinitions;  // publishes a reload's main file with its set

    // The build, publishing nothing: reads the module files, then the main file that
    // `openMainFile` gives (null: the build fails), and verifies the whole. The extension
    // defaults go to `defaults`, the additional-text limit to `appendInfo`, and the number of
    // module groups appended to the main file's layout to `moduleGroups` (when given). With
    // `reuse` (a reload's build), every field that reads as a record the process holds is that
    // record, and the manager owns none (qzfm::RecordReuse). Null (traced) on any failure.
    QZFMAlarmFieldPropManager* buildManager(
        const std::function<kORTcommon::ConfigAdapter*()>& openMainFile,
        kORTfm::ExtDefaultSet& defaults, AppendInfoLimit& appendInfo,
        size_t* moduleGroups = nullptr, qzfm::RecordReuse* reuse = nullptr);
    // Reads the main definition file afresh; null (traced as at start-up) when it cannot be read.
    static std::unique_ptr<kORTcommon::ConfigAdapter> readMainFile();
    // Makes `adapter` the open main definition file and runs `publish` while holding the main
    // file's lock, so that a field log is built wholly from the files before or after.
    static void replaceMainFile(std::unique_ptr<kORTcommon::ConfigAdapter> adapter,
                                const std::function<void()>& publish);
    // Whether a main file is open (a start-up then builds from it, not from the disk).
    static bool holdsMainFile();

    // The module fields by name; owns the records until they go to the manager.
    typedef qzfm::ModuleFields ModuleFields;

    // Opens the main file unless open. 0 open, 1 not. Needs the main file's lock held.
    int InitCfg();
    // The names of the module extension files, in directory order. 33000 / 33002.
    int getFilesInDir(std::vector<std::string>& allMduNames);
    // Reads and checks every module file, gathering the defaults of its extension fields into
    // `defaults` (records the process holds taken as `reuse` says). 33000 / 33002.
    int getQZFMAlarmFieldPropManagerMsg(AlarmFieldPropGroupMsgMap& groupMap,
                                        ModuleFields& moduleFields,
                                        std::vector<std::string>& allMduNames,
                                        kORTfm::ExtDefaultSet& defaults,
                                        qzfm::RecordReuse* reuse = nullptr);
    // The table's field names from the module files, the first file naming a field winning.
    int getConcreteAlarmFieldLogMsg(const std::string& tableName,
                                    std::vector<std::string>& fieldname_list);

    // The main definition file the factory keeps open, and its lock.
    static qzfm::MainDefinitionFile& mainFile();
};

#endif
