#!/usr/bin/env python3
"""Fails when an object file of a room needs a symbol that only a room above
it defines: the link-time side of the include order.

Usage: check_link_order.py --rooms foundation,settings,... [--beside laser]
                           [--nm nm] <file listing object files>

An object belongs to the first folder of its path (below the target's .dir
folder) that names a room. The rooms stand bottom up; a room `--beside` them
(the drivers' interfaces) may need any room, and every room but the lowest
may need it, as the include order allows. The objects file holds one path a
line."""
import argparse
import collections
import re
import subprocess
import sys

LINE = re.compile(r'^(.*?\.o(?:bj)?):\s*(?:[0-9a-fA-F]+)?\s+([A-Za-z?])\s+(.*)$')


def room_of(path, rooms):
    parts = path.replace('\\', '/').split('/')
    start = next((i + 1 for i, p in enumerate(parts) if p.endswith('.dir')), 0)
    for part in parts[start:-1]:
        if part in rooms:
            return part
    return None


def symbols(nm, objects, flags):
    """{object: set of symbols} from one nm run over all objects."""
    out = collections.defaultdict(set)
    run = subprocess.run([nm, '-A', '-C', *flags, *objects], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f'link order: {nm} failed: {run.stderr.strip()}')
    for line in run.stdout.splitlines():
        m = LINE.match(line)
        if m:
            out[m.group(1)].add(m.group(3))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--rooms', required=True)
    ap.add_argument('--beside', default='')
    ap.add_argument('--nm', default='nm')
    ap.add_argument('objects')
    args = ap.parse_args()
    order = args.rooms.split(',')
    beside = {b for b in args.beside.split(',') if b}
    rank = {room: i for i, room in enumerate(order)}
    with open(args.objects, encoding='utf-8') as f:
        objects = [line.strip() for line in f if line.strip().endswith(('.o', '.obj'))]
    placed = {o: room_of(o, set(order) | beside) for o in objects}
    objects = [o for o in objects if placed[o]]
    if not objects:
        sys.exit('link order: no object file of a room found')

    defined = symbols(args.nm, objects, ['--defined-only'])
    needed = symbols(args.nm, objects, ['-u'])
    where = collections.defaultdict(set)  # symbol -> rooms defining it
    for obj, syms in defined.items():
        for s in syms:
            where[s].add(placed[obj])

    def may_use(user, owner):
        if user == owner or user in beside:
            return True
        if owner in beside:
            return rank[user] > 0
        return rank[owner] < rank[user]

    failures = collections.defaultdict(set)  # (object, owner room) -> symbols
    for obj, syms in needed.items():
        user = placed[obj]
        for s in syms:
            owners = where.get(s)
            if owners and not any(may_use(user, owner) for owner in owners):
                failures[(obj, min(owners, key=lambda r: rank.get(r, -1)))].add(s)

    bad = 0
    for (obj, owner), syms in sorted(failures.items()):
        for s in sorted(syms):
            print(f'Link order violation: {placed[obj]} ({obj}) needs {s} from {owner}')
            bad += 1
    if bad:
        print(f'{bad} link order violation(s)')
        return 1
    print(f'Link order OK ({len(objects)} object files)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
