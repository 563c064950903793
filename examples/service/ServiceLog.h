// ServiceLog: the service's own logger, standing for whatever logging a real service has.
// One line per message on standard output, "<what> <text>", written whole under a lock, so
// that the main thread, the reload worker and the library's traces (routed here through the
// trace client's sink) can all write at once.
#ifndef ALARM_SERVICE_SERVICELOG_H
#define ALARM_SERVICE_SERVICELOG_H

#include <mutex>
#include <string>

class ServiceLog {
  public:
    void info(const std::string& text) { write("service", text); }
    // A message of the library: its trace level and module come first.
    void trace(int level, int module, const std::string& body);

  private:
    void write(const char* what, const std::string& text);

    std::mutex m_mutex;
};

#endif
