# Canvas, pixel formats, image files, images, blits, collision and transforms, and the platform
# surfaces and image decoder under them.
target_sources(kxruntime_objs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/blits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/buffer_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collision.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transform.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/image_decoder.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/surface.cpp)

find_library(FREEIMAGE_LIB freeimage REQUIRED)
target_link_libraries(kxruntime_objs PUBLIC ${FREEIMAGE_LIB})
