kx_add_benchmark(graphics_text_bench ${CMAKE_CURRENT_LIST_DIR}/graphics_text_bench.cpp)
