# Run at the start of every install (install(CODE) in the top CMakeLists.txt):
# warns when the program being installed opens a database in the home folder
# of the user who configured the build (the default path lies there) while it
# is installed outside that home, for others to run too: every user of that
# installation would open that one file, which is not theirs. An install
# into that home (--prefix ~/.local) is the owner's own and is left alone.
# Set by the caller: PE_DATABASE, PE_BUILDER_HOME.
string(REGEX REPLACE "/+$" "" pe_home "${PE_BUILDER_HOME}")
string(REGEX REPLACE "/+$" "" pe_prefix "${CMAKE_INSTALL_PREFIX}")
if(pe_home STREQUAL "")
  return()
endif()
string(FIND "${PE_DATABASE}" "${pe_home}/" pe_database_at)
string(FIND "${pe_prefix}/" "${pe_home}/" pe_prefix_at)
if(pe_database_at EQUAL 0 AND NOT pe_prefix_at EQUAL 0)
  message(WARNING "playlistedit installed under ${CMAKE_INSTALL_PREFIX} opens the database "
                  "${PE_DATABASE}, in the home folder ${pe_home} of whoever configured this build, "
                  "for every user who runs it. To build for a path of its own: "
                  "cmake -S . -B build -DPLAYLISTEDIT_DATABASE=/absolute/path/playlist.db")
endif()
