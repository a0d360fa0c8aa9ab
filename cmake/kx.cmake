# Helpers to build module images from C and stand-alone executables that embed one.

set(KX_MODULE_DIR ${CMAKE_BINARY_DIR}/modules)
file(MAKE_DIRECTORY ${KX_MODULE_DIR})

# kx_module(NAME SOURCE file.c [FLAGS compiler flags...] [DEPENDS ...])
# Compiles one C file with kxcc into ${KX_MODULE_DIR}/NAME.kxm; target NAME_kxm builds it.
function(kx_module name)
  cmake_parse_arguments(ARG "" "SOURCE" "FLAGS;DEPENDS" ${ARGN})
  get_filename_component(src ${ARG_SOURCE} ABSOLUTE)
  set(out ${KX_MODULE_DIR}/${name}.kxm)
  add_custom_command(
    OUTPUT ${out}
    COMMAND $<TARGET_FILE_DIR:kxmod>/kxcc ${src} -o ${out} ${ARG_FLAGS}
    DEPENDS ${src} kxmod kxcc_script kx_sdk ${ARG_DEPENDS}
    COMMENT "kxcc ${name}"
    VERBATIM)
  add_custom_target(${name}_kxm ALL DEPENDS ${out})
endfunction()

# kx_standalone(TARGET MODULE path.kxm [DEPENDS target...] [RESOURCES type:id:file ...])
# Builds an executable that runs the module image stored as resource RCDATA 1111 of its own
# resource table, through the stand-alone entry.
function(kx_standalone target)
  cmake_parse_arguments(ARG "" "MODULE" "DEPENDS;RESOURCES" ${ARGN})
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.S)
  set(entries "10:1111:${ARG_MODULE}" ${ARG_RESOURCES})
  set(data "")
  set(table "")
  set(i 0)
  foreach(entry ${entries})
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 type)
    list(GET parts 1 id)
    list(GET parts 2 file)
    string(APPEND data "  .balign 16\nkxres_${i}_begin:\n  .incbin \"${file}\"\nkxres_${i}_end:\n")
    string(APPEND table "  .long ${type}, ${id}, 1033, 0\n  .quad kxres_${i}_begin\n  .quad kxres_${i}_end - kxres_${i}_begin\n")
    math(EXPR i "${i} + 1")
  endforeach()
  file(GENERATE OUTPUT ${asm} CONTENT
"  .section .rodata.kxres_data,\"a\"\n${data}  .section kxres,\"aw\"\n  .balign 8\n${table}  .section .note.GNU-stack,\"\",@progbits\n")
  add_executable(${target} ${CMAKE_SOURCE_DIR}/src/runtime/standalone_main.cpp
    ${CMAKE_SOURCE_DIR}/src/runtime/standalone.cpp ${asm})
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS "${ARG_MODULE}")
  target_link_libraries(${target} PRIVATE kxruntime_static)
  target_link_options(${target} PRIVATE -rdynamic)
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
endfunction()
