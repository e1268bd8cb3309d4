# Unit tests run on the headless platform, one executable per subsystem from the
# sources in tests/<subsystem>/; end-to-end tests live in tests/e2e.

file(GLOB SUPPORT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
if(SUPPORT_SOURCES)
  add_library(tome_test_support STATIC ${SUPPORT_SOURCES})
  target_link_libraries(tome_test_support PUBLIC tome_viewer)
  target_include_directories(tome_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
else()
  add_library(tome_test_support INTERFACE)
  target_include_directories(tome_test_support INTERFACE ${PROJECT_SOURCE_DIR}/tests)
endif()

function(tome_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} tome_test_support GTest::gtest_main GTest::gmock)
  # GCC 12 at -O2 and above reports a false -Wrestrict inside libstdc++ for
  # "literal" + std::string&&, an idiom the test tables use (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(test_${name} PRIVATE -Wno-restrict)
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

tome_test(text LIBS tome_text)
tome_test(platform LIBS tome_platform_terminal tome_platform_headless tome_platform_windows_portable)
tome_test(console LIBS tome_console tome_platform_headless)
tome_test(viewer LIBS tome_reader tome_platform_headless)
tome_test(writer LIBS tome_writer_bind)
tome_test(menu LIBS tome_reader tome_platform_headless)
tome_test(search LIBS tome_reader tome_platform_headless)
tome_test(output LIBS tome_reader tome_platform_headless)
tome_test(launch LIBS tome_reader tome_platform_headless)
tome_test(reader LIBS tome_reader tome_platform_headless)

include(${PROJECT_SOURCE_DIR}/tests/e2e/e2e.cmake)
include(${PROJECT_SOURCE_DIR}/tests/web/web.cmake)

# The import tests compare what tome-bind makes of the shipped documents with
# the expected source beside them.
# The Unicode conformance cases are read from the data the tables come from.
if(TARGET test_text)
  target_compile_definitions(test_text PRIVATE TOME_UNICODE_DATA="${TOME_UNICODE_DATA}")
endif()
foreach(target test_writer test_e2e)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE
      TOME_FIXTURES="${PROJECT_SOURCE_DIR}/tests/writer/fixtures")
  endif()
endforeach()
if(TARGET tome-bind AND NOT TOME_SANITIZE)
  add_test(NAME bind_memory_limit COMMAND sh ${PROJECT_SOURCE_DIR}/tests/writer/memory_limit_test.sh
           $<TARGET_FILE:tome-bind>)
endif()
if(TARGET tome-bind AND TARGET tome)
  add_test(NAME installed_man_pages
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/man/installed_pages_test.sh
                   $<TARGET_FILE:tome-bind>)
  # 77: no man pages installed here.
  set_tests_properties(installed_man_pages PROPERTIES SKIP_RETURN_CODE 77)
endif()
if(TARGET tome-bind)
  add_test(NAME man_pages COMMAND sh ${PROJECT_SOURCE_DIR}/tests/man/man_pages_test.sh
           $<TARGET_FILE:tome-bind> ${PROJECT_SOURCE_DIR}/man/tome-bind.1
           ${PROJECT_SOURCE_DIR}/man/tome.1)
endif()
