// The centre finder: points taken from the machine (process offset off),
// the separation rule between consecutive points, the centre of the chords'
// bisectors (checked against python's circumcentres), the jog bounds and
// the undoable guide circle.

#include "dialogs/jobrun/CenterFinderDialog.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"

#include "support/BoxRecorder.h"
#include "support/DocumentFixture.h"
#include "support/Python.h"
#include "support/RecordingProtocol.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QtTest>

#include <array>
#include <cmath>
#include <deque>

// Lets Point2 be stored in a QVariant, which the Point2 columns of separation_data() need. The
// macro has to stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(Point2)

namespace
{
// Answers position reads from a queue; an empty queue fails the read.
class PointDriver : public RecordingProtocol
{
public:
    // Each successful read uses up one queued point. On an empty queue x and y are left as they
    // were and the false result stands for a machine that does not answer.
    bool GetPositionXY(float& x, float& y) override
    {
        if (positions.empty())
            return false;
        x = positions.front().x;
        y = positions.front().y;
        positions.pop_front();
        return true;
    }
    std::deque<Point2> positions;
};

// Sets up the machine side for one dialog: layer tables, a 300 x 200 device, the driver, the
// machine control and a document. The constructor points the application's globals at its own
// members, so one Rig should exist at a time and has to outlive whatever uses those globals.
struct Rig
{
    Rig()
    {
        InitLayerTables();
        device.width = 300;
        device.height = 200;
        SetCurrentDevice(&device);
        SetCurrentProtocol(&driver);
        SetMachineControl(&control);
        // The same size as the device. The jog test relies on these bounds when it expects a
        // centre at x = 0 to be refused.
        GetAppGlobals().workspace.workAreaSize = Point2(300, 200);
        // The dialog starts with a null driver, so without this line its position reads would
        // fail.
        dialog.pLaserComm = &driver;
        dialog.show();
    }
    // Runs before the members are destroyed, so the globals are cleared while the objects they
    // point to still exist.
    ~Rig()
    {
        SetMachineControl(nullptr);
        SetCurrentProtocol(nullptr);
        SetCurrentDevice(nullptr);
    }
    // Pages 0 to 2 ask for the first, second and third point; page 3 shows the result. A refused
    // point leaves the page as it was.
    int Page() { return dialog.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->currentIndex(); }
    void Click(const char* name) { dialog.findChild<QPushButton*>(QLatin1String(name))->click(); }
    void Take(const char* name, Point2 at)
    {
        // Queued before the click, because the click handler reads the position at once.
        driver.positions.push_back(at);
        Click(name);
    }
    QString Coord() { return dialog.findChild<QLabel*>(QStringLiteral("lb_coord"))->text(); }
    // Picks the jogs out of the recorded calls and keeps the first three fields, the name and the
    // two coordinates, so that further arguments do not matter to the comparison.
    QStringList Jogs()
    {
        QStringList jogs;
        for (const QString& c : driver.calls)
            if (c.startsWith(QStringLiteral("JogXY")))
                jogs.append(c.section(QLatin1Char(' '), 0, 2));
        return jogs;
    }

    DocumentFixture document;
    BoxRecorder boxes;
    DeviceRecord device;
    PointDriver driver;
    Core_MachineControl control;
    // Declared last and so destroyed first, while the driver, control and document it works with
    // are still there.
    CenterFinderDialog dialog;
};
} // namespace

class TestCenterFinder : public QObject
{
    Q_OBJECT

private slots:
    // Checks the bare form without a Rig: its texts, its four pages, and that the driver has to be
    // supplied by whoever opens it.
    void form()
    {
        CenterFinderDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Center Finder"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lb_inst1"))->text(),
                 QStringLiteral("Move laser head to a point on the outside of the circle."));
        QCOMPARE(
            dialog.findChild<QLabel*>(QStringLiteral("lb_inst2"))->text(),
            QStringLiteral(
                "Move laser head to a new point on the outside of the circle.  Separation helps accuracy."));
        QCOMPARE(dialog.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->count(), 4);
        QCOMPARE(dialog.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->currentIndex(), 0);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lb_coord"))->text(), QStringLiteral("TextLabel"));
        QVERIFY(dialog.pLaserComm == nullptr);
    }

    // The chord (60, 50)-(50, 60) has the bisector y = x, the chord (50, 60)-(40, 50) has x + y =
    // 100. They meet at (50, 50), at distance 10 from all three points.
    void threePointsAndTheGuideCircle()
    {
        Rig rig;
        rig.Take("pbSetFirst", Point2(60, 50));
        QCOMPARE(rig.Page(), 1);
        rig.Take("pbSetSecond", Point2(50, 60));
        QCOMPARE(rig.Page(), 2);
        rig.Take("pbSetThird", Point2(40, 50));
        QCOMPARE(rig.Page(), 3);
        QCOMPARE(rig.Coord(), QStringLiteral("X: 50.0, Y: 50.0"));
        QVERIFY(rig.boxes.boxes.isEmpty());

        rig.Click("pbJogToCenter");
        QCOMPARE(rig.Jogs(), QStringList{"JogXY 50 50"});

        // The circle is added on OK and only with this box checked, so the design stays empty
        // until the next click.
        rig.dialog.findChild<QCheckBox*>(QStringLiteral("checkBox"))->setChecked(true);
        rig.dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!rig.dialog.isVisible());
        const QList<Shape*> shapes = rig.document.TopLevel();
        QCOMPARE(shapes.size(), 1);
        const Rect2 box = shapes[0]->GetBounds();
        // The guide circle is centred on the result and its box is 20 wide and high, twice the
        // radius of 10.
        QVERIFY(std::fabs(box.x + box.width / 2 - 50) < 1e-3f &&
                std::fabs(box.y + box.height / 2 - 50) < 1e-3f);
        QVERIFY(std::fabs(box.width - 20) < 1e-3f && std::fabs(box.height - 20) < 1e-3f);
        QCOMPARE(shapes[0]->layer, GetCutSetting(30, false));
        QVERIFY(rig.document.Stack()->CanUndo());
        // A single undo must take the circle out again.
        rig.document.Stack()->Undo();
        QVERIFY(rig.document.TopLevel().isEmpty());
    }

    void okWithoutTheBoxOrAfterResetAddsNothing()
    {
        Rig rig;
        // Checked before the points are taken and still set at OK, so what keeps the circle away
        // is the reset, which drops the calculated centre.
        rig.dialog.findChild<QCheckBox*>(QStringLiteral("checkBox"))->setChecked(true);
        rig.Take("pbSetFirst", Point2(60, 50));
        rig.Take("pbSetSecond", Point2(50, 60));
        rig.Take("pbSetThird", Point2(40, 50));
        rig.Click("pbReset");
        QCOMPARE(rig.Page(), 0);
        rig.dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(rig.document.TopLevel().isEmpty());
        QVERIFY(!rig.document.Stack()->CanUndo());
    }

    void separation_data()
    {
        // The first point is (20, 10) in all rows. A third point with a negative x means that none
        // is taken, and page is the one expected after the last point of the row.
        QTest::addColumn<Point2>("second");
        QTest::addColumn<Point2>("third");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("boxes");
        const QStringList tooClose{"critical | Unable to Calculate | Not enough separation between points"};
        // The limit is inclusive: a distance of exactly 4.0 passes and 3.99 is refused.
        QTest::newRow("second 4.0 away") << Point2(24, 10) << Point2(-1, -1) << 2 << QStringList{};
        QTest::newRow("second 3.99 away") << Point2(23.99f, 10) << Point2(-1, -1) << 1 << tooClose;
        // Only consecutive points are compared.
        QTest::newRow("third near the first") << Point2(30, 10) << Point2(20.5f, 10.5f) << 3 << QStringList{};
        // The third point is about 1.41 from the second, so the dialog stays on page 2. In the row
        // above it is about 0.7 from the first but 9.5 from the second, and passes.
        QTest::newRow("third near the second") << Point2(30, 10) << Point2(31, 11) << 2 << tooClose;
    }
    void separation()
    {
        QFETCH(Point2, second);
        QFETCH(Point2, third);
        QFETCH(int, page);
        QFETCH(QStringList, boxes);
        Rig rig;
        rig.Take("pbSetFirst", Point2(20, 10));
        // Has to be announced before the click that prints it. Qt Test also fails the row if the
        // message does not come, so this checks the output as well as silencing it.
        if (!boxes.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, "-- Not enough separation - aborted");
        rig.Take("pbSetSecond", second);
        if (third.x >= 0)
            rig.Take("pbSetThird", third);
        QCOMPARE(rig.Page(), page);
        QCOMPARE(rig.boxes.boxes, boxes);
    }

    // The points are 10 apart and pass the separation rule, but both chords are horizontal: their
    // bisectors x = 45 and x = 55 are parallel and have no common point. The dialog then discards
    // the points and returns to the first page.
    void collinearStartsOver()
    {
        Rig rig;
        rig.Take("pbSetFirst", Point2(40, 50));
        rig.Take("pbSetSecond", Point2(50, 50));
        rig.Take("pbSetThird", Point2(60, 50));
        QCOMPARE(rig.boxes.boxes,
                 QStringList{"critical | Center Finder Failed | Unable to calculate center"});
        QCOMPARE(rig.Page(), 0);
        QVERIFY(!rig.dialog.PointAt(0).valid && !rig.dialog.PointAt(2).valid);
    }

    void jogOutsideTheWorkArea()
    {
        // The circle through these has its centre at x = 0, on the edge.
        Rig rig;
        // The third point has a negative x and is still accepted: the bounds apply to the jog, not
        // to the points.
        rig.Take("pbSetFirst", Point2(10, 50));
        rig.Take("pbSetSecond", Point2(0, 60));
        rig.Take("pbSetThird", Point2(-10, 50));
        QCOMPARE(rig.Coord(), QStringLiteral("X: 0.0, Y: 50.0"));
        rig.document.events.Clear();
        rig.Click("pbJogToCenter");
        // The centre is calculated and displayed, but x = 0 does not count as inside the work
        // area. The dialog reports it, starts over and sends no jog.
        QCOMPARE(rig.boxes.boxes,
                 QStringList{"critical | Definition Error | Cannot move to calculated center"});
        QCOMPARE(rig.Page(), 0);
        QVERIFY(rig.Jogs().isEmpty());
    }

    void processOffset()
    {
        Rig rig;
        // Entered after the dialog was opened, so the offset has to be looked up when the point is
        // taken.
        rig.device.settings.insert(QStringLiteral("EnableProcessOffset"), true);
        rig.device.settings.insert(QStringLiteral("ProcessOffsetX"), 5.0);
        rig.device.settings.insert(QStringLiteral("ProcessOffsetY"), 0.0);
        rig.Take("pbSetFirst", Point2(105, 50));
        // The machine reports 105 and the X offset is 5, so the stored point is 105 - 5 = 100; Y
        // has no offset and stays 50.
        QCOMPARE(rig.dialog.PointAt(0).x, 100.0f);
        QCOMPARE(rig.dialog.PointAt(0).y, 50.0f);
    }

    void failedRead()
    {
        Rig rig;
        // Nothing was queued, so the driver's read returns false and the dialog must stay on the
        // first page.
        rig.Click("pbSetFirst");
        QCOMPARE(
            rig.boxes.boxes,
            QStringList{
                "critical | Communication failed | Unable to query the current position of the machine"});
        QCOMPARE(rig.Page(), 0);
        // Without a driver the read fails too.
        rig.dialog.pLaserComm = nullptr;
        // A point is waiting in the queue, so a read that reached the driver would succeed. The
        // second message box shows that the missing driver alone makes it fail.
        rig.driver.positions.push_back(Point2(1, 1));
        rig.Click("pbSetFirst");
        QCOMPARE(rig.boxes.boxes.size(), 2);
    }

    void centresAgreeWithPython()
    {
        // The fixed seed gives the same triples on each run, so a failing index can be reproduced.
        QRandomGenerator random(120);
        QList<std::array<Point2, 3>> triples;
        QByteArray input;
        while (triples.size() < 200)
        {
            // Centres fall in 20 to 280 by 20 to 180, inside the work area, with radii from 5 up
            // to 100. Points on the larger circles may lie outside it.
            const double cx = (20.0 + random.bounded(260.0));
            const double cy = (20.0 + random.bounded(160.0));
            const double r = (5.0 + random.bounded(95.0));
            std::array<Point2, 3> t;
            for (Point2& p : t)
            {
                const double a = random.bounded(2.0 * M_PI);
                p = Point2(float(cx + r * std::cos(a)), float(cy + r * std::sin(a)));
            }
            // Points far enough apart for the dialog to accept.
            if (std::hypot(t[1].x - t[0].x, t[1].y - t[0].y) < 8 ||
                std::hypot(t[2].x - t[1].x, t[2].y - t[1].y) < 8 ||
                std::hypot(t[2].x - t[0].x, t[2].y - t[0].y) < 8)
                continue;
            // The spacing of 8 is twice the dialog's limit and also covers the first and third
            // points, which the dialog does not compare. Two points close together would make the
            // centre very sensitive to float rounding.
            triples.append(t);
            // Nine significant digits identify a float exactly, so python starts from the same
            // coordinates as the dialog.
            for (const Point2& p : t)
                input += QByteArray::number(double(p.x), 'g', 9) + ' ' +
                         QByteArray::number(double(p.y), 'g', 9) + ' ';
            input += '\n';
        }
        // Solves for the circumcentre in closed form with doubles, a different route from the
        // dialog's bisectors. The divisor d is zero for collinear points, which three distinct
        // points on a circle cannot be.
        const QString script = QStringLiteral(R"(
import sys
for line in sys.stdin:
    x1, y1, x2, y2, x3, y3 = map(float, line.split())
    d = 2 * (x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2))
    s1, s2, s3 = x1*x1 + y1*y1, x2*x2 + y2*y2, x3*x3 + y3*y3
    ux = (s1 * (y2 - y3) + s2 * (y3 - y1) + s3 * (y1 - y2)) / d
    uy = (s1 * (x3 - x2) + s2 * (x1 - x3) + s3 * (x2 - x1)) / d
    print(repr(ux), repr(uy))
)");
        QByteArray output;
        QString error;
        QVERIFY2(RunPython(script, input, output, error), qPrintable(error));
        const QList<QByteArray> lines = output.trimmed().split('\n');
        // Has to hold before the loop, which indexes lines by triple.
        QCOMPARE(lines.size(), triples.size());
        for (qsizetype i = 0; i < triples.size(); ++i)
        {
            // A new Rig per triple gives a dialog on its first page with no points left from the
            // previous one.
            Rig rig;
            rig.Take("pbSetFirst", triples[i][0]);
            rig.Take("pbSetSecond", triples[i][1]);
            rig.Take("pbSetThird", triples[i][2]);
            // Checked first, since the comparison of Center() means nothing unless all three
            // points were accepted and a centre was found.
            QVERIFY(rig.dialog.HasCenter());
            const QList<QByteArray> xy = lines[i].split(' ');
            const double ex = xy[0].toDouble();
            const double ey = xy[1].toDouble();
            QVERIFY2(std::fabs(double(rig.dialog.Center().x) - ex) < 1e-4 &&
                         std::fabs(double(rig.dialog.Center().y) - ey) < 1e-4,
                     qPrintable(QStringLiteral("%1: %2, %3 vs %4, %5")
                                    .arg(i)
                                    .arg(double(rig.dialog.Center().x))
                                    .arg(double(rig.dialog.Center().y))
                                    .arg(ex)
                                    .arg(ey)));
        }
    }
};

QTEST_MAIN(TestCenterFinder)
#include "tst_centerfinder.moc"
