# The language server's benchmark: from an edit of the game's source to its diagnostics, through
# the real kxc --lsp over pipes.
find_package(nlohmann_json 3 REQUIRED)
add_executable(lsp_bench ${CMAKE_CURRENT_LIST_DIR}/lsp_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/compiler/lsp/lsp_client.cpp)
target_include_directories(lsp_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/compiler/lsp)
target_link_libraries(lsp_bench PRIVATE nlohmann_json::nlohmann_json benchmark::benchmark
  benchmark::benchmark_main)
add_dependencies(lsp_bench kxc)
target_compile_definitions(lsp_bench PRIVATE KXC_PATH="$<TARGET_FILE:kxc>"
  KX_GAME_SOURCE="${CMAKE_SOURCE_DIR}/game/src"
  KX_CORPUS="${CMAKE_SOURCE_DIR}/tests/compiler/corpus")
