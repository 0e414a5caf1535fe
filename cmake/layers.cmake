# The core's layers (the README's Layout), one static library each. A layer
# links the layer just below it, PUBLIC because its headers build on that
# layer's types; what only its sources use it links PRIVATE. Sources are
# globbed per folder, so a new file joins its layer by where it is put.
#
# Per-system files sit beside the portable code and are chosen here by name:
# *_posix.cpp on Linux, *_win32.cpp on Windows. No source of a layer switches
# on the system itself.
#
# Two checks make the order a build failure, not only a convention:
# - scripts/check-includes.sh runs before any layer compiles, and fails the
#   build on an include of a layer above (quoted or in angle brackets);
# - every layer has a link check: a program that links all of the layer's
#   objects and only the layers below it, so a call upward, whatever header
#   declared it, is an undefined reference.

# The include order, bottom first: each entry is one rank of folders under
# src/. A folder may include its own headers and those of any rank below,
# never one of its own rank or above. This list is the one place the order is
# written: scripts/check-includes.sh reads it from here, and the layers below
# are built from it. The last ranks are not core layers: the Linux and Win32
# implementations with the test doubles, then the shell and the harness.
set(NILORA_LAYER_ORDER
  "clock"
  "lib"
  "context"
  "platform"
  "storage"
  "repeat"
  "reminders"
  "breaks quiet notes work voice pet update"
  "focus day"
  "scheduler"
  "desktop"
  "core"
  "platform/linux platform/windows tests/support"
  "app harness"
)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(NILORA_OTHER_SYSTEM posix)
else()
  set(NILORA_OTHER_SYSTEM win32)
endif()

# The include order, checked again whenever a source or header changes.
file(GLOB_RECURSE nilora_checked_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/include-order.ok
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-includes.sh
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/include-order.ok
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/check-includes.sh ${CMAKE_SOURCE_DIR}/cmake/layers.cmake ${nilora_checked_files}
  COMMENT "Checking the include order of src/ (scripts/check-includes.sh)"
  VERBATIM)
add_custom_target(nilora_include_check DEPENDS ${CMAKE_BINARY_DIR}/include-order.ok)

option(NILORA_LINK_CHECKS "Link every layer against the layers below it alone" ON)
file(WRITE ${CMAKE_BINARY_DIR}/link_check_main.cpp "int main() { return 0; }\n")

# nilora_layer(<target> FOLDERS <folder under src>... [FLAT] LINKS <PUBLIC|PRIVATE target>...)
# FLAT globs only the folder itself, not the folders inside it.
function(nilora_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 L "FLAT" "" "FOLDERS;LINKS")
  set(sources "")
  foreach(folder IN LISTS L_FOLDERS)
    if(L_FLAT)
      file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    else()
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    endif()
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "_${NILORA_OTHER_SYSTEM}\\.cpp$")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} ${L_LINKS})
  add_dependencies(${target} nilora_include_check)
  set_property(GLOBAL APPEND PROPERTY NILORA_LAYERS ${target})
  if(NILORA_LINK_CHECKS)
    add_executable(${target}_link_check ${CMAKE_BINARY_DIR}/link_check_main.cpp)
    target_link_libraries(${target}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  endif()
endfunction()

nilora_layer(nilora_clock FOLDERS clock)
nilora_layer(nilora_lib FOLDERS lib LINKS PUBLIC nilora_clock nlohmann_json::nlohmann_json Threads::Threads)
nilora_layer(nilora_context FOLDERS context LINKS PUBLIC nilora_lib)
# The interfaces the core is handed; the implementations in platform/linux
# and platform/windows are libraries of their own, above the core.
nilora_layer(nilora_platform FOLDERS platform FLAT LINKS PUBLIC nilora_context)
nilora_layer(nilora_storage FOLDERS storage LINKS PUBLIC nilora_platform SQLite::SQLite3)
nilora_layer(nilora_repeat FOLDERS repeat LINKS PUBLIC nilora_storage)
nilora_layer(nilora_reminders FOLDERS reminders LINKS PUBLIC nilora_repeat)
# The features beside each other, the rank just above reminders: each sees
# reminders and what is below, never another of them.
list(FIND NILORA_LAYER_ORDER "reminders" reminders_rank)
math(EXPR features_rank "${reminders_rank} + 1")
list(GET NILORA_LAYER_ORDER ${features_rank} NILORA_FEATURES)
separate_arguments(NILORA_FEATURES UNIX_COMMAND "${NILORA_FEATURES}")
foreach(feature IN LISTS NILORA_FEATURES)
  nilora_layer(nilora_${feature} FOLDERS ${feature} LINKS PUBLIC nilora_reminders)
endforeach()
list(TRANSFORM NILORA_FEATURES PREPEND nilora_ OUTPUT_VARIABLE nilora_feature_targets)
nilora_layer(nilora_focus FOLDERS focus LINKS PUBLIC ${nilora_feature_targets})
nilora_layer(nilora_day FOLDERS day LINKS PUBLIC ${nilora_feature_targets})
nilora_layer(nilora_scheduler FOLDERS scheduler LINKS PUBLIC nilora_focus nilora_day)
nilora_layer(nilora_desktop FOLDERS desktop LINKS PUBLIC nilora_scheduler)
# The composition root: what the shell, the harness and the tests link.
nilora_layer(nilora_core FOLDERS core LINKS PUBLIC nilora_desktop)
