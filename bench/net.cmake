kx_add_benchmark(net_bench ${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp)
