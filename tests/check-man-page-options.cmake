# A program's man page has an entry in OPTIONS for every option that its
# --help lists, so an option added to the program without its entry fails.
# Called by CTest with PROGRAM (the built program) and PAGE (its configured
# man page).
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help gave status ${status}")
endif()
# Long options wherever the help names them; short ones as the usage line
# ("[-t]") or the option list ("  -t  ") shows them.
string(REGEX MATCHALL "--[a-z][a-z-]*" long "${help}")
string(REGEX MATCHALL "\\[-[a-z]\\]|\n  -[a-z] " short "${help}")
list(TRANSFORM short REPLACE "[^a-z-]" "")
set(options ${long} ${short})
list(REMOVE_DUPLICATES options)
list(LENGTH options count)
if(count LESS 3)
  message(FATAL_ERROR "found only \"${options}\" in ${PROGRAM} --help")
endif()

file(READ ${PAGE} page)
string(FIND "${page}" "\n.SH OPTIONS\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no OPTIONS section")
endif()
string(SUBSTRING "${page}" ${start} -1 section)
string(REGEX REPLACE "^\n\\.SH OPTIONS\n" "" section "${section}")
string(REGEX REPLACE "\n\\.SH .*" "" section "${section}")
foreach(option ${options})
  string(REPLACE "-" "\\\\-" escaped "${option}")
  # An entry: ".TP", then the option in bold as the first word of its tag.
  if(NOT section MATCHES "\\.TP\n\\.B[IR]? \"?${escaped}( |\n)")
    message(SEND_ERROR "${PAGE}: OPTIONS has no entry for ${option}, which ${PROGRAM} --help lists")
  endif()
endforeach()
