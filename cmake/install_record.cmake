# Run at the end of every install (install(CODE) in the top CMakeLists.txt):
# adds the files this install put in place to the record that the target
# `uninstall` reads (PE_INSTALL_RECORD, in the build folder). Only installs
# into the real file system are recorded: a staged install (DESTDIR set,
# which cpack does too) puts nothing in place there, and the paths of its
# manifest, written without the staging folder, name files it never wrote.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(pe_recorded "")
if(EXISTS "${PE_INSTALL_RECORD}")
  file(STRINGS "${PE_INSTALL_RECORD}" pe_recorded)
endif()
list(APPEND pe_recorded ${CMAKE_INSTALL_MANIFEST_FILES})
list(REMOVE_DUPLICATES pe_recorded)
list(JOIN pe_recorded "\n" pe_recorded)
file(WRITE "${PE_INSTALL_RECORD}" "${pe_recorded}\n")
