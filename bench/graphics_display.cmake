# CPU time of one Flip of a 640 x 480 back buffer, headless.
kx_add_benchmark(graphics_display_bench ${CMAKE_CURRENT_LIST_DIR}/graphics_display_bench.cpp)
target_link_libraries(graphics_display_bench PRIVATE PkgConfig::SDL2)
