// The device switch under a real X server: the program's window with a GRBL
// device and a galvo marker in the device list. xdotool picks each in the
// device box; the window's own account of its Laser panel and ImageMagick
// screenshots agree that the GRBL device shows Start and the "Start From"
// row, and the galvo marker hides that row and both home buttons. A right
// click on the box makes the device it shows the default one at once: the
// program killed then (kill -9) starts with it.

#include "support/AgreementFixture.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRect>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

#include <functional>
#include <optional>

namespace
{
constexpr int kMapTimeoutMs = 30000;

// A settings folder with the agreement accepted and the two devices, the
// GRBL one the default.
bool WriteFixture(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QJsonObject grbl;
    grbl.insert(QStringLiteral("Name"), QStringLiteral("GRBL"));
    grbl.insert(QStringLiteral("DisplayName"), QStringLiteral("Bench GRBL"));
    grbl.insert(QStringLiteral("Type"), QStringLiteral("Serial"));
    grbl.insert(QStringLiteral("Width"), 400.0);
    grbl.insert(QStringLiteral("Height"), 300.0);
    QJsonObject galvo;
    galvo.insert(QStringLiteral("Name"), QStringLiteral("JCZFiber"));
    galvo.insert(QStringLiteral("DisplayName"), QStringLiteral("Bench Marker"));
    galvo.insert(QStringLiteral("Type"), QStringLiteral("LibUSB"));
    galvo.insert(QStringLiteral("Width"), 110.0);
    galvo.insert(QStringLiteral("Height"), 110.0);
    QJsonObject prefs;
    prefs.insert(QStringLiteral("DeviceList"), QJsonArray{grbl, galvo});
    prefs.insert(QStringLiteral("DefaultDevice"), 0);
    prefs.insert(QStringLiteral("LastAcceptedEULA"), AcceptedAgreement());
    QFile file(folder + QStringLiteral("/prefs.ini"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(QJsonDocument(prefs).toJson()) > 0;
}

// The visible controls of the Laser panel, as the window tells them.
QMap<QString, QRect> Tree(QProcess& program)
{
    QMap<QString, QRect> tree;
    program.write("tree\n");
    QByteArray text;
    QElapsedTimer timer;
    timer.start();
    while (!text.contains("end\n") && timer.elapsed() < 10000)
    {
        program.waitForReadyRead(200);
        text += program.readAllStandardOutput();
    }
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines)
    {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 5)
            tree.insert(QString::fromLatin1(parts[0]),
                        QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt()));
    }
    return tree;
}

// Pixels that stand out from the rectangle's background (its most common
// grey level) by more than 40: text, glyphs and frames, enabled or greyed.
int InkPixels(const QImage& shot, const QRect& rect)
{
    const QRect r = rect.intersected(shot.rect());
    if (r.isEmpty())
        return 0;
    int histogram[256] = {};
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++histogram[qGray(shot.pixel(x, y))];
    const int background = int(std::max_element(std::begin(histogram), std::end(histogram)) - histogram);
    int ink = 0;
    for (int level = 0; level < 256; ++level)
    {
        if (std::abs(level - background) > 40)
            ink += histogram[level];
    }
    return ink;
}

// Picks an entry of the device box as a user does: a click opens the
// list, the keys move to the entry and take it. The keys wait for the list
// to show (one more window of the program's), which takes the keyboard:
// sent before, they would go to the closed box.
bool PickDevice(qint64 pid, const ShownWindow& window, const QRect& box, int steps, const QString& key)
{
    const QPoint centre = box.center();
    const qsizetype shown = VisibleWindows(pid).size();
    if (!Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window.id}) ||
        !Xdo({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}) ||
        !Xdo({QStringLiteral("click"), QStringLiteral("1")}))
        return false;
    if (!PollUntil([&] { return VisibleWindows(pid).size() > shown; }, kUserStepMs))
        return false;
    for (int i = 0; i < steps; ++i)
    {
        if (!Xdo({QStringLiteral("key"), key}))
            return false;
    }
    return Xdo({QStringLiteral("key"), QStringLiteral("Return")});
}

QString Describe(const QMap<QString, QRect>& tree)
{
    QStringList names = tree.keys();
    return names.join(QLatin1Char(' '));
}

// The default device the preferences file on the disk names; -1 while it
// names none.
int DefaultOnDisk(const QString& folder)
{
    QFile file(folder + QStringLiteral("/prefs.ini"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QJsonObject prefs = QJsonDocument::fromJson(file.readAll()).object();
    return prefs.contains(QStringLiteral("DefaultDevice"))
               ? prefs.value(QStringLiteral("DefaultDevice")).toInt(-1)
               : -1;
}

// Starts the program on the settings folder and waits for its main window.
std::optional<ShownWindow> StartProgram(QProcess& program, const TestHome& home, const QString& prefsDir)
{
    program.setProcessEnvironment(home.Environment());
    // The program's log goes on to the test's; its answers are read.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(ProgramPath(),
                  {QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), prefsDir});
    if (!program.waitForStarted(30000))
        return std::nullopt;
    std::optional<ShownWindow> window;
    PollUntil(
        [&]
        {
            window = MainWindowOf(program.processId());
            return window.has_value() || program.state() != QProcess::Running;
        },
        kMapTimeoutMs);
    return window;
}

// Waits until the Laser panel shows the galvo marker's layout (Start
// without "Start From:") or the gantry's (with it).
bool ShowsLayout(QProcess& program, bool galvo, QMap<QString, QRect>& tree)
{
    return PollUntil(
        [&]
        {
            tree = Tree(program);
            return tree.contains(QStringLiteral("pbStart")) &&
                   tree.contains(QStringLiteral("cbDeviceList")) &&
                   tree.contains(QStringLiteral("lblStartPos")) != galvo;
        },
        20000);
}
} // namespace

class TestDeviceWindow : public QObject
{
    Q_OBJECT

private slots:
    void switchesBetweenGantryAndGalvo()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("fixture"));
        QVERIFY(WriteFixture(prefsDir));

        QProcess program;
        auto guard = qScopeGuard([&] { KillIfRunning(program); });
        const std::optional<ShownWindow> window = StartProgram(program, home, prefsDir);
        QVERIFY2(window, "no main window");

        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        // Waits until the panel shows the device's layout and, once `drawn`
        // holds for the screen, or a while passed, keeps the last shot.
        auto check = [&](const char* label, bool galvo, QMap<QString, QRect>& tree, QImage& shot,
                         const std::function<bool()>& drawn)
        {
            const QString shotPath = home.dir.filePath(QStringLiteral("%1.png").arg(QLatin1String(label)));
            const bool settled = PollUntil(
                [&]
                {
                    tree = Tree(program);
                    return tree.contains(QStringLiteral("pbStart")) &&
                           tree.contains(QStringLiteral("lblStartPos")) != galvo &&
                           tree.contains(QStringLiteral("pbHome")) != galvo;
                },
                20000);
            // The panel paints its new layout some time after it made it.
            PollUntil(
                [&]
                {
                    tree = Tree(program);
                    shot = Screenshot(shotPath);
                    return !shot.isNull() && drawn();
                },
                20000);
            if (!keep.isEmpty() && !shot.isNull())
                shot.save(keep + QStringLiteral("/device_%1.png").arg(QLatin1String(label)));
            return settled;
        };
        // Whether every named widget has ink on the screen.
        auto inked = [](const QImage& shot, const QMap<QString, QRect>& tree, const QStringList& names)
        {
            for (const QString& name : names)
            {
                if (InkPixels(shot, tree.value(name)) < 15)
                    return false;
            }
            return true;
        };

        // The default GRBL device.
        QMap<QString, QRect> gantry;
        QImage gantryShot;
        QVERIFY2(check("gantry", false, gantry, gantryShot,
                       [&] { return inked(gantryShot, gantry, {"pbStart", "lblStartPos", "pbHome"}); }),
                 qPrintable(Describe(gantry)));
        QVERIFY(!gantryShot.isNull());
        for (const char* name : {"pbStart", "lblStartPos", "cbCutOrigin", "owJobOrigin", "pbHome"})
            QVERIFY2(gantry.contains(QLatin1String(name)), name);
        QVERIFY(!gantry.contains(QStringLiteral("pbHomeAlternate")));
        // What the window says it shows is on the screen: Start, "Start
        // From:" and Home are drawn where it puts them.
        for (const char* name : {"pbStart", "lblStartPos", "pbHome"})
        {
            const int ink = InkPixels(gantryShot, gantry.value(QLatin1String(name)));
            QVERIFY2(ink >= 15, qPrintable(QStringLiteral("%1: %2 ink pixels").arg(name).arg(ink)));
        }

        // The galvo marker, second in the box.
        QVERIFY(gantry.contains(QStringLiteral("cbDeviceList")));
        QVERIFY(PickDevice(program.processId(), *window, gantry.value(QStringLiteral("cbDeviceList")), 1,
                           QStringLiteral("Down")));
        QMap<QString, QRect> galvo;
        QImage galvoShot;
        // Drawn once Start shows and the places where the gantry's "Start
        // From:" and Home stood, uncovered, are blank.
        auto galvoDrawn = [&]
        {
            if (!inked(galvoShot, galvo, {"pbStart"}))
                return false;
            for (const char* name : {"lblStartPos", "pbHome"})
            {
                const QRect was = gantry.value(QLatin1String(name));
                bool covered = false;
                for (const QRect& r : galvo)
                    covered = covered || r.intersects(was);
                if (!covered && InkPixels(galvoShot, was) > 3)
                    return false;
            }
            return true;
        };
        QVERIFY2(check("galvo", true, galvo, galvoShot, galvoDrawn), qPrintable(Describe(galvo)));
        QVERIFY(!galvoShot.isNull());
        for (const char* name :
             {"lblStartPos", "cbCutOrigin", "lblJobOrigin", "owJobOrigin", "pbHome", "pbHomeAlternate"})
            QVERIFY2(!galvo.contains(QLatin1String(name)), name);
        QVERIFY(galvo.contains(QStringLiteral("pbStart")));
        QVERIFY(InkPixels(galvoShot, galvo.value(QStringLiteral("pbStart"))) >= 15);
        // Where the gantry's "Start From:" and Home stood, nothing the
        // window shows now covers the place, and the screen is blank there.
        for (const char* name : {"lblStartPos", "pbHome"})
        {
            const QRect was = gantry.value(QLatin1String(name));
            bool covered = false;
            for (const QRect& r : galvo)
                covered = covered || r.intersects(was);
            if (covered)
                continue;
            const int ink = InkPixels(galvoShot, was);
            QVERIFY2(ink <= 3, qPrintable(QStringLiteral("%1: %2 ink pixels").arg(name).arg(ink)));
        }

        // And back to the GRBL device.
        QVERIFY(PickDevice(program.processId(), *window, galvo.value(QStringLiteral("cbDeviceList")), 1,
                           QStringLiteral("Up")));
        QMap<QString, QRect> again;
        QImage againShot;
        QVERIFY2(check("gantry_again", false, again, againShot,
                       [&] { return inked(againShot, again, {"lblStartPos"}); }),
                 qPrintable(Describe(again)));
        QVERIFY(InkPixels(againShot, again.value(QStringLiteral("lblStartPos"))) >= 15);

        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id}));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // The galvo marker picked in the box and made the default by a right
    // click on it: the preferences on the disk name it at once, and after a
    // kill the program starts with it.
    void rightClickDefaultSurvivesAKill()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("fixture"));
        QVERIFY(WriteFixture(prefsDir));
        QCOMPARE(DefaultOnDisk(prefsDir), 0);

        QProcess first;
        auto firstGuard = qScopeGuard([&] { KillIfRunning(first); });
        const std::optional<ShownWindow> window = StartProgram(first, home, prefsDir);
        QVERIFY2(window, "no main window");
        QMap<QString, QRect> tree;
        QVERIFY2(ShowsLayout(first, false, tree), qPrintable(Describe(tree)));
        QVERIFY(PickDevice(first.processId(), *window, tree.value(QStringLiteral("cbDeviceList")), 1,
                           QStringLiteral("Down")));
        QVERIFY2(ShowsLayout(first, true, tree), qPrintable(Describe(tree)));
        // Picking alone leaves the default as it was.
        QCOMPARE(DefaultOnDisk(prefsDir), 0);

        // A combo box takes clicks on the whole of it.
        const QPoint inside = tree.value(QStringLiteral("cbDeviceList")).center();
        QVERIFY(Xdo({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y())}));
        QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("3")}));
        QVERIFY2(
            PollUntil([&] { return DefaultOnDisk(prefsDir) == 1; }, 20000),
            qPrintable(
                QStringLiteral("the preferences on the disk name device %1").arg(DefaultOnDisk(prefsDir))));
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        const QImage chosen = Screenshot(home.dir.filePath(QStringLiteral("default_chosen.png")));
        QVERIFY(!chosen.isNull());
        if (!keep.isEmpty())
            chosen.save(keep + QStringLiteral("/device_default_chosen.png"));

        first.kill();
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);

        QProcess second;
        auto secondGuard = qScopeGuard([&] { KillIfRunning(second); });
        const std::optional<ShownWindow> again = StartProgram(second, home, prefsDir);
        QVERIFY2(again, "no main window after the kill");
        QVERIFY2(ShowsLayout(second, true, tree), qPrintable(Describe(tree)));
        const std::optional<QString> title = WindowTitle(again->id);
        QVERIFY(title);
        QVERIFY2(title->contains(QLatin1String("Bench Marker")), qPrintable(*title));
        const QImage restarted = Screenshot(home.dir.filePath(QStringLiteral("default_restarted.png")));
        QVERIFY(!restarted.isNull());
        if (!keep.isEmpty())
            restarted.save(keep + QStringLiteral("/device_default_restarted.png"));
        // The Laser panel draws the marker's Start button.
        QVERIFY(InkPixels(restarted, tree.value(QStringLiteral("pbStart"))) >= 15);

        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), again->id}));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(DefaultOnDisk(prefsDir), 1);
    }
};

QTEST_GUILESS_MAIN(TestDeviceWindow)
#include "tst_devicewindow.moc"
