#!/usr/bin/env python3
"""Sizes of the parts of a linked executable, from its GNU ld map: every
input section placed at a non-zero address, summed by the library or object
folder it came from.   size_parts.py <map> <exe> [<skin archive>]
With link-time optimisation our own code reaches the linker as one unit
(ltrans objects: app, ui, toolkit, net, telemetry, utility, 7z reader), so
its folders cannot be told apart there."""
import collections
import os
import re
import sys

PLACED = re.compile(r"^ (\.\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
GOAL = 1024 * 1024  # the installer is a download stub: at most 1.0 MB


def part_of(source):
    name = source.strip()
    # Resources first: their objects sit in the installer's own folder.
    if name.endswith(".res") or "skin.rc" in name:
        return "resources (skin, icon, manifest)"
    if ".ltrans" in name:
        return "our code (one LTO unit)"
    if "libcurl" in name:
        return "libcurl"
    if re.search(r"libstdc\+\+|libsupc\+\+|libgcc|libwinpthread|crt2|crtbegin|crtend|mingw", name):
        return "C/C++ runtime (mingw)"
    if "lzma" in name.lower() or "7z" in name:
        return "7z reader"
    for folder, label in (("toolkit/", "toolkit"), ("ui/", "windows (ui)"), ("app/", "installer core (app)"),
                          ("net/", "HTTP clients (net)"), ("telemetry/", "telemetry"),
                          ("utility/", "support library (utility)")):
        if folder in name:
            return label
    if name.endswith(".res") or "skin.rc" in name:
        return "resources (skin, icon, manifest)"
    return "other"


def main():
    sizes = collections.Counter()
    in_map = False
    pending = None
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("Linker script and memory map"):
                in_map = True
                continue
            if not in_map:
                continue
            # A long section name stands alone; its address and size follow.
            if re.match(r"^ \.\S+\s*$", line):
                pending = line.strip()
                continue
            if pending and re.match(r"^\s+0x", line):
                line = " " + pending + line.rstrip("\n").lstrip().join(["  ", ""])
            pending = None
            m = PLACED.match(line.rstrip("\n"))
            if not m or int(m.group(2), 16) == 0:
                continue
            sizes[part_of(m.group(4))] += int(m.group(3), 16)
    exe = os.path.getsize(sys.argv[2])
    print("%-38s %10d bytes" % (os.path.basename(sys.argv[2]), exe))
    for part, size in sizes.most_common():
        print("  %-36s %10d" % (part, size))
    if len(sys.argv) > 3:
        print("  %-36s %10d (packed, inside the resources)" % ("skin package", os.path.getsize(sys.argv[3])))
    verdict = "met, %d bytes to spare" % (GOAL - exe) if exe <= GOAL else "missed by %d bytes" % (exe - GOAL)
    print("goal: at most %d bytes (1.0 MB): %s" % (GOAL, verdict))


if __name__ == "__main__":
    main()
