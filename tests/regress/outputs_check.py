#!/usr/bin/env python3
"""Before/after output check of svplot and svplot-inspect.

Runs the built programs over the examples, the regression data files and a
few generated files, under a set of option sets and display adapters, and
compares a SHA-256 of every output (standard output, standard error, exit
status, morlen.ps, the JSON of svplot-inspect) with the committed expectation
file. Any change in any output, to the byte, fails and names the run and the
outputs that differ; the outputs of the differing runs are kept in --keep.

    outputs_check.py --svplot B --inspect B --source DIR --expect FILE [--keep DIR]
    outputs_check.py ... --update     (rewrites FILE from the programs as built)
"""
import argparse
import concurrent.futures
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

# Option sets given to every single file (svplot also gets -QUIT -DUMP -RMPS).
OPTION_SETS = [
    [],
    ["-ALL"],
    ["-MONO"],
    ["-NOSQUARE"],
    ["-NOMARK"],
    ["-YTOGETHER"],
    ["-S", "3"],
    ["-D", "2"],
    ["-S", "4", "-D", "3"],
    ["-ALL", "-MONO", "-NOSQUARE"],
]
# Option sets of the runs with several files and of the adapter runs.
MULTI_OPTION_SETS = [[], ["-ALL"], ["-ALL", "-YTOGETHER"], ["-MONO", "-S", "2"]]
ADAPTERS = ["vga", "ega", "ega-mono", "cga", "mcga", "hercules", "none"]

# Generated files: (name, generator arguments); fixed seeds, so the same bytes
# every time. The third is long enough for the reader's pieces and the
# traces' threads.
GENERATED = [
    ("gen-a.cmp", ["--seed", "21", "--hours", "3", "--svs", "10", "--in-view", "6"]),
    ("gen-b.cmp", ["--seed", "22", "--hours", "2", "--interval", "15", "--labels",
                   "--crlf", "--ctrl-z", "--marks-per-hour", "4", "--stars-per-hour", "3"]),
    ("gen-long.cmp", ["--seed", "23", "--interval", "1", "--hours", "4", "--svs", "16",
                      "--in-view", "8", "--marks-per-hour", "2"]),
]

# COMPACT2 and COMPACT3 files (runs of their own, after all the others): the
# example of many systems, a generated COMPACT2 day, and one with a COMPACT file.
FORMAT_GENERATED = [
    ("formats-gen2.ion", ["--format", "2", "--seed", "24", "--hours", "6", "--interval", "30",
                          "--svs", "60", "--in-view", "20", "--stars-per-hour", "3"]),
]
FORMAT_OPTION_SETS = OPTION_SETS + [["--systems", "GE"], ["--legend"]]


def sha(data):
    return hashlib.sha256(data).hexdigest()


def digest(name, data):
    """The exit status as it is, every other output as its hash."""
    return data.decode() if name == "status" else sha(data)


def prepare_inputs(source, work):
    """Copies or generates every input under work/in; returns relative names."""
    inputs = os.path.join(work, "in")
    os.makedirs(inputs)
    names = []
    for prefix, folder in (("examples", "examples"), ("regress", "tests/regress/data")):
        for name in sorted(os.listdir(os.path.join(source, folder))):
            if name.endswith(".cmp"):
                dest = "%s-%s" % (prefix, name)
                shutil.copyfile(os.path.join(source, folder, name), os.path.join(inputs, dest))
                names.append(dest)
    gen = os.path.join(source, "bench", "gen_compact.py")
    for name, args in GENERATED:
        subprocess.run([sys.executable, gen, "-o", os.path.join(inputs, name)] + args,
                       check=True, stdout=subprocess.DEVNULL)
        names.append(name)
    shutil.copyfile(os.path.join(source, "examples", "multi3.m12"),
                    os.path.join(inputs, "formats-multi3.m12"))
    names.append("formats-multi3.m12")
    for name, args in FORMAT_GENERATED:
        subprocess.run([sys.executable, gen, "-o", os.path.join(inputs, name)] + args,
                       check=True, stdout=subprocess.DEVNULL)
        names.append(name)
    return names


def plan(names):
    """Every run: (key, program, adapter, options, files)."""
    runs = []
    examples = [n for n in names if n.startswith("examples-")]
    generated = [n for n, _ in GENERATED]
    formats = [n for n in names if n.startswith("formats-")]
    names = [n for n in names if not n.startswith("formats-")]
    for name in names:
        for opts in OPTION_SETS:
            runs.append(("svplot", "vga", opts, [name]))
            runs.append(("inspect", "vga", opts, [name]))
    for group in (examples, generated, examples + ["regress-far-epochs.cmp"]):
        for opts in MULTI_OPTION_SETS:
            runs.append(("svplot", "vga", opts, group))
            runs.append(("inspect", "vga", opts, group))
    for adapter in ADAPTERS:
        for name in (examples[0], "gen-b.cmp", "regress-many-svs.cmp"):
            for opts in MULTI_OPTION_SETS:
                runs.append(("svplot", adapter, opts, [name]))
    for name in formats:
        for opts in FORMAT_OPTION_SETS:
            runs.append(("svplot", "vga", opts, [name]))
            runs.append(("inspect", "vga", opts, [name]))
    for opts in MULTI_OPTION_SETS:
        runs.append(("svplot", "vga", opts, formats + [examples[0]]))
        runs.append(("inspect", "vga", opts, formats + [examples[0]]))
    unique = []
    for run in runs:  # the vga adapter runs repeat some of the first ones
        if run not in unique:
            unique.append(run)
    return unique


def key_of(run):
    program, adapter, opts, files = run
    return "%s adapter=%s opts=[%s] files=[%s]" % (program, adapter, " ".join(opts), " ".join(files))


def execute(run, bins, work, index):
    program, adapter, opts, files = run
    cwd = os.path.join(work, "run", str(index))
    os.makedirs(cwd)
    args = [os.path.join("..", "..", "in", f) for f in files]
    if program == "svplot":
        cmd = [bins["svplot"], "-QUIT", "-DUMP", "-RMPS"] + opts + args
    else:
        cmd = [bins["inspect"]] + opts + args
    env = {k: v for k, v in os.environ.items()
           if k not in ("SVPLOT_ADAPTER", "SVPLOT_THREADS", "DISPLAY", "WAYLAND_DISPLAY")}
    env["SVPLOT_ADAPTER"] = adapter
    env["SDL_VIDEODRIVER"] = "dummy"
    proc = subprocess.run(cmd, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    outputs = {"status": str(proc.returncode).encode(), "stdout": proc.stdout,
               "stderr": proc.stderr}
    ps = os.path.join(cwd, "morlen.ps")
    if program == "svplot":
        outputs["morlen.ps"] = open(ps, "rb").read() if os.path.exists(ps) else b"(none)"
    return outputs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--svplot", required=True)
    ap.add_argument("--inspect", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--expect", required=True)
    ap.add_argument("--keep", help="folder for the outputs of runs that differ")
    ap.add_argument("--update", action="store_true", help="rewrite the expectation file")
    a = ap.parse_args()
    bins = {"svplot": os.path.abspath(a.svplot), "inspect": os.path.abspath(a.inspect)}

    work = tempfile.mkdtemp(prefix="svplot-outputs-")
    try:
        runs = plan(prepare_inputs(os.path.abspath(a.source), work))
        with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
            results = list(pool.map(lambda ir: execute(ir[1], bins, work, ir[0]), enumerate(runs)))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    lines = []
    for run, outputs in zip(runs, results):
        hashes = " ".join("%s=%s" % (k, digest(k, v)) for k, v in outputs.items())
        lines.append("%s | %s" % (key_of(run), hashes))

    if a.update:
        with open(a.expect, "w") as f:
            f.write("# Hashes of svplot's and svplot-inspect's outputs; rewritten by\n"
                    "# tests/regress/outputs_check.py --update.\n")
            f.write("\n".join(lines) + "\n")
        print("wrote %d runs to %s" % (len(lines), a.expect))
        return 0

    expected = {}
    with open(a.expect) as f:
        for line in f:
            if line.startswith("#") or " | " not in line:
                continue
            key, hashes = line.rstrip("\n").split(" | ", 1)
            expected[key] = dict(h.split("=", 1) for h in hashes.split())
    failures = 0
    for run, outputs in zip(runs, results):
        key = key_of(run)
        want = expected.pop(key, None)
        if want is None:
            print("NEW RUN (not in %s): %s" % (a.expect, key))
            failures += 1
            continue
        differ = [k for k, v in outputs.items() if want.get(k) != digest(k, v)]
        if differ:
            failures += 1
            print("DIFFERS %s: %s" % (", ".join(differ), key))
            if a.keep:
                folder = os.path.join(a.keep, "run%d" % runs.index(run))
                os.makedirs(folder, exist_ok=True)
                with open(os.path.join(folder, "command.txt"), "w") as f:
                    f.write(key + "\n")
                for k, v in outputs.items():
                    with open(os.path.join(folder, k), "wb") as f:
                        f.write(v)
                print("  outputs kept in %s" % folder)
    for key in expected:
        print("MISSING RUN (in the expectation file, not run): %s" % key)
        failures += 1
    print("%d runs compared, %d differ" % (len(runs), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
