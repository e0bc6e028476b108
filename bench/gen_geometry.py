#!/usr/bin/env python3
"""Azimuth and elevation files for a data file of a quality-check run.

Reads a COMPACT, COMPACT2 or COMPACT3 file and writes, beside it or where -o says,
NAME.azi and NAME.ele: the same header, the same record lines (the same SVs
at the same times) and, on each value line, every listed SV's azimuth
(0 to 360 degrees) or elevation (0 to 90 degrees) at that time, from a smooth
made-up pass of each SV (fixed by the SV's name or number, so every file of a
run gets the same geometry).

    gen_geometry.py DATA [-o PREFIX]
"""
import argparse
import math
import sys


def geometry(sv_key, t):
    """Azimuth and elevation of an SV at time t (epochs or seconds)."""
    seed = sum(ord(c) * (k + 1) for k, c in enumerate(str(sv_key)))
    phase = (seed % 360) * math.pi / 180.0
    period = 43082.0 if not isinstance(t, int) else 2000.0 + seed % 700
    a = 2.0 * math.pi * t / period + phase
    elevation = 45.0 + 44.9 * math.sin(a)
    azimuth = (seed * 37.0 + 180.0 * a / math.pi) % 360.0
    return azimuth, elevation


def value_line(keys, t, which):
    out = []
    for key in keys:
        az, el = geometry(key, t)
        out.append("%.3f" % (az if which == 0 else el))
    return " ".join(out)


def compact(lines, outs):
    """COMPACT: an SV line, then record lines that list SV positions, a
    value line after each record with at least one SV."""
    i = 0
    while not (lines[i].startswith("EPOCH") or lines[i].startswith("SVS")):
        i += 1
    svs = [t.split(":")[0] for t in lines[i].split()[1:]]
    for o in outs:
        o.extend(lines[: i + 1])
    i += 1
    epoch, listed = None, []
    while i < len(lines):
        line = lines[i]
        for o in outs:
            o.append(line)
        toks = line.split()
        if line == "" or not toks or not toks[0].lstrip("-").isdigit():
            i += 1
            if line == "":
                break
            continue
        n = int(toks[0])
        epoch = n if epoch is None else epoch + 1
        if n > 0:
            listed = [svs[int(p) - 1] if 0 < int(p) <= len(svs) else "x" for p in toks[1 : 1 + n]]
        if n != 0 and listed:
            i += 1
            for which, o in enumerate(outs):
                o.append(value_line(listed, epoch, which))
        i += 1
    for o in outs:
        o.extend(lines[i:])


def gnss(lines, outs, interval, with_seconds):
    """COMPACT2 and COMPACT3: header lines begin with a letter; records are
    'count NAME ...' (COMPACT2, each interval seconds after the one before)
    or 'seconds count NAME ...' (COMPACT3), a count of -1 repeating the list
    before and 0 listing none; a value line follows each record with a list."""
    i = 0
    while i < len(lines) and lines[i][:1].isalpha():
        for o in outs:
            o.append(lines[i])
        i += 1
    names, record = [], 0
    while i < len(lines):
        toks = lines[i].split()
        if not toks:
            i += 1
            continue
        t = float(toks[0]) if with_seconds else record * interval
        rest = toks[1:] if with_seconds else toks
        n = int(rest[0])
        if n > 0:
            names = rest[1 : 1 + n]
        for o in outs:
            o.append(lines[i])
        record += 1
        i += 1
        if n != 0:
            for which, o in enumerate(outs):
                o.append(value_line(names, t, which))
            i += 1


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("data")
    ap.add_argument("-o", "--output", help="prefix of the two files (default: DATA without its extension)")
    args = ap.parse_args()
    with open(args.data, newline="") as f:
        lines = f.read().split("\n")
    prefix = args.output or args.data.rsplit(".", 1)[0]
    azi, ele = [], []
    first = lines[0].rstrip("\r")
    if first in ("COMPACT2", "COMPACT3"):
        interval = 1.0
        for line in lines:
            if line.startswith("T_SAMP"):
                interval = float(line.split()[1])
        gnss(lines, [azi, ele], interval, first == "COMPACT3")
    else:
        compact(lines, [azi, ele])
    for name, body in (("azi", azi), ("ele", ele)):
        with open("%s.%s" % (prefix, name), "w") as f:
            f.write("\n".join(body))
    return 0


if __name__ == "__main__":
    sys.exit(main())
