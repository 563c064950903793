#include "ServiceLog.h"

#include <cstdio>

void ServiceLog::trace(int level, int module, const std::string& body) {
    write("library", std::to_string(level) + " " + std::to_string(module) + " " + body);
}

void ServiceLog::write(const char* what, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::printf("%s %s\n", what, text.c_str());
    std::fflush(stdout);  // read line by line while the service runs
}
