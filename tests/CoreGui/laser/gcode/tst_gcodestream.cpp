// Streaming jobs through the real serial transport over a pty pair to the
// fake controller: character counting, long lines, errors, stop, pause and
// overrides, line-by-line sending.

#include "CoreGui/laser/gcode/GrblMessages.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/gcode/Protocol_Smoothie.h"

#include "support/ControllerRig.h"

#include <QRegularExpression>
#include <QtTest>

namespace
{
using Line = MessageRecorder::Line;

// A G-code line of exactly `length` characters.
QByteArray LineOf(int length, char axis = 'X')
{
    // The prefix takes four characters and the closing zero one, so LineOf(10) is "G1 X111110" and
    // 5 is the shortest length that comes out exact. The line feed is not counted: on the wire the
    // line takes length + 1 bytes.
    QByteArray line = QByteArray("G1 ") + axis;
    line += QByteArray(length - line.size() - 1, '1');
    line += '0';
    return line;
}

// Messages from `first` on, without the plain code-0 lines.
QList<Line> FromOn(const QList<Line>& lines, const QString& first)
{
    // The switch goes on at the first text equal to `first` and stays on; the matching message
    // itself is kept unless its code is 0. A text that never turns up gives an empty list.
    QList<Line> kept;
    bool on = false;
    for (const Line& l : lines)
    {
        on = on || l.first == first;
        if (on && l.second != 0)
            kept.append(l);
    }
    return kept;
}

// A ready rig whose controller holds every line until released.
struct HeldRig : ControllerRig<Protocol_GRBL>
{
    // The hold is switched on only after the rig is ready, so the start-up exchange is answered as
    // usual and just the test's own lines are held.
    bool Ready(FakeController::Options options = FakeController::Options())
    {
        // Keep the driver's own 127 bytes.
        options.announcedBuffer = 0;
        if (!Start(options) || !WaitUntilReady())
            return false;
        base = machine->Received().size();
        machine->SetHoldAnswers(true);
        return true;
    }
    bool Finished(int ms = 10000)
    {
        // Both conditions are needed, as a complete request does not yet mean an idle driver.
        // Neither tells success; for that the tests read request.ok.
        return PollFor([this] { return driver->request.complete && !driver->IsBusy(); }, ms);
    }
    // Bytes received during start-up, the zero point for the byte counts in the tests. It holds a
    // useful value only once Ready has returned true.
    qsizetype base = 0;
};
} // namespace

// Every test builds its own rig, so no connection, setting or held line passes from one to the
// next. With a HeldRig the test decides through Release(n) when answers go out, which makes the
// bytes in flight predictable; the plain ControllerRig is used where the controller should run on
// by itself.
class TestGCodeStream : public QObject
{
    Q_OBJECT

private slots:
    void characterCounting_data()
    {
        QTest::addColumn<QList<QByteArray>>("job");
        QTest::addColumn<int>("firstBatch"); // lines sent before any answer
        // 61 + 61 = 122 in flight; the third (6 more: 128) waits.
        QTest::newRow("60, 60, 5") << QList<QByteArray>{LineOf(60), LineOf(60, 'Y'), LineOf(5)} << 2;
        // A "$" line takes its room like any other: 61 + 6, then 61 waits.
        QTest::newRow("with a $ line") << QList<QByteArray>{LineOf(60), "$32=1", LineOf(60, 'Y')} << 2;
        // Comments are not sent and take no room.
        QTest::newRow("comment") << QList<QByteArray>{"; note", LineOf(60), LineOf(60, 'Y'), LineOf(5)} << 2;
    }

    void characterCounting()
    {
        QFETCH(QList<QByteArray>, job);
        QFETCH(int, firstBatch);
        HeldRig rig;
        QVERIFY(rig.Ready());
        // The batch sizes in the data rows are worked out for 127 bytes, so another size must fail
        // here and not in the byte counts below.
        QCOMPARE(rig.driver->Thread()->bufferSize.load(), 127);
        QList<QByteArray> sent;
        for (const QByteArray& l : job)
            if (!l.startsWith(';'))
                sent.append(l);
        QCOMPARE(rig.driver->SendJob(job.join('\n') + '\n', false, false), qint32(Protocol::Send_Started));
        QByteArray first;
        for (int i = 0; i < firstBatch; ++i)
            first += sent.at(i) + '\n';
        QVERIFY(rig.machine->WaitForReceived(rig.base + first.size(), 5000));
        // Nothing more goes out while the answers wait.
        QTest::qWait(300);
        QCOMPARE(rig.machine->Received().mid(rig.base), first);
        QVERIFY(rig.driver->IsBusy());

        // One answer gives back the room of the oldest line only. In the first row 122 - 61 leaves
        // 61 bytes in flight, and the 6 of the third line now fit; in the second row 67 - 61
        // leaves 6, and the last 61 fit.
        rig.machine->Release(1);
        QVERIFY(rig.machine->WaitForReceived(rig.base + first.size() + sent.at(firstBatch).size() + 1, 5000));
        rig.machine->Release(int(sent.size()));
        QVERIFY(rig.Finished());
        QVERIFY(rig.driver->request.ok);
        // Lines() also holds what was sent at start-up, so only a tail as long as the job is
        // compared.
        QCOMPARE(rig.machine->Lines().mid(rig.machine->Lines().size() - sent.size()), sent);
        QCOMPARE(rig.machine->Overflowed(), 0);
    }

    void lineAsLongAsTheBuffer()
    {
        HeldRig rig;
        QVERIFY(rig.Ready());
        const QByteArray longLine = LineOf(126); // 127 with its line feed: never fits beside another
        const QByteArray job = LineOf(10) + '\n' + longLine + '\n' + "G0 X0\n";
        QVERIFY(rig.driver->SendJob(job, false, false) == Protocol::Send_Started);
        QVERIFY(rig.machine->WaitForReceived(rig.base + 11, 5000));
        QTest::qWait(200);
        // With 11 bytes in flight, 127 more would make 138, so the long line has to wait.
        QCOMPARE(rig.machine->Received().size(), rig.base + 11); // waits for the first answer
        rig.machine->Release(1);
        // Alone in flight it goes out, and the stream ends.
        QVERIFY(rig.machine->WaitForReceived(rig.base + 11 + 127, 5000));
        // The long line fills the buffer to the last byte, so "G0 X0" stays behind until that line
        // is answered. The two releases are for these two lines.
        rig.machine->Release(2);
        QVERIFY(rig.Finished());
        QVERIFY(rig.driver->request.ok);
        QVERIFY(rig.machine->Lines().contains(longLine));
        QCOMPARE(rig.machine->Lines().constLast(), QByteArray("G0 X0"));
        QCOMPARE(rig.machine->Overflowed(), 0);
    }

    void errorHaltsTheJob()
    {
        ControllerRig<Protocol_GRBL> rig;
        FakeController::Options options;
        // The hook can answer in place of the fake controller: a returned array is sent as the
        // answer, and nullopt leaves the line to its normal handling.
        options.reply = [](const QByteArray& line) -> std::optional<QByteArray>
        {
            if (line == "G1 X5 F600")
                return QByteArray("error:20\r\n");
            return std::nullopt;
        };
        QVERIFY(rig.Start(options));
        QVERIFY(rig.WaitUntilReady());
        // The failing line is the sixth in the text but the fifth that is sent, as the layer
        // comment stays behind. The report below says 5, so a buffered stream counts the sent
        // lines.
        QByteArray job = "; Layer C00\nG90\nG0 X1\nG1 X2 F600\nG1 X3 F600\nG1 X5 F600\n";
        // These 390 lines take 12 bytes each, so ten at most fit into 127 bytes at once. The long
        // rest is what the halt must keep back.
        for (int i = 10; i < 400; ++i)
            job += "G1 X" + QByteArray::number(i) + " F600\n";
        QCOMPARE(rig.driver->SendJob(job, false, false), qint32(Protocol::Send_Started));
        QVERIFY(rig.messages.WaitForStart("Stream completed in", 10000));
        const QList<Line> lines = FromOn(rig.messages.Lines(), "error:20");
        // The size is tested first, because the checks below index up to the fifth message.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.mid(0, 4),
                 (QList<Line>{
                     {"error:20", 2}, {GrblErrorText(20), 1}, {"On or near line 5:", 1}, {"Job halted", 2}}));
        QVERIFY(QRegularExpression("^Stream completed in 0:0\\d$").match(lines.at(4).first).hasMatch());
        QCOMPARE(lines.at(4).second, -1);
        // The layer name went to the status line, not to the controller.
        QVERIFY(rig.messages.Lines().contains(Line("Layer C00", -1)));
        // The completion message comes for a halted job too; request.ok is what tells a failure
        // from a success.
        QVERIFY(!rig.driver->request.ok);
        QVERIFY(PollFor([&] { return !rig.driver->IsBusy(); }, 5000));
        // Nothing after the halt was streamed beyond what was in flight.
        QVERIFY(rig.machine->Lines().size() < 40);
    }

    void stopDuringAStream()
    {
        HeldRig rig;
        QVERIFY(rig.Ready());
        QVERIFY(rig.driver->SendJob("G1 X1 F600\nG1 X2\nG1 X3\nG1 X4\n", false, false) ==
                Protocol::Send_Started);
        // "G1 X1 F600" has 11 bytes with its line feed, so ten received bytes mean that the stream
        // is under way before it is stopped.
        QVERIFY(rig.machine->WaitForReceived(rig.base + 10, 5000));
        QVERIFY(rig.driver->Stop());
        QVERIFY(rig.messages.WaitFor("Job halted", 5000));
        // The soft reset, then the laser off.
        QVERIFY(PollFor([&] { return rig.machine->Realtime().contains(char(0x18)); }, 5000));
        // The rig would hold the M5 like the job's lines, so answers are let through again before
        // it is awaited.
        rig.machine->SetHoldAnswers(false);
        QVERIFY(rig.machine->WaitForLine("M5", 5000));
        QVERIFY(PollFor([&] { return !rig.driver->IsBusy(); }, 5000));
        QVERIFY(!rig.driver->request.ok);
        QVERIFY(!rig.driver->Thread()->abortRequested);
    }

    void pauseResumeAndOverrides()
    {
        HeldRig rig;
        QVERIFY(rig.Ready());
        QVERIFY(rig.driver->SendJob("G1 X1 F600\nG1 X2\nG1 X3\n", false, false) == Protocol::Send_Started);
        QVERIFY(rig.machine->WaitForReceived(rig.base + 10, 5000));
        QVERIFY(rig.driver->SupportsOverrides());
        QVERIFY(rig.driver->AdjustSpeedOverride(1));
        QVERIFY(rig.driver->AdjustPowerOverride(-2));
        // In GRBL 0x93 raises the feed by 1% and 0x9B lowers the spindle power by 10%, so step 1
        // is the fine one up and step -2 the coarse one down. They arrive although the job's lines
        // are held, since realtime bytes do not wait in the line buffer.
        QVERIFY(PollFor([&] { return rig.machine->Realtime().contains("\x93\x9B"); }, 5000));

        QVERIFY(rig.driver->Pause());
        QVERIFY(rig.driver->IsPaused());
        // IsPaused is the driver's own state and is true at once; the controller holds only after
        // the byte has crossed the pty, so that is polled.
        QVERIFY(PollFor([&] { return rig.machine->IsHolding(); }, 5000));
        QVERIFY(rig.driver->Resume());
        QVERIFY(PollFor([&] { return !rig.machine->IsHolding(); }, 5000));
        rig.machine->Release(3);
        QVERIFY(rig.Finished());
        QVERIFY(rig.driver->request.ok);
        QVERIFY(!rig.driver->IsPaused());
        QVERIFY(!rig.driver->SupportsOverrides()); // the job is over
    }

    void resumeWithoutPauseSendsTheResumeByte()
    {
        ControllerRig<Protocol_GRBL> rig;
        QVERIFY(rig.Start());
        QVERIFY(rig.WaitUntilReady());
        QVERIFY(rig.driver->SendCommand("!", true)); // held from the console
        QVERIFY(PollFor([&] { return rig.machine->IsHolding(); }, 5000));
        // Pause() was never called, so the driver does not count itself as paused. Resume must
        // send its byte all the same, or a hold set from the console would stay.
        QVERIFY(rig.driver->Resume());
        QVERIFY(PollFor([&] { return !rig.machine->IsHolding(); }, 5000));
        // No answer comes for it, and none is awaited.
        QVERIFY(PollFor([&] { return !rig.driver->IsBusy(); }, 2000));
        QVERIFY(rig.driver->SendCommand("G0 X1\n", true));
    }

    void busyDuringAStream()
    {
        HeldRig rig;
        QVERIFY(rig.Ready());
        QVERIFY(rig.driver->SendJob("G1 X1 F600\nG1 X2\n", false, false) == Protocol::Send_Started);
        QVERIFY(PollFor([&] { return rig.driver->IsBusy(); }, 5000));
        // The refusal has to come at once. The job's lines are held, so a call that waited for the
        // driver to become free would block its caller.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!rig.driver->SendCommand("G0 X0\n", true));
        QVERIFY(timer.elapsed() < 500);
        QCOMPARE(rig.driver->SendJob("G0 X0\n", false, false), qint32(Protocol::Send_Failed));
        rig.machine->Release(2);
        QVERIFY(rig.Finished());
    }

    void lineByLine()
    {
        HeldRig rig;
        rig.device.settings.insert("TransferMode", 1);
        QVERIFY(rig.Ready());
        QVERIFY(rig.driver->SendJob("G1 X1 F600\n; skipped\nG1 X2\nG1 X3\n", false, false) ==
                Protocol::Send_Started);
        // The three sent lines have 11 + 6 + 6 = 23 bytes and would fit into the buffer together.
        // Stopping at 11 therefore shows that the answer is awaited, not the room.
        QVERIFY(rig.machine->WaitForReceived(rig.base + 11, 5000));
        QTest::qWait(200);
        QCOMPARE(rig.machine->Received().size(), rig.base + 11); // one line at a time
        rig.machine->Release(1);
        QVERIFY(rig.machine->WaitForReceived(rig.base + 17, 5000));
        rig.machine->Release(2);
        QVERIFY(rig.Finished());
        QVERIFY(rig.driver->request.ok);
        // Sent line by line, the completion message has code 0, where the buffered stream in
        // errorHaltsTheJob ends with -1.
        QVERIFY(rig.messages.Lines().contains(Line("Stream completed in 0:00", 0)));
    }

    void commandSequence()
    {
        HeldRig rig;
        QVERIFY(rig.Ready());
        // True once taken; it does not wait for the lines to run.
        QVERIFY(rig.driver->RunCommandSequence("G0 X1\nG0 X2\n"));
        // The sequence goes out line by line although the driver's transfer mode stays 0, so the
        // mode for later jobs is not touched.
        QCOMPARE(rig.driver->transferMode.load(), 0);
        QVERIFY(rig.machine->WaitForReceived(rig.base + 6, 5000));
        QTest::qWait(200);
        QCOMPARE(rig.machine->Received().size(), rig.base + 6); // line by line
        rig.machine->Release(2);
        QVERIFY(rig.Finished());
        QVERIFY(rig.driver->request.ok);
        QCOMPARE(rig.machine->Lines().mid(rig.machine->Lines().size() - 2),
                 (QList<QByteArray>{"G0 X1", "G0 X2"}));
        QVERIFY(!rig.driver->RunCommandSequence(QByteArray()));
    }

    void unansweredFireLines()
    {
        // Smoothieware does not answer "fire" lines: they take no room and
        // the stream does not wait for them.
        ControllerRig<Protocol_Smoothie> rig;
        rig.usbVendor = 7504; // the id pair Smoothieware boards are found by
        rig.usbProduct = 24597;
        FakeController::Options options;
        options.receiveBuffer = 248; // a Smoothieware board's, as the driver counts it
        options.reply = [](const QByteArray& line) -> std::optional<QByteArray>
        {
            // An empty array, unlike nullopt, replaces the normal answer with no answer.
            if (line.startsWith("fire "))
                return QByteArray();
            return std::nullopt;
        };
        QVERIFY(rig.Start(options));
        QVERIFY(PollFor([&] { return rig.driver->Thread()->answered && !rig.driver->IsBusy(); }, 10000));
        QByteArray job = "G1 X1 F600\n";
        // A round adds 8 bytes for "fire 50" and 7 for "fire 0", so 30 rounds hold 450 bytes of
        // lines that get no answer. Counted against the 248-byte buffer, they would use up its
        // room for good and the stream would stall.
        for (int i = 0; i < 30; ++i)
            job += "fire 50\nG1 X" + QByteArray::number(i + 2) + "\nfire 0\n";
        QVERIFY(rig.driver->SendJob(job, false, false) == Protocol::Send_Started);
        QVERIFY(rig.messages.WaitForStart("Stream completed in", 10000));
        QVERIFY(PollFor([&] { return rig.driver->request.complete && !rig.driver->IsBusy(); }, 5000));
        QVERIFY(rig.driver->request.ok);
        QCOMPARE(rig.machine->Lines().count("fire 50"), 30);
        QCOMPARE(rig.machine->Overflowed(), 0);
    }

    void lineByLineError()
    {
        ControllerRig<Protocol_GRBL> rig;
        rig.device.settings.insert("TransferMode", 1);
        FakeController::Options options;
        options.reply = [](const QByteArray& line) -> std::optional<QByteArray>
        {
            if (line == "G1 X3")
                return QByteArray("error:22\r\n");
            return std::nullopt;
        };
        QVERIFY(rig.Start(options));
        QVERIFY(rig.WaitUntilReady());
        // The error falls on the third line of the text, which is the second one sent. Line by
        // line the report counts text lines, unlike the buffered stream in errorHaltsTheJob.
        QVERIFY(rig.driver->SendJob("G1 X1 F600\n; c\nG1 X3\nG1 X4\n", false, false) ==
                Protocol::Send_Started);
        QVERIFY(rig.messages.WaitForStart("Stream completed", 5000));
        // The line counter counts the comment too.
        QVERIFY(rig.messages.Lines().contains(Line("On or near line 3:", 1)));
        QVERIFY(!rig.driver->request.ok);
        QVERIFY(!rig.machine->Lines().contains("G1 X4"));
    }

    // GRBL acts on "!", "~", "?" and bytes from 0x80 wherever they stand,
    // comments included: such text must never reach it, and the comments
    // themselves do not need to.
    void commentsNeverReachGrbl_data()
    {
        QTest::addColumn<int>("transferMode");
        QTest::newRow("buffered") << 0;
        QTest::newRow("line by line") << 1;
    }

    void commentsNeverReachGrbl()
    {
        QFETCH(int, transferMode);
        ControllerRig<Protocol_GRBL> rig;
        rig.device.settings.insert("TransferMode", transferMode);
        QVERIFY(rig.Start());
        QVERIFY(rig.WaitUntilReady());
        const qsizetype before = rig.machine->LineCount();
        const qsizetype received = rig.machine->Received().size();
        // The second byte of the multiplication sign, 0x97, is GRBL's command for 25% rapid
        // override, "!" its feed hold and "~" its resume, so a leaked comment would change the
        // machine's state. The comments stand alone, after a command and in the middle of one.
        const QByteArray job = QByteArray("; Layer plate 5 \xC3\x97 5\n"
                                          "G90\n"
                                          "G0X30Y30 (careful!)\n"
                                          "(plate 5 \xC3\x97 5 mm)\n"
                                          "G1 X40 F600 ; done?\n"
                                          "G1 X50(~)Y10\n"
                                          "G0 X0 Y0\n");
        QCOMPARE(rig.driver->SendJob(job, false, false), qint32(Protocol::Send_Started));
        QVERIFY(rig.messages.WaitForStart("Stream completed in", 10000));
        QVERIFY(PollFor([&] { return rig.driver->request.complete && !rig.driver->IsBusy(); }, 5000));
        QVERIFY(rig.driver->request.ok);
        QVERIFY(!rig.machine->IsHolding());
        QCOMPARE(rig.machine->RapidOverride(), 100);
        QCOMPARE(rig.machine->FeedOverride(), 100);
        // A comment goes together with the blank before it, the parts around "(~)" close up to "G1
        // X50Y10", and a line that was only a comment sends nothing, not even an empty line.
        QCOMPARE(rig.machine->Lines().mid(before),
                 (QList<QByteArray>{"G90", "G0X30Y30", "G1 X40 F600", "G1 X50Y10", "G0 X0 Y0"}));
        const QByteArray sent = rig.machine->Received().mid(received);
        for (const char c : sent)
            QVERIFY2(c != '!' && c != '~' && c != '(' && uchar(c) < 0x80, sent.constData());
        // The layer's name is shown as written.
        if (transferMode == 0)
            QVERIFY(rig.messages.Lines().contains(Line(QString::fromUtf8("Layer plate 5 \xC3\x97 5"), -1)));
    }

    // After an error halt the controller runs on through the lines it holds
    // and answers each: the next job must wait for those answers, or its
    // lines and theirs overfill the controller's buffer.
    void haltedLinesAreAnsweredBeforeTheNextJob()
    {
        ControllerRig<Protocol_GRBL> rig;
        FakeController::Options options;
        // At 15 ms a line the controller falls behind the sender, so lines are still waiting in
        // its buffer when the error comes.
        options.lineMs = 15;
        options.reply = [](const QByteArray& line) -> std::optional<QByteArray>
        {
            if (line == "M123")
                return QByteArray("error:20\r\n");
            return std::nullopt;
        };
        QVERIFY(rig.Start(options));
        QVERIFY(rig.WaitUntilReady());
        // X swings between 10 and 15 and Y grows by 0.5 a line: moves(0, 2) gives
        // "G1X10.000Y10.000F3000" and "G1X15.000Y10.500F3000". With the line feed that is 22
        // bytes, so five lines (110 bytes) are in flight and a sixth, making 132, has to wait.
        auto moves = [](int from, int count)
        {
            QByteArray text;
            for (int i = from; i < from + count; ++i)
                text += "G1X" + QByteArray::number(10 + (i % 2) * 5) + ".000Y" +
                        QByteArray::number(10 + i * 0.5, 'f', 3) + "F3000\n";
            return text;
        };
        const QByteArray halted = "G90\n" + moves(0, 28) + "M123\n" + moves(28, 40);
        QCOMPARE(rig.driver->SendJob(halted, false, false), qint32(Protocol::Send_Started));
        QVERIFY(rig.messages.WaitFor("Job halted", 20000));

        // Starting at 100 puts Y at 60.000 and above, beyond the 43.500 the halted job would
        // reach, so no line of one job can pass for a line of the other.
        const QByteArray next = moves(100, 60) + "G0X0Y0\n";
        QList<QByteArray> nextLines = next.trimmed().split('\n');
        // SendJob is refused while the halted job's answers are outstanding, so it is called again
        // until it is taken. The poll ends with the first Send_Started, so the job starts once.
        QVERIFY(PollFor([&] { return rig.driver->SendJob(next, false, false) == Protocol::Send_Started; },
                        20000));
        QVERIFY(PollFor([&] { return rig.driver->request.complete && !rig.driver->IsBusy(); }, 20000));
        QVERIFY(rig.driver->request.ok);
        QCOMPARE(rig.machine->Overflowed(), 0);
        QVERIFY(rig.machine->PeakBuffered() <= 127);
        const QList<QByteArray> ran = rig.machine->Lines();
        QCOMPARE(ran.mid(ran.size() - nextLines.size()), nextLines);
        // Only the one error.
        QCOMPARE(rig.messages.Lines().count(Line("error:20", 2)), 1);
        for (const Line& l : rig.messages.Lines())
            QVERIFY2(!l.first.startsWith("error:") || l.first == QLatin1String("error:20"),
                     qPrintable(l.first));
    }

    void haltedLinesThatNeverAnswer()
    {
        ControllerRig<Protocol_GRBL> rig;
        // The controller exists only after Start, so the hook captures this pointer by reference
        // and it is filled in afterwards. It is still null during start-up, but the hook uses it
        // for "M123" alone.
        FakeController* machine = nullptr;
        FakeController::Options options;
        options.lineMs = 15;
        options.reply = [&machine](const QByteArray& line) -> std::optional<QByteArray>
        {
            if (line != "M123")
                return std::nullopt;
            // It answers the error, then nothing more.
            machine->SetHoldAnswers(true);
            return QByteArray("error:20\r\n");
        };
        QVERIFY(rig.Start(options));
        machine = rig.machine.get();
        QVERIFY(rig.WaitUntilReady());
        // With 1500 ms to wait for outstanding answers, the driver is still busy after the 500 ms
        // pause below and gives up soon after. A value under 500 would break the busy check.
        rig.driver->Thread()->haltAnswerMs = 1500;
        QByteArray job = "G90\n";
        for (int i = 0; i < 30; ++i)
            job += "G1X" + QByteArray::number(i) + "Y5F3000\n" + (i == 4 ? "M123\n" : "");
        QCOMPARE(rig.driver->SendJob(job, false, false), qint32(Protocol::Send_Started));
        QVERIFY(rig.messages.WaitForStart("error:20", 10000));
        QTest::qWait(500);
        // Still waiting for the held lines.
        QVERIFY(rig.driver->IsBusy());
        QCOMPARE(rig.driver->SendJob("G0X0\n", false, false), qint32(Protocol::Send_Failed));
        // When the time is up the driver reports it and becomes idle, so a controller that has
        // fallen silent cannot keep it busy for ever.
        QVERIFY(rig.messages.WaitForStart("The controller has not answered the last ", 10000));
        QVERIFY(PollFor([&] { return !rig.driver->IsBusy(); }, 5000));
        QVERIFY(rig.messages.Lines().contains(Line("Job halted", 2)));
    }
};

QTEST_MAIN(TestGCodeStream)
#include "tst_gcodestream.moc"
