# End-to-end tests: the programs run in a pseudo-terminal, their output read
# back through a terminal emulator (libvterm), by the harness
# (tests/e2e/harness/harness.cmake).

# The console toolkit on the terminal host, for the tests of the terminal host.
add_executable(tome-console-demo ${PROJECT_SOURCE_DIR}/tests/e2e/console_demo.cpp)
target_link_libraries(tome-console-demo PRIVATE tome_console tome_platform_terminal)
set_target_properties(tome-console-demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

file(GLOB E2E_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/*_test.cpp)
if(E2E_TEST_SOURCES)
  add_executable(test_e2e ${E2E_TEST_SOURCES})
  set_target_properties(test_e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_e2e PRIVATE tome_e2e_harness tome_platform tome_test_support GTest::gtest_main)
  target_compile_definitions(test_e2e PRIVATE TOME_VERSION="${PROJECT_VERSION}")
  add_dependencies(test_e2e tome-console-demo)
  if(TARGET tome)
    add_dependencies(test_e2e tome tome-bind)  # the reader's tests bind manuscripts
  endif()
  gtest_discover_tests(test_e2e DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endif()

# The reader as it ships (optimised, statically linked) for the test in a
# root that holds nothing else. A sanitizer build links its own reader
# dynamically, so another reader is built apart, without sanitizers.
set(STATIC_READER "")
if(TARGET test_e2e AND TARGET tome-unbound AND NCURSESW_ARCHIVE AND TINFO_ARCHIVE)
  if(NOT TOME_SANITIZE)
    set(STATIC_READER $<TARGET_FILE:tome-unbound>)
  else()
    include(ExternalProject)
    ExternalProject_Add(tome-static-reader
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${CMAKE_BINARY_DIR}/static-reader
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
                 -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
                 -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
                 -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
      BUILD_COMMAND ${TOME_READER_SUB_BUILD}
      BUILD_ALWAYS ON
      INSTALL_COMMAND "")
    add_dependencies(test_e2e tome-static-reader)
    set(STATIC_READER ${CMAKE_BINARY_DIR}/static-reader/reader/tome-unbound)
  endif()
endif()
if(TARGET test_e2e)
  target_compile_definitions(test_e2e PRIVATE TOME_STATIC_READER="${STATIC_READER}")
endif()

# The readers for the other targets, end to end under qemu and wine. One
# test run makes one wine prefix, so the program is one test of its own.
if(TARGET tome-readers AND TARGET tome)
  add_executable(test_readers ${PROJECT_SOURCE_DIR}/tests/e2e/readers/readers_test.cpp)
  set_target_properties(test_readers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_readers PRIVATE tome_e2e_harness GTest::gtest)
  add_dependencies(test_readers tome tome-bind tome-readers)
  add_test(NAME readers_end_to_end COMMAND test_readers)
  set_tests_properties(readers_end_to_end PROPERTIES TIMEOUT 900)
endif()
