#!/usr/bin/env bash
# A COMPACT3 multi-GNSS day: 1-second records for 24 hours, 140 names with
# about 60 SVs in view, noise, marks, missing values and outages, values in
# columns of 9 (about 53 MB, 5 M values; bench/gen_compact.py --format 3).
# Times, with hyperfine, `wc -l`, the batch load (`svplot -QUIT`) and the
# whole batch run (`svplot -QUIT -ALL -DUMP -RMPS`), and the batch run and
# `wc -l` again pinned to processors 0 and 1. Targets: load <= 3x wc -l,
# batch <= 5x wc -l, pinned batch <= 6x pinned wc -l. Appends a row to its
# own table in bench/results.md.
#
#   bash bench/formats.sh        (bench/run.sh runs it at its end)
#
# Needs the bench build (build-bench/svplot); BENCH_RUNS sets the runs per
# command (default 10).
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
ROOT=$PWD
BUILD=$ROOT/build-bench
DATA=$BUILD/data
OUT=$BUILD/bench-out
RESULTS=$ROOT/bench/results.md
GEN=$ROOT/bench/gen_compact.py
RUNS=${BENCH_RUNS:-10}
mkdir -p "$DATA" "$OUT"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
fi

SVPLOT=$BUILD/svplot
if [ ! -x "$SVPLOT" ] || ! command -v hyperfine >/dev/null; then
  echo "formats.sh: needs $SVPLOT and hyperfine (run bench/run.sh)"
  exit 0
fi

ARGS=(--format 3 --interval 1 --hours 24 --svs 140 --in-view 60 --noise 0.01 --width 9 --seed 401)
DAY=$DATA/multi3-401.m12
stamp="$(sha1sum "$GEN" | cut -c1-40) ${ARGS[*]}"
if [ ! -s "$DAY" ] || [ "$(cat "$DAY.stamp" 2>/dev/null)" != "$stamp" ]; then
  python3 "$GEN" -o "$DAY" "${ARGS[@]}" || { echo "generator failed" >&2; exit 1; }
  echo "$stamp" >"$DAY.stamp"
fi
printf '\n== COMPACT3 multi-GNSS day: %s, %d bytes, %d lines\n' "$(basename "$DAY")" \
  "$(stat -c %s "$DAY")" "$(wc -l <"$DAY")"

medians() { # JSON: the medians of its commands, in ms
  python3 -c 'import json,sys; print(" ".join("%.3f" % (r["median"] * 1e3) for r in json.load(open(sys.argv[1]))["results"]))' "$1"
}
(cd "$TMP" && hyperfine -N --warmup 2 --runs "$RUNS" --export-json "$OUT/hf-multi3.json" \
  "wc -l $DAY" "$SVPLOT -QUIT $DAY" "$SVPLOT -QUIT -ALL -DUMP -RMPS $DAY" >/dev/null) || exit 0
read -r WC LOAD BATCH <<<"$(medians "$OUT/hf-multi3.json")"
PWC="" PBATCH=""
if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then
  (cd "$TMP" && taskset -c 0,1 hyperfine -N --warmup 2 --runs "$RUNS" \
    --export-json "$OUT/hf-multi3-pinned.json" \
    "wc -l $DAY" "$SVPLOT -QUIT -ALL -DUMP -RMPS $DAY" >/dev/null) &&
    read -r PWC PBATCH <<<"$(medians "$OUT/hf-multi3-pinned.json")"
fi

python3 - "$RESULTS" "$WC" "$LOAD" "$BATCH" "${PWC:-}" "${PBATCH:-}" "$(nproc)" \
  "$(git rev-parse --short HEAD 2>/dev/null || echo unknown)" <<'PY'
import datetime, sys
results, wc, load, batch, pwc, pbatch, cores, commit = sys.argv[1:9]
f = lambda v: float(v) if v else None
wc, load, batch, pwc, pbatch = map(f, (wc, load, batch, pwc, pbatch))
ratio = lambda a, b: a / b if a and b else None
rows = [("load / wc -l", ratio(load, wc), 3), ("-QUIT -ALL -DUMP / wc -l", ratio(batch, wc), 5),
        ("the same on 2 CPUs / wc -l on 2 CPUs", ratio(pbatch, pwc), 6)]
for name, r, goal in rows:
    print("%-40s %s (target <= %gx)%s" % (name, "%.2fx" % r if r else "-", goal,
          "" if r is None else (" met" if r <= goal else " MISSED")))
header = "| date | commit | cores | wc -l | load | batch | load/wc | batch/wc | wc -l 2 CPUs | batch 2 CPUs | ratio 2 CPUs |"
section = ("\n## COMPACT3 multi-GNSS day\n\n"
           "Rows are appended by bench/formats.sh (run by `make bench`): a 1-second 24-hour\n"
           "COMPACT3 day of 140 names, about 60 SVs in view, values in columns of 9 (about\n"
           "53 MB, 5 M values). Times are hyperfine medians in ms. Targets: load <= 3x\n"
           "`wc -l`, `-QUIT -ALL -DUMP` <= 5x, the same on 2 CPUs <= 6x.\n\n"
           + header + "\n|" + "---|" * 11 + "\n")
cell = lambda v, fmt="%.2f": fmt % v if v is not None else "-"
row = "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
    datetime.datetime.now().strftime("%Y-%m-%d %H:%M"), commit, cores, cell(wc), cell(load),
    cell(batch), cell(ratio(load, wc), "%.2fx"), cell(ratio(batch, wc), "%.2fx"), cell(pwc),
    cell(pbatch), cell(ratio(pbatch, pwc), "%.2fx"))
text = open(results).read()
if header not in text:
    text = text.rstrip("\n") + "\n" + section
lines = text.rstrip("\n").split("\n")
at = lines.index(header) + 2  # past the header and its rule
while at < len(lines) and lines[at].startswith("|"):
    at += 1
lines.insert(at, row)  # after the table's last row
open(results, "w").write("\n".join(lines) + "\n")
PY
