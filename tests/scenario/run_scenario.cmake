# Runs one scenario and compares its transcript with the expected one.
# Called by CTest with DRIVER, KORVO, TRANSPORT, SCENARIO, EXPECTED and
# ACTUAL set.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
          ${DRIVER} --script ${SCENARIO} --korvo ${KORVO} --transport ${TRANSPORT} --output ${ACTUAL}
  RESULT_VARIABLE driver_status
  ERROR_VARIABLE driver_errors)
if(NOT driver_status EQUAL 0)
  message(FATAL_ERROR "yumo-standin failed (${driver_status}): ${driver_errors}")
endif()

if(DEFINED ENV{KORVO_UPDATE_SCENARIOS} AND TRANSPORT STREQUAL "shared")
  file(COPY_FILE ${ACTUAL} ${EXPECTED})
  message(STATUS "updated ${EXPECTED}")
  return()
endif()

if(NOT EXISTS ${EXPECTED})
  message(FATAL_ERROR "no expected transcript ${EXPECTED}; the actual one is ${ACTUAL}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL} RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u ${EXPECTED} ${ACTUAL} OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "transcript differs from ${EXPECTED}:\n${difference}")
endif()
