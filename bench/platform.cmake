# The platform figures (bench/platform.sh runs them): a screen of text on the
# terminal host, measured through the end-to-end harness beside less.

add_executable(tome-bench-screen ${PROJECT_SOURCE_DIR}/bench/platform_screen.cpp)
target_link_libraries(tome-bench-screen PRIVATE tome_platform_terminal)
set_target_properties(tome-bench-screen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

add_executable(tome-bench-platform ${PROJECT_SOURCE_DIR}/bench/platform_bench.cpp)
target_link_libraries(tome-bench-platform PRIVATE tome_e2e_harness)
set_target_properties(tome-bench-platform PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(tome-bench-platform tome-bench-screen)
