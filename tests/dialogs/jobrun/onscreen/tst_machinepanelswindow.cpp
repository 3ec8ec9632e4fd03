// The origin chooser, the print-and-cut wizard, the centre finder, the
// macro panel and the controller file name prompt in real windows under the
// test's X server. The test starts itself again as the window's process,
// clicks and types with xdotool, reads what the window reports and checks a
// screenshot.

#include "dialogs/jobrun/CenterFinderDialog.h"
#include "dialogs/jobrun/GetTargetFilenameDialog.h"
#include "dialogs/jobrun/MacroDock.h"
#include "dialogs/jobrun/OriginWidget.h"
#include "dialogs/jobrun/PnCDialog.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/PrintAndCutHooks.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/ClickAreas.h"
#include "support/RecordingProtocol.h"
#include "support/WindowTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <cstdio>
#include <deque>

namespace
{
// main() looks for this argument to tell the window process from the test; the scenario's name
// follows it.
constexpr char kChildSwitch[] = "--machine-panels-window";
// The limit for one WaitFor(), generous because it may include starting the process.
constexpr int kTimeoutMs = 60000;

// The name a test uses to click a widget. Unnamed buttons, such as those of a dialog's button box,
// go by their text without mnemonic and spaces: "&OK" becomes text:OK. Spaces have to go because
// the report lines are split at them. Other unnamed widgets get an empty key and are left out.
QString Key(const QWidget* w)
{
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
        return w->objectName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return QStringLiteral("text:") + b->text().remove(QLatin1Char('&')).remove(QLatin1Char(' '));
    return QString();
}

// Where xdotool clicks the window's visible buttons and line edits, in
// screen coordinates, after a line naming the window.
void ReportWindow(QWidget* window)
{
    ReportToTest(QStringLiteral("WINDOW ") + window->windowTitle());
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets)
    {
        // Invisible widgets are skipped, so the buttons on hidden pages of a wizard are not
        // reported with places where a click would hit something else.
        if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QPlainTextEdit*>(w)))
            continue;
        const QString key = Key(w);
        if (key.isEmpty())
            continue;
        const QPoint c = ScreenClickPoint(w);
        ReportToTest(QStringLiteral("AT %1 %2 %3").arg(key).arg(c.x()).arg(c.y()));
    }
    // Sent last, so a test that has waited for this line has already read the places of all
    // widgets in the window.
    ReportToTest(QStringLiteral("SHOWN ") + window->windowTitle());
}

// Reports the active window whenever it changes, and `state()` whenever it
// changes.
void Watch(QObject* owner, std::function<QString()> state, QWidget* main = nullptr)
{
    // The timer is a child of the owner and stops with it. The last window is kept in a QPointer,
    // which turns null when the window is destroyed, so a new dialog that happens to get the same
    // address is still reported.
    auto* timer = new QTimer(owner);
    auto last = std::make_shared<QPointer<QWidget>>();
    auto lastState = std::make_shared<QString>();
    QObject::connect(timer, &QTimer::timeout,
                     [=]
                     {
                         // Without a window manager nothing is active: the
                         // modal stack, else the scenario's own window.
                         QWidget* active = QApplication::activeModalWidget();
                         if (!active)
                             active = main;
                         // Scenarios without a state pass an empty function, which must not be
                         // called.
                         if (state)
                         {
                             const QString now = state();
                             if (now != *lastState)
                             {
                                 *lastState = now;
                                 // The state goes out at once and the window's report follows
                                 // later, so a test has to wait for STATE before SHOWN.
                                 ReportToTest(QStringLiteral("STATE ") + now);
                                 // A new page shows other buttons.
                                 *last = nullptr;
                             }
                         }
                         if (active && active != last->data())
                         {
                             *last = active;
                             // The delay lets the layout settle before places are measured. With
                             // the window as context the call is dropped if it is destroyed in the
                             // meantime.
                             QTimer::singleShot(150, active, [active] { ReportWindow(active); });
                         }
                     });
    // Polling means that a state lasting less than 50 ms can be missed.
    timer->start(50);
}

// Stands in for the main window behind the wizard: it registers itself as the hooks while it
// lives. Setting a target just marks it valid, and the two align calls are reported so that the
// test can tell which one was made.
class PnCWindow : public PrintAndCutHooks
{
public:
    PnCWindow() { SetPrintAndCutHooks(this); }
    ~PnCWindow() override { SetPrintAndCutHooks(nullptr); }
    void SetFirstPrintAndCutTarget() override { GetPrintAndCutTargets().first.valid = true; }
    void SetSecondPrintAndCutTarget() override { GetPrintAndCutTargets().second.valid = true; }
    void ResetPrintAndCut() override { GetPrintAndCutTargets().Clear(); }
    void AlignOutputToTargets() override { ReportToTest(QStringLiteral("ALIGN scaled")); }
    void AlignOutputToTargetsNoScale() override { ReportToTest(QStringLiteral("ALIGN unscaled")); }
};

// Gives out the prepared positions one per call, in order, and reports failure once they are used
// up.
class PointDriver : public RecordingProtocol
{
public:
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

int RunChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    RegisterBuiltInResources();
    // The counterpart of closeWriteChannel() in ~Child(): the window process ends when the test
    // closes its input.
    QuitWhenInputCloses(app, &app);
    // Preferences and device live in this function and are registered as globals by pointer, so
    // both are taken out again before it returns.
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    DeviceRecord device;
    device.width = 300;
    device.height = 200;
    SetCurrentDevice(&device);
    GetAppGlobals().workspace.workAreaSize = Point2(300, 200);
    // main() calls this with at least three arguments, so argv[2] exists.
    const QString scenario = QString::fromLatin1(argv[2]);
    int code = 0;
    if (scenario == QLatin1String("origin"))
    {
        QWidget host;
        host.setWindowTitle(QStringLiteral("Origin"));
        auto* layout = new QVBoxLayout(&host);
        auto* origin = new OriginWidget(&host);
        layout->addWidget(origin);
        host.resize(160, 140);
        QObject::connect(origin, &OriginWidget::originChanged,
                         [](ALIGN_H h, ALIGN_V v)
                         { ReportToTest(QStringLiteral("ORIGIN %1 %2").arg(int(h)).arg(int(v))); });
        host.show();
        Watch(&host, {}, &host);
        code = app.exec();
    }
    else if (scenario == QLatin1String("pnc"))
    {
        // Declared before the dialog, so the hooks are in place for as long as the dialog lives.
        PnCWindow window;
        PnCDialog dialog;
        QObject::connect(&dialog, &QDialog::finished,
                         [](int r) { ReportToTest(QStringLiteral("FINISHED %1").arg(r)); });
        dialog.show();
        Watch(
            &dialog, [&dialog] { return QStringLiteral("page %1").arg(dialog.CurrentPage()); }, &dialog);
        code = app.exec();
    }
    else if (scenario == QLatin1String("centre"))
    {
        PointDriver driver;
        // Three points on the circle of radius 10 round (50, 50), so the centre the dialog should
        // find is known.
        driver.positions = {Point2(60, 50), Point2(50, 60), Point2(40, 50)};
        SetCurrentProtocol(&driver);
        Core_MachineControl control;
        SetMachineControl(&control);
        CenterFinderDialog dialog;
        dialog.pLaserComm = &driver;
        dialog.show();
        auto* pages = dialog.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
        auto* coord = dialog.findChild<QLabel*>(QStringLiteral("lb_coord"));
        Watch(
            &dialog,
            [pages, coord]
            { return QStringLiteral("page %1 %2").arg(pages->currentIndex()).arg(coord->text()); },
            &dialog);
        // Jogs are recorded by the driver and reported when the dialog closes, so the test has to
        // close it to see them.
        QObject::connect(&dialog, &QDialog::finished,
                         [&driver] {
                             ReportToTest(QStringLiteral("CALLS ") +
                                    driver.calls.filter(QStringLiteral("JogXY")).join(QLatin1Char(',')));
                         });
        code = app.exec();
        SetMachineControl(nullptr);
        SetCurrentProtocol(nullptr);
    }
    else if (scenario == QLatin1String("macros"))
    {
        MacroWidget panel;
        panel.setWindowTitle(QStringLiteral("Macro panel"));
        panel.resize(360, 220);
        panel.show();
        Watch(
            &panel,
            [&panel, &device]
            {
                // Each macro is written as label=content. Line ends become | because a report must
                // fit on one line.
                QStringList labels;
                for (const MacroEntry& m : device.macros)
                    labels.append(m.label + QLatin1Char('=') +
                                  QString(m.content).replace(QLatin1Char('\n'), QLatin1Char('|')));
                return QStringLiteral("buttons %1 macros %2")
                    .arg(panel.Buttons().size())
                    .arg(labels.join(QLatin1Char(',')));
            },
            &panel);
        code = app.exec();
    }
    else if (scenario == QLatin1String("filename"))
    {
        // The prompt blocks until it is answered, so it is started from the event loop, after
        // Watch() below has set up the timer that reports it.
        QTimer::singleShot(0,
                           [&app]
                           {
                               // In Latin-1 the ü is a single byte, so the proposal holds a
                               // character outside ASCII.
                               QByteArray name = QStringLiteral("Grün").toLatin1();
                               bool overwrite = false;
                               const bool ok =
                                   GetTargetFilename(QStringLiteral("Enter a name for the target file"),
                                                     QStringLiteral("Filename: "), 16, name, overwrite, true,
                                                     &ControllerFileNameProblem);
                               // The name is sent as hex, so its bytes arrive unchanged whatever
                               // encoding the report lines use.
                               ReportToTest(QStringLiteral("NAME %1 %2 %3")
                                          .arg(ok)
                                          .arg(QString::fromLatin1(name.toHex()))
                                          .arg(overwrite));
                               app.quit();
                           });
        // There is no window of its own here; the modal prompt is the one to be reported.
        Watch(&app, {});
        code = app.exec();
    }
    SetCurrentDevice(nullptr);
    SetAppPrefs(nullptr);
    return code;
}

// One window process under the test's X server.
class Child
{
public:
    // Starts this same program with the switch and the scenario. If the home cannot be prepared
    // nothing is started, and started stays false for the test to check.
    explicit Child(const QString& scenario)
    {
        if (!home.Prepare())
            return;
        process.setProcessEnvironment(home.Environment());
        // Errors go straight to the test's own output, while standard output stays readable for
        // the reports.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch), scenario});
        started = process.waitForStarted(30000);
        name = scenario;
    }
    ~Child()
    {
        // Asks the window process to end by closing its input and kills it if it is still there
        // after 10 seconds, so a hanging window does not outlive its test.
        if (process.state() != QProcess::NotRunning)
        {
            process.closeWriteChannel();
            if (!process.waitForFinished(10000))
            {
                process.kill();
                process.waitForFinished(10000);
            }
        }
    }

    // Returns the next unread line with this prefix and marks it and all lines before it as read,
    // so waits must follow the order of the reports. A line skipped here can still be found
    // through At(). The result is empty on a timeout or when the process ends first.
    QString WaitFor(const QString& prefix)
    {
        QString found;
        PollUntil(
            [&]
            {
                process.waitForReadyRead(10);
                // Takes whole lines only; a half-received report stays in the buffer for the next
                // round.
                while (process.canReadLine())
                    lines.append(QString::fromUtf8(process.readLine()).trimmed());
                for (qsizetype i = seen; i < lines.size(); ++i)
                    if (lines[i].startsWith(prefix))
                    {
                        found = lines[i];
                        seen = i + 1;
                        return true;
                    }
                // A process that has ended sends nothing more, so polling stops here instead of
                // running into the time limit.
                return process.state() != QProcess::Running;
            },
            kTimeoutMs);
        return found;
    }
    // The last reported place of a widget.
    QStringList At(const QString& widget)
    {
        // Searches from the end, since a window is reported again after each page change. The
        // space after the name keeps a name from matching a longer one. "AT pbAdd 120 80" gives
        // 120 and 80.
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (lines[i].startsWith(QStringLiteral("AT ") + widget + QLatin1Char(' ')))
                return lines[i].split(QLatin1Char(' ')).mid(2);
        return {};
    }
    bool Tool(const QStringList& arguments)
    {
        QByteArray out;
        return RunTool(QStringLiteral("xdotool"), arguments, out);
    }
    // Fails if the widget has not been reported yet, so wait for the window's SHOWN line first.
    bool Click(const QString& widget)
    {
        const QStringList at = At(widget);
        return at.size() == 2 && Tool({QStringLiteral("mousemove"), at[0], at[1]}) &&
               Tool({QStringLiteral("click"), QStringLiteral("1")});
    }
    // The screenshot kept as machinepanels-<scenario>.png; the window's
    // face (at the given point) is lighter than the black root beside it.
    bool Screenshot(QPoint inside, QString& why)
    {
        // The member hides the helper of the same name, so the helper is called with a leading ::.
        const QString shot = QDir(home.dir.path()).filePath(QStringLiteral("shot.png"));
        const QImage screen = ::Screenshot(shot);
        if (screen.isNull())
        {
            why = QStringLiteral("no screenshot");
            return false;
        }
        const QString kept = QDir::temp().filePath(QStringLiteral("machinepanels-%1.png").arg(name));
        // QFile::copy() does not overwrite, so a picture from an earlier run has to be removed
        // first.
        QFile::remove(kept);
        QFile::copy(shot, kept);
        const QColor face = screen.pixelColor(inside);
        const QColor root = screen.pixelColor(screen.width() - 5, screen.height() - 5);
        why = QStringLiteral("face %1 root %2").arg(face.name(), root.name());
        // The corner of the screen must be pure black, so no window may reach there; the window's
        // face has to be clearly lighter.
        return face.lightness() > 100 && root.lightness() == 0;
    }
    // Gives the keyboard to the process's window of that title (no window
    // manager does it).
    bool Focus(const QString& title)
    {
        QByteArray out;
        if (!RunTool(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(process.processId()), QStringLiteral("--name"), title},
                     out))
            return false;
        // The search prints one window id per line. The first is used; with no match value(0) is
        // empty and Focus() returns false.
        const QString id =
            QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
        return !id.isEmpty() && Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    }
    QPoint Point(const QString& widget)
    {
        const QStringList at = At(widget);
        return at.size() == 2 ? QPoint(at[0].toInt(), at[1].toInt()) : QPoint();
    }

    // Declared before the process whose environment comes from it, so it is destroyed after it.
    TestHome home;
    QProcess process;
    QStringList lines;
    // Index of the first line that WaitFor() has not passed yet.
    qsizetype seen = 0;
    bool started = false;
    QString name;
};
} // namespace

class TestMachinePanelsWindow : public QObject
{
    Q_OBJECT

private slots:
    // Without a display the whole run fails here with a clear message, before any window process
    // is started.
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run"); }

    void originButtonsReportTheirAnchors()
    {
        Child child(QStringLiteral("origin"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("SHOWN Origin")).isEmpty());
        QString why;
        // 14 pixels below the middle button's click point, so that the face of the window is
        // sampled and not the button's mark.
        QVERIFY2(child.Screenshot(child.Point(QStringLiteral("rb_MM")) + QPoint(0, 14), why),
                 qPrintable(why));
        // Each button with the numbers it reports: first the column, 0 to 2 from left to right,
        // then the row, 0 to 2 from top to bottom.
        const QList<std::tuple<const char*, int, int>> table{
            {"rb_UL", 0, 0}, {"rb_UM", 1, 0}, {"rb_UR", 2, 0}, {"rb_ML", 0, 1}, {"rb_MM", 1, 1},
            {"rb_MR", 2, 1}, {"rb_BL", 0, 2}, {"rb_BM", 1, 2}, {"rb_BR", 2, 2}};
        for (const auto& [button, h, v] : table)
        {
            QVERIFY2(child.Click(QString::fromLatin1(button)), button);
            QCOMPARE(child.WaitFor(QStringLiteral("ORIGIN")), QStringLiteral("ORIGIN %1 %2").arg(h).arg(v));
        }
        // The checked one again: still a report.
        QVERIFY(child.Click(QStringLiteral("rb_BR")));
        // The first report for this button was already taken in the loop, so this one must come
        // from the second click.
        QCOMPARE(child.WaitFor(QStringLiteral("ORIGIN")), QStringLiteral("ORIGIN 2 2"));
    }

    void printAndCutWizardWalksThePages()
    {
        Child child(QStringLiteral("pnc"));
        QVERIFY(child.started);
        QCOMPARE(child.WaitFor(QStringLiteral("STATE")), QStringLiteral("STATE page 0"));
        QVERIFY(!child.WaitFor(QStringLiteral("SHOWN Print and Cut Wizard")).isEmpty());
        QString why;
        QVERIFY2(child.Screenshot(child.Point(QStringLiteral("pbReset")) + QPoint(0, -40), why),
                 qPrintable(why));
        QVERIFY(child.Click(QStringLiteral("pbSetFirst")));
        QCOMPARE(child.WaitFor(QStringLiteral("STATE")), QStringLiteral("STATE page 1"));
        // The new page's buttons have places only after this report; clicking earlier would find
        // none for pbSetSecond.
        QVERIFY(!child.WaitFor(QStringLiteral("SHOWN")).isEmpty());
        QVERIFY(child.Click(QStringLiteral("pbSetSecond")));
        QCOMPARE(child.WaitFor(QStringLiteral("STATE")), QStringLiteral("STATE page 2"));
        QVERIFY(!child.WaitFor(QStringLiteral("SHOWN")).isEmpty());
        QVERIFY(child.Click(QStringLiteral("pbAlignOutputNoSC")));
        QCOMPARE(child.WaitFor(QStringLiteral("ALIGN")), QStringLiteral("ALIGN unscaled"));
        // Aligning also closes the wizard, with result 0, which is QDialog::Rejected.
        QCOMPARE(child.WaitFor(QStringLiteral("FINISHED")), QStringLiteral("FINISHED 0"));
    }

    void centreFinderFindsTheCentre()
    {
        Child child(QStringLiteral("centre"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("SHOWN Center Finder")).isEmpty());
        for (const char* button : {"pbSetFirst", "pbSetSecond", "pbSetThird"})
        {
            QVERIFY2(child.Click(QString::fromLatin1(button)), button);
            // Waiting for the window above has passed the state of page 0, so each wait here takes
            // the page that follows the click.
            QVERIFY(!child.WaitFor(QStringLiteral("STATE")).isEmpty());
            QVERIFY(!child.WaitFor(QStringLiteral("SHOWN")).isEmpty());
        }
        // The centre of (60, 50), (50, 60) and (40, 50) is (50, 50), shown on the last page with
        // one decimal.
        QCOMPARE(child.lines.filter(QStringLiteral("STATE")).last(),
                 QStringLiteral("STATE page 3 X: 50.0, Y: 50.0"));
        QString why;
        QVERIFY2(child.Screenshot(child.Point(QStringLiteral("pbJogToCenter")) + QPoint(0, -60), why),
                 qPrintable(why));
        QVERIFY(child.Click(QStringLiteral("pbJogToCenter")));
        QVERIFY(child.Click(QStringLiteral("text:Cancel")));
        // The first four words are compared: the call and its two coordinates. Further arguments
        // of the jog are left out.
        QCOMPARE(child.WaitFor(QStringLiteral("CALLS")).section(QLatin1Char(' '), 0, 3),
                 QStringLiteral("CALLS JogXY 50 50"));
    }

    void macroAddedThroughTheDialogs()
    {
        Child child(QStringLiteral("macros"));
        QVERIFY(child.started);
        QCOMPARE(child.WaitFor(QStringLiteral("STATE")), QStringLiteral("STATE buttons 0 macros"));
        QVERIFY(!child.WaitFor(QStringLiteral("SHOWN Macro panel")).isEmpty());
        QVERIFY(child.Click(QStringLiteral("pbManage")));
        QVERIFY(!child.WaitFor(QStringLiteral("SHOWN Manage Macros")).isEmpty());
        QVERIFY(child.Click(QStringLiteral("pbAdd")));
        QVERIFY(!child.WaitFor(QStringLiteral("SHOWN New Macro")).isEmpty());
        QString why;
        QVERIFY2(child.Screenshot(child.Point(QStringLiteral("leLabel")), why), qPrintable(why));
        // Clicks work without it, but typed keys go to the window with the keyboard focus, and no
        // window manager sets that.
        QVERIFY(child.Focus(QStringLiteral("New Macro")));
        QVERIFY(child.Click(QStringLiteral("leLabel")));
        QVERIFY(child.Tool({QStringLiteral("type"), QStringLiteral(" Air ")}));
        QVERIFY(child.Click(QStringLiteral("teContent")));
        QVERIFY(child.Tool({QStringLiteral("type"), QStringLiteral("M8")}));
        QVERIFY(child.Click(QStringLiteral("text:OK")));
        // With New Macro closed the manager is the active window again and is reported anew. The
        // wait is needed because both dialogs have a text:OK, and At() takes the latest place.
        QVERIFY(!child.WaitFor(QStringLiteral("SHOWN Manage Macros")).isEmpty());
        QVERIFY(child.Click(QStringLiteral("text:OK")));
        // The label typed as " Air " is kept without its outer spaces, and the content ends with a
        // line end, shown as |.
        QCOMPARE(child.WaitFor(QStringLiteral("STATE")), QStringLiteral("STATE buttons 1 macros Air=M8|"));
    }

    void fileNamePromptRefusesALeadingDash()
    {
        Child child(QStringLiteral("filename"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("SHOWN Enter a name for the target file")).isEmpty());
        QString why;
        QVERIFY2(child.Screenshot(child.Point(QStringLiteral("leEdit")) + QPoint(0, 30), why),
                 qPrintable(why));
        QVERIFY(child.Focus(QStringLiteral("Enter a name for the target file")));
        // The whole proposal is selected: typing replaces it.
        QVERIFY(child.Tool({QStringLiteral("type"), QStringLiteral("--"), QStringLiteral("-x")}));
        // The "--" above ends xdotool's own options, so "-x" is typed as text. Had this Return
        // been accepted, the reported name would be 2d78.
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Return")})); // OK is disabled: nothing
        // Removes the leading dash and leaves "x", which the prompt accepts.
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Home"), QStringLiteral("Delete")}));
        // The report then reads 1 for accepted, the name's one byte, and 0 because overwriting was
        // not chosen.
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Return")}));
        // "x" in hex.
        QCOMPARE(child.WaitFor(QStringLiteral("NAME")), QStringLiteral("NAME 1 78 0"));
    }
};

// Written out instead of QTEST_MAIN because the same program serves as the test and as the window
// process.
int main(int argc, char** argv)
{
    // Decided before an application object exists: RunChild() makes its own QApplication, and a
    // process may have just one. The test side shows no windows, so a QCoreApplication is enough
    // for it.
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestMachinePanelsWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_machinepanelswindow.moc"
