# The web page's tests: pages that tome-bind writes, opened in the system's
# chromium (driven headless by playwright-core from tests/web/node_modules,
# which scripts/setup.sh installs with npm ci) and held against the reader's
# screens in the end-to-end harness.

add_executable(tome-screen-dump ${PROJECT_SOURCE_DIR}/tests/web/screen_dump.cpp)
target_link_libraries(tome-screen-dump PRIVATE tome_e2e_harness)
set_target_properties(tome-screen-dump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

find_program(NODE_PROGRAM node)
if(NODE_PROGRAM AND TARGET tome AND TARGET tome-bind AND TARGET tome-unbound)
  add_test(NAME web_page
           COMMAND ${NODE_PROGRAM} ${PROJECT_SOURCE_DIR}/tests/web/web_page_test.js
                   --bind $<TARGET_FILE:tome-bind> --guide ${CMAKE_BINARY_DIR}/tome
                   --unbound $<TARGET_FILE:tome-unbound>
                   --dump $<TARGET_FILE:tome-screen-dump>)
  # 77: no browser or no playwright-core here; the test says which.
  set_tests_properties(web_page PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
