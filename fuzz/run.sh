#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, then runs every target (or the
# ones named as arguments) at the same time for FUZZ_SECONDS seconds each
# (default 60) on a fresh copy of its seed corpus. Fails when any target
# finds a crash, a leak, undefined behaviour, a timeout or an exit; the input
# that did it is left in build-fuzz/findings/.
#
#   bash fuzz/run.sh                  # every target, 60 s each
#   FUZZ_SECONDS=10 bash fuzz/run.sh reader_fuzz
#   FUZZ_SANITIZE=address bash fuzz/run.sh  # other sanitizers (clang's names)
#   build-fuzz/reader_fuzz FILE       # replays one input
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
seconds=${FUZZ_SECONDS:-60}
build=$top/build-fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFUZZ_SANITIZE="${FUZZ_SANITIZE:-address,undefined,float-cast-overflow}" >/dev/null
cmake --build "$build" -j8 --target "${targets[@]}"

# Seeds: the COMPACT files of fuzz/corpus/compact, the tests' data files and
# the head of each example (inputs are kept small, so counts stay small).
seeds=$build/seeds
rm -rf "$seeds" && mkdir -p "$seeds"
cp fuzz/corpus/compact/* "$seeds"/
for f in tests/*/data/*; do
  [ -f "$f" ] && cp "$f" "$seeds/$(basename "$(dirname "$(dirname "$f")")")-$(basename "$f")"
done
for f in examples/*.cmp; do [ -f "$f" ] && head -c 12000 "$f" > "$seeds/example-$(basename "$f")"; done

# A seed for every target: its control bytes, then the file.
make_corpus() {
  local target=$1 dir=$2
  rm -rf "$dir" && mkdir -p "$dir"
  case $target in
    options_fuzz)
      cp fuzz/corpus/options/* "$dir"/ ;;
    options_file_fuzz)
      cp fuzz/corpus/options-file/* "$dir"/ ;;
    reader_fuzz)
      local i=0
      for f in "$seeds"/*; do
        # Plain, -S 3, -S 5 -D 7; then across the end of the first block.
        for c in '\000' '\002' '\007' '\200\000' '\203\004'; do
          { printf "$c"; cat "$f"; } > "$dir/seed-$i"; i=$((i + 1))
        done
      done ;;
    formats_fuzz)
      local i=0
      for f in fuzz/corpus/formats/*; do
        # Plain, -S 3, -D 7 in 3 pieces, and with its head put before.
        for c in '\000' '\042' '\007' '\030'; do
          { printf "$c"; cat "$f"; } > "$dir/seed-$i"; i=$((i + 1))
        done
      done ;;
    draw_fuzz)
      local i=0
      for f in "$seeds"/*; do
        # 1 file VGA dumped; 3 files CGA mono with -ALL; 12 files EGA with marks off.
        for c in '\000\004\000\340nnpl' '\002\000\021\002NMaF' '\013\003\016\001LPmA'; do
          { printf "$c"; cat "$f"; } > "$dir/seed-$i"; i=$((i + 1))
        done
      done ;;
    *)
      echo "no seeds for $target" >&2; return 1 ;;
  esac
}

max_len() {
  case $1 in
    options_fuzz | options_file_fuzz) echo 4096 ;;
    draw_fuzz) echo 16384 ;;
    *) echo 65536 ;;
  esac
}

mkdir -p "$build/findings"
# The targets' own working folders.
rm -rf "$build/tmp" && mkdir -p "$build/tmp"
pids=()
for t in "${targets[@]}"; do
  make_corpus "$t" "$build/corpus-$t"
  echo "fuzzing $t for ${seconds}s"
  TMPDIR=$build/tmp ASAN_OPTIONS=allocator_may_return_null=0:detect_leaks=1 \
  LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/$t" "$build/corpus-$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" \
    -timeout=25 -rss_limit_mb=3072 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t-" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' || true)
    echo "$t: no finding (${runs:-?} inputs)"
  else
    failed=1
    echo "$t: FINDING (log $build/$t.log)" >&2
    tail -n 60 "$build/$t.log" >&2
    ls "$build/findings/$t-"* 2>/dev/null >&2 || true
  fi
done
if [ $failed -ne 0 ]; then
  echo "Add each input of build-fuzz/findings/ as a fixture in tests/regress/data/" >&2
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets, no finding"
