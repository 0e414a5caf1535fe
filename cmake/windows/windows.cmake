# The Windows build (cmake/windows/toolchain-mingw64.cmake): the Qt-free core,
# the Win32 platform layer, the harness, the core tests and the platform
# layer's tests, each a static program that runs on Windows or under Wine.
# The Qt shell is not part of it. scripts/test-windows.sh builds and runs it.
#
# SQLite comes from its amalgamation (scripts/windows-sqlite.sh makes it from
# Debian's pinned sources), GoogleTest from Debian's sources in
# /usr/src/googletest, nlohmann-json from the host's headers.

set(NILORA_WINDOWS_SQLITE_DIR "${CMAKE_BINARY_DIR}/sqlite" CACHE PATH "Folder of sqlite3.c and sqlite3.h")
set(NILORA_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")

if(NOT EXISTS "${NILORA_WINDOWS_SQLITE_DIR}/sqlite3.c")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-sqlite.sh "${NILORA_WINDOWS_SQLITE_DIR}"
                  RESULT_VARIABLE nilora_sqlite_result)
  if(NOT nilora_sqlite_result EQUAL 0)
    message(FATAL_ERROR "the SQLite amalgamation could not be made (scripts/windows-sqlite.sh)")
  endif()
endif()

# A build for running the tests: the time goes into compiling, so the C++
# code is not optimised (SQLite, compiled once, is).
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE NiloraTest)
endif()
set(CMAKE_CXX_FLAGS_NILORATEST "-O0")
set(CMAKE_C_FLAGS_NILORATEST "-O1")

# The tests find the harness and the sources by the paths of this build;
# under Wine the host's root is the drive Z:.
set(NILORA_WINDOWS_DRIVE "Z:" CACHE STRING "Drive under which the tests see the build's paths")

# Static programs: nothing beside the .exe but the system's own DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
# GNU ld takes well over a minute for the test program alone; LLVM's linker,
# which reads MinGW's objects and libraries too, takes about a second. This
# compiler calls its own ld by full path whatever -fuse-ld says, so a specs
# file names the linker instead.
find_program(NILORA_LLD ld.lld)
if(NILORA_LLD)
  file(WRITE "${CMAKE_BINARY_DIR}/lld.specs" "*linker:\n${NILORA_LLD}\n\n")
  add_link_options("-specs=${CMAKE_BINARY_DIR}/lld.specs")
endif()
# GCC 12's static libstdc++ for Windows defines std::type_info::operator==
# out of line, which C++23 code also emits inline; both are the same function.
add_link_options(-Wl,--allow-multiple-definition)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

enable_language(C)
# Compiled with the options of Debian's library, which the Linux build links.
add_library(nilora_sqlite STATIC "${NILORA_WINDOWS_SQLITE_DIR}/sqlite3.c")
target_include_directories(nilora_sqlite SYSTEM PUBLIC "${NILORA_WINDOWS_SQLITE_DIR}")
target_compile_options(nilora_sqlite PRIVATE -fno-strict-aliasing)
target_compile_definitions(nilora_sqlite PRIVATE
  SQLITE_SECURE_DELETE SQLITE_ENABLE_COLUMN_METADATA SQLITE_ENABLE_FTS3 SQLITE_ENABLE_FTS3_PARENTHESIS
  SQLITE_ENABLE_FTS4 SQLITE_ENABLE_FTS5 SQLITE_ENABLE_RTREE=1 SQLITE_SOUNDEX=1 SQLITE_ENABLE_UNLOCK_NOTIFY
  SQLITE_OMIT_LOOKASIDE=1 SQLITE_ENABLE_DBSTAT_VTAB SQLITE_ALLOW_ROWID_IN_VIEW
  SQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 SQLITE_ENABLE_JSON1 SQLITE_LIKE_DOESNT_MATCH_BLOBS SQLITE_THREADSAFE=1
  SQLITE_USE_URI=1 SQLITE_MAX_SCHEMA_RETRY=25 SQLITE_ENABLE_PREUPDATE_HOOK SQLITE_ENABLE_SESSION
  SQLITE_ENABLE_STMTVTAB SQLITE_MAX_VARIABLE_NUMBER=250000 SQLITE_OMIT_LOAD_EXTENSION)
set_source_files_properties("${NILORA_WINDOWS_SQLITE_DIR}/sqlite3.c" PROPERTIES COMPILE_OPTIONS "-w")
add_library(SQLite::SQLite3 ALIAS nilora_sqlite)

# nlohmann-json is header-only: only its own folder of the host's headers is
# handed to the cross compiler, never /usr/include as a whole.
set(nilora_json_dir "${CMAKE_BINARY_DIR}/nlohmann-include")
if(NOT EXISTS "${nilora_json_dir}/nlohmann/json.hpp")
  file(MAKE_DIRECTORY "${nilora_json_dir}")
  file(COPY /usr/include/nlohmann DESTINATION "${nilora_json_dir}")
endif()
add_library(nilora_json INTERFACE)
target_include_directories(nilora_json SYSTEM INTERFACE "${nilora_json_dir}")
add_library(nlohmann_json::nlohmann_json ALIAS nilora_json)

set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${NILORA_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# As on Linux, a warning of our own code fails the build (SQLite and
# GoogleTest are added above, without it).
include(cmake/warnings.cmake)

# The core: the same layers as on Linux, with the *_win32.cpp files.
include(cmake/unity.cmake)
set(CMAKE_UNITY_BUILD ON)
include(cmake/layers.cmake)
# The system's random source of the row ids.
target_link_libraries(nilora_clock PRIVATE bcrypt)
# Every file above the clock parses the JSON header; once is enough.
set(nilora_common_headers <nlohmann/json.hpp> <expected> <filesystem> <functional> <map> <mutex> <optional> <string>
    <string_view> <vector>)
target_precompile_headers(nilora_lib PRIVATE ${nilora_common_headers})
get_property(nilora_layers GLOBAL PROPERTY NILORA_LAYERS)
foreach(layer IN LISTS nilora_layers)
  if(NOT layer MATCHES "^nilora_(clock|lib)$")
    target_precompile_headers(${layer} REUSE_FROM nilora_lib)
  endif()
endforeach()
include(cmake/migrations.cmake)
include(cmake/voice.cmake)

# The Win32 platform layer: what the Windows shell hands the core.
file(GLOB NILORA_WINDOWS_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/windows/*.cpp)
list(FILTER NILORA_WINDOWS_PLATFORM_SOURCES EXCLUDE REGEX "_test\\.cpp$")
add_library(nilora_platform_windows STATIC ${NILORA_WINDOWS_PLATFORM_SOURCES})
set_target_properties(nilora_platform_windows PROPERTIES UNITY_BUILD OFF)
target_precompile_headers(nilora_platform_windows REUSE_FROM nilora_lib)
target_link_libraries(nilora_platform_windows PUBLIC nilora_storage shell32 ole32 shlwapi advapi32 user32 winmm uuid)

file(GLOB NILORA_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(nilora_test_support STATIC ${NILORA_TEST_SUPPORT_SOURCES})
target_precompile_headers(nilora_test_support REUSE_FROM nilora_lib)
target_include_directories(nilora_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(nilora_test_support PUBLIC nilora_core)
target_compile_definitions(nilora_test_support PRIVATE NILORA_HARNESS_PATH="${NILORA_WINDOWS_DRIVE}$<TARGET_FILE:nilora-harness>")

add_executable(nilora-harness ${CMAKE_SOURCE_DIR}/src/harness/main.cpp)
target_precompile_headers(nilora-harness REUSE_FROM nilora_lib)
target_link_libraries(nilora-harness PRIVATE nilora_core nilora_test_support)

# The core tests, less those that drive Linux itself: child processes killed
# by signal, a tmpfs filled up.
file(GLOB_RECURSE NILORA_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/src/*_test.cpp)
list(FILTER NILORA_TEST_SOURCES EXCLUDE REGEX "/src/app/|/src/platform/linux/|/tests/platform/linux/|/tests/support/|/tests/windows/")
list(FILTER NILORA_TEST_SOURCES EXCLUDE REGEX "/tests/reliability/(crash_loop|fuzz_)[^/]*\\.cpp$")
list(FILTER NILORA_TEST_SOURCES EXCLUDE REGEX "/tests/reliability/full_disk_test\\.cpp$")
# The update check's HTTPS transport is libcurl, on Linux only.
list(FILTER NILORA_TEST_SOURCES EXCLUDE REGEX "/tests/(update/https_feed|platform/xdg_opener)_test\\.cpp$")
# The autostart entry is Linux's way of starting at sign-in.
list(FILTER NILORA_TEST_SOURCES EXCLUDE REGEX "/tests/platform/xdg_autostart_test\\.cpp$")
# The Linux desktop probe's tests run against an X server and a session bus.
list(FILTER NILORA_TEST_SOURCES EXCLUDE REGEX "/tests/linux_probe/")
set(NILORA_GTEST_LIBS gtest gtest_main gmock)
set(NILORA_TEST_SOURCE_DIR "${NILORA_WINDOWS_DRIVE}${CMAKE_SOURCE_DIR}")
include(cmake/layer_tests.cmake)
add_executable(nilora_tests ${NILORA_TEST_SOURCES})
target_precompile_headers(nilora_tests PRIVATE ${nilora_common_headers} <gtest/gtest.h> <gmock/gmock.h>)
target_link_libraries(nilora_tests PRIVATE nilora_core nilora_test_support gtest gtest_main gmock)
target_compile_definitions(nilora_tests PRIVATE
  NILORA_SOURCE_DIR="${NILORA_WINDOWS_DRIVE}${CMAKE_SOURCE_DIR}"
  NILORA_HARNESS_PATH="${NILORA_WINDOWS_DRIVE}$<TARGET_FILE:nilora-harness>")
add_dependencies(nilora_tests nilora-harness)

# The platform layer against Wine's (or Windows') own implementation.
file(GLOB NILORA_WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
add_executable(nilora_windows_tests ${NILORA_WINDOWS_TEST_SOURCES})
set_target_properties(nilora_windows_tests PROPERTIES UNITY_BUILD OFF)
target_link_libraries(nilora_windows_tests PRIVATE nilora_platform_windows nilora_test_support gtest gtest_main gmock)
