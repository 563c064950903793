#include "QZFMFieldChecks.h"

#include <string_view>
#include <unordered_set>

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

// The set only views the names: a definition file may hold tens of thousands.
bool hasRepeat(const std::vector<std::string>& names) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(names.size());
    for (const std::string& name : names)
        if (!seen.insert(name).second) return true;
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
