# Run by "cmake --install": fills in the man pages for the prefix being
# installed into (CMAKE_INSTALL_PREFIX as it is now, --prefix included) and
# installs them. The variables korvo_* and KORVO_VERSION_TEXT come from the
# build (docs/CMakeLists.txt); DESTDIR is added by file(INSTALL) and never
# named in a page.
foreach(dir docdir mandir)
  if(IS_ABSOLUTE "${korvo_install_${dir}}")
    set(${dir} "${korvo_install_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${korvo_install_${dir}}")
  endif()
endforeach()
set(KORVO_DOC_DIR "${docdir}")
set(pages "")
foreach(source ${korvo_man_page_sources})
  get_filename_component(name "${source}" NAME)
  configure_file("${source}" "${korvo_man_page_stage}/${name}" @ONLY)
  list(APPEND pages "${korvo_man_page_stage}/${name}")
endforeach()
file(INSTALL ${pages} DESTINATION "${mandir}/man1" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
