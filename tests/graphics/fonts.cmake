# Font, text and console tests on SDL's dummy video driver.
kx_add_test(graphics_text_test ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp)
