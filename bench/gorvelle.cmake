# Gorvelle's figures: the CPU of half an hour of scripted play (54,000 frames under virtual
# time) of the shipped module, compiled by kxc from the game's own source, beside the same game
# written in C; and kxc's compile time of the game's source.
add_executable(gorvelle_bench ${CMAKE_CURRENT_LIST_DIR}/gorvelle_bench.cpp)
target_link_libraries(gorvelle_bench PRIVATE benchmark::benchmark benchmark::benchmark_main)
add_dependencies(gorvelle_bench kxc kxrun gorvelle_kxm gorvelle_c_kxm gorvelle)
target_compile_definitions(gorvelle_bench PRIVATE
  KX_BIN_DIR="${CMAKE_BINARY_DIR}/bin" KX_MODULE_DIR="${KX_MODULE_DIR}"
  KX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KX_BENCH_DIR="${CMAKE_CURRENT_BINARY_DIR}")
