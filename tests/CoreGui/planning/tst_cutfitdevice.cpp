/*
 * Checks how CutBuilder::FitLayersToDevice trims layer settings to what the driver, the device
 * record and the preferences allow. A Fitting keeps the design layers, gives the builder a linked
 * copy of each, and runs the step with a FakeDriver whose capabilities are plain fields. Tests
 * change the copies, call Fit and compare the result. Tab detection also looks at the shapes of
 * the current project, so the tests about tabs fill one and unset it at the end.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/PlanFixtures.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace
{
// A controller that is neither G-code nor galvo (as the DSP drivers are),
// with the capabilities a test gives it.
class FakeDriver : public Protocol_Dummy
{
public:
    bool IsGalvo() override { return galvo; }
    bool CanSendGCode() override { return gcode; }
    bool SupportsMinPower() override { return minPower; }
    bool SupportsFloodFill() override { return floodFill; }

    // Left alone, the driver is neither galvo nor G-code and supports minimum power and flood
    // fill, so a test only sets what it wants to differ, before Fit.
    bool galvo = false;
    bool gcode = false;
    bool minPower = true;
    bool floodFill = true;
};

// Layer copies the builder owns, made from design layers the test keeps.
struct Fitting
{
    // Clears the globals before the members go. Tests declare their preferences and device record
    // ahead of the Fitting, so those are destroyed after the pointers to them are gone.
    ~Fitting()
    {
        SetAppPrefs(nullptr);
        SetCurrentDevice(nullptr);
    }
    CutSetting* Design(const QList<CutType>& types = {CutType_Line})
    {
        // The vector holds pointers, so a design returned earlier stays valid when more are added.
        // Indexes start at 1.
        designs.push_back(MakeLayer(qint32(designs.size() + 1), types));
        return designs.back().get();
    }
    // The builder's copy of a design layer, as flattening makes it.
    CutSetting* CopyOf(CutSetting* design)
    {
        // Takes the values the design has at this moment. Later changes to the design do not reach
        // the copy, so designs are set up first.
        auto* copy = new CutSetting(*design);
        copy->source = design;
        builder.layersUsed.append(copy);
        builder.sourceLayers.insert(design);
        return copy;
    }
    CutSubLayer& Sub(CutSetting* copy) { return copy->SubLayers().first(); }
    void Fit() { builder.FitLayersToDevice(&driver); }

    // Declared before the builder and so destroyed after it, since the builder's copies point back
    // to these designs.
    std::vector<std::unique_ptr<CutSetting>> designs;
    FakeDriver driver;
    CutBuilder builder;
};
} // namespace

// Each test builds its own Fitting, so the layers and driver settings of one do not carry over to
// another.
class TestCutFitDevice : public QObject
{
    Q_OBJECT

private slots:
    void exclusiveSecondLaser_data();
    void exclusiveSecondLaser();
    void beginnerMode();
    void tabsTakeTheOvercut();
    void outputOffSubLayersGo();
    void featuresTheLayerCannotUse();
    void floodFill_data();
    void floodFill();
};

void TestCutFitDevice::exclusiveSecondLaser_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("laser1");
    QTest::addColumn<bool>("laser2");
    // Expected state of laser 2 only; laser 1 has to keep its value in every row.
    QTest::addColumn<bool>("laser2After");
    QTest::newRow("DSP, both on: laser 2 goes") << "dsp" << true << true << true << false;
    QTest::newRow("DSP, only laser 2: kept") << "dsp" << true << false << true << true;
    QTest::newRow("DSP, setting off") << "dsp" << false << true << true << true;
    QTest::newRow("G-code driver does not read it") << "gcode" << true << true << true << true;
    QTest::newRow("galvo driver does not read it") << "galvo" << true << true << true << true;
}

void TestCutFitDevice::exclusiveSecondLaser()
{
    QFETCH(QString, driver);
    QFETCH(bool, setting);
    QFETCH(bool, laser1);
    QFETCH(bool, laser2);
    QFETCH(bool, laser2After);
    DeviceRecord device;
    device.SetSettingBool(QLatin1StringView("Laser2_OnlyOneAtOnce"), setting);
    Fitting fit;
    SetCurrentDevice(&device);
    // The "dsp" rows leave both flags false, which is how the driver counts as a DSP.
    fit.driver.gcode = driver == "gcode";
    fit.driver.galvo = driver == "galvo";
    CutSetting* design = fit.Design();
    design->SubLayers().first().enableLaser1 = laser1;
    design->SubLayers().first().enableLaser2 = laser2;
    CutSetting* copy = fit.CopyOf(design);
    fit.Fit();
    QCOMPARE(fit.Sub(copy).enableLaser1, laser1);
    QCOMPARE(fit.Sub(copy).enableLaser2, laser2After);
    // The design layer is never touched.
    QCOMPARE(design->SubLayersConst().first().enableLaser2, laser2);
}

void TestCutFitDevice::beginnerMode()
{
    AppPrefs prefs;
    prefs.SimpleMode = true;
    Fitting fit;
    Project project; // goes before the design layers its shapes use
    SetCurrentProject(&project);
    SetAppPrefs(&prefs);

    CutSetting* lineDesign = fit.Design();
    // Tabs are enabled and a shape has one, which outside beginner mode would give the layer an
    // entry in layerHasTabs. An empty map afterwards therefore comes from the mode.
    lineDesign->SubLayers().first().tabsEnabled = true;
    PathShape* tabbed = MakeSquare(0, 0, 20, lineDesign);
    tabbed->SetTabs({Point2(10, 0)}, true);
    project.AppendShape(tabbed, false);

    CutSetting* line = fit.CopyOf(lineDesign);
    CutSubLayer& s = fit.Sub(line);
    s.overcut = 1.0f;
    s.leadIn = true;
    line->globalRepeat = 3;
    line->tabSize = 2.0f;
    CutSetting* offsetFill = fit.CopyOf(fit.Design({CutType_OffsetFill}));
    // The start values 1 here and 0 on the fill differ from the expected 0 and 2, so the checks
    // pass only if Fit really changes them.
    fit.Sub(offsetFill).scanOpt = 1;
    CutSetting* fill = fit.CopyOf(fit.Design({CutType_Fill}));
    fit.Sub(fill).scanOpt = 0;
    fit.Fit();

    QVERIFY(fit.builder.layerHasTabs.isEmpty());
    const CutSubLayer& after = fit.Sub(line);
    QCOMPARE(after.overcut, 0.0f);
    QCOMPARE(after.leadIn, false);
    QCOMPARE(line->globalRepeat, 1);
    // Beginner mode replaces the chosen size of 2 with 0.5, in the layer and in its saved tab
    // settings alike.
    QCOMPARE(line->tabSize, 0.5f);
    QCOMPARE(line->savedTabs.tabSize, 0.5f);
    // Beginner fills merge all; an offset fill then scans individually.
    QCOMPARE(fit.Sub(fill).scanOpt, 2);
    QCOMPARE(fit.Sub(offsetFill).scanOpt, 0);

    // A galvo keeps its layer repeats.
    Fitting galvo;
    // The beginner preferences are still set from above, so only the driver differs: the repeat
    // count survives while overcut is still 0.
    galvo.driver.galvo = true;
    CutSetting* marked = galvo.CopyOf(galvo.Design());
    marked->globalRepeat = 3;
    galvo.Fit();
    QCOMPARE(marked->globalRepeat, 3);
    QCOMPARE(galvo.Sub(marked).overcut, 0.0f);
    SetCurrentProject(nullptr);
}

void TestCutFitDevice::tabsTakeTheOvercut()
{
    AppPrefs prefs;
    Fitting fit;
    Project project; // goes before the design layers its shapes use
    SetCurrentProject(&project);
    SetAppPrefs(&prefs);

    CutSetting* withTabs = fit.Design();
    withTabs->SubLayers().first().tabsEnabled = true;
    CutSetting* without = fit.Design();
    without->SubLayers().first().tabsEnabled = true;
    // Tabs are not switched on for this one, so it shows the third case: no entry at all, as
    // opposed to an entry that says false.
    CutSetting* empty = fit.Design();
    PathShape* tabbed = MakeSquare(0, 0, 20, withTabs);
    tabbed->SetTabs({Point2(10, 0)}, true);
    // The shape without a tab comes first, so the search must go on past the first shape of the
    // layer to find the tabbed one.
    project.AppendShape(MakeSquare(50, 0, 20, withTabs), false);
    project.AppendShape(tabbed, false);
    project.AppendShape(MakeSquare(100, 0, 20, without), false);

    CutSetting* a = fit.CopyOf(withTabs);
    CutSetting* b = fit.CopyOf(without);
    CutSetting* c = fit.CopyOf(empty);
    for (CutSetting* copy : {a, b, c})
        fit.Sub(copy).overcut = 1.5f;
    fit.Fit();

    // The map is keyed by the design layer, not by the copy.
    QCOMPARE(fit.builder.layerHasTabs.value(withTabs), true);
    // value() also gives false for a missing key, so contains() is needed to show that the layer
    // was looked at and found to have no tabs.
    QCOMPARE(fit.builder.layerHasTabs.contains(without), true);
    QCOMPARE(fit.builder.layerHasTabs.value(without), false);
    QCOMPARE(fit.builder.layerHasTabs.contains(empty), false);
    // Overcut is dropped only where a shape really has a tab; switching tabs on for the layer is
    // not enough.
    QCOMPARE(fit.Sub(a).overcut, 0.0f);
    QCOMPARE(fit.Sub(b).overcut, 1.5f);
    QCOMPARE(fit.Sub(c).overcut, 1.5f);
    SetCurrentProject(nullptr);
}

void TestCutFitDevice::outputOffSubLayersGo()
{
    Fitting fit;
    CutSetting* copy = fit.CopyOf(fit.Design({CutType_Line, CutType_Fill, CutType_Line}));
    copy->SubLayers()[1].suboutput = false;
    // Marks the third sub-layer, so that after the middle one goes, the one at index 1 can be
    // recognised as it.
    copy->SubLayers()[2].speed = 33.0f;
    CutSetting* none = fit.CopyOf(fit.Design({CutType_Line, CutType_Line}));
    for (CutSubLayer& sub : none->SubLayers())
        sub.suboutput = false;
    // A null between the two copies has to be dropped as well, which takes the list from three
    // back to two.
    fit.builder.layersUsed.insert(1, nullptr);
    fit.Fit();
    QCOMPARE(fit.builder.layersUsed.size(), 2);
    QCOMPARE(copy->SubLayerCount(), 2);
    QCOMPARE(copy->SubLayersConst().at(1).speed, 33.0f);
    // Nothing output: the copy still has the one sub-layer every reader takes.
    QCOMPARE(none->SubLayerCount(), 1);
}

void TestCutFitDevice::featuresTheLayerCannotUse()
{
    Fitting fit;
    fit.driver.minPower = false;
    CutSetting* grey = fit.CopyOf(fit.Design({CutType_Image}));
    grey->ditherMode = DitherMode_Grayscale;
    CutSetting* dither = fit.CopyOf(fit.Design({CutType_Image}));
    dither->ditherMode = DitherMode_Stucki;
    CutSetting* dots = fit.CopyOf(fit.Design({CutType_Image}));
    dots->ditherMode = DitherMode_DotMode;
    CutSetting* fill = fit.CopyOf(fit.Design({CutType_Fill}));
    CutSetting* line = fit.CopyOf(fit.Design({CutType_Line}));
    // All five copies get the same settings, so any difference after Fit comes from the layer type
    // or the dither mode.
    for (CutSetting* copy : {grey, dither, dots, fill, line})
    {
        CutSubLayer& s = fit.Sub(copy);
        s.useDotCorrection = true;
        s.scanOpt = 1;
        s.startDelay = 0.5f;
        s.endDelay = 0.25f;
        s.perforate = true;
        s.leadOut = true;
        s.enablePPI = true;
        s.minPower = 10.0f;
        s.anglePerPass = 15.0f;
        copy->manualTabs = false;
    }
    fit.Fit();

    // Dot correction stays only on dithered images.
    QCOMPARE(fit.Sub(grey).useDotCorrection, false);
    QCOMPARE(fit.Sub(dither).useDotCorrection, true);
    QCOMPARE(fit.Sub(line).useDotCorrection, false);
    // Greyscale and dot mode images lose the scan option, while the Stucki dithered image keeps
    // its 1.
    QCOMPARE(fit.Sub(grey).scanOpt, 0);
    QCOMPARE(fit.Sub(dots).scanOpt, 0);
    QCOMPARE(fit.Sub(dither).scanOpt, 1);
    // Dot mode keeps its delays; other layers without lines lose them.
    QCOMPARE(fit.Sub(dots).startDelay, 0.5f);
    QCOMPARE(fit.Sub(dots).endDelay, 0.25f);
    QCOMPARE(fit.Sub(fill).startDelay, 0.0f);
    QCOMPARE(fit.Sub(line).startDelay, 0.5f);
    QCOMPARE(fit.Sub(fill).perforate, false);
    QCOMPARE(fit.Sub(fill).leadOut, false);
    QCOMPARE(fit.Sub(line).perforate, true);
    QCOMPARE(fit.Sub(line).leadOut, true);
    // Set to false above, so this is a real change; on the fill it is checked in the saved tab
    // settings too.
    QCOMPARE(fill->manualTabs, true);
    QCOMPARE(fill->savedTabs.manualTabs, true);
    QCOMPARE(line->manualTabs, true);
    // Pulses per inch mean something on lines and fills only.
    QCOMPARE(fit.Sub(fill).enablePPI, true);
    QCOMPARE(fit.Sub(line).enablePPI, true);
    QCOMPARE(fit.Sub(dither).enablePPI, false);
    // Without minimum power on the driver, vectors get 0; images keep theirs.
    QCOMPARE(fit.Sub(line).minPower, 0.0f);
    QCOMPARE(fit.Sub(grey).minPower, 10.0f);
    // This driver is not a galvo, so the angle step of 15 goes back to 0; the galvo case below
    // keeps it.
    QCOMPARE(fit.Sub(line).anglePerPass, 0.0f);

    // A galvo keeps the angle steps and dot correction of grey images goes.
    Fitting galvo;
    galvo.driver.galvo = true;
    CutSetting* g = galvo.CopyOf(galvo.Design({CutType_Image}));
    g->ditherMode = DitherMode_Grayscale;
    galvo.Sub(g).useDotCorrection = true;
    galvo.Sub(g).anglePerPass = 15.0f;
    CutSetting* gl = galvo.CopyOf(galvo.Design({CutType_Line}));
    // Dot mode on a line layer is switched off for a galvo.
    galvo.Sub(gl).dotMode = true;
    galvo.Fit();
    QCOMPARE(galvo.Sub(g).useDotCorrection, false);
    QCOMPARE(galvo.Sub(g).anglePerPass, 15.0f);
    QCOMPARE(galvo.Sub(gl).dotMode, false);
}

void TestCutFitDevice::floodFill_data()
{
    // The layer type travels as an int and is cast back to CutType in the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("kept");
    QTest::newRow("fill, supported") << int(CutType_Fill) << true << true;
    QTest::newRow("fill, not supported") << int(CutType_Fill) << false << false;
    // Driver support matters for plain fills only, so the flag stays on here even though the
    // driver reports none.
    QTest::newRow("offset fill keeps it") << int(CutType_OffsetFill) << false << true;
}

void TestCutFitDevice::floodFill()
{
    QFETCH(int, type);
    QFETCH(bool, supported);
    QFETCH(bool, kept);
    Fitting fit;
    fit.driver.floodFill = supported;
    CutSetting* copy = fit.CopyOf(fit.Design({CutType(type)}));
    fit.Sub(copy).floodFill = true;
    fit.Fit();
    QCOMPARE(fit.Sub(copy).floodFill, kept);
}

// Needs no GUI application; the moc file follows because the test class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestCutFitDevice)
#include "tst_cutfitdevice.moc"
