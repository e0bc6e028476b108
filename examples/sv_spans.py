#!/usr/bin/env python3
"""Each SV's first and last time and its number of points, from the JSON
document of svplot-inspect (standard library only).

    svplot-inspect --interval 30 --start 06:00 day.cmp | python3 examples/sv_spans.py
    python3 examples/sv_spans.py doc.json

With a time axis (--interval) the times are times of day, "d+hh:mm:ss" from
the second day on: an x value (an epoch) stands at
start_s + (x - first_epoch) * interval_s. Without one they are epochs.
"""
import json
import signal
import sys


def time_text(seconds):
    """hh:mm:ss of a time in seconds after the first midnight."""
    whole = int(seconds)
    days, rest = divmod(whole, 86400)
    text = "%02d:%02d:%02d" % (rest // 3600, rest // 60 % 60, rest % 60)
    if seconds != whole:
        text += ("%.3f" % (seconds - whole))[1:]
    return ("%d+" % days if days else "") + text


def when(x, time):
    if time is None:
        return "epoch %g" % x
    return time_text(time["start_s"] + (x - time["first_epoch"]) * time["interval_s"])


def main(argv):
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet end under | head
    if len(argv) > 1:
        with open(argv[1], encoding="utf-8") as f:
            doc = json.load(f)
    else:
        doc = json.load(sys.stdin)
    for file in doc["files"]:
        print(file["file_name"])
        time = file.get("time")
        for trace in file["traces"]:
            name = trace.get("label") or "SV%d" % trace["sv_number"]
            if trace["n_points"] == 0:
                print("  %-8s no points" % name)
                continue
            x = trace["x"]
            print("  %-8s %-12s %-12s %d points" % (name, when(x[0], time), when(x[-1], time),
                                                   trace["n_points"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
