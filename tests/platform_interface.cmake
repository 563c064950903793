# alarmdef_on_platform_interface: every source of the library compiled once more, against
# headers that declare only what the platform offers it (tests/platform_interface), the
# stand-ins' headers not on the include path; part of every build with the tests, so a library
# source that reaches for more fails the build. An object library: nothing is linked, so
# declarations suffice.
get_target_property(_alarmdef_sources alarmdef SOURCES)
get_target_property(_alarmdef_dir alarmdef SOURCE_DIR)
set(_interface_sources "")
foreach(_src ${_alarmdef_sources})
  if(_src MATCHES "\\.cpp$")
    list(APPEND _interface_sources ${_alarmdef_dir}/${_src})
  endif()
endforeach()
add_library(alarmdef_on_platform_interface OBJECT ${_interface_sources})
# Kept out of compile_commands.json: clang-tidy checks each library source once, as built.
set_target_properties(alarmdef_on_platform_interface PROPERTIES EXPORT_COMPILE_COMMANDS OFF)
target_include_directories(alarmdef_on_platform_interface PRIVATE
  ${_alarmdef_dir} ${CMAKE_CURRENT_SOURCE_DIR}/platform_interface)
target_compile_features(alarmdef_on_platform_interface PRIVATE cxx_std_17)
target_compile_definitions(alarmdef_on_platform_interface PRIVATE QZFM_ALARMDEF_BUILDING)
target_compile_options(alarmdef_on_platform_interface PRIVATE ${ALARMDEF_WARNINGS}
  $<TARGET_PROPERTY:PkgConfig::ACE,INTERFACE_COMPILE_OPTIONS>)
target_include_directories(alarmdef_on_platform_interface SYSTEM PRIVATE
  $<TARGET_PROPERTY:PkgConfig::ACE,INTERFACE_INCLUDE_DIRECTORIES>)
