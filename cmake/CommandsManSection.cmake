# Writes a help2man include file with one section per vantrel-cli command, from each command's
# own --help, so the manual page describes every option the program takes.
# Called with -DCLI=path/to/vantrel-cli -DOUTPUT=file.
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE usage RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed")
endif()
string(REPLACE "\n" ";" lines "${usage}")
set(text "[COMMANDS]\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([a-z][a-z-]*) ")
    set(command ${CMAKE_MATCH_1})
    execute_process(COMMAND ${CLI} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${CLI} ${command} --help failed")
    endif()
    # roff: backslashes escaped, no line may start with a control character.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
    string(APPEND text ".SS ${command}\n.nf\n${help}.fi\n")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${text}")
