// The first start on laptop screens, under X servers of 1280 x 800 and
// 1366 x 768: with no placement stored, the window fits the screen; the
// panels' compact form leaves the canvas at least 55 % of the window's width
// while Start, Frame, the layer list and the port box are all on the screen
// at once; with its tab chosen by a click the Laser panel's Start button and
// the layer list with its right edge are on the screen, drawn where the
// window says they are, and a panel behind the layer list shows its buttons
// (pixel probes in the screenshot). Started again on 1366 x 768, the
// layer list stays in front with its tab in view and the Laser panel's
// Start stays in sight under it, also after a Save As under a long name.

#include "support/AgreementFixture.h"
#include "support/FakeController.h"
#include "support/HarnessSession.h"
#include "support/InterfaceFont.h"
#include "support/PtyPair.h"

#include <QMap>
#include <QtTest>

#include <memory>

namespace
{
constexpr int kTimeoutMs = 90000;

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
        return machine->IsOpen() && WriteGrblSettings(prefsDir, pair.PortInfo().portName, QStringLiteral("Laptop GRBL"));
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

// The Laser panel's and the status bar's texts that are cut where the
// panel or the bar is too narrow for them.
QStringList CutTexts(HarnessSession& program)
{
    QStringList cut;
    for (const char* name : {"lblStartPos", "cbCutOrigin", "lblJobOrigin", "pbHome", "pbGotoUserOrigin", "pbFrame",
                             "pbOFrame", "pbSaveToUFile", "pbRunFile", "pbShowLaserPos", "pbOptimizationSettings",
                             "cbCutSelected", "cbSelectionOrigin", "pbDevices", "cbDeviceList", "coordinatesLabel"})
    {
        const QString answer = program.Ask("fits " + QByteArray(name), QStringLiteral("fits %1 ").arg(name));
        if (answer.endsWith(QLatin1String(" 0")) || answer.isEmpty())
            cut.append(QLatin1String(name));
    }
    return cut;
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
        // Every text of the Laser panel and the status bar is drawn whole.
        const QStringList cut = CutTexts(program);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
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

    // The second start finds the window stored as it closed: the layer
    // list stays in front of the panels behind it, its tab drawn inside the
    // bar and lighter than the tab beside it, and the Laser panel keeps its
    // own place under it with Start in sight, no click needed. A Save As
    // under a 250-character name then puts the name in the status bar
    // without widening the window: it stays 1366 wide, Start and the list
    // still on the screen.
    void restartKeepsStartAndTheLayerListInSight()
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
        QVERIFY2(rig.machine->WaitForLine("$#", kTimeoutMs), "the GRBL driver never connected");
        const QRect screenRect(QPoint(0, 0), screen);
        const auto text = [](const QRect& r)
        { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
        QVERIFY2(screenRect.contains(QRect(window->x, window->y, window->width, window->height)),
                 qPrintable(text(QRect(window->x, window->y, window->width, window->height))));

        // Both in sight, side by side in one column: the layer list in front
        // of its bar, the Laser panel in front of its own.
        const auto bothInSight = [&](const QString& when)
        {
            QRect list;
            QRect start;
            const bool seen = PollUntil(
                [&]
                {
                    list = program.Where(QStringLiteral("tvCutSettings"));
                    start = program.Where(QStringLiteral("pbStart"));
                    return !list.isEmpty() && !start.isEmpty();
                },
                20000);
            if (!seen)
                return QStringLiteral("%1: the layer list (%2) or Start (%3) is hidden")
                    .arg(when, text(list), text(start));
            if (!screenRect.contains(list) || !screenRect.contains(start) || list.intersects(start))
                return QStringLiteral("%1: list %2, Start %3").arg(when, text(list), text(start));
            const std::optional<TabPlace> cuts = TabOf(program, QStringLiteral("dwCuts"));
            if (!cuts || !cuts->current || !cuts->shown.contains(cuts->tab))
                return QStringLiteral("%1: the layer list's tab is not in front").arg(when);
            const std::optional<TabPlace> laser = TabOf(program, QStringLiteral("dwLaser"));
            if (laser && !laser->current)
                return QStringLiteral("%1: the Laser panel is behind another tab").arg(when);
            const QStringList cut = CutTexts(program);
            if (!cut.isEmpty())
                return QStringLiteral("%1: cut %2").arg(when, cut.join(QStringLiteral(", ")));
            const QImage shot = Screenshot(rig.home.dir.filePath(QStringLiteral("sight.png")));
            if (shot.isNull())
                return QStringLiteral("%1: no screenshot").arg(when);
            Keep(shot, QStringLiteral("laptop_1366_%1.png").arg(when));
            // Start's label and icon, the list's column headers, the tab's
            // title on the lighter face of the tab in front.
            const int startInk = InkIn(shot, start.adjusted(4, 4, -4, -4), 80);
            const int headerInk = InkIn(shot, QRect(list.left(), list.top(), list.width(), 24), 60);
            const int titleInk = InkIn(shot, cuts->tab.adjusted(3, 3, -3, -3), 60);
            if (startInk <= 30 || headerInk <= 40 || titleInk <= 20)
                return QStringLiteral("%1: ink of Start %2, list headers %3, tab title %4")
                    .arg(when)
                    .arg(startInk)
                    .arg(headerInk)
                    .arg(titleInk);
            for (const char* name : {"Move", "Console", "Macros"})
            {
                const std::optional<TabPlace> other = TabOf(program, QLatin1String(name));
                if (!other || other->current || !other->shown.contains(other->tab))
                    continue;
                const int front = MeanLuma(shot, cuts->tab.adjusted(2, 2, -2, -2));
                const int behind = MeanLuma(shot, other->tab.adjusted(2, 2, -2, -2));
                if (front <= behind)
                    return QStringLiteral("%1: tab in front %2, behind %3").arg(when).arg(front).arg(behind);
                return QString();
            }
            return QStringLiteral("%1: no other tab in view").arg(when);
        };
        const QString restarted = bothInSight(QStringLiteral("restart"));
        QVERIFY2(restarted.isEmpty(), qPrintable(restarted));

        // Save As under a name of 250 characters, typed into the dialog.
        const QString name = QString(244, QLatin1Char('n')) + QStringLiteral(".kwrk2");
        QCOMPARE(name.size(), 250);
        const QString path = rig.home.dir.filePath(name);
        QVERIFY(KeysTo(window->id, {QStringLiteral("ctrl+shift+s")}));
        QVERIFY2(PollUntil([&] { return program.Ask("modal", QStringLiteral("modal ")).contains("Save Project"); },
                           kTimeoutMs),
                 "no Save Project dialog");
        // Keys reach the dialog once it holds the focus, which on a busy
        // machine may come after the program reports it: the name is typed
        // into the focused dialog until its name field shows it whole.
        std::optional<ShownWindow> dialog;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         dialog = ShownTitled(program.process.processId(), {QStringLiteral("Save Project")});
                         return dialog.has_value();
                     },
                     kTimeoutMs),
                 "the Save Project dialog is not shown");
        QString typed;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         if (!KeysTo(dialog->id, {QStringLiteral("ctrl+a")}) ||
                             !Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), path}))
                             return false;
                         typed = program.Ask("text fileNameEdit", QStringLiteral("text fileNameEdit"))
                                     .mid(QStringLiteral("text fileNameEdit ").size());
                         return typed == path;
                     },
                     kTimeoutMs),
                 qPrintable(typed));
        QVERIFY(KeysTo(dialog->id, {QStringLiteral("Return")}));
        const QString saved = QStringLiteral("Project file saved as %1.").arg(QFileInfo(path).completeBaseName());
        QString message;
        // A Return the dialog never took (it still shows a while later) is
        // pressed again.
        QElapsedTimer sinceReturn;
        sinceReturn.start();
        QVERIFY2(PollUntil(
                     [&]
                     {
                         message = program.Ask("text messageLabel", QStringLiteral("text messageLabel"))
                                       .mid(QStringLiteral("text messageLabel ").size());
                         if (message == saved)
                             return true;
                         if (sinceReturn.elapsed() > 5000 &&
                             program.Ask("modal", QStringLiteral("modal ")).contains("Save Project"))
                         {
                             KeysTo(dialog->id, {QStringLiteral("Return")});
                             sinceReturn.restart();
                         }
                         return false;
                     },
                     kTimeoutMs),
                 qPrintable(message));
        QVERIFY(QFileInfo::exists(path));
        // The window as it stands now: as wide as the screen at most.
        const std::optional<ShownWindow> after = MainWindowOf(program.process.processId());
        QVERIFY(after);
        QVERIFY2(screenRect.contains(QRect(after->x, after->y, after->width, after->height)),
                 qPrintable(text(QRect(after->x, after->y, after->width, after->height))));
        // The message is drawn inside the status bar, on the screen.
        const QRect label = program.Where(QStringLiteral("messageLabel"));
        QVERIFY2(screenRect.contains(label), qPrintable(text(label)));
        const QImage bar = Screenshot(rig.home.dir.filePath(QStringLiteral("saved.png")));
        QVERIFY(!bar.isNull());
        Keep(bar, QStringLiteral("laptop_1366_saved.png"));
        QVERIFY2(InkIn(bar, label, 60) > 40, "the message is not drawn");
        const QString saveAs = bothInSight(QStringLiteral("saved"));
        QVERIFY2(saveAs.isEmpty(), qPrintable(saveAs));

        QVERIFY(program.Quit());
    }
};

QTEST_GUILESS_MAIN(TestLaptopStartWindow)
#include "tst_laptopstartwindow.moc"
