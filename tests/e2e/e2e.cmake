# End-to-end tests: the programs run in a pseudo-terminal, their output read
# back through a terminal emulator (libvterm), by the harness
# (tests/e2e/harness/harness.cmake).

# The console toolkit on the terminal host, for the tests of the terminal host.
add_executable(tome-console-demo ${PROJECT_SOURCE_DIR}/tests/e2e/console_demo.cpp)
target_link_libraries(tome-console-demo PRIVATE tome_console tome_terminal)
set_target_properties(tome-console-demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

file(GLOB E2E_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/*_test.cpp)
if(E2E_TEST_SOURCES)
  add_executable(test_e2e ${E2E_TEST_SOURCES})
  set_target_properties(test_e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_e2e PRIVATE tome_e2e_harness tome_platform GTest::gtest_main)
  add_dependencies(test_e2e tome-console-demo)
  if(TARGET tome)
    add_dependencies(test_e2e tome tome-bind)  # the reader's tests bind manuscripts
  endif()
  gtest_discover_tests(test_e2e DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endif()
