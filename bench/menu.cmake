# The menu filter's figure (bench/menu.sh runs it): a keystroke on the filter
# line of a manual of 10,000 sections, in process.

add_executable(tome-bench-menu ${PROJECT_SOURCE_DIR}/bench/menu_bench.cpp)
target_link_libraries(tome-bench-menu PRIVATE tome_reader tome_writer_bind tome_platform_headless)
set_target_properties(tome-bench-menu PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
