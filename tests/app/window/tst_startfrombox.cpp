// Where a job starts: the modes the "Start From" box offers per driver, the
// project's mode it forces, its colour, the Trocen question, the unit labels
// and ranges of the Laser and Cuts panels, and the edit anchor shown in the
// position boxes.

#include "app/jobroad/JobRoad.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "laser/dsp/DspDrivers.h"
#include "widgets/QNumEntry.h"
#include "widgets/QXYControl.h"

#include "support/DeviceRoadFakes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QtTest>

namespace
{
// Writes each entry as "text=data", so one list comparison checks order, wording and mode number
// together. An entry without data would read as 0, the same number as "Current Position", because
// an empty QVariant converts to 0.
QStringList Entries(QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries.append(QStringLiteral("%1=%2").arg(box->itemText(i)).arg(box->itemData(i).toInt()));
    return entries;
}

// The boxes the window would show, by title.
class BoxRecorder : public MessageBoxSink
{
public:
    // Shared by the three overrides, so the order of boxes is kept even when they are of different
    // kinds. The wording is dropped; a test can only tell which titles came up.
    QStringList titles;
    bool Message(const QString& title, const QString&, AlertPicture, bool, bool, QWidget*) override
    {
        titles.append(title);
        return false;
    }
    bool Action(const QString& title, const QString&, const QString&, AlertPicture, bool, QWidget*) override
    {
        titles.append(title);
        return true;
    }
    // The fixed answers, false, true and 2 for the three kinds, let the calling code run on
    // without a user.
    int Choice(const QString& title, const QString&, const QString&, const QString&, const QString&, int,
               AlertPicture, QWidget*) override
    {
        titles.append(title);
        return 2;
    }
};
} // namespace

// Every test builds its own RoadWindow, picks a device (or none) through m_deviceSwitch, and then
// reads the controls, the current project or the preferences. Qt Test runs initTestCase once
// before the others, and runs a test once per row of the function that has its name plus "_data".
class TestStartFromBox : public QObject
{
    Q_OBJECT

private slots:
    // The built-in device types go first: the registry takes them only
    // while it is empty.
    void initTestCase()
    {
        ProtocolDescriptor::RegisterDeviceTypes();
        RegisterDspDrivers();
    }

    // The project enters every row with mode 1; "mode" is what it must hold after the box was
    // refreshed. In the first row the box offers 1 and it stays; where 1 is missing the project is
    // moved to an entry that exists, to 3 or to 2.
    void modes_data()
    {
        QTest::addColumn<bool>("driver");
        QTest::addColumn<bool>("choice");
        QTest::addColumn<bool>("controller");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("mode choice") << true << true << false
                                     << QStringList{"Current Position=0", "User Origin=1",
                                                    "Absolute Coords=2"}
                                     << 1 << true;
        // Mode 1 is on offer here and the project still ends at 3: a driver with a controller
        // setting puts that entry first and the refresh selects it over the project's earlier
        // mode.
        QTest::newRow("controller setting and mode choice")
            << true << true << true
            << QStringList{"Controller Setting=3", "Current Position=0", "User Origin=1", "Absolute Coords=2"}
            << 3 << true;
        QTest::newRow("controller setting only")
            << true << false << true << QStringList{"Controller Setting=3"} << 3 << true;
        // With neither ability only absolute coordinates are left, and the box is locked on them.
        // Compare the row above, which also has a single entry but stays enabled.
        QTest::newRow("neither") << true << false << false << QStringList{"Absolute Coords=2"} << 2 << false;
        // Without a device the driver flags count for nothing: the box is empty yet enabled, and
        // the project keeps its mode 1.
        QTest::newRow("no driver") << false << true << false << QStringList{} << 1 << true;
    }

    void modes()
    {
        QFETCH(bool, driver);
        QFETCH(bool, choice);
        QFETCH(bool, controller);
        QFETCH(QStringList, entries);
        QFETCH(int, mode);
        QFETCH(bool, enabled);
        RoadWindow w;
        DriverSpec spec;
        spec.startFromChoice = choice;
        spec.controllerOrigin = controller;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_None, spec);
        w.window->m_deviceSwitch->SetDevice(driver ? device : nullptr, QString(), false);
        Project* project = GetCurrentProject();
        // Set after the device switch, because the switch fills the box itself and may already
        // have moved the mode. The explicit refresh below then starts from 1 in every row.
        project->uiPrefs.CutOrigin = 1;
        w.window->jobRoad().RefreshStartFromBox();
        QComboBox* box = w.window->ui->cbCutOrigin;
        QCOMPARE(Entries(box), entries);
        QCOMPARE(project->uiPrefs.CutOrigin, mode);
        QCOMPARE(box->isEnabled(), enabled);
        // An empty box has no entry to read, so GetStartFromMode falls back to 2, absolute
        // coordinates, while the project still holds 1. The two values differ only in the "no
        // driver" row.
        if (!entries.isEmpty())
            QCOMPARE(w.window->jobRoad().GetStartFromMode(), mode);
        else
            QCOMPARE(w.window->jobRoad().GetStartFromMode(), 2);
        // The job origin follows the project's mode and not the fallback: without a driver
        // GetStartFromMode says 2, but the project's 1 keeps the anchor enabled.
        QCOMPARE(w.window->ui->owJobOrigin->isEnabled(), mode != 2);
    }

    // The box is shown empty (no device yet, as at a first start) and
    // filled once a device is chosen: it then asks for the room of its
    // longest entry, so that the panel never cuts "Absolute Coords".
    void filledAfterItWasShown()
    {
        RoadWindow w;
        w.window->m_deviceSwitch->SetDevice(nullptr, QString(), false);
        w.window->jobRoad().RefreshStartFromBox();
        QComboBox* box = w.window->ui->cbCutOrigin;
        QCOMPARE(box->count(), 0);
        // By default Qt fits a combo box to its contents at its first show and not again. Showing
        // it while empty therefore matters: a box filled beforehand would get the right width
        // anyway and the test would prove nothing.
        box->show();
        QCoreApplication::processEvents();
        DriverSpec spec;
        spec.startFromChoice = true;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_None, spec);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        w.window->jobRoad().RefreshStartFromBox();
        QCOMPARE(box->count(), 3);
        const QFontMetrics metrics = box->fontMetrics();
        int longest = 0;
        for (int i = 0; i < box->count(); ++i)
            longest = qMax(longest, metrics.horizontalAdvance(box->itemText(i)));
        QStyleOptionComboBox option;
        option.initFrom(box);
        // The least a layout gives it.
        option.rect = QRect(QPoint(0, 0), box->minimumSize().expandedTo(box->minimumSizeHint()));
        // The style takes the frame and the drop-down arrow off the box, so the text is measured
        // against the room it really gets and not against the full widget width.
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        QVERIFY2(field.width() >= longest, qPrintable(QStringLiteral("%1 < %2").arg(field.width()).arg(longest)));
    }

    // Modes 0 and 1 add 64 to the red of the window's text colour, mode 2 adds 64 to the green,
    // and the sum stops at 255. Red 10 becomes 74 and green 100 becomes 164, while red 230 would
    // reach 294 and green 200 would reach 264, so both are capped.
    void colour_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QColor>("shown");
        QTest::newRow("reddish") << QColor(10, 200, 250) << 0 << QColor(74, 200, 250);
        QTest::newRow("red capped") << QColor(230, 20, 20) << 1 << QColor(255, 20, 20);
        QTest::newRow("greenish") << QColor(10, 100, 250) << 2 << QColor(10, 164, 250);
        QTest::newRow("green capped") << QColor(10, 200, 250) << 2 << QColor(10, 255, 250);
    }

    void colour()
    {
        QFETCH(QColor, text);
        QFETCH(int, mode);
        QFETCH(QColor, shown);
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_None);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        QPalette palette = w.window->palette();
        palette.setColor(QPalette::Text, text);
        w.window->setPalette(palette);
        QComboBox* box = w.window->ui->cbCutOrigin;
        // Goes to another mode first, since selecting the current index again emits no change and
        // the new palette would not be used. The detour also shows that the tint starts from the
        // window's colour: in the first row mode 2 raises green to 255, yet mode 0 must then show
        // green 200 again.
        box->setCurrentIndex(box->findData(mode == 2 ? 0 : 2));
        box->setCurrentIndex(box->findData(mode));
        QCOMPARE(GetCurrentProject()->uiPrefs.CutOrigin, mode);
        // The colour has to be set for all three groups, or the text would change back when the
        // window loses focus or the box is disabled.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(box->palette().color(group, QPalette::Text), shown);
    }

    // Absolute coordinates take the job origin and the selection origin
    // away; another mode gives the selection origin back while cutting only
    // the selection.
    void absoluteCoordsDisablesTheOrigins()
    {
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_None);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        Ui_MainWindow& f = *w.window->ui;
        // Checked before the mode changes, because giving the selection origin back depends on it.
        f.cbCutSelected->setChecked(true);
        f.cbCutOrigin->setCurrentIndex(f.cbCutOrigin->findData(2));
        QVERIFY(!f.owJobOrigin->isEnabled());
        QVERIFY(!f.cbSelectionOrigin->isEnabled());
        f.cbCutOrigin->setCurrentIndex(f.cbCutOrigin->findData(1));
        QVERIFY(f.owJobOrigin->isEnabled());
        QVERIFY(f.cbSelectionOrigin->isEnabled());
        // With the selection option off, going from mode 1 to mode 0 must still leave the
        // selection origin enabled; only absolute coordinates take it away in this test.
        f.cbCutSelected->setChecked(false);
        f.cbCutOrigin->setCurrentIndex(f.cbCutOrigin->findData(0));
        QVERIFY(f.cbSelectionOrigin->isEnabled());
        // The choice is the project's and, with the option on, marks it
        // changed.
        GetCurrentProject()->modified = false;
        GetAppPrefs()->SaveJobOriginPrefsToProject = true;
        // The box stands at 0 from the step before, so choosing 1 is a real change that reaches
        // the handler.
        f.cbCutOrigin->setCurrentIndex(f.cbCutOrigin->findData(1));
        QCOMPARE(GetCurrentProject()->uiPrefs.CutOrigin, 1);
        QVERIFY(GetCurrentProject()->modified);
    }

    void setStartFromMode()
    {
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_None);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        // The second argument lets the call put a question to the user; it is false here, so no
        // box can interrupt the test. The Trocen test below covers true.
        w.window->jobRoad().SetStartFromMode(2, false);
        QCOMPARE(w.window->jobRoad().GetStartFromMode(), 2);
        QVERIFY(!w.window->ui->owJobOrigin->isEnabled());
        w.window->jobRoad().SetStartFromMode(0, false);
        QCOMPARE(w.window->jobRoad().GetStartFromMode(), 0);
        QVERIFY(w.window->ui->owJobOrigin->isEnabled());
        // A mode the box does not offer selects nothing new.
        w.window->jobRoad().SetStartFromMode(3, false);
        QCOMPARE(w.window->jobRoad().GetStartFromMode(), 0);
    }

    // A Trocen controller that decides the origin itself is never changed
    // from here; asked for absolute coordinates it tells the user to set
    // the controller, unless the controller already says so.
    void trocenIsAskedToUseSoftOrigin()
    {
        RoadWindow w;
        BoxRecorder boxes;
        SetMessageBoxSink(&boxes);
        // A failed check returns from the function at once, so the sink is taken away by a guard.
        // It is declared after the recorder and therefore runs before the recorder is destroyed,
        // which leaves no pointer to a dead sink while the window is torn down.
        auto restore = qScopeGuard([] { SetMessageBoxSink(nullptr); });
        // The type is looked up by name among the drivers that initTestCase registered.
        DeviceRecord* device = AddTestDevice(QStringLiteral("Trocen-AWC"), QStringLiteral("Trocen"));
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        QVERIFY(GetCurrentProtocol());
        QCOMPARE(GetCurrentProtocol()->GetName(), QStringLiteral("Trocen-AWC"));
        // No refresh is called here: the device switch alone has filled the box.
        QCOMPARE(Entries(w.window->ui->cbCutOrigin), QStringList{"Controller Setting=3"});
        // The box needs both conditions, mode 2 and a true second argument. This call has only the
        // mode and the next one only the argument, so neither may show anything.
        w.window->jobRoad().SetStartFromMode(2, false);
        QVERIFY(boxes.titles.isEmpty());
        w.window->jobRoad().SetStartFromMode(0, true);
        QVERIFY(boxes.titles.isEmpty());
        // Without a link the controller's mode cannot be read.
        w.window->jobRoad().SetStartFromMode(2, true);
        QCOMPARE(boxes.titles, QStringList{"Set Controller Origin Mode"});
        // The question changes nothing in the window: the controller's own setting is the only
        // entry, so the mode stays 3.
        QCOMPARE(w.window->jobRoad().GetStartFromMode(), 3);
    }

    // Neither the box nor the device switch needs a project to exist yet.
    void beforeTheFirstProject()
    {
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_None);
        Project* project = GetCurrentProject();
        SetCurrentProject(nullptr);
        // Declared after the window, so the project is back before the window is destroyed, also
        // when a check fails.
        auto restore = qScopeGuard([project] { SetCurrentProject(project); });
        // Emptied only once the project is gone, so a change of index caused by clearing also runs
        // without a project. The count of 0 further down then shows that the device switch did not
        // fill the box.
        w.window->ui->cbCutOrigin->clear();
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        QVERIFY(w.Driver());
        QCOMPARE(w.window->ui->cbCutOrigin->count(), 0);
        // The same fallback as for an empty box: no entry to read means absolute coordinates.
        QCOMPARE(w.window->jobRoad().GetStartFromMode(), 2);
    }

    // The limits are one speed and one height in different units: 15000 mm/s is 900000 mm/min,
    // about 590.55 in/s or 35433.07 in/min, and 50 mm is about 1.97 in.
    void unitLabels_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("intervalUnits");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("heights");
        QTest::addColumn<double>("speedMaximum");
        QTest::addColumn<double>("supportMaximum");
        const int mm = QNumEntry::Millimetres;
        const int in = QNumEntry::Inches;
        QTest::newRow("mm, mm/s") << 0 << "Interval (mm)" << mm << "Speed (mm/s)"
                                  << "mm" << 15000.0 << 50.0;
        QTest::newRow("mm, mm/min") << 1 << "Interval (mm)" << mm << "Speed (mm/m)"
                                    << "mm" << 900000.0 << 50.0;
        QTest::newRow("in, in/s") << 2 << "Interval (in)" << in << "Speed (in/s)"
                                  << "in" << 15000.0 / 25.4 << 50.0 / 25.4;
        QTest::newRow("in, in/min") << 3 << "Interval (in)" << in << "Speed (in/m)"
                                    << "in" << 15000.0 * 60.0 / 25.4 << 50.0 / 25.4;
        // Systems 4 and 5 are mixed: heights are in inches, while interval and speed stay in
        // millimetres. One "metric or inch" switch for the whole panel would therefore get these
        // rows wrong.
        QTest::newRow("in, mm/s") << 4 << "Interval (mm)" << mm << "Speed (mm/s)"
                                  << "in" << 15000.0 << 50.0 / 25.4;
        QTest::newRow("in, mm/min") << 5 << "Interval (mm)" << mm << "Speed (mm/m)"
                                    << "in" << 900000.0 << 50.0 / 25.4;
    }

    void unitLabels()
    {
        QFETCH(int, system);
        QFETCH(QString, interval);
        QFETCH(int, intervalUnits);
        QFETCH(QString, speed);
        QFETCH(QString, heights);
        QFETCH(double, speedMaximum);
        QFETCH(double, supportMaximum);
        RoadWindow w;
        // Pins the design units to millimetres, so that a row with inches can show that the
        // device's units do not leak into them.
        GetAppPrefs()->SetDefaultUnits(0);
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_None);
        // Stored before the device is chosen, because the switch is what reads the setting and
        // applies it to the labels and ranges.
        device->SetSettingInt(QLatin1StringView("Units"), system);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        Ui_MainWindow& f = *w.window->ui;
        QCOMPARE(GetAppGlobals().units.system, system);
        // Design units follow "units", not the device.
        QCOMPARE(GetAppGlobals().designUnits.system, 0);
        QCOMPARE(f.lblInterval->text(), interval);
        QCOMPARE(f.sbInterval->units(), intervalUnits);
        QCOMPARE(f.lblSpeed->text(), speed);
        QCOMPARE(f.lblSupportHeight->text(), QStringLiteral("Support (%1)").arg(heights));
        QCOMPARE(f.lblMaterialHeight->text(), QStringLiteral("Material (%1)").arg(heights));
        QCOMPARE(f.sbSpeed->decimals(), 2);
        // A spin box rounds its maximum to its decimals, here two, so 590.5512 is held as 590.55
        // and an exact comparison would fail.
        QVERIFY(qAbs(f.sbSpeed->maximum() - speedMaximum) < 0.01);
        QCOMPARE(f.sbSpeed->singleStep(), 5.0);
        // Tighter than for the speed: two decimals would turn 1.9685 into 1.97 and miss by 0.0015,
        // so the height boxes must keep more decimals.
        QVERIFY(qAbs(f.sbSupportHeight->maximum() - supportMaximum) < 0.0001);
        // The material range is six times the support range, 300 mm or about 11.81 in.
        QVERIFY(qAbs(f.sbMaterialHeight->maximum() - supportMaximum * 6.0) < 0.0001);
        QCOMPARE(w.window->unitsButton->text(), QStringLiteral("mm"));
        QCOMPARE(w.window->positionBox->xEntry()->units(), int(QNumEntry::Millimetres));

        // Applying the same units again changes no height box.
        QSignalSpy support(f.sbSupportHeight, &QDoubleSpinBox::valueChanged);
        QSignalSpy material(f.sbMaterialHeight, &QDoubleSpinBox::valueChanged);
        w.window->UpdateUnitLabels();
        QCOMPARE(support.count(), 0);
        QCOMPARE(material.count(), 0);
    }

    // The reverse of the rows above: the device works in millimetres and the design in inches. The
    // units button, position and size follow the design, the support label follows the device.
    void designUnitsInInches()
    {
        RoadWindow w;
        GetAppPrefs()->SetDefaultUnits(2);
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_None);
        device->SetSettingInt(QLatin1StringView("Units"), 0);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        QCOMPARE(GetAppGlobals().units.system, 0);
        QCOMPARE(GetAppGlobals().designUnits.system, 2);
        QCOMPARE(w.window->unitsButton->text(), QStringLiteral("in"));
        QCOMPARE(w.window->positionBox->xEntry()->units(), int(QNumEntry::Inches));
        QCOMPARE(w.window->sizeBox->xEntry()->units(), int(QNumEntry::Inches));
        QCOMPARE(w.window->ui->lblSupportHeight->text(), QStringLiteral("Support (mm)"));
        // The preferences are reached through a global and not through this window, so the inches
        // are taken back at the end.
        GetAppPrefs()->SetDefaultUnits(0);
    }

    // The job-origin anchor is the project's, and the device's through the
    // preferences; the project counts as changed only with the option.
    void jobOriginAnchor_data()
    {
        QTest::addColumn<bool>("saveToProject");
        QTest::newRow("kept in the preferences") << false;
        QTest::newRow("saved with the project") << true;
    }

    void jobOriginAnchor()
    {
        QFETCH(bool, saveToProject);
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_None);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        // The option and the cleared flag come after the device switch, so that whatever the
        // switch does to the project cannot be taken for the effect of the anchor.
        GetAppPrefs()->SaveJobOriginPrefsToProject = saveToProject;
        Project* project = GetCurrentProject();
        project->modified = false;
        // Emitting the signal stands for the user's click. Right and bottom are both 2 in the
        // stored numbers.
        emit w.window->ui->owJobOrigin->originChanged(ALIGN_H_Right, ALIGN_V_Bottom);
        QCOMPARE(project->uiPrefs.AlignH, 2);
        QCOMPARE(project->uiPrefs.AlignV, 2);
        QCOMPARE(GetAppPrefs()->GetAlignH(), 2);
        // Starts at -1, which is no anchor number, so a 2 can only have come from the device.
        int stored = -1;
        QVERIFY(device->GetSettingInt(QLatin1StringView("AlignH"), stored));
        QCOMPARE(stored, 2);
        QCOMPARE(project->modified, saveToProject);
        // The window's own filling of its controls changes nothing.
        w.window->updatingControls = true;
        emit w.window->ui->owJobOrigin->originChanged(ALIGN_H_Left, ALIGN_V_Top);
        w.window->updatingControls = false;
        QCOMPARE(project->uiPrefs.AlignH, 2);
    }

    // The window's values go into the preferences and their file.
    void saveWindowPrefs()
    {
        RoadWindow w;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_None);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        w.window->ui->sbSupportHeight->setValue(12.5);
        w.window->ui->actionLock_Aspect->setChecked(false);
        w.window->anchorWidget->SetOrigin(ALIGN_H_Right, ALIGN_V_Bottom);
        const QString path = w.sandbox.Path(QStringLiteral("prefs.ini"));
        // Removes any earlier file, so the one loaded below must have been written by
        // SaveWindowPrefs.
        QFile::remove(path);
        w.window->SaveWindowPrefs();
        AppPrefs* prefs = GetAppPrefs();
        QCOMPARE(prefs->GetSupportHeight(), 12.5f);
        float stored = 0.0f;
        // The support height is kept twice, in the preferences and in the current device's
        // settings. 12.5 has an exact float value, so plain comparison works.
        QVERIFY(device->GetSettingFloat(QLatin1StringView("SupportHeight"), stored));
        QCOMPARE(stored, 12.5f);
        QVERIFY(!prefs->LockAspect);
        QCOMPARE(prefs->AnchorH, 2);
        QCOMPARE(prefs->AnchorV, 2);
        // A fresh object starts from its own defaults, so what it holds after loading comes from
        // the file and not from the live preferences.
        AppPrefs read;
        QCOMPARE(read.LoadFromFile(path), 0);
        QVERIFY(!read.LockAspect);
        QCOMPARE(read.AnchorH, 2);
    }

    // "h" counts 0 to 2 from left to right and "v" 0 to 2 from top to bottom. The centre is the
    // mean of the edges: (10 + 40) / 2 = 25 and (20 + 60) / 2 = 40.
    void editAnchor_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("v");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        // The selection spans (10, 20) to (40, 60); y points up, so the top
        // is 60.
        QTest::newRow("top right") << 2 << 0 << false << 40.0f << 60.0f;
        QTest::newRow("centre") << 1 << 1 << false << 25.0f << 40.0f;
        QTest::newRow("bottom left") << 0 << 2 << false << 10.0f << 20.0f;
        // On a mirrored device the right side of the view lies at the low X, so the same anchor
        // gives 10 and not 40. Y is not affected.
        QTest::newRow("top right, mirrored X") << 2 << 0 << true << 10.0f << 60.0f;
    }

    void editAnchor()
    {
        QFETCH(int, h);
        QFETCH(int, v);
        QFETCH(bool, mirrorX);
        QFETCH(float, x);
        QFETCH(float, y);
        RoadWindow w;
        GetAppPrefs()->SetDefaultUnits(0);
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_None);
        device->mirrorX = mirrorX;
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        QXYControl* position = w.window->positionBox;
        // -1 lies outside the later selection, so an unwanted update would show.
        position->setValues(-1.0f, -1.0f, QNumEntry::Millimetres);
        // Nothing selected: nothing changes.
        emit w.window->anchorWidget->originChanged(ALIGN_H(h), ALIGN_V(v));
        QCOMPARE(position->xEntry()->value(), -1.0f);
        QCOMPARE(position->yEntry()->value(), -1.0f);

        auto* rect = new RectShape();
        // Half sizes around the centre (25, 40) give the span the rows expect: 25 ± 15 is 10 to
        // 40, and 40 ± 20 is 20 to 60.
        rect->HalfWidth = 15.0f;
        rect->HalfHeight = 20.0f;
        rect->SetTransform(XForm::FromTranslation(Point2(25.0f, 40.0f)));
        GetCurrentProject()->AppendShape(rect, false);
        w.window->SetSelection({rect});
        // The same signal as before; only the selection differs, so the new values come from it.
        emit w.window->anchorWidget->originChanged(ALIGN_H(h), ALIGN_V(v));
        QCOMPARE(position->xEntry()->value(), x);
        QCOMPARE(position->yEntry()->value(), y);
        // Emptied so that the window no longer refers to the rectangle when it is torn down.
        w.window->SetSelection({});
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestStartFromBox)
#include "tst_startfrombox.moc"
