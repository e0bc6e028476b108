#!/usr/bin/env python3
"""Generator of realistic COMPACT data files for svplot benchmarks and examples.

A receiver tracks GPS SVs over a day. Each SV rises and sets in a few passes
(the orbit repeats every half sidereal day), so the set in view changes
during the day; a record line lists the SVs in view when the set changes and
is "-1" while it stays the same. The values are in metres: an
ionosphere-like slow curve (a diurnal vertical delay scaled by the
elevation's obliquity), a per-pass offset, correlated multipath-like noise
that grows at low elevation, and a little white noise. A few values carry
one-character event marks (a letter before or after the number) and a few
are missing ('*'). Short losses of lock of one SV and rare outages of the
whole receiver (records that list no SV) are sprinkled in.

Everything derives from --seed: the same options give the same bytes.

    gen_compact.py -o day1s.cmp --interval 1 --seed 7
    gen_compact.py -o day30s.cmp --check          # write, then validate
    gen_compact.py --validate FILE...             # only validate, print JSON
    gen_compact.py --self-test                    # generator and validator checks
    gen_compact.py -o day.m12 --format 3 --interval 1 --svs 140 --in-view 60

With --format 2 or 3 the file is a COMPACT2 or COMPACT3 file of many
systems: the SVs are named (G01..G32, R01..R24, E01..E36, C01..C46, J01,
J02: 140 names, of which --svs are used), records list names, the time is
GPS time (COMPACT2: T_SAMP and START_TIME_MJD; COMPACT3: GPS_START_TIME and
the seconds of each record), an outage is a "0" record in COMPACT2 and no
record at all in COMPACT3, and value lines have no length limit.

Standard library only.
"""

import argparse
import json
import math
import random
import re
import sys

HALF_SIDEREAL_DAY = 43082.0  # seconds, one GPS orbit
LINE_MAX = 999               # longest line the reader takes whole
MARKS_BEFORE = "SCL"         # cycle slip, clock jump, loss of lock
MARKS_AFTER = "MRX"          # multipath flag, reacquired, excluded


# ---------------------------------------------------------------- sky model

def sv_passes(rng, n_svs, in_view, seconds):
    """Pass list per SV: (start_s, end_s, max_elevation_deg), clipped to the day.

    Pass centres are spread over the orbit with a golden-ratio step so that
    the count in view stays near in_view; durations vary per pass.
    """
    frac = min(1.0, in_view / float(n_svs))
    mean_len = frac * HALF_SIDEREAL_DAY
    passes = []
    for k in range(n_svs):
        phase = ((k * 0.6180339887 + rng.uniform(-0.04, 0.04)) % 1.0) * HALF_SIDEREAL_DAY
        plist = []
        if frac >= 1.0:
            plist.append((0.0, float(seconds), rng.uniform(40.0, 88.0)))
            passes.append(plist)
            continue
        m = -2
        while True:
            centre = phase + m * HALF_SIDEREAL_DAY
            m += 1
            if centre - HALF_SIDEREAL_DAY > seconds:
                break
            length = mean_len * rng.uniform(0.7, 1.3)
            start, end = centre - length / 2.0, centre + length / 2.0
            elev = rng.uniform(15.0, 88.0)
            if end <= 0.0 or start >= seconds:
                continue
            plist.append((max(0.0, start), min(float(seconds), end), elev))
        passes.append(plist)
    return passes


def epoch_spans(rng, passes, interval, n_epochs, slips_per_day):
    """Per SV, (first_epoch, end_epoch, pass) index spans, with short losses
    of lock cut out of the passes."""
    spans = []
    day_frac = n_epochs * interval / 86400.0
    for plist in passes:
        out = []
        for p in plist:
            a = int(math.ceil(p[0] / interval))
            b = min(n_epochs, int(math.ceil(p[1] / interval)))
            if b <= a:
                continue
            cuts = []
            n_cut = sum(1 for _ in range(3) if rng.random() < slips_per_day * day_frac / 3.0)
            for _ in range(n_cut):
                c0 = rng.randint(a, b - 1)
                c1 = c0 + max(1, int(rng.uniform(30.0, 300.0) / interval))
                cuts.append((c0, c1))
            cuts.sort()
            cur = a
            for c0, c1 in cuts:
                if c0 > cur:
                    out.append((cur, min(c0, b), p, a, b))
                cur = max(cur, c1)
            if cur < b:
                out.append((cur, b, p, a, b))
        spans.append(out)
    return spans


def outage_epochs(rng, interval, n_epochs, outages_per_day):
    """Epochs at which the receiver tracks nothing."""
    dead = set()
    expected = outages_per_day * n_epochs * interval / 86400.0
    n = int(expected) + (1 if rng.random() < expected - int(expected) else 0)
    for _ in range(n):
        e0 = rng.randrange(n_epochs)
        length = max(1, int(rng.uniform(10.0, 120.0) / interval))
        dead.update(range(e0, min(n_epochs, e0 + length)))
    return dead


# ------------------------------------------------------------------ values

def span_tokens(rng, span, interval, decimals, p_mark, p_star, p_double):
    """The value tokens of one SV over one span of epochs: "*" for a missing
    value, else (marks before, value, marks after), formatted later by
    format_tokens so that noise can be added once the file's range is known."""
    e0, e1, (ps, pe, elev_max), pa, pb = span
    pass_len = max(1, pb - pa)
    offset = rng.uniform(-15.0, 15.0)
    tau = rng.uniform(60.0, 600.0)
    rho = math.exp(-interval / tau)
    innov = math.sqrt(1.0 - rho * rho)
    white = rng.uniform(0.004, 0.015)
    gauss = rng.gauss
    rand = rng.random
    mp = gauss(0.0, 0.05)
    toks = []
    append = toks.append
    deg = math.pi / 180.0
    sin, cos, exp, sqrt, pi = math.sin, math.cos, math.exp, math.sqrt, math.pi
    for e in range(e0, e1):
        u = (e - pa + 0.5) / pass_len
        el = (5.0 + (elev_max - 5.0) * sin(pi * u)) * deg
        ce = cos(el)
        # Obliquity of a thin shell 350 km up; vertical delay peaks at 14 h.
        obliq = 1.0 / sqrt(1.0 - (0.9466 * ce) ** 2)
        hour = (e * interval / 3600.0) % 24.0
        vert = 1.2 + 3.5 * exp(-((hour - 14.0) / 4.0) ** 2)
        sigma = 0.02 + 0.35 * ce ** 4
        mp = rho * mp + innov * gauss(0.0, sigma)
        v = offset + vert * obliq + mp + gauss(0.0, white)
        r = rand()
        if r < p_star:
            append("*")
        elif r < p_star + p_mark:
            r2 = rand()
            if r2 < p_double:
                append((MARKS_BEFORE[int(r2 * 1e6) % 3], v, MARKS_AFTER[int(r2 * 1e7) % 3]))
            elif r2 < 0.5 + p_double / 2.0:
                append((MARKS_BEFORE[int(r2 * 1e6) % 3], v, ""))
            else:
                append(("", v, MARKS_AFTER[int(r2 * 1e6) % 3]))
        else:
            append(v)
    return toks


def value_range(token_lists):
    """Lowest and highest value over every SV's tokens: the range one panel
    of the file spans."""
    lo, hi = math.inf, -math.inf
    for toks in token_lists:
        for t in toks:
            v = t if isinstance(t, float) else (t[1] if isinstance(t, tuple) else None)
            if v is not None:
                lo = min(lo, v)
                hi = max(hi, v)
    return (lo, hi) if lo <= hi else (0.0, 0.0)


def add_noise(args, token_lists, interval):
    """White noise of standard deviation --noise times the file's value range
    on every value, stronger by --burst-factor during short bursts (about
    --bursts-per-hour of one SV in view, each --burst-seconds long). Drawn
    from a generator of its own, so that files without noise keep their
    bytes."""
    lo, hi = value_range(token_lists)
    sd = args.noise * (hi - lo)
    rng = random.Random(args.seed * 7919 + 13)
    gauss, rand = rng.gauss, rng.random
    p_burst = args.bursts_per_hour * interval / 3600.0
    burst_len = max(1, int(round(args.burst_seconds / interval)))
    for toks in token_lists:
        left = 0  # epochs left in the current burst
        for k, t in enumerate(toks):
            if left == 0 and p_burst > 0 and rand() < p_burst:
                left = burst_len
            s = sd * args.burst_factor if left > 0 else sd
            if left > 0:
                left -= 1
            if isinstance(t, float):
                toks[k] = t + gauss(0.0, s)
            elif isinstance(t, tuple):
                toks[k] = (t[0], t[1] + gauss(0.0, s), t[2])


def format_tokens(toks, decimals):
    fmt = "%%.%df" % decimals
    out = []
    append = out.append
    for t in toks:
        if isinstance(t, float):
            append(fmt % t)
        elif isinstance(t, tuple):
            append(t[0] + fmt % t[1] + t[2])
        else:
            append(t)
    return out


# ------------------------------------------------------------------ writer

def choose_sv_numbers(rng, n_svs, pool):
    if pool <= n_svs:
        return list(range(1, n_svs + 1))
    return sorted(rng.sample(range(1, pool + 1), n_svs))


# The names of a multi-GNSS day, in the order the SVs are numbered.
GNSS_NAMES = (["G%02d" % n for n in range(1, 33)] + ["R%02d" % n for n in range(1, 25)] +
              ["E%02d" % n for n in range(1, 37)] + ["C%02d" % n for n in range(1, 47)] +
              ["J01", "J02"])
# The day of the named formats' first record (GPS time), and its MJD.
GNSS_START = (2013, 5, 16)
GNSS_START_MJD = 56428


def write_named(args, out, n_epochs, interval, rises, sets, dead, names):
    """The records of a COMPACT2 or COMPACT3 file, as generate() makes them."""
    sep = "\r\n" if args.crlf else "\n"
    three = args.format == 3
    header = [
        "COMPACT%d" % args.format,
        "COMMENT multi-GNSS series, metres (generated, seed %d)" % args.seed,
        "PROGRAM gen_compact.py",
    ]
    if three:
        header.append("GPS_START_TIME %4d %2d %2d %02d %02d %7.4f" % (GNSS_START + (0, 0, 0.0)))
    else:
        header.append("T_SAMP %.1f" % interval)
        header.append("START_TIME_MJD %.6f" % GNSS_START_MJD)
    out.write(sep.join(header) + sep)
    active = {}
    prev = None
    chunk = []
    for e in range(n_epochs):
        for pos in sets.get(e, ()):
            del active[pos]
        for pos, toks in rises.get(e, ()):
            active[pos] = iter(toks)
        cur = sorted(active) if e not in dead else []
        if e in dead:
            for it in active.values():
                next(it)
        stamp = "%11.4f " % (e * interval) if three else ""
        if not cur:
            if not three:
                chunk.append("0")
            prev = []
            continue
        if cur == prev:
            chunk.append(stamp + "-1")
        else:
            chunk.append(stamp + "%d %s" % (len(cur), " ".join(names[p] for p in cur)))
            prev = cur
        width = args.width
        if width:
            chunk.append(" ".join(next(active[p]).rjust(width) for p in cur))
        else:
            chunk.append(" ".join([next(active[p]) for p in cur]))
        if len(chunk) >= 20000:
            out.write(sep.join(chunk) + sep)
            chunk = []
    if chunk:
        out.write(sep.join(chunk) + sep)


def generate(args, out):
    rng = random.Random(args.seed)
    interval = args.interval
    n_epochs = int(round(args.hours * 3600.0 / interval))
    numbers = choose_sv_numbers(rng, args.svs, args.sv_pool) if args.format == 1 \
        else list(range(1, args.svs + 1))
    n_svs = len(numbers)
    passes = sv_passes(rng, n_svs, args.in_view, n_epochs * interval)
    spans = epoch_spans(rng, passes, interval, n_epochs, args.slips_per_day)
    dead = outage_epochs(rng, interval, n_epochs, args.outages_per_day)

    # Events are per hour of one SV in view, so their number does not depend
    # on the sampling interval.
    p_mark = args.marks_per_hour * interval / 3600.0
    p_star = args.stars_per_hour * interval / 3600.0

    # rises[e]: (position, token list) of SVs that come into view at epoch e;
    # sets[e]: positions that leave the view at epoch e.
    rises = {}
    sets = {}
    token_lists = []
    for pos, slist in enumerate(spans):
        for span in slist:
            toks = span_tokens(rng, span, interval, args.decimals, p_mark, p_star, 0.1)
            token_lists.append(toks)
            rises.setdefault(span[0], []).append((pos, toks))
            sets.setdefault(span[1], []).append(pos)
    if args.noise > 0:
        add_noise(args, token_lists, interval)
    for toks in token_lists:
        toks[:] = format_tokens(toks, args.decimals)

    if args.format != 1:
        write_named(args, out, n_epochs, interval, rises, sets, dead,
                    [GNSS_NAMES[n - 1] for n in numbers])
        return
    sep = "\r\n" if args.crlf else "\n"
    width = args.width
    header = [
        "COMPACT",
        "Code minus carrier per SV, metres (generated series)",
        "Site BNCH  interval %g s  %g h  seed %d" % (interval, args.hours, args.seed),
        "Program gen_compact.py",
    ]
    if args.labels:
        svline = args.keyword + " " + " ".join("%02d:G%02d" % (n, n) for n in numbers)
    else:
        svline = args.keyword + " " + " ".join("%d:" % n for n in numbers)
    header.append(svline)
    header.append("Interval %g s, %d epochs from 00:00:00" % (interval, n_epochs))
    header.append("Values in metres with %d decimals, '*' missing" % args.decimals)
    out.write(sep.join(header) + sep)

    active = {}  # position -> iterator over its tokens
    prev = None  # SV positions of the previous record
    chunk = []
    line_max = 0
    for e in range(n_epochs):
        for pos in sets.get(e, ()):
            del active[pos]
        for pos, toks in rises.get(e, ()):
            active[pos] = iter(toks)
        if e in dead:
            # The receiver tracks nothing; the SVs' values are lost.
            for it in active.values():
                next(it)
            chunk.append("0")
            prev = []
            continue
        cur = sorted(active)
        if not cur:
            chunk.append("0")
            prev = []
            continue
        if cur == prev:
            chunk.append("-1")
        else:
            rec = "%d %s" % (len(cur), " ".join(str(p + 1) for p in cur))
            chunk.append(rec)
            line_max = max(line_max, len(rec))
            prev = cur
        if width:
            vals = " ".join(next(active[p]).rjust(width) for p in cur)
        else:
            vals = " ".join([next(active[p]) for p in cur])
        if len(vals) > line_max:
            line_max = len(vals)
        chunk.append(vals)
        if len(chunk) >= 20000:
            out.write(sep.join(chunk) + sep)
            chunk = []
    chunk.append("END")
    out.write(sep.join(chunk) + sep)
    if args.ctrl_z:
        out.write("\x1a")
    if line_max > LINE_MAX:
        sys.exit("gen_compact: a line of %d characters is longer than %d; use fewer SVs "
                 "in view or a smaller --width" % (line_max, LINE_MAX))


# --------------------------------------------------------------- validator

NUMBER = re.compile(r"-?(\d+(\.\d*)?|\.\d+)\Z")
VALUE_CHARS = set("0123456789-.*")


def validate(path):
    """Parse a COMPACT file by the format's rules; return statistics.

    Raises ValueError naming the line of the first fault. Stricter than the
    reader: it also rejects what the reader would take silently (a value
    line with the wrong number of tokens, positions out of range, marks in
    the middle of a token, exponent notation).
    """
    with open(path, "rb") as f:
        data = f.read()
    size = len(data)
    z = data.find(b"\x1a")
    if z >= 0:
        data = data[:z]
    text = data.decode("latin-1").replace("\r", "")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()  # the final line feed
    n = len(lines)

    def fail(i, why):
        raise ValueError("%s:%d: %s" % (path, i + 1, why))

    for i, ln in enumerate(lines):
        if len(ln) > LINE_MAX:
            fail(i, "line of %d characters" % len(ln))
    if n == 0 or lines[0] != "COMPACT":
        fail(0, "first line is not exactly COMPACT")
    i = 1
    while i < n and not (lines[i].startswith("EPOCH") or lines[i].startswith("SVS")):
        if not lines[i][:1].isalpha():
            fail(i, "header line does not begin with a letter")
        i += 1
    if i >= n - 1:
        fail(i, "no SV line followed by records")
    svline = lines[i].lstrip(" ")
    rest = svline.split(" ", 1)[1] if " " in svline else ""
    entries = [w for w in rest.split(" ") if w]
    if not entries or rest.count(":") != len(entries):
        fail(i, "SV line entries must each hold one ':'")
    numbers = []
    for w in entries:
        head = w.split(":", 1)[0]
        if not (1 <= len(head) <= 2 and head.isdigit()):
            fail(i, "SV entry %r does not begin with a 1-2 digit number" % w)
        numbers.append(int(head))
    n_svs = len(numbers)
    i += 1
    while i < n and lines[i][:1].isalpha():
        i += 1
    if i >= n:
        fail(i, "no record lines")

    points = [0] * n_svs
    counted = [0] * n_svs   # mark characters as the counting pass counts them
    stored = [0] * n_svs    # marks at the ends of tokens
    stars = 0
    epochs = 0
    in_view = []
    cur = []
    first_epoch = None
    ended = False
    while i < n:
        ln = lines[i]
        if ln == "" or ln == "END":
            ended = True
            break
        fields = [f for f in ln.split(" ") if f]
        if not fields or not re.match(r"-?\d+\Z", fields[0]):
            fail(i, "record line does not begin with a count")
        cnt = int(fields[0])
        if first_epoch is None:
            first_epoch = cnt
        if cnt >= 0:
            if len(fields) != cnt + 1:
                fail(i, "record lists %d positions, count is %d" % (len(fields) - 1, cnt))
            pos = []
            for f in fields[1:]:
                if not f.isdigit() or not 1 <= int(f) <= n_svs:
                    fail(i, "position %r outside 1..%d" % (f, n_svs))
                pos.append(int(f) - 1)
            if len(set(pos)) != len(pos):
                fail(i, "an SV is listed twice")
            cur = pos
        elif len(fields) != 1:
            fail(i, "a repeat record has more fields")
        epochs += 1
        in_view.append(len(cur))
        i += 1
        if not cur:
            continue
        if i >= n:
            fail(i, "value line missing")
        toks = lines[i].split(" ")
        toks = [t for t in toks if t]
        if len(toks) != len(cur):
            fail(i, "value line has %d tokens for %d SVs" % (len(toks), len(cur)))
        for p, t in zip(cur, toks):
            points[p] += 1
            if t[0] in VALUE_CHARS and t[-1] in VALUE_CHARS:
                core = t
            else:
                a, b = 0, len(t)
                while a < b and t[a] not in VALUE_CHARS:
                    a += 1
                while b > a and t[b - 1] not in VALUE_CHARS:
                    b -= 1
                stored[p] += len(t) - (b - a)
                core = t[a:b]
            if core != t:
                counted[p] += sum(1 for c in t if c not in VALUE_CHARS)
            if core == "*":
                stars += 1
            elif not NUMBER.match(core):
                fail(i, "value token %r is not a mark-decorated decimal number" % t)
        i += 1
    if not ended:
        fail(i, "data not ended by END or an empty line")
    if i != n - 1:
        fail(i, "lines after the end of the data")
    return {
        "file": path,
        "bytes": size,
        "lines": n,
        "sv_count": n_svs,
        "sv_numbers": numbers,
        "first_epoch": first_epoch,
        "epochs": epochs,
        "values": sum(points),
        "stars": stars,
        "marks": sum(stored),
        "in_view_min": min(in_view) if in_view else 0,
        "in_view_max": max(in_view) if in_view else 0,
        "in_view_mean": round(sum(in_view) / len(in_view), 2) if in_view else 0,
        "traces": [{"sv_number": numbers[k], "n_points": points[k], "n_marks": stored[k],
                    "marks_counted": counted[k]} for k in range(n_svs)],
    }


# --------------------------------------------------------------- self-test

SMALL = "COMPACT\nSOME HEADER TEXT\nSVS 5: 12:\n2 1 2\n 1.25 a-0.50\n-1\n1.30 *\n0\nEND\n"
BROKEN = [  # (line number, replacement): each makes SMALL invalid
    (1, "COMPACT "), (3, "SVS 5 12:"), (4, "2 1 3"), (4, "2 1 1"), (5, "1.25"), (5, "1.25 1e3"),
    (5, "1.25 a-0.5b0"), (5, "1.25\t2"), (6, "-1 2"), (9, "1 1"),
]


def self_test():
    """Generate files under a set of options, validate them, check that the
    same seed gives the same bytes, and that the validator rejects faults."""
    import os
    import tempfile
    tmp = tempfile.mkdtemp(prefix="gen_compact.")
    cases = [
        [], ["--interval", "5", "--hours", "2"], ["--keyword", "EPOCH", "--labels"],
        ["--crlf", "--ctrl-z", "--width", "10"], ["--svs", "99", "--in-view", "99", "--hours", "1"],
        ["--svs", "6", "--sv-pool", "32", "--in-view", "2"], ["--in-view", "1", "--svs", "3"],
        ["--outages-per-day", "200", "--slips-per-day", "20", "--marks-per-hour", "60",
         "--stars-per-hour", "60", "--hours", "4"],
        ["--noise", "0.02", "--bursts-per-hour", "2", "--burst-seconds", "30", "--hours", "2"],
    ]
    fails = 0
    for k, extra in enumerate(cases):
        path = os.path.join(tmp, "case%d.cmp" % k)
        opts = ["-o", path, "--seed", str(10 + k), "--hours", "3"] + extra
        main(opts)
        try:
            st = validate(path)
        except ValueError as err:
            print("FAIL %s: %s" % (" ".join(extra), err))
            fails += 1
            continue
        again = path + ".again"
        main(["-o", again] + opts[2:])
        same = open(path, "rb").read() == open(again, "rb").read()
        if not same or st["values"] == 0:
            print("FAIL %s: %s" % (" ".join(extra), "not deterministic" if not same else "no values"))
            fails += 1
    small = os.path.join(tmp, "small.cmp")
    with open(small, "w") as fh:
        fh.write(SMALL)
    st = validate(small)
    want = ([5, 12], 3, 4, 1, 1, [2, 2], [0, 1])
    got = (st["sv_numbers"], st["epochs"], st["values"], st["stars"], st["marks"],
           [t["n_points"] for t in st["traces"]], [t["marks_counted"] for t in st["traces"]])
    if got != want:
        print("FAIL small file statistics %r" % (got,))
        fails += 1
    for line, text in BROKEN:
        lines = SMALL.split("\n")
        lines[line - 1] = text
        with open(small, "w") as fh:
            fh.write("\n".join(lines))
        try:
            validate(small)
            print("FAIL accepted line %d as %r" % (line, text))
            fails += 1
        except ValueError:
            pass
    for name in os.listdir(tmp):
        os.unlink(os.path.join(tmp, name))
    os.rmdir(tmp)
    print("self-test: %d case(s) failed" % fails)
    return 1 if fails else 0


# -------------------------------------------------------------------- main

def main(argv=None):
    ap = argparse.ArgumentParser(description="Write a realistic COMPACT data file.")
    ap.add_argument("-o", "--output", help="output path ('-' for standard output)")
    ap.add_argument("--interval", type=float, default=30.0, help="seconds between epochs (30)")
    ap.add_argument("--hours", type=float, default=24.0, help="length of the series (24)")
    ap.add_argument("--svs", type=int, default=32, help="number of SVs in the SV line (32)")
    ap.add_argument("--sv-pool", type=int, default=0,
                    help="draw the SV numbers from 1..POOL (default: numbers 1..SVS)")
    ap.add_argument("--in-view", type=float, default=12.0,
                    help="mean number of SVs in view at a time (12)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--decimals", type=int, default=3)
    ap.add_argument("--marks-per-hour", type=float, default=0.5,
                    help="event marks per hour of one SV in view (0.5)")
    ap.add_argument("--stars-per-hour", type=float, default=0.2,
                    help="missing values per hour of one SV in view (0.2)")
    ap.add_argument("--slips-per-day", type=float, default=1.0,
                    help="short losses of lock per SV and day (1)")
    ap.add_argument("--outages-per-day", type=float, default=2.0,
                    help="receiver outages (records with no SV) per day (2)")
    ap.add_argument("--noise", type=float, default=0.0,
                    help="white noise on every value, its standard deviation a fraction "
                         "of the file's value range (0: none)")
    ap.add_argument("--bursts-per-hour", type=float, default=0.0,
                    help="bursts of stronger noise per hour of one SV in view (0)")
    ap.add_argument("--burst-seconds", type=float, default=60.0,
                    help="length of one burst (60)")
    ap.add_argument("--burst-factor", type=float, default=4.0,
                    help="noise during a burst, times --noise (4)")
    ap.add_argument("--keyword", choices=("SVS", "EPOCH"), default="SVS",
                    help="first word of the SV line (SVS)")
    ap.add_argument("--labels", action="store_true",
                    help="write SV entries as '05:G05' in place of '5:'")
    ap.add_argument("--width", type=int, default=0,
                    help="right-align value tokens in fields of this width (0: one blank)")
    ap.add_argument("--format", type=int, choices=(1, 2, 3), default=1,
                    help="1 COMPACT (default), 2 COMPACT2, 3 COMPACT3 (named multi-GNSS SVs)")
    ap.add_argument("--crlf", action="store_true", help="end lines with CR LF")
    ap.add_argument("--ctrl-z", action="store_true", help="end the file with a Ctrl-Z")
    ap.add_argument("--check", action="store_true",
                    help="validate the written file and print its statistics")
    ap.add_argument("--validate", nargs="+", metavar="FILE",
                    help="only validate FILEs; print one JSON object per file")
    ap.add_argument("--self-test", action="store_true",
                    help="generate under many options, validate, and exit")
    args = ap.parse_args(argv)

    if args.self_test:
        return self_test()

    if args.validate:
        status = 0
        for path in args.validate:
            try:
                print(json.dumps(validate(path)))
            except (ValueError, OSError) as err:
                print("invalid: %s" % err, file=sys.stderr)
                status = 1
        return status
    if not args.output:
        ap.error("an output path (-o) is required")
    if args.format != 1:
        if not 1 <= args.svs <= len(GNSS_NAMES) or args.sv_pool or args.labels:
            ap.error("--format 2 and 3 take --svs 1..%d and neither --sv-pool nor --labels"
                     % len(GNSS_NAMES))
        if args.check:
            ap.error("--check validates COMPACT files only")
    elif not 1 <= args.svs <= 99 or (args.sv_pool and not args.svs <= args.sv_pool <= 99):
        ap.error("SV numbers must lie in 1..99")
    if args.interval <= 0 or args.hours <= 0 or args.in_view <= 0:
        ap.error("--interval, --hours and --in-view must be positive")
    if args.noise < 0 or args.bursts_per_hour < 0 or args.burst_seconds <= 0 \
            or args.burst_factor < 0:
        ap.error("--noise, --bursts-per-hour and --burst-factor must not be negative, "
                 "--burst-seconds must be positive")
    if args.decimals < 1:
        ap.error("--decimals must be at least 1")

    if args.output == "-":
        generate(args, sys.stdout)
        return 0
    with open(args.output, "w", newline="", encoding="latin-1") as out:
        generate(args, out)
    if args.check:
        try:
            stats = validate(args.output)
        except ValueError as err:
            print("invalid: %s" % err, file=sys.stderr)
            return 1
        summary = {k: v for k, v in stats.items() if k != "traces"}
        print(json.dumps(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
