#!/usr/bin/env python3
"""A second, deliberately plain reading of COMPACT files, compared with what
svplot-inspect loads: every point and mark, to the single-precision bit.

    reader_model.py INSPECT FILE [-S n] [-D n]

It follows the reading rules for well-formed files (the header, the SV line,
record and value lines with marks, '-1' repeats, records without SVs, '*'
values, decimation and smoothing) and exits 1 on the first difference."""
import json, struct, subprocess, sys

DIGITS = set("0123456789-.*")


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def number(text):
    """The longest decimal prefix, as strtod reads it, as a double."""
    best, i = 0.0, 0
    for j in range(1, len(text) + 1):
        try:
            best, i = float(text[:j]), j
        except ValueError:
            pass
    return best if i else 0.0


def load(path, smooth, decim):
    lines = open(path, "rb").read().decode("latin-1").replace("\r", "").split("\x1a")[0].split("\n")
    k = 1
    while not (lines[k].startswith("EPOCH") or lines[k].startswith("SVS")):
        k += 1
    entries = lines[k].lstrip(" ").split(" ", 1)[1].lstrip(" ").split()
    svs = [int(e[0]) if e[1] == ":" else int(e[0]) * 10 + int(e[1]) for e in entries]
    k += 1
    while lines[k] and lines[k][0].isalpha():
        k += 1
    n = len(svs)
    xs, ys, marks = [[] for _ in svs], [[] for _ in svs], [[] for _ in svs]
    fill, last = [0] * n, [0.0] * n
    recip = f32(1.0 / smooth)
    first = lines[k].lstrip().split(" ")[0]
    epoch = float(int(first)) if first.lstrip("-").isdigit() else 0.0
    listed, turn = [], 1
    while lines[k] != "" and lines[k] != "END":
        fields = [int(t) for t in lines[k].split()] or [0]
        if fields[0] >= 0:
            listed = [p - 1 for p in fields[1:1 + fields[0]]]
        k += 1
        # Every record line takes its decimation turn, listing SVs or not.
        used = bool(listed) and turn == decim
        turn = 1 if turn == decim else turn + 1
        if listed:
            tokens = lines[k].split()
            k += 1
        if used:
            for s, tok in zip(listed, tokens):
                if fill[s] == 0:
                    fill[s], weight = (0 if smooth == 1 else 1), recip
                    xs[s].append(epoch); ys[s].append(0.0)
                elif epoch != last[s] + 1:
                    ys[s][-1] = f32(ys[s][-1] / recip / fill[s])
                    fill[s], weight = 0, 1.0
                    xs[s].append(epoch); ys[s].append(0.0)
                else:
                    fill[s] += 1
                    fill[s] = 0 if fill[s] == smooth else fill[s]
                    weight = recip
                last[s] = epoch
                i = 0
                while i < len(tok) and tok[i] not in DIGITS:
                    marks[s].append((len(xs[s]) - 1, tok[i])); i += 1
                j = len(tok) - 1
                while j >= i and tok[j] not in DIGITS:
                    marks[s].append((len(xs[s]) - 1, tok[j])); j -= 1
                part = tok[i:j + 1]
                # The value is kept in single precision before it is weighted.
                v = 0.0 if part.startswith("*") else f32(number(part))
                ys[s][-1] = f32(ys[s][-1] + f32(v * weight))
        epoch = f32(epoch + 1)
    for s in range(n):
        if fill[s] > 0:
            ys[s][-1] = f32(ys[s][-1] / recip / fill[s])
    return svs, xs, ys, marks


def main():
    inspect, path, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    opts = dict(zip(args[::2], args[1::2]))
    smooth, decim = int(opts.get("-S", 1)), int(opts.get("-D", 1))
    out = subprocess.run([inspect] + args + [path], capture_output=True, check=True).stdout
    got = json.loads(out)["files"][0]["traces"]
    svs, xs, ys, marks = load(path, smooth, decim)
    for s, t in enumerate(got):
        want = (svs[s], xs[s], ys[s], marks[s])
        have = (t["sv_number"], t["x"], t["y"], [(m["point_index"], m["mark_char"]) for m in t["marks"]])
        for name, a, b in zip(("sv", "x", "y", "marks"), want, have):
            if name in ("x", "y"):
                b = [float("nan") if v is None else v for v in b]
                same = len(a) == len(b) and all(f32(p) == f32(q) for p, q in zip(a, b))
            else:
                same = a == b
            if not same:
                print(f"SV position {s}: {name} differs from the model", file=sys.stderr)
                sys.exit(1)
    print(f"{path}: {sum(len(x) for x in xs)} points agree (-S {smooth} -D {decim})")


main()
