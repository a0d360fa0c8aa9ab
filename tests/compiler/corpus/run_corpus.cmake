# Runs one program of the corpus: kxc in the corpus folder, then kxrun --virtual-time in a
# fresh folder of its own, and compares what it printed with NAME.expect.
# Inputs: KXC, KXRUN, SOURCE, EXPECT, WORK; KXC_ARGS, options for kxc (-g: the same run with
# the debug hooks in).
#
# NAME.expect, one item a line: `#` comments and blank lines are ignored; `% kxrun OPTIONS`
# adds kxrun options (`@HERE@` is the corpus folder, for `--input @HERE@/NAME.input`);
# `% frames LIST` keeps only the `frame N ...` watch lines of the frames listed
# (comma-separated; all of them when absent); `% status N` the exit status (default 0);
# every other line is an expected output line: standard output, then standard error, in
# full, blank lines left out.
get_filename_component(here ${SOURCE} DIRECTORY)
get_filename_component(file ${SOURCE} NAME)
get_filename_component(name ${SOURCE} NAME_WE)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

macro(split_lines text out)
  string(REPLACE ";" "<semicolon>" split_text "${text}")
  string(REPLACE "\r" "" split_text "${split_text}")
  string(REPLACE "\n" ";" ${out} "${split_text}")
endmacro()

file(READ ${EXPECT} expect_text)
split_lines("${expect_text}" expect_lines)
set(kxrun_args)
set(want_status 0)
set(frames "")
set(all_frames ON)
set(expected "")
foreach(l IN LISTS expect_lines)
  if(l STREQUAL "" OR l MATCHES "^#")
    continue()
  elseif(l MATCHES "^% kxrun (.*)$")
    string(REPLACE "@HERE@" "${here}" opts "${CMAKE_MATCH_1}")
    separate_arguments(a UNIX_COMMAND "${opts}")
    list(APPEND kxrun_args ${a})
  elseif(l MATCHES "^% frames (.*)$")
    string(REPLACE "," ";" frames "${CMAKE_MATCH_1}")
    set(all_frames OFF)
  elseif(l MATCHES "^% status ([0-9]+)$")
    set(want_status ${CMAKE_MATCH_1})
  elseif(l MATCHES "^%")
    message(FATAL_ERROR "${EXPECT}: unknown directive: ${l}")
  else()
    string(APPEND expected "${l}\n")
  endif()
endforeach()

separate_arguments(kxc_args UNIX_COMMAND "${KXC_ARGS}")
execute_process(COMMAND ${KXC} ${file} -o ${WORK}/${name}.kxm ${kxc_args}
  WORKING_DIRECTORY ${here} RESULT_VARIABLE cstatus OUTPUT_VARIABLE cout ERROR_VARIABLE cerr)
if(NOT cstatus EQUAL 0 OR NOT "${cout}${cerr}" STREQUAL "")
  message(FATAL_ERROR "kxc ${file} failed (${cstatus}) or warned:\n${cout}${cerr}")
endif()
execute_process(COMMAND ${KXRUN} --virtual-time ${kxrun_args} ${WORK}/${name}.kxm
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
  TIMEOUT 120)

split_lines("${out}${err}" out_lines)
set(actual "")
foreach(l IN LISTS out_lines)
  if(l STREQUAL "")
    continue()
  endif()
  if(NOT all_frames AND l MATCHES "^frame ([0-9]+) ")
    list(FIND frames "${CMAKE_MATCH_1}" at)
    if(at EQUAL -1)
      continue()
    endif()
  endif()
  string(APPEND actual "${l}\n")
endforeach()
string(REPLACE "<semicolon>" ";" actual_shown "${actual}")
string(REPLACE "<semicolon>" ";" expected_shown "${expected}")
if(NOT "${actual}" STREQUAL "${expected}" OR NOT "${status}" STREQUAL "${want_status}")
  message(FATAL_ERROR "${file}: exit status ${status} (expected ${want_status})\n"
    "--- expected\n${expected_shown}--- got\n${actual_shown}---")
endif()
