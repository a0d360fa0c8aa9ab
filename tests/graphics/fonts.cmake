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
