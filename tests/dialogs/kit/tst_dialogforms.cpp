// The forms of the circular-array, text tool bar, trace and machine-settings
// dialogs, read back from the built widgets (one table of object names,
// kinds and values per form), the machine-settings dialog's first show
// (stored geometry, Shift, screens) and its calibrate button, its settings
// tree and its file and backup writers, and the trace dialog's F1.

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/ServiceAddresses.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "dialogs/devicesetup/MachineSettings.h"
#include "dialogs/image/PreviewWidget.h"
#include "dialogs/shapeops/text/QTextOptions.h"
#include "dialogs/shapeops/RadialArrayDialog.h"
#include "dialogs/devicesetup/SettingsTreeBrowser.h"
#include "dialogs/image/TraceImageDialog.h"
#include "widgets/QKWFontComboBox.h"

#include "support/Python.h"
#include "support/RecordingProtocol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Stands in for the browser. QDesktopServices calls the handler by slot name through the
// meta-object, so open() has to stay a slot that takes one QUrl.
class UrlRecorder : public QObject
{
    Q_OBJECT

public slots:
    void open(const QUrl& url) { opened.append(url.toString()); }

public:
    // Filled in call order and cleared nowhere, so it gathers the pages of the whole run. The F1
    // test compares the entire list, and a page opened over http by an earlier test would fail it.
    QStringList opened;
};

// One class plays both kinds of driver: the answer is read from the field on each call, so a test
// picks the kind before it hands the driver to the dialog.
class CalibratingDriver : public RecordingProtocol
{
public:
    bool calibrates = false;
    bool SupportsAxisCalibration() override { return calibrates; }
};

// A controller with a settings table and its values.
class TabledDriver : public RecordingProtocol
{
public:
    // Both members are copied out whole on request, so a test can keep comparing against them
    // after the dialog has read them and had its own values edited.
    MachineSettingList rows;
    MachineSettingValues values;
    void GetMachineSettingsTable(MachineSettingList& out) override { out = rows; }
    // Answers at once and always succeeds, so a read started from the dialog is complete when the
    // call that started it returns.
    bool ReadMachineSettings(MachineSettingValues& out) override
    {
        out = values;
        return true;
    }
};

// Counts the refreshes that every show runs.
class CountingArrayDialog : public RadialArrayDialog
{
public:
    // A call made from the base constructor would not reach the override below, because virtual
    // calls there stay in the base class. The count therefore covers what happens after
    // construction.
    int loads = 0;

protected:
    // Does not call the base version, so the dialog's own refresh is replaced here and not merely
    // counted.
    void LoadSettings() override { ++loads; }
};

// Builds a fresh, unshown form from its class name. A name that matches none of the tests falls
// through to MachineSettings, which is why forms() compares the object name first: a misspelt
// "QTextOption" would build the wrong form and stop there.
std::unique_ptr<QWidget> MakeForm(const QString& form)
{
    if (form == QLatin1String("RadialArrayDialog"))
        return std::make_unique<RadialArrayDialog>();
    if (form == QLatin1String("QTextOptions"))
        return std::make_unique<QTextOptions>();
    if (form == QLatin1String("TraceImageDialog"))
        return std::make_unique<TraceImageDialog>();
    return std::make_unique<MachineSettings>();
}

// Adds one row for forms(). The tag joins form, object and property, for example "QTextOptions
// cbWeld checked", so a failure names the exact property. The C strings are converted because each
// streamed value must have the type its column was declared with.
void AddRow(const char* form, const char* object, const char* kind, const char* property, const QVariant& value)
{
    QTest::addRow("%s %s %s", form, object, property)
        << QString::fromLatin1(form) << QString::fromLatin1(object) << QString::fromLatin1(kind)
        << QString::fromLatin1(property) << value;
}

// Looked for as a part of the style sheet, so the folder or resource prefix in front of the file
// name does not matter.
const char kSwitchOn[] = "switch-on-128-g.png";
} // namespace

// The settings folder, the preferences and the URL recorder belong to the test object and are
// registered globally for the whole run. Tests that change other globals, such as the current
// device or the backup clock, put those back themselves.
class TestDialogForms : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    // Registered by pointer in initTestCase(), so a test changes what the dialogs find stored by
    // writing to the fields here.
    AppPrefs m_prefs;
    UrlRecorder m_urls;

    // Changes the preferences in memory. It has to run before the dialog's first show, because
    // that is when the stored geometry is taken up.
    void SetStoredGeometry(float x, float y, float w, float h)
    {
        m_prefs.MachineSettingsPosX = x;
        m_prefs.MachineSettingsPosY = y;
        m_prefs.MachineSettingsSizeX = w;
        m_prefs.MachineSettingsSizeY = h;
    }

private slots:
    // Runs once before the first test. The temporary folder has to be valid before it is made the
    // settings folder, since the backup and documentation index tests write and read files under
    // it.
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        SetSettingsFolder(m_settings.path());
        SetAppPrefs(&m_prefs);
        // Handlers are registered per scheme, so the recorder catches http addresses and no
        // others. The addresses used in the F1 test are plain http for that reason.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
    }
    // The URL handler and the preferences point at members of this object, so both are withdrawn
    // before it is destroyed.
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        SetKeyboardModifierQuery({});
        SetAppPrefs(nullptr);
    }

    // Each row makes forms() build a new form and read one property, so a failed row does not hide
    // the rows after it. The expected value carries its type: 0.0 for a double property, 8 for an
    // integer one.
    void forms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");

        const char* a = "RadialArrayDialog";
        AddRow(a, "RadialArrayDialog", "QDialog", "windowTitle", QStringLiteral("Circular Array"));
        // The form is never shown in this test, so this is the size it has straight after
        // construction, before a window system could alter it.
        AddRow(a, "RadialArrayDialog", "QDialog", "size", QSize(358, 252));
        AddRow(a, "sbStart", "QDoubleSpinBox", "value", 0.0);
        AddRow(a, "sbStart", "QDoubleSpinBox", "minimum", -360000.0);
        AddRow(a, "sbStart", "QDoubleSpinBox", "maximum", 360000.0);
        AddRow(a, "sbStart", "QDoubleSpinBox", "decimals", 1);
        AddRow(a, "sbStart", "QDoubleSpinBox", "wrapping", false);
        AddRow(a, "sbEnd", "QDoubleSpinBox", "value", 360.0);
        AddRow(a, "sbCopies", "QSpinBox", "value", 8);
        AddRow(a, "sbCopies", "QSpinBox", "minimum", 1);
        AddRow(a, "sbCopies", "QSpinBox", "maximum", 720);
        // The defaults agree with each other: from 0 to 360 in 8 copies gives 360 / 8 = 45 per
        // step. Changing one of them in the form means changing its partners.
        AddRow(a, "sbStep", "QDoubleSpinBox", "value", 45.0);
        AddRow(a, "sbStep", "QDoubleSpinBox", "minimum", -360.0);
        AddRow(a, "sbStep", "QDoubleSpinBox", "maximum", 360.0);
        AddRow(a, "sbCenterX", "QDoubleSpinBox", "suffix", QStringLiteral("x"));
        AddRow(a, "sbCenterY", "QDoubleSpinBox", "suffix", QStringLiteral("y"));
        AddRow(a, "sbIncrementBy", "QSpinBox", "minimum", 1);
        AddRow(a, "sbIncrementBy", "QSpinBox", "maximum", 100);
        for (const char* box : {"cbUseLastSelected", "cbRotateObjects", "cbIncVariableText", "cbGroupResults",
                                "cbSelectResults"})
            AddRow(a, box, "QCheckBox", "checked", true);
        AddRow(a, "cbUseLastSelected", "QCheckBox", "text",
               QStringLiteral("Use Last Selected Object Position As Center"));

        const char* t = "QTextOptions";
        AddRow(t, "QTextOptions", "QFrame", "windowTitle", QStringLiteral("Font"));
        AddRow(t, "QTextOptions", "QFrame", "size", QSize(722, 70));
        AddRow(t, "fcFont", "QKWFontComboBox", "fontFilters", 13);
        AddRow(t, "fcFont", "QKWFontComboBox", "minimumWidth", 110);
        // fromValue() keeps the enum type in the expected value instead of letting it decay to a
        // number.
        AddRow(t, "fcFont", "QKWFontComboBox", "sizeAdjustPolicy",
               QVariant::fromValue(QComboBox::AdjustToContentsOnFirstShow));
        AddRow(t, "sbHeight", "QNumEntry", "enabled", true);
        AddRow(t, "cbWeld", "QCheckBox", "checked", true);
        AddRow(t, "cbWeld", "QCheckBox", "text", QStringLiteral("Welded"));
        AddRow(t, "cbDistort", "QCheckBox", "checked", false);
        AddRow(t, "cbBold", "QCheckBox", "checked", false);
        AddRow(t, "cbHAlign", "QComboBox", "currentText", QStringLiteral("Middle"));
        AddRow(t, "cbVAlign", "QComboBox", "currentText", QStringLiteral("Middle"));
        AddRow(t, "cbEvalType", "QComboBox", "count", 5);
        AddRow(t, "sbVariableOffset", "QSpinBox", "maximum", 200000000);
        // Compared character by character, including the blanks on both sides of the line break.
        AddRow(t, "sbVariableOffset", "QSpinBox", "toolTip",
               QStringLiteral("Variable text offset used to increase the serial number for this entry, \n or in "
                              "CSV/Merge to look up text from a different row of the file"));
        AddRow(t, "sbLetterSpacing", "QNumEntry", "toolTip", QStringLiteral("Space to add or remove between characters"));

        const char* r = "TraceImageDialog";
        AddRow(r, "TraceImageDialog", "QDialog", "windowTitle", QStringLiteral("Trace Image"));
        AddRow(r, "TraceImageDialog", "QDialog", "size", QSize(1012, 632));
        AddRow(r, "TraceImageDialog", "QDialog", "sizeGripEnabled", true);
        AddRow(r, "pwPreview", "PreviewWidget", "enabled", true);
        AddRow(r, "sbCutoff", "QSpinBox", "value", 0);
        AddRow(r, "sbCutoff", "QSpinBox", "maximum", 255);
        // The slider and the spin box for the same quantity need the same range, or one could
        // reach values that the other cannot show. The threshold pair below is checked for an
        // equal start value in the same way.
        AddRow(r, "hsCutoff", "QSlider", "maximum", 255);
        AddRow(r, "sbThreshold", "QSpinBox", "value", 128);
        AddRow(r, "hsThreshold", "QSlider", "value", 128);
        AddRow(r, "sbTurdSize", "QSpinBox", "value", 2);
        AddRow(r, "sbTurdSize", "QSpinBox", "maximum", 100000);
        AddRow(r, "sbCornerSmooth", "QDoubleSpinBox", "value", 1.0);
        AddRow(r, "sbCornerSmooth", "QDoubleSpinBox", "decimals", 3);
        // Needs the three decimals checked above: a double spin box rounds its limits to its
        // decimals, so with two of them this would become 1.33, and the 0.025 step could not be
        // shown either.
        AddRow(r, "sbCornerSmooth", "QDoubleSpinBox", "maximum", 1.334);
        AddRow(r, "sbCornerSmooth", "QDoubleSpinBox", "singleStep", 0.025);
        AddRow(r, "sbCurveOpt", "QDoubleSpinBox", "value", 0.2);
        AddRow(r, "sbCurveOpt", "QDoubleSpinBox", "decimals", 1);
        AddRow(r, "sbCurveOpt", "QDoubleSpinBox", "maximum", 99.0);
        AddRow(r, "pbFade", "QPushButton", "checkable", true);
        AddRow(r, "pbShowPoints", "QPushButton", "checkable", true);
        AddRow(r, "pbClearBoundary", "QPushButton", "text", QStringLiteral("Clear Boundary"));

        const char* m = "MachineSettings";
        AddRow(m, "MachineSettings", "QDialog", "windowTitle", QStringLiteral("Machine Settings"));
        AddRow(m, "MachineSettings", "QDialog", "size", QSize(485, 605));
        AddRow(m, "widget", "SettingsTreeBrowser", "enabled", true);
        // A null and an empty QString compare equal, so this asks for a blank status line before
        // anything has been read or written.
        AddRow(m, "lblStatus", "QLabel", "text", QString());
        AddRow(m, "pbSave", "QPushButton", "text", QStringLiteral("Save to File"));
        AddRow(m, "pbSave", "QPushButton", "toolTip", QStringLiteral("Save settings to disk"));
        AddRow(m, "pbCalibrate", "QPushButton", "toolTip", QStringLiteral("Adjust axis step lengths automatically"));
        AddRow(m, "pbRead", "QPushButton", "text", QStringLiteral("Read"));
        AddRow(m, "pbLoad", "QPushButton", "text", QStringLiteral("Load from File"));
        AddRow(m, "pbLoadBackup", "QPushButton", "text", QStringLiteral("Load from Backup"));
        AddRow(m, "pbWrite", "QPushButton", "toolTip", QStringLiteral("Write settings to the controller"));
    }
    // Checks one row in four stages, from the form's name through the object's existence and class
    // to the property, so that the first failing check tells which assumption broke.
    void forms()
    {
        QFETCH(QString, form);
        QFETCH(QString, object);
        QFETCH(QString, kind);
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        const std::unique_ptr<QWidget> root = MakeForm(form);
        QCOMPARE(root->objectName(), form);
        // findChild() searches descendants only, so a row about the form itself, where object and
        // form are the same name, has to use the root.
        QObject* o = object == form ? root.get() : root->findChild<QObject*>(object);
        QVERIFY2(o, qPrintable(object));
        // inherits() follows the base classes, so a subclass of the named kind passes too. The
        // failure message gives the class that was found.
        QVERIFY2(o->inherits(qPrintable(kind)), o->metaObject()->className());
        // A property name the object does not have yields an invalid QVariant, which equals none
        // of the expected values, so a misspelt name fails here and is not passed over.
        QCOMPARE(o->property(qPrintable(property)), value);
    }

    // styleSheet() returns what was set on the widget itself, so a sheet inherited from the form
    // would not count. Each check box must carry its own.
    void switchesCarryTheSwitchLook()
    {
        QTextOptions bar;
        TraceImageDialog trace;
        for (const char* name : {"cbBold", "cbForceUpperCase", "cbWeld", "cbItalic", "cbDistort", "cbRTL"})
            QVERIFY2(bar.findChild<QCheckBox*>(QLatin1String(name))->styleSheet().contains(QLatin1String(kSwitchOn)),
                     name);
        for (const char* name : {"cbTraceTransparency", "cbSketchTrace", "cbDeleteImageAfterTrace"})
            QVERIFY2(
                trace.findChild<QCheckBox*>(QLatin1String(name))->styleSheet().contains(QLatin1String(kSwitchOn)),
                name);
        // The array dialog's check boxes are plain ones.
        RadialArrayDialog array;
        QVERIFY(array.findChild<QCheckBox*>(QStringLiteral("cbGroupResults"))->styleSheet().isEmpty());
    }

    // Rows and columns count from 0. The six buttons fill columns 1 to 3 of the first two rows.
    void machineSettingsButtonGrid_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("save") << "pbSave" << 0 << 1;
        QTest::newRow("calibrate") << "pbCalibrate" << 0 << 2;
        QTest::newRow("read") << "pbRead" << 0 << 3;
        QTest::newRow("load") << "pbLoad" << 1 << 1;
        QTest::newRow("backup") << "pbLoadBackup" << 1 << 2;
        QTest::newRow("write") << "pbWrite" << 1 << 3;
    }
    void machineSettingsButtonGrid()
    {
        QFETCH(QString, button);
        QFETCH(int, row);
        QFETCH(int, column);
        MachineSettings dialog;
        auto* grid = dialog.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
        QVERIFY(grid);
        // indexOf() gives -1 for a widget that is not directly in this layout, so a button moved
        // to a nested layout fails the check below.
        const int index = grid->indexOf(dialog.findChild<QWidget*>(button));
        QVERIFY(index >= 0);
        int r = -1, c = -1, rs = 0, cs = 0;
        grid->getItemPosition(index, &r, &c, &rs, &cs);
        // QPoint takes x first, so the column goes before the row. Comparing both in one value
        // prints the full position when it fails.
        QCOMPARE(QPoint(c, r), QPoint(column, row));
        QCOMPARE(QSize(cs, rs), QSize(1, 1));
    }

    // Each row after the first spoils one condition of the good row, or all of the stored values,
    // and expects the form's own size. The stored height is always 450, so it is never the reason
    // for a refusal.
    void machineSettingsFirstShow_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<float>("width");
        QTest::addColumn<bool>("restored");
        QTest::newRow("stored place and size") << false << 60.0f << 40.0f << 500.0f << true;
        QTest::newRow("shift held") << true << 60.0f << 40.0f << 500.0f << false;
        QTest::newRow("stored width 0") << false << 60.0f << 40.0f << 0.0f << false;
        // All negative here, unlike the row with width 0, so a check that merely compared the
        // width with zero would miss this one.
        QTest::newRow("never stored") << false << -1.0f << -1.0f << -1.0f << false;
        QTest::newRow("place on no screen") << false << -9000.0f << -9000.0f << 500.0f << false;
        // Far beyond the range of int. Converting such a float to int is undefined in C++, so the
        // size has to be judged before it is converted.
        QTest::newRow("width beyond any window") << false << 60.0f << 40.0f << 1.0e30f << false;
        // Every ordered comparison with NaN is false, so a test of the form "reject if too small
        // or too large" would let this value through.
        QTest::newRow("place not a number") << false << std::nanf("") << 40.0f << 500.0f << false;
    }
    // Shows the dialog twice with different stored values: the first show decides about the
    // geometry, and the second must leave that decision alone.
    void machineSettingsFirstShow()
    {
        QFETCH(bool, shift);
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(float, width);
        QFETCH(bool, restored);
        // The preferences and the modifier query have to be in place before show(), which consults
        // both.
        SetStoredGeometry(x, y, width, 450.0f);
        // Replaces the real keyboard state, so the result does not depend on what is pressed on
        // the machine that runs the tests.
        SetKeyboardModifierQuery([shift] { return shift ? Qt::ShiftModifier : Qt::NoModifier; });
        // These two checks are about the test machine, not the dialog: the good position must lie
        // on a screen and the bad one off every screen, or the rows would not test what their
        // names say.
        QVERIFY(QGuiApplication::screenAt(QPoint(60, 40)));
        QVERIFY(!QGuiApplication::screenAt(QPoint(-9000, -9000)));

        MachineSettings dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (restored)
        {
            QCOMPARE(dialog.pos(), QPoint(60, 40));
            QCOMPARE(dialog.size(), QSize(500, 450));
        }
        else
        {
            // The window system chooses the position when nothing is restored, so it can only be
            // checked to differ from the stored one. The size is known exactly.
            QVERIFY(dialog.pos() != QPoint(60, 40));
            QCOMPARE(dialog.size(), QSize(485, 605));
        }
        // Later shows do nothing.
        dialog.hide();
        // New values and no Shift, so the second show would move to 520 by 460 if it looked again.
        // In the "shift held" row this also proves that skipping the first show uses up the chance
        // to restore.
        SetStoredGeometry(70, 50, 520, 460);
        SetKeyboardModifierQuery([] { return Qt::NoModifier; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), restored ? QSize(500, 450) : QSize(485, 605));
        // A failed check returns from the function before this line, so cleanupTestCase() clears
        // the query as well.
        SetKeyboardModifierQuery({});
    }

    void calibrateButtonFollowsTheDriver_data()
    {
        QTest::addColumn<int>("driver"); // 0 none, 1 without calibration, 2 with
        QTest::addColumn<bool>("shown");
        QTest::newRow("no driver") << 0 << false;
        QTest::newRow("driver without calibration") << 1 << false;
        QTest::newRow("driver with calibration") << 2 << true;
    }
    void calibrateButtonFollowsTheDriver()
    {
        QFETCH(int, driver);
        QFETCH(bool, shown);
        CalibratingDriver protocol;
        protocol.calibrates = driver == 2;
        // The driver is declared before the dialog, so it is destroyed after it and outlives every
        // use. Case 0 passes a null pointer, which the dialog must accept.
        MachineSettings dialog(nullptr, driver ? &protocol : nullptr);
        // isVisible() is false for every child of a window that is not shown, so without this the
        // "with calibration" row could not pass.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("pbCalibrate"))->isVisible(), shown);
    }

    // Builds a small tree with one row of each kind, checks which editor each row got and what it
    // starts with, then edits four of them and follows the signals.
    void settingsTreeEditors()
    {
        MachineSettingList rows;
        rows.append(MachineSetting(1, QStringLiteral("Invert"), MachineSetting_Bool));
        // The numbers after the type reach the editor: 1000 is read back below as the maximum. In
        // the next row, 2 is read back as the number of decimals.
        rows.append(MachineSetting(2, QStringLiteral("Steps"), MachineSetting_Integer, 0, 1000, 0));
        rows.append(MachineSetting(3, QStringLiteral("Rate"), MachineSetting_Real, 0, 100, 2));
        // The keys 0 and 5 differ from the positions 0 and 1 on purpose, so the checks below can
        // tell a key from a position.
        rows.append(MachineSetting(4, QStringLiteral("Mode"),
                                   MachineSettingOptions().Add(0, QStringLiteral("Off")).Add(5, QStringLiteral("On"))));
        rows.append(MachineSetting(6, QStringLiteral("Firmware"), MachineSetting_Text));
        // Given no bounds. A plain QSpinBox covers 0 to 99 and would clamp 123456 to 99, so its
        // editor must widen the range before it takes the value.
        rows.append(MachineSetting(7, QStringLiteral("Unbounded"), MachineSetting_Integer));

        SettingsTreeBrowser tree;
        // Connected before the first row is added, so the count of 0 further down proves that
        // filling the tree reports no change.
        QSignalSpy changed(&tree, &SettingsTreeBrowser::valueChanged);
        QTreeWidgetItem* general = tree.AddGroup(QStringLiteral("General"), nullptr);
        QTreeWidgetItem* maker = tree.AddGroup(QStringLiteral("Maker"), nullptr);
        QTreeWidgetItem* hidden = tree.AddGroup(QStringLiteral("Hidden part"), maker);
        QTreeWidgetItem* invertItem = tree.AddProperty(rows.at(0), true, general);
        QTreeWidgetItem* stepsItem = tree.AddProperty(rows.at(1), 20, general);
        QTreeWidgetItem* rateItem = tree.AddProperty(rows.at(2), 12.5, general);
        // The 1 is a position, not a key: it selects the second option, "On", whose key is 5.
        QTreeWidgetItem* modeItem = tree.AddProperty(rows.at(3), 1, general);
        QTreeWidgetItem* firmwareItem = tree.AddProperty(rows.at(4), QStringLiteral("1.1f"), hidden);
        // With no parent group the row goes to the top level. Together with General and Maker that
        // makes 3 top-level items, as Hidden part lies inside Maker.
        QTreeWidgetItem* unboundedItem = tree.AddProperty(rows.at(5), 123456, nullptr);
        QCOMPARE(tree.topLevelItemCount(), 3);
        QCOMPARE(invertItem->parent()->text(0), QStringLiteral("General"));
        QCOMPARE(firmwareItem->parent()->parent()->text(0), QStringLiteral("Maker"));
        QVERIFY(!tree.EditorOf(general));

        // Each cast gives null when the editor is of another class, so the joint check below
        // verifies all six kinds before any of them is used.
        auto* invert = qobject_cast<QCheckBox*>(tree.EditorOf(invertItem));
        auto* steps = qobject_cast<QSpinBox*>(tree.EditorOf(stepsItem));
        auto* rate = qobject_cast<QDoubleSpinBox*>(tree.EditorOf(rateItem));
        auto* mode = qobject_cast<QComboBox*>(tree.EditorOf(modeItem));
        auto* firmware = qobject_cast<QLineEdit*>(tree.EditorOf(firmwareItem));
        auto* unbounded = qobject_cast<QSpinBox*>(tree.EditorOf(unboundedItem));
        QVERIFY(invert && steps && rate && mode && firmware && unbounded);
        QVERIFY(invert->isChecked());
        QCOMPARE(steps->maximum(), 1000);
        QCOMPARE(steps->singleStep(), 1);
        QCOMPARE(rate->value(), 12.5);
        QCOMPARE(rate->decimals(), 2);
        QCOMPARE(mode->currentText(), QStringLiteral("On"));
        QCOMPARE(firmware->text(), QStringLiteral("1.1f"));
        QVERIFY(firmware->isReadOnly());
        // A row without bounds keeps the controller's value.
        QCOMPARE(unbounded->value(), 123456);
        // The starting values are in place by now, and none of them may have been reported as an
        // edit.
        QCOMPARE(changed.count(), 0);

        // Every step changes a value, which matters because Qt editors stay silent when set to
        // what they already hold. Four changes must give four signals in this order.
        invert->setChecked(false);
        steps->setValue(250);
        rate->setValue(7.25);
        // Set through the tree and not through the editor, and still reported like an edit by
        // hand.
        tree.SetPropertyValue(modeItem, 0);
        QCOMPARE(changed.count(), 4);
        // The value is the signal's second argument. value<QVariant>() returns it whether or not
        // the spy has wrapped it in another QVariant.
        QCOMPARE(changed.at(0).at(1).value<QVariant>(), QVariant(false));
        QCOMPARE(changed.at(1).at(1).value<QVariant>(), QVariant(250));
        QCOMPARE(changed.at(2).at(1).value<QVariant>(), QVariant(7.25));
        // A choice reports its position.
        QCOMPARE(changed.at(3).at(1).value<QVariant>(), QVariant(0));
        QCOMPARE(tree.PropertyValue(modeItem), QVariant(0));
    }

    // Follows the two sets of values the dialog keeps: the snapshot from the last read and the
    // edited values in the tree. The edits make them differ, so each written file shows which set
    // it came from.
    void machineSettingsFilesAndBackups()
    {
        TabledDriver protocol;
        protocol.name = QStringLiteral("GRBL");
        protocol.rows.append(MachineSetting(0x10, QStringLiteral("Speed"), MachineSetting_Integer, 0, 100000, 0));
        protocol.rows.append(MachineSetting(0x11, QStringLiteral("Homing"), MachineSetting_Bool));
        protocol.values = {{0x10, 2500}, {0x11, false}};
        MachineSettings dialog(nullptr, &protocol);
        // The slot is called directly, so the dialog need not be shown for this test.
        dialog.on_pbRead_clicked();
        QCOMPARE(dialog.snapshot, protocol.values);
        // Changes the tree from 2500 and false to 3100 and true, while the snapshot keeps what was
        // read.
        qobject_cast<QSpinBox*>(dialog.Tree()->EditorOf(dialog.PropertyOf(0x10)))->setValue(3100);
        qobject_cast<QCheckBox*>(dialog.Tree()->EditorOf(dialog.PropertyOf(0x11)))->setChecked(true);

        // Reads the file with an independent JSON parser and prints the name and every setting on
        // one line. An ID stored as a number would print as 16 and not 0x10, and json.dumps()
        // prints a boolean as true, so a value stored as 1 or as text would show.
        const QString script = QStringLiteral(
            "import json,sys\nd=json.load(open(sys.argv[1] if len(sys.argv)>1 else sys.stdin.readline().strip()))\n"
            "print(d.get('Name'), ' '.join('%s=%s' % (s['ID'], json.dumps(s['Value'])) for s in d['Settings']))");
        // Passes the path on standard input, where the script looks for it when it has no
        // argument. A failed run returns the error text, which then appears in the comparison that
        // fails.
        auto read = [&](const QString& path)
        {
            QByteArray out;
            QString error;
            if (!RunPython(script, path.toUtf8() + '\n', out, error))
                return error;
            return QString::fromUtf8(out).trimmed();
        };
        const QString current = m_settings.filePath(QStringLiteral("current.kwset"));
        QVERIFY(dialog.SaveToFile(current, false, false));
        QCOMPARE(read(current), QStringLiteral("GRBL 0x10=3100 0x11=true"));
        const QString snapshot = m_settings.filePath(QStringLiteral("snapshot.kwset"));
        // The last argument chooses the source: false above wrote the tree's values, true here
        // writes the snapshot.
        QVERIFY(dialog.SaveToFile(snapshot, false, true));
        QCOMPARE(read(snapshot), QStringLiteral("GRBL 0x10=2500 0x11=false"));

        // Without a current device there is no backup.
        SetCurrentDevice(nullptr);
        QVERIFY(!dialog.SaveBackup());
        DeviceRecord device;
        device.guid = QStringLiteral("dev42");
        SetCurrentDevice(&device);
        // A fixed clock makes the file name predictable: 5 March 2024, 14:07:09 becomes
        // 20240305_140709.
        SetBackupClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
        QVERIFY(dialog.SaveBackup());
        SetBackupClock({});
        // The record is a local variable, so the global pointer is cleared before it goes out of
        // scope.
        SetCurrentDevice(nullptr);
        const QString backup = MachineSettingsBackupFolder(QStringLiteral("dev42")) + QStringLiteral("20240305_140709.kwset");
        QVERIFY2(QFile::exists(backup), qPrintable(backup));
        // A backup holds the snapshot, 2500 and false, although the tree shows 3100 and true at
        // this point.
        QCOMPARE(read(backup), QStringLiteral("GRBL 0x10=2500 0x11=false"));
    }

    void arrayDialogRefreshesOnEveryShow()
    {
        CountingArrayDialog dialog;
        QCOMPARE(dialog.loads, 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.hide();
        // show() delivers the show event before it returns, so the second refresh can be counted
        // without waiting for the window.
        dialog.show();
        QCOMPARE(dialog.loads, 2);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    }

    void traceF1OpensItsPageAndEscapeCancels()
    {
        ServiceAddresses a = ServiceAddresses::Defaults();
        // The home page, the "Home" entry and the "Trace" entry all have different addresses, so
        // the recorded one tells which of them F1 used.
        a.docsHome = QStringLiteral("http://home.test/");
        SetServiceAddresses(a);
        QFile index(m_settings.filePath(QStringLiteral("docs.json")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("{\"Trace\": \"http://docs.test/trace\", \"Home\": \"http://docs.test/\"}");
        // Closed before the index is loaded, so that the buffered text is on disk when it is read.
        index.close();
        GetCoreDocs().LoadIndex();

        TraceImageDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_F1);
        QCOMPARE(m_urls.opened, QStringList{QStringLiteral("http://docs.test/trace")});
        // F1 must leave the dialog open. This is checked before Escape, which closes it.
        QVERIFY(dialog.isVisible());
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        // Still one page: Escape opened none.
        QCOMPARE(m_urls.opened.size(), 1);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestDialogForms)
#include "tst_dialogforms.moc"
