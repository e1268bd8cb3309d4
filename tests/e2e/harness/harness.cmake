# The end-to-end harness, shared by the end-to-end tests and the benchmarks:
# a program in a pseudo-terminal, read back through libvterm. The programs
# are found under TOME_BUILD_DIR.

pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)

add_library(tome_e2e_harness STATIC ${PROJECT_SOURCE_DIR}/tests/e2e/harness/terminal_session.cpp
            ${PROJECT_SOURCE_DIR}/tests/e2e/harness/bound_reader.cpp)
target_include_directories(tome_e2e_harness PUBLIC ${PROJECT_SOURCE_DIR}/tests/e2e ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(tome_e2e_harness PUBLIC TOME_BUILD_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(tome_e2e_harness PUBLIC tome_platform tome_platform_posix PkgConfig::VTERM GTest::gtest util)
