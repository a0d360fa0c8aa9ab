# Pixel tests: canvas, primitives, blits, tiling, collision, transforms, image files.
kx_add_test(graphics_pixels_test
  ${CMAKE_CURRENT_LIST_DIR}/canvas_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_ops_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blit_kernels_test.cpp)
target_compile_definitions(graphics_pixels_test PRIVATE
  KX_PIXEL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  KX_GAME_IMAGES="${CMAKE_SOURCE_DIR}/game/assets/images")

# The image fuzz target's entry, run over its seed corpus and cut-down copies of it in the normal
# suite; the libFuzzer build itself is made only on request (clang).
kx_add_test(graphics_image_corpus_test
  ${CMAKE_CURRENT_LIST_DIR}/image_corpus_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fuzz/image_load_fuzz.cpp)
target_compile_definitions(graphics_image_corpus_test PRIVATE
  KX_IMAGE_CORPUS="${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus")
if(KX_FUZZ)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/fuzz ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
endif()

# Module-level runs of the commands through kxrun (they need the graphics library's display side).
set(pixels_modules pixels_commands)
kx_module(pixels_commands SOURCE ${CMAKE_CURRENT_LIST_DIR}/modules/pixels_commands.c)
set(error_case 0)
foreach(e frames count first noimage frame framearg buffer stalebuffer stalefast stalesave)
  math(EXPR error_case "${error_case} + 1")
  kx_module(pixels_error_${e} SOURCE ${CMAKE_CURRENT_LIST_DIR}/modules/pixels_errors.c
    FLAGS -DERROR_CASE=${error_case})
  list(APPEND pixels_modules pixels_error_${e})
endforeach()
kx_module(pixels_hostile SOURCE ${CMAKE_CURRENT_LIST_DIR}/modules/pixels_hostile.c)
list(APPEND pixels_modules pixels_hostile)
kx_add_test(graphics_pixels_module_test ${CMAKE_CURRENT_LIST_DIR}/pixels_module_test.cpp)
target_compile_definitions(graphics_pixels_module_test PRIVATE
  KX_PIXEL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
foreach(m ${pixels_modules})
  add_dependencies(graphics_pixels_module_test ${m}_kxm)
endforeach()
add_dependencies(graphics_pixels_module_test kxrun)
