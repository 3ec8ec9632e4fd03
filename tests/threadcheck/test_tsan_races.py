#!/usr/bin/env python3
"""The thread check's judging of reports written as the sanitizer writes them:
every frame counts, access kinds in any case, lost stacks, the reviewed list.

Run by tools/test-threads.sh before the planted races.
"""
import importlib.util
import io
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "tools", "tsan-races.py")
spec = importlib.util.spec_from_file_location("tsan_races", SCRIPT)
races = importlib.util.module_from_spec(spec)
spec.loader.exec_module(races)

ROOT = "/src/kw"
MODULES = {"tst_fake", "libkw_fake.so"}

# Stacks as the sanitizer prints them (#0 first).
QT_FREE_FROM_EVENT_LOOP = """\
    #0 free ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:711 (libtsan.so.2+0x47a6c)
    #1 QCoreApplicationPrivate::sendPostedEvents(QObject*, int, QThreadData*) <null> (libQt6Core.so.6+0x1a0b3c)
    #2 <null> <null> (libQt6Core.so.6+0x2c1f0e)"""
OURS_THROUGH_QT = """\
    #0 realloc ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:680 (libtsan.so.2+0x4302f)
    #1 QArrayData::reallocateUnaligned(QArrayData*, void*, long long, long long, QArrayData::AllocationOption) <null> (libQt6Core.so.6+0x1f7367)
    #2 Worker::Note(QString const&) /src/kw/CoreGui/Worker.cpp:40 (libkw_fake.so+0x4c3c)
    #3 std::thread::_State_impl<Job>::_M_run() /usr/include/c++/12/bits/std_thread.h:210 (libkw_fake.so+0x7fa8)
    #4 <null> <null> (libstdc++.so.6+0xd44a2)"""
OURS_DIRECT = """\
    #0 Worker::Count() /src/kw/CoreGui/Worker.cpp:12 (libkw_fake.so+0x1287)
    #1 std::thread::_State_impl<Job>::_M_run() /usr/include/c++/12/bits/std_thread.h:210 (libkw_fake.so+0x7fa8)"""
# Inline library code compiled into a test: ours by its module.
OURS_BY_MODULE = """\
    #0 QString::append(QString const&) /usr/include/x86_64-linux-gnu/qt6/QtCore/qstring.h:600 (tst_fake+0x91a3)
    #1 <null> <null> (libQt6Core.so.6+0x2c1f0e)"""
OURS_POSTING = """\
    #0 malloc ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:655 (libtsan.so.2+0x3fd6e)
    #1 QMetaCallEvent::QMetaCallEvent(unsigned short, unsigned short, void (*)(QObject*, QMetaObject::Call, int, void**), QObject const*, int, int) <null> (libQt6Core.so.6+0x1e3a51)
    #2 Sender::Post() /src/kw/CoreGui/Sender.cpp:30 (libkw_fake.so+0x2b10)
    #3 tst_Fake::posts() /src/kw/tests/tst_fake.cpp:50 (tst_fake+0x3c41)"""
OURS_DELIVERING = """\
    #0 free ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:711 (libtsan.so.2+0x47a6c)
    #1 QCoreApplicationPrivate::sendPostedEvents(QObject*, int, QThreadData*) <null> (libQt6Core.so.6+0x1a0b3c)
    #2 tst_Fake::posts() /src/kw/tests/tst_fake.cpp:52 (tst_fake+0x3c99)"""
OTHER_DELIVERING = """\
    #0 free ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:711 (libtsan.so.2+0x47a6c)
    #1 QCoreApplicationPrivate::sendPostedEvents(QObject*, int, QThreadData*) <null> (libQt6Core.so.6+0x1a0b3c)
    #2 Worker::Drain() /src/kw/CoreGui/Worker.cpp:90 (libkw_fake.so+0x3d10)"""
# A library's own thread (a pooled picture job) copying pixels.
def unnamed_copy(module):
    return """\
    #0 memcpy ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:827 (libtsan.so.2+0x5dda6)
    #1 <null> <null> (%s+0x51b810)""" % module


# Qt's own thread copying its own bytes.
QT_COPY_ON_ITS_THREAD = unnamed_copy("libQt6Core.so.6")
# A named function of Qt's copying pixels on its own thread.
QT_NAMED_COPY = """\
    #0 memcpy ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:827 (libtsan.so.2+0x5dda6)
    #1 QImage::copy(QRect const&) const <null> (libQt6Gui.so.6+0x1b3f10)
    #2 <null> <null> (libQt6Core.so.6+0x2c1f0e)"""
# Qt's destructor of a part it holds, clearing it on its own thread.
QT_DESTRUCTOR = """\
    #0 memset ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:799 (libtsan.so.2+0x5e1a0)
    #1 QHttpPart::~QHttpPart() <null> (libQt6Network.so.6+0x8d1c0)
    #2 <null> <null> (libQt6Core.so.6+0x2c1f0e)"""
# A reference count of ours dropped by Qt's inline code in our test.
OURS_INLINE_DEREF = """\
    #0 std::__atomic_base<int>::fetch_sub(int, std::memory_order) /usr/include/c++/12/bits/atomic_base.h:646 (tst_fake+0x7a10)
    #1 tst_Fake::posts() /src/kw/tests/tst_fake.cpp:80 (tst_fake+0x3e90)"""
# Qt's pool making a task of its own for a call of ours, and freeing it on
# its own thread.
QT_POOL_MAKES_TASK = """\
    #0 malloc ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:655 (libtsan.so.2+0x3fd6e)
    #1 QRunnable::create(std::function<void ()>) <null> (libQt6Core.so.6+0x1c2a10)
    #2 <null> <null> (libQt6Gui.so.6+0x2a1f00)
    #3 Worker::Count() /src/kw/CoreGui/Worker.cpp:14 (libkw_fake.so+0x1299)"""
# Our list of shared pointers: an element replaced and copied by the C++
# library's header code in our module.
OURS_REPLACING_ELEMENT = """\
    #0 std::__shared_ptr<int, (__gnu_cxx::_Lock_policy)2>::operator=(std::__shared_ptr<int, (__gnu_cxx::_Lock_policy)2>&&) /usr/include/c++/12/bits/shared_ptr_base.h:1589 (libkw_fake.so+0x6b20)
    #1 Worker::Replace() /src/kw/CoreGui/Worker.cpp:101 (libkw_fake.so+0x6c00)"""
OURS_COPYING_ELEMENT = """\
    #0 std::__shared_ptr<int, (__gnu_cxx::_Lock_policy)2>::__shared_ptr(std::__shared_ptr<int, (__gnu_cxx::_Lock_policy)2> const&) /usr/include/c++/12/bits/shared_ptr_base.h:1522 (libkw_fake.so+0x6a40)
    #1 Worker::Copy() /src/kw/CoreGui/Worker.cpp:95 (libkw_fake.so+0x6a90)"""

LOST = "    [failed to restore the stack]"
# Our own read of a block, and a Qt accessor compiled into our test reading
# a freed event (the sanitizer names both ours by module).
OURS_READING_TEXT = """\
    #0 tst_Fake::posts() /src/kw/tests/tst_fake.cpp:61 (tst_fake+0x3d20)
    #1 <null> <null> (libQt6Core.so.6+0x2c1f0e)"""
OURS_INLINE_EVENT_TYPE = """\
    #0 QEvent::type() const /usr/include/x86_64-linux-gnu/qt6/QtCore/qcoreevent.h:299 (tst_fake+0x8a10)
    #1 tst_Fake::posts() /src/kw/tests/tst_fake.cpp:70 (tst_fake+0x3e01)"""
# What Qt's moc wrote for one of our classes, reading a queued call's
# argument.
OURS_BY_MOC = """\
    #0 Worker::qt_static_metacall(QObject*, QMetaObject::Call, int, void**) CoreGui/kw_fake_autogen/EWIEGA46WW/moc_Worker.cpp:88 (libkw_fake.so+0x5a10)
    #1 QObject::event(QEvent*) <null> (libQt6Core.so.6+0x15f9b7)"""
QT_FREES_ON_ITS_THREAD = """\
    #0 operator delete(void*, unsigned long) ../../../../src/libsanitizer/tsan/tsan_new_delete.cpp:150 (libtsan.so.2+0x8c8ef)
    #1 QCoreApplicationPrivate::sendPostedEvents(QObject*, int, QThreadData*) <null> (libQt6Core.so.6+0x1a0b3c)
    #2 <null> <null> (libQt6Core.so.6+0x2c1f0e)
    #3 <null> <null> (libc.so.6+0x89133)"""

# Where the memory lies: a block our code made, one Qt made on its own, a
# global of one of our modules.
BLOCK_OF_OURS = """\
  Location is heap block of size 16 at 0x7b0400000010 allocated by main thread:
%s""" % OURS_DIRECT
BLOCK_OF_QT = """\
  Location is heap block of size 16 at 0x7b0400000010 allocated by thread T1:
    #0 malloc ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:655 (libtsan.so.2+0x3fd6e)
    #1 <null> <null> (libQt6Core.so.6+0x2c1f0e)"""
# A list's array made through Qt's array allocation by the list's header
# code in our module (a container of ours), and one a function of Qt's made.
LIST_OF_OURS = """\
  Location is heap block of size 80 at 0x7b0400000010 allocated by main thread:
    #0 malloc ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:655 (libtsan.so.2+0x3fd6e)
    #1 QArrayData::allocate(QArrayData**, long long, long long, long long, QArrayData::AllocationOption) <null> (libQt6Core.so.6+0x1f6e20)
    #2 QTypedArrayData<std::shared_ptr<int> >::allocate(long long, QArrayData::AllocationOption) /usr/include/x86_64-linux-gnu/qt6/QtCore/qarraydata.h:128 (libkw_fake.so+0x6d10)
    #3 QArrayDataPointer<std::shared_ptr<int> >::allocateGrow(QArrayDataPointer<std::shared_ptr<int> > const&, long long, QArrayData::GrowthPosition) /usr/include/x86_64-linux-gnu/qt6/QtCore/qarraydatapointer.h:341 (libkw_fake.so+0x6d80)
    #4 Worker::Fill() /src/kw/CoreGui/Worker.cpp:88 (libkw_fake.so+0x6e00)"""
LIST_QT_MADE = """\
  Location is heap block of size 80 at 0x7b0400000010 allocated by main thread:
    #0 malloc ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:655 (libtsan.so.2+0x3fd6e)
    #1 QArrayData::allocate(QArrayData**, long long, long long, long long, QArrayData::AllocationOption) <null> (libQt6Core.so.6+0x1f6e20)
    #2 QString::number(int, int) <null> (libQt6Core.so.6+0x2a0b10)
    #3 Worker::Fill() /src/kw/CoreGui/Worker.cpp:88 (libkw_fake.so+0x6e00)"""
GLOBAL_OF_OURS = "  Location is global 'g_counter' of size 8 at 0x7b0400000010 (libkw_fake.so+0x1b3f0)"
BLOCK_QT_MADE_FOR_US = """\
  Location is heap block of size 96 at 0x7b0400000010 allocated by main thread:
%s""" % OURS_POSTING


def race(first_header, first, second_header, second, location=BLOCK_OF_OURS, kind="data race"):
    return """==================
WARNING: ThreadSanitizer: %s (pid=4242)
  %s of size 8 at 0x7b0400000010 by thread T1:
%s

  %s of size 8 at 0x7b0400000010 by main thread:
%s

%s

  Thread T1 (tid=4243, running) created by main thread at:
    #0 pthread_create ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:1001 (libtsan.so.2+0x5e686)
    #1 tst_Fake::posts() /src/kw/tests/tst_fake.cpp:45 (tst_fake+0x3c00)

SUMMARY: ThreadSanitizer: %s (libQt6Core.so.6+0x1a0b3c)
==================
""" % (kind, first_header, first, second_header, second, location, kind)


THREAD_LEAK = """==================
WARNING: ThreadSanitizer: thread leak (pid=4242)
  Thread T3 (tid=4250, finished) created by main thread at:
    #0 pthread_create ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:1001 (libtsan.so.2+0x5e686)
    #1 std::thread::_M_start_thread(std::unique_ptr<std::thread::_State, std::default_delete<std::thread::_State> >, void (*)()) <null> (libstdc++.so.6+0xd4578)
    #2 Worker::Start() /src/kw/CoreGui/Worker.cpp:70 (libkw_fake.so+0x51ff)

SUMMARY: ThreadSanitizer: thread leak (libkw_fake.so+0x51ff) in Worker::Start()
==================
"""

REVIEWED = [races.Entry("QCoreApplicationPrivate::sendPostedEvents", "tst_Fake::posts", "the event Qt made", 1),
            races.Entry("QImage::copy", "Worker::Count", "pixels Qt copies on its own thread", 2),
            races.Entry("std::__shared_ptr<...>::operator=", "Worker::Copy", "header code is never a library's", 3)]
UAF = "heap-use-after-free"


class Classes(unittest.TestCase):
    # (what, report, class, lost stacks)
    rows = [
        ("Qt on top, ours below, on both sides", race("Write", OURS_THROUGH_QT, "Previous write", OURS_THROUGH_QT),
         "ours", 0),
        ("ours by module alone", race("Write", OURS_BY_MODULE, "Previous read", OURS_DIRECT), "ours", 0),
        ("capitalised atomic kinds are sides", race("Atomic write", OURS_DIRECT, "Previous atomic read",
                                                     QT_COPY_ON_ITS_THREAD), "one side direct", 0),
        ("a lost side against ours", race("Write", OURS_DIRECT, "Previous write", LOST), "unknown", 1),
        ("a lost side against a lost side", race("Write", LOST, "Previous write", LOST), "unknown", 2),
        ("a lost side against a library", race("Write", QT_FREE_FROM_EVENT_LOOP, "Previous write", LOST),
         "lost side", 1),
        ("our own access against a library", race("Read", OURS_DIRECT, "Previous write", QT_COPY_ON_ITS_THREAD),
         "one side direct", 0),
        ("a library's access for us against a library", race("Write", OURS_THROUGH_QT, "Previous write",
                                                              QT_FREE_FROM_EVENT_LOOP), "one side", 0),
        ("inline library code in our module on a block Qt made, against a library",
         race("Write", OURS_BY_MODULE, "Previous write", QT_COPY_ON_ITS_THREAD, BLOCK_OF_QT), "one side", 0),
        ("inline library code in our module on a block of ours, against a library",
         race("Write", OURS_BY_MODULE, "Previous write", QT_COPY_ON_ITS_THREAD), "one side direct", 0),
        ("inline library code in our module on a block Qt made for a call of ours, against a library",
         race("Write", OURS_BY_MODULE, "Previous write", QT_COPY_ON_ITS_THREAD, BLOCK_QT_MADE_FOR_US),
         "one side", 0),
        ("moc's code in our module on a block Qt made, against a library",
         race("Read", OURS_BY_MOC, "Previous write", QT_COPY_ON_ITS_THREAD, BLOCK_OF_QT), "one side", 0),
        ("inline library code in our module on a global of ours, against a library",
         race("Write", OURS_BY_MODULE, "Previous write", QT_COPY_ON_ITS_THREAD, GLOBAL_OF_OURS),
         "one side direct", 0),
        ("our own access is never taken by an entry",
         race("Write", OURS_DIRECT, "Previous read", QT_NAMED_COPY), "one side direct", 0),
        ("a library's access of a block Qt made, against its entry's function of ours",
         race("Write", OURS_THROUGH_QT.replace("Worker::Note(QString const&)", "Worker::Count()"), "Previous read",
              QT_NAMED_COPY.replace("    #2 <null> <null> (libQt6Core.so.6+0x2c1f0e)", OURS_DIRECT.split("\n")[1]),
              BLOCK_OF_QT), "reviewed", 0),
        ("wholly in libraries", race("Write", QT_FREE_FROM_EVENT_LOOP, "Previous write", QT_FREE_FROM_EVENT_LOOP),
         "libraries", 0),
        ("a hand-over on the reviewed list", race("Write", OURS_DELIVERING, "Previous write", OURS_POSTING),
         "reviewed", 0),
        ("a reviewed library function reached from another frame of ours",
         race("Write", OTHER_DELIVERING, "Previous write", OURS_THROUGH_QT), "ours", 0),
        ("an entry's library function and our frame on one side alone",
         race("Write", OURS_DELIVERING, "Previous write", OURS_THROUGH_QT), "ours", 0),
        ("an entry's two sides, but our own access against the free on the other",
         race("Write", OURS_DELIVERING, "Previous read", OURS_READING_TEXT), "freed", 0),
        ("a freed event read by Qt's accessor in our module, freed by Qt alone",
         race("Read", OURS_INLINE_EVENT_TYPE, "Previous write", QT_FREES_ON_ITS_THREAD, BLOCK_OF_QT, UAF),
         "freed", 0),
        ("a use after free no entry takes",
         race("Read", OURS_INLINE_EVENT_TYPE, "Previous write", QT_FREES_ON_ITS_THREAD.replace(
             "    #3 <null> <null> (libc.so.6+0x89133)", OURS_POSTING.split("\n", 3)[3]), BLOCK_OF_QT, UAF),
         "freed", 0),
        ("a use after free wholly in libraries",
         race("Read", QT_FREE_FROM_EVENT_LOOP, "Previous write", QT_FREES_ON_ITS_THREAD, BLOCK_OF_QT, UAF),
         "libraries", 0),
        ("Qt's free reported as a data race against our read through Qt's accessor, on a block Qt made",
         race("Write", QT_FREES_ON_ITS_THREAD, "Previous read", OURS_INLINE_EVENT_TYPE, BLOCK_OF_QT), "freed", 0),
        ("Qt's destructor against our reference count, on a block Qt made",
         race("Write", QT_DESTRUCTOR, "Previous atomic write", OURS_INLINE_DEREF, BLOCK_OF_QT), "freed", 0),
        ("Qt freeing on its thread a task it made for a call of ours",
         race("Write", QT_FREE_FROM_EVENT_LOOP, "Previous write", QT_POOL_MAKES_TASK, BLOCK_OF_QT), "one side", 0),
        ("our own list of shared pointers, its array made through Qt's allocation, an entry naming both sides",
         race("Write", OURS_REPLACING_ELEMENT, "Previous read", OURS_COPYING_ELEMENT, LIST_OF_OURS), "ours", 0),
        ("header code in our module is never an entry's library side, on a block Qt made",
         race("Write", OURS_REPLACING_ELEMENT, "Previous read", OURS_COPYING_ELEMENT, LIST_QT_MADE), "ours", 0),
        ("a thread of ours never joined", THREAD_LEAK, "ours", 0),
    ]

    def judge(self, text):
        folder = tempfile.mkdtemp()
        with open(os.path.join(folder, "report.4242"), "w") as f:
            f.write(text)
        out = io.StringIO()
        entries = [races.Entry(e.library, e.ours, e.why, e.line) for e in REVIEWED]
        classes, lost, failing = races.judge_folders([folder], races.Judge(ROOT, MODULES), entries, out)
        return classes, lost, failing, out.getvalue()

    def test_classes(self):
        for what, text, expected, lost_expected in self.rows:
            with self.subTest(what):
                classes, lost, failing, out = self.judge(text)
                self.assertEqual(sum(classes.values()), 1, out)
                self.assertEqual(classes[expected], 1, out)
                self.assertEqual(lost, lost_expected, out)
                self.assertEqual(bool(failing), expected in ("freed", "ours", "unknown", "one side direct"), out)
                if expected != "libraries":
                    # Listed with its count and class.
                    self.assertRegex(out, r"(?m)^ +1  %s " % expected)

    def test_a_block_is_made_by_the_first_frame_past_the_allocation_functions(self):
        judge = races.Judge(ROOT, MODULES)
        for location, ours in ((LIST_OF_OURS, True), (LIST_QT_MADE, False), (BLOCK_OF_QT, False),
                               (BLOCK_OF_OURS, True)):
            with self.subTest(location.split("\n")[-1]):
                report = next(races.parse(race("Write", OURS_DIRECT, "Previous read", OURS_DIRECT, location)))
                self.assertEqual(judge.our_data(report), ours)

    def test_reports_of_a_folder_are_counted_and_the_failing_ones_shown(self):
        text = (race("Write", OURS_THROUGH_QT, "Previous write", OURS_THROUGH_QT) * 2 +
                race("Write", OURS_DIRECT, "Previous write", LOST) +
                race("Write", QT_FREE_FROM_EVENT_LOOP, "Previous write", QT_FREE_FROM_EVENT_LOOP) * 3)
        classes, lost, failing, out = self.judge(text)
        self.assertEqual((classes["ours"], classes["unknown"], classes["libraries"], lost, failing),
                         (2, 1, 3, 1, 3))
        self.assertIn("Worker::Note(QString const&) /src/kw/CoreGui/Worker.cpp:40", out)
        self.assertIn("test-threads: 1 lost stacks", out)


class ReviewedList(unittest.TestCase):
    def read(self, text):
        folder = tempfile.mkdtemp()
        path = os.path.join(folder, "reviewed.txt")
        with open(path, "w") as f:
            f.write(text)
        return races.read_reviewed(path)

    def test_exact_names_are_read(self):
        entries = self.read("# a comment\n\nQCoreApplicationPrivate::sendPostedEvents | tst_Fake::posts | why\n"
                            "QtPrivate::FunctorCall<...>::call | Worker::Count | why\n")
        self.assertEqual([(e.library, e.ours, e.line) for e in entries],
                         [("QCoreApplicationPrivate::sendPostedEvents", "tst_Fake::posts", 3),
                          ("QtPrivate::FunctorCall<...>::call", "Worker::Count", 4)])

    # Patterns, unnamed functions, parameters and missing fields.
    refused_rows = [
        "std::__shared_* | Worker::Count | why",
        "QImage::copy | *VisionWorker::* | why",
        "<null> (libQt6Core.so.6) | Worker::Count | why",
        "QImage::copy(QRect const&) | Worker::Count | why",
        "QtPrivate::FunctorCall<void (Worker::*)()>::call | Worker::Count | why",
        "QImage::copy | Worker::Count",
    ]

    def test_anything_but_two_exact_names_and_a_reason_is_refused(self):
        for line in self.refused_rows:
            with self.subTest(line):
                with self.assertRaises(SystemExit):
                    self.read(line + "\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
