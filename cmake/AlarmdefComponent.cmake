# alarmdef_platform_component(NAME SOURCES file... [INSTALL_HEADERS header...]
#                             [BUILD_ONLY_HEADERS header...] [DEPENDS target...]
#                             [PRIVATE_DEPENDS target...] [LAYERS target...])
# Builds one stand-in for an outside platform component as a shared library of its own
# (so that its process-wide state exists once, however many libraries link it) and installs it.
# Every file of the folder and of its subfolders (the layers of a larger stand-in) is listed
# (alarmdef_require_listed fails the configuration on one that is not); installed headers keep
# their subfolder. Only INSTALL_HEADERS are installed: those that the library's public headers
# include or name in their functions. BUILD_ONLY_HEADERS (test rigs such as the trace capture,
# the statement journal and the fault plan, the tool interfaces, the stand-in's internals)
# serve this build only. DEPENDS are what the installed headers need, and reach every user;
# PRIVATE_DEPENDS (the engines, the parser, ACE) only this library, so that a user of the package
# neither finds them nor gets their include folders. Each library carries the project's version
# in its file name and its major version in its soname. LAYERS (object libraries: the layers of a
# larger stand-in, each built on its own) make up the library in place of SOURCES, which are then
# only checked to be listed.
include(${CMAKE_CURRENT_LIST_DIR}/AlarmdefSources.cmake)

function(alarmdef_platform_component name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" ""
    "SOURCES;INSTALL_HEADERS;BUILD_ONLY_HEADERS;DEPENDS;PRIVATE_DEPENDS;LAYERS")
  alarmdef_require_listed(${CMAKE_CURRENT_SOURCE_DIR} RECURSE
    ${_arg_SOURCES} ${_arg_INSTALL_HEADERS} ${_arg_BUILD_ONLY_HEADERS})
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(_compiled ${_arg_SOURCES})
  if(_arg_LAYERS)
    set(_compiled "")
  endif()
  add_library(kort_${name} SHARED
    ${_compiled} ${_arg_INSTALL_HEADERS} ${_arg_BUILD_ONLY_HEADERS})
  add_library(alarmdef::kort_${name} ALIAS kort_${name})
  target_include_directories(kort_${name} PUBLIC
    $<BUILD_INTERFACE:${ALARMDEF_SRC_ROOT}/platform>
    $<INSTALL_INTERFACE:${ALARMDEF_INSTALL_INCLUDEDIR}/platform>)
  target_compile_features(kort_${name} PUBLIC cxx_std_17)
  target_compile_options(kort_${name} PRIVATE ${ALARMDEF_WARNINGS})
  target_link_libraries(kort_${name} PUBLIC ${_arg_DEPENDS}
    PRIVATE ${_arg_PRIVATE_DEPENDS} ${_arg_LAYERS})
  set_target_properties(kort_${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  install(TARGETS kort_${name} EXPORT alarmdefTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(_header ${_arg_INSTALL_HEADERS})
    get_filename_component(_subfolder ${_header} DIRECTORY)
    install(FILES ${_header}
      DESTINATION ${ALARMDEF_INSTALL_INCLUDEDIR}/platform/${_folder}/${_subfolder})
  endforeach()
endfunction()
