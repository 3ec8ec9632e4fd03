// The first start on laptop screens, under X servers of 1280 x 800 and
// 1366 x 768: with no placement stored, the window fits the screen; the
// panels' compact form leaves the canvas at least 55 % of the window's width
// while Start, Frame, the layer list and the port box are all on the screen
// at once; with its tab chosen by a click the Laser panel's Start button and
// the layer list with its right edge are on the screen, drawn where the
// window says they are, and a panel behind the layer list shows its buttons
// (pixel probes in the screenshot). Started again on 1366 x 768, where the
// stored window is too tall for its panels one above the other, the Laser
// panel is stacked behind the layer list, which stays in front with its tab
// in view.

#include "support/AgreementFixture.h"
#include "support/FakeController.h"
#include "support/HarnessSession.h"
#include "support/InterfaceFont.h"
#include "support/PtyPair.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QtTest>

#include <memory>

namespace
{
constexpr int kTimeoutMs = 90000;

bool WritePrefs(const QString& folder, const QString& port)
{
    QJsonObject settings;
    settings.insert(QStringLiteral("CommPort"), port);
    settings.insert(QStringLiteral("EnableDTR"), true);
    QJsonObject grbl;
    grbl.insert(QStringLiteral("Name"), QStringLiteral("GRBL"));
    grbl.insert(QStringLiteral("DisplayName"), QStringLiteral("Laptop GRBL"));
    grbl.insert(QStringLiteral("Type"), QStringLiteral("Serial"));
    grbl.insert(QStringLiteral("Width"), 400.0);
    grbl.insert(QStringLiteral("Height"), 300.0);
    grbl.insert(QStringLiteral("HomeOnStartup"), false);
    grbl.insert(QStringLiteral("PositionTimerEnable"), false);
    grbl.insert(QStringLiteral("Settings"), settings);
    return WriteReadySettings(folder, QJsonObject{{QStringLiteral("DeviceList"), QJsonArray{grbl}},
                                                  {QStringLiteral("DefaultDevice"), 0}});
}

// An X server of the screen's size, a home of the test's own and a GRBL
// machine on a pseudo-terminal, the only port the program lists.
struct LaptopRig
{
    SizedDisplay display;
    TestHome home;
    PtyPair pair;
    std::unique_ptr<FakeController> machine;
    QString prefsDir;

    bool Prepare(const QSize& screen)
    {
        if (!display.Start(screen) || !home.Prepare() || !pair.IsReady())
            return false;
        machine = std::make_unique<FakeController>(pair.PeerDevice(), FakeController::Options());
        prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        return machine->IsOpen() && WritePrefs(prefsDir, pair.PortInfo().portName);
    }

    bool Start(HarnessSession& program)
    {
        QProcessEnvironment env = home.Environment();
        env.insert(QStringLiteral("DISPLAY"), display.name);
        env.insert(QStringLiteral("KW_TEST_PTY"), pair.PortDevice());
        // What fits these screens is measured in the project's font, not in
        // whichever the machine prefers.
        env.insert(QLatin1String(kInterfaceFontVariable), QStringLiteral("1"));
        return program.Start(ProgramPath(),
                             {QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), prefsDir}, env);
    }
};

QString Keep(const QImage& shot, const QString& name)
{
    const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
    if (!keep.isEmpty() && !shot.isNull())
        shot.save(keep + QLatin1Char('/') + name);
    return name;
}

int Luma(QRgb c)
{
    return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
}

// The mean brightness of `area`.
int MeanLuma(const QImage& shot, const QRect& area)
{
    const QRect r = area.intersected(shot.rect());
    if (r.isEmpty())
        return -1;
    qint64 sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += Luma(shot.pixel(x, y));
    return int(sum / (qint64(r.width()) * r.height()));
}

// A dock's tab as the harness tells it: where it is, whether it is the
// current one, and the part of its bar where tabs show.
struct TabPlace
{
    QRect tab;
    bool current = false;
    QRect shown;
};

std::optional<TabPlace> TabOf(HarnessSession& program, const QString& dock)
{
    const QStringList parts =
        program.Ask("tabrect " + dock.toUtf8(), QStringLiteral("tabrect")).split(QLatin1Char(' '));
    if (parts.size() != 10)
        return std::nullopt;
    TabPlace t;
    t.tab = QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
    t.current = parts[5] == QLatin1String("1");
    t.shown = QRect(parts[6].toInt(), parts[7].toInt(), parts[8].toInt(), parts[9].toInt());
    return t;
}

// Pixels of `area` at least `contrast` darker than the area's lightest
// pixel: the ink of text, icons and frames drawn there.
int InkIn(const QImage& shot, const QRect& area, int contrast)
{
    const QRect r = area.intersected(shot.rect());
    int lightest = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            lightest = qMax(lightest, Luma(shot.pixel(x, y)));
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Luma(shot.pixel(x, y)) < lightest - contrast)
                ++ink;
    return ink;
}
} // namespace

class TestLaptopStartWindow : public QObject
{
    Q_OBJECT

private slots:
    void firstStartFits_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280 x 800") << QSize(1280, 800);
        QTest::newRow("1366 x 768") << QSize(1366, 768);
    }
    void firstStartFits()
    {
        QFETCH(QSize, screen);
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        LaptopRig rig;
        QVERIFY(rig.Prepare(screen));
        TestHome& home = rig.home;
        HarnessSession program;
        QVERIFY(rig.Start(program));
        const std::optional<ShownWindow> window = program.MainWindow(kTimeoutMs);
        QVERIFY2(window, "no main window");
        QVERIFY2(rig.machine->WaitForLine("$#", kTimeoutMs), "the GRBL driver never connected");

        const QRect screenRect(QPoint(0, 0), screen);
        const QRect windowRect(window->x, window->y, window->width, window->height);
        QVERIFY2(screenRect.contains(windowRect),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(window->x).arg(window->y).arg(window->width).arg(
                     window->height)));

        // The compact panels: the canvas keeps most of the window, and the
        // machine's controls and the layer list show beside it at once.
        const QRect canvas = program.Where(QStringLiteral("ewEdit"));
        QVERIFY2(canvas.width() >= windowRect.width() * 55 / 100,
                 qPrintable(QStringLiteral("canvas %1 of %2").arg(canvas.width()).arg(windowRect.width())));
        QMap<QString, QRect> controls;
        for (const char* name : {"pbStart", "pbFrame", "tvCutSettings", "cbSerialPort"})
        {
            const QRect at = program.Where(QLatin1String(name));
            QVERIFY2(!at.isEmpty() && screenRect.contains(at), qPrintable(QLatin1String(name)));
            QVERIFY2(!at.intersects(canvas), qPrintable(QLatin1String(name)));
            controls.insert(QLatin1String(name), at);
        }
        const QImage column = Screenshot(home.dir.filePath(QStringLiteral("column.png")));
        QVERIFY(!column.isNull());
        Keep(column, QStringLiteral("laptop_%1_column.png").arg(screen.width()));
        // The canvas paints its light page with its grid lines over its
        // whole 55 %: a row across it is light but crosses grid lines.
        const int row = canvas.center().y();
        const int end = windowRect.left() + windowRect.width() * 55 / 100;
        int light = 0;
        for (int x = canvas.left() + 4; x < end; ++x)
            if (Luma(column.pixel(x, row)) > 200)
                ++light;
        QVERIFY2(light > (end - canvas.left()) * 9 / 10, qPrintable(QString::number(light)));
        QVERIFY2(InkIn(column, QRect(canvas.left() + 4, row - 40, end - canvas.left() - 8, 80), 8) > 40,
                 "no grid on the canvas");
        // Start and Frame draw their labels and icons, the port box its
        // port, the layer list its column headers.
        for (const char* name : {"pbStart", "pbFrame", "cbSerialPort"})
        {
            const int ink = InkIn(column, controls.value(QLatin1String(name)).adjusted(3, 3, -3, -3), 60);
            QVERIFY2(ink > 20, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(ink)));
        }
        const QRect layers = controls.value(QStringLiteral("tvCutSettings"));
        QVERIFY2(InkIn(column, QRect(layers.left(), layers.top(), layers.width(), 24), 60) > 40,
                 "no list headers");

        // A panel behind the layer list shows its own buttons when its tab
        // is chosen, scrolled if the column is short.
        if (const std::optional<QPoint> tab = program.Point("tab Move", QStringLiteral("tab")))
        {
            QVERIFY(ClickAt(tab->x(), tab->y()));
            QRect jog;
            QVERIFY(PollUntil(
                [&]
                {
                    jog = program.Where(QStringLiteral("pbJogXNeg"));
                    return !jog.isEmpty();
                },
                20000));
            QVERIFY2(screenRect.contains(jog),
                     qPrintable(QStringLiteral("jog at %1,%2").arg(jog.x()).arg(jog.y())));
            const QImage move = Screenshot(home.dir.filePath(QStringLiteral("move.png")));
            QVERIFY(!move.isNull());
            Keep(move, QStringLiteral("laptop_%1_move.png").arg(screen.width()));
            QVERIFY2(InkIn(move, jog.adjusted(3, 3, -3, -3), 60) > 20, "the jog button is not drawn");
        }

        // The Laser panel, by its tab when it shares one.
        if (const std::optional<QPoint> tab = program.Point("tab dwLaser", QStringLiteral("tab")))
            QVERIFY(ClickAt(tab->x(), tab->y()));
        QRect start;
        QVERIFY(PollUntil(
            [&]
            {
                start = program.Where(QStringLiteral("pbStart"));
                return !start.isEmpty();
            },
            20000));
        QVERIFY2(screenRect.contains(start), qPrintable(QStringLiteral("Start at %1,%2").arg(start.x()).arg(start.y())));
        const QImage laser = Screenshot(home.dir.filePath(QStringLiteral("laser.png")));
        QVERIFY(!laser.isNull());
        Keep(laser, QStringLiteral("laptop_%1_laser.png").arg(screen.width()));
        // The button's label and icon are drawn inside it.
        const int startInk = InkIn(laser, start.adjusted(4, 4, -4, -4), 80);
        QVERIFY2(startInk > 30, qPrintable(QString::number(startInk)));

        // The layer list, by its tab.
        if (const std::optional<QPoint> tab = program.Point("tab dwCuts", QStringLiteral("tab")))
            QVERIFY(ClickAt(tab->x(), tab->y()));
        QRect list;
        QVERIFY(PollUntil(
            [&]
            {
                list = program.Where(QStringLiteral("tvCutSettings"));
                return !list.isEmpty();
            },
            20000));
        QVERIFY2(screenRect.contains(list), qPrintable(QStringLiteral("list right edge at %1").arg(list.right())));
        const QImage cuts = Screenshot(home.dir.filePath(QStringLiteral("cuts.png")));
        QVERIFY(!cuts.isNull());
        Keep(cuts, QStringLiteral("laptop_%1_cuts.png").arg(screen.width()));
        // The list's frame is drawn down its right edge: a dark column against
        // the list's light inside.
        const QRect rightEdge(list.right() - 1, list.top() + 4, 2, list.height() - 8);
        const int edgeInk = InkIn(cuts, rightEdge.adjusted(-6, 0, 0, 0), 40);
        QVERIFY2(edgeInk > list.height() / 2, qPrintable(QString::number(edgeInk)));

        QVERIFY(program.Quit());
    }

    // The second start finds the window stored as it closed, too tall for
    // the panels one above the other: the Laser panel goes behind the layer
    // list, which stays in front, its tab drawn inside the bar and lighter
    // than the tab beside it.
    void restartKeepsTheLayerListInFront()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        const QSize screen(1366, 768);
        LaptopRig rig;
        QVERIFY(rig.Prepare(screen));
        {
            HarnessSession first;
            QVERIFY(rig.Start(first));
            QVERIFY2(first.MainWindow(kTimeoutMs), "no main window");
            QVERIFY2(rig.machine->WaitForLine("$#", kTimeoutMs), "the GRBL driver never connected");
            QVERIFY(first.Quit());
        }

        HarnessSession program;
        QVERIFY(rig.Start(program));
        const std::optional<ShownWindow> window = program.MainWindow(kTimeoutMs);
        QVERIFY2(window, "no main window after the restart");
        const QRect screenRect(QPoint(0, 0), screen);
        QRect list;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         list = program.Where(QStringLiteral("tvCutSettings"));
                         return !list.isEmpty();
                     },
                     20000),
                 "the layer list is not in front");
        // Stacked: the Laser panel shares the layer list's bar, behind it.
        const std::optional<TabPlace> laser = TabOf(program, QStringLiteral("dwLaser"));
        QVERIFY2(laser, "the Laser panel has no tab beside the layer list");
        QVERIFY(!laser->current);
        // A panel behind another is kept off the screen.
        QVERIFY(!screenRect.intersects(program.Where(QStringLiteral("pbStart"))));
        const std::optional<TabPlace> cuts = TabOf(program, QStringLiteral("dwCuts"));
        QVERIFY(cuts);
        QVERIFY(cuts->current);
        const auto text = [](const QRect& r)
        { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
        QVERIFY2(screenRect.contains(cuts->shown), qPrintable(text(cuts->shown)));
        QVERIFY2(cuts->shown.contains(cuts->tab),
                 qPrintable(QStringLiteral("tab %1 in %2").arg(text(cuts->tab), text(cuts->shown))));
        QVERIFY2(screenRect.contains(list), qPrintable(text(list)));

        // The tab beside it, for the pixels of a tab not in front.
        std::optional<TabPlace> other;
        for (const char* name : {"Move", "Console", "Macros"})
        {
            other = TabOf(program, QLatin1String(name));
            if (other && !other->current && other->shown.contains(other->tab))
                break;
            other.reset();
        }
        QVERIFY2(other, "no other tab in view");

        const QImage shot = Screenshot(rig.home.dir.filePath(QStringLiteral("restart.png")));
        QVERIFY(!shot.isNull());
        Keep(shot, QStringLiteral("laptop_1366_restart.png"));
        // The tab's title is drawn, on the lighter face of the tab in front.
        const int titleInk = InkIn(shot, cuts->tab.adjusted(3, 3, -3, -3), 60);
        QVERIFY2(titleInk > 20, qPrintable(QString::number(titleInk)));
        const int front = MeanLuma(shot, cuts->tab.adjusted(2, 2, -2, -2));
        const int behind = MeanLuma(shot, other->tab.adjusted(2, 2, -2, -2));
        QVERIFY2(front > behind, qPrintable(QStringLiteral("front %1, behind %2").arg(front).arg(behind)));
        // The list draws its column headers.
        QVERIFY2(InkIn(shot, QRect(list.left(), list.top(), list.width(), 24), 60) > 40, "no list headers");

        QVERIFY(program.Quit());
    }
};

QTEST_GUILESS_MAIN(TestLaptopStartWindow)
#include "tst_laptopstartwindow.moc"
