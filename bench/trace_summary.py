#!/usr/bin/env python3
"""Medians of the SVPLOT_TRACE lines in a run's standard error, per key.

    trace_summary.py ERR [KEY]

One line per key (or start-up): frames, median total, draw and present ms.
With KEY, a last line holds that key's three medians alone, for a table row.
"""
import re
import statistics
import sys

times = {}
for line in open(sys.argv[1]):
    m = re.match(r"svplot trace: (.*): ([\d.]+) ms \(draw ([\d.]+) ms, present ([\d.]+) ms\)", line)
    if m:
        times.setdefault(m.group(1), []).append([float(v) for v in m.group(2, 3, 4)])
for what, rows in times.items():
    med = [statistics.median(r[i] for r in rows) for i in range(3)]
    print("%-12s %3d frames, median %7.2f ms (draw %.2f, present %.2f)" % (what, len(rows), *med))
if len(sys.argv) > 2:
    rows = times.get(sys.argv[2])
    print("" if not rows else "%.3f %.3f %.3f" % tuple(statistics.median(r[i] for r in rows) for i in range(3)))
