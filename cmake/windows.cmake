# The Windows build (see cmake/mingw-w64-x86_64.cmake): what builds there today, the
# console pieces free of any system, the Windows console backend, and their tests, which
# CTest runs under Wine in a prefix of the build's own.

set(ZASK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")

add_library(console_core STATIC
  console/cp437.cpp console/headless.cpp console/key_events.cpp console/keys.cpp
  console/cell_writer.cpp console/screen.cpp console/text.cpp)
target_include_directories(console_core PUBLIC ${CMAKE_SOURCE_DIR})

add_library(console_windows STATIC console/windows/console_backend.cpp)
target_link_libraries(console_windows PUBLIC console_core)

# Shows what a console can show and logs the key events it sends (see its first lines).
add_executable(console_probe tests/windows/probe/console_probe.cpp)
target_link_libraries(console_probe PRIVATE console_windows)

if(NOT ZASK_TESTS)
  return()
endif()

# GoogleTest from the sources Debian ships, built with this compiler; its own code is not
# held to this project's warnings.
get_directory_property(zask_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${ZASK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${zask_compile_options}")

enable_testing()
set(ZASK_WINE_RUN ${CMAKE_SOURCE_DIR}/tests/windows/wine-run ${CMAKE_BINARY_DIR}/wine)

# Prepares the Wine prefix once, before any test needs it.
add_test(NAME wine_prefix COMMAND ${ZASK_WINE_RUN} --prepare)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)

function(zask_windows_tests name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE console_windows GTest::gtest_main)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ZASK_WINE_RUN}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
endfunction()

# The program the console backend tests run in a console of their own.
add_executable(backend_child tests/windows/backend_child.cpp)
target_link_libraries(backend_child PRIVATE console_windows)

file(GLOB windows_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*_test.cpp)
zask_windows_tests(console_windows_tests
  tests/console/cell_writer_test.cpp tests/console/keys_test.cpp tests/console/key_events_test.cpp
  ${windows_test_sources})
add_dependencies(console_windows_tests backend_child)
# The pseudo console calls are declared from this version on.
target_compile_definitions(console_windows_tests PRIVATE NTDDI_VERSION=0x0A000006)
