# The installed kit: `cmake --install BUILD --prefix P`. The tools live together in
# P/lib/kestrix/bin with the SDK in P/lib/kestrix/sdk and kxc's stand-alone kit in
# P/lib/kestrix/lib/kxc, where each finds the others from its own place; P/bin links to them.
# Also libkxruntime.so, the SDK headers with a pkg-config file, the documentation with the
# examples, and a manual page for each tool. (The game installs its own files: game/.)
include(GNUInstallDirs)
set(KX_KIT_DIR ${CMAKE_INSTALL_LIBDIR}/kestrix)

install(TARGETS kxc kxrun kxmod RUNTIME DESTINATION ${KX_KIT_DIR}/bin)
install(PROGRAMS ${CMAKE_BINARY_DIR}/bin/kxcc DESTINATION ${KX_KIT_DIR}/bin)
install(FILES ${CMAKE_BINARY_DIR}/sdk/kx.h ${CMAKE_BINARY_DIR}/sdk/kx_commands.h
  ${CMAKE_BINARY_DIR}/sdk/kx_symbols.txt DESTINATION ${KX_KIT_DIR}/sdk)
# kxc --exe: the stand-alone link made relative to its folder, with the objects, the runtime's
# static archives and the export list it names (tools/CMakeLists.txt), and the entry of -g.
install(DIRECTORY ${CMAKE_BINARY_DIR}/lib/kxc/kit/ DESTINATION ${KX_KIT_DIR}/lib/kxc)
install(FILES ${CMAKE_BINARY_DIR}/lib/kxc/debug_main.o DESTINATION ${KX_KIT_DIR}/lib/kxc)
foreach(tool kxc kxrun kxmod kxcc)
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(RELATIVE_PATH target \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
      \"\${CMAKE_INSTALL_PREFIX}/${KX_KIT_DIR}/bin/${tool}\")
    file(CREATE_LINK \"\${target}\" \"\${bin}/${tool}\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/${tool} -> \${target}\")")
endforeach()

# The runtime library of development hosts is private to the kit (no soname to keep stable yet).
install(TARGETS kxruntime LIBRARY DESTINATION ${KX_KIT_DIR})
install(FILES ${CMAKE_BINARY_DIR}/sdk/kx.h ${CMAKE_BINARY_DIR}/sdk/kx_commands.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kestrix)
# prefix found from the file's own place, so that the kit may be installed anywhere
file(RELATIVE_PATH KX_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" KX_PC_TO_PREFIX "${KX_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/kestrix.pc.in ${CMAKE_BINARY_DIR}/kestrix.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kestrix.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The documentation: the reference as the build generated it, the examples beside it.
set(KX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrix)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/language.md
  ${CMAKE_SOURCE_DIR}/docs/tutorial.md ${CMAKE_BINARY_DIR}/docs/commands.md
  DESTINATION ${KX_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/tutorial DESTINATION ${KX_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${KX_DOC_DIR}/examples
  FILES_MATCHING PATTERN "*.kx" PATTERN "*.input" PATTERN "*.png" PATTERN "README.md")

# Manual pages, each made from its tool's --help.
set(KX_MAN_PAGES)
foreach(row "kxc|compiler of the Kestrix language" "kxrun|runs a Kestrix module image"
    "kxmod|lays x32 objects out as a Kestrix module image"
    "kxcc|compiles C files into a Kestrix module image" "gorvelle|the arcade game Gorvelle")
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 summary)
  set(page ${CMAKE_BINARY_DIR}/man/${name}.1)
  if(name STREQUAL "kxcc")
    set(tool ${CMAKE_BINARY_DIR}/bin/kxcc)
    set(dep kxcc_script)
  else()
    set(tool $<TARGET_FILE:${name}>)
    set(dep ${name})
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -DTOOL=${tool} -DNAME=${name} "-DSUMMARY=${summary}"
      -DVERSION=${PROJECT_VERSION} -DOUT=${page} -P ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
    DEPENDS ${dep} ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
    VERBATIM)
  # installed compressed, as man reads them
  add_custom_command(OUTPUT ${page}.gz
    COMMAND sh -c "gzip -9n < '${page}' > '${page}.gz'"
    DEPENDS ${page}
    VERBATIM)
  list(APPEND KX_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(kx_man_pages ALL DEPENDS ${KX_MAN_PAGES})
install(FILES ${KX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
