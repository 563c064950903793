/*
 * Builds two definition sets one after the other, each under its own root, and decides whether the
 * second may replace the first. Both compare() overloads lead to compareSets(); the longer one
 * brings the slot history of a running process, which must match the first set before it is used.
 * The report's result is 33000 for a fit, 33002 when a set is invalid or does not fit, and -1 for
 * a history that cannot be used. tableNames() stands apart and only reads the table groups of one
 * main file.
 */
#include "QZFMDefinitionComparison.h"

#include <memory>
#include <vector>

#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMDefinitionFiles.h"
#include "QZFMDefinitionSet.h"
#include "QZFMResultCodes.h"
#include "QZFMSetCompatibility.h"
#include "QZFMSlotHistoryDocument.h"
#include "config/ConfigAdapter.h"

namespace {

// Why `history` cannot stand for a process that runs `from`, or empty: every field of the set
// is remembered as it defines it, and no group of it is larger than remembered.
std::string contradiction(const qzfm::FieldHistory& history, QZFMAlarmFieldPropManager& from) {
    for (const QZFMAlarmFieldProp* prop : from) {
        // A record that a lookup of its own name does not return is passed over: only the one
        // found under the name counts as the field.
        if (prop == nullptr || from.findProp(prop->name) != prop) continue;
        const QZFMAlarmFieldProp* identity = history.identityOf(prop->name);
        if (identity == nullptr || identity->type != prop->type || identity->group != prop->group ||
            identity->index != prop->index || identity->dbName != prop->dbName)
            return "it does not hold the field " + prop->name + " as the definitions define it";
    }
    qzfm::GroupSizes largest = history.largestGroups();
    // largest is a local copy that may be raised freely. A raise means the set has a bigger group
    // than the process remembers: 4 remembered against 5 in the layout is a contradiction, 5
    // against 4 is not.
    if (qzfm::raiseToLargest(largest.ints, from.intExtSubGroupCountList()) ||
        qzfm::raiseToLargest(largest.strs, from.strExtSubGroupCountList()))
        return "its groups are smaller than the definitions' layout";
    return std::string();
}

// Both builds and the comparison; with `liveHistory`, against that history in place of the
// first set's own fields.
long compareSets(const std::string& fromRoot, const std::string& toRoot,
                 const std::string* liveHistory, QZFMReloadReport& report, uint64_t& fromHash) {
    report = QZFMReloadReport();
    // Failure is the starting value, so an early return below reports it unless it sets another
    // result.
    report.result = qzfm::kFailure33002;
    qzfm::FieldHistory history;
    uint64_t liveHash = 0;
    std::string unusable;
    if (liveHistory != nullptr && !qzfm::readSlotHistory(*liveHistory, history, liveHash, unusable))
        unusable = "the live slot history is malformed: " + unusable;
    std::unique_ptr<QZFMDefinitionSet> from;
    if (unusable.empty()) {
        // This root ends with the block, before the second one is set.
        qzfm::ScopedDefinitionRoot root(fromRoot);
        std::vector<QZFMReloadReason> reasons;
        from = QZFMDefinitionSet::build(reasons, fromHash);
        for (QZFMReloadReason& reason : reasons) {
            reason.message = "the earlier definitions are not a valid set: " + reason.message;
            report.reasons.push_back(std::move(reason));
        }
        if (from && liveHistory != nullptr) {
            if (liveHash != fromHash)
                unusable = "the live slot history is of other definitions (content hash " +
                           qzfm::hexHash(liveHash) + ") than the earlier ones (" +
                           qzfm::hexHash(fromHash) +
                           "): compare from the files the process runs, or write the history "
                           "again";
            else if (const std::string why = contradiction(history, from->manager()); !why.empty())
                unusable = "the live slot history does not fit the earlier definitions: " + why;
        }
    }
    if (!unusable.empty()) {
        // Replaces the reasons gathered so far, so that this one stands alone. An invalid first
        // set does not come here: it leaves unusable empty and ends as 33002.
        report.reasons.assign(1, QZFMReloadReason{"", 0, "", unusable});
        report.result = qzfm::kFailureMinusOne;
        return report.result;
    }
    qzfm::ScopedDefinitionRoot root(toRoot);  // also for the sources of the reasons
    // Built even when the first set failed, so that the report holds the reasons of both.
    std::unique_ptr<QZFMDefinitionSet> to =
        QZFMDefinitionSet::build(report.reasons, report.contentHash);
    if (!from || !to) return report.result;
    // Without a live history, the fields of the first set are all that is remembered.
    if (liveHistory == nullptr) history.advance(&from->manager());
    if (qzfm::compare(
            &from->manager(), &from->defaults()->values, to->manager(), to->defaults()->values,
            to->declaredGroups(), history,
            [&to](const std::string& field) { return to->sourceOf(field); }, report))
        report.result = qzfm::kSuccess33000;
    return report.result;
}

}  // namespace

long QZFMDefinitionComparison::compare(const std::string& fromRoot, const std::string& toRoot,
                                       QZFMReloadReport& report, uint64_t& fromHash) {
    return compareSets(fromRoot, toRoot, nullptr, report, fromHash);
}

long QZFMDefinitionComparison::compare(const std::string& fromRoot, const std::string& toRoot,
                                       const std::string& liveHistory, QZFMReloadReport& report,
                                       uint64_t& fromHash) {
    return compareSets(fromRoot, toRoot, &liveHistory, report, fromHash);
}

bool QZFMDefinitionComparison::tableNames(const std::string& root,
                                          std::vector<std::string>& tables) {
    qzfm::ScopedDefinitionRoot scoped(root);
    kORTcommon::ConfigAdapter adapter;
    // Cleared first, so that a file that cannot be read leaves no names of an earlier call behind.
    tables.clear();
    return adapter.init(qzfm::definitionFilePath(qzfm::kMainFileName)) == 0 &&
           adapter.getSysParamGroups(qzfm::kTableDefPath, tables) == 0;
}
