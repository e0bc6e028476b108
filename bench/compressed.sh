#!/usr/bin/env bash
# Compressed input: the batch load (`svplot -QUIT`) of a 1-second day and a
# 7-day file kept as gzip, as zstd (one frame, as the zstd tool writes it)
# and as zstd in 8 frames (parts compressed one by one and joined), beside
# the decompression alone (`zcat`, `zstdcat`), for one or two svplot builds.
# The commands take turns, in an order that changes from round to round, and
# the medians are printed with each load's ratio to its decompression alone:
# the machine is shared, and runs side by side see the same load.
#
#   bash bench/compressed.sh RUNS SVPLOT...   (one column per svplot build)
#
# The data are generated once into build-bench/data (bench/gen_compact.py).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DATA=$ROOT/build-bench/data
RUNS=$1
shift
BUILDS=("$@")
mkdir -p "$DATA"
for day in "day1 24" "day7 168"; do
  read -r name hours <<<"$day"
  f=$DATA/compressed-$name.cmp
  [ -s "$f" ] || python3 "$ROOT/bench/gen_compact.py" -o "$f" --interval 1 --hours "$hours" --seed 101
  [ "$f.gz" -nt "$f" ] || gzip -6 -c "$f" >"$f.gz"
  [ "$f.zst" -nt "$f" ] || zstd -q -f -3 "$f" -o "$f.zst"
  if ! [ "$f.8.zst" -nt "$f" ]; then
    parts=$(mktemp -d)
    split -n 8 -d "$f" "$parts/p."
    for p in "$parts"/p.*; do zstd -q -3 -c "$p"; done >"$f.8.zst"
    rm -rf "$parts"
  fi
done
cd "$(mktemp -d)"
# Batch runs read no options file and open no display.
export SVPLOT_OPTIONS_FILE=/dev/null SDL_VIDEODRIVER=dummy
python3 - "$RUNS" "$DATA" "${BUILDS[@]}" <<'PY'
import os, random, statistics, subprocess, sys, time
rng = random.Random(1)
runs, data, builds = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
rows = []
for name in ("day1", "day7"):
    f = os.path.join(data, "compressed-%s.cmp" % name)
    for kind, tool in ((".gz", "zcat"), (".zst", "zstdcat"), (".8.zst", "zstdcat")):
        rows.append((name + kind, [tool, f + kind], [[b, "-QUIT", f + kind] for b in builds]))
null = open(os.devnull, "w")
def once(cmd):
    t = time.perf_counter()
    subprocess.run(cmd, stdout=null, stderr=null)
    return time.perf_counter() - t
print("%-12s %10s" % ("file", "tool ms") + "".join(" %12s %6s" % ("load ms", "ratio") for _ in builds))
for label, tool, loads in rows:
    times = [[] for _ in range(len(loads) + 1)]
    order = list(range(len(loads) + 1))
    for _ in range(runs):
        # A run pays for what the run before it left (fresh pages handed
        # back to the system): the order changes from round to round.
        rng.shuffle(order)
        for i in order:
            times[i].append(once(([tool] + loads)[i]))
    med = [statistics.median(t) * 1e3 for t in times]
    print("%-12s %10.2f" % (label, med[0]) + "".join(" %12.2f %6.2f" % (m, m / med[0]) for m in med[1:]))
PY
