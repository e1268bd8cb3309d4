# libFuzzer targets (TOME_FUZZ=ON, built with clang; scripts/fuzz.sh builds
# the target fuzz and runs them): one executable per tests/fuzz/*_fuzz.cpp, named fuzz_<name>, with
# its seed corpus in tests/fuzz/corpus/<name>/. The libraries are built with
# coverage for the fuzzer, AddressSanitizer and UBSan.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TOME_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

add_library(tome_fuzz_support STATIC ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_check.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/coded_bytes.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/image_builder.cpp)
target_include_directories(tome_fuzz_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(tome_fuzz_support PUBLIC tome_viewer)

add_custom_target(fuzz)
file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
foreach(source IN LISTS FUZZ_SOURCES)
  get_filename_component(name ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${name})
  add_executable(fuzz_${name} ${source})
  target_link_libraries(fuzz_${name} PRIVATE tome_fuzz_support tome_writer_bind tome_platform_terminal)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz fuzz_${name})
endforeach()
