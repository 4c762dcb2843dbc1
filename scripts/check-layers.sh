#!/usr/bin/env bash
# Fails, listing each include, when a source folder reaches up: every folder
# of the program stands on a floor (lowest first, below), and a file may
# include only from its own folder and from folders on lower floors. A source
# folder missing from the table fails too, so a new folder gets its floor.
# Every C and C++ source of the program counts (any ending: .c .cc .cpp .cxx
# .h .hh .hpp .hxx .inl .ipp), tracked or not yet added (ignored files aside);
# tests/, bench/ and fuzz/ stand outside the program and may include from
# any floor.
set -euo pipefail
cd "$(dirname "$0")/.."

floors=(
  data/base          # errors, component base, ASCII and name rules, number text
  data/engine        # the SQLite library, capabilities, statements, savepoints, the connection
  data/rows          # values, column kinds, the row store and its memory
  data/table         # the table's key, defaults and the write-back
  data/dataset       # dataset core, fields, data source, the query
  ui/widgets         # error sink, message boxes, UTF-8, the entry's limits, accessible names
  ui/form            # the window description's reader, the form and its controls' base
  ui/edit            # the edit box
  ui/grid/model      # the grid's behaviour without a toolkit
  ui/grid/accessible # what a screen reader sees of the grid
  ui/grid/view       # the grid's GTK widget and its drawing
  ui/main            # the main window TForm1 and its stored description
  app                # the process: start-up, loop, error report, shutdown
)

declare -A floor_of  # folder -> its floor number
for i in "${!floors[@]}"; do
  floor_of[${floors[$i]}]=$i
done

bad=()
while IFS= read -r -d '' file; do
  folder=${file%/*}
  own=${floor_of[$folder]:-}
  if [ -z "$own" ]; then
    bad+=("$file: its folder $folder has no floor in scripts/check-layers.sh")
    continue
  fi
  while IFS=: read -r line target; do
    [[ "$target" == */* ]] || continue  # a system or generated header
    target_folder=${target%/*}
    theirs=${floor_of[$target_folder]:-}
    [ -z "$theirs" ] && continue  # not one of the program's folders
    if [ "$theirs" -gt "$own" ]; then
      bad+=("$file:$line: includes $target from a higher floor ($folder -> $target_folder)")
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(git ls-files -z --cached --others --exclude-standard -- \
  '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx' '*.inl' '*.ipp' |
  grep -zv -E '^(tests|bench|fuzz)/')

if [ ${#bad[@]} -ne 0 ]; then
  echo "Folder floors broken (an include reaches up, or a folder has no floor):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "Folder floors: every include points to the same folder or a lower one (${#floors[@]} folders)"
