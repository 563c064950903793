#include "QZFMRecordLayouts.h"

#include <memory>
#include <vector>

#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "almrecord/AlmRecord.h"

namespace qzfm {

namespace {

typedef QZFMPlatformEnv::RecordLayout RecordLayout;

// A count or a length as the alarm record class takes it. The build rejects negative counts;
// a negative text length has no meaning and is published as 0, not wrapped into a huge limit.
unsigned toUnsigned(long value) { return value < 0 ? 0u : static_cast<unsigned>(value); }

std::vector<unsigned> groupCounts(long groupCount,
                                  const QZFMAlarmFieldPropManager::CountList& counts) {
    std::vector<unsigned> result(toUnsigned(groupCount), 0u);
    for (size_t g = 0; g < result.size() && g < counts.size(); ++g)
        result[g] = toUnsigned(counts[g]);
    return result;
}

// The record class's own calls: the integer layout, then the text layout.
void initBoth(const RecordLayout& ints, const RecordLayout& strs) {
    std::vector<unsigned> intCounts(ints.paramCounts);
    std::vector<unsigned> strCounts(strs.paramCounts);
    std::vector<std::vector<unsigned>> lengths(strs.maxLengths);
    std::vector<unsigned*> lengthRows(lengths.size());
    for (size_t g = 0; g < lengths.size(); ++g) lengthRows[g] = lengths[g].data();
    kORTfm::AlmRecord_t::intExtMetadata.init(static_cast<unsigned>(intCounts.size()),
                                             intCounts.data());
    kORTfm::AlmRecord_t::strExtMetadata.init(static_cast<unsigned>(strCounts.size()),
                                             strCounts.data(), lengthRows.data());
}

}  // namespace

void recordLayouts(const QZFMAlarmFieldPropManager& manager, kORTfm::LayoutDefaults& entry) {
    // The manager's count lists are read through its non-const accessors only.
    QZFMAlarmFieldPropManager& counts = const_cast<QZFMAlarmFieldPropManager&>(manager);
    auto ints = std::make_shared<RecordLayout>();
    ints->paramCounts = groupCounts(manager.intExtGroupCount(), counts.intExtSubGroupCountList());
    ints->maxLengths.resize(ints->paramCounts.size());

    auto strs = std::make_shared<RecordLayout>();
    strs->paramCounts = groupCounts(manager.strExtGroupCount(), counts.strExtSubGroupCountList());
    strs->maxLengths.resize(strs->paramCounts.size());
    for (size_t g = 0; g < strs->paramCounts.size(); ++g)
        strs->maxLengths[g].assign(strs->paramCounts[g], 0u);
    for (const QZFMAlarmFieldProp* prop : manager) {
        if (prop == nullptr || prop->getType() != QZFMAlarmFieldProp::TYPE_STR_EXT) continue;
        const long group = prop->getGroup();
        const long index = prop->getIndex();
        // A built manager holds every StrExt slot inside the layout; stay inside it anyway.
        if (group < 0 || static_cast<size_t>(group) >= strs->maxLengths.size() || index < 0 ||
            static_cast<size_t>(index) >= strs->maxLengths[group].size())
            continue;
        strs->maxLengths[group][index] = toUnsigned(prop->getLength());
    }
    entry.intLayout = std::move(ints);
    entry.strLayout = std::move(strs);
}

void tieRecordLayouts(const QZFMAlarmFieldPropManager& manager, kORTfm::LayoutDefaults& entry) {
    recordLayouts(manager, entry);
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    entry.publication =
        env == nullptr ? nullptr : env->prepareLayouts(*entry.intLayout, *entry.strLayout);
}

void publishRecordLayouts(const kORTfm::LayoutDefaults& entry) {
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    if (env != nullptr && entry.publication != nullptr) {
        env->publishLayouts(entry.publication);
        return;
    }
    initBoth(*entry.intLayout, *entry.strLayout);
}

}  // namespace qzfm
