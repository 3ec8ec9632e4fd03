// The camera alignment wizard under a real X server: the cut page shows the
// picture of the target, the test camera shows a rendered target, four
// double-clicks on the mark centres enable Next, and the view then shows
// four red crosses joined by the outline.

#include "support/TestSupport.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace
{
constexpr int kStartTimeoutMs = 60000;

// The crosses are opaque red lines, anti-aliased over two pixel rows; the
// outline is red at alpha 64, much paler (255, 191, 191 over white).
bool IsRed(QColor c)
{
    return c.red() - std::max(c.green(), c.blue()) > 80;
}

// Red pixels in a square of `half` pixels about a point.
int RedAround(const QImage& shot, QPoint at, int half)
{
    int n = 0;
    for (int y = at.y() - half; y <= at.y() + half; ++y)
        for (int x = at.x() - half; x <= at.x() + half; ++x)
            if (shot.rect().contains(x, y) && IsRed(shot.pixelColor(x, y)))
                ++n;
    return n;
}
} // namespace

class TestAlignmentWizardWindow : public QObject
{
    Q_OBJECT

private slots:
    void marksOnTheTarget()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        program.setProcessEnvironment(home.Environment());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardOutput);
        program.start(QStringLiteral(KW_ALIGNMENT_HARNESS), {});
        QVERIFY(program.waitForStarted(30000));

        QMap<QString, QList<int>> places;
        QStringList nextStates;
        auto readLines = [&]() {
            while (program.canReadLine())
            {
                const QStringList words = QString::fromUtf8(program.readLine()).simplified().split(' ');
                if (words.value(0) == QLatin1String("NEXT"))
                {
                    nextStates.append(words.value(1));
                    continue;
                }
                QList<int> numbers;
                for (int i = 1; i < words.size(); ++i)
                    numbers.append(words[i].toInt());
                places.insert(words.value(0), numbers);
            }
        };
        auto shotPath = [](const char* name) {
            return QDir::current().filePath(
                QStringLiteral("alignment_wizard_%1.png").arg(QLatin1String(name)));
        };

        // The cut page: the picture of the target is drawn in its label,
        // the four corner marks and the centre mark.
        QElapsedTimer clock;
        clock.start();
        while (!places.contains(QStringLiteral("targets")) && clock.elapsed() < kStartTimeoutMs &&
               program.state() == QProcess::Running)
        {
            if (program.waitForReadyRead(200))
                readLines();
        }
        const QList<int> t = places.value(QStringLiteral("targets"));
        const QRect targets(t.value(0), t.value(1), t.value(2), t.value(3));
        QVERIFY2(targets.width() >= 60 && targets.height() >= 60,
                 qPrintable(QStringLiteral("%1 x %2").arg(targets.width()).arg(targets.height())));
        QImage cutPage;
        // Dark ink in each quarter of the label (a corner mark each) and in
        // its middle (the centre mark), white paper between.
        auto inkIn = [&cutPage](const QRect& r)
        {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (cutPage.rect().contains(x, y) && cutPage.pixelColor(x, y).lightness() < 140)
                        ++n;
            return n;
        };
        const int qw = targets.width() / 4;
        const int qh = targets.height() / 4;
        const QRect quarters[5] = {
            QRect(targets.left(), targets.top(), qw, qh), QRect(targets.right() - qw, targets.top(), qw, qh),
            QRect(targets.left(), targets.bottom() - qh, qw, qh),
            QRect(targets.right() - qw, targets.bottom() - qh, qw, qh),
            QRect(targets.center().x() - qw / 2, targets.center().y() - qh / 2, qw, qh)};
        QVERIFY(PollUntil(
            [&]
            {
                cutPage = Screenshot(shotPath("cut_page"));
                for (const QRect& q : quarters)
                    if (inkIn(q) < 8)
                        return false;
                return true;
            },
            15000));
        const QRect paper(targets.center().x() - qw / 2, targets.top() + qh / 2, qw, qh / 2);
        QCOMPARE(inkIn(paper), 0);
        program.write("next\n");

        clock.restart();
        while (places.size() < 7 && clock.elapsed() < kStartTimeoutMs && program.state() == QProcess::Running)
        {
            if (program.waitForReadyRead(200))
                readLines();
        }
        QCOMPARE(places.size(), 7);
        const QList<int> v = places.value(QStringLiteral("view"));
        const QRect view(v.value(0), v.value(1), v.value(2), v.value(3));
        QVERIFY(view.width() > 200 && view.height() > 150);
        auto markAt = [&](int n) {
            const QList<int> m = places.value(QStringLiteral("mark%1").arg(n));
            return QPoint(m.value(0), m.value(1));
        };

        // The rendered target is in the view: a row just off each mark's
        // centre crosses its ring twice and its vertical line once (the
        // picture is shown at about half size, so the lines are grey);
        // white paper between the marks.
        QImage shot = Screenshot(shotPath("target"));
        QVERIFY(!shot.isNull());
        for (int n = 1; n <= 4; ++n)
        {
            const QPoint c = markAt(n);
            QVERIFY2(view.contains(c), qPrintable(QStringLiteral("mark %1 outside the view").arg(n)));
            int dark = 0;
            bool wasDark = false;
            for (int dx = -40; dx <= 40; ++dx)
            {
                const bool isDark = shot.pixelColor(c.x() + dx, c.y() + 6).lightness() < 200;
                if (isDark && !wasDark)
                    ++dark; // one run of dark pixels per line crossed
                wasDark = isDark;
            }
            QVERIFY2(dark == 3, qPrintable(QStringLiteral("mark %1: %2 lines crossed").arg(n).arg(dark)));
        }
        const QPoint between = (markAt(1) + markAt(2)) / 2 + QPoint(0, 10);
        QVERIFY(shot.pixelColor(between).lightness() > 200);
        QVERIFY(!nextStates.isEmpty() && nextStates.last() == QLatin1String("0"));

        QByteArray out;
        for (int n = 1; n <= 4; ++n)
        {
            const QPoint c = markAt(n);
            QVERIFY(RunTool(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(c.x()), QString::number(c.y()),
                             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                             QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")},
                            out));
            QTest::qWait(250);
        }
        QVERIFY2(PollUntil(
                     [&] {
                         program.waitForReadyRead(100);
                         readLines();
                         return !nextStates.isEmpty() && nextStates.last() == QLatin1String("1");
                     },
                     15000),
                 qPrintable(nextStates.join(QLatin1Char(','))));

        // Four red crosses, and the outline between them.
        QVERIFY(PollUntil(
            [&] {
                shot = Screenshot(shotPath("marked"));
                for (int n = 1; n <= 4; ++n)
                    if (RedAround(shot, markAt(n), 6) < 6)
                        return false;
                return true;
            },
            10000));
        for (int n = 1; n <= 4; ++n)
        {
            const QPoint a = markAt(n);
            const QPoint b = markAt(n % 4 + 1);
            const QPoint mid = (a + b) / 2;
            int hits = 0;
            for (int d = -3; d <= 3; ++d)
            {
                const QPoint probe = a.y() == b.y() ? mid + QPoint(0, d) : mid + QPoint(d, 0);
                const QColor c = shot.pixelColor(probe);
                // The outline is a translucent red over the grey picture.
                if (c.red() > c.green() + 15 && c.red() > c.blue() + 15)
                    ++hits;
            }
            QVERIFY2(hits > 0, qPrintable(QStringLiteral("no outline between marks %1 and %2").arg(n).arg(n % 4 + 1)));
        }

        QVERIFY2(EndedThroughInput(program), "the window did not end by itself, with 0, when its input closed");
    }
};

QTEST_GUILESS_MAIN(TestAlignmentWizardWindow)
#include "tst_alignmentwizardwindow.moc"
