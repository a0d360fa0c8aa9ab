kx_add_benchmark(input_bench ${CMAKE_CURRENT_SOURCE_DIR}/input_bench.cpp)
target_link_libraries(input_bench PRIVATE PkgConfig::SDL2)
