# One static library per folder under src/, each seeing only the headers of the folders it
# links. A library's include root holds a link to its own folder alone, so an include of a
# folder it does not link (one that points up) does not compile.

# kx_layer(NAME [USES lib...]): the static library kx_NAME built from src/NAME (an interface
# library while the folder has no sources yet).
function(kx_layer name)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  file(GLOB_RECURSE sources ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
  if(sources)
    add_library(kx_${name} STATIC)
    set(scope PUBLIC)
  else()
    add_library(kx_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(kx_${name} ${scope} ${root})
  if(ARG_USES)
    target_link_libraries(kx_${name} ${scope} ${ARG_USES})
  endif()
endfunction()
