// `alarmdef key [--strategy N]`: the match keys of alarm records read as JSON lines.
#include <iostream>
#include <memory>
#include <string>

#include "JsonLines.h"
#include "QZFMAlarmDefineUtil.h"
#include "ToolCommand.h"
#include "almrecord/AlmRecord.h"

namespace alarmdef_tool {

namespace {

using Util = QZFMAlarmDefineUtil;
using nlohmann::json;
using nlohmann::ordered_json;

// Turns each JSON line into an alarm record, runs the library's key functions on it and gathers
// their results and texts in one ordered JSON object. The registrar passes setupKey to the tool;
// setupKey declares the option and returns the closure that sends standard input through keysOf,
// which starts with readRecord. An InputError thrown while the record is read leaves keysOf before
// a key function has run, so a refused line gets no partial keys. The strategy is parsed once and
// applies to the whole run.
kORTfm::AlmRecord_t readRecord(const json& object) {
    // This list has to name every member read below: one that is read but not listed would be
    // refused as unknown as soon as a line carried it.
    JsonObjectReader in(object,
                        {"listId", "alarmId", "preLogId", "occurUtcTime", "agentCsn", "groupId",
                         "specialAlmStatus", "clearMatchStrategy", "moDn", "location", "neDn",
                         "strategySelector", "strategyFlag", "matchInfoNumber"});
    kORTfm::AlmRecord_t record;
    record.setListId(in.int32("listId"));
    record.setAlarmId(in.int32("alarmId"));
    record.setPreLogId(in.int32("preLogId"));
    record.setOccurUtcTime(in.int32("occurUtcTime"));
    record.setAgentCsn(in.int32("agentCsn"));
    record.setGroupId(in.int32("groupId"));
    record.setSpecialAlmStatus(in.int32("specialAlmStatus"));
    // The record keeps the configured strategy in one signed byte.
    record.setClearMatchStrategy(
        static_cast<signed char>(in.integer("clearMatchStrategy", -128, 127)));
    record.setMoDn(in.text("moDn"));
    record.setLocation(in.text("location"));
    record.setNE(kORTfm::NEInfo_t{in.text("neDn")});
    record.strategySelector = in.int32("strategySelector");
    record.strategyFlag = in.int32("strategyFlag");
    record.matchInfoNumber = in.int32("matchInfoNumber");
    return record;
}

// Every key function on one record; outputs a failed call leaves alone stay empty or 0.
ordered_json keysOf(const json& object, long strategy) {
    const kORTfm::AlmRecord_t record = readRecord(object);
    ordered_json out;
    // Takes no strategy argument, so this reports what the record itself leads to, even when
    // --strategy is given. The same holds for CreateAlmMatchInfo below.
    out["strategy"] = Util::GetAlarmMatchStrategy(record);

    std::string matchKey;
    out["keyResult"] = Util::GetAlmMatchKeyByStrategy(record, matchKey, strategy);
    out["matchKey"] = matchKey;

    std::string infoKey, matchInfo;
    out["infoResult"] = Util::CreateAlmMatchInfo(record, infoKey, matchInfo);
    out["infoKey"] = infoKey;
    out["matchInfo"] = matchInfo;

    kORTfm::FaultMatchInfo_t info;
    out["byStrategyResult"] = Util::CreateAlmMatchInfoByStrategy(record, info, strategy);
    out["faultMatchInfo"] =
        ordered_json{{"matchKey", info.matchKey},         {"alarmId", info.alarmId},
                     {"preLogId", info.preLogId},         {"matchInfoNumber", info.matchInfoNumber},
                     {"occurUtcTime", info.occurUtcTime}, {"matchStrategy", info.matchStrategy}};

    std::string mergeKey;
    Util::CreatetMergeMatchInfo(record, mergeKey);
    out["mergeKey"] = mergeKey;
    return out;
}

RunFunction setupKey(CLI::App& command) {
    // The parser writes through the reference given to add_option after this function has
    // returned, so the value lives on the heap and the returned closure shares its ownership. A
    // plain local would dangle.
    auto strategy = std::make_shared<long>(Util::STRATEGY_FROM_RECORD);
    command.add_option("--strategy", *strategy,
                       "Strategy for the match key and the match information record "
                       "(default -99999: the record's own)");
    command.footer(
        "Reads one JSON record per line from standard input, members (all optional): listId, "
        "alarmId, preLogId, occurUtcTime, agentCsn, groupId, specialAlmStatus, "
        "clearMatchStrategy, moDn, location, neDn, strategySelector, strategyFlag, "
        "matchInfoNumber. Writes one JSON line of keys per record.");
    return [strategy] {
        processJsonLines(std::cin, std::cout,
                         [&](const json& object) { return keysOf(object, *strategy); });
        // Refused lines do not change the exit code; a caller has to look for "error" in the
        // answers.
        return static_cast<int>(EXIT_OK);
    };
}

const ToolCommandRegistrar registrar("key", "Match keys of alarm records (JSON lines)", &setupKey);

}  // namespace

}  // namespace alarmdef_tool
