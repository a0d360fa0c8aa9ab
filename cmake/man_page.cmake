# Writes the manual page of a tool from its own --help text, so that the two never disagree.
#   cmake -DTOOL=path/to/tool -DNAME=kxc -DSUMMARY="..." -DVERSION=0.9.0 -DOUT=kxc.1 -P man_page.cmake
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed with status ${status}")
endif()
# roff: a backslash is written \e, and a line may not open with a dot or a quote
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(TOUPPER ${NAME} upper)
file(WRITE ${OUT} ".TH ${upper} 1 \"\" \"Kestrix ${VERSION}\" \"Kestrix developer's kit\"
.SH NAME
${NAME} \\- ${SUMMARY}
.SH DESCRIPTION
.nf
${help}.fi
.SH SEE ALSO
.BR kxc (1),
.BR kxrun (1),
.BR kxcc (1),
.BR kxmod (1);
the language, the command reference and the tutorial in the kit's documentation
(share/doc/kestrix: language.md, commands.md, tutorial.md).
")
