# GoogleTest for a cross build (Windows, ARM), from the sources Debian ships (libgtest-dev),
# built with this build's compiler: the installed libraries are the host's. Its own code is
# not held to this project's warnings. It makes the targets GTest::gtest and
# GTest::gtest_main, as the installed package does.
set(ZASK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for a cross build's tests")
if(NOT EXISTS ${ZASK_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "The tests of a cross build need the GoogleTest sources in ${ZASK_GOOGLETEST_SOURCE} "
                      "(apt-get install libgtest-dev), or configure with -DBUILD_TESTING=OFF.")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZASK_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
