# ToolUsesTheStandInInterfaces: the tool reaches the stand-ins only through the headers listed
# here - the documented tool interfaces of the fault database and the configuration adapter, the
# trace client with its capture, the alarm record, which callers of the library use anyway, and
# the stand-ins' shared text helpers -
# so that a new dependence on a stand-in's internals is a visible change to this list.
add_test(NAME ToolUsesTheStandInInterfaces
  COMMAND ${CMAKE_COMMAND} -DTOOL_DIR=${PROJECT_SOURCE_DIR}/tools/alarmdef
    "-DALLOWED=fmdb/harness/ToolInterface.h;config/ToolInterface.h;trace/TraceClient.h;trace/TraceCapture.h;almrecord/AlmRecord.h;utils/KortText.h"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/CheckToolIncludes.cmake)
