# The output figures (bench/output.sh runs them): the largest manuscript sent
# to a file and printed to a file by the reader in a pseudo-terminal and in
# process, beside cp of the same number of bytes.

add_executable(tome-bench-output ${PROJECT_SOURCE_DIR}/bench/output_bench.cpp)
target_link_libraries(tome-bench-output PRIVATE tome_reader tome_writer_bind tome_platform_headless tome_platform_terminal
                      tome_e2e_harness)
target_compile_definitions(tome-bench-output PRIVATE
  TOME_BENCH_PROSE="${PROJECT_SOURCE_DIR}/bench/prose/xz-utils-docs.txt")
set_target_properties(tome-bench-output PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(tome-bench-output tome-bind tome-unbound)
