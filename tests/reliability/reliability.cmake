# The reliability suite's programs. Its tests (*_test.cpp) join nilora_tests
# through the tests glob; the crash loop and the fuzz targets are programs of
# their own.

list(FILTER NILORA_TEST_SOURCES EXCLUDE REGEX "/tests/reliability/(crash_loop|fuzz_)[^/]*\\.cpp$")

# A harness killed at random moments while it writes: 50 rounds with a fixed
# seed here; `nilora-crash-loop --harness build/nilora-harness --rounds 1000`
# by hand.
add_executable(nilora-crash-loop ${CMAKE_SOURCE_DIR}/tests/reliability/crash_loop.cpp)
target_link_libraries(nilora-crash-loop PRIVATE nilora_core)
add_test(NAME reliability.crash_loop
         COMMAND nilora-crash-loop --harness $<TARGET_FILE:nilora-harness> --rounds 50 --seed 1 --quiet)
set_tests_properties(reliability.crash_loop PROPERTIES TIMEOUT 600)
# The core-only build names nilora_tests and the harness; the crash loop comes with them.
cmake_language(DEFER CALL add_dependencies nilora_tests nilora-crash-loop)

# libFuzzer targets (scripts/fuzz.sh): a build of their own with clang,
# configured with -DNILORA_BUILD_FUZZ=ON; the normal build never needs clang.
option(NILORA_BUILD_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(NILORA_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "NILORA_BUILD_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++-16")
  endif()
  # libstdc++ 12 offers std::expected only to compilers that announce C++20
  # concepts in full; clang 16 implements what it needs but does not say so.
  set(nilora_fuzz_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined)
  # On the lowest layer, PUBLIC: every layer and everything that links one
  # (the Linux platform library, the test doubles) is compiled alike.
  target_compile_options(nilora_clock PUBLIC ${nilora_fuzz_flags} -fsanitize=fuzzer-no-link)
  target_link_options(nilora_clock PUBLIC -fsanitize=address,undefined)
  # This build runs in every test run: scripts/fuzz.sh turns on the
  # precompiled headers (NILORA_PRECOMPILED_HEADERS).
  foreach(target fuzz_args fuzz_harness_line)
    add_executable(${target} ${CMAKE_SOURCE_DIR}/tests/reliability/${target}.cpp)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE nilora_core nilora_test_support)
  endforeach()
  # The harness's source, built into the line target, makes the update feed on libcurl.
  target_link_libraries(fuzz_harness_line PRIVATE nilora_linux)
  add_executable(nilora-fuzz-seeds ${CMAKE_SOURCE_DIR}/tests/reliability/fuzz_seeds.cpp)
  target_link_libraries(nilora-fuzz-seeds PRIVATE nilora_core GTest::gtest)
endif()
