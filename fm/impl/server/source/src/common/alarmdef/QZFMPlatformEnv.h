// QZFMPlatformEnv: what the library may use of its platform beyond the operations every
// platform offers it. The library reaches each platform component (configuration adapter,
// trace client, alarm record class, fault database) through that component's own operations;
// a platform that can do more (read a parsed file without copies, say where a node stands in
// its file, publish both record layouts at once, lock a table's schema across processes)
// offers it here. A service installs one object before QZFMAlarmDefineModule::initialize();
// with none installed the library does the same work through the components' own operations
// (each function below says what it then does instead).
//
// Every function has a default that offers nothing, so an implementation overrides only what
// its platform has. The installed object is borrowed: it must outlive every use of the
// library, and it is installed or removed only while no other thread uses the library. Its
// functions are called from any thread the library runs on; an implementation makes them
// thread-safe. None may throw but std::bad_alloc.
#ifndef QZFM_ALARMDEF_QZFMPLATFORMENV_H
#define QZFM_ALARMDEF_QZFMPLATFORMENV_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QZFMExport.h"

namespace kORTcommon {
class ConfigAdapter;
}
namespace kORTfm {
class AlmRecord_t;
}

class QZFM_EXPORT QZFMPlatformEnv {
  public:
    QZFMPlatformEnv() = default;
    virtual ~QZFMPlatformEnv();
    QZFMPlatformEnv(const QZFMPlatformEnv&) = delete;
    QZFMPlatformEnv& operator=(const QZFMPlatformEnv&) = delete;

    // Installs `env` (null: none). Returns the one installed before.
    static QZFMPlatformEnv* install(QZFMPlatformEnv* env);
    // The installed object, or null.
    static QZFMPlatformEnv* installed();

    // Something that holds while it lives (a lock, diverted traces) and ends with it.
    class Scope {
      public:
        virtual ~Scope();
    };

    // ---- Configuration adapter: reading a file's parsed document in place -----------------
    // One child node: its name, and a handle that only this object's paramViews reads.
    struct NodeView {
        std::string_view name;
        const void* node = nullptr;
    };
    // One parameter: its name, then its value.
    typedef std::pair<std::string_view, std::string_view> ParamView;

    // True when the three functions below answer. Otherwise the library copies names and
    // parameters out through getSysParamGroups and getAllSysParam, and reads a child by its
    // path (the first child of that name).
    virtual bool offersViews() const;
    // As getSysParamGroups and getAllSysParam (0, or non-zero when the node cannot be read),
    // as views into the adapter's document, valid until its next init or its end.
    virtual int childNodeViews(kORTcommon::ConfigAdapter& adapter, const std::string& path,
                               std::vector<NodeView>& children);
    virtual int paramViews(kORTcommon::ConfigAdapter& adapter, const std::string& path,
                           std::vector<ParamView>& params);
    // The parameters of a child that childNodeViews of the same adapter handed out.
    virtual int paramViews(kORTcommon::ConfigAdapter& adapter, const NodeView& node,
                           std::vector<ParamView>& params);

    // ---- Configuration adapter: where things stand in a file --------------------------------
    // A place a finding speaks of: a node, and in it a parameter by name or by number, or a
    // child by number (-1: none). locate() fills offset (in the file's UTF-8 text, for
    // ordering), line and column (1-based, in characters) and byteColumn (in bytes).
    struct Spot {
        std::string nodePath;
        std::string param;
        long paramIndex = -1;
        long childIndex = -1;
        long offset = -1;  // -1: not known
        int line = 0;      // 0: not known
        int column = 0;
        int byteColumn = 0;
    };
    // Places the spots of the file at `filePath`, which `adapter` has read (a spot whose place
    // cannot be found stands where its node, else the file's top element, does). Not
    // offered: every spot stays unknown, and findings name their file without a position.
    virtual void locate(kORTcommon::ConfigAdapter& adapter, const std::string& filePath,
                        std::vector<Spot>& spots);
    // Why the adapter's last init failed, and where.
    struct LoadProblem {
        std::string reason;
        bool malformed = false;  // read, but not well-formed XML
        int line = 0;            // 0: no place in the file
        int column = 0;
    };
    // False when not offered: the library then says only that the file cannot be read.
    virtual bool loadProblem(const kORTcommon::ConfigAdapter& adapter, LoadProblem& problem);

    // ---- Trace client ---------------------------------------------------------------------
    // While the scope lives, no message of the calling thread reaches the trace client's
    // output (the definition check's builds, which report through their findings instead).
    // Null when not offered: those messages are traced as any other.
    virtual std::unique_ptr<Scope> quietThread();

    // ---- Alarm record class: the extension layouts ----------------------------------------
    // One published layout: paramCounts[g] parameters in group g; for text parameters
    // maxLengths[g][i] the longest text of parameter i of group g.
    struct RecordLayout {
        std::vector<unsigned> paramCounts;
        std::vector<std::vector<unsigned>> maxLengths;
    };
    // Makes a publication of both layouts, published later in one step (publishLayouts), so
    // that no record is made with the integer layout of one publication and the text layout of
    // another; the library keeps it to know the records made with it (publicationOf). Null when
    // not offered: the library then calls intExtMetadata.init and strExtMetadata.init in turn, and
    // a record made between the two calls gets one layout of each.
    virtual std::shared_ptr<const void> prepareLayouts(const RecordLayout& ints,
                                                       const RecordLayout& strs);
    // Publishes what prepareLayouts made; records made from now on use its layouts.
    virtual void publishLayouts(const std::shared_ptr<const void>& publication);
    // The publication `record` was made with, as the address that publication's pointer holds
    // (one publishLayouts gave), found without a lock whatever the number of publications;
    // null when not known or not offered (a record is then filled with the current defaults).
    virtual const void* publicationOf(const kORTfm::AlmRecord_t& record);

    // ---- Fault database ---------------------------------------------------------------------
    // The longest table, column or index name in bytes that the configured database keeps as
    // written; 0 when not offered (the library then takes the product's limit).
    virtual size_t longestName();
    // True when lockSchema answers. Otherwise the library's schema turns are taken among the
    // threads of this process only.
    virtual bool offersSchemaLock() const;
    // Takes the schema lock of `table` among every client of the database, waiting at most
    // `wait` and calling `onWait` with who holds it when it has to wait; null, with `error`
    // saying why, when it cannot be had by then.
    virtual std::unique_ptr<Scope> lockSchema(
        const std::string& table, std::chrono::milliseconds wait,
        const std::function<void(const std::string& holder)>& onWait, std::string& error);
    // The schema settings' lock wait changed (-1: back to the environment's), so that the
    // database's own waits for a table's locks follow it. Not offered: nothing.
    virtual void schemaWaitChanged(long long milliseconds);
    // While the scope lives the database reads a table's catalogue once (the reconciliation,
    // under its schema turn, is the only one changing the table). Null when not offered.
    virtual std::unique_ptr<Scope> catalogueScope();
    // 1 when the table has an index of that name, 0 when not; -1 when not offered (generated
    // index names then skip no number). SAException when the database cannot be asked: the
    // index creation then fails as for any database error.
    virtual int indexExists(const std::string& table, const std::string& index);
};

#endif
