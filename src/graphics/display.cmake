# The display, the graphics device and state, drivers and modes, the device commands and the
# graphics library, the host's display side and the platform presenter under them.
target_sources(kxruntime_objs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/device_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/graphics_state.cpp
  ${CMAKE_SOURCE_DIR}/src/host/host_display.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/display.cpp)
