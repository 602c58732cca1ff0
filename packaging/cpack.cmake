# `make package`: the Debian package of both programs and their data, through CPack. The
# version is the project's; the dependencies are worked out from the binaries by
# dpkg-shlibdeps (package dpkg-dev), and the Makefile refuses to build a package without it.
include(GNUInstallDirs)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR Brenmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy and synchronize folders with a list of tasks")
# The long description, one line of the control file per line here.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tarnwick keeps a list of copy tasks: each carries a source folder or file\n"
    "to a target folder, to synchronize it one way or both ways, to copy it or\n"
    "to move it, with filters on names, types and sub-folders. The desktop\n"
    "program runs the tasks and shows every event; tarnwick-cli runs, compares\n"
    "and lists the same task lists from scripts and schedulers.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://brenmoor.example.org/tarnwick/index.html")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build is RelWithDebInfo; the package carries the programs without their debug data.
set(CPACK_STRIP_FILES ON)

# tarnwick_<version>_<arch>.deb, the name Debian's own tools give it.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarnwick maintainers <tarnwick@brenmoor.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Two libraries are loaded at run time, so no linked library names them and shlibdeps cannot
# see them: Qt's platform plugins of an X11 or Wayland session, and GIO, which the programs
# load when a removal goes to the desktop trash.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libglib2.0-0")

# Debian's copyright file (machine-readable) and the changelog, in the package's documentation
# folder. The package is native (its version has no Debian revision), so the changelog is
# changelog.gz, compressed without a time stamp. Its newest entry must be this version.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^tarnwick \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog has no entry for version ${PROJECT_VERSION} on "
                        "its first line: add one")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog COPYONLY)
execute_process(COMMAND gzip -9nc INPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/changelog
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip could not compress packaging/changelog")
endif()
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

include(CPack)
