// The nine-point galvo correction wizard over a fake galvo driver and the
// window spy: box proposal, results of measured grids (checked against an
// independent single-precision re-implementation in python3), what Finish
// writes for each orientation, the enlarged field, the test job and its
// temporary switches, framing, and the cases that must write nothing.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "camera/tools/GalvoCorrectionWizard.h"
#include "dialogs/jobrun/framing/FrameAdvanced.h"
#include "support/Python.h"
#include "support/TestSupport.h"
#include "support/camera/JobRoadSpy.h"
#include "support/camera/MaterialTestFakes.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Notes the bed size at the moment the job is built. The wizard changes it only for that call, so
// reading it after the click would show the restored value.
class BedSpy : public JobRoadSpy
{
public:
    void BuildJobWithStartFrom(QList<Shape*> shapes, const Rect2& bounds, JobAction action, CutBuilder* builder,
                               QWidget* previewParent) override
    {
        JobRoadSpy::BuildJobWithStartFrom(shapes, bounds, action, builder, previewParent);
        beds.append(GetAppGlobals().workspace.bedSize);
    }
    QList<Point2> beds;
};

// The solve in single precision, written from the formulas alone: struct
// rounds every intermediate to a float.
const char* kSolveScript = R"PY(
import math, struct, sys
def f(x): return struct.unpack('f', struct.pack('f', x))[0]
def solve(field, ratio, M):
    x = lambda c, r: M[3 * c + r][0]
    y = lambda c, r: M[3 * c + r][1]
    n = f(ratio * 65536.0)
    wTop = f(x(2, 0) - x(0, 0)); wBot = f(x(2, 2) - x(0, 2))
    hLeft = f(y(0, 0) - y(0, 2)); hRight = f(y(2, 0) - y(2, 2))
    wAvg = f(f(wTop + wBot) / 2.0); hAvg = f(f(hLeft + hRight) / 2.0)
    a = f(0.05235988); c = f(math.cos(a))
    K = f(f(4096.0 / f(1.0 - c)) * ratio)
    q = f(f(f(math.cos(f(ratio * a))) - c) * K)
    D = f(f(4096.0 * ratio) - q)
    bowX = f(f(f(f(x(0, 2) + x(0, 0)) / 2.0) - x(0, 1)) - f(f(f(x(2, 2) + x(2, 0)) / 2.0) - x(2, 1)))
    bX = f(f(f(f(bowX / 2.0) / wAvg) * n) / D)
    bowY = f(f(f(f(y(2, 2) + y(0, 2)) / 2.0) - y(1, 2)) - f(f(f(y(2, 0) + y(0, 0)) / 2.0) - y(1, 0)))
    bY = f(f(f(f(bowY / 2.0) / hAvg) * n) / D)
    bulgeX = f(1.0 + f(bX / 8.0)); bulgeY = f(1.0 + f(bY / 8.0))
    trapX = f(1.0 - f(f(f(f(f(f(wBot - wTop) / 4.0) / hAvg) * n) / 4095.0) / 8.0))
    trapY = f(1.0 - f(f(f(f(f(f(hLeft - hRight) / 4.0) / wAvg) * n) / 4095.0) / 8.0))
    fr = f(field * ratio)
    sX = f(f(f(f(n - f(f(2.0 * q) * bX)) / 65536.0) * field) / f(wAvg - f(f(f(2.0 * q) * bX) / fr)))
    sY = f(f(f(f(n - f(f(2.0 * q) * bY)) / 65536.0) * field) / f(hAvg - f(f(f(2.0 * q) * bY) / fr)))
    return [sX, sY, trapX, trapY, bulgeX, bulgeY]
for line in sys.stdin:
    v = [float(t) for t in line.split()]
    field, ratio = f(v[0]), f(v[1])
    M = [(f(v[2 + 2 * i]), f(v[3 + 2 * i])) for i in range(9)]
    print(' '.join(repr(r) for r in solve(field, ratio, M)))
)PY";

// Overwrites all twelve readings. Each one spans half a side of the box, so for a box of 260 the
// neutral reading is 130.
void SetMeasurements(GalvoCorrectionWizard& w, const std::array<double, 6>& h, const std::array<double, 6>& v)
{
    for (int i = 0; i < 6; ++i)
    {
        w.sbH[i]->setValue(h[size_t(i)]);
        w.sbV[i]->setValue(v[size_t(i)]);
    }
}

// A QWizard that has not been started reports page -1, hence the restart. It only moves forward:
// an id at or below the current page changes nothing, so tests must ask for pages in rising order.
void GoToPage(GalvoCorrectionWizard& w, int id)
{
    if (w.currentId() < 0)
        w.restart();
    while (w.currentId() < id)
        w.next();
}

float Setting(const DeviceRecord& d, const char* key)
{
    // Starting from NaN makes a lookup that leaves v untouched fail against any finite
    // expectation; a start of 1 could pass for a neutral factor.
    float v = std::numeric_limits<float>::quiet_NaN();
    d.GetSettingFloat(QLatin1StringView(key), v);
    return v;
}
} // namespace

class TestGalvoCorrectionWizard : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppPrefsScope> m_prefs;
    std::unique_ptr<BedSpy> m_window;
    std::unique_ptr<ToolTestGalvo> m_driver;
    DeviceRecord m_device;

private slots:
    void initTestCase()
    {
        InitLayerTables();
        // Some expected label texts contain a decimal point, as in "86.7%", and must not depend on
        // the machine's regional settings.
        QLocale::setDefault(QLocale::c());
    }

    void init()
    {
        m_prefs = std::make_unique<AppPrefsScope>();
        m_window = std::make_unique<BedSpy>();
        // A fresh record for each test: several tests check that a key is absent, which a setting
        // left by an earlier Finish would spoil.
        m_device = DeviceRecord();
        m_device.width = 300.0f;
        m_device.height = 300.0f;
        SetCurrentDevice(&m_device);
        m_driver = std::make_unique<ToolTestGalvo>();
        m_driver->device = &m_device;
        SetCurrentProtocol(m_driver.get());
        GetAppGlobals().workspace.bedSize = Point2(300.0f, 300.0f);
    }

    void cleanup()
    {
        // The global pointers are cleared before the objects behind them go away, so nothing can
        // reach a destroyed driver or device. The wizards are locals of the test functions and are
        // already gone by now.
        SetCurrentProtocol(nullptr);
        m_driver.reset();
        SetCurrentDevice(nullptr);
        m_window.reset();
        m_prefs.reset();
    }

    void boxProposal_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("box");
        // The proposals are round numbers near the ideal share: 260 / 300 = 86.7%, 150 / 175 =
        // 85.7%, 100 / 110 = 90.9%. The height stays at 300 in all rows, so the field cannot come
        // from it.
        QTest::newRow("300") << 300 << 260;
        QTest::newRow("175") << 175 << 150;
        QTest::newRow("110") << 110 << 100;
    }
    void boxProposal()
    {
        QFETCH(int, field);
        QFETCH(int, box);
        m_device.width = float(field);
        GalvoCorrectionWizard wizard;
        QCOMPARE(wizard.sbFieldSize->value(), field);
        QCOMPARE(wizard.sbBoxSize->value(), box);
        // A changed field replaces the proposed box too, so a test that wants its own box has to
        // set the field first.
        wizard.sbFieldSize->setValue(300);
        QCOMPARE(wizard.sbBoxSize->value(), 260);
        QCOMPARE(wizard.lblBoxPercent->text(), QStringLiteral("86.7% of field.  (About 85% to 90% is ideal)"));
    }

    void driverRunsUncorrectedWhileOpen()
    {
        {
            // Opening the wizard resets the driver's correction once and loads none, so that the
            // test pattern is burned uncorrected.
            GalvoCorrectionWizard wizard;
            QCOMPARE(m_driver->resets, 1);
            QCOMPARE(m_driver->loads, 0);
            wizard.pbStart->click(); // a Start, then Cancel
            wizard.reject();
        }
        // Checked after the wizard is destroyed: Start, Cancel and destruction together may load
        // the correction just once.
        QCOMPARE(m_driver->loads, 1);
        QVERIFY(!m_device.settings.contains(QStringLiteral("Galvo_1_Scale")));
        QCOMPARE(m_device.width, 300.0f);
    }

    void untouchedMeasurementsAreNeutral()
    {
        GalvoCorrectionWizard wizard;
        GoToPage(wizard, 5);
        QCOMPARE(wizard.sbH[3]->value(), 130.0);
        QCOMPARE(wizard.sbV[5]->value(), 130.0);
        // Scale is shown in percent, the other factors as plain ratios, so neutral reads 100.0000
        // here and 1.0000 below.
        for (QLabel* l : {wizard.lblG1Scale, wizard.lblG2Scale})
            QCOMPARE(l->text(), QStringLiteral("100.0000"));
        for (QLabel* l : {wizard.lblG1Bulge, wizard.lblG2Bulge, wizard.lblG1Trapezoid, wizard.lblG2Trapezoid})
            QCOMPARE(l->text(), QStringLiteral("1.0000"));
        QCOMPARE(wizard.lblG1Skew->text(), QStringLiteral("1.000"));
        QVERIFY(!wizard.lblWarning->isVisible());
    }

    // Worked numbers for field 300 and box 260, with no bow: sides measured as 252 give a scale of
    // 260 / 252 = 1.0317. A bottom of 262 under a top of 258, with height 260, gives a trapezoid
    // factor of 0.9933.
    void solveAgreesWithSinglePrecisionFormulas()
    {
        // Distorted grids: scale, trapezoid and bulge in both axes.
        const std::array<std::pair<std::array<double, 6>, std::array<double, 6>>, 4> grids = {{
            {{130, 130, 130, 130, 130, 130}, {130, 130, 130, 130, 130, 130}},
            {{128.5, 129.25, 131.125, 130.75, 127.5, 128.0}, {131.5, 130.0, 129.75, 128.25, 129.5, 130.5}},
            {{126.0, 126.0, 129.0, 129.0, 126.0, 126.0}, {132.0, 133.5, 132.0, 127.0, 128.5, 127.0}},
            {{140.0, 139.0, 138.0, 137.5, 141.0, 140.5}, {120.0, 121.5, 119.0, 122.0, 120.5, 118.75}},
        }};
        QByteArray input;
        QList<std::array<float, 6>> ours;
        GalvoCorrectionWizard wizard;
        GoToPage(wizard, 4);
        for (const auto& [h, v] : grids)
        {
            SetMeasurements(wizard, h, v);
            // Called directly so that each grid is solved without paging back and forth.
            wizard.ComputeCorrection();
            const GalvoGridCorrection& g = wizard.grid;
            // Copies the numbers out, because g refers to the wizard's own grid, which the next
            // round overwrites.
            ours.append({g.scaleX, g.scaleY, g.trapezoidX, g.trapezoidY, g.bulgeX, g.bulgeY});
            // The script gets the field, fraction and nine points as the wizard holds them, so the
            // comparison covers the solve alone and not how the readings become points. The points
            // run column by column, top row first, as the script's 3 * c + r index expects.
            QStringList line{QString::number(double(g.fieldSize), 'g', 17), QString::number(double(g.fraction), 'g', 17)};
            for (const Point2& p : g.measured)
                line << QString::number(double(p.x), 'g', 17) << QString::number(double(p.y), 'g', 17);
            input += line.join(QLatin1Char(' ')).toUtf8() + '\n';
        }
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(QString::fromLatin1(kSolveScript), input, out, error), qPrintable(error));
        const QStringList lines = QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), int(grids.size()));
        for (int i = 0; i < lines.size(); ++i)
        {
            const QStringList values = lines[i].split(QLatin1Char(' '));
            QCOMPARE(values.size(), 6);
            // Compares with == and not with QCOMPARE, which is fuzzy for floats. The script prints
            // floats in a form that reads back exactly, so equal results match to the last bit.
            for (int k = 0; k < 6; ++k)
                QVERIFY2(float(values[k].toDouble()) == ours[i][size_t(k)],
                         qPrintable(QStringLiteral("grid %1 value %2: %3 vs %4")
                                        .arg(i)
                                        .arg(k)
                                        .arg(values[k])
                                        .arg(double(ours[i][size_t(k)]), 0, 'g', 9)));
        }
        // A distorted grid is really corrected: not all neutral.
        QVERIFY(ours[1][4] != 1.0f && ours[1][2] != 1.0f && ours[3][0] != 1.0f);
    }

    void finishWrites_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("galvo1IsX");
        QTest::addColumn<float>("sign1");
        QTest::addColumn<float>("sign2");
        QTest::addColumn<QString>("axis1");
        QTest::addColumn<QString>("axis2");
        // As the rows show, code 2 reverses galvo 2, 3 reverses both, and 4 exchanges the axes so
        // that galvo 1 drives Y.
        QTest::newRow("0") << 0 << true << 1.0f << 1.0f << "X axis" << "Y axis";
        QTest::newRow("3") << 3 << true << -1.0f << -1.0f << "X axis (reversed)" << "Y axis (reversed)";
        QTest::newRow("4 swapped") << 4 << false << 1.0f << 1.0f << "Y axis" << "X axis";
        QTest::newRow("2 Y reversed") << 2 << true << 1.0f << -1.0f << "X axis" << "Y axis (reversed)";
    }
    void finishWrites()
    {
        QFETCH(int, code);
        QFETCH(bool, galvo1IsX);
        QFETCH(float, sign1);
        QFETCH(float, sign2);
        QFETCH(QString, axis1);
        QFETCH(QString, axis2);
        // The wizard does not solve for skew, so a value set earlier must come through Finish
        // unchanged.
        m_device.SetSettingFloat(QLatin1StringView("Galvo_1_Skew"), 1.01f);
        GalvoCorrectionWizard wizard;
        GoToPage(wizard, 2);
        wizard.orientButtons[code]->click();
        GoToPage(wizard, 4);
        // X and Y distorted differently, so the galvo taking Y shows.
        SetMeasurements(wizard, {126.0, 126.5, 129.0, 129.0, 127.0, 127.5}, {131.0, 133.0, 131.5, 128.0, 129.0, 128.5});
        GoToPage(wizard, 5);
        QCOMPARE(wizard.lblG1Axis->text(), axis1);
        QCOMPARE(wizard.lblG2Axis->text(), axis2);
        const GalvoGridCorrection g = wizard.grid;
        // If both axes had equal results, a mix-up of the two galvos would go unnoticed in the
        // swapped row.
        QVERIFY(g.scaleX != g.scaleY && g.bulgeX != g.bulgeY && g.trapezoidX != g.trapezoidY);
        const int loadsBefore = m_driver->loads;
        wizard.accept();
        // Starts as the opposite of the expected value, so a lookup that does not fill it in
        // cannot pass.
        bool isX = !galvo1IsX;
        QVERIFY(m_device.GetSettingBool(QLatin1StringView("Galvo_1_is_X"), isX));
        QCOMPARE(isX, galvo1IsX);
        QCOMPARE(Setting(m_device, "Galvo_1_Sign"), sign1);
        QCOMPARE(Setting(m_device, "Galvo_2_Sign"), sign2);
        // With the axes exchanged, galvo 1 must receive the Y results and galvo 2 the X results.
        const bool s = !galvo1IsX;
        QCOMPARE(Setting(m_device, "Galvo_1_Scale"), s ? g.scaleY : g.scaleX);
        QCOMPARE(Setting(m_device, "Galvo_1_Bulge"), s ? g.bulgeY : g.bulgeX);
        QCOMPARE(Setting(m_device, "Galvo_1_Trapezoid"), s ? g.trapezoidY : g.trapezoidX);
        QCOMPARE(Setting(m_device, "Galvo_2_Scale"), s ? g.scaleX : g.scaleY);
        QCOMPARE(Setting(m_device, "Galvo_2_Bulge"), s ? g.bulgeX : g.bulgeY);
        QCOMPARE(Setting(m_device, "Galvo_2_Trapezoid"), s ? g.trapezoidX : g.trapezoidY);
        QCOMPARE(Setting(m_device, "Galvo_1_Skew"), 1.01f);
        QCOMPARE(m_device.width, 300.0f);
        QCOMPARE(m_driver->loads, loadsBefore + 1);
    }

    void maximizeArea_data()
    {
        QTest::addColumn<float>("largest");
        QTest::addColumn<float>("field");
        // A scale below 1 leaves room to enlarge: 300 / 0.97 = 309.3, and the field becomes 308
        // with a scale of 0.97 x 308 / 300 = 0.9959. At 1.0 or above there is no room, and the
        // field stays at 300 instead of shrinking.
        QTest::newRow("0.97") << 0.97f << 308.0f;
        QTest::newRow("1.0") << 1.0f << 300.0f;
        QTest::newRow("1.02") << 1.02f << 300.0f;
    }
    void maximizeArea()
    {
        QFETCH(float, largest);
        QFETCH(float, field);
        GalvoCorrectionWizard wizard;
        GoToPage(wizard, 5);
        // Put in after page 5 has computed its results. Ticking the box must work from these
        // values; a new solve would bring back the neutral 1.
        wizard.grid.scaleX = largest;
        wizard.grid.scaleY = 0.95f;
        wizard.cbMaximizeArea->setChecked(true);
        QCOMPARE(wizard.resultField, field);
        // The scale grows in step with the field, so a shape keeps its physical size: the same
        // length is a smaller share of a larger field.
        QCOMPARE(wizard.resultScaleX, largest * (field / 300.0f));
        QCOMPARE(wizard.resultScaleY, 0.95f * (field / 300.0f));
        QCOMPARE(wizard.lblMaxField->text(), QString::number(double(field)));
        QCOMPARE(wizard.lblRecommended->text(), QStringLiteral("300"));
        wizard.accept();
        QCOMPARE(m_device.width, field);
        QCOMPARE(m_device.height, field);
        QCOMPARE(Setting(m_device, "Galvo_1_Scale"), largest * (field / 300.0f));
    }

    void startJob()
    {
        // These switches start out as the opposite of what the test job needs, so the spy sees
        // whether they were turned off for the call and the checks afterwards see whether they
        // came back.
        m_prefs->prefs.SimpleMode = true;
        m_prefs->prefs.Optimize_OptimizeCuts = true;
        m_window->cutSelected = true;
        // A marker in the user's own layer 0, which loading the pattern must not overwrite.
        GetCutSetting(0, false)->SubLayers()[0].speed = 12.5f;
        GalvoCorrectionWizard wizard;
        GoToPage(wizard, 1);
        wizard.sbSpeed->setValue(600);
        wizard.sbPower->setValue(35.0);
        wizard.sbFreq->setValue(42.5);
        wizard.sbQPulse->setValue(120);
        wizard.pbStart->click();
        QCOMPARE(m_window->calls.size(), 1);
        const JobRoadCall& call = m_window->calls.first();
        QCOMPARE(call.action, 1);
        QCOMPARE(call.shapes.size(), 6);
        QCOMPARE(call.bounds.width, 100.0f);
        QCOMPARE(call.bounds.height, 100.0f);
        // The job runs on a bed of 100 x 100 whatever the real field is, which is why the speed
        // has to be scaled as well.
        QCOMPARE(m_window->beds.first(), Point2(100.0f, 100.0f));
        QCOMPARE(call.prefs.value(QStringLiteral("SimpleMode")).toBool(), false);
        QCOMPARE(call.prefs.value(QStringLiteral("Optimize_OptimizeCuts")).toBool(), false);
        QVERIFY(!call.cutSelected);
        // All back after the call.
        QCOMPARE(GetAppGlobals().workspace.bedSize, Point2(300.0f, 300.0f));
        QVERIFY(m_prefs->prefs.SimpleMode && m_prefs->prefs.Optimize_OptimizeCuts && m_window->cutSelected);

        // Every shape cuts with the one test setting: 100 / field x speed.
        for (Shape* top : wizard.testShapes)
        {
            // Groups are opened up because the setting belongs to the leaves; one leaf left on
            // another layer would cut with different values.
            const QList<Shape*> leaves = top->GetType() == ShapeType_Group
                                             ? static_cast<GroupShape*>(top)->CollectLeafShapes()
                                             : QList<Shape*>{top};
            for (Shape* s : leaves)
                QCOMPARE(s->layer, wizard.testCut.get());
        }
        const CutSubLayer& sub = wizard.testCut->SubLayersConst().at(0);
        // 600 x 100 / 300 = 200: on the bed of 100 each distance is a third of its real length, so
        // the speed shrinks with it.
        QCOMPARE(sub.speed, 200.0f);
        QCOMPARE(sub.maxPower, 35.0f);
        QCOMPARE(sub.minPower, 35.0f);
        // The box takes thousands, so 42.5 is stored as 42500.
        QCOMPARE(sub.frequency, 42500);
        QCOMPARE(sub.QPulseWidth, 120.0f);
        QCOMPARE(sub.type, CutType_Line);
        // Reading the pattern file left the user's layer 0 alone.
        QCOMPARE(GetCutSetting(0, false)->SubLayersConst().at(0).speed, 12.5f);
    }

    void edgesMoveToTheBox()
    {
        GalvoCorrectionWizard wizard; // field 300, box 260
        QVERIFY(wizard.PrepareJob());
        const float r = 260.0f / 300.0f;
        // The inset of the box on the bed of 100: r = 0.8667, so e = 6.667 and the box reaches
        // from 6.667 to 93.333, which is 86.667% of the field.
        const float e = 50.0f - 50.0f * r;
        const QList<Shape*>& s = wizard.testShapes;
        // Each line moves inward from its place in the pattern file: two by +e and the opposite
        // two by -e.
        QCOMPARE(s.at(2)->transform.dy, 50.0f + e);
        QCOMPARE(s.at(3)->transform.dx, 50.0f + e);
        QCOMPARE(s.at(4)->transform.dy, 50.0f - e);
        QCOMPARE(s.at(5)->transform.dx, 50.0f - e);
        // The lines keep the field's length and cross at the box corners.
        const Rect2 bottom = s.at(2)->GetBounds();
        QCOMPARE(bottom.width, 100.0f);
        QVERIFY(std::abs(bottom.y - e) < 1e-4f);
        // The figure shrinks with the box, its scale in the file multiplied by r. Its place
        // follows too: 80 to 96 becomes about 69.3 to 83.2, with half a unit of slack.
        QCOMPARE(s.at(1)->transform.m11, 0.20116368f * r);
        const Rect2 figure = s.at(1)->GetBounds();
        QVERIFY(figure.x > 80.0f * r - 0.5f && figure.x + figure.width < 96.0f * r + 0.5f);
        QCOMPARE(s.at(0)->GetBounds().width, 100.0f);
        // A second preparation starts from the file again.
        QVERIFY(wizard.PrepareJob());
        // Had the shapes been moved a second time from where they were, this would be 50 + 2e =
        // 63.33 and not 56.67.
        QCOMPARE(wizard.testShapes.at(2)->transform.dy, 50.0f + e);
    }

    void startFromTheFramingDialog()
    {
        GalvoCorrectionWizard wizard;
        int runs = 0;
        bool hull = false;
        // Stands in for running the modal dialog: it looks at the dialog's state, asks for a start
        // and returns at once.
        wizard.runFrameDialog = [&](FrameAdvanced& dialog) {
            ++runs;
            hull = dialog.findChild<QPushButton*>(QStringLiteral("pbOFrame"))->isChecked();
            dialog.startRequested = true;
            return int(QDialog::Accepted);
        };
        wizard.pbFrame->click();
        QCOMPARE(runs, 1);
        QVERIFY(hull);
        QCOMPARE(m_window->calls.size(), 0); // not while the dialog is open
        // The start is put off until the event loop runs again, after the dialog has closed. The
        // extra wait below would catch a second start.
        QTRY_COMPARE(m_window->calls.size(), 1);
        QTest::qWait(50);
        QCOMPARE(m_window->calls.size(), 1);
        QCOMPARE(m_window->calls.first().action, 1);
    }

    void tinyBoxWritesNothing()
    {
        GalvoCorrectionWizard wizard;
        // The box is 0.0025 of the field. The cosine of so small an angle rounds to 1 in single
        // precision, so the divisor D of the bulge formula shrinks to zero or rounding noise and
        // no usable result can come out.
        wizard.sbFieldSize->setValue(2000);
        wizard.sbBoxSize->setValue(5);
        GoToPage(wizard, 5);
        QVERIFY(!wizard.ResultsUsable());
        QVERIFY(!wizard.lblWarning->text().isEmpty());
        // The wizard itself is never shown here, so isVisibleTo() asks whether the label would
        // appear along with it.
        QVERIFY(wizard.lblWarning->isVisibleTo(&wizard));
        // Finish is forced in spite of the warning, and must still leave the device's settings and
        // size alone.
        wizard.accept();
        QVERIFY(!m_device.settings.contains(QStringLiteral("Galvo_1_Scale")));
        QVERIFY(!m_device.settings.contains(QStringLiteral("Galvo_1_is_X")));
        QCOMPARE(m_device.width, 300.0f);
    }

    void orientationPictures()
    {
        // Every orientation shows the figure differently.
        GalvoCorrectionWizard wizard;
        QSet<QByteArray> seen;
        const QImage figure(QStringLiteral(":/res/graphics/OrientationDragon.png"));
        QVERIFY(!figure.isNull());
        for (int code = 0; code < 8; ++code)
        {
            // Bit 2 of the code is passed first, then bits 0 and 1. The common 32-bit format has
            // no row padding, so the raw bytes compare pixel for pixel.
            const QImage img = GalvoCorrectionWizard::OrientImage(QPixmap::fromImage(figure), code & 4, code & 1,
                                                                  code & 2)
                                   .toImage()
                                   .convertToFormat(QImage::Format_ARGB32);
            seen.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), int(img.sizeInBytes())));
        }
        // Eight different pictures are possible only if the figure has no symmetry; otherwise a
        // user could not tell two orientations apart.
        QCOMPARE(seen.size(), 8);
        const QPixmap guide = wizard.GuidePicture(false);
        QCOMPARE(guide.size(), QSize(479, 479));
    }
};

QTEST_MAIN(TestGalvoCorrectionWizard)
#include "tst_galvocorrectionwizard.moc"
