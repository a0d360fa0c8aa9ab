# Runs one example or tutorial step: MODULE under kxrun --virtual-time for FRAMES frames with
# the scripted input INPUT (when it exists), and compares the frames SHOTS (a ;-list) with the
# PNG files EXPECTED-N.png kept in the tree. The run must end with status 0 and no runtime error.
#   cmake -DKXRUN=... -DMODULE=... -DINPUT=... -DFRAMES=N -DSHOTS=a;b -DEXPECTED=PREFIX
#         -DWORK=DIR [-DARGS=program arguments] -P run_example.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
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
