# LibraryImportsOnlyThePlatformInterface: every platform operation libalarmdef.so imports is one
# the platform offers (tests/data/platform-interface.txt, written from what each platform
# component offers the library, not from what the library happens to import); the schema
# maintenance exports its operations with their own signatures and no internal result type.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME LibraryImportsOnlyThePlatformInterface
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_platform_imports.py
    $<TARGET_FILE:alarmdef> ${CMAKE_CURRENT_SOURCE_DIR}/data/platform-interface.txt
    --export "QZFMAlarmFieldDBInterface::addFieldToTable(std::string const&, std::vector<QZFMAlarmFieldProp*> const&) const"
    --export "QZFMAlarmFieldDBInterface::updateOneFieldToTable(std::string const&, QZFMAlarmFieldProp const*) const"
    --no-export "qzfm::SchemaStatus")
