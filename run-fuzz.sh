#!/usr/bin/env bash
# Builds the fuzz targets (libFuzzer with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one, starting from the seeds in
# fuzz/corpus/.
#
#   ./run-fuzz.sh                 every target for 60 seconds
#   ./run-fuzz.sh 300 fuzz_open_database
#                                 one target for 5 minutes
#   ./run-fuzz.sh --short         20 seconds each (the test command's run)
#
# Inputs that find something new are kept in <build>/corpus/<target>/ for
# the next run; an input that breaks a property or trips a sanitizer is
# saved in <build>/artifacts/ and the script fails. Build folder:
# $PLAYLISTEDIT_FUZZ_BUILD, by default build-fuzz.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --tests

seconds=60
if [ "${1:-}" == "--short" ]; then
  seconds=20
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
all=(fuzz_column_kind fuzz_integer_text fuzz_form_description fuzz_quote_identifier fuzz_open_database)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=("${all[@]}"); fi

build=${PLAYLISTEDIT_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLAYLISTEDIT_FUZZ=ON -DPLAYLISTEDIT_TESTS=OFF -DPLAYLISTEDIT_BENCH=OFF -DPLAYLISTEDIT_WERROR=ON >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"

# The database seeds are made from their SQL texts.
mkdir -p "$build/seeds/open_database"
for sql in fuzz/corpus/open_database/*.sql; do
  db="$build/seeds/open_database/$(basename "$sql" .sql).db"
  if [ ! -e "$db" ] || [ "$sql" -nt "$db" ]; then
    rm -f "$db"
    sqlite3 "$db" <"$sql" >/dev/null
  fi
done
mkdir -p "$build/seeds/form_description"
cp ui/main/*.lfm "$build/seeds/form_description/"

failed=()
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  seeds=("fuzz/corpus/$name")
  if [ -d "$build/seeds/$name" ]; then seeds+=("$build/seeds/$name"); fi
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$artifacts")
  if [ -f "fuzz/dict/$name.dict" ]; then options+=(-dict="fuzz/dict/$name.dict"); fi
  log="$build/$name.log"
  echo "== $target (${seconds}s)"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$build/fuzz/$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" | tr '\n' ' '
    echo
  else
    echo "FAILED: $target (log: $log)"
    grep -E -m1 -A30 'property broken|ERROR: |runtime error|==[0-9]+==' "$log" || tail -30 "$log"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that failed: ${failed[*]}"
  exit 1
fi
echo "All fuzz targets ran clean."
