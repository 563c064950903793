# DemoTables: scripts/demo-tables with the built tool; the demo checks that the update refuses
# to drop stored values and that a second reconciliation has nothing left to do. When
# scripts/test could start a PostgreSQL cluster (ALARMDEF_TEST_PG_URI is set) or under CI, it
# also runs on PostgreSQL, on a private cluster of its own, so that its tables do not meet
# those of the tests on the shared one.
if(TARGET alarmdef_tool)
  add_test(NAME DemoTables
    COMMAND sh -c [=[
      if [ -n "${ALARMDEF_TEST_PG_URI:-}" ] || [ "${CI:-}" = true ]; then
        exec "$0" --postgres "$1"
      fi
      exec "$0" "$1"]=]
      ${PROJECT_SOURCE_DIR}/scripts/demo-tables $<TARGET_FILE:alarmdef_tool>)
  set_tests_properties(DemoTables PROPERTIES TIMEOUT 300)
endif()
