// The test tools under a real X server, each in the tools' harness on a fake
// Corvane driver: the lens-cleaning wizard's Continue sends the first move,
// the test-fire button fires and releases (and closing sends the laser-off
// once more), the focus test's Preview hands its pattern to the job road,
// the interval test's OK keeps what was typed and shown, and the Corvane
// focus calibrations store the reading typed on their data-entry page.
// Clicks and keys by xdotool, pictures read from a screenshot.

#include "support/WindowTesting.h"

#include <QMap>
#include <QProcess>
#include <QtTest>

namespace
{
constexpr int kStartTimeoutMs = 60000;

struct HarnessLines
{
    QProcess& program;
    QMap<QString, QList<int>> places;
    QStringList lines;

    bool ReadUntil(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done())
        {
            if (clock.elapsed() > timeoutMs)
                return false;
            if (!program.canReadLine() && !program.waitForReadyRead(100))
            {
                if (program.state() != QProcess::Running && !program.canReadLine())
                    return done();
                continue;
            }
            while (program.canReadLine())
            {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                lines.append(line);
                const QStringList words = line.split(' ');
                QList<int> numbers;
                for (int i = 1; i < words.size(); ++i)
                    numbers.append(words[i].toInt());
                places.insert(words.value(0), numbers);
            }
        }
        return true;
    }
    int Count(const QString& line) const { return int(lines.count(line)); }
};

bool ClickAt(const QList<int>& at)
{
    return Xdo({QStringLiteral("mousemove"), QString::number(at.value(0)), QString::number(at.value(1)),
                QStringLiteral("click"), QStringLiteral("1")});
}

// The text typed into the box at `at` of the harness's only window, over
// what the box held.
bool TypeInto(const QProcess& program, const QList<int>& at, const QString& text)
{
    const QList<ShownWindow> shown = VisibleWindows(program.processId());
    if (shown.size() != 1 || !ClickAt(at))
        return false;
    QStringList keys{QStringLiteral("ctrl+a")};
    for (const QChar c : text)
        keys.append(c == QLatin1Char('.') ? QStringLiteral("period") : QString(c));
    return PressKeys(shown.first().id, keys);
}

// Escape to the harness's dialog, its only window, focused first: nothing
// else gives it the focus.
bool EscapeDialog(const QProcess& program)
{
    QList<ShownWindow> shown;
    return PollUntil(
               [&]
               {
                   shown = VisibleWindows(program.processId());
                   return shown.size() == 1;
               },
               20000) &&
           PressKeys(shown.first().id, {QStringLiteral("Escape")});
}

void Start(QProcess& program, const TestHome& home, const QString& mode)
{
    program.setProcessEnvironment(home.Environment());
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setReadChannel(QProcess::StandardOutput);
    program.start(QStringLiteral(KW_TOOLS_HARNESS), {mode});
}

// Dark and light pixels of the window's area of a screenshot.
void Tones(const QImage& shot, const QRect& area, int& dark, int& light)
{
    dark = light = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 2)
        for (int x = inside.left(); x <= inside.right(); x += 2)
        {
            const QColor c = shot.pixelColor(x, y);
            dark += c.lightness() < 90 ? 1 : 0;
            light += c.lightness() > 240 ? 1 : 0;
        }
}
} // namespace

class TestTestToolsWindow : public QObject
{
    Q_OBJECT

private slots:
    void lensCleaningContinue()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        Start(program, home, QStringLiteral("lensclean"));
        QVERIFY(program.waitForStarted(30000));
        HarnessLines out{program, {}, {}};
        QVERIFY(
            out.ReadUntil([&] { return out.places.contains(QStringLiteral("continue")); }, kStartTimeoutMs));
        const QList<int> w = out.places.value(QStringLiteral("window"));
        QCOMPARE(w.value(2), 970);
        QCOMPARE(w.value(3), 560);
        QVERIFY(FindWindow(VisibleWindows(program.processId()), 970, 560));
        const QImage shot = Screenshot(home.dir.filePath(QStringLiteral("lensclean.png")));
        QVERIFY(!shot.isNull());
        int dark = 0;
        int light = 0;
        Tones(shot, QRect(w.value(0), w.value(1), 970, 560), dark, light);
        // The step picture: dark line art on a light ground.
        QVERIFY2(dark > 200 && light > 2000, qPrintable(QStringLiteral("%1 %2").arg(dark).arg(light)));

        // Continue is enabled once the link watch has seen the open link.
        const QString first = QStringLiteral("job G0X250Y150|G0Z-10|G28.3Z0|");
        QVERIFY(PollUntil(
            [&]
            {
                if (!ClickAt(out.places.value(QStringLiteral("continue"))))
                    return false;
                return out.ReadUntil([&] { return out.Count(first) > 0; }, 1000);
            },
            20000));
        QVERIFY(EscapeDialog(program));
        QVERIFY(out.ReadUntil([&] { return out.places.contains(QStringLiteral("closed")); }, 20000));
        QCOMPARE(out.places.value(QStringLiteral("closed")).value(0), 0);
        // Closed on page 1: nothing is undone, nothing else was sent.
        QCOMPARE(out.lines.filter(QStringLiteral("job ")).size(), 1);
        QVERIFY(program.waitForFinished(20000));
    }

    void testFire()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        Start(program, home, QStringLiteral("testfire"));
        QVERIFY(program.waitForStarted(30000));
        HarnessLines out{program, {}, {}};
        QVERIFY(out.ReadUntil([&] { return out.places.contains(QStringLiteral("fire")); }, kStartTimeoutMs));
        const QString off = QStringLiteral("gcode fire off|");
        QVERIFY(ClickAt(out.places.value(QStringLiteral("fire"))));
        QVERIFY(out.ReadUntil([&] { return out.Count(off) == 1; }, 20000));
        QVERIFY(ClickAt(out.places.value(QStringLiteral("fire"))));
        QVERIFY(out.ReadUntil([&] { return out.Count(off) == 2; }, 20000));
        QVERIFY(EscapeDialog(program));
        QVERIFY(out.ReadUntil([&] { return out.places.contains(QStringLiteral("closed")); }, 20000));
        // Destroying the dialog sent the laser-off once more.
        QCOMPARE(out.Count(off), 3);
        QCOMPARE(out.lines.filter(QStringLiteral("gcode ")).size(), 3);
        QVERIFY(program.waitForFinished(20000));
    }

    void focusTestPreview()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        Start(program, home, QStringLiteral("focus"));
        QVERIFY(program.waitForStarted(30000));
        HarnessLines out{program, {}, {}};
        QVERIFY(
            out.ReadUntil([&] { return out.places.contains(QStringLiteral("preview")); }, kStartTimeoutMs));
        QVERIFY(ClickAt(out.places.value(QStringLiteral("preview"))));
        // The stored defaults: 20 steps, 21 lines and 21 labels.
        QVERIFY(out.ReadUntil([&] { return out.Count(QStringLiteral("road job 4 42")) == 1; }, 20000));
        QVERIFY(EscapeDialog(program));
        QVERIFY(out.ReadUntil([&] { return out.places.contains(QStringLiteral("closed")); }, 20000));
        QCOMPARE(out.places.value(QStringLiteral("closed")).value(0), 0);
        QVERIFY(program.waitForFinished(20000));
    }

    void intervalTestKeeps()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        Start(program, home, QStringLiteral("interval"));
        QVERIFY(program.waitForStarted(30000));
        HarnessLines out{program, {}, {}};
        QVERIFY(out.ReadUntil([&] { return out.places.contains(QStringLiteral("ok")); }, kStartTimeoutMs));
        QVERIFY(TypeInto(program, out.places.value(QStringLiteral("minInterval")), QStringLiteral("0.09")));
        QVERIFY(ClickAt(out.places.value(QStringLiteral("ok"))));
        QVERIFY(out.ReadUntil([&] { return out.places.contains(QStringLiteral("closed")); }, 20000));
        QCOMPARE(out.places.value(QStringLiteral("closed")).value(0), 1);
        // The typed interval; the others as a record without them shows them
        // first, in millimetres.
        for (const char* kept :
             {"setting IntervalTest_MinInterval 0.09", "setting IntervalTest_MaxInterval 0.15",
              "setting IntervalTest_Speed 70", "setting IntervalTest_Power 20",
              "setting IntervalTest_Steps 10", "setting IntervalTest_Size 15"})
            QVERIFY2(out.lines.contains(QLatin1String(kept)), kept);
        QVERIFY(program.waitForFinished(20000));
    }

    void focusCalibrationStores_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("entryPage");
        QTest::addColumn<int>("lastPage");
        QTest::addColumn<QStringList>("typed"); // box name, text, ...
        QTest::addColumn<QString>("stored");
        // The Corvane 2 stores the mean of its two readings.
        QTest::newRow("Corvane 2") << "corvane2cal" << 4 << 5
                                   << QStringList{QStringLiteral("vertical"), QStringLiteral("2"),
                                                  QStringLiteral("horizontal"), QStringLiteral("3")}
                                   << "2.5";
        QTest::newRow("Corvane Pro") << "corvane3cal" << 3 << 3
                                     << QStringList{QStringLiteral("reading"), QStringLiteral("1.5")}
                                     << "1.5";
    }
    void focusCalibrationStores()
    {
        QFETCH(QString, mode);
        QFETCH(int, entryPage);
        QFETCH(int, lastPage);
        QFETCH(QStringList, typed);
        QFETCH(QString, stored);
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        Start(program, home, mode);
        QVERIFY(program.waitForStarted(30000));
        HarnessLines out{program, {}, {}};
        auto onPage = [&](int id) { return out.lines.contains(QStringLiteral("page %1").arg(id)); };
        QVERIFY(out.ReadUntil([&] { return onPage(0); }, kStartTimeoutMs));
        // Next comes on once the link watch has seen the open link; each
        // click waits for its page, so that none skips one.
        for (int page = 1; page <= entryPage; ++page)
        {
            QVERIFY2(PollUntil(
                         [&]
                         {
                             if (!ClickAt(out.places.value(QStringLiteral("next"))))
                                 return false;
                             return out.ReadUntil([&] { return onPage(page); }, 5000);
                         },
                         30000),
                     qPrintable(QStringLiteral("page %1").arg(page)));
        }
        for (int i = 0; i + 1 < typed.size(); i += 2)
            QVERIFY(TypeInto(program, out.places.value(typed.at(i)), typed.at(i + 1)));
        // The entry page on the screen: its card picture, dark line art on
        // a light ground.
        const QList<int> w = out.places.value(QStringLiteral("window"));
        const QImage shot = Screenshot(home.dir.filePath(mode + QStringLiteral(".png")));
        QVERIFY(!shot.isNull());
        int dark = 0;
        int light = 0;
        Tones(shot, QRect(w.value(0), w.value(1), w.value(2), w.value(3)), dark, light);
        QVERIFY2(dark > 200 && light > 2000, qPrintable(QStringLiteral("%1 %2").arg(dark).arg(light)));
        if (entryPage != lastPage)
        {
            QVERIFY(ClickAt(out.places.value(QStringLiteral("next"))));
            QVERIFY(out.ReadUntil([&] { return onPage(lastPage); }, 20000));
        }
        QVERIFY(ClickAt(out.places.value(QStringLiteral("finish"))));
        QVERIFY(out.ReadUntil([&] { return out.places.contains(QStringLiteral("closed")); }, 20000));
        QCOMPARE(out.places.value(QStringLiteral("closed")).value(0), 1);
        QVERIFY2(out.lines.contains(QStringLiteral("setting CalibrationZOffset ") + stored),
                 qPrintable(out.lines.filter(QStringLiteral("setting")).join(QLatin1Char(';'))));
        QVERIFY(program.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestTestToolsWindow)
#include "tst_testtoolswindow.moc"
