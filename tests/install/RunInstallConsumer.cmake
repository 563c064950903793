# Run by the InstallConsumer test (cmake -P). Inputs: BUILD_DIR, CONFIG, CONSUMER_DIR, WORK_DIR,
# GENERATOR, CXX_COMPILER, SANITIZE (comma-separated, may be empty).
set(_prefix ${WORK_DIR}/prefix)
set(_consumer_build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${_rc}):\n${_out}")
  endif()
  message(STATUS "${what}: ok")
endfunction()

set(_config_args)
if(CONFIG)
  set(_config_args --config ${CONFIG})
endif()
run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_prefix} ${_config_args})

# A consumer of a sanitized build must link the sanitizer runtimes too.
set(_flags)
if(SANITIZE)
  set(_flags "-DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE}"
             "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE}")
endif()
run_step("configure consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${_consumer_build}
  -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${_prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_BUILD_TYPE=${CONFIG} ${_flags})
run_step("build consumer" ${CMAKE_COMMAND} --build ${_consumer_build} ${_config_args})

find_program(_consumer_exe alarmdef_consumer PATHS ${_consumer_build} ${_consumer_build}/${CONFIG}
  NO_DEFAULT_PATH)
if(NOT _consumer_exe)
  message(FATAL_ERROR "the consumer program was not built")
endif()
run_step("run consumer" ${_consumer_exe})
