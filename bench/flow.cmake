# Flowing text (bench/flow.sh runs it): start-up, a resize, End and the CPU
# per key of a 10 MB flowing manual beside less -R on the same text.

add_executable(tome-bench-flow ${PROJECT_SOURCE_DIR}/bench/flow_bench.cpp)
target_link_libraries(tome-bench-flow PRIVATE tome_e2e_harness)
target_compile_definitions(tome-bench-flow PRIVATE
  TOME_BENCH_PROSE="${PROJECT_SOURCE_DIR}/bench/prose/xz-utils-docs.txt")
set_target_properties(tome-bench-flow PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
if(TARGET tome)
  add_dependencies(tome-bench-flow tome tome-bind)
endif()
