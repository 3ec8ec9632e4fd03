// The lens calibration wizard under a real X server, through all nine
// capture positions: each shows its position board with the square where
// the pattern goes marked (ours or the Corvane 2's colours) and the capture
// angle picture, read back from screenshots.

#include "support/TestSupport.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace
{
// Drives the lens wizard harness as a separate process, once per data row, over a line protocol on
// its standard streams. The harness prints a word followed by integers; the test keeps the numbers
// by word, checks a screenshot against them, and writes "next" to move on. Each position must be
// announced before its rectangles are read, and the screenshot that passes the board check is the
// one whose angle picture is then measured. After the ninth "next" the harness has to report
// "done" and end once its input closes.
constexpr int kStartTimeoutMs = 60000;

// The board's square of capture position n in its 320 x 240 picture: the
// centre first, then clockwise from the top left. The wizard shows the
// board at half size.
QRect Square(int position)
{
    // Column and row in the 3 x 3 grid, indexed by capture position; the index is not checked, so
    // it must be 0 to 8. Position 3 is {2, 0}, which gives a square at x = 8 + 2 * 48 = 104, y =
    // 6.
    static const QPoint squares[9] = {{1, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    const QPoint s = squares[position];
    return QRect(8 + s.x() * 48, 6 + s.y() * 36, 48, 36);
}

// Each channel may differ by at most 29. That still tells the two accents apart: their greens are
// 128 and 160 and their blues 185 and 133.
bool Near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 30 && std::abs(a.green() - b.green()) < 30 &&
           std::abs(a.blue() - b.blue()) < 30;
}

// Neither accent passes as red, as their red channels are only 41 and 22.
bool IsRed(QColor c)
{
    return c.red() > 180 && c.green() < 130 && c.blue() < 130;
}
} // namespace

class TestLensWizardWindow : public QObject
{
    Q_OBJECT

private slots:
    void everyPositionShowsItsPictures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QColor>("accent");
        // Selects the check on the angle picture: true demands a red pattern in the right place,
        // false demands no red pixel at all.
        QTest::addColumn<bool>("angles");
        QTest::newRow("fisheye lens") << QStringList() << QColor(0x29, 0x80, 0xB9) << true;
        QTest::newRow("standard lens")
            << QStringList{QStringLiteral("--standard")} << QColor(0x29, 0x80, 0xB9) << true;
        // The partner's wizard keeps its first capture angle picture.
        QTest::newRow("Corvane 2") << QStringList{QStringLiteral("--corvane2")} << QColor(0x16, 0xA0, 0x85)
                                   << false;
    }

    void everyPositionShowsItsPictures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QColor, accent);
        QFETCH(bool, angles);
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        program.setProcessEnvironment(home.Environment());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardOutput);
        program.start(QStringLiteral(KW_LENS_WIZARD_HARNESS), arguments);
        QVERIFY(program.waitForStarted(30000));

        // The last numbers printed for each word stay here across waits, while seen holds only the
        // words read since the last wait.
        QMap<QString, QList<int>> places;
        QStringList seen;
        auto readLines = [&]()
        {
            // Only whole lines are taken; a line that has arrived in part stays buffered until its
            // end comes.
            while (program.canReadLine())
            {
                const QStringList words = QString::fromUtf8(program.readLine()).simplified().split(' ');
                seen.append(words.value(0));
                QList<int> numbers;
                for (int i = 1; i < words.size(); ++i)
                    numbers.append(words[i].toInt());
                places.insert(words.value(0), numbers);
            }
        };
        // Clears the seen words whether or not the wait succeeded, so the next wait for "position"
        // needs a newly read line and cannot be met by the previous one.
        auto waitFor = [&](const QString& word, int timeoutMs)
        {
            QElapsedTimer clock;
            clock.start();
            // Waits in slices of 200 ms, so a harness that has exited ends the wait early instead
            // of using up the timeout.
            while (!seen.contains(word) && clock.elapsed() < timeoutMs &&
                   program.state() == QProcess::Running)
            {
                if (program.waitForReadyRead(200))
                    readLines();
            }
            const bool found = seen.contains(word);
            seen.clear();
            return found;
        };
        // A name that was never printed gives a 0 x 0 rectangle, which the size comparisons below
        // then reject.
        auto rectOf = [&](const char* name)
        {
            const QList<int> r = places.value(QLatin1String(name));
            return QRect(r.value(0), r.value(1), r.value(2), r.value(3));
        };

        const QString tag =
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        for (int position = 0; position < 9; ++position)
        {
            // The first wait also covers the program's start, hence its longer limit.
            QVERIFY2(waitFor(QStringLiteral("position"), position == 0 ? kStartTimeoutMs : 15000),
                     qPrintable(QStringLiteral("position %1 never shown").arg(position)));
            QCOMPARE(places.value(QStringLiteral("position")).value(0), position);
            const QRect board = rectOf("board");
            QCOMPARE(board.size(), QSize(160, 120));
            const QRect angle = rectOf("angle");
            QCOMPARE(angle.size(), QSize(190, 120));

            const QString shotPath =
                QDir::current().filePath(QStringLiteral("lens_wizard_%1_%2.png").arg(tag).arg(position + 1));
            QImage shot;
            // The marked square in the accent colour, the other eight not.
            auto marked = [&](int square)
            {
                // The square's offsets count as screen pixels on the 160 x 120 board: three
                // columns end at 8 + 3 * 48 = 152. The probe lies 5 pixels inside the square's
                // corner, so for position 0 it is 61 right of and 47 below the board's corner.
                const QPoint probe = board.topLeft() + Square(square).topLeft() + QPoint(5, 5);
                return Near(shot.pixelColor(probe), accent);
            };
            // The picture may lag behind the printed line, so new screenshots are taken until one
            // fits.
            QVERIFY2(
                PollUntil(
                    [&]
                    {
                        shot = Screenshot(shotPath);
                        if (shot.isNull())
                            return false;
                        // All nine squares are compared, so a mark left over from the previous
                        // position fails as well as a missing one.
                        for (int square = 0; square < 9; ++square)
                            if (marked(square) != (square == position))
                                return false;
                        return true;
                    },
                    15000),
                qPrintable(QStringLiteral("position %1: the board does not mark its square").arg(position)));

            // The capture angle: the camera drawn dark at the top; the
            // pattern in red, in the middle of the bed for the first
            // position and off to the side for the others.
            int dark = 0;
            int red = 0;
            double redX = 0.0;
            // QRect's bottom() and right() are the last row and column inside the rectangle, hence
            // <= in both loops.
            for (int y = angle.top(); y <= angle.bottom(); ++y)
            {
                for (int x = angle.left(); x <= angle.right(); ++x)
                {
                    const QColor c = shot.pixelColor(x, y);
                    // A pixel that counts as red is never dark too: with red above 180 its
                    // lightness is at least 90.
                    if (c.lightness() < 80)
                        ++dark;
                    if (IsRed(c))
                    {
                        ++red;
                        redX += x - angle.left();
                    }
                }
            }
            QVERIFY2(dark > 100,
                     qPrintable(QStringLiteral("position %1: %2 dark pixels").arg(position).arg(dark)));
            if (angles)
            {
                QVERIFY2(red > 50,
                         qPrintable(QStringLiteral("position %1: %2 red pixels").arg(position).arg(red)));
                // The mean red column as a fraction of the width: a mean offset of 95 in 190
                // pixels gives 0.5. The check on red above also keeps this from dividing by zero.
                const double middle = redX / red / angle.width();
                if (position == 0)
                    QVERIFY2(middle > 0.4 && middle < 0.6, qPrintable(QString::number(middle)));
                else
                    QVERIFY2(middle > 0.6, qPrintable(QString::number(middle)));
            }
            else
            {
                QCOMPARE(red, 0);
            }
            program.write("next\n");
        }
        QVERIFY(waitFor(QStringLiteral("done"), 15000));

        QVERIFY2(EndedThroughInput(program),
                 "the window did not end by itself, with 0, when its input closed");
    }
};

QTEST_GUILESS_MAIN(TestLensWizardWindow)
#include "tst_lenswizardwindow.moc"
