# What `make install` and the Debian package put in place, in three components:
#   Runtime  the three programs, their manual pages, the README with its pictures and the
#            examples;
#   Licence  LICENSE, for an install by hand (the package has its copyright file instead);
#   Debian   the copyright file and changelog.Debian.gz, only in the package.

install(TARGETS zasktag zaskline zaskcfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
# `cmake --install --strip` and the package: also drop the sections a Debian package leaves out.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program zasktag zaskline zaskcfg)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()" COMPONENT Runtime)
install(FILES ${ZASK_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
# Where the README's pictures are, beside it, so that its links work in the installed copy.
install(FILES docs/screens/zasktag-menu.svg docs/screens/zasktag-random.svg docs/screens/zasktag-list.svg
              docs/screens/zaskline-confirm.svg docs/screens/zaskcfg.svg
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/screens COMPONENT Runtime)
install(FILES examples/tag.lin examples/timed.msg examples/zaskline.add examples/zaskline.lin
              examples/zasktag.ini examples/golded.sh examples/golded.cmd examples/msged.sh examples/msged.cmd
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT Runtime)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Licence)

# The Debian package (`make package`).
set(ZASK_PACKAGE_MAINTAINER "zask developers <zask@example.org>"
    CACHE STRING "Maintainer field of the Debian package and its changelog: Name <address>")
set(ZASK_DEBIAN_REVISION 1)

configure_file(cmake/debian/changelog.in debian/changelog.Debian @ONLY)
add_custom_command(OUTPUT debian/changelog.Debian.gz
                   COMMAND ${ZASK_GZIP} -9 -n -f -k changelog.Debian
                   DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian
                   WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/debian
                   VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS debian/changelog.Debian.gz)
install(FILES cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZASK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# Lines of the control file's long description stay short.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Three small programs for FidoNet mail written with the timEd editor, drawn"
  "on an 80x25, 16-colour text screen. zasktag picks a tagline from a personal"
  "list (at random, at random among the lines that contain a search text, or"
  "by number from a paged list) and writes it into the message being edited;"
  "zaskline picks an origin text and an address and puts the origin line into"
  "the message; zaskcfg writes the settings of zasktag.")
# The package installs where this build was configured to, which is where the manual pages
# look for the examples: `make package` configures /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};zask;Runtime;/;${PROJECT_BINARY_DIR};zask;Debian;/")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZASK_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZASK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
find_program(ZASK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CMAKE_CROSSCOMPILING AND ZASK_DEBIAN_ARCHITECTURE)
  # A cross build (cmake/linux-cross.cmake): the package is of the target's architecture,
  # not of this machine's, and its Depends are found in the target's libraries.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZASK_DEBIAN_ARCHITECTURE})
  if(ZASK_DPKG_SHLIBDEPS)
    set(zask_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    configure_file(cmake/debian/cross_depends.cmake.in debian/cross_depends.cmake @ONLY)
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/debian/cross_depends.cmake)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
elseif(ZASK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
