// Continuous framing: the first tick only records where the head is, a
// head at rest is framed again, a moving head is not, the frame goes out
// with the opener's outline, options, speed, power and fire flag, and a
// driver that is no longer ready ends the dialog.

#include "dialogs/jobrun/framing/FrameContinuous.h"

#include "CoreGui/laser/JobOptions.h"

#include "support/RotaryFakes.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QtTest>

#include <functional>

namespace
{
QStringList g_lines;

void KeepLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.startsWith(QLatin1String("Position:")))
        g_lines.append(text);
}

// Runs the event loop until the head's script has been read to its last
// entry (then a few more turns, which read nothing new).
void RunScript(ScriptedHead& head)
{
    for (int i = 0; i < 2000 && head.positions.size() > 1; ++i)
        QCoreApplication::processEvents();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}
} // namespace

class TestFrameContinuous : public QObject
{
    Q_OBJECT

private slots:
    void form()
    {
        FrameContinuous dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Framing"));
        QCOMPARE(dialog.size(), QSize(337, 106));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("label_2"))->text(), QStringLiteral("Framing"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("label"))->text(),
                 QStringLiteral("Press OK When Finished"));
    }

    void framesOnlyAHeadAtRest_data()
    {
        QTest::addColumn<float>("step");
        QTest::addColumn<int>("frames");
        // Four readings: the first is only recorded, the three later ones
        // each compare with the one before.
        QTest::newRow("at rest") << 0.0f << 3;
        QTest::newRow("creeping 0.09 mm") << 0.09f << 3;
        QTest::newRow("moving 0.1 mm") << 0.1f << 0;
        QTest::newRow("moving 5 mm") << 5.0f << 0;
    }
    void framesOnlyAHeadAtRest()
    {
        QFETCH(float, step);
        QFETCH(int, frames);
        ScriptedHead head;
        for (int i = 0; i < 4; ++i)
            head.positions.append(Point2(step * float(i), 0.0f));
        head.positions.append(std::nullopt);
        JobOptions options;
        options.rotaryEnabled = true;
        options.rotaryDiameter = 42.0f;
        FrameContinuous dialog;
        dialog.driver = &head;
        dialog.outline = {Point2(1, 2), Point2(3, 2), Point2(3, 4)};
        dialog.options = &options;
        dialog.speed = 25.0f;
        dialog.power = 3.0f;
        dialog.fire = true;
        RunScript(head);
        QCOMPARE(head.frames.size(), frames);
        QCOMPARE(dialog.FrameCount(), frames);
        for (const FrameRequest& f : std::as_const(head.frames))
        {
            QCOMPARE(f.outline, dialog.outline);
            QCOMPARE(f.options.rotaryEnabled, true);
            QCOMPARE(f.options.rotaryDiameter, 42.0f);
            QCOMPARE(f.speed, 25.0f);
            QCOMPARE(f.power, 3.0f);
            QCOMPARE(f.fire, true);
            QCOMPARE(f.wait, false);
        }
    }

    void firstTickOnlyRecords()
    {
        ScriptedHead head;
        head.positions = {Point2(7, 7), std::nullopt};
        FrameContinuous dialog;
        dialog.driver = &head;
        RunScript(head);
        QVERIFY(head.frames.isEmpty());
        // A failed reading in between keeps the last position seen.
        head.positions = {Point2(7, 7), std::nullopt};
        RunScript(head);
        QCOMPARE(head.frames.size(), 1);
    }

    void aDriverThatStopsBeingReadyCloses()
    {
        ScriptedHead head;
        head.positions = {Point2(0, 0)};
        head.readyLeft = 3;
        FrameContinuous dialog;
        dialog.driver = &head;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The two ready ticks after the first framed the resting head.
        QCOMPARE(head.frames.size(), 2);
    }

    // One line per reading would flood the log: only a rule for its own
    // category turns the lines on, not the default debug output.
    void positionLinesStayOffByDefault_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<int>("lines");
        QTest::newRow("default") << QString() << 0;
        QTest::newRow("default debug output on") << QStringLiteral("default.debug=true") << 0;
        QTest::newRow("its category on") << QStringLiteral("kerfwerks.framing.position.debug=true") << 4;
    }
    void positionLinesStayOffByDefault()
    {
        QFETCH(QString, rules);
        QFETCH(int, lines);
        QLoggingCategory::setFilterRules(rules);
        ScriptedHead head;
        for (int i = 0; i < 4; ++i)
            head.positions.append(Point2(2.5f, 1.0f));
        head.positions.append(std::nullopt);
        g_lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(KeepLine);
        {
            FrameContinuous dialog;
            dialog.driver = &head;
            RunScript(head);
        }
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        // The script was read to its end either way.
        QCOMPARE(head.frames.size(), 3);
        QCOMPARE(g_lines.size(), lines);
        for (const QString& line : std::as_const(g_lines))
            QCOMPARE(line, QStringLiteral("Position: 2.5 1"));
    }

    void withoutADriverItCloses()
    {
        FrameContinuous dialog;
        dialog.show();
        QTRY_VERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(TestFrameContinuous)
#include "tst_framecontinuous.moc"
