# What `make install` and the Debian package put in place: the three programs and their
# manual pages.
include(GNUInstallDirs)

set(zask_installed_programs "")
foreach(program zasktag zaskline zaskcfg)
  # A program goes in with its page, and only once its folder is part of the build.
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    list(APPEND zask_installed_programs ${program})
  endif()
endforeach()

# The Debian package (`make package`).
set(ZASK_PACKAGE_MAINTAINER "zask maintainers <zask@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZASK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tagline and origin line pickers for timEd messages")
# Lines of the control file's long description stay short.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Three small programs for FidoNet mail written with the timEd editor, drawn"
  "on an 80x25, 16-colour text screen. zasktag picks a tagline from a personal"
  "list (at random, at random among the lines that contain a search text, or"
  "by number from a paged list) and writes it into the message being edited;"
  "zaskline picks an origin text and an address and puts the origin line into"
  "the message; zaskcfg writes the settings of zasktag.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZASK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
find_program(ZASK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZASK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)

# A test that installs into a scratch root and reads every page as man does.
if(ZASK_TESTS AND zask_installed_programs)
  find_program(ZASK_MAN man)
  add_test(NAME install.files_and_pages
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh
                   ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} "${ZASK_MAN}" ${zask_installed_programs})
endif()
