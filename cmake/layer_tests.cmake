# The tests of one layer, in a program that links that layer and what is
# below it, nothing more: a test that calls into a layer above it is an
# undefined reference, not a test that passes because everything happens to
# be linked. The files named here leave the one big test program
# (nilora_tests), which keeps every test that needs the test app, the
# harness or a layer above its own folder's:
#   tests/breaks, tests/notes, tests/reminders (their fixtures build a test app),
#   tests/desktop, tests/focus, tests/harness, tests/reliability, tests/update,
#   tests/voice (the test app or the harness), the rest of tests/lib
#   (app_setup, dispatcher: the test app; part_lock, state: the scheduler's
#   state), of tests/storage (backup, delete_all, export), tests/settings
#   (commands, open_external, sign_in, store, harness_settings), tests/pet
#   (motion, pet_exit, watchdog_phase, pet_harness), tests/scheduler
#   (harness_scenario, jobs, loop, pass: the core) and tests/work (the test app or the
#   harness), and the Linux platform's own *_test.cpp under src/.
#
# Before including this file, set NILORA_GTEST_LIBS (GoogleTest's targets of
# this build) and NILORA_TEST_SOURCE_DIR (the sources' folder as the tests see
# it). Every program made here is listed in <build>/layer-tests.txt and built
# by the target nilora_layer_tests, for the runners that do not ask CTest.

set(nilora_layer_test_list "${CMAKE_BINARY_DIR}/layer-tests.txt")
file(WRITE "${nilora_layer_test_list}" "")
add_custom_target(nilora_layer_tests)

# nilora_layer_tests(<folder under tests> LAYER <target> FILES <name>... [SUPPORT <file under tests/support>...])
function(nilora_layer_tests folder)
  cmake_parse_arguments(PARSE_ARGV 1 T "" "LAYER" "FILES;SUPPORT")
  set(sources "")
  foreach(name IN LISTS T_FILES)
    list(APPEND sources "${CMAKE_SOURCE_DIR}/tests/${folder}/${name}.cpp")
  endforeach()
  set(remaining ${NILORA_TEST_SOURCES})
  list(REMOVE_ITEM remaining ${sources})
  list(LENGTH sources wanted)
  list(LENGTH NILORA_TEST_SOURCES before)
  list(LENGTH remaining after)
  math(EXPR moved "${before} - ${after}")
  if(NOT moved EQUAL wanted)
    message(FATAL_ERROR "nilora_layer_tests(${folder}): a named file is not among the test sources: ${T_FILES}")
  endif()
  foreach(name IN LISTS T_SUPPORT)
    list(APPEND sources "${CMAKE_SOURCE_DIR}/tests/support/${name}")
  endforeach()

  set(target nilora_${folder}_tests)
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${NILORA_TEST_CODE_OPTIONS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${T_LAYER} ${NILORA_GTEST_LIBS})
  target_compile_definitions(${target} PRIVATE NILORA_SOURCE_DIR="${NILORA_TEST_SOURCE_DIR}")
  add_dependencies(nilora_layer_tests ${target})
  file(APPEND "${nilora_layer_test_list}" "${target}\n")
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
  set(NILORA_TEST_SOURCES ${remaining} PARENT_SCOPE)
endfunction()

nilora_layer_tests(clock LAYER nilora_clock FILES clock_test)
nilora_layer_tests(lib LAYER nilora_lib FILES args_test call_args_test duplicate_keys_test text_test)
nilora_layer_tests(context LAYER nilora_context FILES consent_store_test user_context_test)
nilora_layer_tests(repeat LAYER nilora_repeat FILES repeat_test)
nilora_layer_tests(storage LAYER nilora_storage FILES migrations_test purge_test schema_test sqlite_memory_test)
# The settings' rules live in the storage layer.
nilora_layer_tests(settings LAYER nilora_storage FILES prefs_test repair_test validate_test)
nilora_layer_tests(pet LAYER nilora_pet FILES placement_test SUPPORT fake_desktop.cpp)
nilora_layer_tests(scheduler LAYER nilora_scheduler FILES pet_messages_test)
nilora_layer_tests(work LAYER nilora_work FILES rules_test summary_test)
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  nilora_layer_tests(platform LAYER nilora_linux FILES xdg_autostart_test xdg_opener_test)
endif()
