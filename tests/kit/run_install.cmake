# Installs the build into a fresh prefix and uses the kit from there alone, as a new user
# would: a first program compiled and run by the installed kxc, an example played and its
# screen compared, a module in C built with kxcc and run by kxrun, the flags pkg-config gives,
# the manual pages, the game's --help, and a stand-alone executable made by kxc --exe from the
# kit moved to another prefix, run from another folder.
#   cmake -DBUILD=DIR -DSOURCE=DIR -DWORK=DIR -P run_install.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/user)
set(P ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${P}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the install failed:\n${out}${err}")
endif()

# Runs a command in the user's folder with nothing of the build in sight; fails on a status
# other than 0, naming what ran.
function(run_checked out_var)
  execute_process(COMMAND env -i PATH=/usr/bin:/bin HOME=${WORK}/user SDL_VIDEODRIVER=dummy
      SDL_AUDIODRIVER=dummy PKG_CONFIG_PATH=${P}/lib/pkgconfig ${ARGN}
    WORKING_DIRECTORY ${WORK}/user RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 120)
  if(NOT status EQUAL 0 OR err MATCHES "onError")
    message(FATAL_ERROR "${ARGN}\nended with status ${status}:\n${out}${err}")
  endif()
  set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

file(WRITE ${WORK}/user/hello.kx "For i = 1 To 3\n  DebugLog \"Hello \" + i\nNext\n")
run_checked(out ${P}/bin/kxc hello.kx --run --virtual-time)
if(NOT out MATCHES "onLog: Hello 1\nonLog: Hello 2\nonLog: Hello 3\n")
  message(FATAL_ERROR "the first program printed:\n${out}")
endif()

set(examples ${P}/share/doc/kestrix/examples)
run_checked(out ${P}/bin/kxc ${examples}/sprites.kx -o sprites.kxm)
run_checked(out ${P}/bin/kxrun --virtual-time --input ${examples}/sprites.input --frames 300
  --screenshot 300 --shots shots sprites.kxm)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/user/shots/frame-000300.png
  ${examples}/shots/sprites-300.png RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the installed kit plays sprites.kx differently: ${WORK}/user/shots")
endif()

file(WRITE ${WORK}/user/m.c "#include <kx.h>\nKX_MAIN { _fdebuglog(KX_STR(\"from C\")); }\n")
run_checked(out ${P}/bin/kxcc m.c -o m.kxm)
run_checked(out ${P}/bin/kxrun m.kxm)
if(NOT out MATCHES "onLog: from C")
  message(FATAL_ERROR "the C module printed:\n${out}")
endif()

run_checked(flags pkg-config --cflags --libs kestrix)
if(NOT EXISTS ${P}/include/kestrix/kx.h OR NOT flags MATCHES "-I[^ ]*/include/kestrix"
   OR NOT flags MATCHES "-lkxruntime" OR NOT EXISTS ${P}/lib/kestrix/libkxruntime.so)
  message(FATAL_ERROR "pkg-config gives '${flags}' for the headers and the library installed")
endif()

foreach(page kxc kxrun kxmod kxcc gorvelle)
  if(NOT EXISTS ${P}/share/man/man1/${page}.1.gz)
    message(FATAL_ERROR "no manual page for ${page}")
  endif()
endforeach()
foreach(doc commands.md language.md tutorial.md)
  if(NOT EXISTS ${P}/share/doc/kestrix/${doc})
    message(FATAL_ERROR "${doc} is not installed")
  endif()
endforeach()
run_checked(out ${P}/bin/kxc --help-command LoadImage)
run_checked(out ${P}/bin/gorvelle --help)
if(NOT out MATCHES "Usage: gorvelle")
  message(FATAL_ERROR "gorvelle --help printed:\n${out}")
endif()

# kxc --exe from the kit moved elsewhere: its link names nothing of the build or the sources,
# and the executable, copied to another folder, runs there and writes its file.
file(RENAME ${P} ${WORK}/moved)
set(P ${WORK}/moved)
file(READ ${P}/lib/kestrix/lib/kxc/standalone.link link)
foreach(tree ${BUILD} ${SOURCE})
  string(FIND "${link}" "${tree}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the installed stand-alone link names ${tree}:\n${link}")
  endif()
endforeach()
file(WRITE ${WORK}/user/answer.kx
  "f = WriteFile(\"out.txt\")\nWriteLine f, \"hello \" + (6 * 7)\nCloseFile f\nDebugLog \"wrote\"\n")
run_checked(out ${P}/bin/kxc answer.kx --exe answer)
file(MAKE_DIRECTORY ${WORK}/elsewhere)
file(COPY_FILE ${WORK}/user/answer ${WORK}/elsewhere/moved-answer)
file(CHMOD ${WORK}/elsewhere/moved-answer PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND env -i PATH=/usr/bin:/bin HOME=${WORK}/user SDL_VIDEODRIVER=dummy
    SDL_AUDIODRIVER=dummy ./moved-answer
  WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE status OUTPUT_VARIABLE out
  ERROR_VARIABLE err TIMEOUT 120)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/elsewhere/out.txt)
  message(FATAL_ERROR "the stand-alone made by the installed kxc ended with status ${status}:\n${out}${err}")
endif()
file(READ ${WORK}/elsewhere/out.txt written HEX)
string(HEX "hello 42\r\n" expected)  # WriteLine ends a line with CR LF
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "the stand-alone made by the installed kxc wrote bytes ${written}")
endif()
