// The configuration adapter: one XML file as named nodes with named parameters. 0 for
// success, any other value for failure.
#ifndef ALARMDEF_PLATFORM_INTERFACE_CONFIG_CONFIGADAPTER_H
#define ALARMDEF_PLATFORM_INTERFACE_CONFIG_CONFIGADAPTER_H

#include <string>
#include <utility>
#include <vector>

namespace kORTcommon {

typedef std::pair<std::string, std::string> PARAMPAIR;

class ConfigAdapter {
  public:
    ConfigAdapter();
    ~ConfigAdapter();
    ConfigAdapter(const ConfigAdapter&) = delete;
    ConfigAdapter& operator=(const ConfigAdapter&) = delete;
    int init(const std::string& filePath);
    int getSysParamGroups(const std::string& path, std::vector<std::string>& names);
    int getAllSysParam(const std::string& path, std::vector<PARAMPAIR>& params);
    int getSysParam(const std::string& path, const std::string& name, std::string& value);
};

}  // namespace kORTcommon

#endif
