# FmdbLayersIncludeDownward: the fault database's folders are layers (fmdb/CMakeLists.txt lists
# them, each with the layers below it); a source that includes a header of a layer above its own,
# or of a folder that is no layer, fails the test.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
get_property(_fmdb_layer_table GLOBAL PROPERTY ALARMDEF_FMDB_LAYER_TABLE)
add_test(NAME FmdbLayersIncludeDownward
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_fmdb_layers.py
    ${ALARMDEF_SRC_ROOT}/platform/fmdb ${_fmdb_layer_table})
