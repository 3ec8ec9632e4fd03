// The Laser window's machine controls in a real window. A GRBL device on a
// socat pseudo-terminal, the tests' fake controller on the other end: the
// Home buttons and Ctrl+H send the homing command "$H", Go to Origin an
// absolute move (G90) to the stored user origin, and each jog key, from the
// keyboard and from the Arrange menu, one relative move (G91) of the Move
// panel's jog distance in its direction. A galvo device: the Focus
// button turns the focus light on and off, and the cylinder switch turns
// cylinder correction on and off and the status bar's mode text with it.

#include "support/AgreementFixture.h"
#include "support/FakeController.h"
#include "support/HarnessSession.h"
#include "support/PtyPair.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

namespace
{
// For the slow waits, such as the window and the driver's connection. Single actions use shorter
// limits of 20 or 30 seconds.
constexpr int kTimeoutMs = 90000;
// Written to the preferences as the jog distance and expected back in each jog, so both sides
// follow from this one value.
constexpr double kJog = 7.5;

// Saves a picture only when KW_WINDOW_SHOTS names a folder and the picture is valid. The folder
// must exist, as QImage::save does not create it. The name comes back whether or not anything was
// saved.
QString Keep(const QImage& shot, const QString& name)
{
    const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
    if (!keep.isEmpty() && !shot.isNull())
        shot.save(keep + QLatin1Char('/') + name);
    return name;
}

// What the controller was asked to do by the lines it ran: homing cycles,
// and moves with the distance mode (G90 absolute, G91 relative) in force
// for each, as GRBL reads a program.
struct Motion
{
    // An axis that the line does not name stays 0. For a relative move that means no travel on
    // this axis; for an absolute one it cannot be told from a move to 0.
    bool relative = false;
    double x = 0.0;
    double y = 0.0;
};
// The text holds all lines read, joined with " | ", and serves as the message when a check fails.
struct Asked
{
    int homes = 0;
    QList<Motion> moves;
    QByteArray text;
};

// Works through the lines in order and keeps the distance mode from one to the next. Each call
// starts in absolute mode, so a G91 sent before the first given line has no effect on the result.
Asked Read(const QList<QByteArray>& lines)
{
    // Takes any letter with its number directly behind it, so "G91X-7.5" gives G 91 and X -7.5.
    // The numbers are compared as values, which makes G0 and G00 the same.
    static const QRegularExpression word(QStringLiteral("([A-Z])(-?[0-9.]+)"));
    Asked asked;
    bool relative = false;
    for (const QByteArray& raw : lines)
    {
        asked.text += raw + " | ";
        QByteArray line = raw.trimmed();
        // Just the bare command counts as homing, and the line is not searched for moves.
        if (line == "$H")
        {
            ++asked.homes;
            continue;
        }
        // "$J=" runs the rest of the line as a jog, its own modes included.
        const bool jog = line.startsWith("$J=");
        // A mode inside a jog holds for that line alone, so it has its own variable and `relative`
        // stays as it was. "$J=G91X-7.5F1200" gives a relative move of -7.5 in X, and a plain
        // "G0X5" after it is still read in the earlier mode.
        bool jogRelative = false;
        if (jog)
            line = line.mid(3);
        Motion move;
        bool moving = false;
        bool hasXY = false;
        auto it = word.globalMatch(QString::fromLatin1(line));
        while (it.hasNext())
        {
            const QRegularExpressionMatch m = it.next();
            const QString letter = m.captured(1);
            const double value = m.captured(2).toDouble();
            // The conditional picks the variable to assign to: 91 sets it to true and 90 to false.
            if (letter == QLatin1String("G") && (value == 90.0 || value == 91.0))
                (jog ? jogRelative : relative) = value == 91.0;
            else if (letter == QLatin1String("G") && (value == 0.0 || value == 1.0))
                moving = true;
            else if (letter == QLatin1String("X") || letter == QLatin1String("Y"))
            {
                (letter == QLatin1String("X") ? move.x : move.y) = value;
                hasXY = true;
            }
        }
        // A move needs an X or Y, and either G0 or G1 on the same line or the jog prefix. A bare
        // "G90" or a move in Z alone is left out.
        if (hasXY && (moving || jog))
        {
            move.relative = jog ? jogRelative : relative;
            asked.moves.append(move);
        }
    }
    return asked;
}

// Waits until the controller ran something that homes or moves after line
// `from`, then a little more for anything sent twice, and reads it all.
Asked Wait(const FakeController& machine, qsizetype from)
{
    // The poll's result is not used. After 30 seconds without a move or homing the function still
    // returns what it read, and the caller's check on the counts fails with the lines as its
    // message.
    PollUntil(
        [&]
        {
            const Asked asked = Read(machine.Lines().mid(from));
            return asked.homes > 0 || !asked.moves.isEmpty();
        },
        30000);
    QThread::msleep(500);
    // Read again from the same line, so that whatever came during the pause is counted too.
    return Read(machine.Lines().mid(from));
}

// Writes one GRBL device as the default. The user origin (50, 40) and the jog distance set here
// are the numbers the gantry test expects in the moves.
bool WriteGrblPrefs(const QString& folder, const QString& port)
{
    QJsonObject settings;
    settings.insert(QStringLiteral("CommPort"), port);
    settings.insert(QStringLiteral("EnableDTR"), true);
    settings.insert(QStringLiteral("UserOriginX"), 50.0);
    settings.insert(QStringLiteral("UserOriginY"), 40.0);
    QJsonObject grbl;
    grbl.insert(QStringLiteral("Name"), QStringLiteral("GRBL"));
    grbl.insert(QStringLiteral("DisplayName"), QStringLiteral("Bench GRBL"));
    grbl.insert(QStringLiteral("Type"), QStringLiteral("Serial"));
    grbl.insert(QStringLiteral("Width"), 400.0);
    grbl.insert(QStringLiteral("Height"), 300.0);
    // Nothing should be sent that the test did not ask for, because it counts the homings and
    // moves that follow each click or key.
    grbl.insert(QStringLiteral("HomeOnStartup"), false);
    grbl.insert(QStringLiteral("PositionTimerEnable"), false);
    grbl.insert(QStringLiteral("MoveJogDistance"), kJog);
    grbl.insert(QStringLiteral("MoveJogSpeed"), 20.0);
    grbl.insert(QStringLiteral("Settings"), settings);
    return WriteReadySettings(folder, QJsonObject{{QStringLiteral("DeviceList"), QJsonArray{grbl}},
                                                  {QStringLiteral("DefaultDevice"), 0}});
}
} // namespace

// The two slots do not depend on each other: each prepares its own home and preferences and starts
// its own program. The gantry test judges by the lines at the controller, the galvo test by the
// lines the program itself prints.
class TestMachineControlsWindow : public QObject
{
    Q_OBJECT

private slots:
    void gantryButtonsKeysAndMenu()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        PtyPair pair;
        QVERIFY(pair.IsReady());
        // Opened before the program starts, so that the driver has a partner when it connects.
        FakeController machine(pair.PeerDevice(), FakeController::Options());
        QVERIFY(machine.IsOpen());
        const QString prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        QVERIFY(WriteGrblPrefs(prefsDir, pair.PortInfo().portName));

        QProcessEnvironment env = home.Environment();
        // The preferences hold just the port's name; the path of the pseudo-terminal reaches the
        // program this way.
        env.insert(QStringLiteral("KW_TEST_PTY"), pair.PortDevice());
        HarnessSession program;
        QVERIFY(program.Start(ProgramPath(),
                              {QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), prefsDir}, env));
        const std::optional<ShownWindow> window = program.MainWindow(kTimeoutMs);
        QVERIFY2(window, "no main window");
        QVERIFY2(machine.WaitForLine("$#", kTimeoutMs), "the GRBL driver never connected");
        // Seeing "$#" at the controller is not enough. The test waits until the driver is no
        // longer busy, so that its first line count is not taken during the start-up.
        QVERIFY(PollUntil([&] { return program.Ask("state", QStringLiteral("state")).contains("busy=0"); },
                          kTimeoutMs));

        // Home from the Laser panel: whichever of its two Home buttons the
        // driver shows.
        QRect home1 = program.Where(QStringLiteral("pbHome"));
        // An empty rectangle stands for a button that is not shown, and only then is the other one
        // asked for.
        if (home1.isEmpty())
            home1 = program.Where(QStringLiteral("pbHomeAlternate"));
        QVERIFY2(!home1.isEmpty(), "no Home button shown");
        // The count is taken again directly before each action, so that Wait sees the lines of
        // this action and not those of an earlier one.
        qsizetype before = machine.LineCount();
        QVERIFY(ClickAt(home1.center().x(), home1.center().y()));
        {
            const Asked asked = Wait(machine, before);
            // Exactly one homing: a command sent twice fails just as a missing one does, and so
            // does a move along with it.
            QVERIFY2(asked.homes == 1 && asked.moves.isEmpty(), asked.text.constData());
        }

        // Home from the keyboard.
        before = machine.LineCount();
        QVERIFY(KeysTo(window->id, {QStringLiteral("ctrl+h")}));
        {
            const Asked asked = Wait(machine, before);
            QVERIFY2(asked.homes == 1 && asked.moves.isEmpty(), asked.text.constData());
        }

        // Go to Origin: an absolute move to the stored user origin.
        const QRect origin = program.Where(QStringLiteral("pbGotoUserOrigin"));
        QVERIFY2(!origin.isEmpty(), "no Go to Origin button shown");
        before = machine.LineCount();
        QVERIFY(ClickAt(origin.center().x(), origin.center().y()));
        {
            const Asked asked = Wait(machine, before);
            // The size is tested before moves[0] is touched; the && stops at the first false part,
            // so an empty list fails without being indexed.
            QVERIFY2(asked.homes == 0 && asked.moves.size() == 1 && !asked.moves[0].relative,
                     asked.text.constData());
            QCOMPARE(asked.moves[0].x, 50.0);
            QCOMPARE(asked.moves[0].y, 40.0);
        }

        // The four jog keys: one jog distance each, in their directions.
        struct Key
        {
            // The key combination as xdotool names it, with the X and Y distances expected from
            // it.
            const char* keys;
            double x;
            double y;
        };
        const Key keys[] = {{"ctrl+alt+bracketleft", -kJog, 0.0},
                            {"ctrl+alt+bracketright", kJog, 0.0},
                            {"ctrl+shift+bracketleft", 0.0, -kJog},
                            {"ctrl+shift+bracketright", 0.0, kJog}};
        // The jogs run one after the other without a return to a fixed point. The moves are
        // relative, so the expected numbers do not depend on where the last one ended.
        for (const Key& key : keys)
        {
            before = machine.LineCount();
            QVERIFY(KeysTo(window->id, {QString::fromLatin1(key.keys)}));
            const Asked asked = Wait(machine, before);
            QVERIFY2(asked.homes == 0 && asked.moves.size() == 1 && asked.moves[0].relative,
                     qPrintable(QString::fromLatin1(key.keys) + ": " + QString::fromLatin1(asked.text)));
            QCOMPARE(asked.moves[0].x, key.x);
            QCOMPARE(asked.moves[0].y, key.y);
        }

        // The same from the menu: Arrange > Move Laser to Selection > Jog ...
        struct Entry
        {
            const char* action;
            double x;
            double y;
        };
        const Entry entries[] = {{"actionJog_Laser_Left", -kJog, 0.0},
                                 {"actionJog_Laser_Right", kJog, 0.0},
                                 {"actionJog_Laser_Down", 0.0, -kJog},
                                 {"actionJog_Laser_Up", 0.0, kJog}};
        for (const Entry& entry : entries)
        {
            // Each level of the menu has to be opened before the next can be located. The same
            // variable carries the point from click to click.
            std::optional<QPoint> at = program.Point("menu menubar menuAlignArrange", QStringLiteral("menu"));
            QVERIFY(at);
            QVERIFY(ClickAt(at->x(), at->y()));
            // A submenu takes time to appear, so its entry is looked up until it has a position. A
            // successful poll also guarantees that `at` holds a value for the click that follows.
            QVERIFY(PollUntil(
                [&]
                {
                    at = program.Point("menu menuAlignArrange menuMove_Laser_to_Selection",
                                       QStringLiteral("menu"));
                    return at.has_value();
                },
                20000));
            QVERIFY(ClickAt(at->x(), at->y()));
            QVERIFY(PollUntil(
                [&]
                {
                    // The entry's action name completes the harness command, so this step is the
                    // same for all four directions.
                    at = program.Point("menu menuMove_Laser_to_Selection " + QByteArray(entry.action),
                                       QStringLiteral("menu"));
                    return at.has_value();
                },
                20000));
            // Taken at the last entry, while the menus are still open; the click below sets off
            // the action.
            if (qstrcmp(entry.action, "actionJog_Laser_Up") == 0)
                Keep(Screenshot(home.dir.filePath(QStringLiteral("menu.png"))),
                     QStringLiteral("machine_jog_menu.png"));
            // Counted after the walk through the menus, so just the lines that follow the final
            // click are read.
            before = machine.LineCount();
            QVERIFY(ClickAt(at->x(), at->y()));
            const Asked asked = Wait(machine, before);
            QVERIFY2(asked.homes == 0 && asked.moves.size() == 1 && asked.moves[0].relative,
                     qPrintable(QString::fromLatin1(entry.action) + ": " + QString::fromLatin1(asked.text)));
            QCOMPARE(asked.moves[0].x, entry.x);
            QCOMPARE(asked.moves[0].y, entry.y);
        }

        const QImage shot = Screenshot(home.dir.filePath(QStringLiteral("gantry.png")));
        QVERIFY(!shot.isNull());
        Keep(shot, QStringLiteral("machine_gantry.png"));
        // The program has to end properly as part of the test.
        QVERIFY(program.Quit());
    }

    void galvoFocusLightAndCylinderSwitch()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        // This device has no serial port and no fake controller. What the driver is asked to do is
        // read from the program's output, in the lines that start with "galvo".
        QJsonObject galvo;
        galvo.insert(QStringLiteral("Name"), QStringLiteral("BSLFiber"));
        galvo.insert(QStringLiteral("DisplayName"), QStringLiteral("Bench Galvo"));
        galvo.insert(QStringLiteral("Type"), QStringLiteral("None"));
        galvo.insert(QStringLiteral("Width"), 110.0);
        galvo.insert(QStringLiteral("Height"), 110.0);
        QVERIFY(WriteReadySettings(prefsDir,
                                   QJsonObject{{QStringLiteral("DeviceList"), QJsonArray{galvo}},
                                               {QStringLiteral("DefaultDevice"), 0},
                                               {QStringLiteral("ShowCylinderCorrectionOnMain"), true}}));

        QProcessEnvironment env = home.Environment();
        env.insert(QStringLiteral("KW_TEST_GALVO"), QStringLiteral("1"));
        HarnessSession program;
        QVERIFY(program.Start(ProgramPath(),
                              {QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), prefsDir}, env));
        const std::optional<ShownWindow> window = program.MainWindow(kTimeoutMs);
        QVERIFY2(window, "no main window");

        // Filled in by the poll and used for both clicks, so the button is located once.
        QRect focus;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         focus = program.Where(QStringLiteral("pbFocus"));
                         return !focus.isEmpty();
                     },
                     kTimeoutMs),
                 "no Focus button");
        // The same button is clicked twice: the first click must turn the light on, the second
        // off.
        for (const char* expected : {"galvo focuslight on", "galvo focuslight off"})
        {
            // The search starts at the lines that come after this point. Without it the second
            // round would find the "on" line of the first.
            const qsizetype from = program.lines.size();
            QVERIFY(ClickAt(focus.center().x(), focus.center().y()));
            QCOMPARE(program.WaitLine(QStringLiteral("galvo focuslight"), from, 30000),
                     QString::fromLatin1(expected));
        }

        // One point serves both steps, the click that switches on and the one that switches off.
        const std::optional<QPoint> cylinder = program.Aim(QStringLiteral("cbCylCorEnabled"));
        QVERIFY2(cylinder, "no cylinder switch");
        struct Step
        {
            // One click is checked in three places: the driver's line, the state of the check box
            // and the mode text in the status bar.
            const char* driver;
            const char* checked;
            const char* mode;
        };
        // With the correction off the reply is the bare "text modeLabel", with nothing behind the
        // name, so the mode text must be gone and not merely changed.
        const Step steps[] = {{"galvo cylinder on", "checked cbCylCorEnabled 1",
                               "text modeLabel Enabled Mode(s): Cylinder Correction"},
                              {"galvo cylinder off", "checked cbCylCorEnabled 0", "text modeLabel"}};
        for (const Step& step : steps)
        {
            const qsizetype from = program.lines.size();
            QVERIFY(ClickAt(cylinder->x(), cylinder->y()));
            // The driver's line is awaited first. The check box and the text are asked for after
            // it, when the click has taken effect.
            QCOMPARE(program.WaitLine(QStringLiteral("galvo cylinder"), from, 30000),
                     QString::fromLatin1(step.driver));
            QCOMPARE(program.Ask("checked cbCylCorEnabled", QStringLiteral("checked")),
                     QString::fromLatin1(step.checked));
            QCOMPARE(program.Ask("text modeLabel", QStringLiteral("text modeLabel")),
                     QString::fromLatin1(step.mode));
            const QImage shot = Screenshot(home.dir.filePath(QStringLiteral("galvo.png")));
            QVERIFY(!shot.isNull());
            // The last word of the driver's line goes into the file name, giving
            // machine_galvo_on.png and machine_galvo_off.png, so the second picture does not
            // replace the first.
            Keep(shot, QStringLiteral("machine_galvo_%1.png")
                           .arg(QString::fromLatin1(step.driver).section(' ', -1)));
        }
        // Nothing asked the driver to switch anything more.
        QThread::msleep(300);
        // Takes in the output that is still waiting, so that a late line is part of the count
        // below.
        program.Pump(0);
        // Counts over the whole session: one line for on and one for off. A switch sent at
        // start-up or sent twice would make it more than two.
        QCOMPARE(program.lines.filter(QStringLiteral("galvo cylinder")).size(), qsizetype(2));
        QVERIFY(program.Quit());
    }
};

QTEST_GUILESS_MAIN(TestMachineControlsWindow)
#include "tst_machinecontrolswindow.moc"
