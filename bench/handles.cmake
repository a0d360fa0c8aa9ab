kx_add_benchmark(handles_bench ${CMAKE_CURRENT_LIST_DIR}/handles_bench.cpp)
