# The writer's figures (bench/writer.sh runs them): the coding ratio on prose
# the phrase table was not derived from, and the time to bind the largest
# manuscript.

add_executable(tome-bench-writer ${PROJECT_SOURCE_DIR}/bench/writer_bench.cpp)
target_link_libraries(tome-bench-writer PRIVATE tome_writer_bind)
target_compile_definitions(tome-bench-writer PRIVATE
  TOME_BENCH_PROSE="${PROJECT_SOURCE_DIR}/bench/prose/xz-utils-docs.txt")
set_target_properties(tome-bench-writer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
