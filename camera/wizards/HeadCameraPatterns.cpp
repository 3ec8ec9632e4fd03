// The head-camera wizard's test patterns, kept out of the document, and
// their run through the window's job road.

#include "camera/wizards/HeadCameraAlignmentWizard.h"

#include "camera/wizards/JobRunScope.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BarCodeTypes.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"

#include <QCheckBox>
#include <QDoubleSpinBox>

namespace
{
// Grid spacing in millimetres; eight steps make the 25 mm reach of the lines. ManualSolution
// divides by two of these steps, so the constant of the same name in the steps code must stay
// equal.
constexpr float kGridPitch = 3.125f;

// Where a pattern sits on the bed: its centre and a sign of 1 or -1 per axis for mirrored devices.
// At() only translates, so callers apply the signs to the positions themselves.
struct PatternFrame
{
    float sx = 1.0f;
    float sy = 1.0f;
    Point2 centre;

    // T followed by a translation.
    XForm At(float x, float y) const
    {
        XForm xf;
        xf.Translate(Point2(centre.x + x, centre.y + y));
        return xf;
    }
};

PatternFrame MakeFrame()
{
    PatternFrame f;
    if (const AppPrefs* prefs = GetAppPrefs())
    {
        f.sx = prefs->DeviceMirrorX ? -1.0f : 1.0f;
        f.sy = prefs->DeviceMirrorY ? -1.0f : 1.0f;
    }
    // A device of 400 by 300 puts the pattern at (200, 150). Without a current device the centre
    // keeps its default.
    if (const DeviceRecord* device = GetCurrentDevice())
        f.centre = Point2(device->width / 2.0f, device->height / 2.0f);
    return f;
}
} // namespace

// The shapes belong to the wizard and are deleted here. The layers are the lineSetting and
// fillSetting members, which the next build uses again, so only the list is emptied.
void HeadCameraAlignmentWizard::ClearAlignmentJob()
{
    qDeleteAll(jobShapes);
    jobShapes.clear();
    jobLayers.clear();
}

// Any other mode leaves the previous shapes and bounds as they were.
void HeadCameraAlignmentWizard::BuildAlignmentJob()
{
    if (mode == Mode_Manual)
        BuildManualTarget();
    else if (mode == Mode_Automated)
    {
        const float factor = GetAppGlobals().designUnits.lengthFactor;
        BuildTagBoard(float(sbTagSize->value()) / factor, float(sbTextSize->value()) / factor);
    }
}

// Appends both settings, so the list has to be emptied first, as both builders do through
// ClearAlignmentJob.
static void PrepareLayers(CutSetting* line, CutSetting* fill, QList<CutSetting*>& layers)
{
    line->SetLayer(GetLayerColor(0));
    line->priority = 0;
    layers.append(line);
    fill->SetLayer(GetLayerColor(1));
    fill->priority = 1;
    layers.append(fill);
}

static void FinishBounds(const QList<Shape*>& shapes, Rect2& bounds)
{
    bounds = Rect2();
    if (shapes.isEmpty())
        return;
    // Starts from a real shape's box, so the default rectangle does not take part in the union.
    bounds = shapes.first()->GetBounds();
    for (Shape* shape : shapes)
        bounds.Unite(shape->GetBounds());
}

// Builds the target for the manual steps: rings and grid lines sharing one pitch, with the digits
// the user is asked to find. Lines go on the line layer, digits on the fill layer.
void HeadCameraAlignmentWizard::BuildManualTarget()
{
    ClearAlignmentJob();
    PrepareLayers(lineSetting, fillSetting, jobLayers);
    const PatternFrame f = MakeFrame();
    const KWFont font = GetFontRegistry().Find(this->font().family());
    auto label = [&](const char* text, const XForm& xf)
    {
        auto* shape = new TextShape();
        shape->layer = fillSetting;
        shape->H = 4.0f;
        shape->font = font;
        shape->SetText(QString::fromLatin1(text));
        shape->Ah = TextShape::AlignMiddle;
        shape->Av = TextShape::AlignCentre;
        shape->SetTransform(xf);
        jobShapes.append(shape);
    };
    auto circle = [&](float radius)
    {
        auto* shape = new EllipseShape();
        shape->layer = lineSetting;
        shape->Rx = radius;
        shape->Ry = radius;
        shape->SetTransform(f.At(0.0f, 0.0f));
        jobShapes.append(shape);
    };
    label("0", f.At(0.0f, f.sy));
    circle(kGridPitch * f.sx);
    label("1", f.At(kGridPitch + 0.75f * f.sx, f.sy));
    // Puts the label just beside its crossing, not on it, so the crossing stays visible.
    // Unmirrored, this is (0.25, -2.625) for the crossing at (0, -3.125).
    label("2", f.At(0.25f * f.sx * f.sy, (0.5f - kGridPitch * f.sx) * f.sy));
    // Radii run from 6.25 to 25 mm; the first ring is drawn above, between the labels.
    for (int i = 2; i <= 8; ++i)
        circle(float(i) * kGridPitch * f.sx);
    for (int i = 0; i <= 7; ++i)
    {
        const float q = float(i) * kGridPitch;
        auto* path = new PathShape();
        path->layer = lineSetting;
        path->AppendLine(Point2(q, -25.0f), Point2(q, 25.0f));
        // At i = 0 the line at -q is the axis already drawn, so the test keeps both axes from
        // being cut twice. The other passes add pairs out to 21.875 mm.
        if (i > 0)
            path->AppendLine(Point2(-q, 25.0f), Point2(-q, -25.0f));
        path->AppendLine(Point2(-25.0f, -q), Point2(25.0f, -q));
        if (i > 0)
            path->AppendLine(Point2(25.0f, q), Point2(-25.0f, q));
        path->SetTransform(f.At(0.0f, 0.0f));
        jobShapes.append(path);
    }
    FinishBounds(jobShapes, jobBounds);
}

// Draws the board that MeasureTags expects: 7 columns by 5 rows at one and a half tag sizes apart.
// Changing the layout here means changing the board fields and the centre formula there.
void HeadCameraAlignmentWizard::BuildTagBoard(float tagSize, float textSize)
{
    ClearAlignmentJob();
    PrepareLayers(lineSetting, fillSetting, jobLayers);
    const PatternFrame f = MakeFrame();
    const float t = tagSize;
    const float p = t + t / 2.0f;

    auto* cross = new PathShape();
    cross->layer = lineSetting;
    cross->AppendLine(Point2(t / 2.0f, 0.0f), Point2(-t / 2.0f, 0.0f));
    cross->AppendLine(Point2(0.0f, t / 2.0f), Point2(0.0f, -t / 2.0f));
    cross->SetTransform(f.At(0.0f, 0.0f));
    jobShapes.append(cross);

    for (int k = 0; k < 35; ++k)
    {
        // Index 17 is column 3 of row 2, the exact middle, where the cross stands in place of a
        // tag.
        if (k == 17)
            continue;
        auto* tag = new BarCodeShape();
        tag->layer = fillSetting;
        tag->SetSize(Point2(t, t));
        tag->SetBarCodeType(BarCodeType_AprilTag36h11);
        // Ids follow the index, row by row, from 327 to 361, with 344 left out for the cross. The
        // first one has to agree with the job's firstTagId.
        tag->Content = QByteArray::number(327 + k);
        tag->SetVariableTextEval(0);
        // The signs move the tags to mirrored places without flipping the tags themselves.
        // Unmirrored and with t = 10, the first tag is at (-45, -30) and the last at (45, 30).
        tag->SetTransform(f.At(float((k % 7) - 3) * p * f.sx, float((k / 7) - 2) * p * f.sy));
        jobShapes.append(tag);
    }
    if (cbEnableText->isChecked())
    {
        auto* title = new TextShape();
        title->layer = fillSetting;
        title->H = textSize;
        title->font = GetFontRegistry().Find(this->font().family());
        title->SetText(QStringLiteral("Kerfwerks Alignment"));
        title->Ah = TextShape::AlignMiddle;
        title->Av = TextShape::AlignTop;
        // 3.5 t equals 2 p + t / 2, the outer edge of the tag rows, so the title starts where the
        // tags end.
        title->SetTransform(f.At(0.0f, -3.5f * t * f.sy));
        jobShapes.append(title);
    }
    FinishBounds(jobShapes, jobBounds);
}

// Rebuilds the pattern on each run, so the current tag and text sizes are used. Without hooks the
// pattern is built but nothing is run.
void HeadCameraAlignmentWizard::RunAlignmentJob(JobAction action)
{
    BuildAlignmentJob();
    JobRoadHooks* hooks = GetJobRoadHooks();
    if (hooks == nullptr)
        return;
    // Every forced value comes back when the scope ends, "ReduceTravel"
    // included, whichever way the job road returns.
    JobRunScope scope;
    scope.SetPref(&AppPrefs::Optimize_AllowReverse, true);
    scope.SetPref(&AppPrefs::Optimize_ReduceTravel, true);
    scope.SetPref(&AppPrefs::ShowLaserPosition, false);
    scope.SetPref(&AppPrefs::SimpleMode, false);
    scope.SetCutSelected(false);
    scope.SetCutOptimization(true);
    hooks->BuildJobWithStartFrom(jobShapes, jobBounds, action, nullptr, nullptr);
}
