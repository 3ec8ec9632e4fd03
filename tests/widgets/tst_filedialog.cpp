/*
 * Checks RunFileDialog against a shell script that plays the external dialog program and a fake
 * that plays Qt's dialog. Run() picks the script's behaviour through KWFD_MODE, the script saves
 * the request it was handed, and RequestLines() reads that copy back. When the script gives no
 * usable answer, the call is expected to land in the fake, whose list of requests then shows it.
 * The environment and the script are set up once for the whole class, while preferences, fake and
 * saved request start fresh for every test, so counts in m_qt.requests begin at zero. The last
 * tests cover the name repair on saving and the filter text helpers.
 */
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/FileDialog.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace
{
// The dialog program: a shell script that keeps a copy of the request and
// where it found it, then answers as the variable KWFD_MODE says.
const char kProgram[] = R"SH(#!/bin/sh
req="$1"
cp "$req" "$KWFD_CAPTURE"
echo "$req" > "$KWFD_CAPTURE.path"
stat -c '%a %F' "$req" > "$KWFD_CAPTURE.file"
stat -c '%a' "$(dirname "$req")" > "$KWFD_CAPTURE.folder"
case "$KWFD_MODE" in
answer)
    printf 'C:\\work\\a.svg\n\n  D:\\b c\\d.dxf  \n' > "$req"
    exit 2 ;;
untouched)
    exit 0 ;;
cancel)
    exit 255 ;;
slow)
    sleep 0.4
    printf '/tmp/slow.svg\n' > "$req"
    exit 0 ;;
crash)
    kill -SEGV $$ ;;
esac
exit 1
)SH";

// Stands in for Qt's dialog: records what it was asked and answers as told.
struct FakeQtDialog
{
    QList<FileDialogRequest> requests;
    bool accept = true;
    QStringList files;
    int filter = 0;

    // The runner captures this, so the fake must stay at its address for as long as the runner is
    // installed. The member m_qt does: init() assigns a new value into it and does not move it.
    void Install()
    {
        SetQtFileDialogRunner(
            [this](const FileDialogRequest& request, QStringList& out, int& selected)
            {
                // Recorded before the accept test, so a refused dialog still counts as asked.
                requests.append(request);
                if (!accept)
                    return false;
                // Reached only on acceptance; a refusal leaves both output arguments as the caller
                // set them.
                out = files;
                selected = filter;
                return true;
            });
    }
};

// A file that cannot be opened reads as an empty string, the same as an empty file, so tests that
// care about existence ask QFile::exists instead.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestFileDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_program;
    QString m_capture;
    std::unique_ptr<AppPrefs> m_prefs;
    FakeQtDialog m_qt;

    // Starts RunFileDialog with a fixed caption and folder, so tests state just what differs. The
    // filter goes in as the preselected index and comes back as the chosen one.
    QStringList Run(const QString& mode, int& filter, int dialogMode = FileDialog_Open,
                    const QStringList& filters = {QStringLiteral("Image files (*.png *.jpg)")},
                    const QString& name = QString(), const QString& suffix = QString())
    {
        // The child process inherits this variable, so it has to be set before the call starts the
        // script.
        qputenv("KWFD_MODE", mode.toUtf8());
        return RunFileDialog(nullptr, QStringLiteral("Open"), filters, filter, QStringLiteral("/home/u/docs"),
                             dialogMode, name, suffix, m_program);
    }
    // Splits the script's copy of the request into lines. Text ending in a newline splits into one
    // extra empty item, so "KWDLG\nH:0\n" gives three items and the last is dropped. With no copy
    // on disk the result is an empty list.
    QStringList RequestLines() const
    {
        QStringList lines = ReadText(m_capture).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The shared temporary folder of these tests, where a stranger may
        // put files.
        QVERIFY(QDir().mkpath(m_dir.filePath("tmp")));
        // On Unix QDir::tempPath() reads TMPDIR, so from here on temporary files land inside m_dir
        // and vanish with it. exchangeFileIsPrivate() relies on this when it compares paths.
        qputenv("TMPDIR", m_dir.filePath("tmp").toUtf8());
        m_program = m_dir.filePath("KWFileDialog.exe");
        QFile script(m_program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(kProgram);
        // The script must be closed before it is run: this writes out buffered text, and Linux
        // refuses to execute a file that is still open for writing.
        script.close();
        QVERIFY(
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        m_capture = m_dir.filePath("request.txt");
        qputenv("KWFD_CAPTURE", m_capture.toUtf8());
    }
    void init()
    {
        // Without this a copy left by an earlier test could pass for proof that the program ran in
        // this one.
        QFile::remove(m_capture);
        m_prefs = std::make_unique<AppPrefs>();
        // Off by default, so the tests of the external program need it switched on; those of the
        // Qt path switch it off again.
        m_prefs->UseExternalFileDialog = true;
        SetAppPrefs(m_prefs.get());
        // Drops the requests and answers of the previous test. Install() has to follow, because
        // cleanup() took the runner away.
        m_qt = FakeQtDialog();
        m_qt.Install();
    }
    void cleanup()
    {
        SetQtFileDialogRunner({});
        // The global pointer is cleared before the preferences are destroyed, so it never points
        // to a deleted object.
        SetAppPrefs(nullptr);
        m_prefs.reset();
    }

    // Pins the request text for a single-file open. The filter label becomes "label|patterns" with
    // semicolons between patterns, I: carries the index passed in, and the folder is written with
    // backslashes.
    void openRequestLines()
    {
        int filter = 0;
        Run(QStringLiteral("untouched"), filter);
        QCOMPARE(RequestLines(),
                 (QStringList{"KWDLG", "H:0", "M:O", "O:S", "T:Open",
                              "F:Image files (*.png *.jpg)|*.png;*.jpg", "I:0", "P:\\home\\u\\docs"}));
    }

    // Pins the save request: M:S, no O: line, the default suffix as E: and the proposed name as
    // N:. The second filter has no brackets, and its expected pattern is the whole text with
    // spaces turned into semicolons and the last character dropped.
    void saveRequestLines()
    {
        int filter = 1;
        const QStringList filters{QStringLiteral("SVG Files (*.svg)"), QStringLiteral("No brackets here")};
        // The untouched request sends the call on to the fake, which refuses here. The script
        // copied the request before that, so the lines can still be read.
        m_qt.accept = false;
        Run(QStringLiteral("untouched"), filter, FileDialog_Save, filters, QStringLiteral("my drawing"),
            QStringLiteral("svg"));
        QCOMPARE(RequestLines(), (QStringList{"KWDLG", "H:0", "M:S", "T:Open", "E:svg",
                                              "F:SVG Files (*.svg)|*.svg|No brackets here|No;brackets;her",
                                              "I:1", "P:\\home\\u\\docs", "N:my drawing"}));
        int many = 0;
        Run(QStringLiteral("untouched"), many, FileDialog_OpenMany);
        // Items 2 and 3 are the mode lines. Opening several files differs from opening one by O:M
        // in place of O:S.
        QCOMPARE(RequestLines().mid(2, 2), (QStringList{"M:O", "O:M"}));
    }

    // The script answers with a blank line and with spaces around the second path. Both must go,
    // and backslashes become slashes: "  D:\b c\d.dxf  " is expected as "D:/b c/d.dxf", its inner
    // space kept.
    void answerWithPathsAndFilter()
    {
        int filter = 0;
        const QStringList paths = Run(QStringLiteral("answer"), filter);
        QCOMPARE(paths, (QStringList{"C:/work/a.svg", "D:/b c/d.dxf"}));
        // The script's exit code 2 comes back as the filter index, although this call offers a
        // single filter.
        QCOMPARE(filter, 2);
        QVERIFY(m_qt.requests.isEmpty());
    }

    // Exit code 0 alone is no answer: the script left the request as it was, so the Qt dialog is
    // asked and its files are returned. Compare the slow mode, which also exits with 0 but writes
    // a path.
    void unansweredFallsBackToQt()
    {
        m_qt.files = QStringList{QStringLiteral("/picked/by/qt.png")};
        m_qt.filter = 0;
        int filter = 0;
        const QStringList paths = Run(QStringLiteral("untouched"), filter);
        QCOMPARE(m_qt.requests.size(), 1);
        QCOMPARE(m_qt.requests.at(0).caption, QStringLiteral("Open"));
        QCOMPARE(paths, m_qt.files);
    }

    // Exit code 255 is the low byte of -1. It means the user cancelled, which is a valid outcome,
    // so the result is empty, the filter keeps its value and no second dialog opens.
    void negativeExitIsCancel()
    {
        int filter = 0;
        QVERIFY(Run(QStringLiteral("cancel"), filter).isEmpty());
        QVERIFY(m_qt.requests.isEmpty());
        QCOMPARE(filter, 0);
    }

    // The script kills itself with SIGSEGV, so there is no exit code to interpret. The user must
    // still get a dialog, and the failure must be logged.
    void crashFallsBackToQt()
    {
        MessageCapture log(true);
        int filter = 0;
        m_qt.files = QStringList{QStringLiteral("/qt/file.svg")};
        QCOMPARE(Run(QStringLiteral("crash"), filter), m_qt.files);
        QCOMPARE(m_qt.requests.size(), 1);
        bool logged = false;
        // Other debug lines may be captured too, and only the start of the message is fixed, so
        // one matching line is enough.
        for (const QString& line : log.DebugTexts())
            logged = logged || line.startsWith(QStringLiteral("KWFileDlg process launch error"));
        QVERIFY(logged);
    }

    // Three reasons for not starting the program, checked in one test. The fake is not reset
    // between them, so its request count climbs from 1 to 2 to 3.
    void missingProgramOrSwitchedOff()
    {
        {
            MessageCapture log(true);
            int filter = 0;
            RunFileDialog(nullptr, QStringLiteral("Open"), {QStringLiteral("A (*.a)")}, filter, QString(), 0,
                          QString(), QString(), m_dir.filePath("absent.exe"));
            QCOMPARE(m_qt.requests.size(), 1);
            QVERIFY(log.DebugTexts().contains(QStringLiteral("KWFileDialog not found at ") +
                                              m_dir.filePath("absent.exe")));
        }
        // Off (the default): the program is never started.
        m_prefs->UseExternalFileDialog = false;
        int filter = 0;
        Run(QStringLiteral("answer"), filter);
        // Copying the request is the script's first action, so a missing copy shows that it was
        // never started, even in a mode that would have answered.
        QVERIFY(!QFile::exists(m_capture));
        QCOMPARE(m_qt.requests.size(), 2);
        QVERIFY(m_qt.requests.at(1).nativeDialog);
        // Bypassing the system dialogs wins over the program, and the Qt
        // dialog is not the platform's.
        m_prefs->UseExternalFileDialog = true;
        m_prefs->BypassSystemDialogs = true;
        Run(QStringLiteral("answer"), filter);
        QVERIFY(!QFile::exists(m_capture));
        QCOMPARE(m_qt.requests.size(), 3);
        QVERIFY(!m_qt.requests.at(2).nativeDialog);
    }

    // The script sleeps 0.4 seconds and the timer fires every 30 ms, so about 13 ticks fit in. If
    // the call blocked the event loop, none would come; asking for 3 leaves room for a slow
    // machine.
    void eventsRunWhileTheProgramRuns()
    {
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(30);
        int filter = 0;
        QCOMPARE(Run(QStringLiteral("slow"), filter), (QStringList{"/tmp/slow.svg"}));
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    }

    // Places a link at the process-id name directly in the temporary folder, then checks that the
    // call neither writes through it nor uses that path. The exchange file has the same name but
    // lies in a folder of its own, which is gone after the call.
    void exchangeFileIsPrivate()
    {
        // A stranger's link where a predictable name would lie.
        const QString victim = m_dir.filePath("victim.txt");
        QFile keep(victim);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("keep");
        keep.close();
        // The process id is written in hexadecimal, so id 4660 would give
        // KerfwerksFileDialog_1234.txt.
        const QString predictable =
            QDir::tempPath() + QStringLiteral("/KerfwerksFileDialog_%1.txt")
                                   .arg(qulonglong(QCoreApplication::applicationPid()), 0, 16);
        QVERIFY(QFile::link(victim, predictable));

        int filter = 0;
        QCOMPARE(Run(QStringLiteral("answer"), filter).size(), 2);
        QCOMPARE(ReadText(victim), QStringLiteral("keep"));
        // The script's echo ends the path with a newline, which has to go before the path is
        // compared.
        const QString used = ReadText(m_capture + ".path").trimmed();
        QCOMPARE(QFileInfo(used).fileName(), QFileInfo(predictable).fileName());
        QVERIFY(QFileInfo(used).absolutePath() != QFileInfo(predictable).absolutePath());
        QVERIFY(used.startsWith(QDir::tempPath() + QLatin1Char('/')));
        // The owner alone may read and write the file, and stat names it a plain file and not a
        // link. The folder below must likewise be closed to others with mode 700.
        QCOMPARE(ReadText(m_capture + ".file").trimmed(), QStringLiteral("600 regular file"));
        QCOMPARE(ReadText(m_capture + ".folder").trimmed(), QStringLiteral("700"));
        // The call's folder went with it.
        QVERIFY(!QFileInfo::exists(used));
        QVERIFY(!QFileInfo::exists(QFileInfo(used).absolutePath()));
        // Removes the link and not its target, since later tests share this temporary folder.
        QFile::remove(predictable);
    }

    // Each row gives the default suffix, the filters offered, the filter index and path the fake
    // returns, and the path expected after saving.
    void saveRepair_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<int>("chosenFilter");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        const QStringList pictures{"PNG files (*.png)", "JPEG files (*.jpg *.jpeg)"};
        QTest::newRow("no extension gets png") << "png" << pictures << 0 << "/d/photo"
                                               << "/d/photo.png";
        QTest::newRow("upper case png stays") << "png" << pictures << 0 << "/d/photo.PNG"
                                              << "/d/photo.PNG";
        // The first filter is chosen, yet .jpeg is listed by the second, and an extension known to
        // any offered filter is kept.
        QTest::newRow("jpeg of another filter stays") << "png" << pictures << 0 << "/d/photo.jpeg"
                                                      << "/d/photo.jpeg";
        // No filter lists .old, so it counts as part of the name and the default is added behind
        // it.
        QTest::newRow("unlisted extension appends") << "png" << pictures << 0 << "/d/photo.old"
                                                    << "/d/photo.old.png";
        // The dot already there is used, so the result is not "photo..png".
        QTest::newRow("a trailing dot") << "png" << pictures << 0 << "/d/photo."
                                        << "/d/photo.png";
        const QStringList svg{"SVG Files (*.svg)"};
        // With an empty default suffix the extension comes from the chosen filter, here index 0
        // with *.svg.
        QTest::newRow("no default: the filter's extension") << "" << svg << 0 << "/d/drawing"
                                                            << "/d/drawing.svg";
        QTest::newRow("no default: listed stays") << "" << svg << 0 << "/d/drawing.svg"
                                                  << "/d/drawing.svg";
        QTest::newRow("no default, no filter chosen") << "" << svg << -1 << "/d/drawing"
                                                      << "/d/drawing";
        // Index 5 lies outside a list of one, so there is no filter to take an extension from and
        // the name stays as typed.
        QTest::newRow("no default, filter out of range") << "" << svg << 5 << "/d/drawing"
                                                         << "/d/drawing";
        QTest::newRow("a changed name becomes absolute")
            << "png" << pictures << 0 << "relative" << QDir::current().absoluteFilePath("relative.png");
    }

    void saveRepair()
    {
        QFETCH(QString, suffix);
        QFETCH(QStringList, filters);
        QFETCH(int, chosenFilter);
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        m_prefs->UseExternalFileDialog = false;
        // The second path has no extension either; it must come back unchanged, because the repair
        // touches the first path alone.
        m_qt.files = QStringList{chosen, QStringLiteral("/second/untouched")};
        m_qt.filter = chosenFilter;
        int filter = 0;
        const QStringList paths =
            RunFileDialog(nullptr, QStringLiteral("Save"), filters, filter, QStringLiteral("/d"),
                          FileDialog_Save, QString(), suffix, m_program);
        QCOMPARE(paths.value(0), expected);
        QCOMPARE(paths.value(1), QStringLiteral("/second/untouched"));
        // The index from the dialog is handed on as it is, even -1 or 5.
        QCOMPARE(filter, chosenFilter);
        // Opening repairs nothing.
        int openFilter = 0;
        // The fake returns the same path as before; with the open mode it must arrive unchanged.
        QCOMPARE(RunFileDialog(nullptr, QStringLiteral("Open"), filters, openFilter, QStringLiteral("/d"),
                               FileDialog_Open, QString(), suffix, m_program)
                     .value(0),
                 chosen);
    }

    void qtDialogRequest()
    {
        m_prefs->UseExternalFileDialog = false;
        m_qt.accept = false;
        int filter = 1;
        const QStringList filters{"A (*.a)", "B (*.b)"};
        QVERIFY(RunFileDialog(nullptr, "Pick", filters, filter, "/start", FileDialog_Save, "name.b", "b",
                              m_program)
                    .isEmpty());
        QCOMPARE(filter, 1); // cancelled: unchanged
        // This reference points into the fake's list. The next dialog call appends to that list
        // and may move its items, so r must not be used after that.
        const FileDialogRequest& r = m_qt.requests.at(0);
        QCOMPARE(r.caption, QStringLiteral("Pick"));
        QCOMPARE(r.filters, filters);
        QCOMPARE(r.selectedFilter, 1);
        QCOMPARE(r.folder, QStringLiteral("/start"));
        QCOMPARE(r.mode, int(FileDialog_Save));
        QCOMPARE(r.defaultName, QStringLiteral("name.b"));

        m_qt.accept = true;
        m_qt.files = QStringList{"/x.a"};
        m_qt.filter = -1;
        // The single-filter form has no index argument: its filter must reach the dialog as a list
        // of one with index 0 selected, and the -1 returned by the fake does no harm.
        const QStringList single =
            FileDialog::GetFileNameSingleFilter(nullptr, "One", "C (*.c)", "/f", FileDialog_Open);
        QCOMPARE(single, (QStringList{"/x.a"}));
        QCOMPARE(m_qt.requests.at(1).filters, (QStringList{"C (*.c)"}));
        QCOMPARE(m_qt.requests.at(1).selectedFilter, 0);
    }

    void filterHelpers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedExtension");
        QTest::newRow("adds the filter's") << "cut"
                                           << ""
                                           << "AutoCAD DXF Files (*.dxf)"
                                           << "cut.dxf"
                                           << "dxf";
        QTest::newRow("a name ending in a dot") << "cut."
                                                << ""
                                                << "SVG Files (*.svg)"
                                                << "cut.svg"
                                                << "svg";
        QTest::newRow("first of several") << "plot"
                                          << ""
                                          << "HPGL Plot Files (*.hpgl *.plt)"
                                          << "plot.hpgl"
                                          << "hpgl";
        // An extension passed in wins over the filter, and the name is left without one.
        QTest::newRow("an extension given") << "cut"
                                            << "svg"
                                            << "AutoCAD DXF Files (*.dxf)"
                                            << "cut"
                                            << "svg";
        QTest::newRow("no pattern") << "cut"
                                    << ""
                                    << "Everything"
                                    << "cut"
                                    << "";
    }

    void filterHelpers()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, filter);
        // Name and extension are both changed in place, so the locals are compared with the
        // expected columns afterwards.
        AppendFilterExtension(name, extension, filter);
        QTEST(name, "expectedName");
        QTEST(extension, "expectedExtension");
    }

    void importFilters()
    {
        QCOMPARE(ImageFilePatterns(),
                 QStringLiteral("*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.tga *.webp"));
        // Split into whole patterns, so that contains() matches an exact entry and not a part of a
        // longer one.
        const QStringList vectors = ImportFilePatterns().split(QLatin1Char(' '));
        QVERIFY(vectors.contains(QStringLiteral("*.svg")));
        QVERIFY(vectors.contains(QStringLiteral("*.dxf")));
        QVERIFY(!vectors.contains(QStringLiteral("*.png")));
        const QStringList filters = BuildImportFileFilters();
        QCOMPARE(filters.size(), 3);
        // The combined filter lists the vector patterns first and the image patterns after them,
        // inside one pair of brackets.
        QCOMPARE(filters.at(0),
                 QStringLiteral("All supported (%1 %2)").arg(ImportFilePatterns(), ImageFilePatterns()));
        QCOMPARE(filters.at(1), QStringLiteral("Image files (%1)").arg(ImageFilePatterns()));
        QCOMPARE(filters.at(2), QStringLiteral("Vector files (%1)").arg(ImportFilePatterns()));
    }
};

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
