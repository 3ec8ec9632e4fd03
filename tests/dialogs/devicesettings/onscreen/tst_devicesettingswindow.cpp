// The two device settings dialogs in real windows under the test's X
// server, at scale 1 and 2. The test starts itself again as the dialog's
// process, tabs through the gantry form with real key presses and compares
// the focus order with the order of the controls in the form file.

#include "dialogs/devicesettings/DeviceSettingsDialog.h"
#include "dialogs/devicesettings/DeviceSettingsDialog_Galvo.h"
#include "support/TestData.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/laser/Protocol.h"
#include "support/NamedMachine.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/WindowTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace
{
// Passed as the first argument when the test starts itself; main looks for it there and takes the
// scenario from the argument after it.
constexpr char kChildSwitch[] = "--device-settings-window";
// Generous: a sanitizer build on a loaded machine starts slowly.
constexpr int kTimeoutMs = 120000;

// Answers the dialogs' questions without a machine. The galvo flag switches a whole set of
// abilities: with it the driver is connected and has a second laser, without it the driver has
// G-code, a baud rate and a Z axis. RunChild sets name and galvo before it builds the dialog, so
// the dialog can ask for them in its constructor.
class WindowDriver : public PlaysNamedMachine<Protocol>
{
public:
    QString name;
    bool galvo = false;
    void SetConnection(Connection*) override {}
    bool Init() override { return true; }
    QString GetName() override { return name; }
    QString GetMachineFileType() override { return QString(); }
    // A list with one empty string, not an empty list, so that taking its first element is valid.
    QStringList GetMachineFileExtensions() override { return {QString()}; }
    qint32 SendJob(const QByteArray&, bool, bool) override { return 0; }
    bool GenerateCuts(CutBuilder&, const JobOptions&, QByteArray&, bool) override { return false; }
    bool GetPosition(float&, float&, std::optional<float>&, std::optional<float>&) override { return false; }
    bool JogXY(float, float, float, float, qint32) override { return false; }
    bool JogZ(float, float, float, qint32) override { return false; }
    bool Home(float) override { return false; }
    bool IsGalvo() override { return galvo; }
    bool CanSendGCode() override { return !galvo; }
    bool UsesBaudRate() override { return !galvo; }
    qint32 GetBaudRate() override { return 115200; }
    bool SupportsZ() override { return !galvo; }
    bool SupportsSecondLaserSelect() override { return galvo; }
    bool IsConnected() override { return galvo; }
    // 0x00A5 is 1010 0101 in binary, so bits 0, 2, 5 and 7 are set and the others are clear.
    quint16 ReadInputPorts() override { return 0x00A5; }
};

// The form control a focused widget belongs to: itself, or for the parts of
// a compound control (the corner chooser's buttons, the button box's
// buttons, a spin box's editor, the tab bar) the control.
QString FormName(QWidget* w, QWidget* dialog)
{
    // The ancestors are searched first because a button inside the box or the chooser may have no
    // name of its own, or one that the form file does not know.
    for (QWidget* a = w; a && a != dialog; a = a->parentWidget())
    {
        if (a->objectName() == QLatin1String("cwOrigin") || a->objectName() == QLatin1String("buttonBox"))
            return a->objectName();
    }
    // Qt gives the inner parts of its controls names that begin with qt_. A spin box's editor is
    // qt_spinbox_lineedit, for instance, so one step up gives the name of the spin box.
    while (w && w != dialog && w->objectName().startsWith(QLatin1String("qt_")))
    {
        // The bar inside a QTabWidget is reported under the name of the tab widget, which is the
        // name the expected order ends with.
        if (w->objectName() == QLatin1String("qt_tabwidget_tabbar"))
            return QStringLiteral("twTabs");
        w = w->parentWidget();
    }
    // Empty for no widget, for the dialog itself and for a widget without a name. The caller that
    // lists the stops drops empty names.
    return w && w != dialog ? w->objectName() : QString();
}

// The dialog's process. It tells the parent what it sees in lines that begin with STOP, SIZE,
// FOCUS, READY and RESULT, and then stays in the dialog until a key closes it. It returns 2 if the
// window does not appear within 20 seconds, and otherwise 0, whatever the dialog's result was.
int RunChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A fixed style keeps the look and the focus behaviour independent of the desktop the test
    // runs on.
    QApplication::setStyle(QStringLiteral("fusion"));
    RegisterBuiltInResources();
    ProtocolDescriptor::RegisterDeviceTypes();
    AppPrefs prefs;
    // The global keeps a pointer to a local object, which is why it is set back to null before
    // this function returns.
    SetAppPrefs(&prefs);
    const QString scenario = QString::fromLatin1(argv[2]);
    WindowDriver driver;
    DeviceRecord device;
    device.displayName = QStringLiteral("Window bench");
    device.width = 300.0f;
    device.height = 200.0f;
    device.connectionKind = DeviceRecord::Connection_Serial;
    // Declared after the driver and the device, whose addresses it is given, so that on an early
    // return it is destroyed before them.
    std::unique_ptr<QDialog> dialog;
    // Any scenario other than galvo builds the gantry dialog.
    if (scenario == QLatin1String("galvo"))
    {
        driver.name = QStringLiteral("JCZFiber");
        driver.galvo = true;
        device.typeName = driver.name;
        device.width = device.height = 110.0f;
        dialog = std::make_unique<DeviceSettingsDialog_Galvo>(&device, &driver);
    }
    else
    {
        driver.name = QStringLiteral("GRBL");
        device.typeName = driver.name;
        dialog = std::make_unique<DeviceSettingsDialog>(&device, &driver);
    }
    SetCurrentDevice(&device);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get(), 20000))
        return 2;
    // Lets the event loop run a little, so that posted layout and show events are handled before
    // the widgets are asked for their state.
    QTest::qWait(200);
    // The stops of the first page: shown, enabled, reached by Tab.
    auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("twTabs"));
    // findChildren follows the object tree, which need not be the tab order. The STOP lines are
    // therefore only a set of names, possibly with repeats; the test puts them in the order of the
    // form file.
    for (QWidget* w : tabs->currentWidget()->findChildren<QWidget*>())
    {
        if (!w->isVisibleTo(dialog.get()) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // Tab enters a group of exclusive radio buttons at its checked one;
        // the arrow keys move inside it.
        if (auto* radio = qobject_cast<QRadioButton*>(w);
            radio && radio->autoExclusive() && !radio->isChecked())
            continue;
        const QString name = FormName(w, dialog.get());
        if (!name.isEmpty())
            ReportToTest(QStringLiteral("STOP ") + name);
    }
    ReportToTest(QStringLiteral("SIZE %1 %2").arg(dialog->frameGeometry().width()).arg(dialog->frameGeometry().height()));
    auto* first = dialog->findChild<QWidget*>(scenario == QLatin1String("galvo") ? QStringLiteral("sbPageWidth")
                                                                                 : QStringLiteral("sbPageWidth"));
    // The starting point of the walk. The test's expected order is turned by one place because the
    // focus already stands on this box when the first Tab arrives.
    if (first && first->isEnabled())
        first->setFocus(Qt::TabFocusReason);
    else
        tabs->setFocus(Qt::TabFocusReason);
    // The window's own focus widget, polled: it moves with Tab even while
    // the application has no active window (there is no window manager).
    QTimer watch;
    QString last;
    // The lambda holds the dialog and last by reference and reports only a change of name. A step
    // between two buttons of the button box gives the same name twice and so no new line.
    QObject::connect(&watch, &QTimer::timeout,
                     [&]
                     {
                         const QString now = FormName(dialog->focusWidget(), dialog.get());
                         if (now != last)
                             ReportToTest(QStringLiteral("FOCUS ") + now);
                         last = now;
                     });
    watch.start(10);
    // About ten ticks of the watch, so that the starting focus is reported before READY and is not
    // mistaken for the effect of the first Tab.
    QTest::qWait(100);
    ReportToTest(QStringLiteral("READY"));
    // The window is already up; exec adds the modal loop. Escape rejects the dialog, which makes
    // the code 0.
    const int code = dialog->exec();
    ReportToTest(QStringLiteral("RESULT %1").arg(code));
    // The dialog goes first, while the device and the preferences it may use are still set. The
    // watch timer still exists here and its lambda uses the dialog, so no event loop may run after
    // this point unless the timer is stopped.
    dialog.reset();
    SetCurrentDevice(nullptr);
    SetAppPrefs(nullptr);
    return 0;
}

// The parent's side: starts the second process, collects its output lines and works its window
// through xdotool. WaitFor moves a read position forward, whereas All searches everything
// collected so far.
class Child
{
public:
    Child(const QString& scenario, const QString& scale)
    {
        // Returning here leaves started false, so each test checks that before it waits for
        // anything.
        if (!home.Prepare())
            return;
        QProcessEnvironment env = home.Environment();
        // Qt reads the scale factor when the application starts. It cannot be changed in a running
        // process, so each scale needs a process of its own.
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        process.setProcessEnvironment(env);
        // Only the standard output carries the report lines; warnings of the child go straight to
        // the test's own error output.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch), scenario});
        started = process.waitForStarted(30000);
        name = scenario + QLatin1Char('-') + scale;
    }
    ~Child()
    {
        // A failed check leaves the test function early with the dialog still open, and this ends
        // the process in that case.
        KillIfRunning(process);
    }
    void Drain()
    {
        process.waitForReadyRead(10);
        // Only whole lines are taken; a half-written one stays in the buffer until the next call.
        // Trimming removes the line break and also a trailing blank, so a FOCUS line without a
        // name no longer matches the prefix with its blank.
        while (process.canReadLine())
            lines.append(QString::fromUtf8(process.readLine()).trimmed());
    }
    // Returns the first line not yet passed that has the prefix, or an empty string when the time
    // is up or the process is no longer running. Lines before the match count as passed: after
    // waiting for READY, a later WaitFor no longer finds a STOP line, but All still does.
    QString WaitFor(const QString& prefix)
    {
        QString found;
        PollUntil(
            [&]
            {
                Drain();
                for (qsizetype i = seen; i < lines.size(); ++i)
                    if (lines[i].startsWith(prefix))
                    {
                        found = lines[i];
                        seen = i + 1;
                        return true;
                    }
                return process.state() != QProcess::Running;
            },
            kTimeoutMs);
        return found;
    }
    // Does not read from the process itself; it sees what Drain or WaitFor has collected before.
    QStringList All(const QString& prefix) const
    {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(prefix))
                out << l.mid(prefix.size());
        return out;
    }
    bool Window(ShownWindow& out)
    {
        QList<ShownWindow> shown;
        if (!PollUntil(
                [&]
                {
                    shown = VisibleWindows(process.processId());
                    return !shown.isEmpty();
                },
                kTimeoutMs))
            return false;
        out = shown.first();
        // A process may show more than one window, and the largest by area is taken as the dialog.
        for (const ShownWindow& w : shown)
            if (w.width * w.height > out.width * out.height)
                out = w;
        // Without a window manager nobody else gives the window the keyboard, and the keys sent by
        // Tool need a focused window.
        return FocusWindow(out.id);
    }
    bool Tool(const QStringList& arguments)
    {
        QByteArray out;
        return RunTool(QStringLiteral("xdotool"), arguments, out);
    }
    // Kept in the temporary folder as devicesettings-<scenario>-<scale>.png.
    bool Shot(const ShownWindow& w, QString& why)
    {
        const QString shot = QDir(home.dir.path()).filePath(QStringLiteral("shot.png"));
        const QImage screen = Screenshot(shot);
        if (screen.isNull())
        {
            why = QStringLiteral("no screenshot");
            return false;
        }
        const QString kept = QDir::temp().filePath(QStringLiteral("devicesettings-%1.png").arg(name));
        // QFile::copy does not overwrite, so the picture of an earlier run has to go first.
        QFile::remove(kept);
        QFile::copy(shot, kept);
        // The dialog's face, a little above the lowest row of it on the
        // screen, against the black root to its left.
        const int bottom = std::min(screen.height(), w.y + w.height) - 6;
        // The row is limited to the screen because a dialog at scale 2 may reach below it. With a
        // screen 1024 high and a window from 0 to 1400, the row looked at is 1024 - 6 = 1018.
        const QColor inside = screen.pixelColor(w.x + w.width / 2, bottom);
        // A window at x 5 would give column -15, so the column is held at 0.
        const QColor outside = screen.pixelColor(std::max(0, w.x - 20), bottom);
        why = QStringLiteral("inside %1 outside %2 (%3)").arg(inside.name(), outside.name(), kept);
        return inside.lightness() > 100 && outside.lightness() == 0;
    }

    // Declared before the process and therefore destroyed after it, so the child's folder outlasts
    // the child.
    TestHome home;
    QProcess process;
    QStringList lines;
    // Index of the first line that WaitFor has not passed yet.
    qsizetype seen = 0;
    bool started = false;
    QString name;
};

// The widget names of a form in the order of the form file.
QStringList FormOrder(const QString& uiPath)
{
    QProcess python;
    // iter walks the file from top to bottom, each parent before its children, and takes widgets
    // only, not layouts or spacers. The path is sys.argv[1] because -c itself fills place 0.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                 "for w in E.parse(sys.argv[1]).iter('widget'): print(w.get('name'))"),
                  uiPath});
    // An empty list if Python is missing or too slow; the caller notices because sbPageWidth is
    // then not in it.
    if (!python.waitForFinished(20000))
        return {};
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

// opens() keeps the window sizes of the scale 1 rows in m_sizes for the scale 2 rows to compare
// with. The rows therefore depend on their order, and a scale 2 row run alone finds no size.
class TestDeviceSettingsWindow : public QObject
{
    Q_OBJECT

    QMap<QString, QSize> m_sizes;

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run"); }

    void opens_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("scale");
        QTest::newRow("gantry, 1") << "gantry" << "1";
        QTest::newRow("gantry, 2") << "gantry" << "2";
        QTest::newRow("galvo, 1") << "galvo" << "1";
        QTest::newRow("galvo, 2") << "galvo" << "2";
    }
    void opens()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, scale);
        Child child(scenario, scale);
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QVERIFY(child.Window(w));
        QString why;
        QVERIFY2(child.Shot(w, why), qPrintable(why));
        m_sizes.insert(scenario + scale, QSize(w.width, w.height));
        if (scale == QLatin1String("2"))
        {
            // Twice the size of the same dialog at scale 1, within the frame
            // and rounding.
            const QSize one = m_sizes.value(scenario + QStringLiteral("1"));
            QVERIFY(one.isValid());
            // The factor is 1.7 rather than 2 to leave room for what does not scale exactly: a
            // dialog of 400 by 500 has to grow beyond 680 by 850.
            QVERIFY2(w.width > one.width() * 1.7 && w.height > one.height() * 1.7,
                     qPrintable(QStringLiteral("%1x%2 against %3x%4")
                                    .arg(w.width)
                                    .arg(w.height)
                                    .arg(one.width())
                                    .arg(one.height())));
        }
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT 0"));
        // RESULT is printed before the dialog is destroyed, so waiting for the exit takes in the
        // teardown as well.
        QVERIFY(child.process.waitForFinished(30000));
        QCOMPARE(child.process.exitCode(), 0);
    }

    // Tab walks the first page in the order of the form file, then the
    // buttons, then the tab bar, and comes back round.
    void tabOrderFollowsTheForm()
    {
        const QStringList order =
            FormOrder(TestDataPath(QStringLiteral("/../../dialogs/devicesettings/DeviceSettingsDialog.ui")));
        QVERIFY(order.contains(QStringLiteral("sbPageWidth")));
        Child child(QStringLiteral("gantry"), QStringLiteral("1"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QVERIFY(child.Window(w));
        const QStringList stops = child.All(QStringLiteral("STOP "));
        // Guards against a walk over a nearly empty page, which would prove little.
        QVERIFY(stops.size() > 8);
        // Expected: the page's stops in file order, the button box, the tab bar.
        QStringList expected;
        for (const QString& name : order)
        {
            // Names in the file that are no stops are left out, and the second test keeps each
            // name to one entry.
            if (stops.contains(name) && !expected.contains(name))
                expected << name;
        }
        expected << QStringLiteral("buttonBox") << QStringLiteral("twTabs");
        QStringList seen;
        // Twelve presses more than there are names, for steps that add nothing to seen. The loop
        // ends as soon as enough names are collected.
        for (int i = 0; i < expected.size() + 12 && seen.size() < expected.size(); ++i)
        {
            // Counted before the key is sent, so that a line that arrives quickly still counts as
            // new.
            const qsizetype before = child.All(QStringLiteral("FOCUS ")).size();
            QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Tab")}));
            // The result is not checked on purpose: between two buttons of the button box no FOCUS
            // line comes, the wait runs out after 5 seconds and the next Tab goes on.
            PollUntil(
                [&]
                {
                    child.Drain();
                    return child.All(QStringLiteral("FOCUS ")).size() > before;
                },
                5000);
            const QStringList focus = child.All(QStringLiteral("FOCUS "));
            const QString now = focus.isEmpty() ? QString() : focus.last();
            // The button box holds two stops; count it once.
            if (seen.isEmpty() || seen.last() != now)
                seen << now;
        }
        // From the first stop after the width box round to the width box.
        QStringList rotated = expected.mid(1) + expected.mid(0, 1);
        // With the expected order A B C buttonBox twTabs and the focus on A, the first Tab reaches
        // B, so what is seen is B C buttonBox twTabs A.
        QVERIFY2(seen == rotated, qPrintable(QStringLiteral("seen %1\nexpected %2\nlog %3")
                                                 .arg(seen.join(QLatin1Char(' ')), rotated.join(QLatin1Char(' ')),
                                                      child.All(QStringLiteral("FOCUS ")).join(QLatin1Char(' ')))));
        QString why;
        QVERIFY2(child.Shot(w, why), qPrintable(why));
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT 0"));
    }
};

int main(int argc, char** argv)
{
    // Decided before any application object exists, since a process can have only one: the child
    // creates a QApplication, while the parent shows no window and manages with a
    // QCoreApplication.
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestDeviceSettingsWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicesettingswindow.moc"
