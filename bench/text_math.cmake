kx_add_benchmark(text_math_bench ${CMAKE_CURRENT_LIST_DIR}/text_math_bench.cpp)
