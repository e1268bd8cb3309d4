# Manuals of any size (bench/large.sh runs them): start-up, End, a search
# that finds nothing, the peak resident memory on a 10 MB manual beside
# less -R on the same text, and the bind time by size.

add_executable(tome-bench-large ${PROJECT_SOURCE_DIR}/bench/large_bench.cpp)
target_link_libraries(tome-bench-large PRIVATE tome_e2e_harness)
target_compile_definitions(tome-bench-large PRIVATE
  TOME_BENCH_PROSE="${PROJECT_SOURCE_DIR}/bench/prose/xz-utils-docs.txt")
set_target_properties(tome-bench-large PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
if(TARGET tome)
  add_dependencies(tome-bench-large tome tome-bind)
endif()
