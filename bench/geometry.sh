#!/usr/bin/env bash
# The quality-check options on a 1-second day: loading with --elevation and
# with --sky against the plain load (targets <= 2.5x), the all-SV sky
# picture (-ALL --sky less --sky; target <= 0.5 of the plain load) and
# --stats (--stats less the plain run; target <= 0.2 of the plain load).
# The day's .azi and .ele come from bench/gen_geometry.py. Appends a row to
# its own table in bench/results.md, and prints the processor time of the
# loads (with perf).
#
#   bash bench/geometry.sh      (bench/run.sh runs it at its end)
#
# Needs the bench build (build-bench). The day is
# SVPLOT_BENCH_GNSS_FILE when set, else the COMPACT3 multi-GNSS day of
# bench/formats.sh (which bench/run.sh runs before), else the first COMPACT
# day that bench/run.sh generates.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
ROOT=$PWD
BUILD=$ROOT/build-bench
OUT=$BUILD/bench-out
RESULTS=$ROOT/bench/results.md
DAY=${SVPLOT_BENCH_GNSS_FILE:-$BUILD/data/multi3-401.m12}
[ -s "$DAY" ] || DAY=${SVPLOT_BENCH_FILE:-$BUILD/data/day1s-101.cmp}
RUNS=${BENCH_RUNS:-10}
SVPLOT=${SVPLOT:-$BUILD/svplot}
mkdir -p "$OUT"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

if [ ! -s "$DAY" ] || [ ! -x "$SVPLOT" ]; then
  echo "geometry.sh: needs $DAY and $SVPLOT (run bench/run.sh)"
  exit 0
fi
printf '\n== quality-check options (%s)\n' "$(basename "$DAY")"
GEO=$OUT/geometry-$(basename "${DAY%.*}")
if [ ! -s "$GEO.ele" ] || [ "$GEO.ele" -ot "$DAY" ] || [ "$GEO.ele" -ot "$ROOT/bench/gen_geometry.py" ]; then
  python3 "$ROOT/bench/gen_geometry.py" "$DAY" -o "$GEO" || exit 0
fi
# The five commands take turns, round after round (a warm-up round first),
# so that each ratio compares runs the machine saw in the same state.
python3 - "$TMP" "$RESULTS" "$(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null)" "$(basename "$DAY")" \
  "$RUNS" "$SVPLOT" "$DAY" "$GEO" <<'PY'
import os, statistics, subprocess, sys, time
scratch, runs, svplot, day, geo = sys.argv[1], int(sys.argv[5]), sys.argv[6], sys.argv[7], sys.argv[8]
commands = [
    [svplot, "-QUIT", day],
    [svplot, "-QUIT", "--elevation", geo + ".ele", day],
    [svplot, "-QUIT", "--sky", geo + ".azi", geo + ".ele", day],
    [svplot, "-QUIT", "-ALL", "--sky", geo + ".azi", geo + ".ele", day],
    [svplot, "-QUIT", "--stats", day],
]
times = [[] for _ in commands]
for round_ in range(runs + 1):
    for k, c in enumerate(commands):
        start = time.perf_counter()
        subprocess.run(c, cwd=scratch, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if round_ > 0:
            times[k].append(time.perf_counter() - start)
plain, ele, sky, sky_all, stats = [statistics.median(t) for t in times]
rows = [
    ("load --elevation / plain load", ele / plain, 2.5),
    ("load --sky / plain load", sky / plain, 2.5),
    ("all-SV sky picture / plain load", max(sky_all - sky, 0.0) / plain, 0.5),
    ("--stats / plain load", max(stats - plain, 0.0) / plain, 0.2),
]
for name, ratio, limit in rows:
    print("%-34s %6.2f (limit %.1f) %s" % (name, ratio, limit, "ok" if ratio <= limit else "MISSED"))
print("plain load %.1f ms" % (plain * 1e3))
title = "| Date | Commit | Day | Plain load ms | --elevation | --sky | all-SV sky picture | --stats |"
text = open(sys.argv[2]).read() if sys.argv[2] else ""
with open(sys.argv[2], "a") as f:
    if title not in text:
        f.write("\n## Quality-check options (bench/geometry.sh; ratios to the plain load)\n\n"
                + title + "\n|---|---|---|---|---|---|---|---|\n")
    f.write("| %s | %s | %s | %.1f | %.2f | %.2f | %.2f | %.2f |\n" % (
        time.strftime("%Y-%m-%d %H:%M", time.gmtime()), sys.argv[3], sys.argv[4], plain * 1e3,
        rows[0][1], rows[1][1], rows[2][1], rows[3][1]))
PY
# Processor time (task-clock, summed over the threads) of the three loads:
# steadier than wall time on a machine shared with other work. Printed only.
if command -v perf >/dev/null && perf stat -x, -e task-clock true >/dev/null 2>&1; then
  cpu_ms() {
    (cd "$TMP" && perf stat -x, -r "$RUNS" -e task-clock "$@" 2>&1 >/dev/null) |
      awk -F, '/task-clock/ { print $1 }'
  }
  P=$(cpu_ms "$SVPLOT" -QUIT "$DAY")
  E=$(cpu_ms "$SVPLOT" -QUIT --elevation "$GEO.ele" "$DAY")
  S=$(cpu_ms "$SVPLOT" -QUIT --sky "$GEO.azi" "$GEO.ele" "$DAY")
  awk -v p="$P" -v e="$E" -v s="$S" 'BEGIN { if (p > 0)
    printf "processor time: plain load %.1f ms, --elevation %.2fx, --sky %.2fx\n", p, e / p, s / p }'
fi
exit 0
