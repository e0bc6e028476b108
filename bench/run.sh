#!/usr/bin/env bash
# Whole-run benchmark of svplot on 1-second day files (about 12 SVs in view).
#
#   bash bench/run.sh            (or: make bench)
#
# Generates the data files (build-bench/data, not committed), builds the
# `bench` preset, times `wc -l`, `cat`, the batch load (`svplot -QUIT`) and
# the whole batch run (`svplot -QUIT -ALL -DUMP -RMPS`) side by side with
# hyperfine, for one file and for three files at once, measures the peak
# resident memory of each svplot run, runs every build-bench/*_bench program,
# prints each target with its measured ratio, and appends a row to
# bench/results.md.
#
# Environment: BENCH_RUNS (timed runs per command, default 10),
# BENCH_STRICT=1 (exit 1 when a target is missed), BENCH_SKIP_BUILD=1.
# The micro-benchmarks find the data in SVPLOT_BENCH_FILE (the 1-second day),
# SVPLOT_BENCH_FILES (the three files, blank-separated) and SVPLOT_BENCH_DATA
# (the data folder).
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
ROOT=$PWD
BUILD=$ROOT/build-bench
DATA=$BUILD/data
OUT=$BUILD/bench-out
RUNS=${BENCH_RUNS:-10}
RESULTS=$ROOT/bench/results.md
GEN=$ROOT/bench/gen_compact.py
mkdir -p "$DATA" "$OUT"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# svplot -QUIT draws into its own framebuffer; keep SDL off any real display.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
fi

say() { printf '\n== %s\n' "$*"; }

# ---------------------------------------------------------------- helpers
HELPER=$OUT/helper.py
cat >"$HELPER" <<'PY'
"""Small measurements and the report for bench/run.sh."""
import json, os, subprocess, sys

MIB = 1024 * 1024

def traces_in(obj):
    """Every dict with an n_points field, anywhere in a JSON value."""
    if isinstance(obj, dict):
        if "n_points" in obj:
            yield obj
        else:
            for v in obj.values():
                yield from traces_in(v)
    elif isinstance(obj, list):
        for v in obj:
            yield from traces_in(v)

def parse_json_output(text):
    try:
        return [json.loads(text)]
    except ValueError:
        out = []
        for line in text.splitlines():
            line = line.strip()
            if line.startswith(("{", "[")):
                try:
                    out.append(json.loads(line))
                except ValueError:
                    pass
        return out

def array_bytes(traces):
    # x and y: (n_points + 1) floats each; marks: (n_marks + 1) 8-byte entries;
    # plus the 48-byte trace record.
    total = 0
    for t in traces:
        n_marks = t.get("n_marks", len(t.get("marks", [])) if isinstance(t.get("marks"), list) else 0)
        total += (int(t["n_points"]) + 1) * 4 * 2 + (int(n_marks) + 1) * 8 + 48
    return total

def cmd_arrays(argv):
    """arrays INSPECT GEN FILE...: bytes of the loaded arrays of each file, from
    svplot-inspect when it gives trace counts, else from counting the file."""
    inspect, gen, files = argv[0], argv[1], argv[2:]
    result = {"files": [], "source": None}
    for f in files:
        traces, source = [], None
        if inspect and os.access(inspect, os.X_OK):
            for args in ([inspect, f], [inspect, "--json", f]):
                try:
                    p = subprocess.run(args, capture_output=True, text=True, timeout=int(os.environ.get("BENCH_PROBE_TIMEOUT", "300")))
                except (OSError, subprocess.TimeoutExpired):
                    continue
                for doc in parse_json_output(p.stdout):
                    traces.extend(traces_in(doc))
                if traces:
                    source = "svplot-inspect"
                    break
        if not traces:
            p = subprocess.run([sys.executable, gen, "--validate", f],
                               capture_output=True, text=True)
            stats = json.loads(p.stdout)
            # The counting pass sizes the marks by every mark character.
            traces = [{"n_points": t["n_points"], "n_marks": t["marks_counted"]}
                      for t in stats["traces"]]
            source = "file count"
        result["files"].append({"file": f, "bytes": array_bytes(traces) + 1024})
        result["source"] = source
    result["total"] = sum(x["bytes"] for x in result["files"])
    print(json.dumps(result))

def hyperfine_means(path):
    with open(path) as fh:
        return [r["median"] for r in json.load(fh)["results"]]

def bench_time_ms(paths, prefix):
    """Worst per-iteration real time (ms) of the benchmarks named prefix*."""
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    best = None
    for p in paths:
        try:
            with open(p) as fh:
                doc = json.load(fh)
        except (OSError, ValueError):
            continue
        for b in doc.get("benchmarks", []):
            if not b.get("name", "").startswith(prefix):
                continue
            if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
                continue
            ms = b["real_time"] * unit.get(b.get("time_unit", "ns"), 1e-6)
            best = ms if best is None else max(best, ms)
    return best

def cmd_report(argv):
    """report STATE.json RESULTS.md: print the targets, append the row, print the table."""
    st = json.load(open(argv[0]))
    results = argv[1]
    rows = []
    met = []

    def ratio_line(label, t, base, limit):
        if t is None or base is None:
            rows.append("%-46s not measured" % label)
            return None
        r = t / base
        ok = r <= limit
        met.append(ok)
        rows.append("%-46s %8.1f ms = %5.2f x wc -l (target <= %g): %s"
                    % (label, t * 1e3, r, limit, "met" if ok else "NOT MET"))
        return r

    wc1, wc3 = st.get("wc1"), st.get("wc3")
    load1, batch1 = st.get("load1"), st.get("batch1")
    load3, batch3 = st.get("load3"), st.get("batch3")
    r_load1 = ratio_line("load+first picture, 1-second day", load1, wc1, 5)
    r_batch1 = ratio_line("batch run -QUIT -ALL -DUMP, 1-second day", batch1, wc1, 8)
    r_load3 = ratio_line("load+first picture, three files", load3, wc3, 5)
    r_batch3 = ratio_line("batch run -QUIT -ALL -DUMP, three files", batch3, wc3, 8)

    redraw = st.get("redraw_ms")
    if redraw is None:
        rows.append("%-46s not measured (no BM_SelectRedrawAllOn)" % "key-press redraw, every SV on")
    else:
        ok_frame = redraw <= 1000.0 / 60.0
        ok_load = load1 is not None and redraw <= load1 * 1e3 / 4
        met.append(ok_frame and ok_load)
        rows.append("%-46s %8.3f ms (targets <= 16.7 ms: %s; <= load/4 = %s: %s)"
                    % ("key-press redraw, every SV on", redraw, "met" if ok_frame else "NOT MET",
                       "%.1f ms" % (load1 * 1e3 / 4) if load1 else "?",
                       ("met" if ok_load else "NOT MET") if load1 else "not measured"))

    def rss_line(label, rss, arrays):
        if rss is None or arrays is None:
            rows.append("%-46s not measured" % label)
            return None
        limit = 1.2 * arrays + 16 * MIB
        ok = rss <= limit
        met.append(ok)
        rows.append("%-46s %8.1f MiB, limit %.1f MiB (1.2 x %.1f MiB arrays + 16 MiB): %s"
                    % (label, rss / MIB, limit / MIB, arrays / MIB, "met" if ok else "NOT MET"))
        return limit

    lim1 = rss_line("peak resident memory, 1-second day", st.get("rss1"), st.get("arrays1"))
    lim3 = rss_line("peak resident memory, three files", st.get("rss3"), st.get("arrays3"))

    print("\n".join(rows))
    print("\ntargets met: %d of %d measured" % (sum(met), len(met)))

    def ms(t):
        return "n/m" if t is None else "%.1f" % (t * 1e3)

    def with_ratio(t, r):
        return "n/m" if t is None or r is None else "%.1f (%.2fx)" % (t * 1e3, r)

    def mib(rss, lim):
        return "n/m" if rss is None or lim is None else "%.1f / %.1f" % (rss / MIB, lim / MIB)

    row = "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
        st["date"], st["commit"], st["cores"], st["size_mb"], ms(wc1), ms(st.get("cat1")),
        with_ratio(load1, r_load1), with_ratio(batch1, r_batch1),
        with_ratio(load3, r_load3), with_ratio(batch3, r_batch3),
        "n/m" if redraw is None else "%.3f" % redraw,
        mib(st.get("rss1"), lim1), mib(st.get("rss3"), lim3))
    header = (
        "# svplot benchmark results\n\n"
        "Rows are appended by `make bench` (bench/run.sh); older rows are kept.\n"
        "Times are hyperfine medians in ms; ratios are to `wc -l` on the same file(s).\n"
        "Data: generated 1-second days, about 12 SVs in view (bench/gen_compact.py).\n"
        "Targets: load <= 5x, batch run <= 8x, redraw <= load/4 and <= 16.7 ms,\n"
        "peak RSS <= 1.2 x loaded arrays + 16 MiB. n/m: not measured.\n\n"
        "| date | commit | cores | file MB | wc -l ms | cat ms | load ms | batch ms "
        "| 3 files load ms | 3 files batch ms | redraw ms | peak RSS MiB / limit "
        "| 3 files RSS MiB / limit |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n")
    if not os.path.exists(results) or os.path.getsize(results) == 0:
        with open(results, "w") as fh:
            fh.write(header)
    # The row ends this table, before any table of its own that follows
    # (bench/native.sh keeps one).
    text = open(results).read()
    cut = text.find("\n## ")
    head, tail = (text, "") if cut < 0 else (text[:cut + 1], text[cut + 1:])
    with open(results, "w") as fh:
        fh.write(head.rstrip("\n") + "\n" + row + "\n" + ("\n" + tail if tail else ""))
    print("\n" + open(results).read())
    return 0 if all(met) else 3

def cmd_means(argv):
    print(" ".join("%.9f" % m for m in hyperfine_means(argv[0])))

def cmd_benchms(argv):
    v = bench_time_ms(argv[1:], argv[0])
    print("" if v is None else "%.6f" % v)

if __name__ == "__main__":
    fn = {"arrays": cmd_arrays, "report": cmd_report,
          "means": cmd_means, "benchms": cmd_benchms}[sys.argv[1]]
    sys.exit(fn(sys.argv[2:]) or 0)
PY
py() { python3 "$HELPER" "$@"; }

# Peak resident memory of one run: fork, exec, wait4. Kept to a bare
# interpreter (-S, few modules) because the child's peak includes what it
# held before the exec: the reading is max(floor, the program's own peak),
# and the floor (measured below on /bin/true) is well under the 16 MiB
# allowance of the memory target.
RSS=$OUT/rss.py
cat >"$RSS" <<'PY'
import os, sys, time
cwd, cmd = sys.argv[1], sys.argv[2:]
limit = time.monotonic() + float(os.environ.get("BENCH_PROBE_TIMEOUT", "300"))
pid = os.fork()
if pid == 0:
    try:
        os.chdir(cwd)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        os.execv(cmd[0], cmd)
    finally:
        os._exit(127)
while True:
    done, status, ru = os.wait4(pid, os.WNOHANG)
    if done:
        break
    if time.monotonic() > limit:
        os.kill(pid, 9)
        done, status, ru = os.wait4(pid, 0)
        print("timeout", ru.ru_maxrss * 1024)
        sys.exit(0)
    time.sleep(0.005)
code = os.waitstatus_to_exitcode(status)
print(code, ru.ru_maxrss * 1024)  # ru_maxrss is in KiB on Linux
PY
rss() { python3 -S "$RSS" "$@"; }

# ------------------------------------------------------------------- data
say "data: 1-second day files (about 12 SVs in view) in $DATA"
python3 "$GEN" --self-test || echo "generator self-test failed"
GEN_ARGS=(--interval 1 --hours 24 --svs 32 --in-view 12)
FILES=()
for seed in 101 102 103; do
  f=$DATA/day1s-$seed.cmp
  stamp="$(sha1sum "$GEN" | cut -c1-40) ${GEN_ARGS[*]} --seed $seed"
  if [ ! -s "$f" ] || [ "$(cat "$f.stamp" 2>/dev/null)" != "$stamp" ]; then
    python3 "$GEN" -o "$f" "${GEN_ARGS[@]}" --seed "$seed" || { echo "generator failed" >&2; exit 1; }
    echo "$stamp" >"$f.stamp"
  fi
  FILES+=("$f")
  printf '%s: %d bytes, %d lines\n' "$(basename "$f")" "$(stat -c %s "$f")" "$(wc -l <"$f")"
done
F1=${FILES[0]}
export SVPLOT_BENCH_FILE=$F1 SVPLOT_BENCH_FILES="${FILES[*]}" SVPLOT_BENCH_DATA=$DATA

# ------------------------------------------------------------------ build
if [ "${BENCH_SKIP_BUILD:-0}" != 1 ]; then
  say "build: cmake --preset bench"
  if ! { cmake --preset bench >"$OUT/build.log" 2>&1 &&
         cmake --build --preset bench -j 8 >>"$OUT/build.log" 2>&1; }; then
    echo "build of the bench preset failed (continuing with what exists); last lines:"
    tail -n 15 "$OUT/build.log"
  else
    echo "built"
  fi
fi
SVPLOT=$BUILD/svplot
INSPECT=$BUILD/svplot-inspect

# Runs one command once in the scratch folder: sets PROBE_OK (1 or 0) and
# PROBE_RSS (peak resident bytes).
probe() {
  local status
  read -r status PROBE_RSS <<<"$(rss "$TMP" "$@" || echo error 0)"
  if [ "$status" = 0 ]; then PROBE_OK=1; else PROBE_OK=0; fi
  printf '%-44s status %s, peak RSS %.1f MiB\n' "${*#"$BUILD/"}" "$status" \
    "$(python3 -c "print(${PROBE_RSS:-0} / 1048576)")"
}

# Times commands side by side; sets MEANS to their medians (seconds, in order).
timeit() {
  local json=$1; shift
  (cd "$TMP" && hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$json" "$@") ||
    { echo "hyperfine failed"; MEANS=(); return 1; }
  read -r -a MEANS <<<"$(py means "$json")"
}

# ----------------------------------------------------------- whole runs
read -r _ FLOOR <<<"$(rss "$TMP" /bin/true)"
printf '\nfloor of the memory measurement (/bin/true): %.1f MiB\n' "$(python3 -c "print(${FLOOR:-0} / 1048576)")"
declare -A T
for set in 1 3; do
  if [ "$set" = 1 ]; then args=("$F1"); else args=("${FILES[@]}"); fi
  say "whole runs, $set file(s)"
  cmds=("wc -l ${args[*]}" "cat ${args[*]}")
  names=("wc$set" "cat$set")
  if [ -x "$SVPLOT" ]; then
    probe "$SVPLOT" -QUIT "${args[@]}"
    if [ "$PROBE_OK" = 1 ]; then
      T[rss$set]=$PROBE_RSS
      cmds+=("$SVPLOT -QUIT ${args[*]}"); names+=("load$set")
    fi
    probe "$SVPLOT" -QUIT -ALL -DUMP -RMPS "${args[@]}"
    if [ "$PROBE_OK" = 1 ]; then
      [ "$PROBE_RSS" -gt "${T[rss$set]:-0}" ] && T[rss$set]=$PROBE_RSS
      cmds+=("$SVPLOT -QUIT -ALL -DUMP -RMPS ${args[*]}"); names+=("batch$set")
    fi
  else
    echo "no $SVPLOT: svplot runs not measured"
  fi
  if timeit "$OUT/hyperfine-$set.json" "${cmds[@]}"; then
    for i in "${!names[@]}"; do T[${names[$i]}]=${MEANS[$i]:-}; done
  fi
done

# ------------------------------------------------------ compressed load
# The same 1-second day kept as gzip (and zstd, where the zstd tool is
# installed): its batch load beside the plain file's and the decompression
# alone.
if [ -x "$SVPLOT" ]; then
  say "compressed load, 1 file"
  [ "$F1.gz" -nt "$F1" ] || gzip -6 -c "$F1" >"$F1.gz"
  cmds=("$SVPLOT -QUIT $F1" "$SVPLOT -QUIT $F1.gz" "gzip -dc $F1.gz")
  names=(plain gzip gunzip)
  if command -v zstd >/dev/null; then
    [ "$F1.zst" -nt "$F1" ] || zstd -q -f -3 "$F1" -o "$F1.zst"
    cmds+=("$SVPLOT -QUIT $F1.zst" "zstd -dc $F1.zst"); names+=(zstd unzstd)
  fi
  printf '%s: %d bytes as gzip\n' "$(basename "$F1")" "$(stat -c %s "$F1.gz")"
  if timeit "$OUT/hyperfine-compressed.json" "${cmds[@]}"; then
    for i in "${!names[@]}"; do
      printf '%-8s %8.1f ms\n' "${names[$i]}" "$(python3 -c "print(${MEANS[$i]:-0} * 1000)")"
    done
  fi
fi

# ------------------------------------------------------- micro-benchmarks
say "micro-benchmarks (build-bench/*_bench)"
BENCH_JSON=()
found=0
for b in "$BUILD"/*_bench; do
  [ -x "$b" ] || continue
  found=1
  name=$(basename "$b")
  echo "-- $name"
  (cd "$TMP" && timeout 900 "$b" --benchmark_format=console \
      --benchmark_out="$OUT/$name.json" --benchmark_out_format=json) 2>&1 |
    tee "$OUT/$name.txt" | grep -v -e '^\*\*\*' -e '^$'
  BENCH_JSON+=("$OUT/$name.json")
done
[ "$found" = 1 ] || echo "no benchmark programs built yet"
REDRAW_MS=""
[ ${#BENCH_JSON[@]} -gt 0 ] && REDRAW_MS=$(py benchms BM_SelectRedrawAllOn "${BENCH_JSON[@]}")

# ----------------------------------------------------------------- memory
say "loaded arrays"
A1=$(py arrays "$INSPECT" "$GEN" "$F1")
A3=$(py arrays "$INSPECT" "$GEN" "${FILES[@]}")
python3 -c 'import json,sys
for a in sys.argv[1:]:
    d = json.loads(a)
    print("%d file(s): %.1f MiB of arrays (from %s)" % (len(d["files"]), d["total"] / 1048576, d["source"]))' "$A1" "$A3"

# ----------------------------------------------------------------- report
say "targets"
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD -- . ':!bench/results.md' 2>/dev/null || commit="$commit+dirty"
python3 - "$OUT/state.json" <<PY
import json, sys
def num(v):
    return float(v) if v not in ("", None) else None
state = {
    "date": "$(date -u +%Y-%m-%d\ %H:%M)",
    "commit": "$commit",
    "cores": "$(nproc)",
    "size_mb": "%.1f" % ($(stat -c %s "$F1") / 1e6),
    "wc1": num("${T[wc1]:-}"), "cat1": num("${T[cat1]:-}"),
    "load1": num("${T[load1]:-}"), "batch1": num("${T[batch1]:-}"),
    "wc3": num("${T[wc3]:-}"), "cat3": num("${T[cat3]:-}"),
    "load3": num("${T[load3]:-}"), "batch3": num("${T[batch3]:-}"),
    "redraw_ms": num("$REDRAW_MS"),
    "rss1": num("${T[rss1]:-}"), "rss3": num("${T[rss3]:-}"),
    "arrays1": json.loads('$A1')["total"], "arrays3": json.loads('$A3')["total"],
}
json.dump(state, open(sys.argv[1], "w"), indent=1)
PY
py report "$OUT/state.json" "$RESULTS"
status=$?
bash "$ROOT/bench/native.sh"
if [ "${BENCH_STRICT:-0}" = 1 ] && [ "$status" != 0 ]; then exit 1; fi
exit 0
