#!/usr/bin/env python3
"""Sorts ThreadSanitizer reports by where their two sides lie.

Usage: tsan-races.py <folder of report.<pid> files>

A side lies in our code when the first frame of its stack outside the
sanitizer's own runtime is in one of our libraries or programs (libkw_*,
kw_*, tst_*, Kerfwerks), inline Qt code compiled into them included. Qt,
GLib, fontconfig, OpenCV and the C library are not built with the
sanitizer: a report whose two sides both lie in them is theirs alone (the
order they keep with their own atomics and futexes is unseen). Prints each
kind of report with a count; exits with 1 when a report has two sides in
our code.
"""
import collections
import os
import re
import sys


def ours(module):
    return module.startswith(("libkw_", "kw_", "tst_", "Kerfwerks"))


def first_frame(side):
    for line in side.split("\n"):
        m = re.match(r"\s+#\d+ (.*) \(([^()]*?)\+0x[0-9a-f]+\)\s*$", line)
        if not m:
            continue
        function, module = m.group(1), os.path.basename(m.group(2))
        if "libtsan" in module:
            continue
        function = re.sub(r" \S+:\d+(:\d+)?$", "", function).replace(" <null>", "")
        return function[:100], module
    return None


def reports(folder):
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), errors="replace") as f:
            text = f.read()
        for block in re.split(r"^WARNING: ThreadSanitizer: ", text, flags=re.M)[1:]:
            yield block


def main():
    folder = sys.argv[1]
    kinds = collections.Counter()
    examples = {}
    for block in reports(folder):
        title = block.split("\n", 1)[0].split(" (pid")[0]
        body = block.split("\nSUMMARY")[0]
        sides = re.split(r"\n  (?=(?:Previous )?(?:atomic )?(?:[Ww]rite|[Rr]ead) of)", body)[1:3]
        frames = tuple(first_frame(side.split("\n\n")[0]) for side in sides)
        in_ours = sum(1 for f in frames if f and ours(f[1]))
        if not sides:
            # Reports of another kind (a lock, a signal, a thread leak):
            # judged by the first frame of their first stack.
            frame = first_frame(body)
            in_ours = 2 if frame and ours(frame[1]) else 0
            frames = (frame,)
        where = "ours" if in_ours == 2 else ("one side ours" if in_ours == 1 else "libraries")
        key = (where, title) + frames
        kinds[key] += 1
        examples.setdefault(key, block.split("\nSUMMARY")[0])
    totals = collections.Counter()
    for key, count in kinds.items():
        totals[key[0]] += count
    for where in ("ours", "one side ours"):
        for key, count in sorted(kinds.items(), key=lambda kv: -kv[1]):
            if key[0] != where:
                continue
            sides = " / ".join("%s (%s)" % f if f else "?" for f in key[2:])
            print("%5d  %-13s %s: %s" % (count, where, key[1], sides))
            if where == "ours":
                print("\n".join("       " + line for line in examples[key].split("\n")[:40]))
    print("test-threads: %d reports with both sides in our code, %d with one side, %d within the libraries"
          % (totals["ours"], totals["one side ours"], totals["libraries"]))
    return 1 if totals["ours"] else 0


if __name__ == "__main__":
    sys.exit(main())
