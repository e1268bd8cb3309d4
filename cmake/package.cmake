# Installing the programs and their manual pages, and the Debian package.
# The installed reader is the bound one (the guide inside); tome-bind finds it
# beside itself.

include(GNUInstallDirs)

if(TARGET tome)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/tome DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Installed as a file, the reader is not stripped by CMake itself. The
  # manuscript lives in its data, which strip keeps.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tome\")
  endif()")
endif()
if(TARGET tome-bind)
  install(TARGETS tome-bind RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The package's maintainer, in its control file and its changelog. The
# Debian tools' DEBFULLNAME and DEBEMAIL give the default where they are set.
set(default_maintainer "tome developers <tome-devel@lists.tome.invalid>")
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(TOME_MAINTAINER "${default_maintainer}" CACHE STRING
    "The package's maintainer: Name <address>")

# Manual pages and the changelog go compressed, without a name or time in
# the gzip header, so that a rebuild gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(package_dir ${CMAKE_BINARY_DIR}/package)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/changelog.in ${package_dir}/changelog @ONLY)
set(compressed "")
foreach(source ${PROJECT_SOURCE_DIR}/man/tome.1 ${PROJECT_SOURCE_DIR}/man/tome-bind.1
               ${package_dir}/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${package_dir}/${name}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${package_dir}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND compressed ${package_dir}/${name}.gz)
endforeach()
add_custom_target(package-files ALL DEPENDS ${compressed})

install(FILES ${package_dir}/tome.1.gz ${package_dir}/tome-bind.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/cmake/package/copyright
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tome)

set(CPACK_PACKAGE_NAME tome)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-contained electronic manuals for the terminal")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "tome shows a manual full-screen in the terminal: a title screen with a section\n"
  "menu, paging and scrolling, search and colour schemes. tome-bind turns an\n"
  "author's text into a manuscript and binds it into a copy of the reader, so a\n"
  "manual ships as one executable that needs nothing installed.")
set(CPACK_PACKAGE_CONTACT "${TOME_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
# dpkg-shlibdeps finds what tome-bind needs; the reader is static.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tome-bind --from man renders a page's roff source through man.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "man-db")
include(CPack)
