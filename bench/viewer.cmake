# The reader's figures (bench/viewer.sh runs them): start-up, output and
# time per key, memory and idle CPU of a bound manuscript beside less -R on
# the same text, through the end-to-end harness.

add_executable(tome-bench-viewer ${PROJECT_SOURCE_DIR}/bench/viewer_bench.cpp)
target_link_libraries(tome-bench-viewer PRIVATE tome_e2e_harness tome_text)
target_compile_definitions(tome-bench-viewer PRIVATE
  TOME_BENCH_PROSE="${PROJECT_SOURCE_DIR}/bench/prose/xz-utils-docs.txt")
set_target_properties(tome-bench-viewer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
if(TARGET tome)
  add_dependencies(tome-bench-viewer tome tome-bind)
endif()

# The floor under the start-up: raw mode, the reader's first screen in one
# write, q. Static where the reader is.
add_executable(tome-bench-floor ${PROJECT_SOURCE_DIR}/bench/floor_screen.cpp)
target_link_libraries(tome-bench-floor PRIVATE tome_platform_posix)
set_target_properties(tome-bench-floor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
if(NOT TOME_SANITIZE)
  target_link_options(tome-bench-floor PRIVATE -static)
endif()
add_dependencies(tome-bench-viewer tome-bench-floor)
