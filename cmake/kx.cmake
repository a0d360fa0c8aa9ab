# Helpers to build module images from C or from the language, and stand-alone executables that
# embed one.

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

# kx_program(NAME SOURCE main.kx [FLAGS kxc options...] [DEPENDS files or targets...])
# Compiles a program in the language with kxc into ${KX_MODULE_DIR}/NAME.kxm; target NAME_kxm
# builds it. DEPENDS names the files the program includes, so that a change to one rebuilds it.
function(kx_program name)
  cmake_parse_arguments(ARG "" "SOURCE" "FLAGS;DEPENDS" ${ARGN})
  get_filename_component(src ${ARG_SOURCE} ABSOLUTE)
  set(out ${KX_MODULE_DIR}/${name}.kxm)
  add_custom_command(
    OUTPUT ${out}
    COMMAND $<TARGET_FILE:kxc> ${src} -o ${out} ${ARG_FLAGS}
    DEPENDS ${src} kxc kxmod kx_sdk ${ARG_DEPENDS}
    COMMENT "kxc ${name}"
    VERBATIM)
  add_custom_target(${name}_kxm ALL DEPENDS ${out})
endfunction()

# Reads an .ico file and appends to the resource lists of kx_standalone the icon resources it
# makes: one RT_ICON (3) per image, ids 1 up, holding the image's bytes, and the RT_GROUP_ICON (14)
# directory `group_id` that lists them (the file's directory with each image's offset replaced by
# its icon id).
function(kx_icon_resources ico group_id data_var table_var)
  file(READ ${ico} hex HEX)
  string(LENGTH "${hex}" hexlen)
  if(hexlen LESS 12)
    message(FATAL_ERROR "${ico}: not an icon file")
  endif()
  # Little-endian unsigned value of `bytes` bytes at byte offset `at`.
  macro(kx_ico_read out at bytes)
    math(EXPR kx_at "${at}")
    set(${out} 0)
    math(EXPR kx_last "${bytes} - 1")
    foreach(kx_k RANGE ${kx_last})
      math(EXPR kx_pos "(${kx_at} + ${kx_k}) * 2")
      string(SUBSTRING "${hex}" ${kx_pos} 2 kx_byte)
      math(EXPR ${out} "${${out}} + (0x${kx_byte} << (8 * ${kx_k}))")
    endforeach()
  endmacro()
  kx_ico_read(type 2 2)
  kx_ico_read(count 4 2)
  math(EXPR need "(6 + 16 * ${count}) * 2")
  if(NOT type EQUAL 1 OR count LESS 1 OR hexlen LESS need)
    message(FATAL_ERROR "${ico}: not an icon file")
  endif()
  set(data "${${data_var}}")
  set(table "${${table_var}}")
  set(group "  .short 0, 1, ${count}\n")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    math(EXPR entry "6 + 16 * ${i}")
    math(EXPR id "${i} + 1")
    kx_ico_read(size "${entry} + 8" 4)
    kx_ico_read(offset "${entry} + 12" 4)
    set(bytes "")
    foreach(k RANGE 0 7)
      math(EXPR kpos "(${entry} + ${k}) * 2")
      string(SUBSTRING "${hex}" ${kpos} 2 b)
      list(APPEND bytes "0x${b}")
    endforeach()
    list(JOIN bytes ", " bytes)
    string(APPEND group "  .byte ${bytes}\n  .long ${size}\n  .short ${id}\n")
    string(APPEND data "  .balign 16\nkxicon_${id}_begin:\n  .incbin \"${ico}\", ${offset}, ${size}\n")
    string(APPEND table "  .long 3, ${id}, 1033, 0\n  .quad kxicon_${id}_begin\n  .quad ${size}\n")
  endforeach()
  string(APPEND data "  .balign 16\nkxicon_group_begin:\n${group}kxicon_group_end:\n")
  string(APPEND table "  .long 14, ${group_id}, 1033, 0\n  .quad kxicon_group_begin\n  .quad kxicon_group_end - kxicon_group_begin\n")
  set(${data_var} "${data}" PARENT_SCOPE)
  set(${table_var} "${table}" PARENT_SCOPE)
endfunction()

# kx_shipped_executable(TARGET): the C++ runtime and the unwinder are linked into the
# executable, which then loads two shared libraries fewer at every start. Not in sanitizer
# builds, whose runtimes expect the shared C++ library.
function(kx_shipped_executable target)
  if(NOT KX_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# kx_standalone(TARGET MODULE path.kxm [DEPENDS target...] [RESOURCES type:id:file ...]
#               [ICON file.ico [ICON_GROUP id]] [MAIN entry.cpp...])
# Builds an executable that runs the module image stored as resource RCDATA 1111 of its own
# resource table, through the stand-alone entry. ICON adds the icon as icon group ICON_GROUP
# (107 by default) with its images as icons 1 up. MAIN replaces the process entry, which then
# calls kxWinMain or kx::runStandalone itself.
function(kx_standalone target)
  cmake_parse_arguments(ARG "" "MODULE;ICON;ICON_GROUP" "DEPENDS;RESOURCES;MAIN" ${ARGN})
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
  set(depends "${ARG_MODULE}")
  if(ARG_ICON)
    if(NOT ARG_ICON_GROUP)
      set(ARG_ICON_GROUP 107)
    endif()
    kx_icon_resources(${ARG_ICON} ${ARG_ICON_GROUP} data table)
    list(APPEND depends ${ARG_ICON})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_ICON})
  endif()
  file(GENERATE OUTPUT ${asm} CONTENT
"  .section .rodata.kxres_data,\"a\"\n${data}  .section kxres,\"aw\"\n  .balign 8\n${table}  .section .note.GNU-stack,\"\",@progbits\n")
  set(main ${CMAKE_SOURCE_DIR}/src/runtime/standalone_main.cpp)
  if(ARG_MAIN)
    set(main ${ARG_MAIN})
  endif()
  add_executable(${target} ${main} ${CMAKE_SOURCE_DIR}/src/runtime/standalone.cpp ${asm})
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS "${depends}")
  target_link_libraries(${target} PRIVATE kxruntime_static)
  target_link_options(${target} PRIVATE
    -Wl,--dynamic-list=${CMAKE_SOURCE_DIR}/cmake/standalone_exports.list)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_SOURCE_DIR}/cmake/standalone_exports.list)
  kx_shipped_executable(${target})
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
endfunction()
