#!/usr/bin/env python3
"""Judges ThreadSanitizer reports by where the two sides of each lie.

Usage: tsan-races.py [--reviewed FILE] [--build DIR] [--root DIR] FOLDER...

FOLDER holds report.<pid> files (the sanitizer's log_path). Qt, GLib,
OpenCV and the C library are not built with the sanitizer: its stacks show
our instrumented functions (inline library code compiled into our modules
included) and, on top, the library function that called an intercepted one
(malloc, free, memcpy, a pthread call).

A side of a race is judged by every frame of its stack:
  ours     some frame is in a module of ours: one built in --build (our
           libraries, programs, tests and fakes), by name without it;
  library  every frame is in a library;
  lost     the sanitizer could not restore the stack (or gave none).
Its access (the first frame outside the sanitizer's runtime) is ours when
that frame's line is in our sources (under --root, or a path relative to
the build folder, not one Qt's moc wrote there), and also when it is code
of a library's header (Qt's, the C++ library's, moc's) compiled into a
module of ours running on our data: a block a frame of ours had made (the
first frame past the allocation functions of Qt's containers and of the
C++ library, QArrayData::allocate, operator new, std::allocator, so that a
container of ours is ours, and a block a library function made is the
library's, even for a call of ours), a global of our modules, a thread's
stack. Otherwise it is a library's. A side frees when the allocator's free
or operator delete is on top of its stack, or when a library's destructor
makes its access. A report is then
  freed            a use of freed memory with a frame of ours on either
                   side (the sanitizer's heap-use-after-free), or a free
                   on one side against an access made in a module of ours
                   on the other, whatever kind the sanitizer gives it:
                   fails the run, whatever else its sides are, and no
                   entry takes it;
  ours             a frame of ours on both sides: fails the run, unless
                   an entry of the reviewed list takes it ("reviewed");
  unknown          a lost side whose other side is not wholly in a
                   library: fails the run;
  one side direct  ours against a side wholly in a library, our access:
                   fails the run (our code touched memory a library's
                   thread touches, and nothing the sanitizer sees orders
                   the two);
  one side         ours against a library, library code making the access
                   on both sides (memory the library handles, ordered by
                   its own unseen locks and atomics): passes, listed;
  lost side        a lost side against one wholly in a library: passes,
                   listed;
  libraries        both sides wholly in libraries: passes, counted only.
A report of another kind (a lock, a thread leak, a signal) is judged by
its stacks (not those of a mutex's or a block's making): ours when one of
them has a frame of ours, unknown when one is lost, else a library's.

The reviewed list holds one entry a line, "library function | our function
| why": each an exact function name, without parameters, template
arguments written "<...>" (no pattern, no unnamed function). An entry takes
a report by both its sides: the access of one side lies in the library
function, compiled into a library (not a header's or moc's code in our
modules), and the other side has a frame of the function of ours, one whose
line is in our sources. No entry takes a report whose access is ours on
either side.

Prints each class with its count, every report that is not wholly inside
libraries (grouped, failing ones with their stacks) and the number of lost
stacks; exits with 1 when a report fails the run.
"""
import argparse
import collections
import os
import re
import sys

# Modules of ours when no build folder is given.
OUR_MODULE_PREFIXES = ("libkw_", "kw_", "tst_", "Kerfwerks", "libglyphtint", "glyphtint")
RUNTIME_MODULES = ("libtsan",)
# Files Qt's code generators (moc, uic, rcc) write into the build folder.
GENERATED = re.compile(r"_autogen/")

FRAME = re.compile(r"^\s*#(\d+) (.*?) \(([^()\s]*?)(?:\+0x[0-9a-f]+)?\)\s*$")
LOCATION = re.compile(r" ((?:\S+?:\d+(?::\d+)?)|<null>)$")
ACCESS = re.compile(r"^(previous )?(atomic )?(write|read) of size \d+ at \S+ by ", re.I)
LOST = "[failed to restore the stack]"


class Frame:
    def __init__(self, function, location, module):
        self.function = function
        self.location = location
        self.module = module

    def __str__(self):
        return "%s (%s)" % (short(self.function), self.module)


def short(function):
    """A function's name without template arguments and parameters, to list
    reports by: QtPrivate::FunctorCall<...>::call."""
    if function.startswith("<"):
        return function
    out = []
    depth = 0
    for i, c in enumerate(function):
        if c == "<" and not function[:i].endswith(("operator", "operator<")):
            depth += 1
            if depth == 1:
                out.append("<...>")
            continue
        if c == ">" and depth > 0:
            depth -= 1
            continue
        if depth == 0:
            out.append(c)
    text = "".join(out)
    # The parameters: from the "(" that matches the closing ")" at the end.
    text = re.sub(r" const$", "", text)
    if text.endswith(")") and not text.endswith("operator()"):
        level = 0
        for i in range(len(text) - 1, -1, -1):
            level += {")": 1, "(": -1}.get(text[i], 0)
            if level == 0:
                if i > 0:
                    text = text[:i]
                break
    return text


class Section:
    """One labelled part of a report: a header line and its stack."""

    def __init__(self, header):
        self.header = header
        self.frames = []
        self.lost = False

    def is_access(self):
        return bool(ACCESS.match(self.header))


class Report:
    def __init__(self, kind, text, source):
        self.kind = kind
        self.text = text
        self.source = source
        self.sections = []

    def location(self):
        """The section saying where the memory lies, or None."""
        return next((s for s in self.sections if s.header.lower().startswith("location is")), None)


def parse(text, source=""):
    """Yields the reports of one log file."""
    for block in re.split(r"^WARNING: ThreadSanitizer: ", text, flags=re.M)[1:]:
        body = re.split(r"^SUMMARY: ThreadSanitizer|^={10,}", block, flags=re.M)[0]
        lines = body.rstrip("\n").split("\n")
        kind = re.sub(r" \(pid=\d+\)\s*$", "", lines[0]).strip()
        report = Report(kind, "WARNING: ThreadSanitizer: " + body.rstrip("\n"), source)
        section = Section("")
        report.sections.append(section)
        for line in lines[1:]:
            stripped = line.strip()
            if not stripped:
                continue
            if stripped == LOST:
                section.lost = True
                continue
            m = FRAME.match(line)
            if m and line.lstrip().startswith("#"):
                rest, module = m.group(2), os.path.basename(m.group(3))
                loc = LOCATION.search(rest)
                function, location = (rest[: loc.start()], loc.group(1)) if loc else (rest, "<null>")
                section.frames.append(Frame(function.strip(), location, module))
                continue
            section = Section(stripped)
            report.sections.append(section)
        report.sections = [s for s in report.sections if s.header or s.frames or s.lost]
        yield report


class Judge:
    def __init__(self, root, modules):
        self.root = os.path.realpath(root) + os.sep if root else None
        self.modules = modules

    def ours(self, frame):
        if frame.module.startswith(RUNTIME_MODULES):
            return False
        if self.modules is not None:
            return frame.module in self.modules
        return frame.module.startswith(OUR_MODULE_PREFIXES)

    def our_source(self, frame):
        """A frame of ours whose line is in our own sources, not in library
        code compiled into our module (a Qt or C++ library header)."""
        if not self.ours(frame):
            return False
        if frame.location == "<null>":
            return True
        path = re.sub(r":\d+(:\d+)?$", "", frame.location)
        # What Qt's moc made in the build folder is Qt's code, as its
        # headers' is.
        if GENERATED.search(path):
            return False
        # Relative: the build names our files relative to its folder.
        if not path.startswith("/"):
            return True
        return bool(self.root) and os.path.normpath(path).startswith(self.root)

    def our_data(self, report):
        """The memory of the report is ours: a block our code allocated (the
        frame that called the allocator is in a module of ours; a block a
        library made for us is the library's), a global of one of our
        modules, or a thread's stack."""
        where = report.location()
        if where is None:
            return False
        header = where.header.lower()
        if header.startswith("location is stack of"):
            return True
        if header.startswith("location is global"):
            m = re.search(r"\(([^()\s]*?)(?:\+0x[0-9a-f]+)?\)\s*$", where.header)
            return bool(m) and self.ours(Frame("", "", os.path.basename(m.group(1))))
        maker = self.maker_frame(where)
        return maker is not None and self.ours(maker)

    def maker_frame(self, section):
        """The frame that had a block made: the first one past the
        sanitizer's runtime and past the allocation functions of Qt's
        containers and of the C++ library, so that a container of ours
        (its header code in our module) makes a block of ours, and one a
        library function made is the library's."""
        for frame in section.frames:
            if frame.module.startswith(RUNTIME_MODULES) or allocation_function(frame):
                continue
            return frame
        return None

    def side(self, section):
        """ours, library or lost."""
        if section is None or section.lost or not section.frames:
            return "lost"
        return "ours" if any(self.ours(f) for f in section.frames) else "library"

    def access_frame(self, section):
        """The first frame outside the sanitizer's runtime."""
        for frame in section.frames:
            if not frame.module.startswith(RUNTIME_MODULES):
                return frame
        return None

    def frees(self, section):
        """The side frees the memory: the allocator's free or operator
        delete on top of its stack, or a library's destructor making the
        access, whatever kind of report the sanitizer gives it."""
        if section is None or section.lost or not section.frames:
            return False
        if any(FREE_FUNCTIONS.match(f.function) for f in section.frames
               if f.module.startswith(RUNTIME_MODULES)):
            return True
        access = self.access_frame(section)
        return access is not None and not self.ours(access) and destructor(access)

    def made_by_ours(self, section):
        """The side's access was made in a module of ours: our own lines or
        a library header's code compiled into ours, on whatever memory."""
        if section is None or section.lost or not section.frames:
            return False
        access = self.access_frame(section)
        return access is not None and self.ours(access)

    def direct(self, section, report):
        """Our code made the access: our own lines, or a library header's
        code compiled into our module on our data."""
        frame = self.access_frame(section)
        if frame is None or not self.ours(frame):
            return False
        return self.our_source(frame) or self.our_data(report)


# The allocation functions a block's maker is looked for past: Qt's array
# allocation (behind every QList, QString and QByteArray), the C++
# library's allocators and operator new, by their names without template
# arguments.
ALLOCATION_FUNCTIONS = (
    "QArrayData::allocate",
    "QArrayData::reallocateUnaligned",
    "QTypedArrayData<...>::allocate",
    "QTypedArrayData<...>::reallocateUnaligned",
    "operator new",
    "operator new[]",
    "malloc",
    "calloc",
    "realloc",
)
ALLOCATOR_CLASSES = ("std::allocator<...>::", "std::__new_allocator<...>::", "__gnu_cxx::new_allocator<...>::",
                     "std::allocator_traits<...>::")
# What frees memory: the allocator's own functions on top of a stack.
FREE_FUNCTIONS = re.compile(r"^(free|cfree|operator delete(\[\])?)\b")


def allocation_function(frame):
    name = short(frame.function)
    return name in ALLOCATION_FUNCTIONS or name.startswith(ALLOCATOR_CLASSES)


def destructor(frame):
    """A destructor, by the last part of its name."""
    return short(frame.function).rsplit("::", 1)[-1].startswith("~")


def judged_stacks(report):
    """The stacks a report other than a race is judged by."""
    stacks = []
    leak = report.kind.startswith("thread leak")
    for s in report.sections:
        header = s.header.lower()
        if header.startswith("location is") or re.match(r"mutex \S+ \(.*\) created at", header):
            continue
        if header.startswith("thread ") and " created by " in header and not leak:
            continue
        if s.frames or s.lost:
            stacks.append(s)
    return stacks


def classify(judge, report):
    """(class, the sections judged)."""
    accesses = [s for s in report.sections if s.is_access()][:2]
    if report.kind.startswith("heap-use-after-free") and any(judge.side(s) == "ours" for s in accesses):
        return "freed", accesses
    if len(accesses) == 2:
        for s, other in ((accesses[0], accesses[1]), (accesses[1], accesses[0])):
            if judge.frees(s) and judge.made_by_ours(other):
                return "freed", accesses
    if accesses:
        sides = accesses + [None] * (2 - len(accesses))
        kinds = [judge.side(s) for s in sides]
        if kinds == ["ours", "ours"]:
            return "ours", sides
        if "lost" in kinds:
            other = kinds[1] if kinds[0] == "lost" else kinds[0]
            return ("lost side" if other == "library" else "unknown"), sides
        if "ours" in kinds:
            mine = sides[kinds.index("ours")]
            return ("one side direct" if judge.direct(mine, report) else "one side"), sides
        return "libraries", sides
    stacks = judged_stacks(report)
    kinds = [judge.side(s) for s in stacks]
    if "ours" in kinds:
        return "ours", stacks
    if "lost" in kinds or not stacks:
        return "unknown", stacks
    return "libraries", stacks


class Entry:
    def __init__(self, library, ours, why, line, path=""):
        self.library = library
        self.ours = ours
        self.why = why
        self.line = line
        self.path = path
        self.count = 0


# A function's name as an entry gives it: exact, without parameters, any
# template arguments as "<...>"; no pattern and no unnamed function.
def exact_name(name):
    return (bool(name) and name == name.strip() and not name.startswith("<")
            and not re.search(r"[*?\[\]|]", name) and short(name) == name)


def read_reviewed(path):
    entries = []
    if not path:
        return entries
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = [p.strip() for p in line.split(" | ")]
            if len(fields) != 3 or not all(fields):
                raise SystemExit("%s:%d: want 'library function | our function | why'" % (path, number))
            for name in fields[:2]:
                if not exact_name(name):
                    raise SystemExit("%s:%d: '%s' is not one function's name (no patterns, no parameters, "
                                     "template arguments as <...>)" % (path, number, name))
            entries.append(Entry(fields[0], fields[1], fields[2], number, os.path.basename(path)))
    return entries


def named(frame, name):
    """The frame is the function of that name (template arguments and
    parameters left out)."""
    return short(frame.function) == name


def reviewed_entry(judge, entries, report, sections):
    """The first entry taking the report by both its sides: the access of
    one side lies in the entry's library function, compiled into a library
    (not a header's or moc's code in our modules), and the other side has
    the entry's function of ours, a frame whose line is in our sources."""
    known = [s for s in sections if s is not None and not s.lost and s.frames]
    if len(known) < 2 or any(judge.direct(s, report) for s in known):
        return None
    for entry in entries:
        for s in known:
            access = judge.access_frame(s)
            if access is None or judge.ours(access) or not named(access, entry.library):
                continue
            others = [f for o in known if o is not s for f in o.frames]
            if any(judge.our_source(f) and named(f, entry.ours) for f in others):
                return entry
    return None


FAILING = ("freed", "ours", "unknown", "one side direct")
ORDER = ("freed", "ours", "unknown", "one side direct", "reviewed", "one side", "lost side", "libraries")
NAMES = {
    "freed": "ours using freed memory",
    "ours": "ours on both sides",
    "unknown": "unknown (a lost stack)",
    "one side direct": "ours against a library, our access",
    "reviewed": "ours on both sides, reviewed",
    "one side": "ours against a library, the library's access",
    "lost side": "a lost stack against a library",
    "libraries": "within the libraries",
}


def signature(judge, report, sections):
    parts = []
    for s in sections:
        if s is None or s.lost or not s.frames:
            parts.append("?")
            continue
        access = judge.access_frame(s)
        mine = next((f for f in s.frames if judge.ours(f)), None)
        text = str(access) if access else "?"
        if mine is not None and mine is not access:
            text += " <- " + str(mine)
        parts.append(text)
    return (report.kind,) + tuple(parts)


def our_modules(build):
    """The executables and shared libraries built in the build folder."""
    names = set()
    for folder, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d not in ("CMakeFiles", "tsan-reports", "Testing") and not d.startswith(".")]
        for name in files:
            path = os.path.join(folder, name)
            if ".so" in name or (os.access(path, os.X_OK) and "." not in name):
                try:
                    with open(path, "rb") as f:
                        if f.read(4) == b"\x7fELF":
                            names.add(name)
                except OSError:
                    pass
    return names


def judge_folders(folders, judge, entries, out=sys.stdout):
    classes = collections.Counter()
    groups = collections.OrderedDict()
    lost = 0
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), errors="replace") as f:
                text = f.read()
            for report in parse(text, name):
                where, sections = classify(judge, report)
                lost += sum(1 for s in sections if judge.side(s) == "lost")
                if where in ("ours", "one side direct"):
                    entry = reviewed_entry(judge, entries, report, sections)
                    if entry is not None:
                        where = "reviewed"
                        entry.count += 1
                classes[where] += 1
                if where == "libraries":
                    continue
                key = (where,) + signature(judge, report, sections)
                group = groups.setdefault(key, [0, report])
                group[0] += 1
    for where in ORDER:
        keys = [k for k in groups if k[0] == where]
        keys.sort(key=lambda k: -groups[k][0])
        for key in keys:
            count, example = groups[key]
            print("%5d  %-16s %s: %s" % (count, where, key[1], " / ".join(key[2:])), file=out)
            if where in FAILING:
                print("       in %s:" % example.source, file=out)
                print("\n".join("       " + line for line in example.text.split("\n")[:60]), file=out)
    if entries:
        print("test-threads: reports by reviewed entry (a report goes to the first that matches):", file=out)
    for entry in entries:
        print("%7d  %sline %d: %s | %s" % (entry.count, entry.path + " " if entry.path else "", entry.line,
                                             entry.library, entry.ours), file=out)
    print("test-threads: reports by class:", file=out)
    for where in ORDER:
        print("%7d  %s%s" % (classes[where], NAMES[where], "  (fails the run)" if where in FAILING else ""),
              file=out)
    print("test-threads: %d lost stacks" % lost, file=out)
    failing = sum(classes[w] for w in FAILING)
    return classes, lost, failing


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folders", nargs="+")
    parser.add_argument("--reviewed", action="append", default=[],
                        help="a reviewed list (given again for more lists)")
    parser.add_argument("--build", help="the build folder: its executables and libraries are ours")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the source tree: frames in its files are ours")
    args = parser.parse_args(argv)
    modules = our_modules(args.build) if args.build else None
    judge = Judge(args.root, modules)
    entries = [e for path in args.reviewed for e in read_reviewed(path)]
    _, _, failing = judge_folders(args.folders, judge, entries)
    if failing:
        print("test-threads: %d reports fail the run" % failing)
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
