# The Linux desktop probe (src/platform/linux/context_x11.cpp and the
# desktop idle readers) tested natively against an Xvfb and a dbus-daemon the
# tests start themselves, with stand-ins for GNOME's idle monitor and for a
# Wayland compositor's idle notices that the desktop program's tests use too.

list(FILTER NILORA_TEST_SOURCES EXCLUDE REGEX "/tests/linux_probe/")
find_package(X11)
find_package(PkgConfig)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(GIO IMPORTED_TARGET gio-2.0)
endif()
if(X11_FOUND AND TARGET X11::Xss AND TARGET X11::Xext AND GIO_FOUND)
  add_executable(nilora-idle-monitor-standin ${CMAKE_SOURCE_DIR}/tests/linux_probe/idle_monitor_standin.cpp)
  target_link_libraries(nilora-idle-monitor-standin PRIVATE PkgConfig::GIO)

  pkg_check_modules(WAYLAND_SERVER REQUIRED IMPORTED_TARGET wayland-server)
  add_executable(nilora-wayland-idle-standin ${CMAKE_SOURCE_DIR}/tests/linux_probe/wayland_idle_standin.cpp
                 ${CMAKE_SOURCE_DIR}/src/platform/linux/wayland_idle_protocol.cpp)
  target_include_directories(nilora-wayland-idle-standin PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(nilora-wayland-idle-standin PRIVATE PkgConfig::WAYLAND_SERVER)

  add_executable(nilora_linux_probe_tests ${CMAKE_SOURCE_DIR}/tests/linux_probe/context_x11_test.cpp)
  target_compile_options(nilora_linux_probe_tests PRIVATE ${NILORA_TEST_CODE_OPTIONS})
  target_link_libraries(nilora_linux_probe_tests PRIVATE nilora_linux X11::X11 GTest::gtest GTest::gtest_main)
  target_compile_definitions(nilora_linux_probe_tests PRIVATE
    NILORA_IDLE_STANDIN="$<TARGET_FILE:nilora-idle-monitor-standin>"
    NILORA_WAYLAND_IDLE_STANDIN="$<TARGET_FILE:nilora-wayland-idle-standin>")
  add_dependencies(nilora_linux_probe_tests nilora-idle-monitor-standin nilora-wayland-idle-standin)
  include(GoogleTest)
  gtest_discover_tests(nilora_linux_probe_tests DISCOVERY_TIMEOUT 60)
endif()
