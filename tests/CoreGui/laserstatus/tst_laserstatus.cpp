/*
 * Pushes states, clocks, markers and progress into a status strip and checks the text it composes,
 * the bar's visibility and the values it keeps. The text starts with a state word, followed by the
 * elapsed and remaining clocks and then the markers. Each test function builds its own strip, so
 * nothing carries over between tests or data rows. The child widgets are looked up by object name,
 * so renaming progressBar or lblStatus in the strip makes findChild return null here.
 */
#include "CoreGui/laserstatus/LaserStatus.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

// The strip is built from pushed values; every expected text below is the
// one the status line rules give for those values.
class tst_LaserStatus : public QObject
{
    Q_OBJECT

private slots:
    void newStripReadsReadyWithBar()
    {
        LaserStatus s;
        // A child widget counts as visible only once its window is shown, so without this the bar
        // checks would read false whatever the strip decided.
        s.show();
        QCOMPARE(s.Text(), QStringLiteral("Ready"));
        QVERIFY(s.findChild<QProgressBar*>(QStringLiteral("progressBar"))->isVisible());
        // Both clocks start at 0, so the first state shows them.
        s.SetState(1);
        QCOMPARE(s.Text(), QStringLiteral("Ready : 0:00 (0:00)"));
        // -1 means no value for either clock: both disappear from the text, together with the
        // colon.
        s.SetTimes(-1.0f, -1.0f);
        QCOMPARE(s.Text(), QStringLiteral("Ready"));
        QVERIFY(!s.findChild<QProgressBar*>(QStringLiteral("progressBar"))->isVisible());
    }

    void stateWordsAndBar_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("bar");
        QTest::newRow("disconnected") << 0 << "Disconnected" << false;
        QTest::newRow("ready") << 1 << "Ready" << false;
        QTest::newRow("busy") << 2 << "Busy" << true;
        QTest::newRow("framing") << 3 << "Framing" << false;
        QTest::newRow("seven") << 7 << "Unknown" << false;
        QTest::newRow("negative") << -5 << "Unknown" << false;
    }
    void stateWordsAndBar()
    {
        QFETCH(int, state);
        QFETCH(QString, word);
        QFETCH(bool, bar);
        LaserStatus s;
        s.show();
        // Takes the clocks out of the text, so the rows compare the bare state word.
        s.SetTimes(-1.0f, -1.0f);
        s.SetState(state);
        QCOMPARE(s.Text(), word);
        QCOMPARE(s.findChild<QProgressBar*>(QStringLiteral("progressBar"))->isVisible(), bar);
    }

    void clockTexts_data()
    {
        QTest::addColumn<float>("elapsed");
        QTest::addColumn<float>("remaining");
        QTest::addColumn<QString>("text");
        QTest::newRow("3599") << 3599.0f << -1.0f << "Busy : 59:59";
        QTest::newRow("3600") << 3600.0f << -1.0f << "Busy : 1:00:00";
        QTest::newRow("65") << 65.0f << -1.0f << "Busy : 1:05";
        QTest::newRow("hms") << 3723.0f << -1.0f << "Busy : 1:02:03";
        QTest::newRow("left") << 307.0f << 750.0f << "Busy : 5:07 (12:30)";
        // Only -1 hides the remaining time. -5 is an overrun and is shown with a minus sign.
        QTest::newRow("overrun") << 760.0f << -5.0f << "Busy : 12:40 (-0:05)";
        QTest::newRow("minus65") << 10.0f << -65.0f << "Busy : 0:10 (-1:05)";
        QTest::newRow("zero left") << 10.0f << 0.0f << "Busy : 0:10 (0:00)";
        QTest::newRow("hour left") << 10.0f << 3661.0f << "Busy : 0:10 (1:01:01)";
        // Halves round up to the next whole second: 2.5 shows as 0:03 and 0.5 as 0:01.
        QTest::newRow("half up") << 2.5f << 0.5f << "Busy : 0:03 (0:01)";
    }
    void clockTexts()
    {
        QFETCH(float, elapsed);
        QFETCH(float, remaining);
        QFETCH(QString, text);
        LaserStatus s;
        s.SetState(2);
        s.SetTimes(elapsed, remaining);
        QCOMPARE(s.Text(), text);
    }

    void sameSecondDoesNotRedraw()
    {
        LaserStatus s;
        s.SetState(2);
        s.SetTimes(10.4f, 100.0f);
        QCOMPARE(s.Text(), QStringLiteral("Busy : 0:10 (1:40)"));
        auto* label = s.findChild<QLabel*>(QStringLiteral("lblStatus"));
        // Written behind the strip's back: a redraw would replace the probe text, so its survival
        // proves that none took place.
        label->setText(QStringLiteral("probe"));
        // 9.6 rounds to the 10 already shown for 10.4. The unchanged elapsed second drops the
        // whole call, so the new remaining time of 5 is not stored either.
        s.SetTimes(9.6f, 5.0f);
        QCOMPARE(label->text(), QStringLiteral("probe"));
        QCOMPARE(s.RemainingSeconds(), 100);
        s.SetState(2); // same state: nothing either
        QCOMPARE(label->text(), QStringLiteral("probe"));
    }

    void markers()
    {
        LaserStatus s;
        s.SetState(1);
        s.SetTimes(-1.0f, -1.0f);
        s.SetPrintAndCut(true, false);
        QCOMPARE(s.Text(), QStringLiteral("Ready    (Print & Cut) (Unscaled)"));
        // Mirror output and print and cut exclude each other: switching one on clears the other,
        // in both directions.
        s.SetRotaryMirror(true);
        QCOMPARE(s.Text(), QStringLiteral("Ready    (Mirror output)"));
        QVERIFY(!s.PrintAndCut());
        s.SetPrintAndCut(true, true);
        QCOMPARE(s.Text(), QStringLiteral("Ready    (Print & Cut)"));
        QVERIFY(!s.MirrorOutput());
        s.SetAutoFeed(true);
        QCOMPARE(s.Text(), QStringLiteral("Ready    (Print & Cut)    (Auto Feed)"));
        // A running job clock hides the output-mode markers, not the feeder.
        s.SetState(2);
        s.SetTimes(65.0f, -1.0f);
        QCOMPARE(s.Text(), QStringLiteral("Busy : 1:05    (Auto Feed)"));
    }

    void progress()
    {
        LaserStatus s;
        auto* bar = s.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        s.SetProgress(0.5f);
        QCOMPARE(bar->value(), 500);
        s.SetProgress(0.9999f);
        // The value is cut, not rounded: 999.9 becomes 999, so the bar does not look full before
        // the job is.
        QCOMPARE(bar->value(), 999);
        s.SetProgress(-1.0f);
        QCOMPARE(s.ProgressValue(), -1000);
        // QProgressBar ignores values outside its range, so the bar keeps 999 while the strip
        // itself holds -1000.
        QCOMPARE(bar->value(), 999);
        // Converting NaN to an integer is undefined in C++, so it has to be caught before the
        // conversion; it counts as 0.
        s.SetProgress(std::numeric_limits<float>::quiet_NaN());
        QCOMPARE(s.ProgressValue(), 0);
    }
};

QTEST_MAIN(tst_LaserStatus)
#include "tst_laserstatus.moc"
