kx_add_benchmark(runtime_bench ${CMAKE_CURRENT_LIST_DIR}/runtime_bench.cpp)
add_executable(sdl_minimal_window ${CMAKE_CURRENT_LIST_DIR}/sdl_minimal_window.cpp)
target_link_libraries(sdl_minimal_window PRIVATE PkgConfig::SDL2)
target_compile_definitions(runtime_bench PRIVATE
  KX_BIN_DIR="${CMAKE_BINARY_DIR}/bin" KX_MODULE_DIR="${KX_MODULE_DIR}")
# The window program timed beside the minimal SDL program.
kx_module(bench_window_flip SOURCE ${CMAKE_CURRENT_LIST_DIR}/modules/window_flip.c)
add_dependencies(runtime_bench sdl_minimal_window kxrun bench_window_flip_kxm)
if(KX_TESTS)
  add_dependencies(runtime_bench kxrun rt_empty_kxm)
endif()
