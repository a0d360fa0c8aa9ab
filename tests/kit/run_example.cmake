# Runs one example or tutorial step: MODULE under kxrun --virtual-time for FRAMES frames with
# the scripted input INPUT (when it exists), and compares the frames SHOTS (a ;-list) with the
# PNG files EXPECTED-N.png kept in the tree. The run must end with status 0 and no runtime error.
#   cmake -DKXRUN=... -DMODULE=... -DINPUT=... -DFRAMES=N -DSHOTS=a;b -DEXPECTED=PREFIX
#         -DWORK=DIR [-DARGS=program arguments] -P run_example.cmake
#   or, for a step of a document: -DKXC=... -DDOC=FILE.md -DBLOCK=N in place of -DMODULE,
#   which compiles the document's Nth ```kx block (from 1) and runs that.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(DOC)
  # lines as a list: the semicolons of comments held as <semicolon> meanwhile
  file(READ ${DOC} doc_text)
  string(REPLACE ";" "<semicolon>" doc_text "${doc_text}")
  string(REPLACE "\n" ";" doc_lines "${doc_text}")
  set(n 0)
  set(inside OFF)
  set(body "")
  foreach(l IN LISTS doc_lines)
    if(NOT inside AND l STREQUAL "```kx")
      math(EXPR n "${n} + 1")
      set(inside ON)
    elseif(inside AND l STREQUAL "```")
      set(inside OFF)
    elseif(inside AND n EQUAL BLOCK)
      string(APPEND body "${l}\n")
    endif()
  endforeach()
  if(body STREQUAL "")
    message(FATAL_ERROR "${DOC} has no kx block ${BLOCK}")
  endif()
  string(REPLACE "<semicolon>" ";" body "${body}")
  file(WRITE ${WORK}/step.kx "${body}")
  execute_process(COMMAND ${KXC} ${WORK}/step.kx -o ${WORK}/step.kxm
    RESULT_VARIABLE cstatus OUTPUT_VARIABLE cout ERROR_VARIABLE cerr)
  if(NOT cstatus EQUAL 0)
    message(FATAL_ERROR "block ${BLOCK} of ${DOC} does not compile:\n${cout}${cerr}")
  endif()
  set(MODULE ${WORK}/step.kxm)
endif()
set(shotList "")
foreach(n ${SHOTS})
  if(shotList)
    string(APPEND shotList ",")
  endif()
  string(APPEND shotList ${n})
endforeach()
set(inputArgs "")
if(INPUT AND EXISTS ${INPUT})
  set(inputArgs --input ${INPUT})
endif()
# The program runs in WORK, so that the files it writes stay there.
execute_process(
  COMMAND ${KXRUN} --virtual-time ${inputArgs} --frames ${FRAMES} --screenshot ${shotList}
          --shots ${WORK}/shots ${MODULE} ${ARGS}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR err MATCHES "onError")
  message(FATAL_ERROR "${MODULE} ended with status ${status}:\n${out}\n${err}")
endif()
foreach(n ${SHOTS})
  string(LENGTH "${n}" len)
  math(EXPR pad "6 - ${len}")
  string(REPEAT "0" ${pad} zeros)
  set(shot ${WORK}/shots/frame-${zeros}${n}.png)
  set(expected ${EXPECTED}-${n}.png)
  if(NOT EXISTS ${shot})
    message(FATAL_ERROR "no screenshot of frame ${n}: ${shot}\n${err}")
  endif()
  if(NOT EXISTS ${expected})
    message(FATAL_ERROR "no kept screenshot ${expected} (look at ${shot}; copy it there if right)")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${shot} ${expected}
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "frame ${n} differs from ${expected}: look at ${shot}")
  endif()
endforeach()
