// The window adapts to the driver it is given: five scripted drivers (none,
// a gantry, a galvo marker, a file-only output, a partner machine that only
// queues files) and the state of every control the adaptation touches,
// compared with what the adaptation rules give; Beginner Mode's tool-bar
// collapse; the galvo pulse-width box.

#include "app/device/DeviceController.h"
#include "app/jobroad/JobRoad.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "CoreGui/settings/AppPrefs.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/jobrun/MacroDock.h"
#include "dialogs/jobrun/MoveLaserDock.h"

#include "support/DeviceRoadFakes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

#include <algorithm>

namespace
{
// State(true, false) gives "shown off". The single space between the halves is what Matches splits
// on.
QString State(bool shown, bool enabled)
{
    return QString::fromLatin1(shown ? "shown" : "hidden") + QLatin1Char(' ') +
           QString::fromLatin1(enabled ? "on" : "off");
}

// The controls the adaptation rules name, each as "shown|hidden on|off".
QMap<QString, QString> Dump(MainWindow& window)
{
    // Every entry is keyed by object name, some with a prefix, and the tables below use those same
    // keys. The result is a snapshot: after a further adaptation a new dump has to be taken.
    Ui_MainWindow& f = *window.ui;
    QMap<QString, QString> d;
    // The element type is spelled out because the list mixes widget classes, from which a plain
    // braced list could not deduce a common type.
    for (QWidget* w : std::initializer_list<QWidget*>{f.pbPause,
                                                      f.pbStop,
                                                      f.pbStart,
                                                      f.pbSendFile,
                                                      f.pbHomeAlternate,
                                                      f.pbFrame,
                                                      f.pbOFrame,
                                                      f.pbSaveToUFile,
                                                      f.pbRunFile,
                                                      f.pbHome,
                                                      f.pbGotoUserOrigin,
                                                      f.lblStartPos,
                                                      f.cbCutOrigin,
                                                      f.lblJobOrigin,
                                                      f.owJobOrigin,
                                                      f.cbRotaryEnabled,
                                                      f.cbCylCorEnabled,
                                                      f.cbCutSelected,
                                                      f.cbSelectionOrigin,
                                                      f.pbShowLaserPos,
                                                      f.pbOptimizationSettings,
                                                      f.pbFocus,
                                                      f.lsLaserStatus,
                                                      f.lblFrequency,
                                                      f.sbFrequency,
                                                      f.lblQPulseWidth,
                                                      f.sbQPulseWidth,
                                                      f.lblMaterialHeight,
                                                      f.sbMaterialHeight,
                                                      f.lblSupportHeight,
                                                      f.sbSupportHeight,
                                                      f.lblMinPower,
                                                      f.sbMinPower,
                                                      f.rbLaser1,
                                                      f.rbLaser2,
                                                      f.cbLaserEnabled,
                                                      window.redLightBox})
    {
        // The quick settings box is disabled while no layer is selected; the
        // rules are about the controls' own state inside it.
        const bool enabled =
            f.gbCutInfoBox->isAncestorOf(w) ? w->isEnabledTo(f.gbCutInfoBox) : w->isEnabled();
        // isHidden() tells whether the control itself was hidden. isVisible() would also be false
        // whenever an ancestor or the window is not on screen, and would hide the effect of the
        // rules.
        d.insert(w->objectName(), State(!w->isHidden(), enabled));
    }
    // The prefix keeps docks apart from other controls, so the laser files dock is found as "dock
    // LaserFilesWidget".
    for (QDockWidget* dock :
         std::initializer_list<QDockWidget*>{window.moveDock, window.consoleDock, window.macroDock,
                                             window.laserFilesDock, window.cameraPanel})
        d.insert(QStringLiteral("dock ") + dock->objectName(), State(!dock->isHidden(), dock->isEnabled()));
    for (QAction* a :
         {f.actionMachine_Settings, f.actionRotary_Setup, f.actionFeeder_Setup, f.actionRepeat_Marking,
          f.actionCylinderProject, f.actionCenter_Finder, f.actionInterval_Test, f.actionGet_Controller_Info,
          f.actionFocus_Test, f.actionSave_cut_file, f.actionPrint_and_Cut, f.actionPosition_Laser,
          f.actionMove_to_Laser_Position, f.actionVisit_the_Vellor_Labs_Help_Center, f.actionStart_Points})
        d.insert(a->objectName(), State(a->isVisible(), a->isEnabled()));
    // Whether a menu is offered in its parent menu or bar depends on its menuAction(), not on the
    // popup widget, so the state is read there but stored under the menu's own name.
    for (QMenu* m : {f.menuCorvane2, f.menuCorvane_Pro, f.menuiLaser, f.menuCalibrate_Galvo_Lens,
                     f.menuPrint_and_Cut, f.menuMove_Laser_to_Selection})
        d.insert(m->objectName(), State(m->menuAction()->isVisible(), m->menuAction()->isEnabled()));
    // A single word, unlike the two-part states: the action that shows or hides the console dock
    // can be switched off, whatever the state of the dock itself.
    d.insert(QStringLiteral("console toggle"),
             QString::fromLatin1(window.consoleDock->toggleViewAction()->isEnabled() ? "on" : "off"));
    // The mode is stored as a decimal string, so the tables compare it as text, for example "2"
    // for a galvo.
    d.insert(QStringLiteral("start from"), QString::number(window.jobRoad().GetStartFromMode()));
    // Texts are stored as they stand. One of two words such as "Save GCode" is split by Matches
    // like a state, and still has to agree in both words.
    d.insert(QStringLiteral("text pbSaveToUFile"), f.pbSaveToUFile->text());
    d.insert(QStringLiteral("text pbRunFile"), f.pbRunFile->text());
    d.insert(QStringLiteral("text pbSendFile"), f.pbSendFile->text());
    d.insert(QStringLiteral("text lblSupportHeight"), f.lblSupportHeight->text());
    return d;
}

// A machine driven over a live connection, with framing, origin, Z and console. The file type ends
// up in the button texts: "GCode" gives "Save GCode" and "Run GCode". Fields not set here keep the
// defaults of DriverSpec.
DriverSpec Gantry()
{
    DriverSpec s;
    s.name = QStringLiteral("GRBL");
    s.frame = true;
    s.userOrigin = true;
    s.userFinish = true;
    s.goToOrigin = true;
    s.z = true;
    s.materialHeight = true;
    s.machineSettings = true;
    s.console = true;
    s.fire = true;
    s.fileType = QStringLiteral("GCode");
    return s;
}

// A marker that writes no machine file, so the table expects the save, run and send buttons hidden
// even though framing and starting remain. The pulse-width flag is what qPulseBox relies on to
// have the box shown.
DriverSpec Galvo()
{
    DriverSpec s;
    s.name = QStringLiteral("JCZFiber");
    s.galvo = true;
    s.frame = true;
    s.galvoFraming = true;
    s.goToOrigin = true;
    s.userOrigin = true;
    s.machineFile = false;
    s.qPulse = true;
    return s;
}

// With communication off, the controls that need a live machine go, while the file type still
// gives the save button its purpose and its text, "Save Cut File".
DriverSpec FileOnly()
{
    DriverSpec s;
    s.name = QStringLiteral("Dummy");
    s.comms = false;
    s.fileType = QStringLiteral("Cut File");
    return s;
}

// It can frame and store files, but its jobs are queued rather than started, so the table expects
// Start hidden and the run button to read "Queue GCode". beginnerPartner takes this spec and
// changes the name and the file storage.
DriverSpec QueueOnly()
{
    DriverSpec s;
    s.name = QStringLiteral("Corvane Pro");
    s.fileStorage = true;
    s.frame = true;
    s.goToOrigin = true;
    s.fileType = QStringLiteral("GCode");
    return s;
}

using Expected = QMap<QString, QString>;

// "*" matches either half of a state.
bool Matches(const QString& actual, const QString& expected)
{
    // Compares half by half: "hidden off" fits "hidden *", while "shown on" already fails on the
    // first half.
    const QStringList a = actual.split(QLatin1Char(' '));
    const QStringList e = expected.split(QLatin1Char(' '));
    // With a different number of parts the strings cannot be equal, so this returns false. An
    // empty actual value, as from an unknown key, is one empty part and so fails against any
    // two-part expectation.
    if (a.size() != e.size())
        return actual == expected;
    for (int i = 0; i < a.size(); ++i)
    {
        // The wildcard counts in the expected text alone; a "*" in the actual value would have to
        // be matched literally or by another "*".
        if (e[i] != QLatin1String("*") && e[i] != a[i])
            return false;
    }
    return true;
}
} // namespace

// Lets QTest carry a DriverSpec in a data column. The macro specialises a Qt template and
// therefore has to stand at global scope, after the unnamed namespace is closed. Expected needs no
// such line, as Qt handles a QMap of known types itself.
Q_DECLARE_METATYPE(DriverSpec)

class TestDriverAdaptation : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs tables() once for each row added here. A row lists just the controls it makes a
    // claim about; anything else in the dump goes unchecked.
    void tables_data()
    {
        QTest::addColumn<bool>("hasDriver");
        QTest::addColumn<DriverSpec>("spec");
        QTest::addColumn<Expected>("expected");

        // "*" leaves that half of a control's state open: the rules do not
        // set it there.
        QTest::newRow("no driver") << false << DriverSpec()
                                   << Expected{// What no device leaves.
                                               {"pbFocus", "hidden *"},
                                               {"actionMachine_Settings", "hidden *"},
                                               {"actionRotary_Setup", "hidden *"},
                                               {"menuCorvane2", "hidden *"},
                                               {"menuiLaser", "hidden *"},
                                               {"actionVisit_the_Vellor_Labs_Help_Center", "hidden *"},
                                               {"lblMaterialHeight", "hidden *"},
                                               {"sbMaterialHeight", "hidden *"},
                                               {"lblSupportHeight", "hidden *"},
                                               {"sbSupportHeight", "hidden *"},
                                               {"pbGotoUserOrigin", "hidden *"},
                                               {"lblQPulseWidth", "hidden *"},
                                               {"sbQPulseWidth", "hidden *"},
                                               {"lblFrequency", "hidden *"},
                                               {"sbFrequency", "hidden *"},
                                               {"actionGet_Controller_Info", "hidden *"},
                                               {"rbLaser1", "hidden *"},
                                               {"rbLaser2", "hidden *"},
                                               {"cbLaserEnabled", "hidden *"},
                                               {"redLightBox", "hidden *"},
                                               {"console toggle", "off"},
                                               {"dock ConsoleWidget", "hidden *"},
                                               {"dock Macros", "hidden off"},
                                               {"dock LaserFilesWidget", "hidden off"},
                                               // No driver to talk to.
                                               {"pbFrame", "hidden off"},
                                               {"pbPause", "hidden off"},
                                               {"pbStop", "hidden off"},
                                               {"pbOFrame", "hidden off"},
                                               {"pbShowLaserPos", "hidden off"},
                                               {"pbStart", "hidden *"},
                                               {"lsLaserStatus", "hidden *"},
                                               {"dock Move", "hidden off"},
                                               {"lblStartPos", "shown *"},
                                               {"cbCutOrigin", "shown *"},
                                               {"lblJobOrigin", "shown *"},
                                               {"owJobOrigin", "shown *"},
                                               {"pbHome", "hidden *"},
                                               {"pbHomeAlternate", "hidden *"},
                                               {"pbRunFile", "hidden off"},
                                               {"pbSaveToUFile", "hidden off"},
                                               {"pbSendFile", "hidden off"},
                                               {"dock CameraControlWidget", "* off"},
                                               {"actionRepeat_Marking", "hidden off"},
                                               {"menuCalibrate_Galvo_Lens", "hidden off"},
                                               {"actionPosition_Laser", "hidden off"},
                                               {"menuMove_Laser_to_Selection", "* off"}};

        // The fullest of the rows: nearly all the machine controls are offered, and what stays
        // hidden belongs to galvos, partner machines or capabilities the spec leaves out. The same
        // gantry is also connected first in the "no driver" case, so many states here are the ones
        // that row expects to be taken away.
        QTest::newRow("gantry") << true << Gantry()
                                << Expected{{"pbStart", "shown *"},
                                            {"pbFrame", "shown on"},
                                            {"pbOFrame", "shown on"},
                                            {"pbPause", "shown on"},
                                            {"pbStop", "shown on"},
                                            {"pbHome", "shown *"},
                                            {"pbHomeAlternate", "hidden *"},
                                            {"lblStartPos", "shown *"},
                                            {"cbCutOrigin", "shown *"},
                                            {"lblJobOrigin", "shown *"},
                                            {"owJobOrigin", "shown *"},
                                            {"pbGotoUserOrigin", "shown *"},
                                            {"pbSaveToUFile", "shown on"},
                                            {"pbRunFile", "shown on"},
                                            {"pbSendFile", "hidden off"},
                                            {"text pbSaveToUFile", "Save GCode"},
                                            {"text pbRunFile", "Run GCode"},
                                            {"actionSave_cut_file", "shown *"},
                                            {"lsLaserStatus", "shown *"},
                                            {"dock Move", "shown on"},
                                            {"dock ConsoleWidget", "shown *"},
                                            {"dock Macros", "shown on"},
                                            {"console toggle", "on"},
                                            {"dock CameraControlWidget", "* on"},
                                            {"actionMachine_Settings", "shown *"},
                                            {"actionFocus_Test", "shown *"},
                                            {"actionRepeat_Marking", "hidden off"},
                                            {"menuCalibrate_Galvo_Lens", "hidden off"},
                                            {"actionCylinderProject", "hidden *"},
                                            {"actionCenter_Finder", "shown on"},
                                            {"menuPrint_and_Cut", "* on"},
                                            {"actionPosition_Laser", "shown on"},
                                            {"actionMove_to_Laser_Position", "shown on"},
                                            {"menuMove_Laser_to_Selection", "* on"},
                                            {"lblFrequency", "hidden *"},
                                            {"sbFrequency", "hidden *"},
                                            {"sbQPulseWidth", "hidden *"},
                                            {"redLightBox", "hidden *"},
                                            {"pbFocus", "hidden off"},
                                            // "EnableZ" is off: no material height.
                                            {"sbMaterialHeight", "hidden *"},
                                            {"sbSupportHeight", "hidden *"},
                                            {"sbMinPower", "* off"},
                                            {"menuCorvane2", "hidden *"},
                                            {"menuCorvane_Pro", "hidden *"},
                                            {"actionVisit_the_Vellor_Labs_Help_Center", "hidden *"}};

        // A galvo has no choice of start position: the origin controls are hidden and the mode is
        // forced to 2. The repeat-marking action and the lens calibration menu, hidden for the
        // gantry, appear, and what the gantry has for moving the laser goes: the Move dock, homing
        // and the position actions.
        QTest::newRow("galvo") << true << Galvo()
                               << Expected{{"lblStartPos", "hidden *"},
                                           {"cbCutOrigin", "hidden *"},
                                           {"lblJobOrigin", "hidden *"},
                                           {"owJobOrigin", "hidden off"},
                                           {"pbHome", "hidden *"},
                                           {"pbHomeAlternate", "hidden *"},
                                           {"start from", "2"},
                                           {"actionRepeat_Marking", "shown on"},
                                           {"menuCalibrate_Galvo_Lens", "shown on"},
                                           {"actionCylinderProject", "shown *"},
                                           {"lblFrequency", "shown *"},
                                           {"sbFrequency", "shown *"},
                                           {"sbQPulseWidth", "shown *"},
                                           {"lblQPulseWidth", "shown *"},
                                           {"pbSaveToUFile", "hidden off"},
                                           {"pbRunFile", "hidden off"},
                                           {"pbSendFile", "hidden off"},
                                           {"actionSave_cut_file", "hidden *"},
                                           {"dock Move", "hidden off"},
                                           {"pbStart", "shown *"},
                                           {"pbFrame", "shown on"},
                                           {"lsLaserStatus", "shown *"},
                                           {"actionCenter_Finder", "hidden off"},
                                           {"actionInterval_Test", "hidden *"},
                                           {"menuPrint_and_Cut", "* off"},
                                           {"actionPrint_and_Cut", "hidden off"},
                                           {"actionPosition_Laser", "hidden off"},
                                           {"menuMove_Laser_to_Selection", "* off"},
                                           {"dock ConsoleWidget", "hidden *"},
                                           {"console toggle", "off"}};

        // The save button is the one way out for a job here. The run button is hidden although the
        // file type is set, because there is no machine to run the file on.
        QTest::newRow("file only") << true << FileOnly()
                                   << Expected{{"pbSaveToUFile", "shown on"},
                                               {"text pbSaveToUFile", "Save Cut File"},
                                               {"pbRunFile", "hidden off"},
                                               {"pbStart", "hidden *"},
                                               {"pbFrame", "hidden off"},
                                               {"pbOFrame", "hidden off"},
                                               {"pbPause", "hidden off"},
                                               {"pbStop", "hidden off"},
                                               {"lsLaserStatus", "hidden *"},
                                               {"dock Move", "hidden off"},
                                               {"dock CameraControlWidget", "* off"},
                                               {"lblStartPos", "shown *"},
                                               {"pbHome", "hidden *"},
                                               {"pbHomeAlternate", "hidden *"}};

        // The send button reads plain "Queue", the run button names the format as well, and saving
        // keeps its usual wording. The driver's name decides which partner menu shows: the Pro
        // menu here, the other one in beginnerPartner.
        QTest::newRow("partner that queues files")
            << true << QueueOnly()
            << Expected{{"pbStart", "hidden *"},
                        {"pbSendFile", "shown on"},
                        {"text pbSendFile", "Queue"},
                        {"text pbRunFile", "Queue GCode"},
                        {"text pbSaveToUFile", "Save GCode"},
                        {"pbRunFile", "shown on"},
                        {"dock LaserFilesWidget", "* on"},
                        {"menuCorvane_Pro", "shown *"},
                        {"menuCorvane2", "hidden *"},
                        {"actionVisit_the_Vellor_Labs_Help_Center", "shown *"},
                        {"pbFrame", "shown on"},
                        {"pbHome", "shown *"}};
    }

    void tables()
    {
        QFETCH(bool, hasDriver);
        QFETCH(DriverSpec, spec);
        QFETCH(Expected, expected);
        // A fresh window for each row, so no state is carried over from the row before.
        RoadWindow w;
        if (hasDriver)
        {
            DeviceRecord* device = w.AddDevice(spec.name, DeviceRecord::Connection_None, spec);
            // Setting the device is what makes the window adapt, so the dump below needs no
            // further call in this branch.
            w.window->m_deviceSwitch->SetDevice(device, QString(), false);
            // Without a driver the window would be in the other case, and every mismatch reported
            // below would mislead.
            QVERIFY(w.Driver());
        }
        else
        {
            // A gantry first, so that "no device" has something to take away.
            DeviceRecord* device =
                w.AddDevice(QStringLiteral("GRBL"), DeviceRecord::Connection_None, Gantry());
            // Each control starts out as the gantry leaves it, so a hidden state in the dump was
            // brought about by the removal and is not simply how the form was built.
            w.window->m_deviceSwitch->SetDevice(device, QString(), false);
            w.window->m_deviceSwitch->SetDevice(nullptr, QString(), false);
            // Here the adaptation is called explicitly after the device has been removed, and the
            // dump is taken once it is done.
            w.window->deviceController().UpdateUIForProtocol(false);
            QVERIFY(!GetCurrentDevice());
        }
        const QMap<QString, QString> dump = Dump(*w.window);
        // Mismatches are gathered and reported together, so one run shows every control a changed
        // rule affects and not just the first.
        QStringList wrong;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        {
            // value() returns an empty string for an unknown key, so a misspelt name in a table
            // would look like a wrong state. This stops with the name itself.
            QVERIFY2(dump.contains(it.key()), qPrintable(it.key()));
            if (!Matches(dump.value(it.key()), it.value()))
                wrong.append(
                    QStringLiteral("%1: %2, expected %3").arg(it.key(), dump.value(it.key()), it.value()));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
    }

    // A partner device in Beginner Mode hides the origin controls and homes
    // from the second row.
    void beginnerPartner()
    {
        RoadWindow w;
        // Set before the device, because the adaptation reads the preference while the device is
        // being set.
        GetAppPrefs()->SimpleMode = true;
        DriverSpec spec = QueueOnly();
        // This name brings up the menu checked as menuCorvane2 below. With file storage off as
        // well, the machine no longer counts as one that stores files.
        spec.name = QStringLiteral("Corvane 2 / Core");
        spec.fileStorage = false;
        DeviceRecord* device = w.AddDevice(spec.name, DeviceRecord::Connection_None, spec);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        const QMap<QString, QString> dump = Dump(*w.window);
        QCOMPARE(dump.value("lblStartPos"), QStringLiteral("hidden on"));
        // section(' ', 0, 0) keeps the first half, so "hidden off" and "hidden on" both give
        // "hidden". It leaves the enabled half open, as "*" does in the tables.
        QCOMPARE(dump.value("owJobOrigin").section(' ', 0, 0), QStringLiteral("hidden"));
        QCOMPARE(dump.value("pbHome"), QStringLiteral("hidden on"));
        // Just one of the two home buttons shows at a time: this one in Beginner Mode, pbHome once
        // the mode is switched off below.
        QCOMPARE(dump.value("pbHomeAlternate"), QStringLiteral("shown on"));
        QCOMPARE(dump.value("menuCorvane2"), QStringLiteral("shown on"));
        QCOMPARE(dump.value("cbCutSelected").section(' ', 0, 0), QStringLiteral("hidden"));
        QCOMPARE(dump.value("actionStart_Points").section(' ', 0, 0), QStringLiteral("hidden"));
        QCOMPARE(dump.value("start from"), QStringLiteral("2"));
        // The laser dock needs less height with its origin controls gone: 120 here against 270 in
        // the full layout.
        QCOMPARE(w.window->ui->dwLaser->minimumHeight(), 120);
        // The preference is a plain field and notifies nobody, so the adaptation has to be run
        // again before the layout can change back.
        GetAppPrefs()->SimpleMode = false;
        w.window->deviceController().UpdateUIForProtocol(false);
        QCOMPARE(w.window->ui->dwLaser->minimumHeight(), 270);
        // Takes a new dump, since the earlier one still holds the Beginner Mode states.
        QCOMPARE(Dump(*w.window).value("pbHome"), QStringLiteral("shown on"));
    }

    void beginnerToolBarsCollapseOnce()
    {
        RoadWindow w;
        Ui_MainWindow& f = *w.window->ui;
        // Counts occurrences rather than asking whether the action is there, because a double
        // insertion is the very thing to catch. The cast brings the container's wider count type
        // down to the int that QCOMPARE is given on the other side.
        auto count = [](const QList<QAction*>& actions, QAction* action)
        { return int(std::count(actions.cbegin(), actions.cend(), action)); };
        // Starting from zero shows that the entry counted later was put there by the collapse.
        QCOMPARE(count(f.tbBoolTools->actions(), f.actionBoolean_Tools), 0);
        // Passing true collapses the bars and false restores them. Doing it twice imitates a
        // window that adapts again while already collapsed: the second pass must add nothing.
        for (int i = 0; i < 2; ++i)
            w.window->deviceController().UpdateUIForProtocol(true);
        QCOMPARE(count(f.tbBoolTools->actions(), f.actionBoolean_Tools), 1);
        QCOMPARE(count(f.tbArrangement->actions(), f.actionAlignment_Tools), 1);
        QCOMPARE(count(f.tbArrangeLong->actions(), f.actionAlignment_Tools), 1);
        QCOMPARE(count(f.menuAlignArrange->actions(), f.actionAlignment_Tools), 1);
        // Before the Align entry of the Arrange menu, which is hidden.
        const QList<QAction*> arrange = f.menuAlignArrange->actions();
        // Holds when the tools entry comes directly before the Align entry. An absent action would
        // have index -1, and -1 + 1 could pass for position 0, but the count just above has ruled
        // that out.
        QCOMPARE(arrange.indexOf(f.actionAlignment_Tools) + 1, arrange.indexOf(f.menuAlign->menuAction()));
        QVERIFY(!f.menuAlign->menuAction()->isVisible());
        // The collapsed entry takes the place of the single actions, so these must be hidden, not
        // doubled.
        QVERIFY(!f.actionUnion->isVisible() && !f.actionSubtract->isVisible() &&
                !f.actionIntersection->isVisible());
        QVERIFY(!f.actionAlign_Centers->isVisible() && !f.actionAlign_Vertically->isVisible());
        // All four status-bar switches end checked.
        for (QCheckBox* box :
             {w.window->showMoveBox, w.window->showScaleBox, w.window->showRotateBox, w.window->showShearBox})
        {
            // The switches are out of the user's reach while hidden, so they must be left checked;
            // one left unchecked could not be turned back on from the status bar.
            QVERIFY(box->isChecked());
            QVERIFY(box->isHidden());
        }

        // Restoring is run twice as well, since the second pass finds nothing left to remove and
        // must not disturb what the first put back.
        for (int i = 0; i < 2; ++i)
            w.window->deviceController().UpdateUIForProtocol(false);
        QCOMPARE(count(f.tbBoolTools->actions(), f.actionBoolean_Tools), 0);
        QCOMPARE(count(f.tbArrangement->actions(), f.actionAlignment_Tools), 0);
        QCOMPARE(count(f.tbArrangeLong->actions(), f.actionAlignment_Tools), 0);
        QCOMPARE(count(f.menuAlignArrange->actions(), f.actionAlignment_Tools), 0);
        // Removing the collapsed entries is half of the restore; the menu and the single actions
        // they replaced have to show again too.
        QVERIFY(f.menuAlign->menuAction()->isVisible());
        QVERIFY(f.actionUnion->isVisible() && f.actionAlign_Centers->isVisible());
    }

    void qPulseBox_data()
    {
        QTest::addColumn<bool>("kind2");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("afterTyping005");
        // With two decimals and a minimum of 0.05 the typed value is kept. With no decimals 0.05
        // is rounded to 0, which lies below the minimum, so the box ends on 1.
        QTest::newRow("laser type 2") << true << 2 << 0.05 << 0.05;
        QTest::newRow("other laser types") << false << 0 << 1.0 << 1.0;
    }

    void qPulseBox()
    {
        QFETCH(bool, kind2);
        QFETCH(int, decimals);
        QFETCH(double, lowest);
        QFETCH(double, afterTyping005);
        RoadWindow w;
        DriverSpec spec = Galvo();
        // The laser type is the one difference between the two rows; all else comes from Galvo().
        spec.sourceKind2 = kind2;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Marker"), DeviceRecord::Connection_None, spec);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        QDoubleSpinBox* box = w.window->ui->sbQPulseWidth;
        // The precision and range matter only if the box is offered, which the pulse-width flag in
        // Galvo() sees to.
        QVERIFY(!box->isHidden());
        QCOMPARE(box->decimals(), decimals);
        QCOMPARE(box->minimum(), lowest);
        // setValue rounds to the box's decimals and then clamps to its range, so the result
        // depends on both properties just checked.
        box->setValue(0.05);
        QCOMPARE(box->value(), afterTyping005);
    }

    // Single rules of the adaptation, one control each.
    void rules_data()
    {
        // In the caps and settings columns a plain name switches an item on and a leading "!"
        // switches it off explicitly. The prefs column knows presence only: a preference that is
        // not named is off.
        QTest::addColumn<QString>("driverName");
        QTest::addColumn<QStringList>("caps");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QStringList>("prefs");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        // The driver can do both, but "EnableZ" is not set on the device, and that is enough to
        // hide the box. The three rows after it vary one condition at a time.
        QTest::newRow("material height: Z off")
            << "GRBL" << QStringList{"z", "materialHeight"} << none << none << "sbMaterialHeight"
            << "hidden *";
        // "RelativeZOnly" defaults to the driver's relative Z, which is on.
        QTest::newRow("material height: Z on, relative only by default")
            << "GRBL" << QStringList{"z", "materialHeight"} << QStringList{"EnableZ"} << none
            << "sbMaterialHeight"
            << "hidden *";
        // "!RelativeZOnly" stores an explicit false, which overrides the driver's default. It is
        // the one row of the four in which the box shows.
        QTest::newRow("material height: Z on, absolute Z")
            << "GRBL" << QStringList{"z", "materialHeight"} << QStringList{"EnableZ", "!RelativeZOnly"}
            << none << "sbMaterialHeight"
            << "shown *";
        // The same settings as the row before but no Z capability: device settings cannot make up
        // for what the driver lacks.
        QTest::newRow("material height: no Z")
            << "GRBL" << QStringList{"materialHeight"} << QStringList{"EnableZ", "!RelativeZOnly"} << none
            << "sbMaterialHeight"
            << "hidden *";
        QTest::newRow("support height")
            << "Corvane 2 / Core" << QStringList{"supportHeight"} << none << none << "sbSupportHeight"
            << "shown *";
        // The capability is the same as in the row before; the driver's name changes the wording
        // of the label.
        QTest::newRow("support height label of SnapMaker")
            << "SnapMaker" << QStringList{"supportHeight"} << none << none << "text lblSupportHeight"
            << "Focus Height";
        // This row and the next have identical capabilities, so it is the driver's name alone that
        // decides whether the focus button is offered.
        QTest::newRow("focus button of iLaser")
            << "iLaser" << QStringList{"z", "autoFocus"} << none << none << "pbFocus"
            << "shown on";
        QTest::newRow("focus button of others")
            << "GRBL" << QStringList{"z", "autoFocus"} << none << none << "pbFocus"
            << "hidden off";
        // The counterpart is the gantry table, where the spec does not set this flag and the same
        // box is expected to be off.
        QTest::newRow("minimum power") << "Ruida" << QStringList{"minPower"} << none << none << "sbMinPower"
                                       << "* on";
        // With nothing set the switch stays off the panel. The rows that follow turn the
        // preference on and then let Beginner Mode or the driver overrule it.
        QTest::newRow("rotary switch off the panel") << "GRBL" << none << none << none << "cbRotaryEnabled"
                                                     << "hidden *";
        QTest::newRow("rotary switch on the panel")
            << "GRBL" << none << none << QStringList{"ShowRotaryOnMain"} << "cbRotaryEnabled"
            << "shown *";
        QTest::newRow("rotary switch in Beginner Mode")
            << "GRBL" << none << none << QStringList{"ShowRotaryOnMain", "SimpleMode"} << "cbRotaryEnabled"
            << "hidden *";
        // The "!" is needed because a DriverSpec has the rotary set-up on by default: the row that
        // names no capability at all gets the switch shown.
        QTest::newRow("rotary switch without a rotary set-up")
            << "GRBL" << QStringList{"!rotarySetup"} << none << QStringList{"ShowRotaryOnMain"}
            << "cbRotaryEnabled"
            << "hidden *";
        QTest::newRow("cylinder switch of a galvo")
            << "JCZFiber" << QStringList{"galvo"} << none << QStringList{"ShowCylinderCorrectionOnMain"}
            << "cbCylCorEnabled"
            << "shown *";
        // The preference alone is not enough: the gantry has it on just like the galvo above, and
        // still gets no cylinder switch.
        QTest::newRow("cylinder switch of a gantry")
            << "GRBL" << none << none << QStringList{"ShowCylinderCorrectionOnMain"} << "cbCylCorEnabled"
            << "hidden *";
        QTest::newRow("go to origin")
            << "GRBL" << QStringList{"goToOrigin"} << none << none << "pbGotoUserOrigin"
            << "shown *";
        // Differs from the row before in the driver and the mode. The button is hidden although
        // the driver can go to the origin.
        QTest::newRow("go to origin in Beginner Mode") << "Corvane Pro" << QStringList{"goToOrigin"} << none
                                                       << QStringList{"SimpleMode"} << "pbGotoUserOrigin"
                                                       << "hidden *";
        // "frame with laser" and "auto feed" are no keys of the dump; rules() reads these two from
        // the window and the status widget directly, so they expect a single word. This one needs
        // both the fire capability and the device setting.
        QTest::newRow("framing with the laser")
            << "GRBL" << QStringList{"fire"} << QStringList{"LaserFrame_Enable"} << none << "frame with laser"
            << "on";
        QTest::newRow("framing with the laser, no fire")
            << "GRBL" << none << QStringList{"LaserFrame_Enable"} << none << "frame with laser"
            << "off";
        QTest::newRow("feeder") << "Ruida" << QStringList{"feeder"} << QStringList{"Feeder_Enable"} << none
                                << "auto feed"
                                << "on";
        // The driver has a feeder in both rows, so it is the device's own switch that turns
        // automatic feeding on.
        QTest::newRow("feeder switched off")
            << "Ruida" << QStringList{"feeder"} << none << none << "auto feed"
            << "off";
    }

    void rules()
    {
        QFETCH(QString, driverName);
        QFETCH(QStringList, caps);
        QFETCH(QStringList, settings);
        QFETCH(QStringList, prefs);
        QFETCH(QString, control);
        QFETCH(QString, expected);
        RoadWindow w;
        // Starts from the defaults of DriverSpec, so a row states nothing but what it changes.
        DriverSpec spec;
        spec.name = driverName;
        for (const QString& cap : caps)
        {
            // For "!rotarySetup" this gives false and the name "rotarySetup"; for "galvo" it gives
            // true and the name unchanged.
            const bool on = !cap.startsWith(QLatin1Char('!'));
            const QString name = on ? cap : cap.mid(1);
            // Maps the name to a pointer to the matching bool member, so one assignment below
            // serves all capabilities. A capability used in a new row has to be added to this
            // chain first.
            bool DriverSpec::*field = name == QLatin1String("z")                ? &DriverSpec::z
                                      : name == QLatin1String("materialHeight") ? &DriverSpec::materialHeight
                                      : name == QLatin1String("supportHeight")  ? &DriverSpec::supportHeight
                                      : name == QLatin1String("autoFocus")      ? &DriverSpec::autoFocus
                                      : name == QLatin1String("minPower")       ? &DriverSpec::minPower
                                      : name == QLatin1String("rotarySetup")    ? &DriverSpec::rotarySetup
                                      : name == QLatin1String("galvo")          ? &DriverSpec::galvo
                                      : name == QLatin1String("goToOrigin")     ? &DriverSpec::goToOrigin
                                      : name == QLatin1String("fire")           ? &DriverSpec::fire
                                      : name == QLatin1String("feeder")         ? &DriverSpec::feeder
                                                                                : nullptr;
            // An unknown name leaves a null member pointer, which must not be dereferenced.
            // Stopping here also reports a misspelt capability by name.
            QVERIFY2(field, qPrintable(name));
            spec.*field = on;
        }
        DeviceRecord* device = w.AddDevice(driverName, DeviceRecord::Connection_None, spec);
        for (const QString& setting : settings)
        {
            const bool on = !setting.startsWith(QLatin1Char('!'));
            // An explicit false is stored for "!" names, which is not the same as storing nothing:
            // without a stored value the default applies. The temporary byte array behind the view
            // lives to the end of this statement, so the view is valid throughout the call.
            device->SetSettingBool(QLatin1StringView((on ? setting : setting.mid(1)).toLatin1()), on);
        }
        AppPrefs* p = GetAppPrefs();
        // All three preferences are assigned in every row, on or off, so nothing set for an
        // earlier row can leak into this one.
        p->ShowRotaryOnMain = prefs.contains(QStringLiteral("ShowRotaryOnMain"));
        p->ShowCylinderCorrectionOnMain = prefs.contains(QStringLiteral("ShowCylinderCorrectionOnMain"));
        p->SimpleMode = prefs.contains(QStringLiteral("SimpleMode"));
        // Comes after the settings and preferences, because they are read when the device is set;
        // a change made later would not show in the result.
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        // Put back before the check below, which returns from the function when it fails. The
        // layout has already been adapted and does not change with this.
        p->SimpleMode = false;
        QString actual;
        if (control == QLatin1String("frame with laser"))
            actual = QString::fromLatin1(w.window->frameWithLaser ? "on" : "off");
        else if (control == QLatin1String("auto feed"))
            actual = QString::fromLatin1(w.window->ui->lsLaserStatus->AutoFeed() ? "on" : "off");
        else
            actual = Dump(*w.window).value(control);
        // A control name the dump does not know yields an empty string, which no two-part
        // expectation matches, so a mistyped row fails instead of passing unnoticed.
        QVERIFY2(Matches(actual, expected), qPrintable(actual));
    }

    // A language change puts the form's texts back; the file buttons name
    // the driver's format again.
    void fileButtonsAfterALanguageChange()
    {
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("GRBL"), DeviceRecord::Connection_None, Gantry());
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        // sendEvent handles the event before it returns, so the event can live on the stack and
        // the texts can be read straight afterwards.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w.window.get(), &change);
        // Retranslating the form puts its generic texts back, so the driver's format shows here
        // only if the window names it again after that. The menu action has to follow along with
        // the two buttons.
        QCOMPARE(w.window->ui->pbSaveToUFile->text(), QStringLiteral("Save GCode"));
        QCOMPARE(w.window->ui->pbRunFile->text(), QStringLiteral("Run GCode"));
        QCOMPARE(w.window->ui->actionSave_cut_file->text(), QStringLiteral("Save GCode"));
    }

    void frequencyRangeFromTheDevice()
    {
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Marker"), DeviceRecord::Connection_None, Galvo());
        // The limits are stored before the device is set, since that is when the box takes its
        // range from them. Both are whole numbers and convert from float to double exactly, so
        // they can be compared with 30.0 and 60.0.
        device->SetSettingFloat(QLatin1StringView("Laser_MinFreq"), 30.0f);
        device->SetSettingFloat(QLatin1StringView("Laser_MaxFreq"), 60.0f);
        // With these two settings the red-light box is offered and starts out checked, whereas the
        // gantry and the case without a driver expect it hidden.
        device->SetSettingInt(QLatin1StringView("RedLightPortBit"), 2);
        device->SetSettingBool(QLatin1StringView("RedLightAlways"), true);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        QCOMPARE(w.window->ui->sbFrequency->minimum(), 30.0);
        QCOMPARE(w.window->ui->sbFrequency->maximum(), 60.0);
        QVERIFY(!w.window->redLightBox->isHidden());
        QVERIFY(w.window->redLightBox->isChecked());
    }
};

QTEST_MAIN(TestDriverAdaptation)
#include "tst_driveradaptation.moc"
