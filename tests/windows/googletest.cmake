# GoogleTest for the Windows build, built without threads (../googletest.cmake). And how a
# test of the Windows build runs: under Wine (tests/windows/wine-run), in a prefix of this
# build's own that the test wine_prefix prepares once, before any test that needs it.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/../googletest.cmake)

set(ZASK_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine)
set(ZASK_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run ${ZASK_WINE_PREFIX})

# The prefix, and one Wine server kept for it while the tests run (ended after them, also
# when one fails), so that no test meets a server that is going away.
add_test(NAME wine_prefix COMMAND ${ZASK_WINE_RUN} --start-server)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 600 LABELS windows)
add_test(NAME wine_server_stop COMMAND ${ZASK_WINE_RUN} --stop-server)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60 LABELS windows)

# zask_windows_test(TARGET LABEL): the test program as one test, run under Wine. One Wine
# process for all of its cases: starting one costs about half a second.
function(zask_windows_test target label)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${ZASK_WINE_RUN}")
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine LABELS "${label};windows")
endfunction()
