// FuzzSupport: what every fuzz target shares.
//
// - quietTrace() raises the trace threshold above every level the library uses, so that the
//   thousands of findings a fuzzing run provokes are not formatted or written. With
//   ALARMDEF_FUZZ_TRACE set (when replaying one input) the usual KORT_TRACE_LEVEL holds.
// - FuzzRoot is the temporary KORT_ROOT of the process: created on first use with its
//   definition directory, exported as KORT_ROOT, and removed with everything in it at exit.
// - resetLibraryState() is what the loading service does at its end (cleanup, CleanCfg,
//   destroy), plus the stand-in state a build leaves behind, so that each input starts from
//   the state the first one saw and a crash reproduces from its input alone.
#ifndef ALARMDEF_FUZZ_FUZZSUPPORT_H
#define ALARMDEF_FUZZ_FUZZSUPPORT_H

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "almrecord/AlmRecord.h"
#include "trace/TraceClient.h"
#include "utils/TempDirectory.h"

namespace alarmdef_fuzz {

inline void quietTrace() {
    if (std::getenv("ALARMDEF_FUZZ_TRACE") == nullptr)
        kORTcommon::TraceClient::instance()->setLevel(99);
}

class FuzzRoot {
  public:
    static FuzzRoot& instance() {
        static FuzzRoot root;
        return root;
    }

    const std::string& confDir() const { return m_confDir; }

    // Writes `size` bytes to `fileName` in the definition directory, replacing it.
    void writeConf(const std::string& fileName, const uint8_t* data, size_t size) const {
        const std::string path = m_confDir + "/" + fileName;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) std::abort();  // the fuzzer's own directory: nothing to recover
        if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
        std::fclose(out);
    }

    // Removes every entry of the definition directory.
    void clearConf() const {
        DIR* dir = ::opendir(m_confDir.c_str());
        if (dir == nullptr) return;
        std::vector<std::string> names;
        while (struct dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        for (const std::string& name : names) ::unlink((m_confDir + "/" + name).c_str());
    }

    FuzzRoot(const FuzzRoot&) = delete;
    FuzzRoot& operator=(const FuzzRoot&) = delete;

  private:
    FuzzRoot() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base ? base : "/tmp") + "/alarmdef-fuzz-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_root = buffer.data();
        for (const char* sub : {"/common", "/common/alarm", "/common/alarm/conf"})
            ::mkdir((m_root + sub).c_str(), 0755);
        m_confDir = m_root + "/common/alarm/conf";
        ::setenv("KORT_ROOT", m_root.c_str(), 1);
    }
    ~FuzzRoot() { kORTfiles::removeTree(m_root); }

    std::string m_root;
    std::string m_confDir;
};

inline void resetLibraryState() {
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();
    // A build with an "addtionalText" field sets this process-wide limit; put the default back.
    QZFMAlarmFieldPropManager::setAlmAppendInfoLimit(250);
    kORTfm::AlmRecord_t::intExtMetadata.init(0, nullptr);
    kORTfm::AlmRecord_t::strExtMetadata.init(0, nullptr, nullptr);
}

}  // namespace alarmdef_fuzz

#endif
