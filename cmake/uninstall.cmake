# cmake -DRECORD=<build folder>/installed_files.txt -P uninstall.cmake
# (the target `uninstall`): removes every file that `cmake --install` put
# in place from this build folder, as recorded by install_record.cmake,
# then the program's own folders (those named playlistedit) when they are
# left empty. Shared folders such as share/icons/hicolor/48x48/apps stay,
# and nothing that was not installed is touched. The record is removed
# when every file is gone.
if(NOT EXISTS "${RECORD}")
  message(FATAL_ERROR "Nothing to uninstall: ${RECORD} does not exist. It lists what "
                      "`cmake --install` put in place from this build folder; staged (DESTDIR) "
                      "installs and packages are not recorded.")
endif()
file(STRINGS "${RECORD}" files)
set(folders "")
set(left "")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR (EXISTS "${file}" AND NOT IS_DIRECTORY "${file}"))
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      list(APPEND left "${file}")
    endif()
  else()
    message(STATUS "Already gone: ${file}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  get_filename_component(name "${folder}" NAME)
  if(name STREQUAL "playlistedit")
    list(APPEND folders "${folder}")
  endif()
endforeach()
if(left)
  list(JOIN left "\n  " left)
  message(FATAL_ERROR "Could not remove (the record is kept):\n  ${left}")
endif()
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  # rmdir removes a folder only when it is empty.
  execute_process(COMMAND rmdir "${folder}" RESULT_VARIABLE result ERROR_QUIET)
  if(result EQUAL 0)
    message(STATUS "Removing: ${folder}/")
  elseif(IS_DIRECTORY "${folder}")
    message(STATUS "Kept, not empty: ${folder}/")
  endif()
endforeach()
file(REMOVE "${RECORD}")
