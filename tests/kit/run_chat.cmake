# Runs the chat example twice at once, as host and as joiner over loopback (in real time, as
# the network is), the joiner typing from INPUT and leaving, the host ending when it has left;
# both must end with status 0, and the last screen of each must be the one kept in the tree.
#   cmake -DKXRUN=... -DMODULE=... -DINPUT=... -DEXPECTED=PREFIX -DWORK=DIR -P run_chat.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/host ${WORK}/join)
execute_process(
  COMMAND ${KXRUN} --frames 3000 --screenshot 1-3000 --shots ${WORK}/host ${MODULE} host Ann
  COMMAND ${KXRUN} --input ${INPUT} --frames 3000 --screenshot 1-3000 --shots ${WORK}/join
          ${MODULE} join Bob
  WORKING_DIRECTORY ${WORK}
  RESULTS_VARIABLE statuses
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 60)
if(NOT statuses STREQUAL "0;0" OR err MATCHES "onError")
  message(FATAL_ERROR "the chat ended with statuses ${statuses}:\n${out}\n${err}")
endif()
foreach(side host join)
  file(GLOB shots ${WORK}/${side}/frame-*.png)
  list(SORT shots)
  list(POP_BACK shots last)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${last} ${EXPECTED}-${side}.png
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the ${side}'s last screen differs from ${EXPECTED}-${side}.png: look at ${last}")
  endif()
endforeach()
