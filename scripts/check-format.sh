#!/usr/bin/env bash
# Fails, listing the files, when any C or C++ source of the repository differs
# from what .clang-format makes of it. The version is pinned: clang-format's
# output changes between releases, and Debian 12's is 14.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
if ! command -v $formatter >/dev/null 2>&1; then
  echo "check-format: $formatter is not installed" >&2
  exit 1
fi
off=()
while IFS= read -r -d '' file; do
  $formatter --dry-run --Werror "$file" >/dev/null 2>&1 || off+=("$file")
done < <(git ls-files -z -- '*.c' '*.cpp' '*.h')
if [ ${#off[@]} -ne 0 ]; then
  echo "These files differ from .clang-format (fix with: $formatter -i FILE...):" >&2
  printf '  %s\n' "${off[@]}" >&2
  exit 1
fi
echo "Formatting: every source file matches .clang-format ($($formatter --version | grep -o '[0-9][0-9.]*' | head -1))"
