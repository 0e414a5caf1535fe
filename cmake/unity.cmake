# Where a build compiles a target's files a few at a time in one unit
# (CMAKE_UNITY_BUILD: the builds that only test, the test programs of CI's),
# the shared headers are parsed once per unit instead of once per file: half
# the compile time. Files whose file-local helpers share a name with a
# neighbour's are compiled on their own; code that includes a system's
# headers (X11's and Windows' macros) is kept out where its target is made.
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
set_source_files_properties(
  src/storage/folder_lock_posix.cpp
  src/work/input.cpp
  src/work/projects.cpp
  tests/lib/duplicate_keys_test.cpp
  tests/settings/harness_settings_test.cpp
  tests/settings/sign_in_test.cpp
  tests/work/report_harness_test.cpp
  tests/work/tasks_harness_test.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
