# alarmdef_platform_component(NAME DEPS...)
# Builds one stand-in for an outside platform component as a shared library of its own
# (so that its process-wide state exists once, however many libraries link it), from every
# .cpp in the calling folder, and installs it with its headers.
function(alarmdef_platform_component name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  add_library(kort_${name} SHARED ${_src})
  add_library(alarmdef::kort_${name} ALIAS kort_${name})
  target_include_directories(kort_${name} PUBLIC
    $<BUILD_INTERFACE:${ALARMDEF_SRC_ROOT}/platform>
    $<INSTALL_INTERFACE:${ALARMDEF_INSTALL_INCLUDEDIR}/platform>)
  target_compile_options(kort_${name} PRIVATE ${ALARMDEF_WARNINGS})
  target_link_libraries(kort_${name} PUBLIC ${ARGN})
  install(TARGETS kort_${name} EXPORT alarmdefTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${_hdr} DESTINATION ${ALARMDEF_INSTALL_INCLUDEDIR}/platform/${_folder})
endfunction()
