# The readers for the other targets. Each is a sub-build of this project
# with a cross compiler (its toolchain in cmake/toolchains), made only where
# that compiler is installed; the guide is then bound into it with the
# tome-bind of this build. A bound reader lands in readers/TARGET/ of the
# build directory, where tome-bind looks for it, and is installed under
# lib/tome/readers/TARGET/, where the installed tome-bind looks.
#
# TARGET    toolchain compiler                  program name
set(TOME_CROSS_TARGETS
  "windows-x86_64;x86_64-w64-mingw32-g++-posix;tome.exe"
  "linux-arm64;aarch64-linux-gnu-g++;tome")

set(TOME_READER_TARGETS "")
if(NOT TOME_OTHER_READERS OR NOT TARGET tome-bind)
  return()
endif()

include(ExternalProject)
set(GUIDE ${PROJECT_SOURCE_DIR}/manuscripts/guide.txt)
set(i 0)
list(LENGTH TOME_CROSS_TARGETS count)
while(i LESS count)
  math(EXPR j "${i} + 1")
  math(EXPR k "${i} + 2")
  list(GET TOME_CROSS_TARGETS ${i} target)
  list(GET TOME_CROSS_TARGETS ${j} compiler)
  list(GET TOME_CROSS_TARGETS ${k} program)
  math(EXPR i "${i} + 3")
  find_program(TOME_COMPILER_${target} ${compiler})
  if(NOT TOME_COMPILER_${target})
    message(STATUS "No reader for ${target}: ${compiler} is not installed")
    continue()
  endif()
  set(sub ${CMAKE_BINARY_DIR}/cross/${target})
  string(REPLACE "tome" "tome-unbound" unbound ${program})
  ExternalProject_Add(tome-reader-${target}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${sub}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/${target}.cmake
               -DCMAKE_BUILD_TYPE=Release -DTOME_READER_ONLY=ON
               -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
               -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
    BUILD_COMMAND ${TOME_READER_SUB_BUILD}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${sub}/reader/${unbound}
    INSTALL_COMMAND "")
  # A target whose system lacks the programs of the guide's links gets the
  # guide with links to programs it has (manuscripts/guide-SYSTEM.txt).
  string(REGEX REPLACE "-.*" "" system ${target})
  set(guide ${GUIDE})
  set(guide_changes ${PROJECT_SOURCE_DIR}/manuscripts/guide-${system}.txt)
  if(EXISTS ${guide_changes})
    set(guide ${CMAKE_BINARY_DIR}/guides/${target}/guide.txt)
    add_custom_command(OUTPUT ${guide}
      COMMAND ${CMAKE_COMMAND} -DGUIDE=${GUIDE} -DCHANGES=${guide_changes} -DOUT=${guide}
              -P ${PROJECT_SOURCE_DIR}/cmake/target_guide.cmake
      DEPENDS ${GUIDE} ${guide_changes} ${PROJECT_SOURCE_DIR}/manuscripts/banner.ans
              ${PROJECT_SOURCE_DIR}/cmake/target_guide.cmake
      COMMENT "Writing the built-in guide for ${target}")
  endif()
  set(bound ${CMAKE_BINARY_DIR}/readers/${target}/${program})
  # The sub-build is named beside its file: a file alone would not make it
  # run first when tome-readers is built on its own.
  add_custom_command(OUTPUT ${bound}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/readers/${target}
    COMMAND tome-bind --target ${target} --reader ${sub}/reader/${unbound} ${guide} -o ${bound}
    DEPENDS tome-bind tome-reader-${target} ${sub}/reader/${unbound} ${guide}
            ${PROJECT_SOURCE_DIR}/manuscripts/banner.ans
    COMMENT "Binding the built-in guide into the ${target} reader")
  list(APPEND TOME_READER_TARGETS ${target})
  list(APPEND bound_readers ${bound})
  install(PROGRAMS ${bound} DESTINATION lib/tome/readers/${target})
endwhile()
if(bound_readers)
  add_custom_target(tome-readers ALL DEPENDS ${bound_readers})
endif()
