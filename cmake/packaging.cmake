# Installation and the Debian package: `cmake --install` puts the viewer, its
# manual page, desktop entry and icon under the usual GNU directories, and
# `cpack -G DEB` (run by `make package`) turns the same install tree into a
# .deb whose Depends line dpkg-shlibdeps computes from the binary.
include(GNUInstallDirs)

set(TRANSFORM_VIEWER_DATA ${PROJECT_SOURCE_DIR}/data)
set(TRANSFORM_VIEWER_PACKAGE_FILES ${PROJECT_BINARY_DIR}/package-files)

# Debian's changelog leads with the version being packaged; a version bump
# without a changelog entry stops here rather than shipping a stale entry.
file(STRINGS ${TRANSFORM_VIEWER_DATA}/changelog changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^transform-viewer \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog starts with '${changelog_head}', "
                      "but the project version is ${PROJECT_VERSION}: add an entry for it")
endif()
# The maintainer of that latest entry is the package's maintainer.
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- (.+ <[^>]+>)  ")
    set(changelog_maintainer "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()

# Manual page and changelog are installed gzipped (-n: no name or time
# stamp in the header, so builds are reproducible).
configure_file(${TRANSFORM_VIEWER_DATA}/transform-viewer.1
               ${TRANSFORM_VIEWER_PACKAGE_FILES}/transform-viewer.1 @ONLY)
configure_file(${TRANSFORM_VIEWER_DATA}/changelog
               ${TRANSFORM_VIEWER_PACKAGE_FILES}/changelog COPYONLY)
add_custom_command(
  OUTPUT ${TRANSFORM_VIEWER_PACKAGE_FILES}/transform-viewer.1.gz
         ${TRANSFORM_VIEWER_PACKAGE_FILES}/changelog.gz
  COMMAND gzip -9 -n -k -f transform-viewer.1 changelog
  DEPENDS ${TRANSFORM_VIEWER_PACKAGE_FILES}/transform-viewer.1
          ${TRANSFORM_VIEWER_PACKAGE_FILES}/changelog
  WORKING_DIRECTORY ${TRANSFORM_VIEWER_PACKAGE_FILES}
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(package_files ALL
  DEPENDS ${TRANSFORM_VIEWER_PACKAGE_FILES}/transform-viewer.1.gz
          ${TRANSFORM_VIEWER_PACKAGE_FILES}/changelog.gz)

# Directories 0755 and files 0644 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS transform-viewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cpack, `cmake --install --strip`) also drops the
# compiler's .comment and .note sections, as Debian's own packaging does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/transform-viewer\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${TRANSFORM_VIEWER_PACKAGE_FILES}/transform-viewer.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TRANSFORM_VIEWER_DATA}/transform-viewer.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${TRANSFORM_VIEWER_DATA}/transform-viewer.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${TRANSFORM_VIEWER_DATA}/copyright ${TRANSFORM_VIEWER_PACKAGE_FILES}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME transform-viewer)
set(CPACK_PACKAGE_VENDOR "The transform-viewer developers")
set(CPACK_PACKAGE_CONTACT "${changelog_maintainer}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${changelog_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive viewer of 3D transformation matrices")
# CPack indents these lines and marks the blank one for the control file.
file(READ ${TRANSFORM_VIEWER_DATA}/description.txt CPACK_PACKAGE_DESCRIPTION)
string(STRIP "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends comes from the libraries the binary links, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)

include(${CMAKE_CURRENT_LIST_DIR}/packaging/metainfo.cmake)
