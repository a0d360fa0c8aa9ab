# Display tests: the device, its commands and the presenter on SDL's dummy video driver.
kx_add_test(graphics_display_test ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp)
