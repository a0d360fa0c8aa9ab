kx_add_benchmark(runtime_bench ${CMAKE_CURRENT_LIST_DIR}/runtime_bench.cpp)
target_compile_definitions(runtime_bench PRIVATE
  KX_BIN_DIR="${CMAKE_BINARY_DIR}/bin" KX_MODULE_DIR="${KX_MODULE_DIR}")
if(KX_TESTS)
  add_dependencies(runtime_bench kxrun rt_empty_kxm)
endif()
