#include "QZFMFieldChecks.h"

#include <functional>
#include <string_view>

#include "QZFMAlarmFieldCfgReader.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMDefinitionFiles.h"
#include "QZFMTrace.h"

namespace qzfmFieldChecks {

const Wording kMainFile = {"QZFMAlarmFieldCfgReaderSingleton", ""};
const Wording kModuleFile = {"getQZFMAlarmFieldPropManagerMsg",
                             "getQZFMAlarmFieldPropManagerMsg, "};

namespace {

bool isIntegerWidth(long length) { return length == 1 || length == 2 || length == 4; }

}  // namespace

// The names are viewed, not copied, in one open-addressing table: a definition file may hold
// tens of thousands.
bool hasRepeat(const std::vector<std::string>& names) {
    size_t capacity = 16;
    while (capacity < 2 * names.size()) capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<const std::string*> seen(capacity, nullptr);
    for (const std::string& name : names) {
        size_t i = std::hash<std::string_view>()(name) & mask;
        for (; seen[i] != nullptr; i = (i + 1) & mask)
            if (*seen[i] == name) return true;
        seen[i] = &name;
    }
    return false;
}

bool readFieldNames(kORTcommon::ConfigAdapter* file, const Wording& wording,
                    std::vector<std::string>& names) {
    if (QZFMAlarmFieldCfgReader::read_all_node(file, qzfmDefinitions::kFieldDefinePath, names) == 0)
        return true;
    QZFM_TRACE(QZFM_LEVEL_ERROR, "%s read_all_node failed!", wording.reader);
    return false;
}

std::unique_ptr<QZFMAlarmFieldProp> readCheckedField(kORTcommon::ConfigAdapter* file,
                                                     const std::string& name,
                                                     kORTfm::ExtDefaultSet& defaults,
                                                     const Wording& wording) {
    std::unique_ptr<QZFMAlarmFieldProp> prop(new QZFMAlarmFieldProp());
    QZFMAlarmFieldProp* filled = prop.get();
    if (QZFMAlarmFieldCfgReader::read_field_attr(file, qzfmDefinitions::kFieldDefinePath, name,
                                                 filled, defaults) != 0) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "%s read_field_attr failed!", wording.reader);
        return nullptr;
    }
    if (prop->getType() == QZFMAlarmFieldProp::TYPE_UNKNOWN) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "%sXML Verify Error, unknown type", wording.verifyPrefix);
        return nullptr;
    }
    if (prop->getType() == QZFMAlarmFieldProp::TYPE_INTEGER && !isIntegerWidth(prop->getLength())) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "%sXML Verify Error, type error, fieldname:%s, length=%d",
                   wording.verifyPrefix, prop->getName().c_str(),
                   static_cast<int>(prop->getLength()));
        return nullptr;
    }
    return prop;
}

}  // namespace qzfmFieldChecks
