# alarmdef_require_listed(DIR [RECURSE] FILE...)
# Fails the configuration when DIR (with RECURSE: DIR and its subfolders) holds a .cpp or .h
# file that is not among FILE... (names relative to DIR). Sources and headers are listed by hand,
# so that a new file - and whether it is built, and whether it is installed - is a visible
# change to a CMake list; this check keeps a file from being forgotten (and so neither built nor
# tested) when the list is not.
function(alarmdef_require_listed dir)
  set(_files ${ARGN})
  set(_glob GLOB)
  if(_files AND "${ARGV1}" STREQUAL "RECURSE")
    list(REMOVE_AT _files 0)
    set(_glob GLOB_RECURSE)
  endif()
  file(${_glob} _present CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.cpp ${dir}/*.h)
  set(_missing "")
  foreach(_file ${_present})
    if(NOT _file IN_LIST _files)
      string(APPEND _missing " ${_file}")
    endif()
  endforeach()
  if(_missing)
    file(RELATIVE_PATH _where ${PROJECT_SOURCE_DIR} ${dir})
    message(FATAL_ERROR "${_where}: not listed in its CMakeLists.txt:${_missing}")
  endif()
endfunction()
