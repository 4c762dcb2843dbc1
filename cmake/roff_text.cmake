# pe_roff_escape(<out> <text>): <text> as it must stand in a manual page
# source to be shown unchanged: backslashes, minus signs and double quotes
# escaped.
function(pe_roff_escape out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "\"" "\\(dq" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
