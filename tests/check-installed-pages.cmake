# The installed man pages name the documents of the prefix they were
# installed into, and those documents are there: once with --prefix into a
# scratch directory, once staged through DESTDIR (which no page may name).
# Called by CTest with BUILD (the build tree) and WORK (a scratch directory).
file(REMOVE_RECURSE "${WORK}")

# install PREFIX DESTDIR: installs the build; the tree lands in DESTDIR+PREFIX.
function(install_into prefix destdir)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${destdir}
                          ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefix} failed:\n${output}")
  endif()
endfunction()

function(check_pages prefix destdir)
  file(GLOB pages "${destdir}${prefix}/share/man/man1/*.1")
  list(LENGTH pages count)
  if(count LESS 3)
    message(SEND_ERROR "${prefix}: ${count} pages installed, not korvo.1, yumo-standin.1 and izgrep.1")
  endif()
  foreach(page ${pages})
    file(READ "${page}" text)
    string(REGEX MATCHALL "/[^ \n]*/share/doc/korvo/[A-Za-z-]+\\.md" named "${text}")
    foreach(document ${named})
      if(NOT document MATCHES "^${prefix}/share/doc/korvo/")
        message(SEND_ERROR "${page} names ${document}, not a document under ${prefix}")
      elseif(NOT EXISTS "${destdir}${document}")
        message(SEND_ERROR "${page} names ${document}, which was not installed")
      endif()
    endforeach()
    get_filename_component(name "${page}" NAME)
    if(name MATCHES "^(korvo|yumo-standin)\\.1$" AND NOT named)
      message(SEND_ERROR "${page} names none of the installed documents")
    endif()
  endforeach()
endfunction()

install_into("${WORK}/prefix" "")
check_pages("${WORK}/prefix" "")
install_into("/opt/korvo-check" "${WORK}/stage")
check_pages("/opt/korvo-check" "${WORK}/stage")
file(REMOVE_RECURSE "${WORK}")
