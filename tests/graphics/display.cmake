# Display tests: the device, its commands and the presenter on SDL's dummy video driver.
kx_add_test(graphics_display_test ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp)
target_link_libraries(graphics_display_test PRIVATE PkgConfig::SDL2)

# The error cases of the display commands through kxrun: one module image per case.
set(display_error_cases 1 2 3 4 5 6 7 8 9 10 11 12 13)
set(display_error_modules)
foreach(n ${display_error_cases})
  set(out ${KX_MODULE_DIR}/display_errors_${n}.kxm)
  add_custom_command(
    OUTPUT ${out}
    COMMAND $<TARGET_FILE_DIR:kxmod>/kxcc ${CMAKE_CURRENT_LIST_DIR}/display_modules/display_errors.c
            -o ${out} -DKX_CASE=${n}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/display_modules/display_errors.c kxmod kxcc_script kx_sdk
    COMMENT "kxcc display_errors case ${n}"
    VERBATIM)
  list(APPEND display_error_modules ${out})
endforeach()
add_custom_target(display_error_modules ALL DEPENDS ${display_error_modules})
kx_add_test(graphics_display_module_test ${CMAKE_CURRENT_LIST_DIR}/display_module_test.cpp)
add_dependencies(graphics_display_module_test display_error_modules kxrun)

# The display demo and the still pictures that the screen check photographs: a window of
# 640 x 480, full screen of 640 x 480 and of 640 x 400 (black bars above and below).
kx_module(display_demo SOURCE ${CMAKE_SOURCE_DIR}/demo/display_demo.c)
set(display_shots "window:2:640:480" "full:1:640:480" "wide:1:640:400")
foreach(shot ${display_shots})
  string(REPLACE ":" ";" parts ${shot})
  list(GET parts 0 name)
  list(GET parts 1 mode)
  list(GET parts 2 w)
  list(GET parts 3 h)
  set(out ${KX_MODULE_DIR}/display_shot_${name}.kxm)
  add_custom_command(
    OUTPUT ${out}
    COMMAND $<TARGET_FILE_DIR:kxmod>/kxcc ${CMAKE_SOURCE_DIR}/demo/display_shot.c -o ${out}
            -DSHOT_MODE=${mode} -DSHOT_W=${w} -DSHOT_H=${h}
    DEPENDS ${CMAKE_SOURCE_DIR}/demo/display_shot.c kxmod kxcc_script kx_sdk
    COMMENT "kxcc display_shot ${name}"
    VERBATIM)
  list(APPEND display_shot_modules ${out})
endforeach()
add_custom_target(display_shot_modules ALL DEPENDS ${display_shot_modules})
add_executable(display_shot_check ${CMAKE_CURRENT_LIST_DIR}/display_shot_check.cpp)
find_program(XVFB_RUN xvfb-run)
find_program(IMAGEMAGICK_IMPORT import)
if(XVFB_RUN AND IMAGEMAGICK_IMPORT)
  add_test(NAME graphics_display_screen_check
    COMMAND ${CMAKE_SOURCE_DIR}/demo/display_check.sh ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/display-shots)
  set_tests_properties(graphics_display_screen_check PROPERTIES TIMEOUT 120)
endif()

# Alt+Enter, the run's window flags and the comfortable window size on the dummy video driver.
kx_add_test(graphics_fullscreen_switch_test ${CMAKE_CURRENT_LIST_DIR}/fullscreen_switch_test.cpp)
target_link_libraries(graphics_fullscreen_switch_test PRIVATE PkgConfig::SDL2)
