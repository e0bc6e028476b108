#!/usr/bin/env bash
# The native screen and the pictures in files on a 1-second day, every SV on:
# the first picture on a native 1920x1080 screen against the 640x480 one
# (BM_FirstPicture of native_bench; target <= 2x), and the bytes of the PDF
# and SVG pictures that svplot writes of the day at 640x480 and at 1920x1080
# (target: PDF under 5 MB). Appends a row to its own table in
# bench/results.md.
#
#   bash bench/native.sh        (bench/run.sh runs it at its end)
#
# Needs the bench build (build-bench) and the day file: SVPLOT_BENCH_FILE, or
# the first file that bench/run.sh generates.
set -uo pipefail
# The figures are of the defaults: no options file of the user's applies.
export SVPLOT_OPTIONS_FILE=/dev/null

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
ROOT=$PWD
BUILD=$ROOT/build-bench
OUT=$BUILD/bench-out
RESULTS=$ROOT/bench/results.md
DAY=${SVPLOT_BENCH_FILE:-$BUILD/data/day1s-101.cmp}
mkdir -p "$OUT"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

if [ ! -s "$DAY" ] || [ ! -x "$BUILD/svplot" ] || [ ! -x "$BUILD/native_bench" ]; then
  echo "native.sh: needs $DAY, $BUILD/svplot and $BUILD/native_bench (run bench/run.sh)"
  exit 0
fi

printf '\n== native screen and pictures (%s)\n' "$(basename "$DAY")"
JSON=$OUT/native_bench.json
# bench/run.sh has just run every *_bench; alone, the figures are made anew.
if [ -z "$(find "$JSON" -newer "$BUILD/native_bench" -mmin -60 2>/dev/null)" ]; then
  (cd "$TMP" && SVPLOT_BENCH_FILE=$DAY timeout 900 "$BUILD/native_bench" \
      --benchmark_out="$JSON" --benchmark_out_format=json >/dev/null 2>&1)
fi

# The files a whole run writes: svplot -QUIT -ALL with --pdf and --svg.
bytes() { stat -c %s "$1" 2>/dev/null || echo ""; }
(cd "$TMP" && "$BUILD/svplot" -QUIT -ALL --pdf vga.pdf --svg vga.svg "$DAY" >/dev/null 2>&1)
(cd "$TMP" && SVPLOT_ADAPTER=native "$BUILD/svplot" -QUIT -ALL --size 1920x1080 \
    --pdf native.pdf --svg native.svg "$DAY" >/dev/null 2>&1)

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD -- . ':!bench/results.md' 2>/dev/null || commit="$commit+dirty"
python3 - "$JSON" "$RESULTS" "$(date -u +%Y-%m-%d\ %H:%M)" "$commit" "$(nproc)" \
  "$(bytes "$TMP/vga.pdf")" "$(bytes "$TMP/vga.svg")" \
  "$(bytes "$TMP/native.pdf")" "$(bytes "$TMP/native.svg")" <<'PY'
import json, sys
path, results, date, commit, cores = sys.argv[1:6]
sizes = [int(v) if v else None for v in sys.argv[6:10]]
times = {}
try:
    for b in json.load(open(path)).get("benchmarks", []):
        if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred"):
            unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
            times[b["name"]] = b["real_time"] * unit
except (OSError, ValueError):
    pass
vga = times.get("BM_FirstPicture/0/0")
nat = {s: times.get("BM_FirstPicture/%s" % s) for s in ("640/480", "1280/960", "1920/1080")}
def ms(t):
    return "n/m" if t is None else "%.2f" % t
def mb(n):
    return "n/m" if n is None else "%.2f" % (n / 1e6)
ratio = None if vga is None or nat["1920/1080"] is None else nat["1920/1080"] / vga
print("first picture, every SV on: 640x480 %s ms; native 640x480 %s, 1280x960 %s, 1920x1080 %s ms"
      % (ms(vga), ms(nat["640/480"]), ms(nat["1280/960"]), ms(nat["1920/1080"])))
print("native 1920x1080 / 640x480: %s (target <= 2): %s"
      % ("n/m" if ratio is None else "%.2fx" % ratio,
         "n/m" if ratio is None else ("met" if ratio <= 2 else "NOT MET")))
print("PDF MB 640x480 %s, 1920x1080 %s (target < 5): %s; SVG MB 640x480 %s, 1920x1080 %s"
      % (mb(sizes[0]), mb(sizes[2]),
         "met" if None not in (sizes[0], sizes[2]) and max(sizes[0], sizes[2]) < 5e6 else "NOT MET",
         mb(sizes[1]), mb(sizes[3])))

title = "## Native screen and pictures in files"
header = ("\n%s\n\nRows are appended by bench/native.sh (run by `make bench`). The first picture "
          "of a 1-second day with every SV on, in ms (BM_FirstPicture of native_bench); the "
          "bytes of the PDF and SVG pictures that `svplot -QUIT -ALL` writes of that day. "
          "Targets: native 1920x1080 <= 2x the 640x480 picture; PDF < 5 MB.\n\n"
          "| date | commit | cores | 640x480 ms | native 1280x960 ms | native 1920x1080 ms | ratio | "
          "PDF MB 640x480 | PDF MB 1920x1080 | SVG MB 640x480 | SVG MB 1920x1080 |\n"
          "|---|---|---|---|---|---|---|---|---|---|---|\n" % title)
row = "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n" % (
    date, commit, cores, ms(vga), ms(nat["1280/960"]), ms(nat["1920/1080"]),
    "n/m" if ratio is None else "%.2fx" % ratio, mb(sizes[0]), mb(sizes[2]), mb(sizes[1]),
    mb(sizes[3]))
text = open(results).read()
if title not in text:
    text = text.rstrip("\n") + "\n" + header
# The row goes at the end of this table, wherever other tables follow it.
start = text.index(title)
rest = text[start:]
lines = rest.split("\n")
last = max(i for i, l in enumerate(lines) if l.startswith("|"))
lines.insert(last + 1, row.rstrip("\n"))
open(results, "w").write(text[:start] + "\n".join(lines))
PY
