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
install(FILES ${PROJECT_SOURCE_DIR}/man/tome.1 ${PROJECT_SOURCE_DIR}/man/tome-bind.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME tome)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-contained electronic manuals for the terminal")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "tome shows a manual full-screen in the terminal: a title screen with a section\n"
  "menu, paging and scrolling, search and colour schemes. tome-bind turns an\n"
  "author's text into a manuscript and binds it into a copy of the reader, so a\n"
  "manual ships as one executable that needs nothing installed.")
set(CPACK_PACKAGE_CONTACT "tome maintainers <tome@localhost>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
# dpkg-shlibdeps finds what tome-bind needs; the reader is static.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
