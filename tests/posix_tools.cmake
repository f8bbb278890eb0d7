# What the POSIX tests need besides GoogleTest: tmux and libvterm (terminal, faults, e2e in
# tmux), man and dpkg-deb (the installed files and the package). A cross build (ARM) builds
# GoogleTest for its target and runs only the unit tests, under qemu-user: its presets
# switch the others off.
option(ZASK_TERMINAL_TESTS "Build the tests that need tmux and libvterm (terminal, faults, e2e in tmux)" ON)
option(ZASK_INSTALL_TESTS "Build the tests of the installed files and the Debian package (man, dpkg-deb)" ON)

if(CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/googletest.cmake)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

set(zask_missing "")
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  list(APPEND zask_missing "qemu-user to run the target's tests (apt-get install qemu-user)")
endif()
if(ZASK_TERMINAL_TESTS)
  find_package(PkgConfig)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(VTERM IMPORTED_TARGET vterm)
  endif()
  if(NOT VTERM_FOUND)
    list(APPEND zask_missing "libvterm (apt-get install libvterm-dev pkg-config)")
  endif()
  find_program(ZASK_TMUX tmux)
  if(NOT ZASK_TMUX)
    list(APPEND zask_missing "tmux (apt-get install tmux)")
  endif()
endif()
if(ZASK_INSTALL_TESTS)
  find_program(ZASK_MAN man)
  if(NOT ZASK_MAN)
    list(APPEND zask_missing "man (apt-get install man-db)")
  endif()
  find_program(ZASK_DPKG_DEB dpkg-deb)
  if(NOT ZASK_DPKG_DEB)
    list(APPEND zask_missing "dpkg-deb (a Debian system)")
  endif()
endif()
if(zask_missing)
  list(JOIN zask_missing ", " zask_missing)
  message(FATAL_ERROR "Some tests cannot be built, for want of: ${zask_missing}. Install what is missing, "
                      "or configure with -DZASK_TERMINAL_TESTS=OFF (tmux, libvterm) or -DZASK_INSTALL_TESTS=OFF "
                      "(man, dpkg-deb) to leave those tests out, or -DBUILD_TESTING=OFF for no tests at all.")
endif()

