// The interval test's grid, intervals, labels, dithered tiles, job road and
// storage, on the job-road spy.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/tools/IntervalTest.h"
#include "support/camera/JobRoadSpy.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace
{
// Checks what the IntervalTest dialog generates, which calls its buttons make and what it stores
// in the device. Each test builds a Rig, which puts preferences, units and a bed size into the
// application's globals, and then opens the dialog. After Generate(), the tile of step i is shape
// 2i and its label is shape 2i + 1, so the tests index both from one loop. The button tests read
// the calls recorded by the spy window instead. A Rig has to be declared before its dialog, so
// that the dialog is destroyed while the preferences are still installed.
struct Rig
{
    Rig()
    {
        SetAppPrefs(&prefs);
        GetAppGlobals().units.SetUnits(0);
        GetAppGlobals().workspace.bedSize = Point2(400.0f, 300.0f);
    }
    ~Rig()
    {
        // The globals outlive the Rig, so units changed by a test such as inchLabels go back to 0
        // here. The preferences pointer is cleared before the prefs member it points to is
        // destroyed.
        GetAppGlobals().units.SetUnits(0);
        SetAppPrefs(nullptr);
    }
    // The device is set before the first show, because that show loads the stored values into the
    // form. A null record is allowed and is used by jobRoad.
    std::unique_ptr<IntervalTest> Open(DeviceRecord* record)
    {
        auto dialog = std::make_unique<IntervalTest>();
        dialog->SetDevice(record);
        dialog->show();
        return dialog;
    }

    AppPrefs prefs;
    JobRoadSpy window;
    DeviceRecord device;
};

// Takes the translation of the world transform as the shape's centre, which works for tiles,
// bitmaps and labels alike.
Point2 Centre(Shape* shape)
{
    const XForm xf = shape->GetWorldTransform();
    return Point2(xf.dx, xf.dy);
}
} // namespace

class TestIntervalTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterBuiltInResources(); }

    // Checks the whole default grid, one step at a time. Tile 7, for example, is in column 7 % 5 =
    // 2 and row 7 / 5 = 1, so its centre is (140 + 60, 120 + 30) = (200, 150).
    void defaultGrid()
    {
        Rig rig;
        auto dialog = rig.Open(&rig.device);
        // The stored defaults replace the form's values on the first show.
        QCOMPARE(dialog->sbSteps->value(), 10);
        QCOMPARE(dialog->sbSize->value(), 15.0);
        const Rect2 bounds = dialog->Generate();
        QCOMPARE(dialog->Shapes().size(), 20);
        QCOMPARE(dialog->Settings().size(), 10);
        // Labels show two decimals, so neighbours can read the same: steps 4 and 5 have intervals
        // 0.1056 and 0.1144, and both become "0.11".
        const QStringList labels = {"0.07", "0.08", "0.09", "0.10", "0.11", "0.11", "0.12", "0.13", "0.14", "0.15"};
        for (int i = 0; i < 10; ++i)
        {
            auto* tile = dynamic_cast<RectShape*>(dialog->Shapes().at(2 * i));
            QVERIFY(tile);
            QCOMPARE(tile->HalfWidth, 7.5f);
            QCOMPARE(tile->HalfHeight, 7.5f);
            // Two rows of five, 30 mm apart, around the bed's middle (200, 150).
            QCOMPARE(Centre(tile).x, 140.0f + 30.0f * float(i % 5));
            QCOMPARE(Centre(tile).y, 120.0f + 30.0f * float(i / 5));
            const CutSetting* fill = tile->layer;
            QCOMPARE(fill, dialog->Settings().at(i));
            const CutSubLayer& sub = fill->SubLayersConst().first();
            QCOMPARE(sub.type, CutType_Fill);
            QCOMPARE(sub.scanOpt, 2);
            QCOMPARE(sub.minPower, 20.0f);
            QCOMPARE(sub.maxPower, 20.0f);
            QCOMPARE(sub.speed, 70.0f);
            // Ten steps have nine gaps between 0.07 and 0.15, hence the division by 9. Step 9 then
            // lands on 0.07 + 0.08 = 0.15.
            QCOMPARE(sub.interval, float(0.07 + i * 0.08 / 9.0));
            QCOMPARE(fill->priority, i);
            QCOMPARE(fill->layer->index, i);
            auto* label = dynamic_cast<TextShape*>(dialog->Shapes().at(2 * i + 1));
            QCOMPARE(label->Str, labels.at(i));
            // The label shares the tile's setting, so ten settings are enough for twenty shapes.
            QCOMPARE(label->layer, fill);
            QCOMPARE(label->H, 9.0f);
            QCOMPARE(label->Ah, 1);
            QCOMPARE(label->Av, 1);
            // Tiles are 15 mm wide and 30 mm apart, so a label centred 15 mm to the left sits in
            // the middle of the gap beside its tile.
            QCOMPARE(Centre(label).x, Centre(tile).x - 15.0f);
            QCOMPARE(Centre(label).y, Centre(tile).y);
        }
        // The setting keeps the unrounded interval although its label reads "0.08": 0.07 + 0.08 /
        // 9 = 0.0789.
        QCOMPARE(QString::number(dialog->Settings().at(1)->SubLayersConst().first().interval, 'f', 4),
                 QStringLiteral("0.0789"));
        // The outer tile edges are 140 - 7.5 = 132.5 and 260 + 7.5 = 267.5 across, and 112.5 and
        // 157.5 down. These are inequalities because the labels may push the bounds further out.
        QVERIFY(bounds.x <= 132.5f && bounds.x + bounds.width >= 267.5f);
        QVERIFY(bounds.y <= 112.5f && bounds.y + bounds.height >= 157.5f);
    }

    void rowsOfFive_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("rows");
        QTest::newRow("7 steps") << 7 << 2;
        QTest::newRow("5 steps") << 5 << 1;
        QTest::newRow("25 steps") << 25 << 5;
    }
    // Repeats the position check for other step counts, with the formula written out for a tile
    // size of 15. With 7 steps there are two rows, and the last tile, i = 6, is at x = 200 - 60 +
    // 30 = 170 and y = 150 - 30 + 30 = 150.
    void rowsOfFive()
    {
        QFETCH(int, steps);
        QFETCH(int, rows);
        Rig rig;
        auto dialog = rig.Open(&rig.device);
        dialog->sbSteps->setValue(steps);
        dialog->Generate();
        QCOMPARE(dialog->Shapes().size(), 2 * steps);
        const float s = 15.0f;
        for (int i = 0; i < steps; ++i)
        {
            const Point2 c = Centre(dialog->Shapes().at(2 * i));
            QCOMPARE(c.x, 200.0f - 4.0f * s + 2.0f * s * float(i % 5));
            QCOMPARE(c.y, 150.0f - float(rows) * s + 2.0f * s * float(i / 5));
        }
        // The last interval is the maximum, whatever the count.
        QCOMPARE(dialog->Settings().last()->SubLayersConst().first().interval, 0.15f);
    }

    // In dither mode each step has two settings, the fill at 2i and the image at 2i + 1. Step 3
    // therefore owns settings 6 and 7 with priorities 6 and 7, while both carry layer index 3.
    void dithered()
    {
        Rig rig;
        auto dialog = rig.Open(&rig.device);
        // Equal limits give all five steps the same interval, so one resolution can be expected
        // for each: 25.4 / 0.1 = 254 dpi.
        dialog->sbMinInterval->setValue(0.1);
        dialog->sbMaxInterval->setValue(0.1);
        dialog->sbSteps->setValue(5);
        dialog->rbDither->setChecked(true);
        dialog->Generate();
        QCOMPARE(dialog->Settings().size(), 10);
        for (int i = 0; i < 5; ++i)
        {
            auto* tile = dynamic_cast<BitmapShape*>(dialog->Shapes().at(2 * i));
            QVERIFY(tile);
            QCOMPARE(tile->Width, 15.0f);
            QCOMPARE(tile->Height, 15.0f);
            QCOMPARE(tile->GetSourceImage()->size(), QSize(128, 128));
            const CutSetting* fill = dialog->Settings().at(2 * i);
            const CutSetting* image = dialog->Settings().at(2 * i + 1);
            QCOMPARE(tile->layer, image);
            QCOMPARE(image->SubLayersConst().first().type, CutType_Image);
            QCOMPARE(image->ditherMode, DitherMode_Ordered);
            QCOMPARE(image->dpi, 254.0f);
            QCOMPARE(fill->priority, 2 * i);
            QCOMPARE(image->priority, 2 * i + 1);
            QCOMPARE(fill->layer->index, i);
            QCOMPARE(image->layer->index, i);
            // The label is engraved with the tile's fill setting.
            QCOMPARE(dialog->Shapes().at(2 * i + 1)->layer, fill);
        }
    }

    // The intervals are still 0.07 to 0.15 mm, but the labels show inches with four decimals: 0.07
    // / 25.4 = 0.0028 and 0.15 / 25.4 = 0.0059. The units are switched before the dialog opens, so
    // the size limits are in inches too.
    void inchLabels()
    {
        Rig rig;
        GetAppGlobals().units.SetUnits(2);
        auto dialog = rig.Open(&rig.device);
        dialog->Generate();
        auto* first = dynamic_cast<TextShape*>(dialog->Shapes().at(1));
        QCOMPARE(first->Str, QStringLiteral("0.0028"));
        auto* last = dynamic_cast<TextShape*>(dialog->Shapes().last());
        QCOMPARE(last->Str, QStringLiteral("0.0059"));
        QCOMPARE(QString::number(dialog->sbSize->minimum(), 'f', 2), QStringLiteral("0.04"));
        QCOMPARE(dialog->sbSize->maximum(), 1.0);
    }

    void jobRoad_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("action");
        QTest::newRow("preview") << "pbPreview" << 4;
        QTest::newRow("start") << "pbStart" << 1;
        QTest::newRow("send") << "pbSend" << 2;
        QTest::newRow("save") << "pbSave" << 3;
    }
    // The preferences start as true, must be false in the copy taken during the call, and must be
    // true again afterwards. This shows that the dialog switches them for the call and then
    // restores them.
    void jobRoad()
    {
        QFETCH(QString, button);
        QFETCH(int, action);
        Rig rig;
        rig.prefs.Optimize_OptimizeCuts = true;
        rig.prefs.SimpleMode = true;
        rig.window.cutSelected = true;
        // No device: the job road makes its own checks.
        auto dialog = rig.Open(nullptr);
        // The button is looked up by object name, so the texts in the data rows must match the
        // names in the form. findChild returns null for an unknown name.
        dialog->findChild<QPushButton*>(button)->click();
        QCOMPARE(rig.window.calls.size(), 1);
        const JobRoadCall& call = rig.window.calls.first();
        QCOMPARE(call.what, QStringLiteral("job"));
        QCOMPARE(call.action, action);
        QCOMPARE(call.shapes, dialog->Shapes());
        QCOMPARE(call.prefs.value("Optimize_OptimizeCuts").toBool(), false);
        QCOMPARE(call.prefs.value("SimpleMode").toBool(), false);
        // Only the three preferences change for this test.
        QVERIFY(call.cutSelected);
        QVERIFY(rig.prefs.Optimize_OptimizeCuts);
        QVERIFY(rig.prefs.SimpleMode);
    }

    void frame()
    {
        Rig rig;
        auto dialog = rig.Open(&rig.device);
        dialog->pbFrame->click();
        QCOMPARE(rig.window.calls.size(), 1);
        QCOMPARE(rig.window.calls.first().what, QStringLiteral("frame with"));
        QCOMPARE(rig.window.calls.first().bounds, rig.window.calls.first().frameRect);
    }

    void storing_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    // All six values differ from the defaults seen in defaultGrid, so a stored default can't pass
    // for the edited value.
    void storing()
    {
        QFETCH(bool, accept);
        Rig rig;
        auto dialog = rig.Open(&rig.device);
        dialog->sbMinInterval->setValue(0.04);
        dialog->sbMaxInterval->setValue(0.2);
        dialog->sbSpeed->setValue(250.0);
        dialog->sbPower->setValue(33.5);
        dialog->sbSteps->setValue(12);
        dialog->sbSize->setValue(8.0);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
        const DeviceRecord& d = rig.device;
        float f = 0.0f;
        int steps = 0;
        // The record starts without this key, so the lookup succeeds after OK and fails after
        // Cancel. The checks further down need stored values, hence the early return.
        QCOMPARE(d.GetSettingFloat(QLatin1StringView("IntervalTest_MinInterval"), f), accept);
        if (!accept)
            return;
        QCOMPARE(f, 0.04f);
        // f is reused for each key. Checking the return value first keeps a value left from the
        // previous lookup from being compared.
        QVERIFY(d.GetSettingFloat(QLatin1StringView("IntervalTest_MaxInterval"), f));
        QCOMPARE(f, 0.2f);
        QVERIFY(d.GetSettingFloat(QLatin1StringView("IntervalTest_Speed"), f));
        QCOMPARE(f, 250.0f);
        QVERIFY(d.GetSettingFloat(QLatin1StringView("IntervalTest_Power"), f));
        QCOMPARE(f, 33.5f);
        QVERIFY(d.GetSettingInt(QLatin1StringView("IntervalTest_Steps"), steps));
        QCOMPARE(steps, 12);
        QVERIFY(d.GetSettingFloat(QLatin1StringView("IntervalTest_Size"), f));
        QCOMPARE(f, 8.0f);
    }
};

// The include that follows brings in the meta-object code for the Q_OBJECT class, which is needed
// because the class is defined in a source file and not in a header.
QTEST_MAIN(TestIntervalTest)
#include "tst_intervaltest.moc"
