// Print and cut with a driver whose head positions the test sets: the
// output transform from two targets against a two-point similarity worked
// out here, the separation checks and their messages, the rotary mirror
// kept while no alignment is active, and the mode label.

#include "app/jobroad/JobRoad.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/services/CoreServices.h"

#include "dialogs/jobrun/CenterFinderDialog.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/PnCDialog.h"
#include "support/EditCommandFixtures.h"

#include <QPushButton>

#include <QLabel>
#include <QtTest>

#include <cmath>
#include <complex>

namespace
{
// Answers the head position the test set; rotary as told.
class HeadDriver : public SteeredDriver
{
public:
    // The head state is static, so a test can steer it without a pointer to the driver instance
    // that the descriptor's factory makes. The values outlive a test: the rig's constructor resets
    // readable and rotary, while x and y keep their last values until SetTarget or a test writes
    // them.
    static inline float x = 0.0f;
    static inline float y = 0.0f;
    static inline bool readable = true;
    static inline bool rotary = false;

    // A head that can't be read leaves both outputs untouched and returns false; the "unreadable
    // head" row depends on that to get its communication message.
    bool GetPositionXY(float& outX, float& outY) override
    {
        if (!readable)
            return false;
        outX = x;
        outY = y;
        return true;
    }
    bool SupportsRotarySetup() override { return true; }
    bool IsRotaryEnabled(bool& enabled) override
    {
        enabled = rotary;
        return true;
    }
    // Records the request in the call list inherited from SteeredDriver and leaves `rotary` as it
    // is, so IsRotaryEnabled goes on answering what the test set, whatever the window asked for.
    bool SetRotaryEnabled(bool enabled) override
    {
        calls.append(QStringLiteral("SetRotaryEnabled %1").arg(enabled ? "true" : "false"));
        return true;
    }
    bool SetCylinderCorrectionOn(bool on) override
    {
        calls.append(QStringLiteral("SetCylinderCorrectionOn %1").arg(on ? "true" : "false"));
        return true;
    }
};

constexpr char kHeadDriverName[] = "HeadPositionDriver";

void RegisterHeadDriver()
{
    // Every PrintAndCutRig calls this, but the flag lets one descriptor through per process, so
    // the name isn't registered again for each test or data row.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The factory hands out a fresh driver on each call. All of them read the same static head
    // state, so it doesn't matter to a test which instance the window holds.
    new ProtocolDescriptor(QString::fromLatin1(kHeadDriverName), QString(), {DeviceRecord::Connection_None},
                           [] { return new HeadDriver(); });
}

// Debug lines of the run.
QStringList g_lines;
QtMessageHandler g_previous = nullptr;
// Keeps the text of each message for the tests to look up, and passes everything but debug output
// on to the earlier handler, so warnings still show in the test log. The null check covers a
// message that arrives before the constructor has stored the handler it replaced.
void CollectLines(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_lines.append(text);
    if (g_previous && type != QtDebugMsg)
        g_previous(type, context, text);
}

// An edit rig whose current device uses HeadDriver. The message boxes are collected in `boxes` as
// "kind | title | text" strings, so a refusal can be compared as a whole. The destructor body runs
// before the members and the EditRig base go away, so messages logged while the window is torn
// down reach the earlier handler again.
struct PrintAndCutRig : EditRig
{
    ScriptedBoxes boxes;
    DeviceRecord* device = nullptr;

    PrintAndCutRig()
    {
        // Registration comes first, because the device is created by driver name and is then made
        // the current one by the device switch.
        RegisterHeadDriver();
        device = AddTestDevice(QString::fromLatin1(kHeadDriverName));
        window->m_deviceSwitch->SetDevice(device, QString(), false);
        HeadDriver::readable = true;
        HeadDriver::rotary = false;
        // Emptied just before the handler goes in, so a line logged during an earlier test or
        // during this set-up can't satisfy a check on g_lines.
        g_lines.clear();
        g_previous = qInstallMessageHandler(CollectLines);
    }
    ~PrintAndCutRig() { qInstallMessageHandler(g_previous); }

    // Sets target `index` on `shape` with the head at (x, y).
    void SetTarget(int index, Shape* shape, float x, float y)
    {
        // The position has to be in place before the command runs, because the command asks the
        // driver for it while it sets the target.
        HeadDriver::x = x;
        HeadDriver::y = y;
        Select({shape});
        if (index == 0)
            window->jobRoad().SetFirstPrintAndCutTarget();
        else
            window->jobRoad().SetSecondPrintAndCutTarget();
        Select({});
    }
};

using Complex = std::complex<double>;

// The similarity taking t1 to a1 and (scaled) t2 to a2, or turning without
// scaling: z -> a1 + (z - t1) r, with r = (a2 - a1) / (t2 - t1), of unit
// length when not scaled.
Complex Similar(Complex z, Complex t1, Complex t2, Complex a1, Complex a2, bool scaled)
{
    // Dividing the two difference vectors gives the scale as the modulus of r and the turn as its
    // argument. In alignment() t2 - t1 is 100 and a2 - a1 has length 101 at 30 degrees, so r has
    // modulus 1.01. t1 and t2 must differ, or r isn't finite.
    Complex r = (a2 - a1) / (t2 - t1);
    // Dropping the modulus keeps the turn alone: t1 still lands on a1, but t2 lands 100 mm from
    // it, in the direction of a2 and 1 mm short of it.
    if (!scaled)
        r /= std::abs(r);
    return a1 + (z - t1) * r;
}

Complex Map(const QTransform& t, Complex z)
{
    const QPointF p = t.map(QPointF(z.real(), z.imag()));
    return {p.x(), p.y()};
}

bool Finite(const QTransform& t)
{
    // Looks at the six affine entries; the projective ones aren't examined.
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(v))
            return false;
    return true;
}
} // namespace

class TestPrintAndCut : public QObject
{
    Q_OBJECT

private slots:
    void alignment_data()
    {
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<double>("k");
        // k is the expected distance between the mapped targets divided by their distance in the
        // design: 101 / 100 with scaling, 1 without.
        QTest::newRow("Align Output to Targets") << true << 1.01;
        QTest::newRow("no scaling") << false << 1.0;
    }

    // Targets 100 mm apart in the design, 101 mm apart at the laser and
    // turned by 30 degrees.
    void alignment()
    {
        QFETCH(bool, scaled);
        QFETCH(double, k);
        PrintAndCutRig rig;
        PathShape* first = rig.Square(5, 5, 10);    // centre (10, 10)
        PathShape* second = rig.Square(105, 5, 10); // centre (110, 10)
        const float a1x = 50.0f;
        const float a1y = 40.0f;
        // The second head position is about (137.469, 90.5). It is rounded to float here, as the
        // driver reports floats, and the same rounded value goes into the expected map, so the
        // comparison below can be as tight as 1e-9.
        const float a2x = float(50.0 + 101.0 * std::cos(M_PI / 6));
        const float a2y = float(40.0 + 101.0 * std::sin(M_PI / 6));
        rig.SetTarget(0, first, a1x, a1y);
        rig.SetTarget(1, second, a2x, a2y);
        QVERIFY(rig.boxes.boxes.isEmpty());
        QVERIFY(GetPrintAndCutTargets().first.valid);
        QVERIFY(GetPrintAndCutTargets().second.valid);
        QVERIFY(rig.window->ui->actionSet_Second_Target_Position->isChecked());
        // No alignment chosen yet: no change to the output.
        QVERIFY(rig.window->jobRoad().outputTransform.isIdentity());

        // Both alignments start from the same two targets. The checks after it also make sure that
        // exactly the chosen action is ticked.
        if (scaled)
            rig.window->ui->actionAlign_Output_to_Targets->trigger();
        else
            rig.window->ui->actionAlign_Output_to_Targets_no_scaling->trigger();
        QCOMPARE(rig.window->ui->actionAlign_Output_to_Targets->isChecked(), scaled);
        QCOMPARE(rig.window->ui->actionAlign_Output_to_Targets_no_scaling->isChecked(), !scaled);
        QCOMPARE(rig.window->modeLabel->text(), QStringLiteral("Enabled Mode(s): Print and Cut"));

        const QTransform& t = rig.window->jobRoad().outputTransform;
        const Complex t1(10, 10), t2(110, 10), a1(a1x, a1y), a2(a2x, a2y);
        // A mirrored transform could also take both targets to the right places, so three points
        // off the line y = 10 through the targets are compared as well.
        for (const Complex z : {t1, t2, Complex(0, 0), Complex(-30, 200), Complex(400, 300)})
        {
            const Complex got = Map(t, z);
            const Complex want = Similar(z, t1, t2, a1, a2, scaled);
            QVERIFY2(std::abs(got - want) < 1e-9, qPrintable(QStringLiteral("(%1, %2): %3, %4 against %5, %6")
                                                                 .arg(z.real())
                                                                 .arg(z.imag())
                                                                 .arg(got.real(), 0, 'g', 15)
                                                                 .arg(got.imag(), 0, 'g', 15)
                                                                 .arg(want.real(), 0, 'g', 15)
                                                                 .arg(want.imag(), 0, 'g', 15)));
        }
        // Checks the scale without going through Similar. The tolerance is wider here because a2
        // was rounded to float, which moves the distance of 101 mm by a few millionths of a
        // millimetre.
        QVERIFY(std::abs(std::abs(Map(t, t2) - Map(t, t1)) / 100.0 - k) < 1e-6);
        // The first target is the anchor: it lands on its head position in both modes, whereas the
        // second does so only with scaling.
        QVERIFY(std::abs(Map(t, t1) - a1) < 1e-9);
        QVERIFY(g_lines.contains(QStringLiteral("Print & Cut activated")));

        // Reset: identity, nothing checked, no mode.
        rig.window->ui->actionReset_Print_Cut->trigger();
        QVERIFY(rig.window->jobRoad().outputTransform.isIdentity());
        QVERIFY(!rig.window->ui->actionAlign_Output_to_Targets->isChecked());
        QVERIFY(!rig.window->ui->actionAlign_Output_to_Targets_no_scaling->isChecked());
        QVERIFY(!rig.window->ui->actionSet_First_Target_Position->isChecked());
        QVERIFY(rig.window->modeLabel->text().isEmpty());
    }

    void processOffsetIsAddedBack()
    {
        PrintAndCutRig rig;
        // The offset is switched on before the targets are set, because it already enters the
        // stored position: a head at (50, 40) with offset (2, 3) is kept as (48, 37).
        rig.device->SetSettingBool(QLatin1StringView("EnableProcessOffset"), true);
        rig.device->SetSettingFloat(QLatin1StringView("ProcessOffsetX"), 2.0f);
        rig.device->SetSettingFloat(QLatin1StringView("ProcessOffsetY"), 3.0f);
        PathShape* first = rig.Square(5, 5, 10);
        PathShape* second = rig.Square(105, 5, 10);
        rig.SetTarget(0, first, 50, 40);
        rig.SetTarget(1, second, 150, 40);
        QCOMPARE(GetPrintAndCutTargets().first.actual, Point2(48, 37));
        rig.window->jobRoad().AlignOutputToTargets();
        // The centre of the first square has to come out at (50, 40), where the head stood, and
        // not at the stored (48, 37): the transform puts back what setting the target took off.
        const QPointF t1 = rig.window->jobRoad().outputTransform.map(QPointF(10, 10));
        QVERIFY(std::abs(t1.x() - 50) < 1e-6 && std::abs(t1.y() - 40) < 1e-6);
    }

    void secondTargetTooClose()
    {
        PrintAndCutRig rig;
        PathShape* first = rig.Square(5, 5, 10);
        PathShape* second = rig.Square(105, 5, 10);
        rig.SetTarget(0, first, 50, 40);
        // The squares are 100 mm apart, so the shapes themselves are no obstacle; it is the head,
        // moved by 0.9 mm, that is refused. As it did move, the message is the one about
        // separation and not the one about having to move the laser.
        rig.SetTarget(1, second, 50.9f, 40);
        QCOMPARE(rig.boxes.boxes,
                 QStringList{"critical | Target Set Failed | Insufficient separation between targets"});
        QVERIFY(g_lines.contains(QStringLiteral(" -- Not enough separation - aborted")));
        QVERIFY(GetPrintAndCutTargets().first.valid);
        QVERIFY(!GetPrintAndCutTargets().second.valid);
        QVERIFY(!rig.window->ui->actionSet_Second_Target_Position->isChecked());
        // With one valid target there is nothing to align to, so triggering the action must leave
        // the output as it was.
        rig.window->ui->actionAlign_Output_to_Targets->trigger();
        QVERIFY(rig.window->jobRoad().outputTransform.isIdentity());
    }

    void secondTargetMessages_data()
    {
        QTest::addColumn<bool>("sameShape");
        QTest::addColumn<bool>("readable");
        // The expected message in the form ScriptedBoxes records it: kind, title and text,
        // separated by " | ".
        QTest::addColumn<QString>("box");
        QTest::newRow("same shape")
            << true << true
            << "critical | Target Set Failed | You need to select a different target for the second position";
        QTest::newRow("same head position")
            << false << true
            << "critical | Target Set Failed | You must move the laser to the location of the second target";
        QTest::newRow("unreadable head")
            << false << false
            << "critical | Communication failed | Unable to query the current position of the laser";
    }

    void secondTargetMessages()
    {
        QFETCH(bool, sameShape);
        QFETCH(bool, readable);
        QFETCH(QString, box);
        PrintAndCutRig rig;
        PathShape* first = rig.Square(5, 5, 10);
        PathShape* second = rig.Square(105, 5, 10);
        rig.SetTarget(0, first, 50, 40);
        // Changed after the first target is set, since that one needs a head that answers.
        HeadDriver::readable = readable;
        // The same-shape row moves the head to x = 200, so that the shape alone is at fault. The
        // other rows use the second square and leave the head at (50, 40), where the first target
        // was set; in the unreadable row the communication message is still the one expected, as
        // no position comes back to compare.
        rig.SetTarget(1, sameShape ? first : second, sameShape ? 200.0f : 50.0f, 40);
        QCOMPARE(rig.boxes.boxes, QStringList{box});
        QVERIFY(!GetPrintAndCutTargets().second.valid);
    }

    void reSettingTheFirstOnTheSecondsShape()
    {
        PrintAndCutRig rig;
        PathShape* first = rig.Square(5, 5, 10);
        PathShape* second = rig.Square(105, 5, 10);
        rig.SetTarget(0, first, 50, 40);
        rig.SetTarget(1, second, 150, 40);
        rig.window->jobRoad().AlignOutputToTargets();
        QVERIFY(!rig.window->jobRoad().outputTransform.isIdentity());

        // The shape of the second target now becomes the first, which would put the two design
        // points 0 mm apart and leave a similarity between them undefined. The command is expected
        // to refuse, drop both targets and end the alignment that was active.
        rig.SetTarget(0, second, 150, 40);
        const PrintAndCutTargets& targets = GetPrintAndCutTargets();
        QVERIFY(!targets.first.valid);
        QVERIFY(!targets.second.valid);
        // A division by the zero distance would show up here as infinite or NaN entries.
        QVERIFY(Finite(rig.window->jobRoad().outputTransform));
        QVERIFY(rig.window->jobRoad().outputTransform.isIdentity());
        QVERIFY(!rig.window->ui->actionAlign_Output_to_Targets->isChecked());
        QVERIFY(!rig.window->ui->actionSet_First_Target_Position->isChecked());
        QVERIFY(!rig.window->ui->actionSet_Second_Target_Position->isChecked());
        QCOMPARE(
            rig.boxes.boxes,
            QStringList{"critical | Target Set Failed | You need to select a different target for the first "
                        "position"});
    }

    void moreThanOneShapeSelected()
    {
        PrintAndCutRig rig;
        rig.Select({rig.Square(0, 0, 10), rig.Square(20, 0, 10)});
        // The menu offers the command for one shape only; the wizard's
        // button reaches it with any selection.
        QVERIFY(!rig.window->ui->actionSet_First_Target_Position->isEnabled());
        rig.window->jobRoad().SetFirstPrintAndCutTarget();
        QCOMPARE(rig.boxes.boxes,
                 QStringList{"warning | Print and Cut | Must only have one shape selected. Please "
                             "group multiple shapes to use as a target"});
        QVERIFY(!rig.window->ui->actionSet_First_Target_Position->isChecked());
        QVERIFY(!GetPrintAndCutTargets().first.shape);
        rig.Select({});
    }

    void rotaryMirrorSurvivesATarget()
    {
        PrintAndCutRig rig;
        // With a bed 300 high the mirror is y -> 300 - y and x stays, so (10, 50) goes to (10,
        // 250).
        GetAppGlobals().workspace.bedSize = Point2(400, 300);
        rig.window->jobRoad().SetRotaryMirror(true);
        QCOMPARE(rig.window->jobRoad().outputTransform.map(QPointF(10, 50)), QPointF(10, 250));
        // One target and no alignment: setting it must not rebuild the output as identity, or the
        // rotary mirror would be lost without the mode having changed.
        rig.SetTarget(0, rig.Square(5, 5, 10), 50, 40);
        QCOMPARE(rig.window->jobRoad().outputTransform.map(QPointF(10, 50)), QPointF(10, 250));
        rig.window->jobRoad().SetRotaryMirror(false);
        QVERIFY(rig.window->jobRoad().outputTransform.isIdentity());
    }

    void modeLabel()
    {
        PrintAndCutRig rig;
        // Nothing has altered a mode yet, so the update is asked for directly; with no mode on,
        // the label is empty and has the normal style.
        rig.window->jobRoad().UpdateModeIndicators();
        QVERIFY(rig.window->modeLabel->text().isEmpty());
        QCOMPARE(rig.window->modeLabel->styleSheet(),
                 GetCoreServices().styles.Lookup(QStringLiteral("LabelStatusNormal")));

        // Set after the rig is built, because its constructor clears the flag, and before the
        // alignment, after which the label has to name both modes, the rotary first.
        HeadDriver::rotary = true;
        rig.SetTarget(0, rig.Square(5, 5, 10), 50, 40);
        rig.SetTarget(1, rig.Square(105, 5, 10), 150, 40);
        rig.window->jobRoad().AlignOutputToTargets();
        QCOMPARE(rig.window->modeLabel->text(), QStringLiteral("Enabled Mode(s): Rotary, Print and Cut"));
        QCOMPARE(rig.window->modeLabel->styleSheet(),
                 GetCoreServices().styles.Lookup(QStringLiteral("LabelStatusSuccess")));
    }

    void closingTheWizardWithAnAlignmentSwitchesRotaryOff()
    {
        PrintAndCutRig rig;
        rig.SetTarget(0, rig.Square(5, 5, 10), 50, 40);
        rig.SetTarget(1, rig.Square(105, 5, 10), 150, 40);
        rig.window->jobRoad().on_actionPnCWizard_triggered();
        QVERIFY(rig.window->modelessDialog);
        QCOMPARE(rig.window->currentTool, 1);
        // Called on the job road directly: the wizard's own align button would close the wizard,
        // and here it must still be open for accept() below.
        rig.window->jobRoad().AlignOutputToTargetsNoScale();
        auto* driver = dynamic_cast<SteeredDriver*>(GetCurrentProtocol());
        QVERIFY(driver);
        // Setting up and aligning may have made driver calls already. Remembering the count lets
        // the checks look at just the calls that accept() brings about.
        const int before = int(driver->calls.size());
        rig.window->modelessDialog->accept();
        QVERIFY(!rig.window->modelessDialog);
        QStringList after = driver->calls.mid(before);
        QVERIFY2(after.contains(QStringLiteral("SetRotaryEnabled false")), qPrintable(after.join(',')));
        QVERIFY2(after.contains(QStringLiteral("SetCylinderCorrectionOn false")),
                 qPrintable(after.join(',')));
    }

    void wizardSetsTheTargetsThroughTheWindow()
    {
        PrintAndCutRig rig;
        rig.window->jobRoad().on_actionPnCWizard_triggered();
        auto* wizard = qobject_cast<PnCDialog*>(rig.window->modelessDialog.data());
        QVERIFY(wizard);
        QCOMPARE(wizard->CurrentPage(), 0);
        // The wizard is modeless because the user moves the head and picks shapes while it is
        // open, so the move dock and the drawing area stay usable; the cuts dock is locked until
        // the wizard closes.
        QVERIFY(rig.window->moveDock->isEnabled());
        QVERIFY(rig.window->ui->centralWidget->isEnabled());
        QVERIFY(!rig.window->ui->dwCuts->isEnabled());
        // The first target: the selected square with the head over its mark.
        HeadDriver::x = 50;
        HeadDriver::y = 40;
        Shape* first = rig.Square(5, 5, 10);
        rig.Select({first});
        // The click goes through the window's own target command, which reads the head and the
        // selection; after a target has been set the wizard is on its next page.
        wizard->findChild<QPushButton*>(QStringLiteral("pbSetFirst"))->click();
        QVERIFY(GetPrintAndCutTargets().first.valid);
        QCOMPARE(GetPrintAndCutTargets().first.actual, Point2(50, 40));
        QCOMPARE(wizard->CurrentPage(), 1);
        // Only x changes; y is still 40 from the first target, so the head has moved 100 mm, which
        // matches the distance between the squares.
        HeadDriver::x = 150;
        rig.Select({rig.Square(105, 5, 10)});
        wizard->findChild<QPushButton*>(QStringLiteral("pbSetSecond"))->click();
        QCOMPARE(wizard->CurrentPage(), 2);
        // Aligning is the last step: it ticks the action, closes the wizard and gives the cuts
        // dock back.
        wizard->findChild<QPushButton*>(QStringLiteral("pbAlignOutput"))->click();
        QVERIFY(!rig.window->modelessDialog);
        QVERIFY(rig.window->ui->actionAlign_Output_to_Targets->isChecked());
        QVERIFY(rig.window->ui->dwCuts->isEnabled());
        // Opened again, the wizard resumes at the alignment page.
        rig.window->jobRoad().on_actionPnCWizard_triggered();
        // Fetched again, because the dialog of the first opening has been closed and the old
        // pointer must not be used any more.
        wizard = qobject_cast<PnCDialog*>(rig.window->modelessDialog.data());
        QVERIFY(wizard);
        QCOMPARE(wizard->CurrentPage(), 2);
        // Reset clears the targets and the alignment and goes back to the first page, but keeps
        // the wizard open, so the test has to close it itself.
        wizard->findChild<QPushButton*>(QStringLiteral("pbReset"))->click();
        QCOMPARE(wizard->CurrentPage(), 0);
        QVERIFY(!GetPrintAndCutTargets().first.valid);
        QVERIFY(!rig.window->ui->actionAlign_Output_to_Targets->isChecked());
        wizard->reject();
        QVERIFY(!rig.window->modelessDialog);
    }

    void centreFinderOpensOnTheDriver()
    {
        PrintAndCutRig rig;
        // Remembered because the finder switches to tool 1 while it is open and must put this one
        // back when it closes.
        const int tool = rig.window->currentTool;
        rig.window->ui->actionCenter_Finder->setEnabled(true);
        rig.window->ui->actionCenter_Finder->trigger();
        auto* finder = qobject_cast<CenterFinderDialog*>(rig.window->modelessDialog.data());
        QVERIFY(finder);
        // The finder talks to the window's current driver, so the positions written to HeadDriver
        // below are the ones its buttons read.
        QCOMPARE(finder->pLaserComm, GetCurrentProtocol());
        QCOMPARE(rig.window->currentTool, 1);
        QVERIFY(!rig.window->moveDock->isHidden() && rig.window->moveDock->isEnabled());
        QVERIFY(!rig.window->ui->dwCuts->isEnabled());
        HeadDriver::x = 12;
        HeadDriver::y = 34;
        finder->findChild<QPushButton*>(QStringLiteral("pbSetFirst"))->click();
        QCOMPARE(finder->PointAt(0).x, 12.0f);
        finder->reject();
        QVERIFY(!rig.window->modelessDialog);
        QCOMPARE(rig.window->currentTool, tool);
        QVERIFY(rig.window->ui->dwCuts->isEnabled());
    }
};

QTEST_MAIN(TestPrintAndCut)
#include "tst_printandcut.moc"
