# What `cmake --install` puts where, under the usual prefixes of GNUInstallDirs:
#
#   bin/                      fendra, regedit, package-medium
#   lib/                      libvornFendra.so.1 (the library's name carries its ABI)
#   libexec/vorn/             setup, with links to the library and regedit under the
#                             names setup looks for beside itself: the programs of a
#                             medium, for `package-medium --program`
#   share/man/man1, man8      the manual pages of man/
#   share/bash-completion/completions   the completions of completion/
#
# The calculator `change` installs itself into bin/ (calculator/ui); the Debian
# packages leave it out (debian/not-installed says why).
include(GNUInstallDirs)

install(TARGETS fendra regedit package_medium RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vornFendra LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)

set(VORN_MEDIUM_KIT_DIR ${CMAKE_INSTALL_LIBEXECDIR}/vorn)
install(TARGETS setup RUNTIME DESTINATION ${VORN_MEDIUM_KIT_DIR})
set(kit_links ${CMAKE_BINARY_DIR}/medium-kit-links)
file(MAKE_DIRECTORY ${kit_links})
foreach(link libvornFendra.so:${CMAKE_INSTALL_LIBDIR}/libvornFendra.so.1
             regedit:${CMAKE_INSTALL_BINDIR}/regedit)
    string(REPLACE ":" ";" parts ${link})
    list(GET parts 0 name)
    list(GET parts 1 target)
    file(RELATIVE_PATH relative /${VORN_MEDIUM_KIT_DIR} /${target})
    file(CREATE_LINK ${relative} ${kit_links}/${name} SYMBOLIC)
    install(FILES ${kit_links}/${name} DESTINATION ${VORN_MEDIUM_KIT_DIR})
endforeach()

# The manual pages carry the project's version and the medium's folder.
set(VORN_MAN_PAGES fendra.1 regedit.1 package-medium.1 setup.8)
foreach(page ${VORN_MAN_PAGES})
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
    string(REGEX REPLACE ".*\\." "" section ${page})
    install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/completion/fendra ${PROJECT_SOURCE_DIR}/completion/regedit
              ${PROJECT_SOURCE_DIR}/completion/package-medium
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
