#include "QZFMDefinitionSet.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>

#include "QZFMAlarmFieldPropManagerFactory.h"
#include "QZFMDefinitionCheck.h"
#include "QZFMDefinitionFiles.h"
#include "QZFMFieldChecks.h"
#include "QZFMRecordLayouts.h"
#include "QZFMResultCodes.h"
#include "QZFMText.h"
#include "QZFMTrace.h"

namespace {

// The content hash: four lanes of eight-byte words, each word multiplied in and rotated (so that
// the four run side by side and the whole reads at memory speed), folded into one with
// splitmix64's finaliser. Words are read little-endian, so that the hash is the same on every
// machine. Bytes go in as a stream: a file is read in blocks, never held whole.
class ContentHasher {
  public:
    void add(const void* data, size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        m_total += size;
        if (m_pending > 0) {
            const size_t take = std::min(size, kBlock - m_pending);
            std::memcpy(m_buffer + m_pending, p, take);
            m_pending += take;
            p += take;
            size -= take;
            if (m_pending < kBlock) return;
            block(m_buffer);
            m_pending = 0;
        }
        for (; size >= kBlock; p += kBlock, size -= kBlock) block(p);
        std::memcpy(m_buffer, p, size);
        m_pending = size;
    }
    void addByte(unsigned char byte) { add(&byte, 1); }
    void addNumber(uint64_t value) {
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
        add(bytes, sizeof bytes);
    }
    uint64_t finish() const {
        uint64_t hash = m_total * kPrime1;
        for (const uint64_t lane : m_lanes) hash = mix(hash ^ lane);
        for (size_t i = 0; i < m_pending; ++i) hash = mix(hash ^ m_buffer[i] ^ (i << 8));
        return hash;
    }

  private:
    static constexpr size_t kBlock = 32;
    static constexpr uint64_t kPrime1 = 0x9e3779b185ebca87ULL;
    static constexpr uint64_t kPrime2 = 0xc2b2ae3d27d4eb4fULL;

    static uint64_t word(const unsigned char* p) {
        uint64_t w = 0;
        for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];  // compiled to one load
        return w;
    }
    static uint64_t mix(uint64_t x) {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }
    void block(const unsigned char* p) {
        for (size_t lane = 0; lane < 4; ++lane) {
            uint64_t acc = m_lanes[lane] + word(p + 8 * lane) * kPrime2;
            acc = (acc << 31) | (acc >> 33);
            m_lanes[lane] = acc * kPrime1;
        }
    }

    uint64_t m_lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    unsigned char m_buffer[kBlock] = {};
    size_t m_pending = 0;
    uint64_t m_total = 0;
};

// Adds one file to a content hash: its name, whether it could be read, its bytes and their
// count, so that neither a renamed file nor bytes moved between files keep the hash.
void hashFile(const std::string& name, ContentHasher& hash) {
    hash.add(name.data(), name.size());
    hash.addByte(0);
    std::ifstream in(qzfm::definitionFilePath(name), std::ios::binary);
    hash.addByte(in ? 1 : 0);
    if (!in) return;
    std::vector<char> block(size_t{1} << 16);
    uint64_t size = 0;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const size_t got = static_cast<size_t>(in.gcount());
        hash.add(block.data(), got);
        size += got;
    }
    hash.addNumber(in.bad() ? ~uint64_t{0} : size);
}

// The groups of `manager`'s layout that its main file declares: those before the module groups.
qzfm::GroupSizes declaredPart(const QZFMAlarmFieldPropManager& manager, size_t moduleGroups) {
    // The count lists are read through the non-const accessors only.
    auto& counts = const_cast<QZFMAlarmFieldPropManager&>(manager);
    auto declaredOf = [moduleGroups](const QZFMAlarmFieldPropManager::CountList& all) {
        const size_t declared = all.size() - std::min(moduleGroups, all.size());
        return std::vector<int32_t>(all.begin(),
                                    all.begin() + static_cast<std::ptrdiff_t>(declared));
    };
    return qzfm::GroupSizes{declaredOf(counts.intExtSubGroupCountList()),
                            declaredOf(counts.strExtSubGroupCountList())};
}

// The reasons a set was refused: the definition check's rejections, each at its file, line
// and field. The check reads the files again, which only a refused set pays for.
void rejectionsOf(std::vector<QZFMReloadReason>& reasons) {
    QZFMDefinitionCheck check(qzfm::definitionDir());
    check.run();
    for (const QZFMDefinitionFinding& finding : check.findings()) {
        if (finding.severity != QZFMDefinitionFinding::SEVERITY_ERROR) continue;
        reasons.push_back(
            QZFMReloadReason{finding.file, finding.line, finding.field,
                             finding.message + " [" + QZFMDefinitionRuleId(finding.rule) + "]"});
    }
}

}  // namespace

std::unique_ptr<QZFMDefinitionSet> QZFMDefinitionSet::build(std::vector<QZFMReloadReason>& reasons,
                                                            uint64_t& hash) {
    hash = contentHash();
    return buildHashed(reasons, hash);
}

std::unique_ptr<QZFMDefinitionSet> QZFMDefinitionSet::buildHashed(
    std::vector<QZFMReloadReason>& reasons, uint64_t hash, const QZFMAlarmFieldPropManager* live,
    const qzfm::EarlierRecords* earlier) {
    std::unique_ptr<QZFMDefinitionSet> set(new QZFMDefinitionSet());
    set->m_hash = hash;
    if (live != nullptr) set->m_reuse.reset(new qzfm::RecordReuse(*live, earlier));

    kORTfm::ExtDefaultSet defaults;
    QZFMAlarmFieldPropManagerFactory::AppendInfoLimit appendInfo;
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<kORTcommon::ConfigAdapter>& mainFile = set->m_mainFile;
    size_t moduleGroups = 0;
    set->m_manager.reset(factory.buildManager(
        [&mainFile]() -> kORTcommon::ConfigAdapter* {
            mainFile = QZFMAlarmFieldPropManagerFactory::readMainFile();
            return mainFile.get();
        },
        defaults, appendInfo, &moduleGroups, set->m_reuse.get()));
    if (!set->m_manager) {
        rejectionsOf(reasons);
        if (reasons.empty())
            reasons.push_back(QZFMReloadReason{"", 0, "", "the definition set could not be built"});
        return nullptr;
    }
    set->m_appendInfoDefined = appendInfo.defined;
    set->m_appendInfoLimit = appendInfo.length;
    set->m_declared = declaredPart(*set->m_manager, moduleGroups);

    auto tied = std::make_shared<kORTfm::LayoutDefaults>();
    qzfm::tieRecordLayouts(*set->m_manager, *tied);
    tied->values = std::move(defaults);
    set->m_defaults = std::move(tied);
    return set;
}

void QZFMDefinitionSet::keepGroups(const qzfm::GroupSizes& largest) {
    QZFMAlarmFieldPropManager& manager = *m_manager;
    const bool intsRaised = qzfm::raiseToLargest(manager.intExtSubGroupCountList(), largest.ints);
    const bool strsRaised = qzfm::raiseToLargest(manager.strExtSubGroupCountList(), largest.strs);
    if (!intsRaised && !strsRaised) return;
    manager.intExtGroupCount(static_cast<int32_t>(manager.intExtSubGroupCountList().size()));
    manager.strExtGroupCount(static_cast<int32_t>(manager.strExtSubGroupCountList().size()));
    // Rare (a module group retired): the defaults are copied with the layouts they go with.
    auto tied = std::make_shared<kORTfm::LayoutDefaults>(*m_defaults);
    qzfm::tieRecordLayouts(manager, *tied);
    m_defaults = std::move(tied);
}

uint64_t QZFMDefinitionSet::contentHash() {
    std::vector<std::string> names;
    if (qzfm::listModuleFiles(names, true) != qzfm::kSuccess33000) names.clear();
    // By name, not in directory order: the same files give the same hash wherever they lie.
    std::sort(names.begin(), names.end());
    ContentHasher hash;
    hashFile(qzfm::kMainFileName, hash);
    for (const std::string& name : names) hashFile(name, hash);
    return hash.finish();
}

std::string QZFMDefinitionSet::sourceOf(const std::string& field) {
    if (!m_sourcesRead) {
        m_sourcesRead = true;
        m_manager->popMsgPropMap(m_moduleFields);
        std::vector<std::string> files;
        m_manager->getMsgAllMduNames(files);
        for (const std::string& file : files) {
            kORTcommon::ConfigAdapter adapter;
            std::vector<std::string> names;
            if (adapter.init(qzfm::definitionFilePath(file)) != 0 ||
                !qzfm::readFieldNames(&adapter, qzfm::kModuleFile, names))
                continue;
            for (const std::string& name : names) m_moduleSources.emplace(name, file);
        }
    }
    if (m_moduleFields.count(field) != 0) {
        const auto it = m_moduleSources.find(field);
        if (it != m_moduleSources.end()) return it->second;
    }
    return qzfm::kMainFileName;
}
