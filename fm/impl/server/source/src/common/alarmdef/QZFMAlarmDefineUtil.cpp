#include "QZFMAlarmDefineUtil.h"

const std::string QZFMAlarmDefineUtil::KEY_SEPARATOR = ";";

void QZFMAlarmDefineUtil::ConvertUpper(const std::string& src, std::string& dst) {
    dst.resize(src.size());
    for (std::string::size_type i = 0; i < src.size(); ++i) {
        char c = src[i];
        // Only a to z change, whatever the process locale says.
        dst[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
}
