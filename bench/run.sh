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
# bench/results.md. Then the smooth and noisy 48-SV days (one panel and
# three, squares and -NOSQUARE, one thread and all, two processors) and the
# key-to-frame time of keys A, N and M in the real window under Xvfb
# (bench/key_bench.sh), a row in the second table of bench/results.md.
#
# Environment: BENCH_RUNS (timed runs per command, default 10),
# BENCH_STRICT=1 (exit 1 when a target is missed), BENCH_SKIP_BUILD=1,
# BENCH_RUNS_NOISY (runs per command on the 48-SV days, default 20),
# BENCH_NOISY_ONLY=1 (only the 48-SV days).
# The micro-benchmarks find the data in SVPLOT_BENCH_FILE (the 1-second day),
# SVPLOT_BENCH_NOISY_FILE (the first noisy 48-SV day),
# SVPLOT_BENCH_FILES (the three files, blank-separated) and SVPLOT_BENCH_DATA
# (the data folder).
set -uo pipefail
# The figures are of the defaults: no options file of the user's applies.
export SVPLOT_OPTIONS_FILE=/dev/null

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
    insert_row(results, "| date | commit | cores | file MB |", None, row)
    print("\n" + open(results).read())
    return 0 if all(met) else 3

def insert_row(results, header_start, section, row):
    """Adds row at the end of the table whose header line starts with
    header_start; with no such table, appends section (heading and header)
    and the row at the end of the file."""
    lines = open(results).read().splitlines() if os.path.exists(results) else []
    at = next((i for i, ln in enumerate(lines) if ln.startswith(header_start)), None)
    if at is None:
        if section is None:
            lines.append(row)
        else:
            lines += section.rstrip("\n").split("\n") + [row]
    else:
        end = at
        while end + 1 < len(lines) and lines[end + 1].startswith("|"):
            end += 1
        lines.insert(end + 1, row)
    with open(results, "w") as fh:
        fh.write("\n".join(lines) + "\n")

NOISY_HEADER = (
    "\n## Smooth and noisy 48-SV days\n\n"
    "One 1-second day of 48 SVs (about 11 in view) as smooth curves and with\n"
    "white noise of 1% of the panel's range (several pixels an epoch, bursts of\n"
    "four times that); one panel unless said. Times are hyperfine medians in ms,\n"
    "all threads unless said. picture = (-QUIT -ALL) - (-QUIT); load = -QUIT\n"
    "minus a tiny file. Targets: picture/load <= 0.25, batch/wc <= 5, batch/wc\n"
    "pinned to 2 CPUs <= 6, load/wc <= 3, key A on three noisy panels <= 16 ms.\n\n"
    "| date | commit | cores | wc -l | load | picture | picture/load | batch (x wc) "
    "| batch on 2 CPUs (x wc) | load/wc | batch 1 thread | batch no squares "
    "| 3 panels batch | 3 panels 1 thread | key A 3 panels (draw+present) | smooth batch "
    "| smooth picture |\n"
    "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n")

def cmd_noisy(argv):
    """noisy MATRIX.json RESULTS.md COMMIT: print the targets of the noisy day
    and add a row to its table."""
    st = json.load(open(argv[0]))
    results, commit = argv[1], argv[2]
    m = st["matrix"]

    def get(key):
        v = m.get(key)
        return None if v is None else v * 1e3

    def f(v, nd=1):
        return "n/m" if v is None else "%.*f" % (nd, v)

    def ratio(a, b):
        return None if a is None or b is None or b == 0 else a / b

    n = "noisy/1/sq/all"
    wc, load, all_, batch = get("noisy/1/wc"), get(n + "/load"), get(n + "/all"), get(n + "/batch")
    tiny = get("tiny/load")
    picture = None if all_ is None or load is None else all_ - load
    pic_load = ratio(picture, None if load is None or tiny is None else load - tiny)
    batch_wc = ratio(batch, wc)
    pin_wc = ratio(get("pinned2/batch"), get("pinned2/wc"))
    load_wc = ratio(load, wc)
    key = st.get("key_a")
    lines, met = [], []

    def target(label, v, limit, unit="x"):
        if v is None:
            lines.append("%-52s not measured" % label)
            return
        met.append(v <= limit)
        lines.append("%-52s %7.2f %s (target <= %g): %s"
                     % (label, v, unit, limit, "met" if v <= limit else "NOT MET"))

    target("noisy: all-SV picture / load", pic_load, 0.25)
    target("noisy: -QUIT -ALL -DUMP / wc -l", batch_wc, 5)
    target("noisy: the same on 2 CPUs / wc -l on 2 CPUs", pin_wc, 6)
    target("noisy: load / wc -l", load_wc, 3)
    target("noisy: key A on three panels, event to frame", None if key is None else key[0], 16, "ms")
    print("\n".join(lines))
    print("\nnoisy-day targets met: %d of %d measured" % (sum(met), len(met)))
    s = "smooth/1/sq/all"
    s_pic = None if get(s + "/all") is None or get(s + "/load") is None \
        else get(s + "/all") - get(s + "/load")
    row = "| %s | %s | %s | %s | %s | %s | %s | %s (%s) | %s (%s) | %s | %s | %s | %s | %s | %s | %s | %s |" % (
        st["date"], commit, st["cores"], f(wc), f(load), f(picture), f(pic_load, 2),
        f(batch), f(batch_wc, 2), f(get("pinned2/batch")), f(pin_wc, 2), f(load_wc, 2),
        f(get("noisy/1/sq/1/batch")), f(get("noisy/1/nosq/all/batch")),
        f(get("noisy/3/sq/all/batch")), f(get("noisy/3/sq/1/batch")),
        "n/m" if key is None else "%.1f (%.1f+%.1f)" % tuple(key),
        f(get(s + "/batch")), f(s_pic))
    insert_row(results, "| date | commit | cores | wc -l | load | picture |", NOISY_HEADER, row)
    return 0 if all(met) else 3

def cmd_means(argv):
    print(" ".join("%.9f" % m for m in hyperfine_means(argv[0])))

def cmd_benchms(argv):
    v = bench_time_ms(argv[1:], argv[0])
    print("" if v is None else "%.6f" % v)

if __name__ == "__main__":
    fn = {"arrays": cmd_arrays, "report": cmd_report, "noisy": cmd_noisy,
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
# The 48-SV days, smooth and noisy, and a tiny file (see the section of their figures).
gen_day() { # NAME ARGS...: a generated file in $DATA, made again when the generator or the arguments change
  local f=$DATA/$1.cmp; shift
  local stamp
  stamp="$(sha1sum "$GEN" | cut -c1-40) $*"
  if [ ! -s "$f" ] || [ "$(cat "$f.stamp" 2>/dev/null)" != "$stamp" ]; then
    python3 "$GEN" -o "$f" "$@" || { echo "generator failed" >&2; exit 1; }
    echo "$stamp" >"$f.stamp"
  fi
  echo "$f"
}
DAY48=(--interval 1 --hours 24 --svs 48 --in-view 11)
NOISE=(--noise 0.01 --bursts-per-hour 1 --burst-seconds 60 --burst-factor 4)
declare -A DAYS
for seed in 301 302 303; do
  DAYS[smooth]+="$(gen_day "smooth48-$seed" "${DAY48[@]}" --seed "$seed") "
  DAYS[noisy]+="$(gen_day "noisy48-$seed" "${DAY48[@]}" "${NOISE[@]}" --seed "$seed") "
done
TINY=$(gen_day tiny --interval 30 --hours 1 --svs 8 --in-view 4 --seed 9)
read -r -a noisy_files <<<"${DAYS[noisy]}"
export SVPLOT_BENCH_FILE=$F1 SVPLOT_BENCH_FILES="${FILES[*]}" SVPLOT_BENCH_DATA=$DATA
export SVPLOT_BENCH_NOISY_FILE=${noisy_files[0]}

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
  (cd "$TMP" && hyperfine -N --warmup 1 --runs "${TIMEIT_RUNS:-$RUNS}" --export-json "$json" "$@") ||
    { echo "hyperfine failed"; MEANS=(); return 1; }
  read -r -a MEANS <<<"$(py means "$json")"
}

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD -- . ':!bench/results.md' 2>/dev/null || commit="$commit+dirty"
status=0
if [ "${BENCH_NOISY_ONLY:-0}" != 1 ]; then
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

fi

# ------------------------------------------------ smooth and noisy 48-SV days
# Each figure: one panel or three, squares or -NOSQUARE, one thread or all,
# each of -QUIT, -QUIT -ALL and -QUIT -ALL -DUMP -RMPS; the batch run pinned
# to two processors; and the key-to-frame trace of key A in the real window.
say "smooth and noisy 48-SV days"
NRUNS=${BENCH_RUNS_NOISY:-20}
TIMEIT_RUNS=$NRUNS
MATRIX=$OUT/matrix.txt
: >"$MATRIX"
record() { echo "$1 $2" >>"$MATRIX"; }
if [ -x "$SVPLOT" ]; then
  timeit "$OUT/hf-tiny.json" "$SVPLOT -QUIT $TINY" && record tiny/load "${MEANS[0]}"
  for day in smooth noisy; do
    read -r -a all_files <<<"${DAYS[$day]}"
    for panels in 1 3; do
      files=("${all_files[@]:0:$panels}")
      timeit "$OUT/hf-$day-$panels-wc.json" "wc -l ${files[*]}" && record "$day/$panels/wc" "${MEANS[0]}"
      for sq in sq nosq; do
        opt=""; [ "$sq" = nosq ] && opt="-NOSQUARE "
        for threads in all 1; do
          [ "$day" = smooth ] && { [ "$panels" = 3 ] || [ "$threads" = 1 ] || [ "$sq" = nosq ]; } && continue
          key="$day/$panels/$sq/$threads"
          echo "-- $key"
          if [ "$threads" = 1 ]; then export SVPLOT_THREADS=1; else unset SVPLOT_THREADS; fi
          if timeit "$OUT/hf-${key//\//-}.json" "$SVPLOT -QUIT $opt${files[*]}" \
              "$SVPLOT -QUIT -ALL $opt${files[*]}" "$SVPLOT -QUIT -ALL -DUMP -RMPS $opt${files[*]}"; then
            record "$key/load" "${MEANS[0]}"; record "$key/all" "${MEANS[1]}"; record "$key/batch" "${MEANS[2]}"
          fi
          unset SVPLOT_THREADS
        done
      done
    done
  done
  read -r -a all_files <<<"${DAYS[noisy]}"
  if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then
    echo "-- pinned to processors 0 and 1"
    if (cd "$TMP" && taskset -c 0,1 hyperfine -N --warmup 1 --runs "$NRUNS" --export-json "$OUT/hf-pinned.json" \
        "wc -l ${all_files[0]}" "$SVPLOT -QUIT -ALL -DUMP -RMPS ${all_files[0]}"); then
      read -r -a MEANS <<<"$(py means "$OUT/hf-pinned.json")"
      record pinned2/wc "${MEANS[0]}"; record pinned2/batch "${MEANS[1]}"
    fi
  fi
fi
KEY_A=""
if [ -x "$ROOT/bench/key_bench.sh" ] && [ -x "$SVPLOT" ]; then
  say "key to frame in the window (Xvfb, xdotool)"
  KEY_A=$(bash "$ROOT/bench/key_bench.sh" "$SVPLOT" "${all_files[@]:0:3}" | tail -n 1)
fi
python3 - "$MATRIX" "$OUT/matrix.json" "$(date -u +%Y-%m-%d\ %H:%M)" "$(nproc)" "$KEY_A" <<'PY'
import json, sys
m = {}
for line in open(sys.argv[1]):
    k, v = line.split()
    m[k] = float(v)
key = [float(v) for v in sys.argv[5].split()] if len(sys.argv[5].split()) == 3 else None
json.dump({"matrix": m, "date": sys.argv[3], "cores": sys.argv[4], "key_a": key},
          open(sys.argv[2], "w"), indent=1)
for k in sorted(m):
    print("%-28s %8.1f ms" % (k, m[k] * 1e3))
PY
py noisy "$OUT/matrix.json" "$RESULTS" "$commit"
[ $? = 0 ] || status=3
bash "$ROOT/bench/native.sh"
bash "$ROOT/bench/formats.sh"
bash "$ROOT/bench/geometry.sh"
# The growth table: the same figures from an hour to 90 days, and a 10 Hz day.
[ -x "$SVPLOT" ] && bash "$ROOT/bench/growth.sh" "$SVPLOT" "$RESULTS" "$commit"
if [ "${BENCH_STRICT:-0}" = 1 ] && [ "$status" != 0 ]; then exit 1; fi
exit 0
