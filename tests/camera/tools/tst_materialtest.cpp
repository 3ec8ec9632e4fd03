// The material test dialog offscreen over fake drivers and the window spy:
// what each device offers, the axis combos, the job road and its switches,
// framing, the layer editors, the centre boxes; and the presets in a
// temporary settings folder, read back with python3's json.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoStack.h"
#include "camera/tools/MaterialTest.h"
#include "dialogs/cutsettings/CutSettingEditShared.h"
#include "support/Python.h"
#include "support/ScriptedBoxes.h"
#include "support/TestSupport.h"
#include "support/camera/JobRoadSpy.h"
#include "support/camera/MaterialTestFakes.h"
#include "widgets/FileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// Runs the MaterialTest dialog against fake drivers and a spy window, and checks its widgets, its
// grid, the calls it makes and its preset file. init() builds a fresh settings folder,
// preferences, window and device for each test or data row, and cleanup() takes the global state
// down again. A test sets up the driver and any preset file first, then calls Open(), works the
// widgets and reads the results. Modal dialogs are replaced by callbacks or scripted answers, so
// nothing waits for a user. The class below extends the job spy with a scripted framing dialog.
class FramingSpy : public JobRoadSpy
{
public:
    void RunFrameDialogFor(QWidget* owner, QList<Shape*> shapes, bool& startRequested, Point2& offset) override
    {
        ++framings;
        framedShapes = shapes;
        (void)owner;
        // Both results are scripted through askStart and frameOffset, so a test must set them
        // before it clicks the frame button.
        startRequested = askStart;
        offset = frameOffset;
    }
    int framings = 0;
    QList<Shape*> framedShapes;
    // False by default, so framing doesn't lead to a start unless the test asks for it.
    bool askStart = false;
    Point2 frameOffset;
};

// Returns the entries in display order, so a comparison covers the order as well as the texts.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

// Counts the undo steps by undoing until none is left and then redoing the same number. With two
// steps it undoes twice, redoes twice and returns 2. The steps are back on the stack afterwards,
// so a test can still call Undo() for the newest one.
int UndoDepth()
{
    int n = 0;
    while (GetUndoStack()->CanUndo())
    {
        GetUndoStack()->Undo();
        ++n;
    }
    for (int i = 0; i < n; ++i)
        GetUndoStack()->Redo();
    return n;
}
} // namespace

// One object serves all tests, so its members carry over unless init() replaces them. The dialog
// isn't a member: each test owns its own and destroys it before cleanup() runs.
class TestMaterialTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_settings;
    // Holds the preferences that tests change through its prefs member. It is created in init()
    // and released in cleanup(), so a changed preference doesn't reach the next test.
    std::unique_ptr<AppPrefsScope> m_prefs;
    std::unique_ptr<FramingSpy> m_window;
    // Reset by assignment in init(), so its address stays the same for the current device pointer
    // and for drivers that refer to it.
    DeviceRecord m_device;

    // The driver is set before the show, and the tests read the widgets straight afterwards. The
    // show is needed for the isVisible() checks, which are false for any child of a hidden window.
    // The dialog only borrows the driver, so tests declare the driver first and it outlives the
    // dialog.
    std::unique_ptr<MaterialTest> Open(Protocol* driver)
    {
        auto dialog = std::make_unique<MaterialTest>();
        dialog->SetDriver(driver);
        dialog->show();
        return dialog;
    }
    // Lies under the folder given to SetSettingsFolder() in init(), so the dialog and the tests
    // work on the same file.
    QString UserFile() const { return m_settings->path() + QStringLiteral("/presets/material_test_presets.kwmt"); }
    // Replaces the whole preset file. The file is closed when f goes out of scope, so its content
    // is complete before the caller goes on. A dialog that is already open needs FillPresetList()
    // to see the change.
    void WriteUserFile(const QByteArray& bytes)
    {
        // The temporary folder starts empty, so the presets folder has to be made before a file
        // can be opened in it.
        QDir().mkpath(m_settings->path() + QStringLiteral("/presets"));
        QFile f(UserFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Selects a preset as a user would. setCurrentIndex() doesn't emit the activated signal, which
    // Qt reserves for user action, so the slot is called directly. A missing entry fails with its
    // text as the message.
    void Activate(MaterialTest& dialog, const QString& text)
    {
        const int index = dialog.cmbPreset->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        dialog.cmbPreset->setCurrentIndex(index);
        dialog.on_cmbPreset_activated(index);
    }

private slots:
    void initTestCase()
    {
        InitLayerTables();
        // Fixes the decimal point for numbers in texts, whatever the locale of the machine.
        QLocale::setDefault(QLocale::c());
    }

    // Runs before each test and each data row. The settings folder is set before the preferences
    // and the window are created, and the device is made current before any dialog opens.
    void init()
    {
        m_settings = std::make_unique<QTemporaryDir>();
        QVERIFY(m_settings->isValid());
        SetSettingsFolder(m_settings->path());
        m_prefs = std::make_unique<AppPrefsScope>();
        // The import and export tests script the Qt file dialog through a runner, so the external
        // dialog is turned off.
        m_prefs->prefs.UseExternalFileDialog = false;
        m_window = std::make_unique<FramingSpy>();
        // Value 2 is the absolute mode in centreBoxesNeedAbsoluteCoords, the one in which the
        // centre boxes can be edited.
        m_window->startFrom = 2;
        m_device = DeviceRecord();
        m_device.width = 400.0f;
        m_device.height = 300.0f;
        SetCurrentDevice(&m_device);
        GetAppGlobals().units.SetUnits(0);
        // These settings are global and shared by all dialogs. They are emptied first and then
        // filled from cut settings 0, 1 and 2, so edits from an earlier test are gone.
        GetMaterialTestSettings() = MaterialTestSettings();
        EnsureMaterialTestSettings(GetCutSetting(0, false), GetCutSetting(1, false), GetCutSetting(2, false));
    }

    // Runs after each test, also after a failed one, so global state is put back here and not at
    // the end of the tests. The undo stack goes first, while the settings, project and preferences
    // its steps may have changed still exist.
    void cleanup()
    {
        GetUndoStack()->Clear();
        GetMaterialTestSettings() = MaterialTestSettings();
        // The runners capture local variables of a test by reference, so they must not stay
        // installed after it.
        SetQtFileDialogRunner({});
        m_window.reset();
        SetCurrentDevice(nullptr);
        m_prefs.reset();
        SetSettingsFolder(QString());
        GetAppGlobals().units.SetUnits(0);
    }

    // Each row combines driver abilities with the list they should give. Frequency and Q-Pulse
    // appear with their flags, and the UV row has no Power. The row that is neither galvo nor
    // G-code is the one limited to 11 steps per axis; the others allow 40.
    void offeredParameters_data()
    {
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<bool>("gcode");
        QTest::addColumn<bool>("frequency");
        QTest::addColumn<bool>("qPulse");
        QTest::addColumn<bool>("uv");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("maxCount");
        QTest::newRow("G-code") << false << true << false << false << false
                                << QStringList{"Speed", "Power", "Interval", "Passes"} << 40;
        QTest::newRow("Ruida") << false << false << true << false << false
                               << QStringList{"Speed", "Power", "Interval", "Passes", "Frequency"} << 11;
        QTest::newRow("UV galvo") << true << false << true << true << true
                                  << QStringList{"Speed", "Interval", "Passes", "Frequency", "Q-Pulse"} << 40;
        QTest::newRow("galvo without Q-pulse")
            << true << false << true << false << false
            << QStringList{"Speed", "Power", "Interval", "Passes", "Frequency"} << 40;
    }
    // Both axes must offer the same list and the same maximum count, as either axis can hold any
    // parameter.
    void offeredParameters()
    {
        QFETCH(bool, galvo);
        QFETCH(bool, gcode);
        QFETCH(bool, frequency);
        QFETCH(bool, qPulse);
        QFETCH(bool, uv);
        QFETCH(QStringList, items);
        QFETCH(int, maxCount);
        ToolTestDriver driver;
        driver.galvo = galvo;
        driver.gcode = gcode;
        driver.frequency = frequency;
        driver.qPulse = qPulse;
        driver.uv = uv;
        auto dialog = Open(&driver);
        QCOMPARE(Items(dialog->cbYParam), items);
        QCOMPARE(Items(dialog->cbXParam), items);
        QCOMPARE(dialog->sbXCount->maximum(), maxCount);
        QCOMPARE(dialog->sbYCount->maximum(), maxCount);
        // Speed along the rows, the next parameter along the columns.
        QCOMPARE(MaterialTest::CurrentParam(dialog->cbYParam), 0);
        // The columns start on the second entry, whatever it is: Power in three rows, but Interval
        // for the UV galvo, whose list has no Power.
        QCOMPARE(dialog->cbXParam->currentIndex(), 1);
        // The grid already exists after opening, without any edit or button click.
        QVERIFY(dialog->Grid().group != nullptr);
        QVERIFY(dialog->lblOutputSize->text().startsWith(QStringLiteral("Output Size: ")));
    }

    // The two axes can't hold the same parameter, so choosing one that is taken moves the other
    // axis on. Rows start at 0 and columns at 1; setting the rows to 1 pushes the columns to 2.
    void axisCombosMoveEachOther()
    {
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        dialog->cbYParam->setCurrentIndex(1); // the columns' Power
        QCOMPARE(dialog->cbXParam->currentIndex(), 2);
        // The columns now show Interval's gantry defaults, in mm.
        QCOMPARE(dialog->sbXMin->value(), 0.05);
        QCOMPARE(dialog->sbXMax->value(), 0.15);
        dialog->cbXParam->setCurrentIndex(3); // the last item
        // Nothing follows entry 3, so the columns can't move forward and step back to 2 instead.
        dialog->cbYParam->setCurrentIndex(3);
        QCOMPARE(dialog->cbXParam->currentIndex(), 2);
    }

    void deviceButtons_data()
    {
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<bool>("storage");
        QTest::addColumn<bool>("saveShown");
        QTest::newRow("G-code with storage") << false << true << true;
        QTest::newRow("G-code without storage") << false << false << true;
        QTest::newRow("galvo") << true << false << false;
    }
    // The send button follows the storage flag, and the save button follows machineFile, which is
    // set here for drivers that aren't galvos. The second row shows that saving doesn't depend on
    // storage.
    void deviceButtons()
    {
        QFETCH(bool, galvo);
        QFETCH(bool, storage);
        QFETCH(bool, saveShown);
        ToolTestDriver driver;
        driver.galvo = galvo;
        driver.machineFile = !galvo;
        driver.storage = storage;
        // The file type becomes part of the button text, so "NC" gives "Save NC".
        driver.machineFileType = QStringLiteral("NC");
        auto dialog = Open(&driver);
        QCOMPARE(dialog->pbSendFile->isVisible(), storage);
        QCOMPARE(dialog->pbSave->isVisible(), saveShown);
        if (saveShown)
            QCOMPARE(dialog->pbSave->text(), QStringLiteral("Save NC"));
        // Height boxes only for the two partner models.
        QVERIFY(!dialog->sbMaterialHeight->isVisible());
    }

    // Follows a galvo through the framing dialog: the offset chosen there moves the centre, and a
    // requested start then uses the moved centre.
    void galvoCentreAndFraming()
    {
        ToolTestDriver driver;
        driver.galvo = true;
        m_device.width = 110.0f;
        m_device.height = 90.0f;
        driver.device = &m_device;
        auto dialog = Open(&driver);
        // Both boxes start at 55, half the field width of 110. Half the height would be 45, so the
        // width decides both.
        QCOMPARE(dialog->sbXCenter->value(), 55.0);
        QCOMPARE(dialog->sbYCenter->value(), 55.0);
        // The centre ends on whole millimetres: 55 + 2.4 = 57.4 becomes 57, and 55 - 1.6 = 53.4
        // becomes 53.
        m_window->frameOffset = Point2(2.4f, -1.6f);
        m_window->askStart = true;
        dialog->pbFrame->click();
        QCOMPARE(m_window->framings, 1);
        QCOMPARE(dialog->sbXCenter->value(), 57.0);
        QCOMPARE(dialog->sbYCenter->value(), 53.0);
        // Start asked from the framing dialog: one start with the new centre.
        QCOMPARE(m_window->calls.size(), 1);
        QCOMPARE(m_window->calls.last().action, 1);
        const Rect2 b = m_window->calls.last().bounds;
        // The middle of the job's bounds is compared with a small tolerance, because it is
        // computed from float values.
        QVERIFY(std::abs(b.x + b.width / 2 - 57.0f) < 1e-3f);
        QVERIFY(std::abs(b.y + b.height / 2 - 53.0f) < 1e-3f);
    }

    // The counterpart of the galvo test: without a galvo driver the framing dialog stays closed,
    // and the window gets one frame call whose rectangle is as wide as the bounds.
    void gantryFramesThroughTheWindow()
    {
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        dialog->pbFrame->click();
        QCOMPARE(m_window->framings, 0);
        QCOMPARE(m_window->calls.size(), 1);
        QCOMPARE(m_window->calls.last().what, QStringLiteral("frame with"));
        QCOMPARE(m_window->calls.last().bounds.width, m_window->calls.last().frameRect.width);
    }

    void jobRoadSwitches_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("action");
        QTest::newRow("preview") << "pbPreview" << 4;
        QTest::newRow("start") << "pbStart" << 1;
        QTest::newRow("send") << "pbSendFile" << 2;
        QTest::newRow("save") << "pbSave" << 3;
    }
    // Each button must send the grid as a single group with the dialog as preview parent. Three
    // preferences and the window's cutSelected are true before the click, false in the recorded
    // call and true again afterwards.
    void jobRoadSwitches()
    {
        QFETCH(QString, button);
        QFETCH(int, action);
        ToolTestDriver driver;
        // The send button depends on storage, as deviceButtons shows, so the flag is set for the
        // row that clicks it.
        driver.storage = true;
        auto dialog = Open(&driver);
        // These are changed after the dialog opened, so the values to restore must be those in
        // force at the click, not those at opening.
        AppPrefs& prefs = m_prefs->prefs;
        prefs.SimpleMode = true;
        prefs.Optimize_OptimizeCuts = true;
        prefs.ShowLaserPosition = true;
        m_window->cutSelected = true;
        dialog->findChild<QPushButton*>(button)->click();
        QCOMPARE(m_window->calls.size(), 1);
        const JobRoadCall& call = m_window->calls.first();
        QCOMPARE(call.what, QStringLiteral("job"));
        QCOMPARE(call.action, action);
        QCOMPARE(call.shapes, QList<Shape*>{dialog->Grid().group});
        QCOMPARE(call.previewParent, static_cast<QWidget*>(dialog.get()));
        QCOMPARE(call.prefs.value(QStringLiteral("SimpleMode")).toBool(), false);
        QCOMPARE(call.prefs.value(QStringLiteral("Optimize_OptimizeCuts")).toBool(), false);
        QCOMPARE(call.prefs.value(QStringLiteral("ShowLaserPosition")).toBool(), false);
        QCOMPARE(call.cutSelected, false);
        QVERIFY(prefs.SimpleMode);
        QVERIFY(prefs.Optimize_OptimizeCuts);
        QVERIFY(prefs.ShowLaserPosition);
        QVERIFY(m_window->cutSelected);
    }

    // Works the three layer buttons with runEditor in place of the modal editor. The callback
    // edits the editor's copy, and its return value decides whether the copy is taken over.
    void layerEditors()
    {
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        CutSetting* border = GetMaterialTestSettings().border.get();
        // The editor turns the border into a fill: it stays a line.
        dialog->runEditor = [](QDialog* editor) {
            auto* api = dynamic_cast<CutSettingEditApi*>(editor);
            api->EditingCopy().SubLayers()[0].type = CutType_Fill;
            // Changed together with the type, to show that the rest of the edit is kept when the
            // type goes back to a line.
            api->EditingCopy().SubLayers()[0].speed = 77.0f;
            return int(QDialog::Accepted);
        };
        dialog->pbEditBorderMat->click();
        QCOMPARE(border->SubLayersConst().at(0).type, CutType_Line);
        QCOMPARE(border->SubLayersConst().at(0).speed, 77.0f);
        // Type and speed changed in one edit, which makes one undo step and not two.
        QCOMPARE(UndoDepth(), 1);
        // Accepted without a change, or cancelled: no step.
        dialog->runEditor = [](QDialog*) { return int(QDialog::Accepted); };
        dialog->pbEditMat->click();
        dialog->runEditor = [](QDialog* editor) {
            dynamic_cast<CutSettingEditApi*>(editor)->EditingCopy().SubLayers()[0].speed = 5.0f;
            return int(QDialog::Rejected);
        };
        dialog->pbEditTextMat->click();
        QCOMPARE(UndoDepth(), 1);
        // The cancelled edit wrote 5 into the copy, so the real text setting must not show that
        // value.
        QVERIFY(GetMaterialTestSettings().text->SubLayersConst().at(0).speed != 5.0f);
    }

    void centreBoxesNeedAbsoluteCoords_data()
    {
        QTest::addColumn<int>("startFrom");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absolute") << 2 << true;
        QTest::newRow("current position") << 1 << false;
        QTest::newRow("user origin") << 0 << false;
    }
    // The mode is set on the window before the dialog opens. With mode 2 the boxes are enabled and
    // the tooltip is empty; with 1 or 0 they are disabled and the tooltip gives the reason.
    void centreBoxesNeedAbsoluteCoords()
    {
        QFETCH(int, startFrom);
        QFETCH(bool, enabled);
        m_window->startFrom = startFrom;
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        QCOMPARE(dialog->sbXCenter->isEnabled(), enabled);
        QCOMPARE(dialog->lblYCenter->isEnabled(), enabled);
        QCOMPARE(dialog->sbYCenter->toolTip(),
                 enabled ? QString() : QStringLiteral("Origin mode must be 'Absolute Coords' to enable this setting."));
    }

    // The driver's name decides whether the two height boxes are shown. The material height
    // belongs to the project and can be undone, while the support height is kept in the
    // preferences.
    void partnerHeights()
    {
        ToolTestDriver driver;
        driver.name = QStringLiteral("Corvane Pro");
        // Both heights are set before opening, so the boxes must pick up existing values instead
        // of their own defaults.
        m_window->project->materialHeight = 3.0f;
        m_prefs->prefs.SetSupportHeight(8.0f);
        auto dialog = Open(&driver);
        QVERIFY(dialog->sbMaterialHeight->isVisible());
        QVERIFY(dialog->sbSupportHeight->isVisible());
        QCOMPARE(dialog->sbMaterialHeight->value(), 3.0);
        QCOMPARE(dialog->sbSupportHeight->value(), 8.0);
        dialog->sbMaterialHeight->setValue(4.5);
        QCOMPARE(m_window->project->materialHeight, 4.5f);
        // UndoDepth() redoes what it undoes, so the height is 4.5 again and the Undo() that
        // follows brings back 3.
        QCOMPARE(UndoDepth(), 1);
        GetUndoStack()->Undo();
        QCOMPARE(m_window->project->materialHeight, 3.0f);
        dialog->sbSupportHeight->setValue(12.5);
        QCOMPARE(m_prefs->prefs.GetSupportHeight(), 12.5f);
        // The window must hear of these changes so that its own height boxes can follow. The check
        // asks for at least two updates, not an exact number.
        QVERIFY(m_window->heightBoxUpdates >= 2);
    }

    // One button serves two calls: a click while it reads "Pause" pauses the driver, and the next
    // one resumes it. The counters show that each click reached the driver once.
    void pauseAndStopGoToTheDriver()
    {
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        dialog->pbPause->click();
        QCOMPARE(dialog->pbPause->text(), QStringLiteral("Resume"));
        dialog->pbPause->click();
        QCOMPARE(dialog->pbPause->text(), QStringLiteral("Pause"));
        dialog->pbStop->click();
        QCOMPARE(driver.pauses, 1);
        QCOMPARE(driver.resumes, 1);
        QCOMPARE(driver.stops, 1);
    }

    // --- presets

    void presetList()
    {
        WriteUserFile(R"({"Wood": {"YCount": 4}, "Acrylic": {"XCount": 3}})");
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        QCOMPARE(Items(dialog->cmbPreset),
                 (QStringList{"", "-----Built-In Presets-----", "CO2 - Cut test", "CO2 - Engrave test",
                              "Diode - Cut test", "Diode - Engrave test", "-------User Presets-------", "Acrylic",
                              "Wood"}));
        // The item data tells the entries apart: true for a built-in preset, false for the header
        // of the user presets, and the preset's name for a user preset.
        QCOMPARE(dialog->cmbPreset->itemData(2), QVariant(true));
        QCOMPARE(dialog->cmbPreset->itemData(6), QVariant(false));
        QCOMPARE(dialog->cmbPreset->itemData(8), QVariant(QStringLiteral("Wood")));
        // The empty entry and the headers do nothing.
        const double before = dialog->sbYMax->value();
        // Selects the empty entry and both headers in turn. The row maximum stands in for the form
        // as a whole: it must keep its value.
        for (int i : {0, 1, 6})
        {
            dialog->cmbPreset->setCurrentIndex(i);
            dialog->on_cmbPreset_activated(i);
        }
        QCOMPARE(dialog->sbYMax->value(), before);
        Activate(*dialog, QStringLiteral("Wood"));
        QCOMPARE(dialog->sbYCount->value(), 4);
    }

    // A preset replaces the ranges and the three layer settings but leaves the centre alone, as
    // that belongs to the place on the bed. The two unusual centre values make an overwrite
    // visible.
    void builtInPreset()
    {
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        dialog->sbXCenter->setValue(123.0);
        dialog->sbYCenter->setValue(77.0);
        Activate(*dialog, QStringLiteral("CO2 - Engrave test"));
        QCOMPARE(dialog->sbXCenter->value(), 123.0);
        QCOMPARE(dialog->sbYCenter->value(), 77.0);
        QCOMPARE(dialog->sbYMin->value(), 50.0);
        QCOMPARE(dialog->sbYMax->value(), 500.0);
        QCOMPARE(dialog->sbXMin->value(), 10.0);
        QCOMPARE(dialog->sbXMax->value(), 100.0);
        const MaterialTestSettings& s = GetMaterialTestSettings();
        QCOMPARE(s.material->SubLayersConst().at(0).type, CutType_Fill);
        QVERIFY(s.material->SubLayersConst().at(0).forceConstantPower);
        QCOMPARE(s.text->SubLayersConst().at(0).speed, 60.0f);
        QVERIFY(!s.border->doOutput);
        QVERIFY(!dialog->cbEnableBorder->isChecked());
        // Each of the 10 x 10 cells has its own setting, and two more are added, which makes 102
        // even with the border switched off.
        QCOMPARE(dialog->Grid().settings.size(), 10 * 10 + 2);
    }

    // Expected values that a row's preset doesn't set are the dialog's own: rows on 0, columns on
    // 1, ten steps each and a width of 5.
    void presetMembers_data()
    {
        QTest::addColumn<QByteArray>("preset");
        QTest::addColumn<int>("yParam");
        QTest::addColumn<int>("xParam");
        QTest::addColumn<int>("yCount");
        QTest::addColumn<int>("xCount");
        QTest::addColumn<double>("xSize");
        // The rows take entry 2 first; the columns then take it as well and push the rows on to 3,
        // by the rule in axisCombosMoveEachOther.
        QTest::newRow("same parameter") << QByteArray(R"({"YParam": 2, "XParam": 2})") << 3 << 2 << 10 << 10 << 5.0;
        QTest::newRow("lower-case axis and unknown suffix")
            << QByteArray(R"({"xCount": 3, "XWidth": 7, "XSize": 8})") << 0 << 1 << 10 << 10 << 8.0;
        // 1e300 doesn't fit a count, and 99 and -1 are no entries of the list, so all three
        // members are ignored and the form keeps its values.
        QTest::newRow("huge count and parameter beyond the list")
            << QByteArray(R"({"YCount": 1e300, "XParam": 99, "YParam": -1})") << 0 << 1 << 10 << 10 << 5.0;
        // The quoted "12" isn't converted, so the row count stays at 10. The valid XCount beside
        // it is still applied: one bad member doesn't reject the preset.
        QTest::newRow("text instead of a number") << QByteArray(R"({"YCount": "12", "XCount": 7})") << 0 << 1 << 10
                                                  << 7 << 5.0;
    }
    // The preset is wrapped under the name P and written before Open(), as the dialog fills its
    // list from the file while opening.
    void presetMembers()
    {
        QFETCH(QByteArray, preset);
        QFETCH(int, yParam);
        QFETCH(int, xParam);
        QFETCH(int, yCount);
        QFETCH(int, xCount);
        QFETCH(double, xSize);
        WriteUserFile("{\"P\": " + preset + "}");
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        Activate(*dialog, QStringLiteral("P"));
        QCOMPARE(dialog->cbYParam->currentIndex(), yParam);
        QCOMPARE(dialog->cbXParam->currentIndex(), xParam);
        QCOMPARE(dialog->sbYCount->value(), yCount);
        QCOMPARE(dialog->sbXCount->value(), xCount);
        QCOMPARE(dialog->sbXSize->value(), xSize);
    }

    // A layer in a preset makes an undo step only if it differs from the current one. "Same"
    // repeats all three and gives none; "Changed" alters material and text but not the border,
    // which gives two.
    void presetLayersPushUndoSteps()
    {
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        const MaterialTestSettings& s = GetMaterialTestSettings();
        // Writes a live setting in the form the preset file uses, so the unchanged layers match
        // the current ones exactly.
        auto json = [](const CutSetting* c) {
            QJsonObject o;
            c->WriteJson(o, false);
            return o;
        };
        QJsonObject same;
        same.insert(QStringLiteral("MaterialCut"), json(s.material.get()));
        same.insert(QStringLiteral("TextCut"), json(s.text.get()));
        same.insert(QStringLiteral("BorderCut"), json(s.border.get()));
        QJsonObject changed = same;
        QJsonObject m = json(s.material.get());
        m.insert(QStringLiteral("speed"), 42.0);
        // The name in the file must be ignored: the material keeps the name it had, although its
        // speed is taken over.
        m.insert(QStringLiteral("name"), QStringLiteral("not used"));
        changed.insert(QStringLiteral("MaterialCut"), m);
        QJsonObject t = json(s.text.get());
        t.insert(QStringLiteral("maxPower"), 33.0);
        changed.insert(QStringLiteral("TextCut"), t);
        QJsonObject file;
        file.insert(QStringLiteral("Same"), same);
        file.insert(QStringLiteral("Changed"), changed);
        WriteUserFile(QJsonDocument(file).toJson());
        // The dialog was open before the file was written, so the list has to be read again before
        // either preset can be found.
        dialog->FillPresetList();
        const QString nameBefore = s.material->name;
        Activate(*dialog, QStringLiteral("Same"));
        QCOMPARE(UndoDepth(), 0);
        Activate(*dialog, QStringLiteral("Changed"));
        QCOMPARE(UndoDepth(), 2);
        QCOMPARE(s.material->SubLayersConst().at(0).speed, 42.0f);
        QCOMPARE(s.material->name, nameBefore);
        QCOMPARE(s.text->SubLayersConst().at(0).maxPower, 33.0f);
    }

    // Saves under the name "Mine" three times, from three starting points, and checks the proposed
    // name each time. The file is read back by Python, so the check doesn't depend on the dialog's
    // own reader.
    void savePreset()
    {
        GetAppGlobals().units.SetUnits(1); // mm/min
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        // Entered in mm/min but stored in mm/s: 600 / 60 = 10 and 1200 / 60 = 20.
        dialog->sbYMin->setValue(600.0);
        dialog->sbYMax->setValue(1200.0);
        dialog->cbXParam->setCurrentIndex(2); // Interval
        dialog->sbXMin->setValue(0.1);
        QString proposed;
        dialog->askPresetName = [&](const QString& proposal, QString& answer) {
            proposed = proposal;
            answer = QStringLiteral("Mine");
            return true;
        };
        dialog->pbSavePreset->click();
        // No preset is selected yet, so there is no name to propose.
        QCOMPARE(proposed, QString());
        QCOMPARE(dialog->cmbPreset->currentText(), QStringLiteral("Mine"));

        // Prints the values on one line so that they can be split into words. The sorted list of
        // layer names comes last because it contains spaces itself.
        const QString script = QStringLiteral(
            "import json,sys\n"
            "d = json.load(open(sys.argv[1]))['Mine']\n"
            "print(repr(float(d['YMin'])), repr(float(d['YMax'])), repr(float(d['XMin'])), d['YParam'], d['XParam'], d['XCount'],\n"
            "      d['MaterialCut']['index'] if 'index' in d['MaterialCut'] else '-', sorted(k for k in d if 'Cut' in k))\n")
                                   .replace(QStringLiteral("sys.argv[1]"), QStringLiteral("'%1'").arg(UserFile()));
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(script, QByteArray(), out, error), qPrintable(error));
        const QStringList words = QString::fromUtf8(out).simplified().split(QLatin1Char(' '));
        QCOMPARE(words.value(0), QStringLiteral("10.0"));
        QCOMPARE(words.value(1), QStringLiteral("20.0"));
        // The value passes through a float on its way to the file. The float nearest to 0.1 prints
        // as 0.10000000149011612 when read as a double.
        QCOMPARE(words.value(2), QStringLiteral("0.10000000149011612"));
        QCOMPARE(words.value(3), QStringLiteral("0"));
        QCOMPARE(words.value(4), QStringLiteral("2"));
        QCOMPARE(words.value(5), QStringLiteral("10"));
        // The list would be cut apart by the split into words, so it is searched for in the whole
        // output.
        QVERIFY(QString::fromUtf8(out).contains(QStringLiteral("['BorderCut', 'MaterialCut', 'TextCut']")));

        // A built-in current: its name with " (copy)" is proposed.
        Activate(*dialog, QStringLiteral("CO2 - Cut test"));
        // The callback still answers "Mine", so this save goes over the existing preset and not to
        // the proposed name.
        dialog->pbSavePreset->click();
        QCOMPARE(proposed, QStringLiteral("CO2 - Cut test (copy)"));
        // A user preset current: its own name; saving replaces it.
        dialog->askPresetName = [&](const QString& proposal, QString& answer) {
            proposed = proposal;
            answer = proposal;
            return true;
        };
        Activate(*dialog, QStringLiteral("Mine"));
        dialog->pbSavePreset->click();
        QCOMPARE(proposed, QStringLiteral("Mine"));
        QCOMPARE(dialog->UserPresets().size(), 1); // replaced, never duplicated
    }

    // Built-in presets can't be deleted, and the button doesn't even ask. For a user preset the
    // answer decides: after "no" it is still there, after "yes" it is gone.
    void deletePreset()
    {
        WriteUserFile(R"({"Wood": {"YCount": 4}})");
        ScriptedBoxes boxes;
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        Activate(*dialog, QStringLiteral("CO2 - Cut test"));
        dialog->pbDeletePreset->click();
        QVERIFY(boxes.boxes.isEmpty());
        Activate(*dialog, QStringLiteral("Wood"));
        boxes.answers = {false};
        dialog->pbDeletePreset->click();
        QCOMPARE(dialog->UserPresets().size(), 1);
        boxes.answers = {true};
        dialog->pbDeletePreset->click();
        QVERIFY(dialog->UserPresets().isEmpty());
        // Two questions for three clicks, as the click on the built-in preset asked nothing.
        QCOMPARE(boxes.boxes.size(), 2);
        QVERIFY(boxes.boxes.last().contains(QStringLiteral("Are you sure you want to delete the preset \"Wood\"?")));
    }

    // An imported preset whose name is taken gets the time added to its name, and the existing one
    // stays. YCount tells them apart: Wood must still have 4, not the 6 from the import.
    void importPresets()
    {
        WriteUserFile(R"({"Wood": {"YCount": 4}})");
        const QString source = WriteTestFile(*m_settings, QStringLiteral("in/wood.kwmt"),
                                             R"({"Wood": {"YCount": 6}})");
        // Stands in for the user's choice in the file dialog: it fills in the file and returns
        // true for accepted.
        SetQtFileDialogRunner([&](const FileDialogRequest&, QStringList& files, int&) {
            files = QStringList{source};
            return true;
        });
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        // A fixed clock makes the added time, and with it the new name, predictable.
        dialog->clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 3, 27)); };
        dialog->pbImport->click();
        QVERIFY(dialog->UserPresets().contains(QStringLiteral("Wood (Mar 5, 14:03:27)")));
        QCOMPARE(dialog->UserPresets().value(QStringLiteral("Wood")).toMap().value(QStringLiteral("YCount")).toInt(),
                 4);
        QCOMPARE(m_prefs->prefs.LastExportPath, QFileInfo(source).absolutePath());
        QByteArray out;
        QString error;
        // Sorting a Python dictionary gives its keys, so this prints the preset names and shows
        // that the import was also written to the file.
        QVERIFY2(RunPython(QStringLiteral("import json\nprint(sorted(json.load(open('%1'))))").arg(UserFile()),
                           QByteArray(), out, error),
                 qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("['Wood', 'Wood (Mar 5, 14:03:27)']"));
    }

    // Covers three stages of failure: valid JSON that isn't an object, an object without presets,
    // and text that ends too early. The last row has an empty message, which tells the test not to
    // check the parser's wording.
    void importFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("array") << QByteArray("[1, 2]") << "Image preset import data is invalid.";
        QTest::newRow("empty object") << QByteArray("{}") << "No data found in preset import file.";
        QTest::newRow("not JSON") << QByteArray("{\"a\": ") << QString();
    }
    // A failed import must show one error box and change nothing: no presets in the dialog and no
    // preset file on disk.
    void importFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString source = WriteTestFile(*m_settings, QStringLiteral("in/bad.kwmt"), bytes);
        SetQtFileDialogRunner([&](const FileDialogRequest&, QStringList& files, int&) {
            files = QStringList{source};
            return true;
        });
        ScriptedBoxes boxes;
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        dialog->pbImport->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes.first().contains(QStringLiteral("Error importing presets")));
        if (!message.isEmpty())
            QVERIFY2(boxes.boxes.first().contains(message), qPrintable(boxes.boxes.first()));
        QVERIFY(dialog->UserPresets().isEmpty());
        QVERIFY(!QFile::exists(UserFile()));
    }

    // Only the chosen presets reach the exported file. The chooser is offered both names, and the
    // current preset is the one checked at the start.
    void exportChosenPresets()
    {
        WriteUserFile(R"({"Wood": {"YCount": 4}, "Acrylic": {"XCount": 3}})");
        const QString target = m_settings->path() + QStringLiteral("/out/chosen.kwmt");
        // The target folder isn't part of the fresh settings folder, so the test makes it before
        // the export.
        QDir().mkpath(QFileInfo(target).absolutePath());
        SetQtFileDialogRunner([&](const FileDialogRequest&, QStringList& files, int&) {
            files = QStringList{target};
            return true;
        });
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        Activate(*dialog, QStringLiteral("Wood"));
        QStringList offered;
        QStringList startChecked;
        bool exporting = false;
        // names carries the checked presets in and the final choice out. Leaving it as it is and
        // returning true exports Wood alone.
        dialog->choosePresets = [&](const QString&, bool exportMode, const QStringList& all, QStringList& names) {
            exporting = exportMode;
            offered = all;
            startChecked = names;
            return true;
        };
        dialog->pbExport->click();
        QVERIFY(exporting);
        QCOMPARE(offered, (QStringList{"Acrylic", "Wood"}));
        QCOMPARE(startChecked, QStringList{"Wood"});
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(QStringLiteral("import json\nprint(json.load(open('%1')))").arg(target), QByteArray(), out,
                           error),
                 qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("{'Wood': {'YCount': 4}}"));
    }

    // Saving must fail with an error box and leave the old file untouched. The barrier is on the
    // folder, not on the file: the old file could still be written in place, but no new file can
    // be made beside it.
    void unwritablePresetsFile()
    {
        const QByteArray before = R"({"Wood": {"YCount": 4}})";
        WriteUserFile(before);
        const QString folder = m_settings->path() + QStringLiteral("/presets");
        // Root writes anywhere; an immutable folder takes no new file.
        const bool immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
        // Reached when chattr can't be run or is refused, as for an ordinary user. Removing the
        // write permission from the folder is then enough.
        if (!immutable)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // A failed check returns from the test at once, so the folder is unlocked by a guard.
        // Otherwise the temporary folder could not be removed later.
        auto restore = qScopeGuard([&] {
            if (immutable)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
            else
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        ScriptedBoxes boxes;
        ToolTestDriver driver;
        auto dialog = Open(&driver);
        dialog->askPresetName = [](const QString&, QString& answer) {
            answer = QStringLiteral("New");
            return true;
        };
        dialog->pbSavePreset->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY2(boxes.boxes.first().startsWith(QStringLiteral("critical | Error saving presets | ")),
                 qPrintable(boxes.boxes.first()));
        QFile f(UserFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The refill read the old file back.
        QVERIFY(!dialog->UserPresets().contains(QStringLiteral("New")));
    }
};

// As in the interval test, the include after this line supplies the meta-object code for the class
// defined in this source file.
QTEST_MAIN(TestMaterialTest)
#include "tst_materialtest.moc"
