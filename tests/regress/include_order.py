#!/usr/bin/env python3
"""Checks that every #include "folder/..." line of src/ follows the layer order.

    include_order.py SRC_DIR [--pending FILE:HEADER]...

A file of a folder may include headers of its own folder and of the folders
that folder may use (ALLOWED below, the order the README's layout section
gives). Every include against the order is named with its file and line. A
--pending entry lets one known include stand for now; it fails as soon as
that include is gone, so that the entry is taken out with it.
"""
import os
import re
import sys

ALLOWED = {
    "platform": {"platform"},
    "io": {"io", "platform"},
    "dump": {"dump", "platform"},
    "scale": {"scale", "io", "platform"},
    "gfx": {"gfx", "scale", "io", "platform"},
    "app": {"app", "gfx", "dump", "scale", "io", "platform"},
    # svplot-inspect's main: an entry point like app/main.cpp.
    "tools": {"tools", "app", "gfx", "dump", "scale", "io", "platform"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]+"')


def main(argv):
    src = argv[1]
    pending = set()
    args = argv[2:]
    while args:
        if args[0] == "--pending" and len(args) > 1:
            pending.add(args[1])
            args = args[2:]
        else:
            print("unknown argument %s" % args[0])
            return 2
    seen_pending = set()
    faults = []
    for folder in sorted(os.listdir(src)):
        root = os.path.join(src, folder)
        if not os.path.isdir(root):
            continue
        if folder not in ALLOWED:
            faults.append("src/%s/: a folder with no place in the layer order" % folder)
            continue
        for dirpath, _, names in os.walk(root):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, os.path.dirname(src.rstrip("/")))
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or m.group(1) in ALLOWED[folder]:
                            continue
                        header = line.split('"')[1]
                        if "%s:%s" % (rel, header) in pending:
                            seen_pending.add("%s:%s" % (rel, header))
                            continue
                        faults.append("%s:%d: includes %s; src/%s/ may use only %s" % (
                            rel, number, header, folder, ", ".join(sorted(ALLOWED[folder]))))
    for entry in sorted(pending - seen_pending):
        faults.append("--pending %s: that include is gone; take the entry out" % entry)
    for fault in faults:
        print(fault)
    print("%d includes against the layer order" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
