// The controller settings editor and the axis calibration: reading a fake
// controller's table into the tree, edits, writes with backups and
// reconnection, the vendor warning, "kwset" files (checked with python3's
// json module), and the calibration arithmetic; end to end with the real
// GRBL driver on a pty pair.

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "dialogs/devicesetup/CalibrateAxis.h"
#include "dialogs/devicesetup/CalibrateSingleAxisDialog.h"
#include "dialogs/devicesetup/MachineSettings.h"
#include "dialogs/devicesetup/SettingsTreeBrowser.h"

#include "support/ControllerRig.h"
#include "support/ControllerToolFakes.h"
#include "support/WidgetFakes.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <cmath>
#include <limits>

namespace
{
// Setting ids are plain integers and this one is far above the others, so it comes last wherever
// the sorted keys() of a value map are compared, and it reads "0x20000" in a kwset file.
constexpr qint32 kField = 0x20000; // a field of setting 2

// The table the issue describes: a section with every value kind, then the
// vendor section with a subsection.
MachineSettingList FakeTable()
{
    // The order of the rows carries the structure: a group row takes the rows after it until
    // another group starts. "General" therefore gets four children, and -3 nests under -2. Saved
    // files follow this order as well, so moving a row breaks the expected text in
    // saveAfterReadIsSortedJson.
    MachineSettingList rows;
    rows.append(MachineSetting(0, QStringLiteral("General"), MachineSetting_Group));
    // Integer here and Real in the next row on purpose: 100 must come up in a QSpinBox limited to
    // 1..1000 and refuse a loaded 1.5, while 101 accepts 99.25.
    rows.append(MachineSetting(100, QStringLiteral("X Steps per mm ($100)"), MachineSetting_Integer, 1, 1000, 0));
    rows.append(MachineSetting(101, QStringLiteral("Y Steps per mm ($101)"), MachineSetting_Real, 0, 5000, 3));
    rows.append(MachineSetting(3, QStringLiteral("Direction"),
                               MachineSettingOptions().Add(0, QStringLiteral("Normal")).Add(7, QStringLiteral("Inverted"))));
    rows.append(MachineSetting(5, QStringLiteral("Version"), MachineSetting_Text));
    rows.append(MachineSetting(-2, QStringLiteral("Vendor Settings"), MachineSetting_Group));
    rows.append(MachineSetting(-3, QStringLiteral("Motion"), MachineSetting_Group));
    rows.append(MachineSetting(2, QStringLiteral("Step pins ($2)"), MachineSetting_Integer, 0, 255, 0));
    rows.append(MachineSetting(kField, QStringLiteral("X Step pin invert ($2)"), MachineSetting_Bool));
    return rows;
}

MachineSettingValues FakeValues()
{
    // These agree with the table: 7 is the value of the option "Inverted", not a list index, and 5
    // is text. Several tests use 80 for setting 100 as the value before any edit.
    return {{100, 80}, {101, 80.5}, {3, 7}, {5, QStringLiteral("1.1h")}, {2, 2}, {kField, false}};
}

// Standard error is appended to the trimmed output, so a failed assert in a script shows its
// traceback in the QCOMPARE that follows. When python3 cannot start or needs more than 30 seconds,
// the returned sentence matches no expected text and the test fails there.
QString Python(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(30000))
        return QStringLiteral("python3 did not finish");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError());
}

// Looks a widget up by type and object name, at any depth below the parent, which keeps ownership.
// Callers use the result without a null check, so both the name and the type given here have to
// match the dialog's form.
template <typename T> T* Child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1StringView(name));
}

// The calibration dialog open on top, once it appears.
CalibrateAxis* OpenCalibration()
{
    // topLevelWidgets() also lists hidden windows, hence the visibility check: a dialog that
    // exists but is not yet shown, or was already closed, must not be picked up and driven.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CalibrateAxis*>(w); c && c->isVisible())
            return c;
    return nullptr;
}
} // namespace

// Runs the settings editor and the calibration dialogs against a fake driver and a recording link,
// both of which are members shared by the tests. init() refills the driver's table, values and
// results and installs fresh preferences, device and link as the application's current ones;
// cleanup() takes them down again. Tests set up the driver first, build a dialog, work its child
// widgets by object name, then read back what the driver, the link and the backup folder received.
// The last test swaps the fakes for the GRBL driver and a simulated controller.
class TestControllerSettingsEditor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    // Owned by the fixture: created in init() and deleted in cleanup(), so preferences a test
    // changes do not reach the next one through this object.
    AppPrefs* m_prefs = nullptr;
    DeviceRecord m_device;
    // init() leaves its name and its calibration flag alone, so a test that changes one of these
    // has to put it back before it ends.
    ToolController m_driver;
    RecordingLink m_link;

    // Depends on the guid of m_device, so it gives the right folder only after init() has set that
    // guid.
    QString BackupDir() const { return MachineBackupFolderFor(m_device.guid); }
    // Backup names are time stamps such as 20260101_000001, so sorting by name puts the oldest
    // first.
    QStringList Backups() const { return QDir(BackupDir()).entryList({QStringLiteral("*.kwset")}, QDir::Files, QDir::Name); }

    // An editor after its first read.
    std::unique_ptr<MachineSettings> ReadEditor()
    {
        // The loop ends as soon as the driver has logged a "read", or after 100 passes if none
        // comes. It looks at the whole log since init(), so a second editor made this way within
        // one test would come back without waiting for its own read.
        auto editor = std::make_unique<MachineSettings>(nullptr, &m_driver);
        // The first read is queued for the event loop.
        for (int i = 0; i < 100 && !m_driver.calls.contains(QStringLiteral("read")); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return editor;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        // Has to happen before any test makes preferences or backups, so that they work with the
        // temporary folder. The kwset files of the tests go into the same folder.
        SetSettingsFolder(m_settings.path());
    }

    // Qt Test calls this before every test function and also before each data row, so rows do not
    // see one another's edits or writes.
    void init()
    {
        m_prefs = new AppPrefs;
        SetAppPrefs(m_prefs);
        m_device = DeviceRecord();
        m_device.guid = QStringLiteral("{0123-abcd}");
        SetCurrentDevice(&m_device);
        SetCurrentConnection(&m_link);
        m_link.log.clear();
        m_driver.table = FakeTable();
        m_driver.values = FakeValues();
        m_driver.readResult = m_driver.writeResult = true;
        m_driver.writes.clear();
        m_driver.calls.clear();
        m_driver.axes = {{QStringLiteral("X"), 100}, {QStringLiteral("Y"), 101}};
        m_driver.inverseScale = false;
        // The answer to the vendor warning outlives the editor that asked. Without this reset, a
        // yes given in one test would keep the question from appearing in a later one.
        MachineSettings::ResetVendorWarning();
        // Comes after the guid is set, because the folder is derived from it. Tests that count
        // backups rely on starting from none.
        QDir(BackupDir()).removeRecursively();
        SetBackupClock({});
    }

    void cleanup()
    {
        // The application's pointers are cleared before m_prefs is deleted, so that nothing can
        // reach the freed object through them.
        SetCurrentConnection(nullptr);
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
        delete m_prefs;
        m_prefs = nullptr;
        // backupsKeepFifty installs a clock that refers to a local variable of that test. It has
        // to be gone before anything asks for the time again.
        SetBackupClock({});
    }

    // --- calibration ---

    void calibrationValue_data()
    {
        QTest::addColumn<bool>("inverse");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("line");
        // Steps per mm grow with the ratio; a step length shrinks.
        QTest::newRow("GRBL steps per mm") << false << 80.0 << 80.0 * 200.0 / 198.0 << "X: 80 -> 80.8081";
        // With an inverse scale the measured distance goes on top: 6 x 198 / 200 = 5.94. The row
        // above uses 80 x 200 / 198 = 80.8081.
        QTest::newRow("DSP step length") << true << 6.0 << 5.94 << "X: 6 -> 5.94";
    }

    void calibrationValue()
    {
        QFETCH(bool, inverse);
        QFETCH(double, current);
        QFETCH(double, expected);
        QFETCH(QString, line);
        m_driver.inverseScale = inverse;
        // The arguments are the current values by setting id, the id behind each axis name, and
        // the word shown for an axis's value. "Step" is what turns the header into "Current Step"
        // below.
        CalibrateAxis dialog({{100, current}}, {{QStringLiteral("X"), 100}}, {{QStringLiteral("X"), QStringLiteral("Step")}},
                             &m_driver);
        // Defaults for millimetre units: 200 for X.
        QCOMPARE(Child<QDoubleSpinBox>(&dialog, "dsReqDist")->value(), 200.0);
        QCOMPARE(Child<QDoubleSpinBox>(&dialog, "dsActDist")->value(), 200.0);
        auto* list = Child<QListWidget>(&dialog, "listChanges");
        // Equal distances give a ratio of 1 and thus no change. The list then holds one row of
        // explanation instead of being empty, so a count of 1 alone does not prove that a change
        // exists.
        QCOMPARE(list->item(0)->text(), QStringLiteral("No Current Calibration Changes"));
        QVERIFY(!Child<QPushButton>(&dialog, "pbWrite")->isEnabled());
        QCOMPARE(Child<QLabel>(&dialog, "lblCurStepsHeader")->text(), QStringLiteral("Current Step"));

        Child<QDoubleSpinBox>(&dialog, "dsActDist")->setValue(198.0);
        QVERIFY(std::abs(dialog.NewValue(QStringLiteral("X")) - expected) < 1e-9);
        // The correction takes the place of the explanatory row and is not added below it.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), line);
        QVERIFY(Child<QPushButton>(&dialog, "pbWrite")->isEnabled());
        Child<QPushButton>(&dialog, "pbWrite")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_driver.writes.size(), 1);
        // The write carries the calibrated setting alone, under its id and not under the axis
        // name.
        QCOMPARE(m_driver.writes.first().keys(), QList<qint32>{100});
        QVERIFY(std::abs(m_driver.writes.first().value(100).toDouble() - expected) < 1e-9);
    }

    void calibrationQueuesAxes()
    {
        // Both axes start at usable values and no words for them are passed. Corrections have to
        // collect per axis while the user switches, and go out in a single write.
        CalibrateAxis dialog({{100, 80.0}, {101, 100.0}}, m_driver.axes, {}, &m_driver);
        QCOMPARE(dialog.CurrentAxis(), QStringLiteral("X"));
        Child<QDoubleSpinBox>(&dialog, "dsActDist")->setValue(198.0);
        auto* axis = Child<QComboBox>(&dialog, "cbAxis");
        axis->setCurrentIndex(axis->findText(QStringLiteral("Y")));
        QCOMPARE(dialog.CurrentAxis(), QStringLiteral("Y"));
        Child<QDoubleSpinBox>(&dialog, "dsReqDist")->setValue(202.0);
        // Gives 100 x 202 / 200 = 101, an exact figure, so the list shows "Y: 100 -> 101" without
        // rounding.
        Child<QDoubleSpinBox>(&dialog, "dsActDist")->setValue(200.0);
        // Back on X: its correction and measured distance are kept.
        axis->setCurrentIndex(axis->findText(QStringLiteral("X")));
        QCOMPARE(Child<QDoubleSpinBox>(&dialog, "dsActDist")->value(), 198.0);
        // The label shows a rounded figure; the value behind it is 80.808080..., which is why the
        // written numbers are compared with a tolerance.
        QCOMPARE(Child<QLabel>(&dialog, "lblNewSteps")->text(), QStringLiteral("80.8081"));
        auto* list = Child<QListWidget>(&dialog, "listChanges");
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("X: ")));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Y: 100 -> 101"));
        Child<QPushButton>(&dialog, "pbWrite")->click();
        QCOMPARE(m_driver.writes.size(), 1);
        QCOMPARE(m_driver.writes.first().keys(), (QList<qint32>{100, 101}));
        QVERIFY(std::abs(m_driver.writes.first().value(101).toDouble() - 101.0) < 1e-9);
    }

    void calibrationRemembersAxis()
    {
        {
            CalibrateAxis dialog({{100, 80.0}, {101, 100.0}}, m_driver.axes, {}, &m_driver);
            auto* axis = Child<QComboBox>(&dialog, "cbAxis");
            axis->setCurrentIndex(axis->findText(QStringLiteral("Y")));
            Child<QDoubleSpinBox>(&dialog, "dsReqDist")->setValue(150.0);
            // Cancel writes nothing to the controller, yet it stores the chosen axis and its
            // requested distance. The second dialog below must open on Y with 150.
            Child<QPushButton>(&dialog, "pbCancel")->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        QCOMPARE(m_prefs->LastCalibrationAxis, QStringLiteral("Y"));
        {
            CalibrateAxis dialog({{100, 80.0}, {101, 100.0}}, m_driver.axes, {}, &m_driver);
            QCOMPARE(dialog.CurrentAxis(), QStringLiteral("Y"));
            QCOMPARE(Child<QDoubleSpinBox>(&dialog, "dsReqDist")->value(), 150.0);
            auto* axis = Child<QComboBox>(&dialog, "cbAxis");
            axis->setCurrentIndex(axis->findText(QStringLiteral("X")));
            // The close box is no answer: the axis is not remembered.
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // QDialog by default turns close() on a visible window into reject(), the same result
            // as Cancel. Remembering the axis must therefore hang on the button and not on the
            // rejected result, or X would be stored here. The dialog is shown first because a
            // hidden one would not take that path.
            dialog.close();
        }
        QCOMPARE(m_prefs->LastCalibrationAxis, QStringLiteral("Y"));
        QVERIFY(m_driver.writes.isEmpty());
    }

    void calibrationDefaults_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<double>("other");
        QTest::addColumn<double>("z");
        QTest::newRow("mm") << 0 << 200.0 << 25.0;
        QTest::newRow("mm per minute") << 1 << 200.0 << 25.0;
        // Z starts from a shorter distance than the other axes, 1 against 8 in inches and 25
        // against 200 in millimetres.
        QTest::newRow("inches") << 3 << 8.0 << 1.0;
    }

    void calibrationDefaults()
    {
        QFETCH(int, units);
        QFETCH(double, other);
        QFETCH(double, z);
        // Set before the dialog is built, since the first check reads the distance that
        // construction put in place.
        m_prefs->units = units;
        CalibrateAxis dialog({{100, 80.0}, {102, 400.0}}, {{QStringLiteral("X"), 100}, {QStringLiteral("Z"), 102}},
                             {}, &m_driver);
        QCOMPARE(Child<QDoubleSpinBox>(&dialog, "dsReqDist")->value(), other);
        auto* axis = Child<QComboBox>(&dialog, "cbAxis");
        axis->setCurrentIndex(axis->findText(QStringLiteral("Z")));
        QCOMPARE(Child<QDoubleSpinBox>(&dialog, "dsReqDist")->value(), z);
    }

    // A value that did not convert, or none to start from, is never written.
    void calibrationSkipsUnusableValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("zero") << QVariant(0.0);
        QTest::newRow("text") << QVariant(QStringLiteral("n/a"));
    }

    void calibrationSkipsUnusableValues()
    {
        QFETCH(QVariant, value);
        CalibrateAxis dialog({{100, value}, {101, 100.0}}, m_driver.axes, {}, &m_driver);
        // With 200 requested, a usable value would be scaled by 200 / 150, so the missing change
        // is due to the starting value and not to the distances. Y has a good value but was not
        // touched and must not appear either.
        Child<QDoubleSpinBox>(&dialog, "dsActDist")->setValue(150.0);
        QVERIFY(!dialog.HasChange(QStringLiteral("X")));
        QCOMPARE(Child<QListWidget>(&dialog, "listChanges")->item(0)->text(),
                 QStringLiteral("No Current Calibration Changes"));
        QVERIFY(!Child<QPushButton>(&dialog, "pbWrite")->isEnabled());
        QVERIFY(dialog.Changes().isEmpty());
    }

    void singleAxisDialog_data()
    {
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("adjusted");
        // 100 / 98 x 1.5 is 1.5306..., shown as 1.53. The box rounds to two decimals while
        // AdjustedValue() keeps the full precision, which the last check compares.
        QTest::newRow("100 / 98 x 1.5") << 98.0 << 1.53;
        // A measured size of zero must give zero and not a division by zero.
        QTest::newRow("nothing measured") << 0.0 << 0.0;
    }

    void singleAxisDialog()
    {
        QFETCH(double, measured);
        QFETCH(double, adjusted);
        CalibrateSingleAxisDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Calibrate Axis"));
        QVERIFY(Child<QLabel>(&dialog, "lblTitle")->text().isEmpty());
        QCOMPARE(dialog.RequestedSize(), 100.0);
        QCOMPARE(dialog.MeasuredSize(), 100.0);
        dialog.SetTitle(QStringLiteral("Galvo 1 X"));
        QCOMPARE(Child<QLabel>(&dialog, "lblTitle")->text(), QStringLiteral("Galvo 1 X"));
        dialog.SetCurrentValue(1.5);
        Child<QDoubleSpinBox>(&dialog, "sbMeasured")->setValue(measured);
        // The box prints with the decimal sign of the locale, so the expected text is built
        // through QLocale and not written out with a point.
        QCOMPARE(Child<QDoubleSpinBox>(&dialog, "sbAdjusted")->text(), QLocale().toString(adjusted, 'f', 2));
        if (measured != 0.0)
            QVERIFY(std::abs(dialog.AdjustedValue() - 100.0 / 98.0 * 1.5) < 1e-12);
        else
            QCOMPARE(dialog.AdjustedValue(), 0.0);
    }

    // --- the editor ---

    void readBuildsTree()
    {
        auto editor = ReadEditor();
        QCOMPARE(Child<QLabel>(editor.get(), "lblStatus")->text(), QStringLiteral("Controller settings read successfully"));
        QVERIFY(Child<QPushButton>(editor.get(), "pbSave")->isEnabled());
        QTreeWidgetItem* general = editor->Tree()->topLevelItem(0);
        QCOMPARE(general->text(0), QStringLiteral("General"));
        // The children are 100, 101, 3 and 5; the group row -2 ends the section.
        QCOMPARE(general->childCount(), 4);
        // The kind of a row decides its editor widget. The casts in this test are therefore checks
        // of their own: Integer gives a QSpinBox, options a combo box and Text a read-only line.
        auto* steps = qobject_cast<QSpinBox*>(editor->Tree()->EditorOf(editor->PropertyOf(100)));
        QVERIFY(steps);
        QCOMPARE(steps->value(), 80);
        QCOMPARE(steps->minimum(), 1);
        QCOMPARE(steps->maximum(), 1000);
        auto* choice = qobject_cast<QComboBox*>(editor->Tree()->EditorOf(editor->PropertyOf(3)));
        QCOMPARE(choice->currentText(), QStringLiteral("Inverted"));
        QVERIFY(qobject_cast<QLineEdit*>(editor->Tree()->EditorOf(editor->PropertyOf(5)))->isReadOnly());
        // The vendor section is closed and holds its subsection.
        QTreeWidgetItem* vendor = editor->PropertyOf(-2);
        QVERIFY(vendor && !vendor->isExpanded());
        QCOMPARE(vendor->child(0)->text(0), QStringLiteral("Motion"));
        // PropertyOf() finds group rows by their negative ids as well as settings, which lets the
        // nesting be compared item by item.
        QCOMPARE(editor->PropertyOf(kField)->parent(), vendor->child(0));
        // Filling the widgets with the values read must not count as editing them, or closing an
        // untouched editor would ask about changes.
        QVERIFY(editor->Changed().isEmpty());
    }

    void readFailures_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("emptyTable");
        QTest::addColumn<QString>("status");
        QTest::newRow("silent") << false << false << "Communication with controller failed";
        QTest::newRow("no table") << true << true << "No controller settings returned";
    }

    void readFailures()
    {
        QFETCH(bool, answers);
        QFETCH(bool, emptyTable);
        QFETCH(QString, status);
        // The driver has to be set up before ReadEditor(), because the read runs inside it.
        m_driver.readResult = answers;
        if (emptyTable)
            m_driver.table.clear();
        auto editor = ReadEditor();
        // Polled because ReadEditor() waits for the driver to be called, not for the status text
        // to appear.
        QTRY_COMPARE(Child<QLabel>(editor.get(), "lblStatus")->text(), status);
        // Without a table there is nothing to save and nothing to match a loaded file against, so
        // saving and both ways of loading stay disabled.
        QVERIFY(!Child<QPushButton>(editor.get(), "pbSave")->isEnabled());
        QVERIFY(!Child<QPushButton>(editor.get(), "pbLoad")->isEnabled());
        QVERIFY(!Child<QPushButton>(editor.get(), "pbLoadBackup")->isEnabled());
    }

    void editFieldWritesWord()
    {
        RecordingBoxes boxes;
        auto editor = ReadEditor();
        auto* field = qobject_cast<QCheckBox*>(editor->Tree()->EditorOf(editor->PropertyOf(kField)));
        field->setChecked(true);
        QCOMPARE(Child<QLabel>(editor.get(), "lblStatus")->text(), QStringLiteral("Controller settings changed"));
        auto* choice = qobject_cast<QComboBox*>(editor->Tree()->EditorOf(editor->PropertyOf(3)));
        choice->setCurrentIndex(0);
        // The stored value is the option's own number and not its position: index 0 gives 0 here,
        // but index 1 would give 7.
        QCOMPARE(editor->Values().value(3).toInt(), 0);
        Child<QPushButton>(editor.get(), "pbWrite")->click();
        QCOMPARE(m_driver.writes.size(), 1);
        // Setting 2 goes along with its field although nobody edited it, and it keeps the value
        // read, 2. The editor does not fold the field into the word itself; the driver gets both.
        const MachineSettingValues expected{{kField, true}, {2, 2}, {3, 0}};
        QCOMPARE(m_driver.writes.first(), expected);
        // After a successful write the link is closed first and then opened again. Neither may
        // happen when the write fails, as writeFailureKeepsEdits checks.
        QCOMPARE(m_link.log, (QStringList{"DrainAndClose", "Open"}));
        QVERIFY(!editor->AnyChanged());
        // The snapshot takes over the written values, so later edits are judged against what the
        // controller now holds.
        QCOMPARE(editor->snapshot.value(kField), QVariant(true));
    }

    void writeWithoutEdits()
    {
        auto editor = ReadEditor();
        // Reading alone makes no backup; the write below does.
        QVERIFY(Backups().isEmpty());
        Child<QPushButton>(editor.get(), "pbWrite")->click();
        QCOMPARE(Backups().size(), 1);
        // A write without edits still reaches the driver, with an empty map, and still backs up
        // and reconnects.
        QCOMPARE(m_driver.writes, QList<MachineSettingValues>{MachineSettingValues()});
        QCOMPARE(Child<QLabel>(editor.get(), "lblStatus")->text(),
                 QStringLiteral("Controller settings written successfully, reconnecting"));
        QCOMPARE(m_link.log, (QStringList{"DrainAndClose", "Open"}));
    }

    void writeFailureKeepsEdits()
    {
        auto editor = ReadEditor();
        qobject_cast<QSpinBox*>(editor->Tree()->EditorOf(editor->PropertyOf(100)))->setValue(90);
        // Switched after the read, so that the editor starts out with good values and the write
        // alone fails.
        m_driver.writeResult = false;
        Child<QPushButton>(editor.get(), "pbWrite")->click();
        QCOMPARE(Child<QLabel>(editor.get(), "lblStatus")->text(), QStringLiteral("Controller settings failed to write"));
        // The edit stays marked and the snapshot stays at 80, so the user can press Write again
        // without entering 90 a second time.
        QVERIFY(editor->Changed().value(100));
        QCOMPARE(editor->snapshot.value(100).toInt(), 80);
        QVERIFY(m_link.log.isEmpty());
        // The backup holds the values as read.
        QCOMPARE(Backups().size(), 1);
    }

    void vendorWarning()
    {
        RecordingBoxes boxes;
        auto editor = ReadEditor();
        QTreeWidgetItem* vendor = editor->PropertyOf(-2);
        // The answer the recorder gives to the next yes/no question. It must be in place before
        // the section is expanded, because the question is asked during that call.
        boxes.yesNo = {false};
        vendor->setExpanded(true);
        QCOMPARE(boxes.Titles(), QStringList{"Safety warning"});
        QVERIFY(boxes.boxes.first().text.startsWith(QStringLiteral("Editing vendor settings is potentially dangerous")));
        QCOMPARE(boxes.boxes.first().defaultIndex, 0); // No is the default
        // After a No the section is closed again, so the next attempt to open it asks once more.
        QVERIFY(!vendor->isExpanded());
        boxes.yesNo = {true};
        vendor->setExpanded(true);
        QCOMPARE(boxes.boxes.size(), 2);
        QVERIFY(vendor->isExpanded());
        // For the rest of the run: open on the next read, and never asked.
        Child<QPushButton>(editor.get(), "pbRead")->click();
        // The item is looked up again after the read instead of going through the earlier pointer,
        // which would hold good only if the read kept the tree's items.
        QVERIFY(editor->PropertyOf(-2)->isExpanded());
        editor->PropertyOf(-2)->setExpanded(false);
        editor->PropertyOf(-2)->setExpanded(true);
        // Still the two questions from before: closing and opening the section by hand after a yes
        // adds none.
        QCOMPARE(boxes.boxes.size(), 2);
    }

    void closingAsks_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("writes");
        QTest::newRow("OK, yes") << true << true << 1 << 1;
        QTest::newRow("OK, no") << true << false << 1 << 0;
        // Cancel drops the edit without a question, so the prepared yes goes unused and nothing is
        // written.
        QTest::newRow("Cancel") << false << true << 0 << 0;
    }

    void closingAsks()
    {
        QFETCH(bool, ok);
        QFETCH(bool, yes);
        QFETCH(int, boxes);
        QFETCH(int, writes);
        RecordingBoxes recorder;
        recorder.yesNo = {yes};
        auto editor = ReadEditor();
        qobject_cast<QSpinBox*>(editor->Tree()->EditorOf(editor->PropertyOf(100)))->setValue(81);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        if (ok)
            editor->accept();
        else
            editor->reject();
        QCOMPARE(recorder.boxes.size(), boxes);
        if (boxes)
            QCOMPARE(recorder.boxes.first().title, QStringLiteral("Settings have changed"));
        QCOMPARE(m_driver.writes.size(), writes);
        // The window size is stored on all three ways out, Cancel included.
        QVERIFY(m_prefs->MachineSettingsSizeX > 0);
    }

    // --- kwset files ---

    void saveAfterReadIsSortedJson()
    {
        auto editor = ReadEditor();
        const QString path = m_settings.filePath(QStringLiteral("saved.kwset"));
        QVERIFY(editor->SaveToFile(path, true, false));
        // The folder is remembered, not the file itself.
        QCOMPARE(m_prefs->LastMachineSettingsPath, QFileInfo(path).absolutePath());
        // Python parses the file, writes it out again with sorted keys and an indent of 4, and
        // compares the text as a whole, so key order, spacing and the final line break are all
        // fixed. Names and values are printed afterwards for the comparison below.
        const QString script = QStringLiteral(
            "import json,sys\n"
            "t=open(sys.argv[1]).read()\n"
            "d=json.loads(t)\n"
            "assert t==json.dumps(d,indent=4,sort_keys=True,ensure_ascii=False)+'\\n', 'not sorted and indented'\n"
            "print(d['Name'])\n"
            "for s in d['Settings']: print(s['ID'], json.dumps(s['Value']))\n");
        // Ids are saved in hexadecimal, 100 as 0x64, and entries keep the order of the table, so
        // 0x3 follows 0x65. An option is saved by its name, "Inverted", and not as 7. Groups and
        // the text setting 5 get no entry.
        QCOMPARE(Python(script, {path}),
                 QStringLiteral("GRBL\n0x64 80\n0x65 80.5\n0x3 \"Inverted\"\n0x2 2\n0x20000 false"));

        // An enum value no entry has is saved as null.
        m_driver.values.insert(3, 5);
        Child<QPushButton>(editor.get(), "pbRead")->click();
        // Saved to the same path, so this also shows that an existing file is replaced. Python
        // prints a JSON null as None.
        QVERIFY(editor->SaveToFile(path, false, false));
        QCOMPARE(Python(QStringLiteral("import json,sys\nd=json.load(open(sys.argv[1]))\n"
                                       "print([s['Value'] for s in d['Settings'] if s['ID']=='0x3'])"),
                        {path}),
                 QStringLiteral("[None]"));
    }

    void loadBackChangesNothing()
    {
        auto editor = ReadEditor();
        const QString path = m_settings.filePath(QStringLiteral("round.kwset"));
        QVERIFY(editor->SaveToFile(path, false, false));
        editor->LoadFromFile(path);
        // Loading a value equal to the current one must not mark it as changed.
        QVERIFY(!editor->AnyChanged());
        // The text setting is compared too: the file has no entry for it, and the load must leave
        // it as read.
        QCOMPARE(editor->Values(), FakeValues());
    }

    void loadAppliesAndSkips()
    {
        auto editor = ReadEditor();
        const QString path = m_settings.filePath(QStringLiteral("edit.kwset"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three entries cannot be used: 1.5 for a whole number, an option name the table lacks,
        // and a word for a number. The other two must still be applied. The id "65" has no 0x in
        // front but is read as hexadecimal all the same, which makes it 101.
        file.write(R"({"Name": "GRBL", "Settings": [
            {"ID": "0x64", "Desc": "X steps", "Value": 1.5},
            {"ID": "0x3", "Desc": "Direction", "Value": "Sideways"},
            {"ID": "0x2", "Desc": "Step pins", "Value": "three"},
            {"ID": "65", "Desc": "Y steps", "Value": 99.25},
            {"ID": "0x20000", "Desc": "Field", "Value": true}
        ]})");
        file.close();
        // Announced before the load because the warnings are printed during it. Qt Test also fails
        // the test if an announced message never comes, so these lines check that each refusal is
        // reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("X steps.*whole number")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Loaded setting for Direction : Enum value Sideways not found\\.")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Step pins is not numeric, but 3")));
        editor->LoadFromFile(path);
        QCOMPARE(editor->Values().value(100).toInt(), 80);
        QVERIFY(!editor->Changed().value(100));
        QCOMPARE(editor->Values().value(3).toInt(), 7);
        QCOMPARE(editor->Values().value(101).toDouble(), 99.25);
        QCOMPARE(editor->Values().value(kField), QVariant(true));
        // The refused settings are not marked, and neither is setting 2, although its field was
        // changed.
        QCOMPARE(editor->Changed().keys(), (QList<qint32>{101, kField}));
        // Loading fills the tree and nothing more; the controller sees the values after a press of
        // Write.
        QVERIFY(m_driver.writes.isEmpty());
    }

    void loadOtherFamilyChangesNothing()
    {
        RecordingBoxes boxes;
        m_driver.name = QStringLiteral("Ruida");
        auto editor = ReadEditor();
        const QString path = m_settings.filePath(QStringLiteral("grbl.kwset"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"Name": "GRBL", "Settings": [{"ID": "0x64", "Desc": "X", "Value": 100}]})");
        file.close();
        // Counted beforehand so the check after the load shows that refusing the file does not set
        // off another read.
        const int reads = int(m_driver.calls.count(QStringLiteral("read")));
        editor->LoadFromFile(path);
        QCOMPARE(int(m_driver.calls.count(QStringLiteral("read"))), reads);
        QCOMPARE(editor->Values().value(100).toInt(), 80);
        QVERIFY(!editor->AnyChanged());
        QVERIFY(boxes.boxes.isEmpty());
        // init() does not reset the name, and later tests save files and expect "GRBL" in them.
        m_driver.name = QStringLiteral("GRBL");
    }

    void unwritableFileWarns()
    {
        RecordingBoxes boxes;
        auto editor = ReadEditor();
        // The folders in this path do not exist and are not created, so opening the file fails.
        // The caller gets false and the user gets one message.
        QVERIFY(!editor->SaveToFile(m_settings.filePath(QStringLiteral("no/such/folder/x.kwset")), true, false));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().text, QStringLiteral("Could not save the machine settings file."));
    }

    void backupsKeepFifty()
    {
        QDateTime stamp(QDate(2026, 1, 1), QTime(0, 0, 0));
        // The clock refers to the local variable, so moving the variable on in the loop moves the
        // time of the next backup.
        SetBackupClock([&stamp] { return stamp; });
        auto editor = ReadEditor();
        // 51 backups one second apart run from 000000 to 000050. One more than the limit of 50
        // pushes out the oldest, leaving 000001 to 000050.
        for (int i = 0; i < 51; ++i)
        {
            QVERIFY(editor->SaveBackup());
            stamp = stamp.addSecs(1);
        }
        const QStringList names = Backups();
        QCOMPARE(names.size(), 50);
        QCOMPARE(names.first(), QStringLiteral("20260101_000001.kwset"));
        QCOMPARE(names.last(), QStringLiteral("20260101_000050.kwset"));
    }

    void secondWriteKeepsFirstBackup()
    {
        const QDateTime stamp(QDate(2026, 1, 1), QTime(12, 0, 0));
        // The clock stands still, so both writes of this test would name their backup
        // 20260101_120000.
        SetBackupClock([stamp] { return stamp; });
        auto editor = ReadEditor();
        qobject_cast<QSpinBox*>(editor->Tree()->EditorOf(editor->PropertyOf(100)))->setValue(90);
        Child<QPushButton>(editor.get(), "pbWrite")->click();
        qobject_cast<QSpinBox*>(editor->Tree()->EditorOf(editor->PropertyOf(100)))->setValue(95);
        Child<QPushButton>(editor.get(), "pbWrite")->click();
        // The second write leaves the existing file in place. It must hold 80, the value before
        // either write; a replaced file would hold 90.
        QCOMPARE(Backups(), QStringList{"20260101_120000.kwset"});
        QCOMPARE(Python(QStringLiteral("import json,sys\nd=json.load(open(sys.argv[1]))\n"
                                       "print([s['Value'] for s in d['Settings'] if s['ID']=='0x64'][0])"),
                        {BackupDir() + QStringLiteral("/20260101_120000.kwset")}),
                 QStringLiteral("80"));
    }

    void calibrateButtonFollowsDriver()
    {
        auto editor = ReadEditor();
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        // isVisible() is also false for a button inside a window that is not shown, so the editors
        // are shown before either check can mean anything.
        QVERIFY(Child<QPushButton>(editor.get(), "pbCalibrate")->isVisible());
        // Changed before the second editor is built, and set back at the end because init() leaves
        // it as it is.
        m_driver.calibration = false;
        MachineSettings other(nullptr, &m_driver);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QVERIFY(!Child<QPushButton>(&other, "pbCalibrate")->isVisible());
        m_driver.calibration = true;
    }

    // --- GRBL end to end ---

    void grblCalibration()
    {
        ControllerRig<Protocol_GRBL> rig;
        FakeController::Options options;
        // The simulated controller reports these as its starting settings; the checks below build
        // on 80.000 for $100.
        options.settings = {{100, "80.000"}, {101, "80.000"}, {102, "250.000"}, {110, "5000.000"}};
        QVERIFY(rig.Start(options));
        QVERIFY(rig.WaitUntilReady());
        // A guid of its own gives this test its own backup folder, so the count of one further
        // down is not mixed with the backups of other tests.
        rig.device.guid = QStringLiteral("{grbl-rig}");
        SetCurrentDevice(&rig.device);
        SetCurrentConnection(nullptr);

        // Declared after the rig and therefore destroyed before it, while the driver it uses still
        // exists.
        MachineSettings editor(nullptr, rig.driver.get());
        // The settings arrive over the line from another party, so the row appears some time after
        // construction; ten seconds is the limit.
        QTRY_VERIFY_WITH_TIMEOUT(editor.PropertyOf(100), 10000);
        // The real driver's table gives $100 decimals, so the editor is a QDoubleSpinBox here and
        // not the QSpinBox of the fake table.
        auto* steps = qobject_cast<QDoubleSpinBox*>(editor.Tree()->EditorOf(editor.PropertyOf(100)));
        QVERIFY(steps);
        QCOMPARE(steps->value(), 80.0);

        // Taken before the calibration so that the search below looks at lines sent after this
        // point and not at the start-up traffic.
        const qsizetype before = rig.machine->LineCount();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        bool driven = false;
        // The click on Calibrate returns after the dialog has been answered, so the steps that
        // answer it have to be queued first and run while the click is still in progress.
        QTimer::singleShot(0, this, [&driven]
        {
            CalibrateAxis* dialog = nullptr;
            // On a timeout the macro leaves just this lambda. The flag then stays false, and the
            // check after the click makes the test stop.
            QTRY_VERIFY_WITH_TIMEOUT((dialog = OpenCalibration()) != nullptr, 5000);
            auto* axis = Child<QComboBox>(dialog, "cbAxis");
            axis->setCurrentIndex(axis->findText(QStringLiteral("X")));
            Child<QDoubleSpinBox>(dialog, "dsReqDist")->setValue(200.0);
            Child<QDoubleSpinBox>(dialog, "dsActDist")->setValue(198.0);
            Child<QPushButton>(dialog, "pbWrite")->click();
            driven = true;
        });
        Child<QPushButton>(&editor, "pbCalibrate")->click();
        QVERIFY(driven);

        QByteArray written;
        for (const QByteArray& line : rig.machine->Lines().mid(before))
            if (line.startsWith("$100="))
                written = line;
        QVERIFY2(!written.isEmpty(), "the controller got no $100");
        // mid(5) skips the five characters of "$100=". The number was rounded to be sent as text,
        // so it is compared within 0.0001 of 80.80808.
        QVERIFY(std::abs(written.mid(5).toDouble() - 80.0 * 200.0 / 198.0) < 1e-4);
        QCOMPARE(QDir(MachineBackupFolderFor(rig.device.guid)).entryList({QStringLiteral("*.kwset")}, QDir::Files).size(), 1);
        // The re-read shows what the controller now holds.
        auto* again = qobject_cast<QDoubleSpinBox*>(editor.Tree()->EditorOf(editor.PropertyOf(100)));
        // The widget is fetched again after the re-read. Its value went through text and back,
        // hence the wider tolerance.
        QVERIFY(std::abs(again->value() - 80.8081) < 1e-3);
        // The rig and its device end with this function, so the current device goes back to the
        // member that outlives it.
        SetCurrentDevice(&m_device);
    }
};

// Provides the main function with a QApplication, which the widgets in these tests need before
// they can be created.
QTEST_MAIN(TestControllerSettingsEditor)
#include "tst_controllersettingseditor.moc"
