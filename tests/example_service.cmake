# ExampleService: builds the example service (examples/service) against this build installed
# in a fresh prefix and runs it through start-up, reloads on SIGHUP and shut-down
# (install/RunExampleService.sh).
string(REPLACE ";" "," _service_sanitize "${ALARMDEF_SANITIZE}")
add_test(NAME ExampleService
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/RunExampleService.sh
    ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/example-service
    ${CMAKE_GENERATOR} ${CMAKE_CXX_COMPILER} "${_service_sanitize}")
set_tests_properties(ExampleService PROPERTIES TIMEOUT 600)
