# The programs: the reader (`tome`, carrying the built-in guide) and the
# writer (`tome-bind`). The reader is first linked without a manuscript
# (reader/tome-unbound); tome-bind then binds the guide into a copy of it.

if(WIN32)
  # The Windows console host; the run-time libraries go into the reader.
  add_executable(tome-unbound ${PROJECT_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(tome-unbound PRIVATE tome_reader tome_platform_windows)
  set_target_properties(tome-unbound PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/reader)
  target_link_options(tome-unbound PRIVATE -static -Wl,--gc-sections)
elseif(EXISTS ${PROJECT_SOURCE_DIR}/src/main.cpp AND TARGET tome_platform_terminal)
  add_executable(tome-unbound ${PROJECT_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(tome-unbound PRIVATE tome_reader tome_platform_terminal)
  set_target_properties(tome-unbound PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/reader)
  # The reader ships as one file that needs nothing installed: link it
  # statically where the static libraries are there. The sanitizers need the
  # shared run-time, so a sanitizer build links it as usual.
  find_library(NCURSESW_ARCHIVE libncursesw.a)
  find_library(TINFO_ARCHIVE libtinfo.a)
  if(NOT TOME_SANITIZE AND NCURSESW_ARCHIVE AND TINFO_ARCHIVE)
    target_link_options(tome-unbound PRIVATE -static -Wl,--gc-sections)
    # The kernel maps the reader's code in blocks of 64 KB or more around
    # each page it runs: lld lays the functions a session runs side by side,
    # so that they span a few blocks instead of the whole program.
    include(CheckLinkerFlag)
    # The data written before the first screen is laid out first the same
    # way, so that it takes fewer pages.
    set(HOT_FUNCTIONS ${PROJECT_SOURCE_DIR}/src/reader/hot_functions.txt)
    set(STARTUP_DATA ${PROJECT_SOURCE_DIR}/src/reader/startup_data.txt)
    check_linker_flag(CXX "-fuse-ld=lld" TOME_HAVE_LLD)
    if(TOME_HAVE_LLD AND NOT CMAKE_CROSSCOMPILING)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HOT_FUNCTIONS}
                                                                  ${STARTUP_DATA})
      file(READ ${STARTUP_DATA} startup_data)
      file(READ ${HOT_FUNCTIONS} hot_functions)
      set(SYMBOL_ORDER ${CMAKE_BINARY_DIR}/reader/symbol_order.txt)
      file(GENERATE OUTPUT ${SYMBOL_ORDER} CONTENT "${startup_data}${hot_functions}")
      target_link_options(tome-unbound PRIVATE -fuse-ld=lld
                          -Wl,--symbol-ordering-file=${SYMBOL_ORDER} -Wl,--no-warn-symbol-ordering)
      set_property(TARGET tome-unbound APPEND PROPERTY LINK_DEPENDS ${SYMBOL_ORDER})
    endif()
  endif()
endif()

# A cross-built reader is installed as a file of another system, which the
# host's strip may not know: it is linked without symbols instead.
if(TOME_READER_ONLY AND TARGET tome-unbound)
  target_link_options(tome-unbound PRIVATE -s)
endif()

if(TARGET tome_writer_bind)
  add_executable(tome-bind ${PROJECT_SOURCE_DIR}/src/writer/bind/tome_bind_main.cpp)
  target_link_libraries(tome-bind PRIVATE tome_writer_bind)
endif()

# The guide is bound into reader/tome when the guide, its banner or either
# program changed, then copied to the top of the build directory: a custom
# command whose output file is named like its target (build/tome and the
# target tome) is refused by some generators.
if(TARGET tome-unbound AND TARGET tome-bind)
  set(GUIDE ${PROJECT_SOURCE_DIR}/manuscripts/guide.txt)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/reader/tome
    COMMAND tome-bind --reader $<TARGET_FILE:tome-unbound> ${GUIDE}
            -o ${CMAKE_BINARY_DIR}/reader/tome
    DEPENDS tome-bind tome-unbound ${GUIDE} ${PROJECT_SOURCE_DIR}/manuscripts/banner.ans
    COMMENT "Binding the built-in guide into tome")
  add_custom_target(tome ALL
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/reader/tome
            ${CMAKE_BINARY_DIR}/tome
    DEPENDS ${CMAKE_BINARY_DIR}/reader/tome)
endif()
