kx_add_benchmark(audio_music_bench ${CMAKE_CURRENT_LIST_DIR}/audio_music_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/audio/wma_file.cpp)
# The WMA file is written with FFmpeg's encoder; the runtime itself loads FFmpeg on first use.
pkg_check_modules(KX_BENCH_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
target_link_libraries(audio_music_bench PRIVATE PkgConfig::KX_BENCH_FFMPEG)
