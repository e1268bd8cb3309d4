# The imports' figures (bench/import.sh runs them): a 200 KB Markdown
# document and a long rendered man page, imported and bound.

add_executable(tome-bench-import ${PROJECT_SOURCE_DIR}/bench/import_bench.cpp)
target_link_libraries(tome-bench-import PRIVATE tome_writer_bind)
target_compile_definitions(tome-bench-import PRIVATE
  TOME_BENCH_PROSE="${PROJECT_SOURCE_DIR}/bench/prose/xz-utils-docs.txt"
  TOME_BENCH_SAMPLE="${PROJECT_SOURCE_DIR}/tests/writer/fixtures/sample.md"
  TOME_BENCH_PAGE="${PROJECT_SOURCE_DIR}/tests/writer/fixtures/page.man")
set_target_properties(tome-bench-import PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
