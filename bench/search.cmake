# The search figures (bench/search.sh runs them): a search of the whole of the
# largest manuscript by the reader in a pseudo-terminal, beside less, and the
# reader's scan alone, in process.

add_executable(tome-bench-search ${PROJECT_SOURCE_DIR}/bench/search_bench.cpp)
target_link_libraries(tome-bench-search PRIVATE tome_reader tome_writer_bind tome_platform_headless tome_e2e_harness)
target_compile_definitions(tome-bench-search PRIVATE
  TOME_BENCH_PROSE="${PROJECT_SOURCE_DIR}/bench/prose/xz-utils-docs.txt")
set_target_properties(tome-bench-search PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(tome-bench-search tome-bind tome-unbound)
