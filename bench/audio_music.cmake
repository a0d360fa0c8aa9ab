kx_add_benchmark(audio_music_bench ${CMAKE_CURRENT_LIST_DIR}/audio_music_bench.cpp)
