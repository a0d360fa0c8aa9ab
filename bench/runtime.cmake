kx_add_benchmark(runtime_bench ${CMAKE_CURRENT_LIST_DIR}/runtime_bench.cpp)
add_executable(sdl_minimal_window ${CMAKE_CURRENT_LIST_DIR}/sdl_minimal_window.cpp)
target_link_libraries(sdl_minimal_window PRIVATE PkgConfig::SDL2)
target_compile_definitions(runtime_bench PRIVATE
  KX_BIN_DIR="${CMAKE_BINARY_DIR}/bin" KX_MODULE_DIR="${KX_MODULE_DIR}")
add_dependencies(runtime_bench sdl_minimal_window)
if(KX_TESTS)
  add_dependencies(runtime_bench kxrun rt_empty_kxm)
endif()
