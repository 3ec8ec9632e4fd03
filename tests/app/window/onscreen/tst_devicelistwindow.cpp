// The program's first start without devices, in a real window: the device
// list opens by itself; "Create Manually" runs the wizard; after OK the
// window works with the new device. Killed then (kill -9), the next start
// has the device and offers the document auto-saved before the kill.

#include "support/AgreementFixture.h"
#include "support/Python.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QUdpSocket>
#include <QtTest>

#include <optional>

namespace
{
std::optional<ShownWindow> NamedWindow(qint64 pid, const QString& name)
{
    for (const ShownWindow& w : VisibleWindows(pid))
    {
        const std::optional<QString> title = WindowTitle(w.id);
        // The window system's title carries the program's name after a dash.
        if (title && (*title == name || title->startsWith(name + QStringLiteral(" \u2014"))))
            return w;
    }
    return std::nullopt;
}

std::optional<ShownWindow> WaitFor(QProcess& program, const QString& name, int timeoutMs = 60000)
{
    std::optional<ShownWindow> window;
    PollUntil(
        [&]
        {
            window = NamedWindow(program.processId(), name);
            return window.has_value() || program.state() != QProcess::Running;
        },
        timeoutMs);
    return window;
}

bool Keys(const ShownWindow& w, const QStringList& keys)
{
    if (!Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), w.id}))
        return false;
    for (const QString& key : keys)
    {
        if (!Xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), key}))
            return false;
        QThread::msleep(150);
    }
    return true;
}

bool Type(const QString& text)
{
    return Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

bool ClickAt(const ShownWindow& w, int x, int y)
{
    return Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(w.x + x),
                QString::number(w.y + y)}) &&
           Xdo({QStringLiteral("click"), QStringLiteral("1")});
}

// Pixels that differ between two shots inside a rectangle of the window.
int Differences(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
    {
        for (int x = area.left(); x <= area.right(); ++x)
        {
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
        }
    }
    return count;
}

// Keeps the shot for a look when asked to; false when there is none.
bool Keep(const QImage& shot, const QString& name)
{
    const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
    if (!keep.isEmpty() && !shot.isNull())
        shot.save(keep + QLatin1Char('/') + name);
    return !shot.isNull();
}

// The program's main window once its title, which follows the device box
// and the document, holds every one of `parts`; its last title in `title`.
std::optional<ShownWindow> MainWindowTitled(QProcess& program, const QStringList& parts, QString& title,
                                            int timeoutMs = 20000)
{
    std::optional<ShownWindow> main;
    PollUntil(
        [&]
        {
            main.reset();
            for (const ShownWindow& w : VisibleWindows(program.processId()))
            {
                const std::optional<QString> name = WindowTitle(w.id);
                if (w.width > 1000 && name && name->contains(QLatin1String("Kerfwerks")))
                {
                    title = *name;
                    main = w;
                }
            }
            if (!main)
                return false;
            for (const QString& part : parts)
            {
                if (!title.contains(part))
                    return false;
            }
            return true;
        },
        timeoutMs);
    for (const QString& part : parts)
    {
        if (!title.contains(part))
            return std::nullopt;
    }
    return main;
}

// A settings folder whose "prefs.ini" has the agreement accepted and no
// device, with `extra`.
bool WriteFirstStartPrefs(const QString& folder, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("LastAcceptedEULA"), AcceptedAgreement());
    QFile prefs(folder + QStringLiteral("/prefs.ini"));
    return QDir().mkpath(folder) && prefs.open(QIODevice::WriteOnly) &&
           prefs.write(QJsonDocument(extra).toJson()) > 0;
}

// Dark pixels (the black of the first layer) in a band across the middle of
// the canvas: none on the empty grid; where a square at the middle of the
// bed is drawn, its two sides cross the band.
int DarkPixelsAcrossTheCanvas(const QImage& shot, const ShownWindow& main)
{
    int dark = 0;
    for (int y = main.y + 440; y < main.y + 510; ++y)
    {
        for (int x = main.x + 250; x < main.x + 1150; ++x)
        {
            if (qGray(shot.pixel(x, y)) < 100)
                ++dark;
        }
    }
    return dark;
}

} // namespace

class TestDeviceListWindow : public QObject
{
    Q_OBJECT

    // The device list that opens by itself on a first start, "Create
    // Manually" and the wizard to a "No Machine" device named ShopLaser,
    // then OK. A failed check fails the test.
    void SetUpFirstDevice(QProcess& program, const TestHome& home)
    {
        // No device: the device list opens on its own.
        const std::optional<ShownWindow> devices = WaitFor(program, QStringLiteral("Devices"));
        QVERIFY2(devices, "no device list");
        QCOMPARE(QSize(devices->width, devices->height), QSize(562, 562));
        const QImage empty = SettledScreenshot(home.dir.filePath("empty.png"), kUserStepMs, AreaOf(*devices));
        QVERIFY2(!empty.isNull(), "the device list did not hold still");
        Keep(empty, "devicelist_empty.png");

        // Focus the list, then Tab twice to "Create Manually".
        QVERIFY(ClickAt(*devices, 200, 120));
        QVERIFY(Keys(*devices, {"Tab", "Tab", "space"}));
        const std::optional<ShownWindow> wizard =
            WaitFor(program, QStringLiteral("New Device Wizard"), 20000);
        QVERIFY2(wizard, "no wizard");
        // Each step waits for the wizard to show it: its area changed from
        // the step before, then held still.
        const QRect wizardArea = AreaOf(*wizard);
        auto stepShown = [&](const QImage& before, const char* file)
        { return SettledScreenshot(home.dir.filePath(file), kUserStepMs, wizardArea, before); };
        const QImage types = stepShown(QImage(), "w-types.png");
        QVERIFY2(!types.isNull(), "the wizard did not hold still");
        // Type search picks "No Machine" (no connection, so no port of this
        // computer is opened; a 300 x 200 bed).
        QVERIFY(Keys(*wizard, {}));
        QVERIFY(TypeSearch(QStringLiteral("No Machine")));
        // The row picked may look like the wizard before it (the first
        // row); Return comes after the search's keys all the same.
        const QImage picked = stepShown(QImage(), "w0.png");
        QVERIFY2(Keep(picked, "wizard_type.png"), "the wizard did not hold still");
        QVERIFY(Keys(*wizard, {"Return"}));
        const QImage named = stepShown(picked, "w4.png");
        QVERIFY2(!named.isNull(), "no page after the device types");
        QVERIFY(Keys(*wizard, {"ctrl+a"}));
        QVERIFY(Type(QStringLiteral("ShopLaser")));
        const QImage typed = stepShown(named, "w5.png");
        QVERIFY2(Keep(typed, "wizard_name.png"), "the name typed does not show");
        // The wizard's buttons by their mnemonics: Next to the origin page,
        // Next to the summary, Finish.
        QVERIFY(Keys(*wizard, {"alt+n"}));
        const QImage origin = stepShown(typed, "w6.png");
        QVERIFY2(Keep(origin, "wizard_origin.png"), "no origin page");
        QVERIFY(Keys(*wizard, {"alt+n"}));
        QVERIFY2(Keep(stepShown(origin, "w8.png"), "wizard_summary.png"), "no summary page");
        // The screen keeps the wizard's pixels over the list until the list
        // paints them again. The two share their colours: once the list is
        // painted about a fifth of the area differs, while the wizard's own
        // last change (Finish pressed) is a hundredth.
        const std::optional<ShownWindow> last = NamedWindow(program.processId(), "New Device Wizard");
        QVERIFY(last);
        const QRect overList = AreaOf(*last) & AreaOf(*devices);
        const QImage summary = ScreenArea(overList, home.dir.filePath("wizard.png"));
        QVERIFY(Keys(*wizard, {"alt+f"}));
        QVERIFY2(PollUntil([&] { return !NamedWindow(program.processId(), "New Device Wizard"); }, 20000),
                 "the wizard stayed open");
        QVERIFY2(WaitRepainted(overList, summary, home.dir.filePath("repainted.png"), 20000, 0.1),
                 "the list was not painted again where the wizard was");
        // The first row of the list: below the group box title, across the
        // list, once the list painted the new device.
        const QRect row(devices->x + 12, devices->y + 30, 400, 40);
        QImage listed;
        int changed = 0;
        PollUntil(
            [&]
            {
                listed = Screenshot(home.dir.filePath("listed.png"));
                changed = listed.isNull() ? 0 : Differences(empty, listed, row);
                return changed > 200;
            },
            20000);
        QVERIFY(!listed.isNull());
        Keep(listed, "devicelist_one.png");
        QVERIFY2(changed > 200, qPrintable(QString::number(changed)));

        // OK from the list (Return in the list goes to the dialog's default).
        QVERIFY(ClickAt(*devices, 300, 200));
        const QImage look = ScreenArea(AreaOf(*devices), home.dir.filePath("devices.png"));
        QVERIFY(Keys(*devices, {"Return"}));
        QVERIFY2(PollUntil([&] { return !NamedWindow(program.processId(), "Devices"); }, 20000),
                 "the device list stayed open");
        // Its white list left on the canvas would pass for an empty canvas.
        QVERIFY2(WaitRepainted(AreaOf(*devices), look, home.dir.filePath("repainted.png"), 20000),
                 "the main window was not painted again where the device list was");
    }

private slots:
    void firstDeviceByHand()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        QVERIFY(WriteFirstStartPrefs(prefsDir));

        QProcess program;
        QVERIFY(StartProgram(program, home.Environment(), {QStringLiteral("--prefsdir"), prefsDir}));
        auto guard = qScopeGuard([&] { KillIfRunning(program); });

        SetUpFirstDevice(program, home);
        if (QTest::currentTestFailed())
            return;

        // The window works with the new device: its name is in the title,
        // which follows the device box.
        QString title;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         for (const ShownWindow& w : VisibleWindows(program.processId()))
                         {
                             const std::optional<QString> name = WindowTitle(w.id);
                             if (name && name->contains(QLatin1String("Kerfwerks")))
                                 title = *name;
                         }
                         return title.contains(QLatin1String("ShopLaser"));
                     },
                     20000),
                 qPrintable(title));
        std::optional<ShownWindow> main;
        for (const ShownWindow& w : VisibleWindows(program.processId()))
        {
            if (w.width > 1000)
                main = w;
        }
        QVERIFY(main);
        QVERIFY(Keep(Screenshot(home.dir.filePath("main.png")), "devicelist_main.png"));
        QVERIFY(Keys(*main, {"ctrl+q"}));
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);

        // The saved preferences hold the device, read by Python's json.
        QFile saved(prefsDir + QStringLiteral("/prefs.ini"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(
                     QStringLiteral("import json,sys\nd=json.load(sys.stdin)['DeviceList']\n"
                                    "print(len(d), d[0]['DisplayName'], d[0]['Name'], round(d[0]['Width']))"),
                     saved.readAll(), out, error),
                 qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("1 ShopLaser No Machine 300"));
    }

    // Killed (kill -9) after the first device was set up and a drawing
    // imported and auto-saved: the next start with the same home asks for
    // no device and offers the auto-saved document, which comes back
    // modified in a window with the device.
    void killedAfterTheFirstDevice()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        // Auto-save at the first check after an edit; imports in the middle
        // of the bed.
        QVERIFY(WriteFirstStartPrefs(prefsDir,
                                     QJsonObject{{"AutoSaveSeconds", 1}, {"CenterImportedShapes", true}}));
        const QString drawing = home.dir.filePath(QStringLiteral("square.svg"));
        {
            QFile svg(drawing);
            QVERIFY(svg.open(QIODevice::WriteOnly));
            svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120mm\" height=\"120mm\" "
                      "viewBox=\"0 0 120 120\"><rect x=\"10\" y=\"10\" width=\"100\" height=\"100\" "
                      "fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/></svg>");
        }
        // The command port on a free port of the test's choosing.
        quint16 port = 0;
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
            port = probe.localPort();
        }
        QProcessEnvironment env = home.Environment();
        env.insert(QStringLiteral("KW_TEST_COMMAND_PORT"), QString::number(port));
        const QStringList arguments{QStringLiteral("--prefsdir"), prefsDir};

        QProcess first;
        QVERIFY(StartProgram(first, env, arguments));
        auto firstGuard = qScopeGuard([&] { KillIfRunning(first); });
        SetUpFirstDevice(first, home);
        if (QTest::currentTestFailed())
            return;
        QString title;
        const std::optional<ShownWindow> firstMain =
            MainWindowTitled(first, {QStringLiteral("ShopLaser")}, title);
        QVERIFY2(firstMain, qPrintable(title));
        // The empty grid, once the window painted its canvas.
        QImage empty;
        PollUntil(
            [&]
            {
                empty = Screenshot(home.dir.filePath(QStringLiteral("empty.png")));
                return !empty.isNull() && DarkPixelsAcrossTheCanvas(empty, *firstMain) == 0;
            },
            20000);
        QVERIFY(!empty.isNull());
        QCOMPARE(DarkPixelsAcrossTheCanvas(empty, *firstMain), 0);

        // An import through the port modifies the document; the auto-save
        // names its copy in the restore file.
        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress::LocalHost, 0));
        const QByteArray import = "IMPORT:" + drawing.toUtf8();
        QCOMPARE(client.writeDatagram(import, QHostAddress::LocalHost, port), qint64(import.size()));
        const QString restore = prefsDir + QStringLiteral("/restore.kw");
        QVERIFY2(PollUntil([&] { return QFile::exists(restore); }, 90000), "no auto-save within 90 s");
        QList<QByteArray> lines;
        QVERIFY(PollUntil(
            [&]
            {
                QFile file(restore);
                lines = file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
                return lines.size() == 3;
            },
            10000));
        QCOMPARE(lines[0], QByteArray("<untitled>"));
        QVERIFY2(QFile::exists(QString::fromUtf8(lines[1])), lines[1].constData());
        QImage drawn;
        int drawnDark = 0;
        PollUntil(
            [&]
            {
                drawn = Screenshot(home.dir.filePath(QStringLiteral("before_kill.png")));
                drawnDark = drawn.isNull() ? 0 : DarkPixelsAcrossTheCanvas(drawn, *firstMain);
                return drawnDark > 50;
            },
            20000);
        QVERIFY(Keep(drawn, "killed_before.png"));
        QVERIFY2(drawnDark > 50, qPrintable(QString::number(drawnDark)));
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);

        QProcess second;
        QVERIFY(StartProgram(second, env, arguments));
        auto secondGuard = qScopeGuard([&] { KillIfRunning(second); });
        // The restore offer comes, not the device list or the first-device
        // prompt again.
        std::optional<ShownWindow> offer;
        QString asked;
        PollUntil(
            [&]
            {
                for (const QString& name :
                     {QStringLiteral("Devices"), QStringLiteral("Device Setup Required"),
                      QStringLiteral("Restore File Found")})
                {
                    offer = NamedWindow(second.processId(), name);
                    if (offer)
                    {
                        asked = name;
                        return true;
                    }
                }
                return second.state() != QProcess::Running;
            },
            60000);
        QVERIFY(Keep(Screenshot(home.dir.filePath("after_kill.png")), "killed_restart.png"));
        QCOMPARE(asked, QStringLiteral("Restore File Found"));
        QVERIFY(Keys(*offer, {"y"}));
        const std::optional<ShownWindow> main =
            MainWindowTitled(second, {QStringLiteral("ShopLaser"), QStringLiteral(" *")}, title);
        QVERIFY2(main, qPrintable(title));
        // The restored document shows the square again.
        QImage restored;
        int restoredDark = 0;
        PollUntil(
            [&]
            {
                restored = Screenshot(home.dir.filePath(QStringLiteral("restored.png")));
                restoredDark = restored.isNull() ? 0 : DarkPixelsAcrossTheCanvas(restored, *main);
                return restoredDark > 50;
            },
            20000);
        QVERIFY(Keep(restored, "killed_restored.png"));
        QVERIFY2(restoredDark > 50, qPrintable(QString::number(restoredDark)));

        // Closing asks about the restored document; Discard ends the program.
        QVERIFY(Keys(*main, {"ctrl+q"}));
        const std::optional<ShownWindow> prompt = WaitFor(second, QStringLiteral("Save Project?"), 20000);
        QVERIFY2(prompt, "no save prompt");
        QVERIFY(Keys(*prompt, {"alt+d"}));
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDeviceListWindow)
#include "tst_devicelistwindow.moc"
