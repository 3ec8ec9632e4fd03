// The window's docking commands and layout: the dock direction by the
// device's mirroring (seen in where the shape ends up), the padding option,
// the default layout by driver kind, and the height check that stacks the
// Laser panel behind the Cuts panel, which stays in front with its tab in
// view.

#include "app/edit/EditCommands.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/jobrun/MacroDock.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "widgets/ArtBrowser.h"
#include "widgets/QNumEntry.h"

#include "support/ClickAreas.h"
#include "support/DeviceCommandFakes.h"
#include "support/DockTabs.h"
#include "support/PathFixtures.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolBar>
#include <QtTest>

namespace
{
// Empty when `dock` is its tab bar's current tab and the tab lies in the
// part of the bar that its scroll buttons leave; else what is wrong.
QString InFrontAndInView(MainWindow& window, QDockWidget* dock)
{
    // The bar is tested for null before anything is read through it. The index counts tabs within
    // that bar, so it can be compared with currentIndex() and passed to tabRect().
    const DockTab found = FindDockTab(&window, dock);
    if (!found.bar)
        return QStringLiteral("no tab bar shows %1").arg(dock->windowTitle());
    if (found.bar->currentIndex() != found.index)
        return QStringLiteral("the tab in front is %1").arg(found.bar->tabText(found.bar->currentIndex()));
    const QRect shown = TabsShown(found.bar);
    const QRect tab = found.bar->tabRect(found.index);
    // The whole tab has to lie in the shown part, so one that is scrolled half out of view fails
    // too. QRect::right() is left + width - 1, so the message gives both ranges with their last
    // pixel included.
    if (!shown.contains(tab))
        return QStringLiteral("the tab at %1..%2 of a bar showing %3..%4")
            .arg(tab.left())
            .arg(tab.right())
            .arg(shown.left())
            .arg(shown.right());
    // Callers compare this result with QString() in a QTRY_COMPARE, so a wait that times out
    // prints the reason found on the last try.
    return QString();
}
} // namespace

// Qt Test runs the private slots in order and calls each slot once per row of its _data partner.
// Each test builds its own SandboxedWindow, and what is set on the driver script is cleared by
// init().
class TestWindowLayout : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of the tests that add a device by kScriptedTypeName.
    void initTestCase() { RegisterScriptedType(); }
    // Runs before each data row as well as each test, so the driver flags set for one resetLayout
    // row don't carry over into the next.
    void init() { DriverScript::Reset(); }

    void docking_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        // Where the 20 mm square from (100, 100) ends on a 400 x 300 area.
        QTest::addColumn<QPointF>("corner");
        // Docking changes one coordinate and keeps the other at 100. The far edges give 400 - 20 =
        // 380 and 300 - 20 = 280, and up leads to the larger y.
        QTest::newRow("left") << "left" << false << false << QPointF(0, 100);
        QTest::newRow("left, X mirrored") << "left" << true << false << QPointF(380, 100);
        QTest::newRow("right") << "right" << false << false << QPointF(380, 100);
        QTest::newRow("right, X mirrored") << "right" << true << false << QPointF(0, 100);
        QTest::newRow("up") << "up" << false << false << QPointF(100, 280);
        QTest::newRow("up, Y mirrored") << "up" << false << true << QPointF(100, 0);
        QTest::newRow("down, Y mirrored") << "down" << false << true << QPointF(100, 280);
        // Mirroring X must leave vertical docking alone, so the result equals the plain "up" row.
        QTest::newRow("up, X mirrored") << "up" << true << false << QPointF(100, 280);
    }
    void docking()
    {
        QFETCH(QString, command);
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(QPointF, corner);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        DeviceRecord* device = AddTestDevice(QString::fromLatin1(kScriptedTypeName));
        device->mirrorX = mirrorX;
        device->mirrorY = mirrorY;
        // The mirror flags are set on the record before it becomes the current device, because the
        // next check expects the preferences to hold them already.
        window.m_deviceSwitch->SetDevice(device, QString(), false);
        QCOMPARE(GetAppPrefs()->DeviceMirrorX, mirrorX);
        AppPrefs* prefs = GetAppPrefs();
        // With no padding the square ends flush with the edge, which the expected 0, 280 and 380
        // rely on.
        prefs->DockPadding = 0.0f;
        PathShape* square = MakeSquare(100, 100, 20);
        GetCurrentProject()->AppendShape(square, true);
        window.SetSelection({square});
        // The last branch takes any other name, so a misspelt command in a new row would run as
        // "down".
        if (command == QLatin1String("left"))
            window.editCommands().on_actionDock_Left_triggered();
        else if (command == QLatin1String("right"))
            window.editCommands().on_actionDock_Right_triggered();
        else if (command == QLatin1String("up"))
            window.editCommands().on_actionDock_Up_triggered();
        else
            window.editCommands().on_actionDock_Down_triggered();
        // The bounds are floats, so they are rounded to hundredths before the comparison: 279.998
        // becomes 28000 / 100.0 = 280.
        const Rect2& box = square->GetBounds();
        QCOMPARE(QPointF(qRound(box.x * 100) / 100.0, qRound(box.y * 100) / 100.0), corner);
    }

    void dockingWithoutSelectionDoesNothing()
    {
        SandboxedWindow sandbox;
        PathShape* square = MakeSquare(100, 100, 20);
        GetCurrentProject()->AppendShape(square, true);
        sandbox.window->editCommands().on_actionDock_Left_triggered();
        // Left would have changed x, to 0 with no padding. The square is in the project but was
        // never selected, so x stays at 100.
        QCOMPARE(square->GetBounds().x, 100.0f);
    }

    void options()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        // These pointers are used below, and a failed QVERIFY leaves the function before that
        // happens.
        QVERIFY(window.dockMoveAsGroupBox && window.dockLockInnerBox && window.dockPaddingEntry);
        QCOMPARE(window.dockMoveAsGroupBox->parentWidget()->parentWidget(), window.ui->tbDocking);
        QCOMPARE(window.dockMoveAsGroupBox->text(), QStringLiteral("Move as group"));
        QCOMPARE(window.dockMoveAsGroupBox->toolTip(), QStringLiteral("Move all objects as a single group"));
        QCOMPARE(window.dockLockInnerBox->text(), QStringLiteral("Lock inner objects"));
        QCOMPARE(window.dockLockInnerBox->toolTip(),
                 QStringLiteral("Inner objects move with the object surrounding them"));
        QCOMPARE(window.dockPaddingLabel->text(), QStringLiteral("Padding:"));
        QCOMPARE(window.dockPaddingLabel->toolTip(),
                 QStringLiteral("Space kept between objects when docked"));
        QCOMPARE(window.dockPaddingEntry->maximum(), 100.0f);
        AppPrefs* prefs = GetAppPrefs();
        // Written straight to the preferences, so that the false found afterwards must come from
        // the click and not from a default.
        prefs->DockMoveAsGroup = true;
        ClickInside(window.dockMoveAsGroupBox);
        QVERIFY(!prefs->DockMoveAsGroup);
        prefs->DockLockInner = true;
        ClickInside(window.dockLockInnerBox);
        QVERIFY(!prefs->DockLockInner);
    }

    void padding_data()
    {
        QTest::addColumn<float>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("updating");
        QTest::addColumn<float>("after");
        QTest::newRow("a new padding") << 2.0f << "2.5" << false << 2.5f;
        // 2.0004 differs from 2.0 by 0.0004, so the stored value stays. QCOMPARE on floats
        // tolerates about one part in 100000, here 0.00002, and so would still notice if 2.0004
        // had been stored.
        QTest::newRow("equal within 0.001") << 2.0f << "2.0004" << false << 2.0f;
        QTest::newRow("just past 0.001") << 2.0f << "2.002" << false << 2.002f;
        QTest::newRow("while the window fills its controls") << 2.0f << "7" << true << 2.0f;
    }
    void padding()
    {
        QFETCH(float, stored);
        QFETCH(QString, typed);
        QFETCH(bool, updating);
        QFETCH(float, after);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        AppPrefs* prefs = GetAppPrefs();
        prefs->DockPadding = stored;
        // With this flag set, typing must not reach the preferences. It is raised only after the
        // window has been built.
        window.updatingControls = updating;
        QLineEdit* edit = window.dockPaddingEntry->lineEdit();
        // Selecting the old text makes the first key replace it. No Enter follows, so typing alone
        // has to store the padding.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        window.updatingControls = false;
        QCOMPARE(prefs->DockPadding, after);
    }

    void resetLayout_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("console");
        QTest::addColumn<bool>("files");
        // The move panel is expected for both drivers that are not galvo, the console only with
        // G-code and the file list only with file storage.
        QTest::newRow("no driver") << "" << false << false << false;
        QTest::newRow("galvo") << "galvo" << false << false << false;
        QTest::newRow("G-code") << "gcode" << true << true << false;
        QTest::newRow("stores files") << "files" << true << false << true;
    }
    void resetLayout()
    {
        QFETCH(QString, driver);
        QFETCH(bool, move);
        QFETCH(bool, console);
        QFETCH(bool, files);
        // The flags are set before the device is chosen, and at most one is true. The "no driver"
        // row leaves all three false and sets no device.
        DriverScript& script = DriverScript::Get();
        script.galvo = driver == QLatin1String("galvo");
        script.console = driver == QLatin1String("gcode");
        script.fileStorage = driver == QLatin1String("files");
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        if (!driver.isEmpty())
            window.m_deviceSwitch->SetDevice(AddTestDevice(QString::fromLatin1(kScriptedTypeName)), QString(),
                                             false);
        // These bars and panels are put into the opposite of their default state, so the reset has
        // to change each of them to pass.
        window.ui->tbArrangeLong->show();
        window.ui->tbMain->hide();
        window.artBrowser->show();
        window.cameraPanel->show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        window.on_actionReset_to_Default_Layout_triggered();

        QVERIFY(window.ui->tbArrangeLong->isHidden());
        for (QToolBar* bar : {window.ui->tbMain, window.ui->tbTools, window.ui->tbBoolTools,
                              window.ui->tbArrangement, window.ui->tbNumericEdits, window.ui->tbText,
                              window.ui->tbCutPalette, window.ui->tbModes, window.ui->tbDocking})
            QVERIFY2(!bar->isHidden(), qPrintable(bar->objectName()));
        QCOMPARE(window.toolBarArea(window.ui->tbTools), Qt::LeftToolBarArea);
        QCOMPARE(window.toolBarArea(window.ui->tbCutPalette), Qt::BottomToolBarArea);
        // A break before this bar means that it starts a new row in its toolbar area.
        QVERIFY(window.toolBarBreak(window.ui->tbNumericEdits));
        QVERIFY(window.artBrowser->isHidden());
        // A hidden panel still belongs to a dock area, so its place can be checked without showing
        // it.
        QCOMPARE(window.dockWidgetArea(window.artBrowser), Qt::LeftDockWidgetArea);
        QVERIFY(window.cameraPanel->isHidden());
        QVERIFY(window.variableTextDock->isHidden());
        QCOMPARE(!window.moveDock->isHidden(), move);
        QCOMPARE(window.moveDock->isEnabled(), move);
        QCOMPARE(!window.consoleDock->isHidden(), console);
        QCOMPARE(!window.macroDock->isHidden(), console);
        QCOMPARE(window.macroDock->isEnabled(), console);
        QCOMPARE(!window.laserFilesDock->isHidden(), files);
        QCOMPARE(window.dockWidgetArea(window.ui->dwCuts), Qt::RightDockWidgetArea);
        // This holds for every row, so the move panel must share the Cuts tab group even where it
        // is hidden.
        QVERIFY(window.tabifiedDockWidgets(window.ui->dwCuts).contains(window.moveDock));
        QVERIFY(window.tabifiedDockWidgets(window.ui->dwLaser).contains(window.cutLibrary));
    }

    void stacking_data()
    {
        QTest::addColumn<int>("overMinimum");
        QTest::addColumn<bool>("stacked");
        // The offset is added to the largest minimum height that still fits. One pixel more stacks
        // and exactly zero does not, which pins the comparison as strict.
        QTest::newRow("one pixel too tall") << 1 << true;
        QTest::newRow("fits exactly") << 0 << false;
        QTest::newRow("fits") << -100 << false;
    }
    void stacking()
    {
        QFETCH(int, overMinimum);
        QFETCH(bool, stacked);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        // Shown, so that its frame and its panels' tab bars are there.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScreen* screen = window.screen();
        QVERIFY(screen);
        // Too tall: frame extra + minimum height > available height - 50 x ratio.
        const int limit = int(screen->availableGeometry().height() - screen->devicePixelRatio() * 50.0) -
                          (window.frameGeometry().height() - window.height());
        // With 1040 pixels available, ratio 1 and a frame 30 pixels taller than the window, the
        // limit is 1040 - 50 - 30 = 960. A minimum of 961 gives 991 > 990 and stacks, while 960
        // gives 990 and fits.
        window.setMinimumHeight(limit + overMinimum);
        // Checked before the reset, so a wrong decision shows up apart from a wrong layout.
        QCOMPARE(window.DocksNeedStacking(), stacked);
        window.on_actionReset_to_Default_Layout_triggered();
        QCOMPARE(window.tabifiedDockWidgets(window.ui->dwCuts).contains(window.ui->dwLaser), stacked);
        QCOMPARE(window.tabifiedDockWidgets(window.ui->dwCuts).contains(window.cutLibrary), stacked);
        // The layer list in front, stacked or not.
        QTRY_COMPARE(InFrontAndInView(window, window.ui->dwCuts), QString());
        // When apart, Laser has a tab bar of its own and must be in front there too.
        if (!stacked)
            QTRY_COMPARE(InFrontAndInView(window, window.ui->dwLaser), QString());
    }

    void sizeCheckStacksSeparatePanels()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        // Starts from separate panels, confirmed by the next check, so any stacking found later
        // comes from the size check.
        window.ResetDockLayout(false);
        QVERIFY(!window.tabifiedDockWidgets(window.ui->dwCuts).contains(window.ui->dwLaser));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Far taller than usual screens, so the panels can't fit side by side with their full
        // height.
        window.setMinimumHeight(5000);
        window.doWindowSizeCheck();
        QVERIFY(window.tabifiedDockWidgets(window.ui->dwCuts).contains(window.ui->dwLaser));
        QTRY_COMPARE(InFrontAndInView(window, window.ui->dwCuts), QString());
        // The panels are separated again by hand, and with a small minimum height the size check
        // must leave them so.
        window.setMinimumHeight(100);
        window.ResetDockLayout(false);
        window.doWindowSizeCheck();
        QVERIFY(!window.tabifiedDockWidgets(window.ui->dwCuts).contains(window.ui->dwLaser));
    }
};

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
