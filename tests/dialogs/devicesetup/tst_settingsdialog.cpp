// The preferences dialog against a live preferences record in a temporary
// settings folder, with the main window's hooks and the event receiver
// recorded: what every control shows, what OK stores and what acts at once.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/foundation/SettingsHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/devicesetup/SettingsDialog.h"
#include "formats/svg/Nesting.h"
#include "support/PathFixtures.h"
#include "widgets/QNumEntry.h"

#include "support/TestSupport.h"
#include "support/WidgetFakes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace
{
// Installs itself as the settings hooks when built, so the dialog's calls land in these lists. A
// new spy is made for each test, which means the lists start empty and the reload count at zero.
struct PreviewSpy : RecordingWindow, SettingsHooks
{
    PreviewSpy() { SetSettingsHooks(this); }
    ~PreviewSpy() override
    {
        // The hook is taken down only while it still points here, so destroying this spy cannot
        // unhook another one installed after it.
        if (GetSettingsHooks() == this)
            SetSettingsHooks(nullptr);
    }
    void SetToolbarIconSize(int size) override { icons.append(size); }
    void ApplyUIFontSize(float value) override { fonts.append(value); }
    void ReloadSHXFonts() override { ++reloads; }
    QList<int> icons;
    QList<float> fonts;
    int reloads = 0;
};
// The desktop as the nesting hand-off sees it: the page it opens, its
// boxes, and no nested file chosen.
struct NestingDesk : NestingUi
{
    void CopyToClipboard(const QString& text) override { clipboard = text; }
    bool OpenUrl(const QUrl& url) override
    {
        // Recording the address and returning true makes the hand-off believe the page opened,
        // without starting a browser.
        opened.append(url.toString());
        return true;
    }
    void ShowInfo(const QString&, const QString& text) override { infos.append(text); }
    void ShowWarning(const QString&, const QString& text) override { warnings.append(text); }
    QString ChooseFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString clipboard;
    QStringList opened;
    QStringList infos;
    QStringList warnings;
};
} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    // Owned by this class from init() to cleanup(), and also published through SetAppPrefs().
    // Tests set fields here before building a dialog and read the same object back afterwards.
    AppPrefs* m_prefs = nullptr;
    PreviewSpy* m_window = nullptr;
    // Lives as long as the test class, unlike the preferences and the window, so init() has to
    // empty it.
    LaserEventRecorder m_events;
    // Read through the query installed in init() whenever modifiers are asked for, so a test can
    // press or release Shift while its dialog already exists.
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;

    // Finds a control by its object name. A failed lookup ends the whole run through qFatal() and
    // names the control, which is why callers can use the result without a null check.
    template <typename T> static T* C(SettingsDialog& d, const char* name)
    {
        T* w = d.Control<T>(name);
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

private slots:
    void initTestCase()
    {
        // A failure here stops Qt Test from running any of the tests, so none of them works
        // without a usable temporary folder.
        QVERIFY(m_settings.isValid());
        // The folder is shared by the whole class. Files written by one test outlive it, so a test
        // that checks whether a file exists must remove it first.
        SetSettingsFolder(m_settings.path());
    }

    void init()
    {
        // Runs before every test and before every data row. The fresh record gives default values,
        // which several tests compare against without setting them, such as the 5 mm normal
        // increment and the 10 mm grid.
        m_prefs = new AppPrefs;
        SetAppPrefs(m_prefs);
        m_window = new PreviewSpy;
        SetEventReceiver(&m_events);
        m_events.Clear();
        // The design units are global and do not follow the new preferences record. Without this
        // reset, a test that ran in inches would leave the next one showing inches.
        GetAppGlobals().designUnits.SetUnits(0);
        m_modifiers = Qt::NoModifier;
        // The query captures this object and replaces the real keyboard, so a key held down during
        // the run has no effect on the tests.
        SetKeyboardModifierQuery([this] { return m_modifiers; });
        // Removed so that opensOnEditorPage() can prove that building the dialog creates the file.
        QFile::remove(EnvSettings::FilePath());
    }

    void cleanup()
    {
        // The chooser set in shxFolder() refers to that test's local variables. cleanup() also
        // runs after a failed check, so the dangling references are dropped in that case too.
        SettingsDialog::SetFolderChooser({});
        SetKeyboardModifierQuery({});
        SetEventReceiver(nullptr);
        delete m_window;
        m_window = nullptr;
        // The global pointer is cleared before the record is deleted, so it never points at freed
        // memory.
        SetAppPrefs(nullptr);
        delete m_prefs;
        m_prefs = nullptr;
    }

    void opensOnEditorPage()
    {
        SettingsDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        auto* tabs = C<QTabWidget>(dialog, "tabWidget");
        QCOMPARE(tabs->count(), 5);
        // The page is identified by object name, which stays the same if the tab's caption
        // changes.
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tab1_EditorAndFonts"));
        QCOMPARE(tabs->tabText(4), QStringLiteral("Camera"));
        QCOMPARE(C<QComboBox>(dialog, "cbGridContrast")->count(), 4);
        // Opening writes the missing environment file.
        QVERIFY(QFile::exists(EnvSettings::FilePath()));
    }

    // The 1.75 row lies between two steps: it is labelled Medium and OK stores 1.5. Accepting the
    // dialog can therefore move a tolerance even when the user touched nothing.
    void curveQuality_data()
    {
        QTest::addColumn<float>("tolerance");
        QTest::addColumn<QString>("label");
        QTest::addColumn<float>("stored");
        QTest::newRow("2.0") << 2.0f << "Low" << 2.0f;
        QTest::newRow("1.75") << 1.75f << "Medium" << 1.5f;
        QTest::newRow("1.5") << 1.5f << "Medium" << 1.5f;
        QTest::newRow("1.0") << 1.0f << "High" << 1.0f;
        QTest::newRow("0.5") << 0.5f << "Perfect" << 0.5f;
    }

    void curveQuality()
    {
        QFETCH(float, tolerance);
        QFETCH(QString, label);
        QFETCH(float, stored);
        m_prefs->DisplayTolerance = tolerance;
        SettingsDialog dialog;
        QCOMPARE(C<QLabel>(dialog, "lblCurveQuality")->text(), label);
        // Calling the slot directly does what OK does without running the dialog modally. The
        // tests in this class store values this way throughout.
        dialog.on_buttonBox_accepted();
        QCOMPARE(m_prefs->DisplayTolerance, stored);
    }

    // A shade above 255 counts as Off. The 300 row is shown as Off and comes back from OK as 255,
    // while 208 and 192 match entries and return unchanged.
    void gridShade_data()
    {
        QTest::addColumn<int>("shade");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::newRow("300") << 300 << "Off" << 255;
        QTest::newRow("255") << 255 << "Off" << 255;
        QTest::newRow("208") << 208 << "Medium Contrast" << 208;
        QTest::newRow("192") << 192 << "High Contrast" << 192;
    }

    void gridShade()
    {
        QFETCH(int, shade);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        m_prefs->GridShade = shade;
        SettingsDialog dialog;
        QCOMPARE(C<QComboBox>(dialog, "cbGridContrast")->currentText(), shown);
        dialog.on_buttonBox_accepted();
        // Set through the raw field but read through the accessor, so the check is on the shade
        // that users of the preferences get.
        QCOMPARE(m_prefs->GetGridShade(), stored);
    }

    void autoSaveMinutes()
    {
        // 150 seconds is two and a half minutes. The spin box holds whole minutes and shows 2, and
        // OK writes 2 * 60 = 120, so the odd half minute is lost.
        m_prefs->AutoSaveSeconds = 150;
        SettingsDialog dialog;
        QCOMPARE(C<QSpinBox>(dialog, "sbAutoSaveMinutes")->value(), 2);
        dialog.on_buttonBox_accepted();
        QCOMPARE(m_prefs->AutoSaveSeconds, 120);
    }

    void inchLengths()
    {
        // The stored unit choice and the global design units are separate state, so both are set
        // before the dialog is built.
        m_prefs->units = 3;
        GetAppGlobals().designUnits.SetUnits(3);
        SettingsDialog dialog;
        // Lengths are kept in millimetres and shown in inches to four decimals: 1 / 25.4 gives
        // 0.0394, 5 / 25.4 gives 0.1969 and 20 / 25.4 gives 0.7874.
        QCOMPARE(C<QDoubleSpinBox>(dialog, "sbControlIncrement")->text(), QStringLiteral("0.0394"));
        QCOMPARE(C<QDoubleSpinBox>(dialog, "sbNormalIncrement")->text(), QStringLiteral("0.1969"));
        QCOMPARE(C<QDoubleSpinBox>(dialog, "sbShiftIncrement")->text(), QStringLiteral("0.7874"));
        // Limits are converted along with values: a maximum of 100 mm becomes 3.937 in.
        QCOMPARE(C<QDoubleSpinBox>(dialog, "sbGridSpacing")->maximum(), 3.937);
        // 25 mm is 0.9843 in. Comparing just the start leaves room for whatever the field shows
        // after the number.
        QVERIFY(C<QNumEntry>(dialog, "sbDefaultFontHeight")->text().startsWith(QStringLiteral("0.9843")));
        QVERIFY(C<QRadioButton>(dialog, "rbUnitIN")->isChecked());
        // Loading stored nothing but the same lengths.
        QCOMPARE(m_prefs->NormalMoveIncrement, 5.0f);
    }

    void unitRoundTripKeepsLengths()
    {
        SettingsDialog dialog;
        // click() is used because it also emits clicked(), as a user's press would.
        C<QRadioButton>(dialog, "rbUnitIN")->click();
        QVERIFY(GetAppGlobals().designUnits.IsInches());
        QCOMPARE(C<QDoubleSpinBox>(dialog, "sbGridSpacing")->text(), QStringLiteral("0.3937"));
        C<QRadioButton>(dialog, "rbUnitMM")->click();
        // 0.3937 * 25.4 is 9.99998, which the millimetre box must round back to 10.
        QCOMPARE(C<QDoubleSpinBox>(dialog, "sbGridSpacing")->value(), 10.0);
        QCOMPARE(C<QDoubleSpinBox>(dialog, "sbNormalIncrement")->value(), 5.0);
        // The increments are stored as they change, so the record may hold the rounded inch value:
        // 0.1969 * 25.4 = 5.00126. The tolerance of 0.002 covers that error and little more.
        QVERIFY(std::abs(m_prefs->NormalMoveIncrement - 5.0f) < 2e-3f);
        dialog.on_buttonBox_accepted();
        QVERIFY(std::abs(m_prefs->GetGridSpacing() - 10.0f) < 1e-3f);
    }

    void incrementsStoreAtOnceNodeSizeUndone()
    {
        {
            SettingsDialog dialog;
            // A move increment goes into the preferences as soon as its box changes, and rejecting
            // the dialog does not take it back.
            C<QDoubleSpinBox>(dialog, "sbShiftIncrement")->setValue(12.5);
            QCOMPARE(m_prefs->ShiftMoveIncrement, 12.5f);
            // Drops the events sent so far, so the list below holds just what the node size slider
            // sends.
            m_events.Clear();
            C<QSlider>(dialog, "hsNodeSize")->setValue(2);
            // The node size is also written at once, with a repaint so that the canvas can show
            // it. Unlike the increments, it is undone when the dialog is rejected.
            QCOMPARE(m_prefs->NodeCursorSize, 2);
            QCOMPARE(C<QLabel>(dialog, "lblNodeSize")->text(), QStringLiteral("Large"));
            QCOMPARE(m_events.types, QList<int>{LaserEvent_Repaint});
            dialog.reject();
        }
        // Back to the value from before the dialog opened, which is the default 0, while the
        // increment keeps its 12.5.
        QCOMPARE(m_prefs->NodeCursorSize, 0);
        QCOMPARE(m_prefs->ShiftMoveIncrement, 12.5f);
        {
            SettingsDialog dialog;
            C<QSlider>(dialog, "hsNodeSize")->setValue(3);
            dialog.on_buttonBox_accepted();
        }
        // After OK the previewed size stays, so the undo belongs to rejecting and not to closing
        // or destroying the dialog.
        QCOMPARE(m_prefs->NodeCursorSize, 3);
    }

    void dxfUnitsOutsideRange()
    {
        // No radio button stands for 9. The dialog must leave them all unchecked and OK must keep
        // the number, rather than fall back to a unit the user never chose.
        m_prefs->DXFUnits = 9;
        {
            SettingsDialog dialog;
            for (const char* name :
                 {"rb_dxf_mm", "rb_dxf_cm", "rb_dxf_m", "rb_dxf_mics", "rb_dxf_in", "rb_dxf_ft", "rb_dxf_km"})
                QVERIFY2(!C<QRadioButton>(dialog, name)->isChecked(), name);
            dialog.on_buttonBox_accepted();
        }
        QCOMPARE(m_prefs->DXFUnits, 9);
        m_prefs->DXFUnits = 4;
        SettingsDialog dialog;
        // The stored number selects the button: 4 is inches and 5 is feet.
        QVERIFY(C<QRadioButton>(dialog, "rb_dxf_in")->isChecked());
        C<QRadioButton>(dialog, "rb_dxf_ft")->setChecked(true);
        dialog.on_buttonBox_accepted();
        QCOMPARE(m_prefs->DXFUnits, 5);
    }

    void cameraRotateShownOnlyWhenOn_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void cameraRotateShownOnlyWhenOn()
    {
        QFETCH(bool, on);
        m_prefs->CameraRotate90 = on;
        SettingsDialog dialog;
        // The dialog is never shown here, so isVisible() would be false for every child.
        // isHidden() tells whether the check box itself was hidden.
        QCOMPARE(!C<QCheckBox>(dialog, "cbCameraRotate90")->isHidden(), on);
        QCOMPARE(C<QCheckBox>(dialog, "cbCameraRotate90")->isChecked(), on);
    }

    void unchangedOk()
    {
        const QString themeIni = ThemeIniPath();
        // The theme file must be gone at the start, since its absence after OK is one of the
        // things checked.
        QFile::remove(themeIni);
        {
            SettingsDialog dialog;
            m_events.Clear();
            // A theme from the list is written as the choice.
            auto* themes = C<QComboBox>(dialog, "cboTheme");
            QVERIFY(themes->count() >= 1);
            QCOMPARE(themes->itemText(0), m_prefs->SystemThemeLabel);
            // Opening the dialog has already written this file. Removing it now means that finding
            // it later proves OK writes it as well.
            QFile::remove(EnvSettings::FilePath());
            dialog.on_buttonBox_accepted();
            // With the camera settings untouched, OK must not tell listeners that they changed.
            QVERIFY(!m_events.types.contains(LaserEvent_CameraPrefsChanged));
            QCOMPARE(m_prefs->units, 0);
            QFile env(EnvSettings::FilePath());
            QVERIFY(env.open(QIODevice::ReadOnly));
            const QJsonObject vars = QJsonDocument::fromJson(env.readAll()).object();
            QCOMPARE(vars.size(), 4);
            // Values are stored as strings, as environment variables need, so a disabled switch is
            // the text 0 and not a number or a boolean.
            QCOMPARE(vars.value(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING")).toString(), QStringLiteral("0"));
            QVERIFY(!QFile::exists(themeIni));
            // A machine may offer nothing but the system entry, in which case there is no other
            // theme to pick.
            if (themes->count() > 1)
            {
                // Choosing a listed theme creates the file and going back to entry 0 removes it.
                // The system theme is thus recorded by the file's absence.
                themes->setCurrentIndex(1);
                dialog.on_buttonBox_accepted();
                QVERIFY(QFile::exists(themeIni));
                themes->setCurrentIndex(0);
                dialog.on_buttonBox_accepted();
                QVERIFY(!QFile::exists(themeIni));
            }
        }
        // A changed frame rate is announced.
        SettingsDialog dialog;
        m_events.Clear();
        C<QDoubleSpinBox>(dialog, "sbCameraModeFps")->setValue(5.0);
        dialog.on_buttonBox_accepted();
        // The count must be exactly one, so a single OK does not announce the change twice.
        QCOMPARE(m_events.types.count(LaserEvent_CameraPrefsChanged), 1);
    }

    // The nesting page address on the Import / Export page: checked as it
    // is typed with the hand-off's own rule, stored by OK, and then the page
    // Nest Selected opens.
    void nestingPageAddress_data()
    {
        // The unusable rows expect the address the test stores beforehand, so a bad entry leaves
        // the old one in place. An empty entry is accepted and stored, which leaves no page to
        // open. Blanks around an address are trimmed, but the case of its scheme is kept.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("stored");
        QTest::newRow("http, local stand-in")
            << "http://127.0.0.1:8765/nest" << true << "http://127.0.0.1:8765/nest";
        QTest::newRow("https, blanks around")
            << "  https://nest.example/app?x=1 " << true << "https://nest.example/app?x=1";
        QTest::newRow("upper-case scheme") << "HTTPS://nest.example/" << true << "HTTPS://nest.example/";
        QTest::newRow("none") << "" << true << "";
        QTest::newRow("local file") << "file:///tmp/nest.html" << false << "https://old.example/";
        QTest::newRow("script") << "javascript:alert(1)" << false << "https://old.example/";
        QTest::newRow("no host") << "https:///path" << false << "https://old.example/";
        QTest::newRow("plain words") << "nest page" << false << "https://old.example/";
    }
    void nestingPageAddress()
    {
        QFETCH(QString, typed);
        QFETCH(bool, usable);
        QFETCH(QString, stored);
        m_prefs->NestingPageUrl = QStringLiteral("https://old.example/");
        SettingsDialog dialog;
        auto* field = C<QLineEdit>(dialog, "leNestingPageUrl");
        QCOMPARE(field->text(), QStringLiteral("https://old.example/"));
        auto* tabs = C<QTabWidget>(dialog, "tabWidget");
        QCOMPARE(tabs->tabText(tabs->indexOf(C<QWidget>(dialog, "tab4_ImportExport"))),
                 QStringLiteral("Import / Export"));
        QVERIFY(C<QWidget>(dialog, "tab4_ImportExport")->isAncestorOf(field));
        QPushButton* ok = C<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
        QVERIFY(ok->isEnabled());
        // With the old address selected, the first typed key replaces it.
        field->selectAll();
        QTest::keyClicks(field, typed);
        // Typing an empty text sends no keys and would leave the selected address standing, so
        // that row clears the field explicitly.
        if (typed.isEmpty())
            field->clear();
        // OK and the message below are two sides of one check: an unusable address disables the
        // button and shows the label, and a usable one does the opposite.
        QCOMPARE(ok->isEnabled(), usable);
        auto* check = C<QLabel>(dialog, "lblNestingPageUrlCheck");
        QCOMPARE(check->isHidden(), usable);
        if (!usable)
            QCOMPARE(check->text(),
                     QStringLiteral("The nesting page address must be an http or https address."));
        // OK stores only what the hand-off may open.
        dialog.on_buttonBox_accepted();
        // The slot was called directly, past the disabled button, so this shows that storing makes
        // its own check and does not rely on the button's state.
        QCOMPARE(m_prefs->NestingPageUrl, stored);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        NestingDesk desk;
        Nesting nesting(&desk);
        nesting.exportFolder = folder.path();
        std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
        // No address is passed to the hand-off; it has to take the one OK has just stored in the
        // preferences.
        nesting.Run({square.get()});
        if (stored.isEmpty())
        {
            // Without an address no page is opened, and the warning tells the user where to set
            // one.
            QVERIFY(desk.opened.isEmpty());
            QCOMPARE(desk.warnings,
                     QStringList{QStringLiteral("The nesting page address must be an http or "
                                                "https address. Set it under Edit > Settings > "
                                                "Import / Export.")});
        }
        else
        {
            QCOMPARE(desk.opened, QStringList{QUrl(stored).toString()});
            QVERIFY(desk.warnings.isEmpty());
            QVERIFY(desk.clipboard.endsWith(QStringLiteral("KerfwerksNest.svg")));
        }
    }

    // 0 and 1 are millimetre choices, 2 and 3 are inch choices. Keeping the length unit keeps the
    // stored number, while switching it stores 3 for inches or 1 for millimetres, whichever speed
    // unit was in use before.
    void unitsChangeOnlyWithLength_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QByteArray>("radio");
        QTest::addColumn<int>("after");
        QTest::newRow("mm/s stays") << 0 << QByteArray("rbUnitMM") << 0;
        QTest::newRow("in/s stays") << 2 << QByteArray("rbUnitIN") << 2;
        QTest::newRow("mm to in") << 0 << QByteArray("rbUnitIN") << 3;
        QTest::newRow("in to mm") << 2 << QByteArray("rbUnitMM") << 1;
    }

    void unitsChangeOnlyWithLength()
    {
        QFETCH(int, stored);
        QFETCH(QByteArray, radio);
        QFETCH(int, after);
        m_prefs->units = stored;
        GetAppGlobals().designUnits.SetUnits(stored);
        SettingsDialog dialog;
        // In the first two rows the button is already checked. The click still emits clicked(), so
        // they prove that pressing the current unit does not rewrite the stored choice.
        C<QRadioButton>(dialog, radio.constData())->click();
        dialog.on_buttonBox_accepted();
        QCOMPARE(m_prefs->units, after);
    }

    void highDpiSliders()
    {
        // High DPI mode uses its own pair of preferences, which hold offsets around zero. The
        // ordinary pair gets clearly different values here, so reading or writing the wrong pair
        // would show.
        m_prefs->HighDpiScaling = true;
        m_prefs->ToolButtonSizeHDPI = -2;
        m_prefs->DisplayFontOffsetHDPI = 3.0f;
        m_prefs->ToolButtonSize = 5;
        m_prefs->DisplayFontHeight = 12.0f;
        SettingsDialog dialog;
        auto* icons = C<QSlider>(dialog, "hsIconSize");
        auto* font = C<QSlider>(dialog, "hsFontSize");
        QCOMPARE(icons->minimum(), -5);
        QCOMPARE(icons->maximum(), 5);
        QCOMPARE(font->minimum(), -4);
        QCOMPARE(font->maximum(), 4);
        QCOMPARE(icons->value(), -2);
        QCOMPARE(C<QLabel>(dialog, "lblIconSize")->text(), QStringLiteral("-2"));
        // Both ends and the middle of the range appear as plain numbers, without the words used
        // for the ordinary sizes.
        for (int v : {-4, 0, 4})
        {
            font->setValue(v);
            QCOMPARE(C<QLabel>(dialog, "lblFontSize")->text(), QString::number(v));
        }
        icons->setValue(1);
        font->setValue(-1);
        dialog.on_buttonBox_accepted();
        QCOMPARE(m_prefs->ToolButtonSizeHDPI, 1);
        QCOMPARE(m_prefs->DisplayFontOffsetHDPI, -1.0f);
        // OK in high DPI mode leaves the ordinary sizes alone, so they are still there when the
        // mode is switched off.
        QCOMPARE(m_prefs->ToolButtonSize, 5);
        QCOMPARE(m_prefs->DisplayFontHeight, 12.0f);
    }

    void previewsReachTheWindow()
    {
        SettingsDialog dialog;
        // Discards sizes that may have been sent while the dialog was being built.
        m_window->icons.clear();
        auto* icons = C<QSlider>(dialog, "hsIconSize");
        icons->setValue(4);
        QCOMPARE(m_window->icons, QList<int>{4});
        QCOMPARE(C<QLabel>(dialog, "lblIconSize")->text(), QStringLiteral("Large"));
        QCOMPARE(m_prefs->ToolButtonSize, 2); // stored only on OK
        auto* font = C<QSlider>(dialog, "hsFontSize");
        // 7 is the one size tried here that is shown as a word; 11 appears as a number.
        font->setValue(7);
        QCOMPARE(C<QLabel>(dialog, "lblFontSize")->text(), QStringLiteral("Default"));
        font->setValue(11);
        QCOMPARE(C<QLabel>(dialog, "lblFontSize")->text(), QStringLiteral("11"));
        // Moving the font slider changes just its label. The window gets the new size on release,
        // so it is not given a new font for each step of a drag.
        QVERIFY(m_window->fonts.isEmpty());
        // setValue() does not emit sliderReleased(), so the end of the drag is signalled by hand.
        emit font->sliderReleased();
        QCOMPARE(m_window->fonts, QList<float>{11.0f});
    }

    void shxFolder()
    {
        RecordingBoxes boxes;
        // The chooser below captures this list by reference, so changing it later changes what the
        // next call selects.
        QStringList chosen{QStringLiteral("/fonts/shx")};
        QStringList starts;
        QStringList captions;
        SettingsDialog::SetFolderChooser(
            [&](QWidget*, const QString& caption, const QString& start, bool, QStringList& selected)
            {
                starts.append(start);
                captions.append(caption);
                selected = chosen;
                // Returning true stands for a confirmed choice, whatever number of folders was
                // selected.
                return true;
            });
        m_prefs->LastImportPath = QStringLiteral("/imports");
        SettingsDialog dialog;
        QCOMPARE(C<QLabel>(dialog, "lblSHXPath")->text(), QStringLiteral("No SHX Font Path Configured"));
        QVERIFY(!C<QToolButton>(dialog, "pbClearSHXFonts")->isEnabled());
        // Shift with no folder set still opens the chooser.
        m_modifiers = Qt::ShiftModifier;
        dialog.on_pbSetSHXPath_clicked();
        // With no font folder set, browsing starts from the last import folder.
        QCOMPARE(starts, QStringList{"/imports"});
        QCOMPARE(captions, QStringList{"Select SHX Font Directory"});
        QCOMPARE(m_prefs->SHXPath, QStringLiteral("/fonts/shx"));
        QCOMPARE(m_window->reloads, 1);
        QVERIFY(C<QToolButton>(dialog, "pbClearSHXFonts")->isEnabled());
        // With a folder set, Shift asks to clear it; No keeps it.
        boxes.yesNo = {false, true};
        // The two answers are used in order: this click gets No and the next one gets Yes.
        dialog.on_pbSetSHXPath_clicked();
        QCOMPARE(boxes.Titles(), QStringList{"Confirm Clear SHX Fonts"});
        QCOMPARE(m_prefs->SHXPath, QStringLiteral("/fonts/shx"));
        dialog.on_pbSetSHXPath_clicked();
        QVERIFY(m_prefs->SHXPath.isEmpty());
        // The count goes from 1 to 2 across both clicks, so the declined question did not reload
        // the fonts.
        QCOMPARE(m_window->reloads, 2);
        QVERIFY(!C<QToolButton>(dialog, "pbClearSHXFonts")->isEnabled());
        // Several folders: nothing stored, the fonts rescanned anyway.
        m_modifiers = Qt::NoModifier;
        chosen = {QStringLiteral("/a"), QStringLiteral("/b")};
        dialog.on_pbSetSHXPath_clicked();
        QVERIFY(m_prefs->SHXPath.isEmpty());
        // Two selected folders are too many to store, yet the reload count still rises to 3.
        QCOMPARE(m_window->reloads, 3);
    }
};

// Supplies main() with the application object that the dialogs need. The moc output is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
