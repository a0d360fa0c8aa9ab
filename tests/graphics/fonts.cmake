# Font, text and console tests on SDL's dummy video driver.
kx_add_test(graphics_text_test ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp)

# The commands through kxrun: one module image per case.
set(text_modules)
foreach(n 1 2 3 4 5)
  kx_module(text_commands_${n} SOURCE ${CMAKE_CURRENT_LIST_DIR}/text_modules/text_commands.c
    FLAGS -DKX_CASE=${n})
  list(APPEND text_modules text_commands_${n})
endforeach()
kx_add_test(graphics_text_module_test ${CMAKE_CURRENT_LIST_DIR}/text_module_test.cpp)
foreach(m ${text_modules})
  add_dependencies(graphics_text_module_test ${m}_kxm)
endforeach()
add_dependencies(graphics_text_module_test kxrun)

# When the font libraries load: at the first text, not with the display.
kx_add_test(graphics_font_loading_test ${CMAKE_CURRENT_LIST_DIR}/font_loading_test.cpp)
foreach(n 1 2 3)
  kx_module(font_when_needed_${n} SOURCE ${CMAKE_CURRENT_LIST_DIR}/text_modules/font_when_needed.c
    FLAGS -DKX_CASE=${n})
  add_dependencies(graphics_font_loading_test font_when_needed_${n}_kxm)
endforeach()
add_dependencies(graphics_font_loading_test kxrun)

# The text demo on a real (virtual) screen: the window must show the canvas exactly.
kx_module(text_shot SOURCE ${CMAKE_SOURCE_DIR}/demo/text_shot.c)
if(XVFB_RUN AND IMAGEMAGICK_IMPORT)
  add_test(NAME graphics_text_screen_check
    COMMAND ${CMAKE_SOURCE_DIR}/demo/text_check.sh ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/text-shots)
  set_tests_properties(graphics_text_screen_check PROPERTIES TIMEOUT 120)
endif()

# The console's Input fed through the input devices, directly and in running programs.
kx_add_test(graphics_console_input_test ${CMAKE_CURRENT_LIST_DIR}/console_input_test.cpp)
target_link_libraries(graphics_console_input_test PRIVATE PkgConfig::SDL2)
foreach(n 1 2)
  kx_module(console_input_${n} SOURCE ${CMAKE_CURRENT_LIST_DIR}/console_modules/console_input.c
    FLAGS -DKX_CASE=${n})
  add_dependencies(graphics_console_input_test console_input_${n}_kxm)
endforeach()
