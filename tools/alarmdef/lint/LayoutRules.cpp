// Rules on the extension layout: the main file's declaration, the merge of the module files
// (which fields it keeps and how it sizes their groups), and every extension field's slot,
// simulated in the library's order so that a rejection is reported where it arises.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "lint/LintContext.h"

namespace alarmdef_lint {

namespace {

const long long kMaxModuleGroup = 65535;
const long long kMaxLayoutGroups = 65536;
const long long kMaxLayoutParams = 1LL << 22;

// One kind's layout: the group count and each group's parameter count, main groups first.
struct KindLayout {
    const char* kind;  // "IntExt" or "StrExt"
    bool valid = false;
    long long groupCount = 0;
    std::vector<long long> counts;
    std::vector<const Parameter*> declared;  // the main file's GroupDefine parameters
    size_t mainGroups = 0;
};

struct ModuleGroupCounts {
    long long intCount = 0;
    long long strCount = 0;
};

void readMainLayout(LintContext& context, const DefinitionFile& file,
                    const LayoutDeclaration& declaration, KindLayout* layout) {
    if (!declaration.present || !declaration.hasGroupCount || !declaration.hasGroupDefine) return;
    const std::string_view countText = trimBlanks(declaration.groupCount.value);
    if (!countText.empty() && !isWholeNumber(countText))
        context.report("number-format", &file, declaration.groupCount.offset, "",
                       "GroupCount " + quoted(countText) + " is read as " +
                           std::to_string(libraryNumber(countText)));
    layout->groupCount = libraryNumber(countText);
    if (static_cast<long long>(declaration.groupDefine.parameters.size()) != layout->groupCount) {
        context.report("layout-count-mismatch", &file, declaration.groupDefineOffset, "",
                       std::string(layout->kind) + ": GroupCount is " +
                           std::to_string(layout->groupCount) + " but GroupDefine lists " +
                           std::to_string(declaration.groupDefine.parameters.size()) + " group(s)");
        return;
    }
    for (const Parameter& p : declaration.groupDefine.parameters) {
        const std::string_view text = trimBlanks(p.value);
        if (!text.empty() && !isWholeNumber(text))
            context.report("number-format", &file, p.offset, "",
                           std::string(layout->kind) + " group count " + quoted(text) +
                               " is read as " + std::to_string(libraryNumber(text)));
        const long long count = libraryNumber(text);
        if (count < 0)
            context.report("layout-count-mismatch", &file, p.offset, "",
                           std::string(layout->kind) + " group " +
                               std::to_string(layout->counts.size()) +
                               " declares a negative parameter count " + std::to_string(count),
                           "give the number of parameters of the group, 0 or more");
        layout->counts.push_back(count);
        layout->declared.push_back(&p);
    }
    layout->mainGroups = layout->counts.size();
    layout->valid = true;
}

// The slot checks of one kind: inside the layout, and taken once.
class SlotChecker {
  public:
    explicit SlotChecker(const KindLayout& layout)
        : m_layout(layout), m_taken(layout.counts.size()), m_used(layout.counts.size(), 0) {}

    void take(LintContext& context, const FieldDefinition& field, bool fromModule,
              const std::vector<size_t>& mainFieldsPerGroup) {
        const long long group = static_cast<int32_t>(field.group);
        const long long index = static_cast<int32_t>(field.index);
        const std::string slot = std::string(m_layout.kind) + " group " + std::to_string(group) +
                                 ", index " + std::to_string(index);
        if (group < 0 || index < 0) {
            context.report("negative-slot", field.file,
                           field.offsetOf(group < 0 ? ATTR_GROUP : ATTR_INDEX), field.name,
                           slot + ": groups and indexes count from 0");
            return;
        }
        if (group >= m_layout.groupCount ||
            group >= static_cast<long long>(m_layout.counts.size())) {
            context.report("slot-outside-group", field.file, field.offsetOf(ATTR_GROUP), field.name,
                           slot + ": the layout has " + std::to_string(m_layout.groupCount) + " " +
                               m_layout.kind + " group(s)",
                           fromModule ? "module groups follow the main file's groups by "
                                        "position: the main file declares groups 0 and 1, "
                                        "module files use 2 and up"
                                      : "use a declared group, or declare more in GroupCount "
                                        "and GroupDefine");
            return;
        }
        const long long count = m_layout.counts[group];
        if (index >= count) {
            const bool overfull =
                !fromModule && static_cast<size_t>(group) < m_layout.mainGroups &&
                mainFieldsPerGroup[group] > static_cast<size_t>(std::max(0LL, count));
            if (overfull)
                context.report("group-overfull", field.file, field.offsetOf(ATTR_INDEX), field.name,
                               std::string(m_layout.kind) + " group " + std::to_string(group) +
                                   " declares " + std::to_string(count) + " parameter(s) but " +
                                   std::to_string(mainFieldsPerGroup[group]) + " fields use it");
            else
                context.report(
                    "slot-outside-group", field.file, field.offsetOf(ATTR_INDEX), field.name,
                    slot + ": the group has " + std::to_string(count) + " parameter(s)",
                    fromModule ? "a module group counts one parameter per field (stretched to "
                                 "the highest index): number its fields 0, 1, 2, ..."
                               : "use an index below the group's count, or raise the count in "
                                 "GroupDefine");
            return;
        }
        // A group's slots are made when its first slot is taken, at the declared size (the
        // layout limits bound it before any slot is taken).
        std::vector<const FieldDefinition*>& slots = m_taken[group];
        if (slots.empty()) slots.resize(static_cast<size_t>(count), nullptr);
        if (slots[index] != nullptr) {
            const FieldDefinition& other = *slots[index];
            context.report(
                "slot-taken", field.file, field.offsetOf(ATTR_INDEX), field.name,
                slot + " is already taken by " + quoted(other.name) + " (" + other.file->name() +
                    ":" + std::to_string(other.file->positionOf(other.node->offset).line) + ")",
                "give each field a slot of its own");
            return;
        }
        slots[index] = &field;
        ++m_used[group];
    }

    const std::vector<size_t>& used() const { return m_used; }

  private:
    const KindLayout& m_layout;
    std::vector<std::vector<const FieldDefinition*>> m_taken;  // per group, per index
    std::vector<size_t> m_used;
};

// A field the type checks of the reader's builders let through (the others are rejected).
bool passesTypeChecks(const FieldDefinition& field) {
    if (field.type == TYPE_UNKNOWN) return false;
    if (field.type == TYPE_INTEGER && field.length != 1 && field.length != 2 && field.length != 4)
        return false;
    return true;
}

}  // namespace

void applyLayoutRules(LintContext& context) {
    KindLayout intLayout;
    intLayout.kind = "IntExt";
    KindLayout strLayout;
    strLayout.kind = "StrExt";
    FileFields* main = context.mainFile();
    const bool mainRead = main != nullptr && main->file->status() == DefinitionFile::Status::Read &&
                          main->file->hasRoot();
    if (mainRead && main->file->hasExtParamCount()) {
        readMainLayout(context, *main->file, main->file->intLayout(), &intLayout);
        readMainLayout(context, *main->file, main->file->strLayout(), &strLayout);
    }

    const NameIndex noFields;
    const NameIndex& mainNames = mainRead ? main->byName : noFields;

    // The merge of the module files, in directory order.
    std::map<int32_t, ModuleGroupCounts> groupMap;
    // The module fields kept, first file wins; ordered by name (as bytes) afterwards, as the
    // library's module map orders them.
    NameIndex& moduleFields = context.acceptedModuleByName;
    std::vector<const FieldDefinition*> moduleOrder;
    std::map<int32_t, const FileFields*> groupOwner;  // the first file that used a group
    std::map<int32_t, const FieldDefinition*> groupFirstField;
    int32_t highestGroup = 0;
    for (const FileFields& entry : context.files) {
        if (entry.isMain) continue;
        int32_t fileGroup = 0;
        bool mixedReported = false;
        bool sharedReported = false;
        for (size_t i = 0; i < entry.fields.size(); ++i) {
            const FieldDefinition& field = entry.fields[i];
            if (entry.repeated[i] || !passesTypeChecks(field)) continue;
            if (field.group < 0 || field.index < 0) {
                context.report("negative-slot", field.file,
                               field.offsetOf(field.group < 0 ? ATTR_GROUP : ATTR_INDEX),
                               field.name,
                               "group " + std::to_string(field.group) + ", index " +
                                   std::to_string(field.index) +
                                   ": in a module file no field may have a negative group or "
                                   "index");
                continue;
            }
            if (field.group > kMaxModuleGroup) {
                context.report("layout-limit", field.file, field.offsetOf(ATTR_GROUP), field.name,
                               "module group " + std::to_string(field.group) + " is above " +
                                   std::to_string(kMaxModuleGroup));
                continue;
            }
            const int32_t group = static_cast<int32_t>(field.group);
            if (fileGroup == 0) fileGroup = group;
            if (group != fileGroup) {
                if (!mixedReported)
                    context.report("module-mixed-groups", field.file, field.offsetOf(ATTR_GROUP),
                                   field.name,
                                   "group " + std::to_string(group) +
                                       " in a module file of group " + std::to_string(fileGroup));
                mixedReported = true;
                continue;
            }
            if (group == 0)
                context.report("module-field-no-group", field.file, field.node->offset, field.name,
                               "module field " + quoted(field.name) +
                                   " has no group: it adds an extra layout group before the "
                                   "module groups");
            const FieldDefinition* earlier = moduleFields.find(field.name);
            if (earlier != nullptr) {
                context.report("module-field-dropped", field.file, field.node->offset, field.name,
                               "field " + quoted(field.name) + " is already defined by " +
                                   earlier->file->name() +
                                   ", read earlier: this definition is dropped",
                               "define the field in one module file only");
                continue;
            }
            if (mainNames.find(field.name) != nullptr)
                context.report("module-replaces-main", field.file, field.node->offset, field.name,
                               "module field " + quoted(field.name) +
                                   " has the name of a main-file field and replaces it in "
                                   "lookups by name");
            auto owner = groupOwner.emplace(group, &entry);
            if (!owner.second && owner.first->second != &entry && group != 0 && !sharedReported) {
                context.report("module-group-shared", field.file, field.offsetOf(ATTR_GROUP),
                               field.name,
                               "group " + std::to_string(group) + " is also used by " +
                                   owner.first->second->file->name() +
                                   ": its size depends on the order of the directory");
                sharedReported = true;
            }
            groupFirstField.emplace(group, &field);
            highestGroup = std::max(highestGroup, group);
            // A group's first field counts one whatever its index; each further field adds
            // one, stretched to reach its index.
            const bool isInt = field.type == TYPE_INT_EXT;
            const bool isStr = field.type == TYPE_STR_EXT;
            auto it = groupMap.find(group);
            if (it == groupMap.end()) {
                groupMap.emplace(group, ModuleGroupCounts{isInt ? 1 : 0, isStr ? 1 : 0});
            } else if (isInt) {
                it->second.intCount = std::max(it->second.intCount + 1, field.index + 1);
            } else if (isStr) {
                it->second.strCount = std::max(it->second.strCount + 1, field.index + 1);
            }
            moduleFields.insert(field.name, &field);
            moduleOrder.push_back(&field);
        }
    }
    for (int32_t g = 2; g <= highestGroup; ++g) groupMap.emplace(g, ModuleGroupCounts{});

    context.acceptedModule.clear();
    std::sort(moduleOrder.begin(), moduleOrder.end(),
              [](const FieldDefinition* a, const FieldDefinition* b) { return a->name < b->name; });
    context.acceptedModule = std::move(moduleOrder);
    context.acceptedMain.clear();
    if (mainRead)
        for (size_t i = 0; i < main->fields.size(); ++i)
            if (!main->repeated[i] && passesTypeChecks(main->fields[i]))
                context.acceptedMain.push_back(&main->fields[i]);

    if (!intLayout.valid || !strLayout.valid) return;  // the library stops before the slots
    for (const auto& entry : groupMap) {
        intLayout.counts.push_back(entry.second.intCount);
        strLayout.counts.push_back(entry.second.strCount);
    }
    intLayout.groupCount += static_cast<long long>(groupMap.size());
    strLayout.groupCount += static_cast<long long>(groupMap.size());
    bool withinLimits = true;
    for (KindLayout* layout : {&intLayout, &strLayout}) {
        long long params = 0;
        for (long long count : layout->counts) params += std::max(count, 0LL);
        if (layout->groupCount > kMaxLayoutGroups || params > kMaxLayoutParams)
            context.report("layout-limit", main->file.get(), main->file->intLayout().offset, "",
                           std::string(layout->kind) + " layout of " +
                               std::to_string(layout->groupCount) + " groups and " +
                               std::to_string(params) + " parameters is beyond " +
                               std::to_string(kMaxLayoutGroups) + " groups or " +
                               std::to_string(kMaxLayoutParams) + " parameters");
        withinLimits =
            withinLimits && layout->groupCount <= kMaxLayoutGroups && params <= kMaxLayoutParams;
    }
    if (!withinLimits) return;  // the library stops before the slots

    // How many main fields each main group has, to tell an over-full group from a stray index.
    std::vector<size_t> intPerGroup(intLayout.mainGroups, 0);
    std::vector<size_t> strPerGroup(strLayout.mainGroups, 0);
    for (const FieldDefinition* field : context.acceptedMain) {
        std::vector<size_t>& perGroup = field->type == TYPE_INT_EXT ? intPerGroup : strPerGroup;
        if (field->isExtension() && field->group >= 0 &&
            field->group < static_cast<long long>(perGroup.size()))
            ++perGroup[field->group];
    }
    SlotChecker intSlots(intLayout);
    SlotChecker strSlots(strLayout);
    for (const FieldDefinition* field : context.acceptedMain) {
        if (field->type == TYPE_INT_EXT) intSlots.take(context, *field, false, intPerGroup);
        if (field->type == TYPE_STR_EXT) strSlots.take(context, *field, false, strPerGroup);
    }
    for (const FieldDefinition* field : context.acceptedModule) {
        if (field->type == TYPE_INT_EXT) intSlots.take(context, *field, true, intPerGroup);
        if (field->type == TYPE_STR_EXT) strSlots.take(context, *field, true, strPerGroup);
    }

    // Groups larger than their fields: only reported by the library.
    for (const auto& pair :
         {std::make_pair(&intLayout, &intSlots), std::make_pair(&strLayout, &strSlots)}) {
        const KindLayout& layout = *pair.first;
        const std::vector<size_t>& used = pair.second->used();
        for (size_t j = 0; j < layout.counts.size(); ++j) {
            if (layout.counts[j] <= static_cast<long long>(used[j])) continue;
            const std::string text = std::string(layout.kind) + " group " + std::to_string(j) +
                                     " has " + std::to_string(layout.counts[j]) +
                                     " parameter(s) but " + std::to_string(used[j]) +
                                     " field(s) use it";
            if (j < layout.mainGroups) {
                context.report("group-underused", main->file.get(), layout.declared[j]->offset, "",
                               text);
            } else {
                auto group = groupMap.begin();
                std::advance(group, static_cast<long>(j - layout.mainGroups));
                auto first = groupFirstField.find(group->first);
                if (first != groupFirstField.end())
                    context.report("group-underused", first->second->file,
                                   first->second->node->offset, "", text + " (indexes with gaps)",
                                   "number the group's fields 0, 1, 2, ... without gaps");
            }
        }
    }
}

}  // namespace alarmdef_lint
