# DemoTables: scripts/demo-tables with the built tool; the demo checks that the update refuses
# to drop stored values and that a second reconciliation has nothing left to do.
if(TARGET alarmdef_tool)
  add_test(NAME DemoTables COMMAND ${PROJECT_SOURCE_DIR}/scripts/demo-tables
    $<TARGET_FILE:alarmdef_tool>)
  # The demo reads ALARMDEF_TEST_PG_URI; until the fault database runs on PostgreSQL it stays on
  # SQLite here.
  set_tests_properties(DemoTables PROPERTIES TIMEOUT 300 ENVIRONMENT "ALARMDEF_TEST_PG_URI=")
endif()
