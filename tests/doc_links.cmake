# DocLinks: every link of the README and docs/*.md names a file that exists and a heading of it
# (scripts/check_links.py), and the check itself on small pages with broken and sound links.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME DocLinks
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_links_test.py)
set_tests_properties(DocLinks PROPERTIES
  ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/scripts;PYTHONDONTWRITEBYTECODE=1")
