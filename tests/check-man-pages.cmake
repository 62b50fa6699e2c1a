# One version everywhere, and man pages that an installed copy can follow.
# Called by CTest with KORVO, STANDIN and IZGREP (the programs), VERSION
# (KORVO_VERSION_TEXT) and PAGES (the configured man pages, ';'-separated).
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=YMSVC_FD ${KORVO} --version
                RESULT_VARIABLE status OUTPUT_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "korvo ${VERSION}\n")
  message(FATAL_ERROR "korvo --version gave status ${status} and \"${said}\", not \"korvo ${VERSION}\"")
endif()

execute_process(COMMAND ${STANDIN} --version RESULT_VARIABLE status OUTPUT_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "yumo-standin (Korvo ${VERSION})\n")
  message(FATAL_ERROR "yumo-standin --version gave status ${status} and \"${said}\"")
endif()

# izgrep answers as korvo does: its name and the version.
execute_process(COMMAND ${IZGREP} --version RESULT_VARIABLE status OUTPUT_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "izgrep ${VERSION}\n")
  message(FATAL_ERROR "izgrep --version gave status ${status} and \"${said}\", not \"izgrep ${VERSION}\"")
endif()

find_program(GROFF groff)
foreach(page ${PAGES})
  file(READ ${page} text)
  if(NOT text MATCHES "\n?\\.TH [^\n]* \"Korvo ${VERSION}\" ")
    message(SEND_ERROR "${page}: the footer does not say Korvo ${VERSION}")
  endif()
  if(text MATCHES "source tree|@[A-Z_]+@")
    message(SEND_ERROR "${page}: points into the source tree, or holds a placeholder: ${CMAKE_MATCH_0}")
  endif()
  if(GROFF)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${GROFF} -man -Tutf8 -ww -z -k ${page}
                    ERROR_VARIABLE warnings)
    if(warnings)
      message(SEND_ERROR "${page}: groff warns:\n${warnings}")
    endif()
  endif()
endforeach()
