# The compiler's benchmarks: kxc's compile time on programs of 1,000 and 20,000 lines, and the
# CPU a frame of a compiled program takes against the same program written by hand in C.
kx_module(frame_c SOURCE ${CMAKE_CURRENT_LIST_DIR}/compiler/frame.c)
set(frame_kx ${KX_MODULE_DIR}/frame_kx.kxm)
add_custom_command(OUTPUT ${frame_kx}
  COMMAND kxc ${CMAKE_CURRENT_LIST_DIR}/compiler/frame.kx -o ${frame_kx}
  DEPENDS kxc ${CMAKE_CURRENT_LIST_DIR}/compiler/frame.kx
  COMMENT "kxc frame.kx"
  VERBATIM)
add_custom_target(frame_kx_kxm ALL DEPENDS ${frame_kx})
# Its own main: the runtime is started once around all the runs.
add_executable(compiler_bench ${CMAKE_CURRENT_LIST_DIR}/compiler_bench.cpp)
target_link_libraries(compiler_bench PRIVATE kxruntime_static benchmark::benchmark)
add_dependencies(compiler_bench kxc frame_c_kxm frame_kx_kxm)
target_compile_definitions(compiler_bench PRIVATE
  KX_BIN_DIR="${CMAKE_BINARY_DIR}/bin" KX_MODULE_DIR="${KX_MODULE_DIR}"
  KX_BENCH_DIR="${CMAKE_CURRENT_BINARY_DIR}")
