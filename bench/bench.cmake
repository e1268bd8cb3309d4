# The benchmarks (bench/*.sh run them).

include(${PROJECT_SOURCE_DIR}/bench/writer.cmake)
include(${PROJECT_SOURCE_DIR}/bench/platform.cmake)
include(${PROJECT_SOURCE_DIR}/bench/viewer.cmake)
include(${PROJECT_SOURCE_DIR}/bench/search.cmake)
include(${PROJECT_SOURCE_DIR}/bench/import.cmake)
include(${PROJECT_SOURCE_DIR}/bench/soak.cmake)
include(${PROJECT_SOURCE_DIR}/bench/output.cmake)
include(${PROJECT_SOURCE_DIR}/bench/launch.cmake)
include(${PROJECT_SOURCE_DIR}/bench/large.cmake)
include(${PROJECT_SOURCE_DIR}/bench/readers.cmake)
include(${PROJECT_SOURCE_DIR}/bench/menu.cmake)
include(${PROJECT_SOURCE_DIR}/bench/flow.cmake)
