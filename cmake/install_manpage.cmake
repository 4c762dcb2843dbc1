# Run at install time (install(CODE) in dist/CMakeLists.txt): writes the
# manual page for the prefix this install really uses and installs it.
# The page names two installed files, the program's GTK resource file
# (next to the executable) and the table's definition, and the prefix is
# only known now: `cmake --install --prefix DIR`, or /usr when cpack builds
# the package, may differ from the configured one.
#
# Set by the caller: PE_MAN_TEMPLATE (the configured page, holding the
# tokens @PE_MAN_GTKRC@ and @PE_MAN_PLAYLIST_SQL@), PE_MAN_OUT (folder for
# the finished page), PE_INSTALL_BINDIR, PE_INSTALL_MANDIR,
# PE_INSTALL_DATADIR (as GNUInstallDirs gives them, relative to the prefix
# or absolute), GZIP_EXECUTABLE.
include("${CMAKE_CURRENT_LIST_DIR}/roff_text.cmake")

function(pe_install_folder out dir)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  # Written as the program sees its own path: absolute, without "//", "."
  # or "..".
  get_filename_component(dir "${dir}" ABSOLUTE)
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

pe_install_folder(bindir "${PE_INSTALL_BINDIR}")
pe_install_folder(mandir "${PE_INSTALL_MANDIR}")
pe_install_folder(datadir "${PE_INSTALL_DATADIR}")
pe_roff_escape(gtkrc "${bindir}/playlistedit.gtkrc")
pe_roff_escape(playlist_sql "${datadir}/playlistedit/playlist.sql")

file(READ "${PE_MAN_TEMPLATE}" page)
string(REPLACE "@PE_MAN_GTKRC@" "${gtkrc}" page "${page}")
string(REPLACE "@PE_MAN_PLAYLIST_SQL@" "${playlist_sql}" page "${page}")
# Written only when the text changes, so that the page keeps its time
# stamp from one install to the next.
file(MAKE_DIRECTORY "${PE_MAN_OUT}")
file(WRITE "${PE_MAN_OUT}/playlistedit.1.new" "${page}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different
                        "${PE_MAN_OUT}/playlistedit.1.new" "${PE_MAN_OUT}/playlistedit.1"
                RESULT_VARIABLE result)
file(REMOVE "${PE_MAN_OUT}/playlistedit.1.new")
if(result)
  message(FATAL_ERROR "Could not write ${PE_MAN_OUT}/playlistedit.1")
endif()
# Compressed the way Debian keeps manual pages (maximum compression, no
# name or time stamp in the header).
if(NOT EXISTS "${PE_MAN_OUT}/playlistedit.1.gz"
   OR "${PE_MAN_OUT}/playlistedit.1" IS_NEWER_THAN "${PE_MAN_OUT}/playlistedit.1.gz")
  execute_process(COMMAND "${GZIP_EXECUTABLE}" -9nc "${PE_MAN_OUT}/playlistedit.1"
                  OUTPUT_FILE "${PE_MAN_OUT}/playlistedit.1.gz" RESULT_VARIABLE result)
  if(result)
    file(REMOVE "${PE_MAN_OUT}/playlistedit.1.gz")
    message(FATAL_ERROR "gzip failed on ${PE_MAN_OUT}/playlistedit.1")
  endif()
endif()
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES "${PE_MAN_OUT}/playlistedit.1.gz")
