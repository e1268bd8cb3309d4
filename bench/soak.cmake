# The headless soak (bench/soak.sh runs it): a million random keys against
# the guide and a large manuscript, invariants checked after every key.

add_executable(tome-bench-soak EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/soak_bench.cpp)
target_link_libraries(tome-bench-soak PRIVATE tome_reader tome_writer_bind tome_platform_headless)
target_compile_definitions(tome-bench-soak PRIVATE
  TOME_BENCH_PROSE="${PROJECT_SOURCE_DIR}/bench/prose/xz-utils-docs.txt"
  TOME_GUIDE="${PROJECT_SOURCE_DIR}/manuscripts/guide.txt")
set_target_properties(tome-bench-soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
