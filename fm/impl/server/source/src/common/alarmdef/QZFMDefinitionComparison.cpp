#include "QZFMDefinitionComparison.h"

#include <memory>
#include <vector>

#include "QZFMDefinitionFiles.h"
#include "QZFMDefinitionSet.h"
#include "QZFMResultCodes.h"
#include "QZFMSetCompatibility.h"
#include "config/ConfigAdapter.h"

long QZFMDefinitionComparison::compare(const std::string& fromRoot, const std::string& toRoot,
                                       QZFMReloadReport& report, uint64_t& fromHash) {
    report = QZFMReloadReport();
    report.result = qzfm::kFailure33002;
    std::unique_ptr<QZFMDefinitionSet> from;
    {
        qzfm::ScopedDefinitionRoot root(fromRoot);
        std::vector<QZFMReloadReason> reasons;
        from = QZFMDefinitionSet::build(reasons, fromHash);
        for (QZFMReloadReason& reason : reasons) {
            reason.message = "the earlier definitions are not a valid set: " + reason.message;
            report.reasons.push_back(std::move(reason));
        }
    }
    qzfm::ScopedDefinitionRoot root(toRoot);  // also for the sources of the reasons
    std::unique_ptr<QZFMDefinitionSet> to =
        QZFMDefinitionSet::build(report.reasons, report.contentHash);
    if (!from || !to) return report.result;
    qzfm::FieldHistory history;
    history.advance(&from->manager());
    if (qzfm::compare(
            &from->manager(), &from->defaults()->values, to->manager(), to->defaults()->values,
            history, [&to](const std::string& field) { return to->sourceOf(field); }, report))
        report.result = qzfm::kSuccess33000;
    return report.result;
}

bool QZFMDefinitionComparison::tableNames(const std::string& root,
                                          std::vector<std::string>& tables) {
    qzfm::ScopedDefinitionRoot scoped(root);
    kORTcommon::ConfigAdapter adapter;
    tables.clear();
    return adapter.init(qzfm::definitionFilePath(qzfm::kMainFileName)) == 0 &&
           adapter.getSysParamGroups(qzfm::kTableDefPath, tables) == 0;
}
