// Where the main window comes back: screen hashes checked against md5sum,
// the fitting and the pixel conversions by hand-worked rectangles, and the
// first show on the offscreen platform configured with a built-in panel at
// scale 1 and a second monitor at 1.5 beside it.

#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"
#include "app/shell/WindowPlacement.h"

#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/ThemeStyleCache.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/jobrun/ConsoleWidget.h"

#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Base64 of the MD5 digest of the bytes, by the shell's own tools.
QString ShellHash(const QByteArray& bytes)
{
    // md5sum prints hex followed by a file name, so the pipeline keeps the hex field, turns it
    // back into the 16 raw digest bytes and encodes those. Encoding the hex text itself would give
    // a different, longer string.
    QProcess process;
    process.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("md5sum | cut -d' ' -f1 | xxd -r -p | base64")});
    // The marker contains '<', which no Base64 text does, so a missing shell shows up as a failed
    // comparison that names its cause.
    if (!process.waitForStarted(10000))
        return QStringLiteral("<no shell>");
    process.write(bytes);
    // md5sum prints nothing before its input ends; with the channel left open the wait below would
    // run into its timeout.
    process.closeWriteChannel();
    process.waitForFinished(10000);
    // base64 ends its output with a newline, which trimming removes.
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// Stores a placement as the window would have at close.
void StorePlacement(const QRect& physical, double scale, const QString& hash)
{
    // Writes straight into the shared preferences, so the tests call it once their SandboxedWindow
    // exists and before show(), where the placement is read.
    AppPrefs* prefs = GetAppPrefs();
    prefs->WindowPosX = float(physical.x());
    prefs->WindowPosY = float(physical.y());
    prefs->WindowSizeX = float(physical.width());
    prefs->WindowSizeY = float(physical.height());
    prefs->WindowScale = float(scale);
    prefs->WindowScreenHash = hash;
    prefs->WindowIsMaximized = false;
}

// The index follows the order in the configuration written by main(): 0 is the panel at scale 1, 1
// the monitor at 1.5 whose left edge lies at x = 1280.
QScreen* Screen(int index)
{
    return QGuiApplication::screens().at(index);
}

// The size a window first takes as it shows: its form's, or more where the
// bars and panels need more in the fonts of the machine.
class FirstShownSize : public QObject
{
public:
    // Create it before show(), or the first resize has already gone by unseen.
    explicit FirstShownSize(QWidget& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A default QSize is invalid (-1 x -1), which marks that nothing has been recorded. Later
        // resizes, such as the cut to the screen, therefore leave the first size in place.
        if (e->type() == QEvent::Resize && !size.isValid())
            size = static_cast<QResizeEvent*>(e)->size();
        // The event is only watched; returning true would keep it from the window.
        return false;
    }
    QSize size;
};
} // namespace

// Qt Test runs the private slots in the order they are declared and calls each one once per row of
// the slot with the same name plus _data. Tests that show a window build a new SandboxedWindow, as
// the first placement happens once in a window's life.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    // The rectangles expected further down rest on these two ratios, so a configuration that was
    // not picked up fails here first.
    void twoScreens()
    {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(Screen(0)->devicePixelRatio(), 1.0);
        QCOMPARE(Screen(1)->devicePixelRatio(), 1.5);
    }

    void screenHash_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QByteArray>("hashed");
        // The hashed column holds the bytes expected to go into the digest. A name containing
        // "Built-in" counts as just that word, followed by the serial, so this row and the next
        // share a hash although their names differ.
        QTest::newRow("built-in panel") << "Built-in Retina Display"
                                        << "SN042" << QByteArray("Built-inSN042");
        QTest::newRow("renamed built-in panel") << "Color LCD Built-in"
                                                << "SN042" << QByteArray("Built-inSN042");
        QTest::newRow("monitor") << "DELL U2720Q"
                                 << "7H2K" << QByteArray("DELL U2720Q7H2K");
        // É is the single byte C9 in Latin-1 but two bytes in UTF-8, so the row tells the
        // encodings apart. The literal is split because the "c" of "cran" would otherwise be read
        // as another hex digit of the escape.
        QTest::newRow("Latin-1 name") << QString::fromUtf8("Écran") << ""
                                      << QByteArray("\xC9"
                                                    "cran");
        // Lower-case "built-in" is not the special word, so the name is hashed as it stands; a
        // match that ignored case would hash "Built-inX".
        QTest::newRow("letter case counts") << "built-in"
                                            << "X" << QByteArray("built-inX");
    }
    void screenHash()
    {
        QFETCH(QString, name);
        QFETCH(QString, serial);
        QFETCH(QByteArray, hashed);
        QCOMPARE(ScreenHashOf(name, serial), ShellHash(hashed));
    }

    void screenIndex()
    {
        // An empty hash and the hash of an absent screen both give -1, never a default screen;
        // falling back to one is left to the caller.
        QCOMPARE(ScreenIndexForHash(QString()), -1);
        QCOMPARE(ScreenIndexForHash(ScreenHash(Screen(1))), 1);
        QCOMPARE(ScreenIndexForHash(ScreenHash(Screen(0))), 0);
        QCOMPARE(ScreenIndexForHash(ScreenHashOf(QStringLiteral("gone"), QString())), -1);
        // The configured name is "Built-in Display", yet the bare word gives the same hash, so the
        // shortening also applies to names read from a real QScreen.
        QCOMPARE(ScreenHash(Screen(0)), ScreenHashOf(QStringLiteral("Built-in"), Screen(0)->serialNumber()));
    }

    void fit_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QRect>("fitted");
        // The area covers x from 100 up to 1100 and y from 50 up to 850, the upper ends excluded.
        const QRect area(100, 50, 1000, 800);
        QTest::newRow("inside") << area << QRect(200, 100, 300, 200) << false << QRect(200, 100, 300, 200);
        // A relative result is counted from the area's top-left corner: 200 - 100 = 100 and 100 -
        // 50 = 50.
        QTest::newRow("inside, relative")
            << area << QRect(200, 100, 300, 200) << true << QRect(100, 50, 300, 200);
        // The width is cut to 1000 first; at that width only x = 100 fits. The vertical axis,
        // which fits, keeps its 100.
        QTest::newRow("wider than the area")
            << area << QRect(400, 100, 1500, 200) << false << QRect(100, 100, 1000, 200);
        // 900 + 400 = 1300 passes the edge at 1100. The rectangle is then centred on that axis,
        // not pushed back to the edge: 100 + (1000 - 400) / 2 = 400, where pushing would give 700.
        QTest::newRow("past the right edge")
            << area << QRect(900, 100, 400, 200) << false << QRect(400, 100, 400, 200);
        // The same centring vertically: 700 + 400 = 1100 passes 850, so y becomes 50 + (800 - 400)
        // / 2 = 250.
        QTest::newRow("past the bottom edge")
            << area << QRect(200, 700, 300, 400) << false << QRect(200, 250, 300, 400);
        // On this side the rectangle does move to the edge: x goes from -50 to 100 and y from 0 to
        // 50, with the size kept. Centring would give (450, 350).
        QTest::newRow("left of and above the area")
            << area << QRect(-50, 0, 300, 200) << false << QRect(100, 50, 300, 200);
        QTest::newRow("taller and wider") << area << QRect(0, 0, 3000, 2000) << false << area;
    }
    void fit()
    {
        QFETCH(QRect, area);
        QFETCH(QRect, rect);
        QFETCH(bool, relative);
        QFETCH(QRect, fitted);
        QCOMPARE(FitRectIntoArea(area, rect, relative), fitted);
    }

    void conversions_data()
    {
        QTest::addColumn<QRect>("physical");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRect>("logical");
        // Corners (150, 75) and (1049, 674) divided by 1.5 and truncated.
        QTest::newRow("1.5") << QRect(150, 75, 900, 600) << 1.5 << QRect(QPoint(100, 50), QPoint(699, 449));
        QTest::newRow("1") << QRect(150, 75, 900, 600) << 1.0 << QRect(150, 75, 900, 600);
        // The corners (3, 3) and (12, 12) halve to 1.5 and 6, truncated to 1 and 6. Both corners
        // count as inside, so the result is 6 pixels wide, not the 5 that halving the width would
        // give.
        QTest::newRow("2, odd corner") << QRect(3, 3, 10, 10) << 2.0 << QRect(QPoint(1, 1), QPoint(6, 6));
    }
    // The two directions are not exact inverses. The corner (699, 449) times 1.5 is (1048.5,
    // 673.5), truncated to (1048, 673), one pixel short of the (1049, 674) it came from in the
    // first row.
    void conversions()
    {
        QFETCH(QRect, physical);
        QFETCH(double, ratio);
        QFETCH(QRect, logical);
        QCOMPARE(PhysicalToLogicalRect(physical, ratio), logical);
        // Storing multiplies the corners back.
        QCOMPARE(LogicalToPhysicalRect(QRect(QPoint(100, 50), QPoint(699, 449)), 1.5),
                 QRect(QPoint(150, 75), QPoint(1048, 673)));
        // 601 / 1.5 is about 400.67, so the odd height shows that sizes are truncated; rounding
        // would give 401.
        QCOMPARE(DeviceIndependentSize(QSize(900, 601), 1.5), QSize(600, 400));
    }

    void pinnedDockWidths_data()
    {
        QTest::addColumn<double>("saved");
        QTest::addColumn<double>("current");
        QTest::addColumn<QSize>("floatingAfter");
        QTest::addColumn<int>("dockedMaximum");
        QTest::addColumn<bool>("oldKept");
        // A floating 201 x 100 panel; a docked one between 150 and 500 wide.
        QTest::newRow("1.5 over 1") << 1.5 << 1.0 << QSize(302, 150) << 150 << true;
        // Floating sizes are multiplied by saved / current and rounded: 201 / 1.5 = 134 and 100 /
        // 1.5 = 66.67, which becomes 67. The row above rounds 301.5 up to 302. A docked panel is
        // instead pinned by lowering its maximum to its minimum of 150.
        QTest::newRow("1 over 1.5") << 1.0 << 1.5 << QSize(134, 67) << 150 << true;
        QTest::newRow("same ratio") << 1.5 << 1.5 << QSize(201, 100) << 500 << false;
        QTest::newRow("nothing saved counts as the current") << 0.0 << 1.5 << QSize(201, 100) << 500 << false;
        // With no current ratio there is nothing to divide by, so the panels are expected to stay
        // as they are.
        QTest::newRow("no current ratio") << 1.5 << 0.0 << QSize(201, 100) << 500 << false;
    }
    void pinnedDockWidths()
    {
        QFETCH(double, saved);
        QFETCH(double, current);
        QFETCH(QSize, floatingAfter);
        QFETCH(int, dockedMaximum);
        QFETCH(bool, oldKept);
        QMainWindow window;
        auto* floating = new QDockWidget(QStringLiteral("Floating"), &window);
        auto* docked = new QDockWidget(QStringLiteral("Docked"), &window);
        auto* fixed = new QDockWidget(QStringLiteral("Fixed"), &window);
        window.addDockWidget(Qt::RightDockWidgetArea, docked);
        window.addDockWidget(Qt::RightDockWidgetArea, fixed);
        window.addDockWidget(Qt::LeftDockWidgetArea, floating);
        // Floating comes before the resize, since the main window's layout decides the size of a
        // docked panel.
        floating->setFloating(true);
        floating->resize(201, 100);
        docked->setMinimumWidth(150);
        docked->setMaximumWidth(500);
        // Its minimum already equals its maximum, so there is nothing to pin: the checks at the
        // end expect 180 unchanged and no OldMaxWidth.
        fixed->setFixedWidth(180);

        PinDockWidthsForScale(&window, saved, current);

        QCOMPARE(floating->size(), floatingAfter);
        QCOMPARE(docked->maximumWidth(), dockedMaximum);
        // OldMaxWidth carries the panel's former maximum, so that the pin can be undone later; it
        // must exist only where a pin was made.
        QCOMPARE(docked->property("OldMaxWidth").isValid(), oldKept);
        if (oldKept)
            QCOMPARE(docked->property("OldMaxWidth").toInt(), 500);
        QCOMPARE(fixed->maximumWidth(), 180);
        QVERIFY(!fixed->property("OldMaxWidth").isValid());
    }

    void restoredAtAnotherScaleUnpinsTheDocks()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        // An explicit minimum stops the layout from imposing its own, which could be larger than
        // the stored rectangle and stretch the window.
        window.setMinimumSize(100, 100);
        window.ui->dwCuts->setMaximumWidth(640);
        // Only a minimum is set here, so the maximum stays at Qt's default of 16777215; the last
        // check looks for a value of that order.
        window.consoleDock->setMinimumWidth(120);
        GetAppPrefs()->WindowState = window.saveState(0);
        // Saved at 1.5 but bound for the screen at 1.0: the differing ratios are what makes the
        // docks get pinned.
        StorePlacement(QRect(150, 75, 900, 600), 1.5, ScreenHash(Screen(0)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.screen(), Screen(0));
        // Pinned while Qt laid the docks out at the new scale, then free again.
        QCOMPARE(window.ui->dwCuts->property("OldMaxWidth").toInt(), 640);
        // The property outlives the unpinning, so it proves that the pin took place while this
        // line proves that it was lifted.
        QCOMPARE(window.ui->dwCuts->maximumWidth(), 640);
        // No limit of its own: pinned it would stay at its minimum.
        QVERIFY2(window.consoleDock->maximumWidth() > 100000,
                 qPrintable(QString::number(window.consoleDock->maximumWidth())));
    }

    void restored_data()
    {
        QTest::addColumn<QRect>("physical");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("knownHash");
        QTest::addColumn<QRect>("expected");
        // At 1.0 the stored physical pixels are logical ones: a window saved at
        // 1.5 as 600 x 400 comes back 1.5 times larger.
        QTest::newRow("saved at 1.5, shown at 1.0")
            << QRect(150, 75, 900, 600) << 1.5 << 0 << true << QRect(150, 75, 900, 600);
        // Stored positions count from the screen's own corner: 150 / 1.5 = 100 is added to the
        // screen's left edge at 1280, 75 / 1.5 = 50, and 900 x 600 becomes 600 x 400.
        QTest::newRow("second screen at 1.5")
            << QRect(150, 75, 900, 600) << 1.5 << 1 << true << QRect(1280 + 100, 50, 600, 400);
        // 4000 is cut to the 1280 of the screen, which forces x from 300 to 0; y stays at 100.
        QTest::newRow("wider than the area")
            << QRect(300, 100, 4000, 600) << 1.0 << 0 << true << QRect(0, 100, 1280, 600);
        // An unknown hash drops only the choice of screen: the stored rectangle is still used, on
        // screen 0.
        QTest::newRow("hash of no screen")
            << QRect(150, 75, 900, 600) << 1.0 << 0 << false << QRect(150, 75, 900, 600);
    }
    void restored()
    {
        QFETCH(QRect, physical);
        QFETCH(double, scale);
        QFETCH(int, screen);
        QFETCH(bool, knownHash);
        QFETCH(QRect, expected);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        window.setMinimumSize(100, 100);
        GetAppPrefs()->WindowState = window.saveState(0);
        StorePlacement(physical, scale,
                       knownHash ? ScreenHash(Screen(screen))
                                 : ScreenHashOf(QStringLiteral("gone"), QString()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.screen(), Screen(screen));
        // The offscreen platform keeps a window's frame (its margins) on the
        // screen, so a rectangle as wide as the area is measured by its frame.
        const QRect shown = window.geometry().width() == Screen(screen)->availableGeometry().width()
                                ? QRect(window.frameGeometry().left(), window.geometry().top(),
                                        window.geometry().width(), window.geometry().height())
                                : window.geometry();
        QCOMPARE(shown, expected);
        // The flag is cleared once the placement is done, so later shows leave the window where it
        // is.
        QVERIFY(!window.firstShowPending);
    }

    void shiftSkipsThePlacementOnly()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        DeviceRecord* device = AddTestDevice(QString::fromLatin1(kSteeredTypeName));
        device->SetSettingBool(QLatin1StringView("DockState_Console"), true);
        window.m_deviceSwitch->SetDevice(device, QString(), false);
        // Hidden before the state is saved, so that the device's DockState_Console is the one
        // setting here that asks for the console to be visible.
        window.consoleDock->hide();
        GetAppPrefs()->WindowState = window.saveState(0);
        // The stored placement names the second screen, so ending up on screen 0 shows that it was
        // ignored.
        StorePlacement(QRect(150, 75, 900, 600), 1.0, ScreenHash(Screen(1)));
        FirstShownSize shown(window);
        // Shift is simulated only around show(), so it has to be read during that call. The query
        // is reset before the first check because a failing check leaves the function at once and
        // would carry the fake key into later tests.
        SetKeyboardModifierQuery([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
        window.show();
        SetKeyboardModifierQuery(nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.screen(), Screen(0));
        // The form's size, cut to the screen it does not fit.
        QCOMPARE(window.size(), shown.size.boundedTo(Screen(0)->availableGeometry().size()));
        QVERIFY(!window.consoleDock->isHidden());
    }

    // Nothing stored: the form's size, centred on the screen and cut to its
    // usable area; a screen high enough keeps the panels side by side.
    void firstShowFitsTheScreen()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        FirstShownSize shown(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize form = shown.size;
        const QRect area = Screen(0)->availableGeometry();
        // A precondition of the test: a form that fitted the 1280 pixels would never be cut, and
        // the width check below would prove nothing.
        QVERIFY(form.width() > area.width());
        QCOMPARE(window.width(), area.width());
        QCOMPARE(window.height(), form.height());
        // Halving an odd difference leaves half a pixel, hence the tolerance of 1.
        QVERIFY(qAbs(window.geometry().top() - (area.height() - form.height()) / 2) <= 1);
        QVERIFY(!window.tabifiedDockWidgets(window.ui->dwCuts).contains(window.ui->dwLaser));
    }

    void secondShowStaysPut()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        window.setMinimumSize(100, 100);
        GetAppPrefs()->WindowState = window.saveState(0);
        StorePlacement(QRect(150, 75, 900, 600), 1.0, ScreenHash(Screen(0)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.geometry(), QRect(150, 75, 900, 600));
        // The preferences still hold (150, 75, 900, 600), so a placement applied again on the
        // second show would undo this move and fail the last check.
        window.setGeometry(300, 200, 700, 500);
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.geometry(), QRect(300, 200, 700, 500));
    }

    void storedAndRestoredOnTheSecondScreen()
    {
        // These outlive the inner block, whose end destroys the first window and its sandbox; the
        // second window gets the placement only through them.
        QByteArray state;
        QRect physical;
        QString hash;
        {
            SandboxedWindow sandbox;
            MainWindow& window = *sandbox.window;
            window.setMinimumSize(100, 100);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setScreen(Screen(1));
            // 60 and 40 from the screen's corner, times 1.5, give the stored 90 and 60; 640 x 480
            // gives 960 x 720. The size is scaled directly: going through truncated corners, as
            // LogicalToPhysicalRect does, would give a width of 959.
            window.setGeometry(QRect(1280 + 60, 40, 640, 480));
            QCOMPARE(window.screen(), Screen(1));
            window.StoreWindowPosition();
            const AppPrefs* prefs = GetAppPrefs();
            QCOMPARE(prefs->WindowScreenHash, ScreenHash(Screen(1)));
            QCOMPARE(prefs->WindowScale, 1.5f);
            // Physical pixels from the screen's available top-left.
            QCOMPARE(QRectF(prefs->WindowPosX, prefs->WindowPosY, prefs->WindowSizeX, prefs->WindowSizeY),
                     QRectF(90, 60, 960, 720));
            physical = QRect(int(prefs->WindowPosX), int(prefs->WindowPosY), int(prefs->WindowSizeX),
                             int(prefs->WindowSizeY));
            hash = prefs->WindowScreenHash;
            state = window.saveState(0);
        }
        // The next start puts it back there at the same size.
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        window.setMinimumSize(100, 100);
        GetAppPrefs()->WindowState = state;
        StorePlacement(physical, 1.5, hash);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.screen(), Screen(1));
        // The round trip is exact: the stored right edge 90 + 960 - 1 = 1049 divided by 1.5
        // truncates to 699, and 699 - 60 + 1 = 640.
        QCOMPARE(window.geometry(), QRect(1280 + 60, 40, 640, 480));
    }
};

int main(int argc, char** argv)
{
    // Declared before the application so that the directory and its configuration file are removed
    // only after the application is gone.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens": [
        {"name": "Built-in Display", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Side Monitor", "x": 1280, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.5}
    ]})");
    // Closing flushes the text to disk before the platform plugin reads it.
    file.close();
    // Qt chooses its platform while QApplication is constructed, so the variable must be set
    // before that.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowplacement.moc"
