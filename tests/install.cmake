# InstallConsumer: installs this build into a fresh prefix, then configures, builds and runs a
# small outside project that finds the package with find_package(alarmdef CONFIG REQUIRED).
# It catches install rules that miss a header, a library or a dependency of the package.
string(REPLACE ";" "," _install_sanitize "${ALARMDEF_SANITIZE}")
add_test(NAME InstallConsumer
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DCONFIG=$<CONFIG>
    -DCONSUMER_DIR=${CMAKE_CURRENT_SOURCE_DIR}/install/consumer
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-consumer
    -DGENERATOR=${CMAKE_GENERATOR}
    -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DSANITIZE=${_install_sanitize}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/install/RunInstallConsumer.cmake)
# Installing the whole build while other tests run is fine, but two runs of this test must not
# share the work directory.
set_tests_properties(InstallConsumer PROPERTIES RESOURCE_LOCK alarmdef_install_consumer
  TIMEOUT 600)
