// The rectangle tool under a real X server: xdotool drags a rectangle on
// the canvas, a screenshot shows its outline in the layer colour where the
// view puts it, and Ctrl+Z takes it away again.

#include "support/WindowTesting.h"

#include <QColor>
#include <QDir>
#include <QMap>
#include <QPointF>
#include <QProcess>
#include <QtTest>

namespace
{
// Upper bound for the wait on the "ready" line; the wait also stops early when the program exits.
constexpr int kStartTimeoutMs = 60000;

// Geometry and colour as the program reports them on its standard output. The view is a scale plus
// an offset per axis, with no rotation, so edges parallel to the axes stay so on screen.
struct Places
{
    QPoint canvas;
    QSize size;
    double m11 = 0, m22 = 0, dx = 0, dy = 0;
    QColor colour;

    // The screen pixel of a world point (mm).
    QPointF Screen(double x, double y) const
    {
        // The view offset is relative to the canvas, so the canvas corner is added to get screen
        // coordinates. With m11 = 2 and m22 = -2, moving from (100, 100) to (160, 130) goes 120
        // pixels right and 60 up.
        return QPointF(canvas.x() + x * m11 + dx, canvas.y() + y * m22 + dy);
    }
};

// Allows a difference of 3 per channel; alpha is not compared.
bool Same(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

// How many of the edge's middle pixels show `colour`; aliased lines sit on
// the pixel at or just before their coordinate, so both are looked at.
struct EdgeCount
{
    int hits = 0;
    int probes = 0;
};

// Probes only from 20% to 80% of the edge, which keeps the corners and the adjoining edges out of
// the count. Because t accumulates rounding, callers should compare hits with probes and not with
// a fixed number.
EdgeCount CountOnEdge(const QImage& shot, QPointF a, QPointF b, const QColor& colour)
{
    EdgeCount n;
    const bool vertical = std::abs(a.x() - b.x()) < 0.5;
    for (double t = 0.2; t <= 0.8; t += 0.01)
    {
        const QPointF p = a + (b - a) * t;
        const QPoint at(int(std::lround(p.x())), int(std::lround(p.y())));
        // The neighbour lies across the line: left of a vertical edge, above a horizontal one.
        const QPoint before = vertical ? at - QPoint(1, 0) : at - QPoint(0, 1);
        ++n.probes;
        if (Same(shot.pixelColor(at), colour) || Same(shot.pixelColor(before), colour))
            ++n.hits;
    }
    return n;
}

} // namespace

class TestShapeToolWindow : public QObject
{
    Q_OBJECT

private slots:
    void rectangleByDragAndUndo()
    {
        // Declared before the process so that it is destroyed after it: a failed check returns
        // early, and the QProcess destructor then kills the program while its home still exists.
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        program.setProcessEnvironment(home.Environment());
        // Keeps error output out of the lines parsed below and available for the failure message.
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardOutput);
        program.start(ProgramPath(), {QStringLiteral("3")});
        QVERIFY(program.waitForStarted(30000));

        QMap<QString, QList<double>> lines;
        QElapsedTimer clock;
        clock.start();
        while (!lines.contains(QStringLiteral("ready")) && clock.elapsed() < kStartTimeoutMs &&
               program.state() == QProcess::Running)
        {
            // The short wait lets the loop recheck the clock and the process state even when no
            // output arrives.
            if (!program.canReadLine() && !program.waitForReadyRead(200))
                continue;
            while (program.canReadLine())
            {
                const QStringList words = QString::fromUtf8(program.readLine()).simplified().split(' ');
                QList<double> numbers;
                for (int i = 1; i < words.size(); ++i)
                    numbers.append(words[i].toDouble());
                // The first word is the key and the rest are its numbers, so "view 2 -2 10 20" is
                // stored under "view" as four values. A repeated key replaces the earlier entry.
                lines.insert(words.value(0), numbers);
            }
        }
        QVERIFY2(lines.contains(QStringLiteral("ready")), program.readAllStandardError().constData());
        const QString window = QString::number(qulonglong(lines.value(QStringLiteral("window")).value(0)));
        Places places;
        const QList<double> c = lines.value(QStringLiteral("canvas"));
        places.canvas = QPoint(int(c.value(0)), int(c.value(1)));
        places.size = QSize(int(c.value(2)), int(c.value(3)));
        const QList<double> v = lines.value(QStringLiteral("view"));
        places.m11 = v.value(0);
        places.m22 = v.value(1);
        places.dx = v.value(2);
        places.dy = v.value(3);
        const QList<double> rgb = lines.value(QStringLiteral("colour"));
        places.colour = QColor(int(rgb.value(0)), int(rgb.value(1)), int(rgb.value(2)));
        // The pixel distances below rely on this size and scale, so a different view fails here
        // and not later as a missing outline.
        QCOMPARE(places.size, QSize(1000, 500));
        QCOMPARE(places.m11, 2.0);
        QCOMPARE(places.m22, -2.0);

        // From (100, 100) to (160, 130) mm, in whole pixels.
        const QPointF from = places.Screen(100, 100);
        const QPointF to = places.Screen(160, 130);
        auto arg = [](double value) { return QString::number(int(std::lround(value))); };
        QVERIFY(Xdo({"mousemove", arg(from.x()), arg(from.y())}));
        QVERIFY(Xdo({"mousedown", "1"}));
        // Six moves of 20 pixels right and 10 up; the last, at i = 6, lands exactly on the end
        // point before the button is released.
        for (int i = 1; i <= 6; ++i)
        {
            const QPointF p = from + (to - from) * (i / 6.0);
            QVERIFY(Xdo({"mousemove", arg(p.x()), arg(p.y())}));
        }
        QVERIFY(Xdo({"mouseup", "1"}));

        auto shotPath = [](const char* name)
        { return QDir::current().filePath(QStringLiteral("shape_tool_%1.png").arg(QLatin1String(name))); };
        // The four edges of the new rectangle, in the layer colour (the
        // selection dashes leave gaps: three in four pixels are drawn).
        const QPointF corners[4] = {places.Screen(100, 100), places.Screen(160, 100), places.Screen(160, 130),
                                    places.Screen(100, 130)};
        QImage shot;
        QString report;
        // Reads `shot` by reference, so a new screenshot must be assigned before each call. The
        // report is rebuilt each time and holds only the latest counts.
        const auto edgesShow = [&](bool drawn)
        {
            report.clear();
            bool ok = true;
            for (int i = 0; i < 4; ++i)
            {
                // The modulo closes the outline. Edges 0 to 3 are the bottom, right, top and left
                // on screen, since y is flipped.
                const EdgeCount n = CountOnEdge(shot, corners[i], corners[(i + 1) % 4], places.colour);
                report += QStringLiteral("edge %1: %2 of %3; ").arg(i).arg(n.hits).arg(n.probes);
                // Drawn needs 60% of the probes on every edge, for example 36 of 60, which leaves
                // room below the three in four that the dashes give. Undone tolerates no hit at
                // all.
                ok = ok && (drawn ? n.hits * 10 >= n.probes * 6 : n.hits == 0);
            }
            return ok;
        };
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shot = Screenshot(shotPath("drawn"));
                         return !shot.isNull() && edgesShow(true);
                     },
                     20000),
                 qPrintable(report));
        // Inside and outside the outline: the canvas background.
        const QPointF inside = places.Screen(115, 107);
        const QPointF outside = places.Screen(90, 115);
        // Both points keep clear of the outline: the inner one is 30 pixels from the left edge and
        // 14 from the bottom, the outer one 20 pixels left of it.
        QVERIFY(Same(shot.pixelColor(inside.toPoint()), QColor(248, 248, 248)));
        QVERIFY(Same(shot.pixelColor(outside.toPoint()), QColor(248, 248, 248)));

        QVERIFY(PressKeys(window, {QStringLiteral("ctrl+z")}));
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shot = Screenshot(shotPath("undone"));
                         return !shot.isNull() && edgesShow(false);
                     },
                     20000),
                 qPrintable(report));
        // Background where the outline was.
        const QPointF edge = (corners[0] + corners[3]) / 2.0;
        // The middle of the former left edge. Zero hits only prove that the layer colour is gone;
        // this shows that the background is back.
        QVERIFY(Same(shot.pixelColor(edge.toPoint()), QColor(248, 248, 248)));

        // Comes last because it ends the program.
        QVERIFY2(EndedThroughInput(program),
                 "the window did not end by itself, with 0, when its input closed");
    }
};

QTEST_GUILESS_MAIN(TestShapeToolWindow)
#include "tst_shapetoolwindow.moc"
