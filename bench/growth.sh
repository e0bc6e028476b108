#!/usr/bin/env bash
# The growth table of bench/results.md: the same figures from an hour to 90
# days of noisy 48-SV 1-second data, and a 10 Hz day.
#
#   bash bench/growth.sh SVPLOT RESULTS.md COMMIT
#
# The files are generated once into build-bench/data (made again when the
# generator or its arguments change; `make clean` deletes them). For each:
# `wc -l`, `svplot -QUIT` (load) and `svplot -QUIT -ALL -DUMP -RMPS` (batch),
# medians of interleaved rounds, and the batch run's peak resident memory
# against the loaded arrays (counted by the generator's --validate, kept
# beside the file). On 30 days also the load on 2 and on 4 threads, and a
# zoom step of --keys on three panels (with every SV on, the median of a run
# of 16 steps less a run without them, per step).
#
# Environment: BENCH_GROWTH_SIZES (names, default "1h 1d 7d 30d 90d 1d10hz"),
# BENCH_GROWTH_RUNS (rounds, default 5).
set -u
SVPLOT=$1 RESULTS=$2 COMMIT=$3
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GEN=$ROOT/bench/gen_compact.py
DATA=${SVPLOT_BENCH_DATA:-$ROOT/build-bench/data}
mkdir -p "$DATA"
SIZES=${BENCH_GROWTH_SIZES:-1h 1d 7d 30d 90d 1d10hz}
NOISE=(--svs 48 --in-view 11 --noise 0.01 --bursts-per-hour 1 --burst-seconds 60 --burst-factor 4 --seed 301)

args_of() {
  case $1 in
    1h) echo --interval 1 --hours 1 ;;
    1d) echo --interval 1 --hours 24 ;;
    7d) echo --interval 1 --hours 168 ;;
    30d) echo --interval 1 --hours 720 ;;
    90d) echo --interval 1 --hours 2160 ;;
    1d10hz) echo --interval 0.1 --hours 24 ;;
  esac
}

FILES=()
for size in $SIZES; do
  f=$DATA/growth-$size.cmp
  # shellcheck disable=SC2046
  set -- $(args_of "$size") "${NOISE[@]}"
  stamp="$(sha1sum "$GEN" | cut -c1-40) $*"
  if [ ! -s "$f" ] || [ "$(cat "$f.stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "generating $size"
    python3 "$GEN" -o "$f" "$@" || { echo "generator failed" >&2; exit 1; }
    rm -f "$f.arrays"
    echo "$stamp" >"$f.stamp"
  fi
  if [ ! -s "$f.arrays" ]; then
    # x and y: (n_points + 1) floats each, marks (counted) + 1 of 8 bytes, the trace record.
    python3 "$GEN" --validate "$f" | python3 -c '
import json, sys
s = json.load(sys.stdin)
print(sum((t["n_points"] + 1) * 8 + (t["marks_counted"] + 1) * 8 + 48 for t in s["traces"]) + 1024)' >"$f.arrays"
  fi
  FILES+=("$size=$f")
done

python3 - "$SVPLOT" "$RESULTS" "$COMMIT" "${BENCH_GROWTH_RUNS:-5}" "${FILES[@]}" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
svplot, results, commit, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
files = [a.split("=", 1) for a in sys.argv[5:]]
scratch = tempfile.mkdtemp(prefix="svplot-growth-")

def run(cmd, env=None):
    """Wall seconds and peak resident bytes of one run, in the scratch folder."""
    e = dict(os.environ, SDL_VIDEODRIVER="dummy", **(env or {}))
    start = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=scratch, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, ru = os.wait4(p.pid, 0)
    return time.perf_counter() - start, ru.ru_maxrss * 1024

def medians(cmds):
    """Interleaved rounds of the commands (name, argv, env): median ms of each."""
    t = {n: [] for n, _, _ in cmds}
    rss = {n: 0 for n, _, _ in cmds}
    for _ in range(rounds):
        for n, c, env in cmds:
            s, r = run(c, env)
            t[n].append(s * 1e3)
            rss[n] = max(rss[n], r)
    return {n: statistics.median(v) for n, v in t.items()}, rss

rows = []
for size, f in files:
    arrays = int(open(f + ".arrays").read())
    cmds = [("wc", ["wc", "-l", f], None), ("load", [svplot, "-QUIT", f], None),
            ("batch", [svplot, "-QUIT", "-ALL", "-DUMP", "-RMPS", f], None)]
    extra = "n/m | n/m | n/m"
    if size == "30d":
        cmds += [("t2", [svplot, "-QUIT", f], {"SVPLOT_THREADS": "2"}),
                 ("t4", [svplot, "-QUIT", f], {"SVPLOT_THREADS": "4"}),
                 ("keys0", [svplot, "-QUIT", "-RMPS", "--keys", "A", f, f, f], None),
                 ("keys16", [svplot, "-QUIT", "-RMPS", "--keys", "A" + "+-" * 8, f, f, f], None)]
    m, rss = medians(cmds)
    limit = arrays * 1.2 + 16 * 2**20
    wc = m["wc"]
    print("%-7s wc %7.1f  load %7.1f (%.2fx)  batch %7.1f (%.2fx)  RSS %.1f / %.1f MiB" % (
        size, wc, m["load"], m["load"] / wc, m["batch"], m["batch"] / wc,
        rss["batch"] / 2**20, limit / 2**20))
    if size == "30d":
        step = (m["keys16"] - m["keys0"]) / 16
        print("30d: load on 2 threads %.1f, on 4 threads %.1f ms; --keys zoom step on 3 panels %.1f ms"
              % (m["t2"], m["t4"], step))
        extra = "%.1f | %.1f | %.1f" % (m["t2"], m["t4"], step)
    rows.append("| %s | %s | %s | %s | %.1f | %.1f | %.1f (%.2fx) | %.1f (%.2fx) | %.1f / %.1f | %s |" % (
        time.strftime("%Y-%m-%d %H:%M", time.gmtime()), commit, os.cpu_count(), size,
        os.path.getsize(f) / 1e6, wc, m["load"], m["load"] / wc, m["batch"], m["batch"] / wc,
        rss["batch"] / 2**20, limit / 2**20, extra))

HEADER = ("\n## Growth\n\n"
          "Noisy 48-SV data (about 11 in view, bench/growth.sh) from an hour to 90 days of\n"
          "1-second epochs, and a 10 Hz day; medians of interleaved runs in ms, ratios to\n"
          "`wc -l`. Targets: load <= 3x, batch <= 4x, batch peak RSS <= 1.2 x arrays +\n"
          "16 MiB, on 30 days 4 threads faster than 2 and a `--keys` zoom step on three\n"
          "panels <= 5 ms.\n\n"
          "| date | commit | cores | size | file MB | wc -l | load (x wc) | batch (x wc) | batch RSS MiB / limit | 30d load 2 threads | 30d load 4 threads | 30d zoom step, 3 panels |\n"
          "|---|---|---|---|---|---|---|---|---|---|---|---|\n")
text = open(results).read()
if "\n## Growth\n" not in text:
    text = text.rstrip("\n") + "\n" + HEADER
lines = text.split("\n")
start = lines.index("## Growth")
end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
last = max(i for i in range(start, end) if lines[i].startswith("|"))
lines[last + 1:last + 1] = rows
open(results, "w").write("\n".join(lines).rstrip("\n") + "\n")
PY
