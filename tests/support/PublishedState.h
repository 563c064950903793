// PublishedState: everything a start-up or a reload publishes for the whole process, as readers
// see it - the installed manager, the limits, the extension defaults and the record layout -
// to compare before and after a build.
#ifndef ALARMDEF_TESTS_SUPPORT_PUBLISHEDSTATE_H
#define ALARMDEF_TESTS_SUPPORT_PUBLISHEDSTATE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmFieldPropManager.h"
#include "almrecord/AlmRecord.h"

namespace alarmdef_test {

// The published integer layout: the parameter count of each group.
inline std::vector<unsigned> publishedIntCounts() {
    std::vector<unsigned> counts;
    const kORTfm::QZFMIntSeqSeqMetadata& meta = kORTfm::AlmRecord_t::intExtMetadata;
    for (unsigned g = 0; g < meta.groupCount(); ++g) counts.push_back(meta.paramCount(g));
    return counts;
}

// The published text layout: "count:len,len,..." per group.
inline std::vector<std::string> publishedStrLayout() {
    std::vector<std::string> groups;
    const kORTfm::QZFMStrSeqSeqMetadata& meta = kORTfm::AlmRecord_t::strExtMetadata;
    for (unsigned g = 0; g < meta.groupCount(); ++g) {
        std::string text = std::to_string(meta.paramCount(g)) + ":";
        for (unsigned i = 0; i < meta.paramCount(g); ++i)
            text += (i ? "," : "") + std::to_string(meta.maxLength(g, i));
        groups.push_back(text);
    }
    return groups;
}

struct PublishedState {
    QZFMAlarmFieldPropManager* manager = nullptr;
    int32_t fields = 0;
    long locationLimit = 0;
    long appendInfoLimit = 0;
    std::map<kORTfm::ExtParaIndex, int32_t> intDefaults;
    std::map<kORTfm::ExtParaIndex, std::string> strDefaults;
    std::vector<unsigned> intGroups;
    std::vector<std::string> strGroups;

    static PublishedState now() {
        PublishedState p;
        p.manager = QZFMAlarmFieldPropManager::instance();
        p.fields = p.manager->getPropCount();
        p.locationLimit = p.manager->getAlmLocInfoLimit();
        p.appendInfoLimit = QZFMAlarmFieldPropManager::getAlmAppendInfoLimit();
        kORTfm::CExtParaHolder::instance()->getDefaults(p.intDefaults, p.strDefaults);
        p.intGroups = publishedIntCounts();
        p.strGroups = publishedStrLayout();
        return p;
    }
    bool operator==(const PublishedState& o) const {
        return manager == o.manager && fields == o.fields && locationLimit == o.locationLimit &&
               appendInfoLimit == o.appendInfoLimit && intDefaults == o.intDefaults &&
               strDefaults == o.strDefaults && intGroups == o.intGroups && strGroups == o.strGroups;
    }
};

}  // namespace alarmdef_test

#endif
