# The launching figures (bench/launch.sh runs them): a program link run
# directly, swapped to a file and to emulated expanded memory, beside less's
# shell escape, through the end-to-end harness.

add_executable(tome-bench-launch ${PROJECT_SOURCE_DIR}/bench/launch_bench.cpp)
target_link_libraries(tome-bench-launch PRIVATE tome_e2e_harness)
set_target_properties(tome-bench-launch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
if(TARGET tome)
  add_dependencies(tome-bench-launch tome tome-bind)
endif()
