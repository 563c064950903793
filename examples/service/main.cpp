// alarm_service: a small fault-management service built on the alarm-definition library, the
// way a long-running service embeds it.
//
//   alarm_service --root DIR --db FILE [--live-slots FILE] [--trace-level N]
//                 [--alarm-interval-ms N]
//
// It routes the library's traces into its own log, sets the installation root and the fault
// database in code, starts the library, looks fields up, keeps the alarm log table in step
// with the definitions, and then handles a stream of alarms (each a new record filled with the
// extension defaults, with its match key) until SIGTERM or SIGINT. SIGHUP reloads the
// definitions: the handler only sets a flag; a worker thread sees it, reloads while alarms go
// on being handled, reports what changed or why the new files were refused and the reload
// status, and reconciles the table with the new definitions. The table keeps every stored
// value: what would lose one (a column dropped, a column narrowed) is left to the operator and
// logged. After the start-up and each reload the service writes the library's live slot
// history to --live-slots (default: live-slots.json beside the database), for the operator's
// `alarmdef diff --live`. At the end it stops the worker and shuts the library down in the
// documented order. Exit 0 after a clean shut-down, 1 when the library cannot start, 2 on a
// usage error.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "QZFMReloadReport.h"
#include "QZFMSchemaChangeSettings.h"
#include "ServiceLog.h"
#include "alarmdef_env/StandInEnv.h"
#include "almrecord/AlmRecord.h"
#include "fmdb/api/CDBMaintain.h"
#include "os/KortGetenv.h"
#include "trace/TraceClient.h"

namespace {

const long kAccepted = 33000;
const char* const kAlarmTable = "tbl_alm_log";

// Set by the signal handler, read by the threads: lock-free atomics are safe in a handler.
std::atomic<bool> g_reloadRequested(false);
std::atomic<bool> g_stopRequested(false);

extern "C" void onSignal(int signal) {
    if (signal == SIGHUP)
        g_reloadRequested.store(true);
    else
        g_stopRequested.store(true);
}

struct Options {
    std::string root;
    std::string database;
    std::string liveSlots;  // empty: live-slots.json beside the database
    int traceLevel = 3;
    int alarmIntervalMs = 200;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--root")
            options.root = value;
        else if (flag == "--db")
            options.database = value;
        else if (flag == "--live-slots")
            options.liveSlots = value;
        else if (flag == "--trace-level")
            options.traceLevel = std::atoi(value);
        else if (flag == "--alarm-interval-ms")
            options.alarmIntervalMs = std::atoi(value);
        else
            return false;
    }
    if (argc % 2 == 0 || options.root.empty() || options.database.empty()) return false;
    if (options.liveSlots.empty()) {
        const std::string::size_type slash = options.database.rfind('/');
        options.liveSlots =
            (slash == std::string::npos ? std::string() : options.database.substr(0, slash + 1)) +
            "live-slots.json";
    }
    return true;
}

std::string hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// Writes the library's live slot history to `path` whole: into a file beside it first, then
// renamed over it, so that an operator never reads half a document.
void writeLiveSlots(ServiceLog& log, const std::string& path) {
    const std::string document = QZFMAlarmDefineModule::liveSlotHistory();
    const std::string part = path + ".part";
    bool written = false;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        written = static_cast<bool>(out << document) && static_cast<bool>(out.flush());
    }
    if (written && std::rename(part.c_str(), path.c_str()) == 0) {
        log.info("live slot history written to " + path);
        return;
    }
    log.info("live slot history not written to " + path + ": " + std::strerror(errno));
    std::remove(part.c_str());
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

// Creates the alarm log table from the definitions, or brings an existing one in line.
void keepTableInStep(ServiceLog& log) {
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldLog> fields(
        factory.getConcreteAlarmFieldLog(kAlarmTable, false, false));
    if (!fields) {
        log.info(std::string("table ") + kAlarmTable + ": no field log (see the traces)");
        return;
    }
    QZFMAlarmFieldDBInterface database;
    if (database.createTable(fields.get(), false) == 0)
        log.info(std::string("table ") + kAlarmTable + " created, " +
                 std::to_string(fields->m_fieldNames.size()) + " columns");
    else if (database.updateTable(fields.get()) == 0)
        log.info(std::string("table ") + kAlarmTable + " reconciled, " +
                 std::to_string(fields->m_fieldNames.size()) + " columns");
    else
        log.info(std::string("table ") + kAlarmTable + ": maintenance failed (see the traces)");
}

// The figures a service exports as metrics, after each reload.
void logReloadStatus(ServiceLog& log, const QZFMReloadReport& report) {
    const QZFMReloadStatus status = QZFMAlarmDefineModule::reloadStatus();
    log.info("reload status: result " + std::to_string(status.lastResult) +
             (status.lastUnchanged ? " (unchanged)" : "") + ", files " + hex(report.contentHash) +
             ", live " + hex(status.liveContentHash) + ", retained sets " +
             std::to_string(status.retainedSets) + ", retained bytes " +
             std::to_string(status.retainedBytes) + ", reloads " + std::to_string(status.reloads) +
             ", refused " + std::to_string(status.refused) + ", " +
             std::to_string(status.lastMicroseconds) + " us");
}

void reportReload(ServiceLog& log, const QZFMReloadReport& report) {
    if (report.result == kAccepted && report.unchanged) {
        log.info("reload accepted: the files are those of the live set, nothing changed");
        return;
    }
    if (report.result == kAccepted) {
        std::string changed;
        for (const QZFMReloadFieldChange& c : report.changed)
            changed += (changed.empty() ? "" : ",") + c.field + "(" + joined(c.what) + ")";
        log.info("reload accepted: added=[" + joined(report.added) + "] removed=[" +
                 joined(report.removed) + "] changed=[" + changed + "] retained sets " +
                 std::to_string(report.retainedSets));
        return;
    }
    log.info("reload refused: " + std::to_string(report.reasons.size()) + " reason(s)");
    for (const QZFMReloadReason& r : report.reasons)
        log.info("  " + r.file + ":" + std::to_string(r.line) + ": " + r.field + ": " + r.message);
}

// The reload worker: waits for the flag that SIGHUP sets, reloads beside the alarm handling,
// logs the outcome and the status, writes the slot history, and keeps the table in step with
// an accepted set.
void reloadWorker(ServiceLog& log, const std::string& liveSlots) {
    while (!g_stopRequested.load()) {
        if (g_reloadRequested.exchange(false)) {
            QZFMReloadReport report;
            QZFMAlarmDefineModule::reload(&report);
            reportReload(log, report);
            logReloadStatus(log, report);
            writeLiveSlots(log, liveSlots);
            if (report.result == kAccepted && !report.unchanged) keepTableInStep(log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The extension field `name` of `record` as text, or "-" when no such field is defined.
std::string extensionValue(const kORTfm::AlmRecord_t& record, const char* name) {
    const QZFMAlarmFieldProp* prop = QZFMAlarmFieldPropManager::instance()->getProp(name);
    if (prop == nullptr) return "-";
    const int group = static_cast<int>(prop->getGroup());
    const int index = static_cast<int>(prop->getIndex());
    if (prop->getType() == QZFMAlarmFieldProp::TYPE_INT_EXT)
        return std::to_string(record.getIntExtParam(group, index));
    if (prop->getType() == QZFMAlarmFieldProp::TYPE_STR_EXT)
        return record.getStrExtParam(group, index);
    return "-";
}

// One alarm as the service handles it: a new record with the extension defaults, its
// strategy and match key.
void handleAlarm(ServiceLog& log, int number) {
    kORTfm::AlmRecord_t record;
    kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
    record.setAlarmId(1000 + number);
    record.setMoDn("NE=7,Board=" + std::to_string(number % 4));
    kORTfm::NEInfo_t ne;
    ne.neDn = "NE=7";
    record.setNE(ne);
    const long strategy = QZFMAlarmDefineUtil::GetAlarmMatchStrategy(record);
    std::string key;
    QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(record, key,
                                                  QZFMAlarmDefineUtil::STRATEGY_FROM_RECORD);
    log.info("alarm " + std::to_string(number) + ": strategy " + std::to_string(strategy) +
             " key " + key + " opticalPath=" + extensionValue(record, "opticalPath"));
}

void lookUpFields(ServiceLog& log) {
    QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();
    const QZFMAlarmFieldProp* severity = manager->getProp("severity");
    const QZFMAlarmFieldProp* location = manager->getPropByDbName("LOCATION");
    const QZFMAlarmFieldProp* slot = manager->getProp(QZFMAlarmFieldProp::TYPE_STR_EXT, 2, 0);
    log.info("fields " + std::to_string(manager->getPropCount()) + ", severity column " +
             (severity ? severity->getDbName() : "-") + ", LOCATION is " +
             (location ? location->getName() : "-") + ", text slot 2/0 is " +
             (slot ? slot->getName() : "-") + ", location limit " +
             std::to_string(manager->getAlmLocInfoLimit()));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: alarm_service --root DIR --db FILE [--live-slots FILE] "
                     "[--trace-level N] [--alarm-interval-ms N]\n");
        return 2;
    }
    ServiceLog log;

    // This service runs on the platform stand-ins: it installs their side of the library's
    // platform interface before the start-up (a service on the real platform installs its
    // platform's, or none).
    kORTglue::installStandInEnv();

    // Hear and steer the library: its traces into this service's log, settings in code.
    kORTcommon::TraceClient* traces = kORTcommon::TraceClient::instance();
    traces->setLevel(options.traceLevel);
    traces->setSink(
        [&log](int level, int module, const std::string& body) { log.trace(level, module, body); });
    kORTCommonUtils::kORTsetenv("KORT_ROOT", options.root);
    kORTfmdb::CDBMaintain::instance()->setDatabasePath(options.database);
    // No stored value is lost to a reconciliation: a column the definitions no longer have
    // stays, with its values, until the operator removes it (`alarmdef table plan` shows it).
    QZFMSchemaChangeSettings::setLeaveDestructive(true);
    QZFMSchemaChangeSettings::setLeftToOperatorListener(
        [&log](const std::string& table, const std::string& step) {
            log.info("table " + table + ": left to the operator: " + step);
        });

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    if (QZFMAlarmDefineModule::initialize() != kAccepted) {
        log.info("the library did not start (see the traces)");
        QZFMSchemaChangeSettings::setLeftToOperatorListener(nullptr);
        traces->setSink(nullptr);
        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        return 1;
    }
    lookUpFields(log);
    keepTableInStep(log);
    writeLiveSlots(log, options.liveSlots);

    std::thread worker(reloadWorker, std::ref(log), std::cref(options.liveSlots));
    log.info("ready, pid " + std::to_string(::getpid()));
    for (int number = 1; !g_stopRequested.load(); ++number) {
        handleAlarm(log, number);
        std::this_thread::sleep_for(std::chrono::milliseconds(options.alarmIntervalMs));
    }
    worker.join();

    // Shut-down: no thread uses the library any more.
    const QZFMReloadStatus status = QZFMAlarmDefineModule::reloadStatus();
    log.info("reloads " + std::to_string(status.reloads) + ", refused " +
             std::to_string(status.refused));
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();
    // The database pool is the service's: closing it writes the SQLite file back whole.
    kORTfmdb::CDBMaintain::instance()->close();
    // Before the log they write to goes.
    QZFMSchemaChangeSettings::setLeftToOperatorListener(nullptr);
    traces->setSink(nullptr);
    log.info("stopped");
    return 0;
}
