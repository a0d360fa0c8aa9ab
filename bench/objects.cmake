kx_add_benchmark(objects_bench ${CMAKE_CURRENT_LIST_DIR}/objects_bench.cpp)
