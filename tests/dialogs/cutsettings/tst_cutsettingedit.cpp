// The gantry layer settings dialog: its life cycle (the DPI check, titles,
// sub-layer limits, the palette, the first show, the help key, a silent
// build), loading and storing a layer across unit systems and drivers, the
// controls that follow others, the tab controls with the live preview, the
// defaults and sub-layers, and the faults it mends.

#include "dialogs/cutsettings/CutSettingEdit.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/Core_Theme.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutLibraryLink.h"
#include "CoreGui/settings/LayerTables.h"
#include "widgets/LayerSwatches.h"

#include "support/InterfaceFont.h"
#include "support/LayerDialogFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QStackedWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <cmath>
#include <functional>

namespace
{
// Opens CutSettingEdit on layers made by the test, works its controls by object name, and compares
// the working copies with the values expected. A test first builds a LayerDialogScope for
// preferences, device and message boxes, then the layers and the driver, then the dialog, because
// the dialog reads all of these while it loads. What is typed goes to the working copy on OK or
// when another tab or layer is chosen, while the tab controls write to the source layer's
// savedTabs at once. The roundTrip table describes shown and stored values as data. The layer
// tables and the settings folder are set up once and shared by the whole run.
enum DriverKind
{
    NoDriver,
    GantryDriver,
    CorvaneDriver,
    Ruida5Driver,
    Ruida6Driver,
};

// A new driver for each call, owned by the caller. NoDriver and any unknown number give null,
// which the dialog accepts as having no driver.
std::unique_ptr<FakeLayerDriver> MakeDriver(int kind)
{
    switch (kind)
    {
    case GantryDriver:
        return std::make_unique<FakeLayerDriver>(FakeLayerDriver::Gantry);
    case CorvaneDriver:
        return std::make_unique<FakeLayerDriver>(FakeLayerDriver::CorvanePro);
    case Ruida5Driver:
        // The number is the model; roundTrip expects the caption "Air Assist" from model 5 and
        // "High Air" from model 6.
        return std::make_unique<FakeLayerDriver>(FakeLayerDriver::Ruida, 5);
    case Ruida6Driver:
        return std::make_unique<FakeLayerDriver>(FakeLayerDriver::Ruida, 6);
    default:
        return nullptr;
    }
}

// The dialog is filled but not shown. It goes on using the layers after this call, so the layers
// and the driver have to outlive it: tests declare them first, and locals are destroyed in reverse
// order.
std::unique_ptr<CutSettingEdit> Open(const QList<CutSetting*>& layers, int index, Protocol* driver)
{
    auto dialog = std::make_unique<CutSettingEdit>();
    dialog->SetCutSettings(layers, index, driver);
    return dialog;
}

// One shown value: a property of a named control.
struct Shown
{
    QString object;
    QString property; // "value", "checked", "text", "toolTip", "hidden", "enabled", "advanced"
    // Its type decides the comparison in CheckShown: a double is compared with a tolerance,
    // anything else exactly. Write 50.0 for a box with decimals and 1 for a whole-number box.
    QVariant want;
};

// One stored value, read from the working copy.
struct Stored
{
    QString what;
    // Gives a double for any kind of field, with 1 and 0 for a bool, so one column can hold
    // numbers and switches.
    std::function<double(const CutSetting&)> read;
    double want;
};

using Setup = std::function<void(CutSetting&)>;
using Edit = std::function<void(QWidget*)>;

// Returns an empty string on a match. Otherwise the text names the control, the property and both
// values, and the caller can gather several before failing.
QString CheckShown(QWidget* dialog, const Shown& s)
{
    // "advanced" is no widget property. It asks whether the named tab widget has a tab titled
    // Advanced, and want says whether it should.
    if (s.property == QLatin1String("advanced"))
    {
        auto* tabs = Child<QTabWidget>(dialog, qPrintable(s.object));
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles.append(tabs->tabText(i));
        return titles.contains(QStringLiteral("Advanced")) == s.want.toBool()
                   ? QString()
                   : QStringLiteral("%1 tabs %2").arg(s.object, titles.join(','));
    }
    auto* w = Child<QWidget>(dialog, qPrintable(s.object));
    QVariant got;
    // Asked through NotHidden and not isVisible(), which would be false for every control because
    // roundTrip does not show the dialog.
    if (s.property == QLatin1String("hidden"))
        got = !NotHidden(w);
    else if (s.property == QLatin1String("enabled"))
        got = w->isEnabled();
    else
        got = w->property(qPrintable(s.property));
    bool same = got == s.want;
    // The tolerance is one millionth of the wanted value, and at least one millionth: 6000 may be
    // off by 0.006, 0.01 by 0.000001. That absorbs float conversions but not a value rounded to
    // too few decimals.
    if (s.want.typeId() == QMetaType::Double)
        same = std::abs(got.toDouble() - s.want.toDouble()) <= 1e-6 * std::max(1.0, std::abs(s.want.toDouble()));
    return same ? QString()
                : QStringLiteral("%1.%2 is %3, not %4").arg(s.object, s.property, got.toString(), s.want.toString());
}

// Takes a pointer to member, so a table row can name the field it sets: Sub0(s,
// &CutSubLayer::kerf) = 0.254f writes to the first sub-layer. The reference holds until the list
// of sub-layers changes.
float& Sub0(CutSetting& s, float CutSubLayer::*field)
{
    return s.SubLayers()[0].*field;
}
} // namespace

// QTest::addColumn and QFETCH need these types known to the meta-object system. The macro has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(QList<Shown>)
Q_DECLARE_METATYPE(QList<Stored>)

// Catches the pages the help key opens.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Called by name: helpKey passes "open" as a string, so a new name has to be changed there
    // too.
    void open(const QUrl& url) { urls.append(url); }
};

// One object runs all the tests, so m_settings lasts for the whole run, while each test builds its
// own LayerDialogScope and so gets its own preferences, device and recorded boxes.
class TestCutSettingEdit : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        // Whether every control of the form shows whole is measured in the
        // project's font, not in whichever the machine prefers.
        UseProjectInterfaceFont();
        RegisterBuiltInResources();
        QVERIFY(m_settings.isValid());
        // Set before the layer tables are built, so that from then on the settings folder is the
        // temporary one.
        SetSettingsFolder(m_settings.path());
        InitLayerTables();
    }
    void cleanupTestCase() { FreeLayerTables(); }
    // Runs after each test and each data row. It drops the key query that resetToDefault installs,
    // which would otherwise go on reporting Shift to later tests.
    void cleanup() { SetKeyboardModifierQuery({}); }

    // --- life cycle ---------------------------------------------------------

    void dpiCheck_data()
    {
        QTest::addColumn<bool>("beginner");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("limit"); // 0: no question
        // Threshold, newsprint and halftone (0, 6 and 7) are questioned above 1000 DPI, the other
        // modes tried above 600. The comparison is strict: 1000 and 600 themselves pass.
        QTest::newRow("threshold 800") << false << int(CutType_Image) << 0 << 800 << 0;
        QTest::newRow("threshold 1000") << false << int(CutType_Image) << 0 << 1000 << 0;
        QTest::newRow("threshold 1001") << false << int(CutType_Image) << 0 << 1001 << 1000;
        QTest::newRow("newsprint 1001") << false << int(CutType_Image) << 6 << 1001 << 1000;
        QTest::newRow("halftone 1001") << false << int(CutType_Image) << 7 << 1001 << 1000;
        QTest::newRow("ordered 600") << false << int(CutType_Image) << 1 << 600 << 0;
        QTest::newRow("ordered 601") << false << int(CutType_Image) << 1 << 601 << 600;
        QTest::newRow("grayscale 601") << false << int(CutType_Image) << 9 << 601 << 600;
        // In beginner mode 600 is the limit for all ten modes, also for the three that otherwise
        // reach 1000.
        for (int mode = 0; mode <= 9; ++mode)
            QTest::addRow("beginner mode %d 601", mode) << true << int(CutType_Image) << mode << 601 << 600;
        QTest::newRow("beginner 600") << true << int(CutType_Image) << 0 << 600 << 0;
        // A vector layer has no image resolution to question, so even 2000 passes.
        QTest::newRow("vector layer 2000") << false << int(CutType_Line) << 0 << 2000 << 0;
    }
    void dpiCheck()
    {
        QFETCH(bool, beginner);
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(int, dpi);
        QFETCH(int, limit);
        LayerDialogScope scope;
        scope.prefs.SimpleMode = beginner;
        auto layer = MakeLayer(1, CutType(type));
        layer->ditherMode = DitherMode(mode);
        auto dialog = Open({layer.get()}, 0, nullptr);
        dialog->show();
        Child<QSpinBox>(dialog.get(), "sbImgDPI")->setValue(dpi);
        // An edit that has nothing to do with the DPI. Further down it shows that OK had stored
        // the controls before the question was asked.
        Child<QDoubleSpinBox>(dialog.get(), "sbSpeed")->setValue(42);
        // Queued in every row; where no question is expected it stays unused.
        scope.boxes.answers = {false};
        PressOk(dialog.get());
        // Without a limit OK closes the dialog at once, and the checks for the question below do
        // not apply.
        if (limit == 0)
        {
            QVERIFY2(scope.boxes.boxes.isEmpty(), qPrintable(scope.boxes.boxes.join('\n')));
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QVERIFY(!dialog->isVisible());
            return;
        }
        QCOMPARE(scope.boxes.boxes.size(), 1);
        QCOMPARE(scope.boxes.Titles().first(), QStringLiteral("Setting sanity check"));
        QVERIFY(scope.boxes.boxes.first().contains(QStringLiteral("Your DPI setting is over %1,").arg(limit)));
        // No: the dialog stays, with the controls stored all the same.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->WorkingCopies().first().SubLayersConst().first().speed, 42.0f);
        QCOMPARE(dialog->WorkingCopies().first().dpi, float(dpi));
        // Yes accepts.
        scope.boxes.answers = {true};
        PressOk(dialog.get());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());
    }

    void titles_data()
    {
        QTest::addColumn<bool>("beginner");
        QTest::addColumn<QString>("title");
        QTest::newRow("normal") << false << QStringLiteral("Cut Settings Editor");
        QTest::newRow("beginner") << true << QStringLiteral("Cut Settings Editor (Beginner Mode)");
    }
    void titles()
    {
        QFETCH(bool, beginner);
        QFETCH(QString, title);
        LayerDialogScope scope;
        // Has to come before the dialog is built: the title is compared straight after
        // construction, with no layer given.
        scope.prefs.SimpleMode = beginner;
        CutSettingEdit dialog;
        QCOMPARE(dialog.windowTitle(), title);
    }

    // A layer holds 1 to 11 sub-layers. From one, ten adds reach 11 and switch Add and Clone off;
    // one removal switches them on again. Remove is off while a single sub-layer is left.
    void subLayerLimits()
    {
        LayerDialogScope scope;
        auto layer = MakeLayer(2);
        auto dialog = Open({layer.get()}, 0, nullptr);
        auto* add = Child<QToolButton>(dialog.get(), "btnAddSubLayer");
        auto* clone = Child<QToolButton>(dialog.get(), "btnCloneSubLayer");
        auto* remove = Child<QToolButton>(dialog.get(), "btnRemoveSubLayer");
        auto* tabs = Child<QTabBar>(dialog.get(), "tabCuts");
        QVERIFY(!remove->isEnabled());
        QVERIFY(add->isEnabled() && clone->isEnabled());
        for (int n = 2; n <= 11; ++n)
        {
            add->click();
            QCOMPARE(dialog->EditingCopy().SubLayerCount(), n);
            QCOMPARE(tabs->count(), n);
            // A new sub-layer goes to the end and becomes the current tab.
            QCOMPARE(tabs->currentIndex(), n - 1);
        }
        QVERIFY(!add->isEnabled() && !clone->isEnabled());
        QVERIFY(remove->isEnabled());
        // The buttons are off, and the operations refuse too.
        QMetaObject::invokeMethod(dialog.get(), "on_btnAddSubLayer_clicked");
        // invokeMethod reaches the slot by its name, past the disabled button, so it is the limit
        // inside the operation that is tested. The string has to follow the slot's name.
        QMetaObject::invokeMethod(dialog.get(), "on_btnCloneSubLayer_clicked");
        QCOMPARE(dialog->EditingCopy().SubLayerCount(), 11);
        remove->click();
        QCOMPARE(dialog->EditingCopy().SubLayerCount(), 10);
        QVERIFY(add->isEnabled() && clone->isEnabled());
    }

    // The palette shows for several layers and hides for a single one. Its current row is the
    // index handed to SetCutSettings, and that row's swatch carries the ring.
    void palette()
    {
        LayerDialogScope scope;
        auto a = MakeLayer(3);
        auto b = MakeLayer(7);
        auto c = MakeLayer(12);
        {
            CutSettingEdit single;
            single.SetCutSetting(*a, nullptr);
            QVERIFY(!NotHidden(Child<QListWidget>(&single, "lwPalette")));
        }
        auto dialog = Open({a.get(), b.get(), c.get()}, 1, nullptr);
        auto* list = Child<QListWidget>(dialog.get(), "lwPalette");
        QVERIFY(NotHidden(list));
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentRow(), 1);
        const int indexes[] = {3, 7, 12};
        for (int i = 0; i < 3; ++i)
        {
            const QImage shown = list->item(i)->icon().pixmap(60, 40).toImage();
            const QImage plain = LayerSwatchIcon(indexes[i], false).pixmap(60, 40).toImage();
            const QImage framed = LayerSwatchIcon(indexes[i], true).pixmap(60, 40).toImage();
            // Guards the checks that follow: if the plain and the framed swatch looked alike,
            // comparing with either would prove nothing.
            QVERIFY(plain != framed);
            QCOMPARE(shown, i == 1 ? framed : plain);
            // The item stores its row and not the layer's number: 0, 1 and 2 for the layers 3, 7
            // and 12.
            QCOMPARE(list->item(i)->data(Qt::UserRole).toInt(), i);
            QCOMPARE(list->item(i)->toolTip(), QString::asprintf("C%02d", indexes[i]));
        }
        // Choosing another swatch moves the ring.
        list->setCurrentRow(2);
        QCOMPARE(dialog->CurrentIndex(), 2);
        QCOMPARE(list->item(2)->icon().pixmap(60, 40).toImage(), LayerSwatchIcon(12, true).pixmap(60, 40).toImage());
        // The swatch that was left has to be redrawn as well, or two rings would show.
        QCOMPARE(list->item(1)->icon().pixmap(60, 40).toImage(), LayerSwatchIcon(7, false).pixmap(60, 40).toImage());
    }

    // The first show is at most 500 pixels wide for every layer kind, with
    // one layer or several (the palette takes room), and no control is cut
    // off; an image layer chosen later from the palette keeps the width.
    void firstShowWidth_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("layers");
        QTest::newRow("line") << int(CutType_Line) << 1;
        QTest::newRow("fill") << int(CutType_Fill) << 1;
        QTest::newRow("offset fill") << int(CutType_OffsetFill) << 1;
        QTest::newRow("image") << int(CutType_Image) << 1;
        QTest::newRow("line, palette") << int(CutType_Line) << 3;
        QTest::newRow("image, palette") << int(CutType_Image) << 3;
    }
    void firstShowWidth()
    {
        QFETCH(int, type);
        QFETCH(int, layers);
        LayerDialogScope scope;
        // Owns the layers, while list holds the same ones as plain pointers. Growing the vector
        // moves the owners but not the layers, so the pointers stay good. It is declared before
        // the dialog and so outlives it.
        std::vector<std::unique_ptr<CutSetting>> owned;
        QList<CutSetting*> list;
        for (int i = 0; i < layers; ++i)
        {
            // With several layers the last is an image whatever the row names, ready to be chosen
            // later. i > 0 keeps a single layer at the row's own type.
            const bool last = i == layers - 1 && i > 0;
            owned.push_back(MakeLayer(4 + i, last ? CutType_Image : CutType(type)));
            list.append(owned.back().get());
        }
        auto dialog = Open(list, 0, nullptr);
        dialog->show();
        // The sizes are judged after the window has come up, when the layout has been applied.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QVERIFY2(dialog->width() <= 500, qPrintable(QString::number(dialog->width())));
        // Below the minimum hint the 500 pixels would have been reached by squeezing the controls.
        QVERIFY(dialog->width() >= dialog->minimumSizeHint().width());
        QVERIFY(dialog->height() >= dialog->minimumSizeHint().height());
        // The button row is whole: OK and Cancel inside the dialog.
        auto* box = Child<QDialogButtonBox>(dialog.get(), "buttonBox");
        // mapTo gives the button's corner in dialog coordinates; its own position is relative to
        // the button box and could not be compared with the dialog's rect.
        for (QAbstractButton* button : box->buttons())
            QVERIFY(dialog->rect().contains(QRect(button->mapTo(dialog.get(), QPoint(0, 0)), button->size())));
        QCOMPARE(FirstClippedControl(dialog.get()), QString());
        if (layers > 1)
        {
            // The last listed layer is an image: choosing it later keeps
            // every control whole in the width of the first show.
            const int width = dialog->width();
            Child<QListWidget>(dialog.get(), "lwPalette")->setCurrentRow(layers - 1);
            QCOMPARE(Child<QStackedWidget>(dialog.get(), "swTypePane")->currentWidget()->objectName(),
                     QStringLiteral("pgScanImg"));
            // Tried repeatedly, since the new page is laid out while events are handled. An empty
            // name means that no control is cut off.
            QTRY_COMPARE(FirstClippedControl(dialog.get()), QString());
            QVERIFY(dialog->width() <= std::max(width, 500));
        }
    }

    // The pages' heights are measured once, on the first page choice, with
    // a buffer of the font height x 6 + the pixel ratio x 35.
    void paneHeights()
    {
        LayerDialogScope scope;
        // Pins the font height, so the buffer can be worked out: 10 x 6 + 1 x 35 = 95 at a pixel
        // ratio of 1. The override is taken back right after Open, as the measuring is done by
        // then.
        Core_Theme::SetFontHeightOverride(10);
        auto layer = MakeLayer(32);
        // Has to start before Open: the heights are measured in there, and the debug lines are the
        // trace of it.
        MessageCapture capture(true);
        auto dialog = Open({layer.get()}, 0, nullptr);
        Core_Theme::SetFontHeightOverride(0);
        const QStringList lines = capture.DebugTexts();
        // The filter matches "Font Height:" and "Buffer Height:" alike, so the comparison also
        // proves that each was printed once, in this order.
        QCOMPARE(lines.filter(QStringLiteral("Height:")),
                 (QStringList{QStringLiteral("Font Height:\t\t 10"), QStringLiteral("Buffer Height:\t\t 95")}));
        QCOMPARE(lines.filter(QStringLiteral("Pixel Ratio:")), QStringList{QStringLiteral("Pixel Ratio:\t\t 1")});
        auto* pane = Child<QStackedWidget>(dialog.get(), "swTypePane");
        const int line = pane->maximumHeight();
        auto* tabs = Child<QTabWidget>(dialog.get(), "twLine");
        // The limit is the larger of the tab widget's present height and its size hint, plus the
        // buffer of 95.
        QCOMPARE(line, std::max(tabs->height(), tabs->sizeHint().height()) + 95);
        // The fill page is given the line page's height; measured only once.
        Child<QComboBox>(dialog.get(), "cbCutMode")->setCurrentIndex(CutType_Fill);
        QCOMPARE(pane->maximumHeight(), line);
        // The one line is from Open; choosing another page has measured nothing new.
        QCOMPARE(capture.DebugTexts().filter(QStringLiteral("Buffer Height:")).size(), 1);
    }

    // F1 has to open the help page of this dialog, and neither close it nor set off its default
    // button.
    void helpKey()
    {
        LayerDialogScope scope;
        QFile index(SettingsFolder() + QStringLiteral("/docs.json"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // Two entries with different pages, so the address caught at the end tells which key the
        // dialog looked up.
        index.write("{\"CutSettings\": \"https://docs.test/cut\", \"CutSettingsGalvo\": \"https://docs.test/galvo\"}");
        // Closed before LoadIndex, so the text is on disk when it is read.
        index.close();
        GetCoreDocs().LoadIndex();
        UrlCatcher catcher;
        // Sends https pages to the catcher and not to a browser. The handler is removed before the
        // pages are compared, so a mismatch there leaves no handler pointing at this local object.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        auto layer = MakeLayer(5);
        auto dialog = Open({layer.get()}, 0, nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* ok = Child<QDialogButtonBox>(dialog.get(), "buttonBox")->button(QDialogButtonBox::Ok);
        // OK would answer to Return. The checks at the end, dialog visible and result 0, show that
        // F1 did not act on it.
        QVERIFY(ok->isDefault() || ok->autoDefault());
        QTest::keyClick(dialog.get(), Qt::Key_F1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://docs.test/cut"))});
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), 0);
    }

    // The build connects the slots last: none of them runs, so nothing they
    // would change has changed and no repaint was asked for.
    void quietConstruction()
    {
        LayerDialogScope scope;
        // A bare form made from the same Ui class supplies the texts and pictures as designed.
        // Where the dialog still shows the same, the slot that would rewrite them has not run.
        QDialog plain;
        Ui::CutSettingEdit form;
        form.setupUi(&plain);
        CutSettingEdit dialog;
        // No event at all, so the document was not asked to repaint.
        QCOMPARE(scope.doc.events.types, QList<int>{});
        QCOMPARE(Child<QLabel>(&dialog, "lblKerfDir")->text(), form.lblKerfDir->text());
        QCOMPARE(Child<QLabel>(&dialog, "lblZOffsetDir")->text(), form.lblZOffsetDir->text());
        QCOMPARE(Child<QComboBox>(&dialog, "cbImgMode")->toolTip(), form.cbImgMode->toolTip());
        QCOMPARE(Child<QLabel>(&dialog, "lblDitherPreview")->pixmap().toImage(),
                 form.lblDitherPreview->pixmap().toImage());
        QCOMPARE(Child<QLabel>(&dialog, "lblOverscanSuffix")->text(), form.lblOverscanSuffix->text());
        // The mode list carries each mode's help as its tool tip.
        auto* modes = Child<QComboBox>(&dialog, "cbImgMode");
        // Modes 0 to 9, the same range that dpiCheck_data goes through.
        QCOMPARE(modes->count(), 10);
        for (int i = 0; i < modes->count(); ++i)
            QCOMPARE(modes->itemData(i, Qt::ToolTipRole).toString(), CutSetting::DitherModeTooltip(i));
    }

    // --- loading and storing --------------------------------------------------

    void roundTrip_data()
    {
        // A row is carried out in the order of its columns: units, driver and device settings
        // first, then setup on the source layer, the shown checks, the edit, OK and the stored
        // checks. A row with an untouched edit shows that loading and storing cancel each other
        // out.
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("driver");
        QTest::addColumn<bool>("beginner");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QList<Shown>>("shown");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QList<Stored>>("stored");

        // Placeholders for rows that change nothing in the layer or nothing in the dialog.
        const Setup none = [](CutSetting&) {};
        const Edit untouched = [](QWidget*) {};
        auto speed = [](const CutSetting& s) { return double(s.SubLayersConst().first().speed); };
        // Builds a reader from a pointer to member. There are three of these because float, qint32
        // and bool members have pointers of different types; each turns its field into a double.
        auto sub = [](float CutSubLayer::*f) {
            return [f](const CutSetting& s) { return double(s.SubLayersConst().first().*f); };
        };
        auto subInt = [](qint32 CutSubLayer::*f) {
            return [f](const CutSetting& s) { return double(s.SubLayersConst().first().*f); };
        };
        auto subBool = [](bool CutSubLayer::*f) {
            return [f](const CutSetting& s) { return s.SubLayersConst().first().*f ? 1.0 : 0.0; };
        };

        // Speeds are stored in mm/s: 100 x 60 = 6000 on the box, and 100 again after OK.
        QTest::newRow("speed, mm/min, gantry")
            << 1 << int(GantryDriver) << false << QJsonObject() << Setup([](CutSetting& s) { Sub0(s, &CutSubLayer::speed) = 100; })
            << QList<Shown>{{"sbSpeed", "value", 6000.0}, {"lblSpeed", "text", QStringLiteral("Speed (mm/min)")}}
            << untouched << QList<Stored>{{"speed", speed, 100}};
        // Here the edit tests the way back: 600 in/min x 25.4 / 60 = 254 mm/s.
        QTest::newRow("speed typed, in/min")
            << 3 << int(NoDriver) << false << QJsonObject() << none
            // 100 mm/s x 60 / 25.4, to the two decimals the rule gives this factor.
            << QList<Shown>{{"sbSpeed", "value", 236.22}}
            << Edit([](QWidget* d) { Child<QDoubleSpinBox>(d, "sbSpeed")->setValue(600); })
            << QList<Stored>{{"speed", speed, 600 * 25.4 / 60}};
        // Systems 2 to 5 show these lengths in inches: a kerf of 0.254 mm is 0.01 in, a tab
        // spacing of 50.8 mm is 2 in. Stored, they stay in millimetres and must come back
        // unchanged.
        for (int system : {2, 3, 4, 5})
        {
            QTest::addRow("kerf, system %d", system)
                << system << int(GantryDriver) << false << QJsonObject()
                << Setup([](CutSetting& s) { Sub0(s, &CutSubLayer::kerf) = 0.254f; })
                << QList<Shown>{{"sbKerf", "value", 0.01}, {"lblKerf", "text", QStringLiteral("Kerf offset (in)")}}
                << untouched << QList<Stored>{{"kerf", sub(&CutSubLayer::kerf), double(0.254f)}};
            QTest::addRow("tab spacing, system %d", system)
                << system << int(GantryDriver) << false << QJsonObject()
                << Setup([](CutSetting& s) { s.tabSpacing = 50.8f; })
                << QList<Shown>{{"sbTabSpacing", "value", 2.0}} << untouched
                << QList<Stored>{{"tab spacing", [](const CutSetting& s) { return double(s.tabSpacing); }, double(50.8f)}};
        }
        // Systems 4 and 5 keep the fill interval in millimetres although other lengths are in
        // inches: 0.1 mm is shown as 0.1, and 25.4 / 0.1 gives 254 lines per inch.
        for (int system : {4, 5})
            QTest::addRow("fill interval in millimetres, system %d", system)
                << system << int(GantryDriver) << false << QJsonObject()
                << Setup([](CutSetting& s) { Sub0(s, &CutSubLayer::interval) = 0.1f; })
                << QList<Shown>{{"sbInterval", "value", 0.1}, {"sbLinesPerInch", "value", 254.0}} << untouched
                << QList<Stored>{{"interval", sub(&CutSubLayer::interval), double(0.1f)}};
        for (int system = 0; system <= 5; ++system)
        {
            // 254 DPI is an interval of 25.4 / 254 = 0.1 mm. Only systems 2 and 3 turn that into
            // inches, 0.1 / 25.4 = 0.003937; the others show 0.1.
            const double shown = (system == 2 || system == 3) ? 0.1 / 25.4 : 0.1;
            QTest::addRow("image interval of 254 DPI, system %d", system)
                << system << int(GantryDriver) << false << QJsonObject()
                << Setup([](CutSetting& s) {
                       s.SubLayers()[0].type = CutType_Image;
                       s.dpi = 254;
                   })
                << QList<Shown>{{"sbImgDPI", "value", 254}, {"sbImgInterval", "value", shown}} << untouched
                << QList<Stored>{{"dpi", [](const CutSetting& s) { return double(s.dpi); }, 254}};
        }
        // The stored frequency is a whole number, a thousand times the one shown: 20000 appears as
        // 20.0, on the line page and on the fill page.
        QTest::newRow("frequency shown in kHz")
            << 0 << int(Ruida5Driver) << false << QJsonObject() << none
            << QList<Shown>{{"sbFrequency", "value", 20.0}, {"sbFrequency_Scan", "value", 20.0}}
            << untouched << QList<Stored>{{"frequency", subInt(&CutSubLayer::frequency), 20000}};
        // 20.4006 x 1000 = 20400.6, which rounds to 20401; cutting the fraction off would give
        // 20400.
        QTest::newRow("frequency rounded on storing")
            << 0 << int(Ruida5Driver) << false << QJsonObject() << none << QList<Shown>{}
            << Edit([](QWidget* d) { Child<QDoubleSpinBox>(d, "sbFrequency")->setValue(20.4006); })
            << QList<Stored>{{"frequency", subInt(&CutSubLayer::frequency), 20401}};
        QTest::newRow("offset fill stores the fill pane's frequency")
            << 0 << int(Ruida5Driver) << false << QJsonObject()
            << Setup([](CutSetting& s) { s.SubLayers()[0].type = CutType_OffsetFill; })
            << QList<Shown>{}
            << Edit([](QWidget* d) {
                   // Three different numbers in the three frequency boxes, so the stored value
                   // names its source: 33000 can come from the fill pane's box alone.
                   Child<QDoubleSpinBox>(d, "sbFrequency")->setValue(11);
                   Child<QDoubleSpinBox>(d, "sbFrequency_Scan")->setValue(33);
                   Child<QDoubleSpinBox>(d, "sbFrequency_Img")->setValue(44);
               })
            << QList<Stored>{{"frequency", subInt(&CutSubLayer::frequency), 33000}};
        // A spacing of 0 is replaced by 50 on loading, and a count of 0 by 1 in the next row. The
        // replacement is stored by OK even though nobody touched the box.
        QTest::newRow("tabs by spacing 0")
            << 0 << int(GantryDriver) << false << QJsonObject()
            << Setup([](CutSetting& s) {
                   s.tabsUseSpacing = true;
                   s.tabSpacing = 0;
               })
            << QList<Shown>{{"sbTabSpacing", "value", 50.0}} << untouched
            << QList<Stored>{{"tab spacing", [](const CutSetting& s) { return double(s.tabSpacing); }, 50}};
        QTest::newRow("tabs by count 0")
            << 0 << int(GantryDriver) << false << QJsonObject()
            << Setup([](CutSetting& s) {
                   s.tabsUseSpacing = false;
                   s.tabCount = 0;
               })
            << QList<Shown>{{"sbTabCount", "value", 1}} << untouched
            << QList<Stored>{{"tab count", [](const CutSetting& s) { return double(s.tabCount); }, 1}};
        // With one laser the controls of the second are hidden. The layer comes in with laser 2
        // alone switched on, which this driver cannot show, and is stored with laser 1 on and
        // laser 2 off.
        QTest::newRow("one laser")
            << 0 << int(GantryDriver) << false << QJsonObject()
            << Setup([](CutSetting& s) {
                   s.SubLayers()[0].enableLaser1 = false;
                   s.SubLayers()[0].enableLaser2 = true;
               })
            << QList<Shown>{{"rbLaser1", "hidden", true}, {"rbLaser2", "hidden", true},
                            {"sbMaxPower_L2", "hidden", true}, {"sbMinPower_L2", "hidden", true},
                            {"cbDefaultPower_L2", "hidden", true}}
            << untouched
            << QList<Stored>{{"laser 1", subBool(&CutSubLayer::enableLaser1), 1},
                             {"laser 2", subBool(&CutSubLayer::enableLaser2), 0}};
        const QJsonObject oneAtOnce{{"Laser2_OnlyOneAtOnce", true}};
        // The layer has both lasers on. With Laser2_OnlyOneAtOnce it is loaded with laser 1 alone,
        // and that is also what OK stores; the next row leaves the setting out and keeps laser 2.
        QTest::newRow("two lasers, one at once")
            << 0 << int(Ruida5Driver) << false << oneAtOnce
            << Setup([](CutSetting& s) { s.SubLayers()[0].enableLaser2 = true; })
            << QList<Shown>{{"rbLaser1", "checked", true}, {"rbLaser2", "checked", false}, {"rbLaser2", "hidden", false}}
            << untouched
            << QList<Stored>{{"laser 1", subBool(&CutSubLayer::enableLaser1), 1},
                             {"laser 2", subBool(&CutSubLayer::enableLaser2), 0}};
        QTest::newRow("two lasers, both at once")
            << 0 << int(Ruida5Driver) << false << QJsonObject()
            << Setup([](CutSetting& s) { s.SubLayers()[0].enableLaser2 = true; })
            << QList<Shown>{{"rbLaser2", "checked", true}} << untouched
            << QList<Stored>{{"laser 2", subBool(&CutSubLayer::enableLaser2), 1}};
        // The boxes hidden in beginner mode must not overwrite what the layer holds. The fields
        // behind them are given values that stand out, such as 2.5 or 35, and have to come out as
        // they went in.
        QTest::newRow("beginner keeps hidden values")
            << 0 << int(CorvaneDriver) << true << QJsonObject()
            << Setup([](CutSetting& s) {
                   CutSubLayer& l = s.SubLayers()[0];
                   l.perforate = true;
                   l.perfLen = 2.5f;
                   l.perfSkip = 1.5f;
                   l.tabsEnabled = true;
                   l.blowerSpeedOverride = true;
                   l.blowerSpeedPercent = 35;
                   l.kerf = 0.2f;
                   s.tabSize = 1.25f;
                   s.tabSpacing = 30;
                   s.manualTabs = false;
               })
            << QList<Shown>{{"twLine", "advanced", false}, {"twFill", "advanced", false}, {"grp_Tabs", "hidden", true},
                            {"cbPerforationMode", "hidden", true}, {"sbAirAssistPower", "hidden", true}}
            << untouched
            << QList<Stored>{{"perforate", subBool(&CutSubLayer::perforate), 1},
                             {"perf length", sub(&CutSubLayer::perfLen), double(2.5f)},
                             {"perf skip", sub(&CutSubLayer::perfSkip), double(1.5f)},
                             {"tabs", subBool(&CutSubLayer::tabsEnabled), 1},
                             {"air override", subBool(&CutSubLayer::blowerSpeedOverride), 1},
                             {"air power", sub(&CutSubLayer::blowerSpeedPercent), 35},
                             {"kerf", sub(&CutSubLayer::kerf), double(0.2f)},
                             {"tab size", [](const CutSetting& s) { return double(s.tabSize); }, double(1.25f)},
                             {"tab spacing", [](const CutSetting& s) { return double(s.tabSpacing); }, 30},
                             {"manual tabs", [](const CutSetting& s) { return s.manualTabs ? 1.0 : 0.0; }, 0}};
        QTest::newRow("advanced tabs outside beginner mode")
            << 0 << int(GantryDriver) << false << QJsonObject() << none
            << QList<Shown>{{"twLine", "advanced", true}, {"twFill", "advanced", true}} << untouched << QList<Stored>{};
        // On this driver cbHighPower is the box for constant power and cbConstantPower is hidden.
        // The edit sets the two against each other, and the stored 0 shows that the visible one
        // counts.
        QTest::newRow("corvane pro")
            << 0 << int(CorvaneDriver) << false << QJsonObject()
            << Setup([](CutSetting& s) {
                   s.SubLayers()[0].forceConstantPower = true;
                   s.SubLayers()[0].dccValue = 60;
               })
            << QList<Shown>{{"cbHighPower", "hidden", false}, {"cbHighPower", "checked", true},
                            {"sbDCCValue", "hidden", false}, {"sbDCCValue", "value", 60.0},
                            {"lblDCCValue", "hidden", false}, {"cbConstantPower", "hidden", true},
                            {"lblMinPower", "text", QString()}, {"lblMinPower", "hidden", false}}
            << Edit([](QWidget* d) {
                   Child<QCheckBox>(d, "cbHighPower")->setChecked(false);
                   Child<QCheckBox>(d, "cbConstantPower")->setChecked(true);
                   Child<QDoubleSpinBox>(d, "sbDCCValue")->setValue(80);
               })
            << QList<Stored>{{"constant power", subBool(&CutSubLayer::forceConstantPower), 0},
                             {"DCC", sub(&CutSubLayer::dccValue), 80}};
        // The counterpart of the row above: here the DCC box is hidden, so the 80 put into it is
        // ignored and the layer keeps 60, while cbConstantPower is the box that counts.
        QTest::newRow("other drivers keep the DCC value")
            << 0 << int(GantryDriver) << false << QJsonObject()
            << Setup([](CutSetting& s) { s.SubLayers()[0].dccValue = 60; })
            << QList<Shown>{{"cbHighPower", "hidden", true}, {"sbDCCValue", "hidden", true},
                            {"cbConstantPower", "hidden", false}}
            << Edit([](QWidget* d) {
                   Child<QDoubleSpinBox>(d, "sbDCCValue")->setValue(80);
                   Child<QCheckBox>(d, "cbConstantPower")->setChecked(true);
               })
            << QList<Stored>{{"DCC", sub(&CutSubLayer::dccValue), 60},
                             {"constant power", subBool(&CutSubLayer::forceConstantPower), 1}};
        QTest::newRow("ruida model 6: high air")
            << 0 << int(Ruida6Driver) << false << QJsonObject() << none
            << QList<Shown>{{"cbAirAssist", "text", QStringLiteral("High Air")},
                            {"cbAirAssist", "toolTip", QStringLiteral("Choose between high or low air assist output")}}
            << untouched << QList<Stored>{};
        QTest::newRow("ruida model 5: air assist")
            << 0 << int(Ruida5Driver) << false << QJsonObject() << none
            << QList<Shown>{{"cbAirAssist", "text", QStringLiteral("Air Assist")}} << untouched << QList<Stored>{};
        // The added sub-layer has its output off, which makes the shown one the last enabled. Its
        // switch is locked, so a layer cannot end up with no sub-layer on. In the next row both
        // are on and the switch is free.
        QTest::newRow("last enabled sub-layer")
            << 0 << int(GantryDriver) << false << QJsonObject()
            << Setup([](CutSetting& s) {
                   CutSubLayer off;
                   off.suboutput = false;
                   s.SubLayers().append(off);
               })
            << QList<Shown>{{"cbSubOutput", "enabled", false},
                            {"cbSubOutput", "toolTip", QStringLiteral("You cannot disable the last or only sub-layer")}}
            << untouched << QList<Stored>{{"output", subBool(&CutSubLayer::suboutput), 1}};
        QTest::newRow("sub-layer that may go off")
            << 0 << int(GantryDriver) << false << QJsonObject()
            << Setup([](CutSetting& s) { s.SubLayers().append(CutSubLayer()); })
            << QList<Shown>{{"cbSubOutput", "enabled", true},
                            {"cbSubOutput", "toolTip", QStringLiteral("Enable or disable this sublayer")}}
            << untouched << QList<Stored>{};
        // With EnableQPulse a second frequency box appears beside the pulse width, and it takes
        // precedence: 31.5 is stored as 31500, and the 44 typed into sbFrequency is not used.
        QTest::newRow("pulse boxes with EnableQPulse")
            << 0 << int(Ruida5Driver) << false << QJsonObject{{"EnableQPulse", true}}
            << Setup([](CutSetting& s) { s.SubLayers()[0].QPulseWidth = 150; })
            << QList<Shown>{{"sbQPulseWidth", "hidden", false}, {"sbPulseFrequency", "hidden", false},
                            {"sbQPulseWidth", "value", 150.0}, {"sbPulseFrequency", "value", 20.0}}
            << Edit([](QWidget* d) {
                   Child<QDoubleSpinBox>(d, "sbFrequency")->setValue(44);
                   Child<QDoubleSpinBox>(d, "sbPulseFrequency")->setValue(31.5);
                   Child<QDoubleSpinBox>(d, "sbQPulseWidth")->setValue(90);
               })
            << QList<Stored>{{"frequency", subInt(&CutSubLayer::frequency), 31500},
                             {"pulse width", sub(&CutSubLayer::QPulseWidth), 90}};
        // The pulse box wins even when nobody touches it. It still shows the 20 it was loaded
        // with, so 20000 is stored in spite of the 44.
        QTest::newRow("pulse frequency wins untouched")
            << 0 << int(Ruida5Driver) << false << QJsonObject{{"EnableQPulse", true}} << none << QList<Shown>{}
            << Edit([](QWidget* d) { Child<QDoubleSpinBox>(d, "sbFrequency")->setValue(44); })
            << QList<Stored>{{"frequency", subInt(&CutSubLayer::frequency), 20000}};
        // The box is hidden without the setting, so the 90 is ignored and the layer's 200 stays.
        QTest::newRow("no pulse boxes without EnableQPulse")
            << 0 << int(Ruida5Driver) << false << QJsonObject() << none
            << QList<Shown>{{"sbQPulseWidth", "hidden", true}, {"lblPulseFrequency", "hidden", true}}
            << Edit([](QWidget* d) { Child<QDoubleSpinBox>(d, "sbQPulseWidth")->setValue(90); })
            << QList<Stored>{{"pulse width", sub(&CutSubLayer::QPulseWidth), 200}};
        QTest::newRow("Z boxes with EnableZ")
            << 0 << int(GantryDriver) << false << QJsonObject{{"EnableZ", true}} << none
            << QList<Shown>{{"sbZOffset", "enabled", true}, {"sbZPassStep_Scan", "enabled", true}} << untouched
            << QList<Stored>{};
        // A driver with a Z axis but no EnableZ shows the boxes disabled. The row after this one
        // has the setting but a driver without the axis, and there they are hidden.
        QTest::newRow("Z boxes without EnableZ")
            << 0 << int(GantryDriver) << false << QJsonObject() << none
            << QList<Shown>{{"sbZOffset", "enabled", false}, {"sbZOffset_Img", "enabled", false},
                            {"lblZStepDir", "enabled", false}}
            << untouched << QList<Stored>{};
        QTest::newRow("no Z on the driver")
            << 0 << int(CorvaneDriver) << false << QJsonObject{{"EnableZ", true}} << none
            << QList<Shown>{{"sbZOffset", "hidden", true}, {"sbZOffset_Scan", "hidden", true}} << untouched
            << QList<Stored>{};
        // Each default flag locks the box it stands for. The flag for the first laser's power
        // leaves the second laser's box usable.
        QTest::newRow("default speed and power")
            << 0 << int(Ruida5Driver) << false << QJsonObject()
            << Setup([](CutSetting& s) {
                   s.SubLayers()[0].defaultSpeed = true;
                   s.SubLayers()[0].defaultPower1 = true;
               })
            << QList<Shown>{{"sbSpeed", "enabled", false}, {"sbMaxPower", "enabled", false},
                            {"cbDefaultPower", "hidden", false}, {"sbMaxPower_L2", "enabled", true}}
            << untouched
            << QList<Stored>{{"default speed", subBool(&CutSubLayer::defaultSpeed), 1},
                             {"default power", subBool(&CutSubLayer::defaultPower1), 1}};
        // With a null driver the controls that depend on a driver's abilities are hidden, while
        // perforation and overscan stay.
        QTest::newRow("no driver")
            << 0 << int(NoDriver) << false << QJsonObject() << none
            << QList<Shown>{{"cbOverrideFrequency", "hidden", true}, {"sbUOffset", "hidden", true},
                            {"cbDotMode", "hidden", true}, {"cbAutoAirAssist", "hidden", true},
                            {"cbCutThroughStart", "hidden", true}, {"sbStartPause", "hidden", true},
                            {"cbHighPower", "hidden", true}, {"cbConstantPower", "hidden", true},
                            {"cbPerforationMode", "hidden", false}, {"cbOverscan", "hidden", false}}
            << untouched << QList<Stored>{{"speed", speed, 100}};
    }
    // Gathers every mismatch and fails once at the end, so a single run of a row reports all
    // controls and fields that are off.
    void roundTrip()
    {
        QFETCH(int, system);
        QFETCH(int, driver);
        QFETCH(bool, beginner);
        QFETCH(QJsonObject, settings);
        QFETCH(Setup, setup);
        QFETCH(QList<Shown>, shown);
        QFETCH(Edit, edit);
        QFETCH(QList<Stored>, stored);

        LayerDialogScope scope;
        // Mode, device settings and units are set before Open, because the dialog reads them while
        // it loads the layer.
        scope.prefs.SimpleMode = beginner;
        scope.device.settings = settings;
        GetAppGlobals().units.SetUnits(system);
        // Declared before the dialog, which gets the bare pointer, and therefore destroyed after
        // it.
        const auto protocol = MakeDriver(driver);
        auto layer = MakeLayer(6);
        setup(*layer);
        auto dialog = Open({layer.get()}, 0, protocol.get());
        QStringList errors;
        for (const Shown& s : shown)
            if (const QString e = CheckShown(dialog.get(), s); !e.isEmpty())
                errors.append(e);
        // Comes after the shown checks, so those see the values as loaded and not as edited.
        edit(dialog.get());
        PressOk(dialog.get());
        const CutSetting& result = dialog->WorkingCopies().first();
        for (const Stored& s : stored)
        {
            const double got = s.read(result);
            // Ten times looser than the check of the shown values, because these have passed
            // through a box and a float: 254 may be off by 0.00254.
            if (std::abs(got - s.want) > 1e-5 * std::max(1.0, std::abs(s.want)))
                errors.append(QStringLiteral("stored %1 is %2, not %3").arg(s.what).arg(got).arg(s.want));
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    // An untouched layer stores back equal, whatever the unit system.
    void untouchedStoresEqual_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("type");
        // Six unit systems by four layer types, 24 rows.
        for (int system = 0; system <= 5; ++system)
            for (int type : {int(CutType_Line), int(CutType_Fill), int(CutType_OffsetFill), int(CutType_Image)})
                QTest::addRow("system %d, type %d", system, type) << system << type;
    }
    void untouchedStoresEqual()
    {
        QFETCH(int, system);
        QFETCH(int, type);
        LayerDialogScope scope;
        GetAppGlobals().units.SetUnits(system);
        FakeLayerDriver driver(FakeLayerDriver::Gantry);
        CutSetting layer; // the defaults, tab counts of -1 included
        layer.SubLayers().first().type = CutType(type);
        auto dialog = std::make_unique<CutSettingEdit>();
        dialog->SetCutSettings({&layer}, 0, &driver);
        PressOk(dialog.get());
        // DiffParams lists the parameters in which two settings differ, so an empty list covers
        // the setting as a whole and not just chosen fields.
        QCOMPARE(dialog->WorkingCopies().first().DiffParams(layer), QList<int>{});
    }

    // --- controls --------------------------------------------------------------

    void linkedNumbers_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<double>("typed");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<double>("want");
        // 25.4 / 0.0847 = 299.88, which the DPI box rounds to 300. The other way, 25.4 / 254 = 0.1
        // and 25.4 / 500 = 0.0508.
        QTest::newRow("interval 0.0847 mm") << "sbImgInterval" << 0.0847 << "sbImgDPI" << 300.0;
        QTest::newRow("DPI 254") << "sbImgDPI" << 254.0 << "sbImgInterval" << 0.1;
        QTest::newRow("DPI 500") << "sbImgDPI" << 500.0 << "sbImgInterval" << 0.0508;
        // 25.4 / 0.3 to the box's two decimals, not to whole lines.
        QTest::newRow("fill interval 0.3") << "sbInterval" << 0.3 << "sbLinesPerInch" << 84.67;
        QTest::newRow("lines per inch 254") << "sbLinesPerInch" << 254.0 << "sbInterval" << 0.1;
    }
    // Writes one box of a pair and reads its partner, with no OK between them.
    void linkedNumbers()
    {
        QFETCH(QString, box);
        QFETCH(double, typed);
        QFETCH(QString, partner);
        QFETCH(double, want);
        LayerDialogScope scope;
        auto layer = MakeLayer(8, CutType_Image);
        auto dialog = Open({layer.get()}, 0, nullptr);
        auto* source = Child<QAbstractSpinBox>(dialog.get(), qPrintable(box));
        // The DPI box holds whole numbers and the others hold decimals. Their common base has no
        // setValue, so the type is chosen here, and the partner is read through its "value"
        // property for the same reason.
        if (auto* d = qobject_cast<QDoubleSpinBox*>(source))
            d->setValue(typed);
        else
            static_cast<QSpinBox*>(source)->setValue(int(typed));
        auto* target = Child<QAbstractSpinBox>(dialog.get(), qPrintable(partner));
        const double got = target->property("value").toDouble();
        QVERIFY2(std::abs(got - want) < 1e-9, qPrintable(QString::number(got, 'g', 10)));
    }

    // The label gives the overscan as a length, speed times percent: 100 mm/s x 2.5 % = 2.50mm. It
    // is filled for the page in use and empty on the other; a line layer leaves both empty.
    void overscanLabels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("image");
        QTest::newRow("fill") << int(CutType_Fill) << QStringLiteral("2.50mm") << QString();
        QTest::newRow("image") << int(CutType_Image) << QString() << QStringLiteral("2.50mm");
        QTest::newRow("line") << int(CutType_Line) << QString() << QString();
    }
    void overscanLabels()
    {
        QFETCH(int, type);
        QFETCH(QString, fill);
        QFETCH(QString, image);
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Gantry);
        auto layer = MakeLayer(9, CutType(type));
        layer->SubLayers()[0].overscanPercent = 2.5f;
        layer->SubLayers()[0].speed = 100;
        auto dialog = Open({layer.get()}, 0, &driver);
        QCOMPARE(Child<QLabel>(dialog.get(), "lblOverscanSuffix")->text(), fill);
        QCOMPARE(Child<QLabel>(dialog.get(), "lblOverscanSuffix_Image")->text(), image);
        if (type == CutType_Fill)
        {
            // 5 % at 200 mm/s is 10 mm, in inches 0.39in.
            Child<QDoubleSpinBox>(dialog.get(), "sbSpeed")->setValue(200);
            // 200 x 2.5 % = 5.00mm: a change of speed has to refresh the label just as a change of
            // the overscan does.
            QCOMPARE(Child<QLabel>(dialog.get(), "lblOverscanSuffix")->text(), QStringLiteral("5.00mm"));
            Child<QDoubleSpinBox>(dialog.get(), "sbOverscan")->setValue(5);
            QCOMPARE(Child<QLabel>(dialog.get(), "lblOverscanSuffix")->text(), QStringLiteral("10.00mm"));
        }
    }

    void powerPairs_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("wantMin");
        QTest::addColumn<double>("wantMax");
        // The pair starts at 20 and 50. The edited box wins and takes its partner along: a minimum
        // of 70 lifts the maximum to 70, a maximum of 10 lowers the minimum to 10, and a minimum
        // of 30 lies between and moves nothing.
        QTest::newRow("minimum above maximum") << "sbMinPower" << 70.0 << 70.0 << 70.0;
        QTest::newRow("maximum below minimum") << "sbMaxPower" << 10.0 << 10.0 << 10.0;
        QTest::newRow("minimum below maximum") << "sbMinPower" << 30.0 << 30.0 << 50.0;
        QTest::newRow("second laser minimum above") << "sbMinPower_L2" << 70.0 << 70.0 << 70.0;
        QTest::newRow("second laser maximum below") << "sbMaxPower_L2" << 10.0 << 10.0 << 10.0;
    }
    void powerPairs()
    {
        QFETCH(QString, edited);
        QFETCH(double, value);
        QFETCH(double, wantMin);
        QFETCH(double, wantMax);
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Ruida, 5);
        auto layer = MakeLayer(10);
        CutSubLayer& s = layer->SubLayers()[0];
        s.minPower = s.minPower2 = 20;
        s.maxPower = s.maxPower2 = 50;
        auto dialog = Open({layer.get()}, 0, &driver);
        const bool second = edited.endsWith(QLatin1String("_L2"));
        auto* box = Child<QDoubleSpinBox>(dialog.get(), qPrintable(edited));
        box->setValue(value);
        // setValue does not raise editingFinished, which comes with Return or the loss of focus,
        // so the slot is called by its name, built from the box's own.
        QMetaObject::invokeMethod(dialog.get(), qPrintable(QStringLiteral("on_%1_editingFinished").arg(edited)));
        const QString suffix = second ? QStringLiteral("_L2") : QString();
        QCOMPARE(Child<QDoubleSpinBox>(dialog.get(), qPrintable("sbMinPower" + suffix))->value(), wantMin);
        QCOMPARE(Child<QDoubleSpinBox>(dialog.get(), qPrintable("sbMaxPower" + suffix))->value(), wantMax);
        // Both values are in the editing copy already, though OK has not been pressed. The suffix
        // decides which laser's fields are read, so a mix-up between the two lasers shows.
        const CutSubLayer& now = dialog->EditingCopy().SubLayersConst().first();
        QCOMPARE(double(second ? now.minPower2 : now.minPower), wantMin);
        QCOMPARE(double(second ? now.maxPower2 : now.maxPower), wantMax);
    }

    void passThrough_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("want");
        // The wanted angles follow (angle + 45) / 90, cut toward zero, times 90. 50 gives 95 / 90
        // = 1 and so 90; 44 gives 89 / 90 = 0; -100 gives -55 / 90 = 0; -135 gives -90 / 90 = -1
        // and so -90.
        QTest::newRow("45") << 45 << 90;
        QTest::newRow("44") << 44 << 0;
        QTest::newRow("50") << 50 << 90;
        QTest::newRow("30") << 30 << 0;
        QTest::newRow("-100") << -100 << 0;
        QTest::newRow("-135") << -135 << -90;
        QTest::newRow("180") << 180 << 180;
    }
    // Pass-through brings the angle to a quarter turn, sets the mode to threshold and locks the
    // boxes it makes meaningless. A second click has to free them again.
    void passThrough()
    {
        QFETCH(int, angle);
        QFETCH(int, want);
        LayerDialogScope scope;
        auto layer = MakeLayer(11, CutType_Image);
        // Any mode but threshold would do; starting elsewhere makes the change to threshold
        // visible.
        layer->ditherMode = DitherMode_Jarvis;
        layer->SubLayers()[0].angle = float(angle);
        auto dialog = Open({layer.get()}, 0, nullptr);
        auto* pass = Child<QCheckBox>(dialog.get(), "cbPassThrough");
        auto* mode = Child<QComboBox>(dialog.get(), "cbImgMode");
        QCOMPARE(mode->currentIndex(), int(DitherMode_Jarvis));
        pass->click();
        QCOMPARE(Child<QSpinBox>(dialog.get(), "sbImgAngle")->value(), want);
        QCOMPARE(mode->currentIndex(), int(DitherMode_Threshold));
        QVERIFY(!mode->isEnabled());
        for (const char* name : {"sbImgDPI", "sbImgInterval", "sbRampLength_Image", "rbMergeAll_Image",
                                 "rbMergeGroups_Image", "rbIndependent_Image"})
            QVERIFY2(!Child<QWidget>(dialog.get(), name)->isEnabled(), name);
        pass->click();
        for (const char* name : {"cbImgMode", "cbImgBiDir", "sbImgDPI", "sbImgInterval", "sbRampLength_Image",
                                 "rbMergeAll_Image"})
            QVERIFY2(Child<QWidget>(dialog.get(), name)->isEnabled(), name);
    }

    // Offset fill uses the fill page but has thirteen of its controls switched off, and going back
    // to Fill has to switch all of them on again.
    void fillModes()
    {
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Gantry);
        auto layer = MakeLayer(12, CutType_Fill);
        auto dialog = Open({layer.get()}, 0, &driver);
        const char* const controls[] = {"rbMergeAll", "rbMergeGroups", "rbIndependent", "cbBiDirectional",
                                        "cbCrossHatch", "lblScanAngle", "sbAngle", "cbOverscan", "sbOverscan",
                                        "lblOverscanSuffix", "lblRampLength", "sbRampLength", "cbFloodFill"};
        // Guards the list itself: a name dropped from it would otherwise pass unnoticed.
        QCOMPARE(std::size(controls), size_t(13));
        auto* mode = Child<QComboBox>(dialog.get(), "cbCutMode");
        mode->setCurrentIndex(CutType_OffsetFill);
        // The type reaches the editing copy and the tab's title as soon as the mode is chosen,
        // before OK.
        QCOMPARE(dialog->EditingCopy().SubLayersConst().first().type, CutType_OffsetFill);
        QCOMPARE(Child<QTabBar>(dialog.get(), "tabCuts")->tabText(0), QStringLiteral("1 Offset Fill"));
        for (const char* name : controls)
            QVERIFY2(!Child<QWidget>(dialog.get(), name)->isEnabled(), name);
        mode->setCurrentIndex(CutType_Fill);
        for (const char* name : controls)
            QVERIFY2(Child<QWidget>(dialog.get(), name)->isEnabled(), name);
        // Page 0 belongs to lines, page 1 to fills.
        QCOMPARE(Child<QStackedWidget>(dialog.get(), "swTypePane")->currentIndex(), 1);
        mode->setCurrentIndex(CutType_Line);
        QCOMPARE(Child<QStackedWidget>(dialog.get(), "swTypePane")->currentIndex(), 0);
    }

    void directionLabels_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("want");
        // The sign picks the word. A negative kerf is Inward and a positive one Outward; for Z,
        // negative is Out and positive is In. Zero has a text of its own, "(off)" for the kerf and
        // "(none)" for Z.
        QTest::newRow("kerf off") << "sbKerf" << "lblKerfDir" << 0.0 << "(off)";
        QTest::newRow("kerf inward") << "sbKerf" << "lblKerfDir" << -0.1 << "Inward";
        QTest::newRow("kerf outward") << "sbKerf" << "lblKerfDir" << 0.1 << "Outward";
        const char* const pairs[][2] = {{"sbZOffset", "lblZOffsetDir"},
                                        {"sbZOffset_Scan", "lblScanZOffsetDir"},
                                        {"sbZOffset_Img", "lblImgZOffsetDir"},
                                        {"sbZPassStep", "lblZStepDir"},
                                        {"sbZPassStep_Scan", "lblScanZStepDir"}};
        for (const auto& pair : pairs)
        {
            QTest::addRow("%s out", pair[0]) << pair[0] << pair[1] << -1.0 << "Out";
            QTest::addRow("%s in", pair[0]) << pair[0] << pair[1] << 1.0 << "In";
            QTest::addRow("%s none", pair[0]) << pair[0] << pair[1] << 0.0 << "(none)";
        }
    }
    void directionLabels()
    {
        QFETCH(QString, box);
        QFETCH(QString, label);
        QFETCH(double, value);
        QFETCH(QString, want);
        LayerDialogScope scope;
        auto layer = MakeLayer(13);
        // The start values differ from those typed by the rows. A box already at 0 would raise no
        // signal when set to 0, and the label would not be refreshed by it.
        layer->SubLayers()[0].kerf = 0.3f;
        layer->SubLayers()[0].zOffset = 0.5f;
        layer->SubLayers()[0].zPerPass = 0.5f;
        auto dialog = Open({layer.get()}, 0, nullptr);
        Child<QDoubleSpinBox>(dialog.get(), qPrintable(box))->setValue(value);
        QCOMPARE(Child<QLabel>(dialog.get(), qPrintable(label))->text(), want);
    }

    // The picture of the scan lines has to follow the device's axes: with x mirrored it must be
    // the flipped picture, and with both axes mirrored the plain one again.
    void mirroredPreview()
    {
        LayerDialogScope scope;
        auto layer = MakeLayer(14, CutType_Fill);
        // A slanted angle and scanning in one direction make the pattern lopsided. A symmetric one
        // would look the same after a flip and prove nothing.
        layer->SubLayers()[0].angle = 30;
        layer->SubLayers()[0].bidir = false;
        // Builds a dialog for one pair of mirror settings and hands the picture out by value,
        // since the dialog, the driver and the record end with the call. The fixed format makes
        // pixels of different grabs comparable.
        auto grab = [&](bool mirrorX, bool mirrorY)
        {
            FakeLayerDriver driver(FakeLayerDriver::Gantry);
            DeviceRecord record;
            record.mirrorX = mirrorX;
            record.mirrorY = mirrorY;
            driver.SetDevice(&record);
            auto dialog = Open({layer.get()}, 0, &driver);
            return Child<QLabel>(dialog.get(), "lblScanVecPattern")->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage plain = grab(false, false);
        const QImage mirrored = grab(true, false);
        QVERIFY(!plain.isNull());
        QCOMPARE(plain.size(), mirrored.size());
        // The mean difference for each colour channel, on a scale of 0 to 255. A limit is used and
        // not equality, so slight differences along drawn edges are let through. Both images must
        // have the same size, which is checked before.
        auto difference = [](const QImage& a, const QImage& b)
        {
            double sum = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                {
                    const QRgb p = a.pixel(x, y);
                    const QRgb q = b.pixel(x, y);
                    sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
                }
            return sum / (a.width() * a.height() * 3.0);
        };
        const QImage flipped = plain.mirrored(true, false);
        QVERIFY2(difference(mirrored, flipped) < 1.0, qPrintable(QString::number(difference(mirrored, flipped))));
        // The counter-check: if mirroring had no effect and the pattern happened to be symmetric,
        // the line above alone would still pass.
        QVERIFY2(difference(mirrored, plain) > 5.0, qPrintable(QString::number(difference(mirrored, plain))));
        // Both axes mirrored turn the picture half round: no mirroring.
        QVERIFY(difference(grab(true, true), plain) < 1.0);
    }

    void floodFillTips()
    {
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Gantry);
        auto layer = MakeLayer(15, CutType_Fill);
        // Supplies the tool tips as designed, to compare with once flood fill is off again.
        QDialog plain;
        Ui::CutSettingEdit form;
        form.setupUi(&plain);
        auto dialog = Open({layer.get()}, 0, &driver);
        auto* flood = Child<QCheckBox>(dialog.get(), "cbFloodFill");
        // Flood fill decides the grouping itself, so the three buttons are locked and their tips
        // say where to change that. Switching it off has to bring back both the buttons and their
        // own tips.
        flood->setChecked(true);
        const QString tip = QStringLiteral("To change fill grouping, disable Flood Fill in the Advanced tab");
        for (const char* name : {"rbIndependent", "rbMergeGroups", "rbMergeAll"})
        {
            QCOMPARE(Child<QWidget>(dialog.get(), name)->toolTip(), tip);
            QVERIFY(!Child<QWidget>(dialog.get(), name)->isEnabled());
        }
        flood->setChecked(false);
        QCOMPARE(Child<QWidget>(dialog.get(), "rbIndependent")->toolTip(), form.rbIndependent->toolTip());
        QCOMPARE(Child<QWidget>(dialog.get(), "rbMergeGroups")->toolTip(), form.rbMergeGroups->toolTip());
        QCOMPARE(Child<QWidget>(dialog.get(), "rbMergeAll")->toolTip(), form.rbMergeAll->toolTip());
        QVERIFY(Child<QWidget>(dialog.get(), "rbMergeAll")->isEnabled());
    }

    void laserExclusivity_data()
    {
        QTest::addColumn<bool>("oneAtOnce");
        QTest::newRow("one at once") << true;
        QTest::newRow("both may fire") << false;
    }
    // Starts with laser 2 alone, then clicks laser 1 and after it laser 2. With one at once, each
    // click turns the other laser off. Otherwise laser 1 simply joins in, and the second click
    // turns laser 2 off.
    void laserExclusivity()
    {
        QFETCH(bool, oneAtOnce);
        LayerDialogScope scope;
        scope.device.settings = QJsonObject{{"Laser2_OnlyOneAtOnce", oneAtOnce}};
        FakeLayerDriver driver(FakeLayerDriver::Ruida, 5);
        auto layer = MakeLayer(31);
        layer->SubLayers()[0].enableLaser1 = false;
        layer->SubLayers()[0].enableLaser2 = true;
        auto dialog = Open({layer.get()}, 0, &driver);
        auto* first = Child<QCheckBox>(dialog.get(), "rbLaser1");
        auto* second = Child<QCheckBox>(dialog.get(), "rbLaser2");
        QVERIFY(!first->isChecked() && second->isChecked());
        // click() acts as the user does; setChecked would change the box without the clicked
        // signal.
        first->click();
        QVERIFY(first->isChecked());
        QCOMPARE(second->isChecked(), !oneAtOnce);
        second->click();
        // The click toggles laser 2. With one at once it was off by now and goes on; otherwise it
        // was still on and goes off. The expected state therefore equals oneAtOnce.
        QCOMPARE(second->isChecked(), oneAtOnce);
        if (oneAtOnce)
            QVERIFY(!first->isChecked());
    }

    // --- tabs ---------------------------------------------------------------

    void tabCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("wantCount");
        QTest::addColumn<int>("wantMax");
        // The count must not exceed the maximum, and the box typed into wins. With 3 and 5 to
        // start from, a count of 8 lifts the maximum to 8, and a maximum of 2 lowers the count to
        // 2; 4 and 9 fit and move nothing.
        QTest::newRow("count above the maximum") << 3 << 5 << "sbTabCount" << 8 << 8 << 8;
        QTest::newRow("count below the maximum") << 3 << 5 << "sbTabCount" << 4 << 4 << 5;
        QTest::newRow("maximum below the count") << 3 << 5 << "sbTabCountMax" << 2 << 2 << 2;
        QTest::newRow("maximum above the count") << 3 << 5 << "sbTabCountMax" << 9 << 3 << 9;
    }
    void tabCounts()
    {
        QFETCH(int, count);
        QFETCH(int, maximum);
        QFETCH(QString, box);
        QFETCH(int, typed);
        QFETCH(int, wantCount);
        QFETCH(int, wantMax);
        LayerDialogScope scope;
        auto layer = MakeLayer(16);
        layer->SubLayers()[0].tabsEnabled = true;
        layer->manualTabs = false;
        // The limit's checkbox is usable with tabs by spacing only, as tabTexts shows. The count
        // then acts as a minimum.
        layer->tabsUseSpacing = true;
        layer->tabCount = count;
        layer->tabCountMax = maximum;
        auto dialog = Open({layer.get()}, 0, nullptr);
        auto* limit = Child<QCheckBox>(dialog.get(), "cbTabsLimitMax");
        limit->click();
        QVERIFY(limit->isChecked());
        // The tab controls write to savedTabs of the source layer at once, without OK, which is
        // why the layer itself is read here and not a working copy. 5 is already above the count
        // of 3 and stays.
        QCOMPARE(layer->savedTabs.tabCountMax, maximum);
        Child<QSpinBox>(dialog.get(), qPrintable(box))->setValue(typed);
        QCOMPARE(layer->savedTabs.tabCount, wantCount);
        QCOMPARE(layer->savedTabs.tabCountMax, wantMax);
        QCOMPARE(Child<QSpinBox>(dialog.get(), "sbTabCount")->value(), wantCount);
        QCOMPARE(Child<QSpinBox>(dialog.get(), "sbTabCountMax")->value(), wantMax);
    }

    void tabLimitSwitch_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("wantMax");
        // Switching the limit on lifts a maximum that lies below the count: 2 with a count of 4
        // becomes 4. An equal or larger maximum stays as it is.
        QTest::newRow("maximum equal") << 4 << 4 << 4;
        QTest::newRow("maximum below") << 4 << 2 << 4;
        QTest::newRow("maximum above") << 4 << 9 << 9;
    }
    void tabLimitSwitch()
    {
        QFETCH(int, count);
        QFETCH(int, maximum);
        QFETCH(int, wantMax);
        LayerDialogScope scope;
        auto layer = MakeLayer(17);
        layer->SubLayers()[0].tabsEnabled = true;
        layer->manualTabs = false;
        layer->tabsUseSpacing = true;
        layer->tabCount = count;
        layer->tabCountMax = maximum;
        auto dialog = Open({layer.get()}, 0, nullptr);
        Child<QCheckBox>(dialog.get(), "cbTabsLimitMax")->click();
        QCOMPARE(layer->savedTabs.tabCount, count);
        QCOMPARE(layer->savedTabs.tabCountMax, wantMax);
        QCOMPARE(Child<QSpinBox>(dialog.get(), "sbTabCountMax")->value(), wantMax);
    }

    void switchToAutomatic_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    // Three shapes carry manual tabs, so choosing automatic asks first. No puts the radio button
    // back to manual and leaves the shapes alone; Yes turns the active tabs of all three to
    // automatic.
    void switchToAutomatic()
    {
        QFETCH(bool, answer);
        LayerDialogScope scope;
        auto layer = MakeLayer(18);
        layer->SubLayers()[0].tabsEnabled = true;
        layer->manualTabs = true;
        QList<Shape*> shapes;
        for (int i = 0; i < 3; ++i)
        {
            Shape* shape = AddSquareOn(scope.doc, layer.get(), float(i) * 20);
            shape->SetTabs({Point2(float(i) * 20, 5)}, true);
            // Puts the shape on its alternate set of tabs, the one the dialog changes while it is
            // open. The shape's own tabs stay apart from it, as clearAllTabs checks through tabsA.
            shape->SetAlternateTabs(true, true);
            shapes.append(shape);
        }
        auto dialog = Open({layer.get()}, 0, nullptr);
        scope.boxes.answers = {answer};
        Child<QRadioButton>(dialog.get(), "rbTabsAuto")->click();
        QCOMPARE(scope.boxes.Titles(), QStringList{QStringLiteral("Switch to Automatic Tabs")});
        QCOMPARE(Child<QRadioButton>(dialog.get(), "rbTabsManual")->isChecked(), !answer);
        for (Shape* shape : shapes)
            QCOMPARE(shape->ActiveTabsManual(), !answer);
        if (answer)
            QCOMPARE(layer->savedTabs.manualTabs, false);
    }

    // ClearTabs returns true when there is nothing to ask or the answer is Yes, and false on No.
    // Yes marks the layer with clearTabsRequest and empties the active tabs, but not the shapes'
    // own.
    void clearAllTabs()
    {
        LayerDialogScope scope;
        auto bare = MakeLayer(30);
        {
            bare->SubLayers()[0].tabsEnabled = true;
            Shape* shape = AddSquareOn(scope.doc, bare.get(), 60);
            shape->SetAlternateTabs(true, true);
            auto dialog = Open({bare.get()}, 0, nullptr);
            // No tabs: nothing to ask, nothing requested.
            QVERIFY(dialog->ClearTabs());
            QCOMPARE(scope.boxes.boxes, QStringList{});
            QVERIFY(!bare->clearTabsRequest);
        }
        auto layer = MakeLayer(19);
        layer->SubLayers()[0].tabsEnabled = true;
        layer->manualTabs = true;
        Shape* a = AddSquareOn(scope.doc, layer.get(), 0);
        Shape* b = AddSquareOn(scope.doc, layer.get(), 20);
        // b gets no tab: one shape with a tab is enough for the question to come.
        a->SetTabs({Point2(0, 5)}, true);
        for (Shape* shape : {a, b})
            shape->SetAlternateTabs(true, true);
        auto dialog = Open({layer.get()}, 0, nullptr);
        scope.boxes.answers = {false};
        QVERIFY(!dialog->ClearTabs());
        QCOMPARE(scope.boxes.Titles(), QStringList{QStringLiteral("Clear All Tabs")});
        QCOMPARE(a->ActiveTabs().size(), 1);
        // No must leave the request unset, or the caller would clear the tabs after all.
        QVERIFY(!layer->clearTabsRequest);

        // Moved to automatic first, so the checks below can see ClearTabs bring the dialog back to
        // manual.
        Child<QRadioButton>(dialog.get(), "rbTabsAuto")->setChecked(true);
        scope.boxes.answers = {true};
        QVERIFY(dialog->ClearTabs());
        QVERIFY(layer->clearTabsRequest);
        QVERIFY(layer->savedTabs.manualTabs);
        QVERIFY(Child<QRadioButton>(dialog.get(), "rbTabsManual")->isChecked());
        for (Shape* shape : {a, b})
        {
            // Manual and empty. An automatic set would be filled again instead of staying clear.
            QVERIFY(shape->ActiveTabsManual());
            QVERIFY(shape->ActiveTabs().isEmpty());
        }
        // The shapes' own tabs wait for the caller.
        QCOMPARE(a->tabsA.size(), 1);
    }

    void tabTexts_data()
    {
        QTest::addColumn<bool>("spacing");
        QTest::addColumn<QString>("label");
        QTest::newRow("spacing") << true << QStringLiteral("Min Tabs");
        QTest::newRow("count") << false << QStringLiteral("Tab Count");
    }
    void tabTexts()
    {
        QFETCH(bool, spacing);
        QFETCH(QString, label);
        LayerDialogScope scope;
        auto layer = MakeLayer(20);
        layer->SubLayers()[0].tabsEnabled = true;
        layer->manualTabs = false;
        // Starts on the opposite choice, so the click below is a change and not a repeat.
        layer->tabsUseSpacing = !spacing;
        auto dialog = Open({layer.get()}, 0, nullptr);
        Child<QRadioButton>(dialog.get(), spacing ? "rbTabUseSpacing" : "rbTabUseCount")->click();
        // One box serves both ways of placing tabs: with spacing its number is a minimum,
        // otherwise it is the count itself. The label has to say which.
        QCOMPARE(Child<QLabel>(dialog.get(), "lblMinTabs")->text(), label);
        QCOMPARE(Child<QWidget>(dialog.get(), "sbTabSpacing")->isEnabled(), spacing);
        QCOMPARE(Child<QWidget>(dialog.get(), "cbTabsLimitMax")->isEnabled(), spacing);
        QCOMPARE(layer->savedTabs.tabsUseSpacing, spacing);
    }

    // The smallest spacing is the tab size plus 1: a size of 2 gives 3, a size of 0.5 gives 1.5.
    // The stored 2.5 lies below 3 and is lifted to it on loading.
    void tabSpacingRange()
    {
        LayerDialogScope scope;
        auto layer = MakeLayer(21);
        layer->SubLayers()[0].tabsEnabled = true;
        layer->tabSize = 2;
        layer->tabSpacing = 2.5f;
        auto dialog = Open({layer.get()}, 0, nullptr);
        auto* spacing = Child<QDoubleSpinBox>(dialog.get(), "sbTabSpacing");
        QCOMPARE(spacing->minimum(), 3.0);
        QCOMPARE(spacing->value(), 3.0);
        Child<QDoubleSpinBox>(dialog.get(), "sbTabSize")->setValue(0.5);
        QCOMPARE(spacing->minimum(), 1.5);
        QCOMPARE(spacing->maximum(), 2000.0);
        QCOMPARE(layer->savedTabs.tabSize, 0.5f);
    }

    // --- defaults and sub-layers -------------------------------------------------

    void resetToDefault_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("speed");
        // With Shift the layer goes back to the built-in values: its plain name C07, speed 100 and
        // power 20. Without it the device's stored default is used, here Birch with 37 and 80.
        QTest::newRow("shift, vector") << true << int(CutType_Line) << "C07" << 100.0f;
        QTest::newRow("default, vector") << false << int(CutType_Line) << "Birch" << 37.0f;
        QTest::newRow("shift, image") << true << int(CutType_Image) << "C07" << 100.0f;
        QTest::newRow("default, image") << false << int(CutType_Image) << "Birch" << 37.0f;
    }
    void resetToDefault()
    {
        QFETCH(bool, shift);
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(float, speed);
        LayerDialogScope scope;
        // A line setting even in the rows for images, where it goes into the image list. The reset
        // must take its values but leave the layer its own type.
        auto stored = std::make_shared<CutSetting>(*MakeLayer(7, CutType_Line));
        stored->name = QStringLiteral("Birch");
        stored->SubLayers()[0].speed = 37;
        stored->SubLayers()[0].maxPower = 80;
        (type == CutType_Image ? scope.device.defaultImageCutList : scope.device.defaultCutList).append(stored);
        auto layer = MakeLayer(7, CutType(type));
        layer->name = QStringLiteral("Mine");
        layer->SubLayers()[0].speed = 12;
        // A second sub-layer, which either reset has to drop.
        layer->SubLayers().append(CutSubLayer());
        // The dialog asks this query for the held keys, so no real key is needed. shift is
        // captured by value because the query outlives this function until cleanup removes it.
        SetKeyboardModifierQuery([shift] { return shift ? Qt::ShiftModifier : Qt::NoModifier; });
        auto dialog = Open({layer.get()}, 0, nullptr);
        Child<QPushButton>(dialog.get(), "pbResetToDefault")->click();
        const CutSetting& now = dialog->EditingCopy();
        QCOMPARE(now.name, name);
        QCOMPARE(now.SubLayerCount(), 1);
        QCOMPARE(now.SubLayersConst().first().speed, speed);
        QCOMPARE(now.SubLayersConst().first().maxPower, shift ? 20.0f : 80.0f);
        QCOMPARE(now.SubLayersConst().first().type, CutType(type));
        // The controls have to be reloaded along with the copy; otherwise OK would store the old
        // values back over the reset.
        QCOMPARE(Child<QLineEdit>(dialog.get(), "leLayerName")->text(), name);
        QCOMPARE(Child<QDoubleSpinBox>(dialog.get(), "sbSpeed")->value(), double(speed));
        QVERIFY(scope.doc.events.types.contains(LaserEvent_Repaint));
    }

    // A default is made from the controls as they stand, so the name and speed typed just before
    // belong to it although OK was not pressed.
    void makeDefaultThenReset()
    {
        LayerDialogScope scope;
        auto layer = MakeLayer(3);
        auto dialog = Open({layer.get()}, 0, nullptr);
        Child<QLineEdit>(dialog.get(), "leLayerName")->setText(QStringLiteral("Acrylic 3"));
        Child<QDoubleSpinBox>(dialog.get(), "sbSpeed")->setValue(22);
        Child<QPushButton>(dialog.get(), "pbMakeDefault")->click();
        QCOMPARE(scope.device.defaultCutList.size(), 1);
        QCOMPARE(scope.device.defaultCutList.first()->name, QStringLiteral("Acrylic 3"));
        // A second one replaces the first of the same layer.
        Child<QDoubleSpinBox>(dialog.get(), "sbSpeed")->setValue(23);
        Child<QPushButton>(dialog.get(), "pbMakeDefault")->click();
        QCOMPARE(scope.device.defaultCutList.size(), 1);
        // Moves name and speed away from the default, so the reset has something to undo. 23 and
        // not 22 comes back, from the second default.
        Child<QLineEdit>(dialog.get(), "leLayerName")->setText(QStringLiteral("Other"));
        Child<QDoubleSpinBox>(dialog.get(), "sbSpeed")->setValue(90);
        Child<QPushButton>(dialog.get(), "pbResetToDefault")->click();
        QCOMPARE(dialog->EditingCopy().name, QStringLiteral("Acrylic 3"));
        QCOMPARE(dialog->EditingCopy().SubLayersConst().first().speed, 23.0f);
        QVERIFY(scope.device.defaultImageCutList.isEmpty());
    }

    // Gives the edited settings to each layer of the same kind as a default, after a question. A
    // No must leave the device's lists as they were.
    void makeDefaultForAll()
    {
        LayerDialogScope scope;
        // An entry in the other list. At the end the vector list must still hold exactly this
        // object, because the layer picked is an image layer.
        auto vectorDefault = std::make_shared<CutSetting>();
        scope.device.defaultCutList.append(vectorDefault);
        // The pointers lead into the shared image table, so the priorities written below are set
        // back to -1 at the end for the tests that follow.
        QList<CutSetting*> images = CopyCutSettingList(true);
        for (int i = 0; i < images.size(); ++i)
            images.at(i)->priority = 100 + i;
        CutSetting* picked = GetCutSetting(5, true);
        auto dialog = Open({picked}, 0, nullptr);
        Child<QDoubleSpinBox>(dialog.get(), "sbSpeed")->setValue(250);
        scope.boxes.answers = {false};
        Child<QPushButton>(dialog.get(), "pbMakeDefaultForAll")->click();
        QCOMPARE(scope.boxes.Titles(), QStringList{QStringLiteral("Make Default for All Layers")});
        QVERIFY(scope.device.defaultImageCutList.isEmpty());
        scope.boxes.answers = {true};
        Child<QPushButton>(dialog.get(), "pbMakeDefaultForAll")->click();
        QCOMPARE(scope.device.defaultImageCutList.size(), images.size());
        for (int i = 0; i < images.size(); ++i)
        {
            // The values of the edited layer are spread, here the speed of 250, but each default
            // keeps the name, the priority (100, 101 and so on) and the layer number it belongs
            // to.
            const CutSetting& entry = *scope.device.defaultImageCutList.at(i);
            QCOMPARE(entry.name, images.at(i)->name);
            QCOMPARE(entry.priority, images.at(i)->priority);
            QCOMPARE(entry.layer, images.at(i)->layer);
            QCOMPARE(entry.SubLayersConst().first().speed, 250.0f);
            QCOMPARE(entry.SubLayersConst().first().type, CutType_Image);
        }
        QCOMPARE(scope.device.defaultCutList, CutSettingRefList{vectorDefault});
        for (CutSetting* image : images)
            image->priority = -1;
    }

    // The first sub-layer has its output off. Once the second is gone it is the last one left and
    // has to be switched on, in line with the rule that the last sub-layer cannot be disabled.
    void removeSecondOfTwo()
    {
        LayerDialogScope scope;
        auto layer = MakeLayer(22);
        layer->SubLayers()[0].suboutput = false;
        CutSubLayer second;
        second.type = CutType_Fill;
        layer->SubLayers().append(second);
        auto dialog = Open({layer.get()}, 0, nullptr);
        // Remove acts on the current tab, so the second has to be chosen first. The type left at
        // the end, line and not fill, shows that the right one went.
        Child<QTabBar>(dialog.get(), "tabCuts")->setCurrentIndex(1);
        Child<QToolButton>(dialog.get(), "btnRemoveSubLayer")->click();
        QCOMPARE(dialog->EditingCopy().SubLayerCount(), 1);
        QVERIFY(dialog->EditingCopy().SubLayersConst().first().suboutput);
        QCOMPARE(dialog->EditingCopy().SubLayersConst().first().type, CutType_Line);
        QCOMPARE(Child<QTabBar>(dialog.get(), "tabCuts")->count(), 1);
    }

    // Moving a tab reorders the sub-layers and renumbers the titles, while the boxes go on
    // belonging to the same sub-layer at its new place.
    void dragTab()
    {
        LayerDialogScope scope;
        auto layer = MakeLayer(23);
        QList<CutSubLayer>& subs = layer->SubLayers();
        subs[0].subname = QStringLiteral("First");
        for (const char* name : {"Second", "Third"})
        {
            CutSubLayer s;
            s.subname = QString::fromLatin1(name);
            // 30 for both added ones and 100 for the first, so the speed box tells a switch to the
            // first sub-layer from one to the others.
            s.speed = 30;
            subs.append(s);
        }
        auto dialog = Open({layer.get()}, 0, nullptr);
        auto* tabs = Child<QTabBar>(dialog.get(), "tabCuts");
        tabs->setCurrentIndex(2);
        auto* speed = Child<QDoubleSpinBox>(dialog.get(), "sbSpeed");
        QCOMPARE(speed->value(), 30.0);
        speed->setValue(77); // not stored yet
        // First, Second, Third becomes Third, First, Second, and the current tab travels with its
        // sub-layer from 2 to 0.
        tabs->moveTab(2, 0);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("1 Third"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("2 First"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("3 Second"));
        QCOMPARE(dialog->EditingCopy().SubLayersConst().at(0).subname, QStringLiteral("Third"));
        // The typed 77 is still in the box alone: a move neither stores the boxes nor loads them
        // again.
        QCOMPARE(dialog->EditingCopy().SubLayersConst().at(0).speed, 30.0f);
        QCOMPARE(speed->value(), 77.0);
        QCOMPARE(dialog->CurrentSubLayer(), 0);
        // The next change stores into the moved sub-layer, where it now is.
        tabs->setCurrentIndex(1);
        QCOMPARE(dialog->EditingCopy().SubLayersConst().at(0).speed, 77.0f);
        // First stands at index 1 now, and its 100 is loaded.
        QCOMPARE(speed->value(), 100.0);
        // A move that leaves the current tab in place is no change of it.
        tabs->moveTab(2, 0);
        // First was current at 1 and is pushed to 2 when Second goes to the front. The index
        // changes but the sub-layer does not, so the next store has to go to place 2.
        QCOMPARE(tabs->currentIndex(), 2);
        speed->setValue(55);
        tabs->setCurrentIndex(0);
        QCOMPARE(dialog->EditingCopy().SubLayersConst().at(2).speed, 55.0f);
    }

    // On a change of tab the boxes are stored into the sub-layer being left before those of the
    // new one are loaded. In the wrong order the 45 would be overwritten by the 300 and lost.
    void subLayerSwitchStores()
    {
        LayerDialogScope scope;
        auto layer = MakeLayer(24);
        CutSubLayer fill;
        fill.type = CutType_Fill;
        fill.speed = 300;
        layer->SubLayers().append(fill);
        auto dialog = Open({layer.get()}, 0, nullptr);
        auto* speed = Child<QDoubleSpinBox>(dialog.get(), "sbSpeed");
        speed->setValue(45);
        Child<QTabBar>(dialog.get(), "tabCuts")->setCurrentIndex(1);
        QCOMPARE(speed->value(), 300.0);
        QCOMPARE(Child<QStackedWidget>(dialog.get(), "swTypePane")->currentIndex(), 1);
        QCOMPARE(dialog->EditingCopy().SubLayersConst().at(0).speed, 45.0f);
        // The name goes to the tab's title while it is typed, with the number kept in front.
        Child<QLineEdit>(dialog.get(), "txtSubLayerName")->setText(QStringLiteral("Engrave"));
        QCOMPARE(Child<QTabBar>(dialog.get(), "tabCuts")->tabText(1), QStringLiteral("2 Engrave"));
        Child<QCheckBox>(dialog.get(), "cbSubOutput")->setChecked(false);
        // The output switch is stored in the current sub-layer at once, without a change of tab or
        // OK.
        QVERIFY(!dialog->EditingCopy().SubLayersConst().at(1).suboutput);
    }

    // The same rule one level up: choosing another layer in the palette stores the boxes into the
    // working copy of the one being left.
    void layerSwitchKeepsEdits()
    {
        LayerDialogScope scope;
        auto a = MakeLayer(25);
        auto b = MakeLayer(26);
        b->SubLayers()[0].speed = 60;
        auto dialog = Open({a.get(), b.get()}, 0, nullptr);
        auto* speed = Child<QDoubleSpinBox>(dialog.get(), "sbSpeed");
        speed->setValue(44);
        Child<QListWidget>(dialog.get(), "lwPalette")->setCurrentRow(1);
        QCOMPARE(speed->value(), 60.0);
        QCOMPARE(dialog->WorkingCopies().at(0).SubLayersConst().first().speed, 44.0f);
        QCOMPARE(Child<QLineEdit>(dialog.get(), "leLayerName")->text(), QStringLiteral("C26"));
        // The sources stay as they were.
        QCOMPARE(a->SubLayersConst().first().speed, 100.0f);
    }

    // --- mended faults -------------------------------------------------------------

    void zeroDpiLoadsFinite()
    {
        LayerDialogScope scope;
        auto layer = MakeLayer(27, CutType_Image);
        // The shown interval is 25.4 divided by the DPI, and the lines per inch 25.4 divided by
        // the interval. Zero in both would make either division infinite, so the loading has to
        // avoid it.
        layer->dpi = 0;
        layer->SubLayers()[0].interval = 0;
        auto dialog = Open({layer.get()}, 0, nullptr);
        for (const char* name : {"sbImgInterval", "sbLinesPerInch", "sbInterval"})
            QVERIFY2(std::isfinite(Child<QDoubleSpinBox>(dialog.get(), name)->value()), name);
        // Typing 0 into the interval gives no DPI either.
        Child<QDoubleSpinBox>(dialog.get(), "sbInterval")->setValue(0);
        QVERIFY(std::isfinite(Child<QDoubleSpinBox>(dialog.get(), "sbLinesPerInch")->value()));
    }

    void fractionalFieldsSurviveOk_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<float>("dpi");
        QTest::addColumn<float>("angle");
        QTest::addColumn<float>("tabCutPower");
        // The DPI and image angle boxes hold whole numbers and cannot show 254.5 or -7.25. If OK
        // stored them regardless, the fraction would be gone after merely opening and closing the
        // dialog.
        QTest::newRow("image 254.5 DPI") << int(CutType_Image) << 254.5f << 0.0f << 0.0f;
        QTest::newRow("fill angle 12.5") << int(CutType_Fill) << 254.0f << 12.5f << 0.0f;
        QTest::newRow("image angle -7.25") << int(CutType_Image) << 254.0f << -7.25f << 0.0f;
        QTest::newRow("tab cut power 12.5") << int(CutType_Line) << 254.0f << 0.0f << 12.5f;
    }
    void fractionalFieldsSurviveOk()
    {
        QFETCH(int, type);
        QFETCH(float, dpi);
        QFETCH(float, angle);
        QFETCH(float, tabCutPower);
        LayerDialogScope scope;
        auto layer = MakeLayer(28, CutType(type));
        layer->dpi = dpi;
        layer->SubLayers()[0].angle = angle;
        layer->tabCutPower = tabCutPower;
        auto dialog = Open({layer.get()}, 0, nullptr);
        PressOk(dialog.get());
        const CutSetting& result = dialog->WorkingCopies().first();
        QCOMPARE(result.dpi, dpi);
        QCOMPARE(result.SubLayersConst().first().angle, angle);
        QCOMPARE(result.tabCutPower, tabCutPower);
        // Compares all parameters, so a fraction lost in a field not named above shows as well.
        QCOMPARE(result.DiffParams(*layer), QList<int>{});
        // A changed box still stores.
        auto again = Open({layer.get()}, 0, nullptr);
        // The other side of the rule: once the box has been changed its number counts, and 300
        // replaces the layer's value, fraction included.
        Child<QSpinBox>(again.get(), "sbImgDPI")->setValue(300);
        PressOk(again.get());
        QCOMPARE(again->WorkingCopies().first().dpi, 300.0f);
    }

    void linkedLayer()
    {
        LayerDialogScope scope;
        GetAppGlobals().units.SetUnits(0);
        CutLibrary library;
        CutSetting material;
        material.SubLayers()[0].speed = 8;
        CutLibraryEntry* entry = library.AddEntry(QStringLiteral("Birch"), 3, QStringLiteral("cut"), QString(),
                                                  material, false);
        // Answers the dialog's search for an entry from the local library, without touching
        // CutLibrary::Current().
        struct Lookup : CutLibraryLookup
        {
            CutLibrary* library = nullptr;
            CutLibraryEntry* FindEntry(const QString& key) const override { return library->FindEntry(key); }
            // Hands out the address of the entry's own setting, which stays good as long as the
            // library holds the entry.
            CutSetting* EntrySetting(CutLibraryEntry* e) const override { return &e->setting; }
        } lookup;
        lookup.library = &library;
        // The earlier lookup is kept and put back on the last line, because lookup and library are
        // locals and end with this function.
        CutLibraryLookup* previous = SetCutLibraryLookup(&lookup);

        auto layer = MakeLayer(29);
        // Off on the layer, to check that this one switch is not taken over from the material
        // while speed and the rest are.
        layer->doOutput = false;
        layer->LinkPath = entry->Key();
        auto dialog = Open({layer.get()}, 0, nullptr);
        QCOMPARE(Child<QLabel>(dialog.get(), "lblLinkPath")->text(), QStringLiteral("Linked to: Birch > 3.0000mm > cut"));
        QVERIFY(NotHidden(Child<QWidget>(dialog.get(), "pbUnlink")));
        // The material's values, locked; the layer's own output switch.
        QCOMPARE(Child<QDoubleSpinBox>(dialog.get(), "sbSpeed")->value(), 8.0);
        QVERIFY(!Child<QWidget>(dialog.get(), "sbSpeed")->isEnabled());
        QVERIFY(!Child<QWidget>(dialog.get(), "swTypePane")->isEnabled());
        // A checkable group could still be switched on and off by its title, so a linked layer
        // loses that checkbox.
        QVERIFY(!Child<QGroupBox>(dialog.get(), "grp_Tabs")->isCheckable());
        QVERIFY(!Child<QCheckBox>(dialog.get(), "cbOutput")->isChecked());
        QVERIFY(!dialog->EditingCopy().doOutput);

        Child<QPushButton>(dialog.get(), "pbUnlink")->click();
        QVERIFY(dialog->EditingCopy().LinkPath.isEmpty());
        QVERIFY(!NotHidden(Child<QWidget>(dialog.get(), "lblLinkPath")));
        QVERIFY(Child<QWidget>(dialog.get(), "sbSpeed")->isEnabled());
        PressOk(dialog.get());
        // Unlinking cuts the tie but keeps the material's values: the speed stays 8 and does not
        // return to the layer's earlier one.
        QCOMPARE(dialog->WorkingCopies().first().SubLayersConst().first().speed, 8.0f);
        QVERIFY(dialog->WorkingCopies().first().LinkPath.isEmpty());

        // One setting (a library entry itself) is never shown as linked.
        CutSettingEdit single;
        single.SetCutSetting(entry->setting, nullptr);
        QVERIFY(!NotHidden(Child<QWidget>(&single, "pbUnlink")));
        SetCutLibraryLookup(previous);
    }
};

QTEST_MAIN(TestCutSettingEdit)
#include "tst_cutsettingedit.moc"
