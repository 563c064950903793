# BenchRegression: the benchmark regression check (scripts/bench_regression.py) on small
# hand-written results, so that a check that can no longer fail shows without a bench run.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME BenchRegression
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/scripts/bench_regression_test.py)
set_tests_properties(BenchRegression PROPERTIES
  ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/scripts;PYTHONDONTWRITEBYTECODE=1")
