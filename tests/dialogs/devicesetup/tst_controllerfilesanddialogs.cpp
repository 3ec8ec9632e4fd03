// The laser files panel on fake by-index and by-name controllers, the iLaser
// information dialog on the real iLaser driver, and the portrait orientation
// chooser's pictures (probed pixel by pixel).

#include "CoreGui/foundation/DeviceHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "dialogs/devicesetup/ILaserDeviceInfo.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/devicesetup/PortraitToLandscapeChooser.h"
#include "laser/makers/Protocol_GRBL_iLaser.h"

#include "support/ControllerToolFakes.h"
#include "support/WidgetFakes.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace
{
// Names count from 1 and indexes from 0, so index 2 is JOB3.RD with "20 s". Keep the offset in
// mind when a test selects row 3 and expects JOB4.RD.
QList<ControllerFile> Files(int count)
{
    QList<ControllerFile> files;
    for (int i = 0; i < count; ++i)
        files.append({"JOB" + QByteArray::number(i + 1) + ".RD", QByteArray::number(i * 10) + " s"});
    return files;
}

// Replaces the selection with the given zero-based rows. The rows must exist, since topLevelItem
// returns null outside the list, so the tests press Refresh first.
void Select(QTreeWidget* tree, const QList<int>& rows)
{
    tree->clearSelection();
    for (int r : rows)
        tree->topLevelItem(r)->setSelected(true);
}

// Registers itself as the device hooks for as long as it lives and unregisters in the destructor,
// so no pointer to a dead spy stays behind.
struct UploadSpy : RecordingWindow, DeviceHooks
{
    UploadSpy() { SetDeviceHooks(this); }
    ~UploadSpy() override { SetDeviceHooks(nullptr); }
    void SendMachineFile(bool toStorage) override { uploads.append(toStorage); }
    QList<bool> uploads;
};
} // namespace

class TestControllerFilesAndDialogs : public QObject
{
    Q_OBJECT

    ToolController m_driver;
    QList<int> m_pauses;
    // The query installed in init reads this member at each call, so a test can press Shift simply
    // by assigning it.
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;

    // Finds a button by its object name. The callers use the result unchecked, so renaming a
    // button in the panel means renaming it here too.
    QPushButton* Button(LaserFilesWidget& panel, const char* name)
    {
        return panel.findChild<QPushButton*>(QLatin1StringView(name));
    }

private slots:
    // Qt Test runs this before every test function and every data row. One driver object serves
    // them all, so a setting that some test changes has to be reset here or it leaks into the next
    // one.
    void init()
    {
        m_driver.files = Files(8);
        m_driver.calls.clear();
        m_driver.deletedAt.clear();
        m_driver.deletedNamed.clear();
        m_driver.failDeleteAt = -1;
        m_driver.byIndex = true;
        m_driver.timeCalc = false;
        m_driver.listResult = true;
        m_driver.name = QStringLiteral("Ruida");
        m_pauses.clear();
        m_modifiers = Qt::NoModifier;
        SetCurrentProtocol(&m_driver);
        // The fake pause returns at once. It also writes into the driver's call log, which lets a
        // test check where a pause falls between two driver calls.
        LaserFilesWidget::SetPause([this](int ms) {
            m_pauses.append(ms);
            m_driver.calls.append(QStringLiteral("pause %1").arg(ms));
        });
        SetKeyboardModifierQuery([this] { return m_modifiers; });
    }

    // Runs after a failed test as well. The empty function brings back the real pause, and
    // clearing the hooks drops the lambdas that hold a pointer to this object.
    void cleanup()
    {
        SetCurrentProtocol(nullptr);
        LaserFilesWidget::SetPause({});
        SetKeyboardModifierQuery({});
    }

    void refreshListsRows()
    {
        LaserFilesWidget panel;
        QCOMPARE(panel.windowTitle(), QStringLiteral("File List"));
        QTreeWidget* tree = panel.Tree();
        QCOMPARE(tree->headerItem()->text(0), QStringLiteral(" # "));
        QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Name"));
        QCOMPARE(tree->headerItem()->text(2), QStringLiteral("Info"));
        Button(panel, "pbRefresh")->click();
        // Compares the whole log, so a second listing or any other driver call would fail too.
        QCOMPARE(m_driver.calls, QStringList{"list 1"});
        QCOMPARE(tree->topLevelItemCount(), 8);
        QCOMPARE(tree->topLevelItem(2)->text(0), QStringLiteral("3"));
        QCOMPARE(tree->topLevelItem(2)->text(1), QStringLiteral("JOB3.RD"));
        QCOMPARE(tree->topLevelItem(2)->text(2), QStringLiteral("20 s"));
        // A failed refresh keeps the rows; an empty controller empties them.
        m_driver.listResult = false;
        Button(panel, "pbRefresh")->click();
        QCOMPARE(tree->topLevelItemCount(), 8);
        m_driver.listResult = true;
        m_driver.files.clear();
        Button(panel, "pbRefresh")->click();
        QCOMPARE(tree->topLevelItemCount(), 0);
    }

    // Start needs exactly one row, Delete at least one, and the time calculation exactly one plus
    // a driver that supports it. The first row has that support and still expects the time button
    // off, because two files are selected.
    void selectionEnablesButtons_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("timeCalc");
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("time");
        QTest::newRow("two rows") << QList<int>{1, 3} << true << false << true << false;
        QTest::newRow("one row, time calc") << QList<int>{1} << true << true << true << true;
        QTest::newRow("one row, no time calc") << QList<int>{1} << false << true << true << false;
        QTest::newRow("none") << QList<int>{} << true << false << false << false;
    }

    void selectionEnablesButtons()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, timeCalc);
        QFETCH(bool, run);
        QFETCH(bool, remove);
        QFETCH(bool, time);
        m_driver.timeCalc = timeCalc;
        LaserFilesWidget panel;
        Button(panel, "pbRefresh")->click();
        // Selecting a row first enables buttons, so the "none" case has to switch them off again
        // and can't pass on their initial state.
        Select(panel.Tree(), {0});
        Select(panel.Tree(), rows);
        QCOMPARE(Button(panel, "pbRun")->isEnabled(), run);
        QCOMPARE(Button(panel, "pbDelete")->isEnabled(), remove);
        QCOMPARE(Button(panel, "pbCalcTime")->isEnabled(), time);
    }

    // Removing an entry from an indexed list moves the later ones down: with 2 deleted first, file
    // 7 would sit at 6 and the wrong file would go next. Hence 7, 5, 2.
    void deleteHighestFirst_data()
    {
        QTest::addColumn<int>("failAt");
        QTest::addColumn<QList<int>>("deleted");
        QTest::newRow("all succeed") << -1 << QList<int>{7, 5, 2};
        // Index 5 is in the list because it was attempted; the failure stops the loop before 2.
        QTest::newRow("failure at 5 spares 2") << 5 << QList<int>{7, 5};
    }

    void deleteHighestFirst()
    {
        QFETCH(int, failAt);
        QFETCH(QList<int>, deleted);
        RecordingBoxes boxes;
        boxes.yesNo = {true};
        m_driver.failDeleteAt = failAt;
        LaserFilesWidget panel;
        Button(panel, "pbRefresh")->click();
        // Neither ascending nor descending, so the expected order can't come from the order of
        // selection.
        Select(panel.Tree(), {2, 7, 5});
        // Drops the listing made by Refresh, so the log starts with the first deletion.
        m_driver.calls.clear();
        Button(panel, "pbDelete")->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Delete file(s)?"));
        QCOMPARE(boxes.boxes.first().text, QStringLiteral("Are you sure you want to delete the selected files?"));
        QCOMPARE(m_driver.deletedAt, deleted);
        // For the failing row this gives delete 7, pause 100, delete 5, pause 100, list 1: the
        // failed attempt is followed by a pause too, and the list is still read again.
        QStringList expected;
        for (int index : deleted)
            expected << QStringLiteral("delete %1").arg(index) << QStringLiteral("pause 100");
        expected << QStringLiteral("list 1");
        QCOMPARE(m_driver.calls, expected);
        // Of eight files five remain when all three deletions succeed, and seven when only index 7
        // went.
        QCOMPARE(panel.Tree()->topLevelItemCount(), 8 - int(failAt < 0 ? 3 : 1));
    }

    void deletePausesForReal()
    {
        // Takes out the fake from init so that the real wait runs; Shift keeps the question box
        // from blocking the test.
        LaserFilesWidget::SetPause({});
        m_modifiers = Qt::ShiftModifier;
        LaserFilesWidget panel;
        Button(panel, "pbRefresh")->click();
        Select(panel.Tree(), {1, 4});
        QElapsedTimer clock;
        clock.start();
        Button(panel, "pbDelete")->click();
        // Two deletions with 100 ms after each. Only the lower bound is checked, as a busy machine
        // may take longer.
        QVERIFY(clock.elapsed() >= 200);
        QCOMPARE(m_driver.deletedAt, (QList<int>{4, 1}));
    }

    // With Shift held both delete buttons act at once, and the box recorder must stay empty.
    void shiftSkipsQuestions()
    {
        RecordingBoxes boxes;
        m_modifiers = Qt::ShiftModifier;
        LaserFilesWidget panel;
        Button(panel, "pbRefresh")->click();
        Select(panel.Tree(), {3});
        Button(panel, "pbDelete")->click();
        Button(panel, "pbDeleteAll")->click();
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(m_driver.deletedAt, QList<int>{3});
        QVERIFY(m_driver.calls.contains(QStringLiteral("delete all")));
        QCOMPARE(panel.Tree()->topLevelItemCount(), 0);
    }

    void questionsCanRefuse()
    {
        RecordingBoxes boxes;
        boxes.yesNo = {false, false};
        LaserFilesWidget panel;
        Button(panel, "pbRefresh")->click();
        Select(panel.Tree(), {3});
        Button(panel, "pbDelete")->click();
        Button(panel, "pbDeleteAll")->click();
        QCOMPARE(boxes.Titles(), (QStringList{"Delete file(s)?", "Delete all files?"}));
        // A single selected file is named in the question, here row 3 with JOB4.RD, while several
        // files get the general wording.
        QCOMPARE(boxes.boxes.first().text, QStringLiteral("Are you sure you want to delete 'JOB4.RD'?"));
        QCOMPARE(boxes.boxes.at(1).text, QStringLiteral("Are you sure you want to delete all hosted files?"));
        QVERIFY(m_driver.deletedAt.isEmpty());
        QVERIFY(!m_driver.calls.contains(QStringLiteral("delete all")));
    }

    // Names go back to the controller as the bytes it sent.
    void namesKeepTheirBytes()
    {
        RecordingBoxes boxes;
        boxes.yesNo = {true};
        // The two non-ASCII letters take two bytes each in UTF-8, so the name has 11 characters
        // but 13 bytes, and a wrong conversion on the way back would change it.
        const QByteArray name = QStringLiteral("Grüße.gcode").toUtf8();
        // Makes the fake address files by name, so the panel must pass bytes where the other tests
        // pass an index.
        m_driver.byIndex = false;
        m_driver.timeCalc = true;
        m_driver.files = {{"A.GC", ""}, {name, "12 s"}};
        LaserFilesWidget panel;
        Button(panel, "pbRefresh")->click();
        QCOMPARE(panel.Tree()->topLevelItem(1)->text(1), QStringLiteral("Grüße.gcode"));
        Select(panel.Tree(), {1});
        QCOMPARE(panel.SelectedFileName(), name);
        Button(panel, "pbRun")->click();
        Button(panel, "pbCalcTime")->click();
        QCOMPARE(m_pauses.last(), 200);
        // The time calculation ends with a new listing, which replaces the rows, so the file has
        // to be selected again before Delete.
        Select(panel.Tree(), {1});
        Button(panel, "pbDelete")->click();
        QCOMPARE(m_driver.deletedNamed, QList<QByteArray>{name});
        // The log holds names in hex, which compares the exact bytes whatever their encoding.
        QVERIFY(m_driver.calls.contains(QStringLiteral("run ") + QString::fromLatin1(name.toHex())));
        QVERIFY(m_driver.calls.contains(QStringLiteral("time ") + QString::fromLatin1(name.toHex())));
    }

    void runAndTimeByIndex()
    {
        m_driver.timeCalc = true;
        LaserFilesWidget panel;
        Button(panel, "pbRefresh")->click();
        Select(panel.Tree(), {4});
        m_driver.calls.clear();
        Button(panel, "pbRun")->click();
        Button(panel, "pbCalcTime")->click();
        // Start sends one command and leaves the list alone. The time calculation waits 200 ms and
        // then lists again, so the new info shows up.
        QCOMPARE(m_driver.calls, (QStringList{"run 4", "time 4", "pause 200", "list 1"}));
    }

    void startReadsQueueOnCorvanePro()
    {
        LaserFilesWidget panel;
        m_driver.name = QStringLiteral("Corvane Pro");
        // The label depends on the current driver's name and is worked out in this call, so each
        // change of name or driver is followed by it. With no driver it falls back to "Start".
        panel.UpdateForDevice();
        QCOMPARE(Button(panel, "pbRun")->text(), QStringLiteral("Queue"));
        m_driver.name = QStringLiteral("Ruida");
        panel.UpdateForDevice();
        QCOMPARE(Button(panel, "pbRun")->text(), QStringLiteral("Start"));
        SetCurrentProtocol(nullptr);
        panel.UpdateForDevice();
        QCOMPARE(Button(panel, "pbRun")->text(), QStringLiteral("Start"));
        // Without a driver nothing happens.
        Button(panel, "pbRefresh")->click();
        Button(panel, "pbDeleteAll")->click();
        QVERIFY(m_driver.calls.isEmpty());
    }

    void uploadGoesThroughTheWindow()
    {
        UploadSpy window;
        LaserFilesWidget panel;
        Button(panel, "pbUpload")->click();
        // The panel asks for an upload to storage through the hooks, hence true, and then reads
        // the list again to show the new file.
        QCOMPARE(window.uploads, QList<bool>{true});
        QCOMPARE(m_driver.calls, QStringList{"list 1"});
    }

    void enableControls()
    {
        LaserFilesWidget panel;
        panel.EnableControls(false);
        QVERIFY(!panel.Tree()->isEnabled());
        QVERIFY(!Button(panel, "pbDeleteAll")->isEnabled());
        panel.EnableControls(true);
        QVERIFY(panel.Tree()->isEnabled());
        QVERIFY(Button(panel, "pbUpload")->isEnabled());
    }

    // --- iLaser ---

    void iLaserShowsAndKeepsValues()
    {
        // The fake driver is detached because the dialog gets its driver through SetDriver, not as
        // the current protocol.
        SetCurrentProtocol(nullptr);
        // Not connected: the queries get no answer and keep what the
        // driver holds.
        Protocol_GRBL_iLaser driver;
        // Declared before the dialog and so destroyed after it, which keeps the pointer given to
        // SetDriver valid for the dialog's whole life.
        driver.machineName = "iLaser 4060";
        driver.softwareVersion = "1.3.2";
        driver.hardwareVersion = "2.0";
        // 21.5 and 33.25 are exact in binary floating point, so the labels show them without
        // rounding digits; 0.0 must read "0".
        driver.temperatures[0] = 21.5f;
        driver.temperatures[1] = 0.0f;
        driver.temperatures[2] = 33.25f;
        ILaserDeviceInfo dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("iLaser"));
        // Looks the label up on each call, so it returns the text after the latest refresh.
        auto text = [&dialog](const char* name) { return dialog.findChild<QLabel*>(QLatin1StringView(name))->text(); };
        QCOMPARE(text("lblRoomTemp"), QStringLiteral("0"));
        dialog.SetDriver(&driver);
        dialog.on_pbRefresh_clicked();
        QCOMPARE(text("lblName"), QStringLiteral("iLaser 4060"));
        QCOMPARE(text("lblSoftwareVersion"), QStringLiteral("1.3.2"));
        QCOMPARE(text("lblHardwareVersion"), QStringLiteral("2.0"));
        QCOMPARE(text("lblRoomTemp"), QStringLiteral("21.5"));
        QCOMPARE(text("lblOutletTemp"), QStringLiteral("0"));
        QCOMPARE(text("lblTankTemp"), QStringLiteral("33.25"));
        // A second refresh without an answer must not blank the values already shown.
        dialog.on_pbRefresh_clicked();
        QCOMPARE(text("lblRoomTemp"), QStringLiteral("21.5"));
        QCOMPARE(text("lblName"), QStringLiteral("iLaser 4060"));
    }

    // --- orientation chooser ---

    void orientationPictures_data()
    {
        // The last two columns say where the red corner ends up: mirroring X moves it to the
        // right, mirroring Y to the bottom.
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<bool>("redRight");
        QTest::addColumn<bool>("redBottom");
        QTest::newRow("as it is") << false << false << false << false;
        QTest::newRow("mirror X") << true << false << true << false;
        QTest::newRow("mirror Y") << false << true << false << true;
    }

    void orientationPictures()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(bool, redRight);
        QFETCH(bool, redBottom);
        const QImage source(QStringLiteral(":/res/graphics/PortraitOrientation.png"));
        QVERIFY(!source.isNull());
        // The whole probe rests on the picture being red at its top left; if the resource is
        // redrawn without that, this line fails first.
        QCOMPARE(source.pixelColor(0, 0), QColor(Qt::red));
        PortraitToLandscapeChooser dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose Orientation"));
        // Set before show(), so the pictures on the buttons already take the mirroring into
        // account.
        dialog.mirrorX = mirrorX;
        dialog.mirrorY = mirrorY;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QPushButton* orig = dialog.OriginalButton();
        QCOMPARE(orig->iconSize(), source.size());
        // A quarter turn swaps width and height, while mirroring alone keeps the size.
        QCOMPARE(dialog.ClockwiseButton()->iconSize(), source.size().transposed());
        QCOMPARE(dialog.CounterClockwiseButton()->iconSize(), source.size().transposed());
        QVERIFY(orig->text().isEmpty());
        QCOMPARE(orig->toolTip(), QStringLiteral("Original"));
        QVERIFY(orig->isChecked());

        // The picture as the button paints it: find the red corner.
        const QImage shot = orig->grab().toImage();
        // The grab is in device pixels, so the icon size is scaled to match. The icon is taken to
        // be centred: in a shot 120 wide, an icon 100 wide starts at x = 10.
        const QSize icon = source.size() * shot.devicePixelRatio();
        const QPoint origin((shot.width() - icon.width()) / 2, (shot.height() - icon.height()) / 2);
        // Moves the probes away from the icon's edge, where scaling or a rounded origin could mix
        // in other colours. In the example above they sit at x = 14 and x = 105.
        const int inset = 4;
        // Thresholds and not an exact match, so slight changes of colour in painting don't matter.
        auto red = [&shot](QPoint p) {
            const QColor c = shot.pixelColor(p);
            return c.red() > 200 && c.green() < 60 && c.blue() < 60;
        };
        const QPoint topLeft = origin + QPoint(inset, inset);
        const QPoint topRight = origin + QPoint(icon.width() - 1 - inset, inset);
        const QPoint bottomLeft = origin + QPoint(inset, icon.height() - 1 - inset);
        // Takes x and y from separate corners: with mirror X the x comes from the right and the y
        // stays at the top.
        const QPoint expected(redRight ? topRight.x() : topLeft.x(), redBottom ? bottomLeft.y() : topLeft.y());
        QVERIFY2(red(expected), "the origin corner is not where it belongs");
        // The corner across must not be red, or a picture that is red all over would pass.
        QVERIFY(!red(QPoint(redRight ? topLeft.x() : topRight.x(), expected.y())));
    }

    void orientationChoices()
    {
        PortraitToLandscapeChooser dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.OriginalButton()->click();
        // The second click must leave the button checked; the three buttons act as one choice that
        // can be changed but not cleared.
        dialog.OriginalButton()->click();
        QVERIFY(dialog.OriginalButton()->isChecked());
        QCOMPARE(dialog.rotation, 0);
        dialog.ClockwiseButton()->click();
        QCOMPARE(dialog.rotation, 1);
        QVERIFY(!dialog.OriginalButton()->isChecked());
        dialog.ClockwiseButton()->click();
        QVERIFY(dialog.ClockwiseButton()->isChecked());
        dialog.CounterClockwiseButton()->click();
        // The rotation counts quarter turns: 0 for the original, 1 clockwise, -1
        // counter-clockwise.
        QCOMPARE(dialog.rotation, -1);
        QVERIFY(!dialog.ClockwiseButton()->isChecked());
        // Shown again, the current choice is checked.
        dialog.hide();
        dialog.show();
        QVERIFY(dialog.CounterClockwiseButton()->isChecked());
    }
};

QTEST_MAIN(TestControllerFilesAndDialogs)
#include "tst_controllerfilesanddialogs.moc"
