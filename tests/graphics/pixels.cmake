# Pixel tests: canvas, primitives, blits, tiling, collision, transforms, image files.
kx_add_test(graphics_pixels_test
  ${CMAKE_CURRENT_LIST_DIR}/canvas_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_ops_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_file_test.cpp)
target_compile_definitions(graphics_pixels_test PRIVATE
  KX_PIXEL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
