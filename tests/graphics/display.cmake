# Display tests: the device, its commands and the presenter on SDL's dummy video driver.
kx_add_test(graphics_display_test ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp)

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
