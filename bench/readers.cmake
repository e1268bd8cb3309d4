# The other targets' readers (bench/readers.sh runs it): their sizes, and
# start-up under qemu and wine beside the native reader and less -R.

add_executable(tome-bench-readers ${PROJECT_SOURCE_DIR}/bench/readers_bench.cpp)
target_link_libraries(tome-bench-readers PRIVATE tome_e2e_harness)
set_target_properties(tome-bench-readers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
if(TARGET tome)
  add_dependencies(tome-bench-readers tome tome-bind)
endif()
if(TARGET tome-readers)
  add_dependencies(tome-bench-readers tome-readers)
endif()
