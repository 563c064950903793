# alarmdef_require_listed(DIR FILE...)
# Fails the configuration when DIR holds a .cpp or .h file that is not among FILE... (names
# relative to DIR). Sources and headers are listed by hand, so that a new file - and whether
# it is built, and whether it is installed - is a visible change to a CMake list; this check
# keeps a file from being forgotten (and so neither built nor tested) when the list is not.
function(alarmdef_require_listed dir)
  file(GLOB _present CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.cpp ${dir}/*.h)
  set(_missing "")
  foreach(_file ${_present})
    if(NOT _file IN_LIST ARGN)
      string(APPEND _missing " ${_file}")
    endif()
  endforeach()
  if(_missing)
    file(RELATIVE_PATH _where ${PROJECT_SOURCE_DIR} ${dir})
    message(FATAL_ERROR "${_where}: not listed in its CMakeLists.txt:${_missing}")
  endif()
endfunction()
