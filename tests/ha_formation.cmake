# HighAvailabilityFormationSecrets: scripts/pg-ha starts a formation of its own without a
# password on any command line or in any log, and `pg-cluster stop --ha DIR` removes it. Named
# like the high-availability suite, so that it runs in the normal build only.
add_test(NAME HighAvailabilityFormationSecrets
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/ha_formation_secrets_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(HighAvailabilityFormationSecrets PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 400)
