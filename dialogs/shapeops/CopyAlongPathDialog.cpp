/*
 * Spreads copies of one shape along a path and shows them as live shapes in the current project.
 * SetShapes finds the point of the path nearest to the shape's centre and keeps it as a primitive,
 * a parameter and distances. Showing the dialog or changing a layout option then runs
 * UpdatePreview, which deletes the old copies, settles the spacing and walks the path placing
 * clones. The list copies tracks those clones; accepting takes them out of the project but leaves
 * them in the list.
 */
#include "dialogs/shapeops/CopyAlongPathDialog.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathWalker.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeCloner.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "widgets/SwitchStyle.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

CopyAlongPathDialog::CopyAlongPathDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CopyAlongPathDialog"));
    setWindowTitle(tr("Copy Along Path"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* grid = new QGridLayout(this);
    rbCopies = new QRadioButton(tr("Number of Copies"), this);
    rbCopies->setObjectName(QStringLiteral("rbCopies"));
    rbCopies->setChecked(true);
    sbCopies = new QSpinBox(this);
    sbCopies->setObjectName(QStringLiteral("sbCopies"));
    sbCopies->setRange(1, MaxCopies);
    sbCopies->setValue(4);
    rbSpacing = new QRadioButton(tr("Space Between Copies"), this);
    rbSpacing->setObjectName(QStringLiteral("rbSpacing"));
    sbSpacing = new QDoubleSpinBox(this);
    sbSpacing->setObjectName(QStringLiteral("sbSpacing"));
    sbSpacing->setRange(0.0, 2000.0);
    sbSpacing->setValue(10.0);
    auto* mm = new QLabel(tr("mm"), this);
    cbRotateCopies = new QCheckBox(tr("Rotate Copies"), this);
    cbRotateCopies->setObjectName(QStringLiteral("cbRotateCopies"));
    cbScaleCopies = new QCheckBox(tr("Scale Copies"), this);
    cbScaleCopies->setObjectName(QStringLiteral("cbScaleCopies"));
    sbScale = new QDoubleSpinBox(this);
    sbScale->setObjectName(QStringLiteral("sbScale"));
    sbScale->setRange(1.0, 2000.0);
    sbScale->setValue(100.0);
    sbScale->setSuffix(QStringLiteral(" %"));
    cbIncVariableText = new QCheckBox(tr("Auto-Increment variable text"), this);
    cbIncVariableText->setObjectName(QStringLiteral("cbIncVariableText"));
    cbIncVariableText->setChecked(true);
    cbSelectResults = new QCheckBox(tr("Select Results"), this);
    cbSelectResults->setObjectName(QStringLiteral("cbSelectResults"));
    cbSelectResults->setToolTip(tr("Select the resulting shapes"));
    for (QCheckBox* box : {cbRotateCopies, cbScaleCopies, cbIncVariableText, cbSelectResults})
        ApplySwitchStyle(box);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(rbCopies, 0, 0);
    grid->addWidget(sbCopies, 0, 1);
    grid->addWidget(rbSpacing, 1, 0);
    grid->addWidget(sbSpacing, 1, 1);
    grid->addWidget(mm, 1, 2);
    grid->addWidget(cbRotateCopies, 2, 0, 1, 3);
    grid->addWidget(cbScaleCopies, 3, 0);
    grid->addWidget(sbScale, 3, 1);
    grid->addWidget(cbIncVariableText, 4, 0, 1, 3);
    grid->addWidget(cbSelectResults, 5, 0, 1, 3);
    grid->addWidget(buttonBox, 6, 0, 1, 3);

    // The connections follow the initial values, so filling in the form does not start a preview.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, &CopyAlongPathDialog::on_CopyAlongPathDialog_accepted);
    connect(rbCopies, &QRadioButton::clicked, this, &CopyAlongPathDialog::on_rbCopies_clicked);
    connect(rbSpacing, &QRadioButton::clicked, this, &CopyAlongPathDialog::on_rbSpacing_clicked);
    connect(sbCopies, &QSpinBox::valueChanged, this, &CopyAlongPathDialog::on_sbCopies_valueChanged);
    connect(sbSpacing, &QDoubleSpinBox::valueChanged, this, &CopyAlongPathDialog::on_sbSpacing_valueChanged);
    connect(cbRotateCopies, &QCheckBox::stateChanged, this,
            &CopyAlongPathDialog::on_cbRotateCopies_stateChanged);
    connect(cbScaleCopies, &QCheckBox::stateChanged, this,
            &CopyAlongPathDialog::on_cbScaleCopies_stateChanged);
    connect(sbScale, &QDoubleSpinBox::valueChanged, this, &CopyAlongPathDialog::on_sbScale_valueChanged);
    connect(cbIncVariableText, &QCheckBox::clicked, this, &CopyAlongPathDialog::on_cbIncVariableText_clicked);
    connect(cbSelectResults, &QCheckBox::stateChanged, this,
            &CopyAlongPathDialog::on_cbSelectResults_stateChanged);
}

CopyAlongPathDialog::~CopyAlongPathDialog()
{
    RemovePreview();
    ReleasePath();
}

// The path is owned only when it is the reversed clone made in SetShapes; the caller's outline is
// just forgotten.
void CopyAlongPathDialog::ReleasePath()
{
    if (pathIsCopy)
        delete path;
    path = nullptr;
    pathIsCopy = false;
}

// Builds no preview itself. The start values are reset first, so an early return or a search
// without a hit leaves the start at the beginning of the path.
void CopyAlongPathDialog::SetShapes(Shape* source, PathShape* outline)
{
    RemovePreview();
    ReleasePath();
    shape = source;
    path = outline;
    startPrimitive = 0;
    startParam = 0.0f;
    startOffset = 0.0f;
    startDistance = 0.0f;
    if (!shape || !path || path->PrimCount() == 0)
        return;
    const Point2 C = shape->GetBounds().Center();
    const XForm xf = path->GetWorldTransform();
    // Large enough that the box test below cannot reject anything before a first distance is
    // known.
    float best = 1e26f;
    const qint32 count = qint32(path->PrimCount());
    for (qint32 i = 0; i < count; ++i)
    {
        const PathPrim& prim = path->Prim(i);
        Point2 pts[4];
        int n = 2;
        // Anything that yields no four control points is measured as a straight line between its
        // end vertices.
        if (prim.type == PrimType_Bezier && path->GetPrimBezier(i, pts))
            n = 4;
        else
        {
            pts[0] = path->Vertex(prim.start).Pos();
            pts[1] = path->Vertex(prim.end).Pos();
        }
        Rect2 box(0, 0, 0, 0);
        for (int j = 0; j < n; ++j)
        {
            pts[j] = xf.Map(pts[j]);
            if (j == 0)
                box = Rect2(pts[0].x, pts[0].y, 0, 0);
            else
                box.Unite(Rect2(pts[j].x, pts[j].y, 0, 0));
        }
        // A curve stays inside the box of its control points, so a box farther away than the best
        // distance cannot win. With best 5 and a box from x 20 to 30, a centre at x 14 lies left
        // of 15 and the primitive is skipped.
        if (C.x < box.x - best || C.x > box.x + box.width + best || C.y < box.y - best ||
            C.y > box.y + box.height + best)
            continue;
        float t = 0.0f;
        float d = 0.0f;
        if (n == 4)
            d = BezierClosestPoint(C, pts, &t);
        else if ((pts[1] - pts[0]).LengthSquared() > 0.0f)
            d = DistanceToLine(C, pts[0], pts[1], &t);
        else
            continue;
        // Only hits within the primitive count, and at equal distance the earlier primitive stays
        // chosen.
        if (t >= 0.0f && t <= 1.0f && d < best)
        {
            best = d;
            startPrimitive = i;
            startParam = t;
        }
    }
    if (!path->IsClosedByPosition() && startPrimitive == count - 1 && startParam > 0.9f)
    {
        // Near the far end: the copies run back from there.
        auto* reversed = static_cast<PathShape*>(path->Clone());
        reversed->Reverse();
        path = reversed;
        pathIsCopy = true;
        startPrimitive = 0;
        startParam = 1.0f - startParam;
    }
    PathWalker walker;
    walker.Start(path);
    for (qint32 i = 0; i < startPrimitive; ++i)
        walker.NextPrimitive();
    const PathPrim& prim = path->Prim(startPrimitive);
    if (prim.type == PrimType_Bezier)
    {
        Point2 c[4];
        Point2 split[7];
        path->GetPrimBezier(startPrimitive, c);
        for (Point2& p : c)
            p = path->transform.Map(p);
        // A curve's parameter is not proportional to its length, so the curve is cut at the start
        // point and the first part, the first four points of split, is measured.
        BezierSplit(c, startParam, split);
        startOffset = float(PathWalker::CubicLength(split));
    }
    else
    {
        // On a line the two are proportional: length 40 at parameter 0.25 gives an offset of 10.
        startOffset = walker.CurrentPrimitiveLength() * startParam;
    }
    // An open path can use only what lies beyond the start, while a closed one offers its whole
    // length from any start, so its startDistance stays 0.
    if (!path->IsClosedByPosition())
        startDistance = walker.distance + startOffset;
}

// UpdatePreview appends to copies without clearing it and counts on the list being empty after
// this call.
void CopyAlongPathDialog::RemovePreview()
{
    DeleteFromCurrentProject(copies);
}

void CopyAlongPathDialog::UpdatePreview()
{
    RemovePreview();
    if (!shape || !path || path->PrimCount() == 0)
        return;
    const bool closed = path->IsClosedByPosition();
    const double L = path->ComputeLength(&path->transform) - startDistance;
    const bool rotate = cbRotateCopies->isChecked();
    const bool increment = cbIncVariableText->isChecked();
    // Spacing mode scales every copy by the factor itself, though the box
    // can only be changed while a count is chosen.
    const bool scaling = cbScaleCopies->isChecked();
    const double s = sbScale->value() / 100.0;
    const bool countMode = rbCopies->isChecked();
    int n = 0;
    int divisions = 0;
    double spacing = 0.0;
    if (countMode)
    {
        n = sbCopies->value();
        // The source takes the first place and counts as one of n. An open path of 90 with n = 4
        // has 3 gaps of 30, the last copy on its end; a closed path of 120 has 4 gaps of 30, the
        // last one leading back to the source.
        divisions = closed ? n : n - 1;
        if (divisions == 0)
            return;
        spacing = L / divisions;
        // Unblocked, this would reach on_sbSpacing_valueChanged, which switches to spacing mode
        // and starts another preview. The box rounds what it shows; the layout goes on with the
        // exact spacing.
        const bool was = sbSpacing->blockSignals(true);
        sbSpacing->setValue(spacing);
        sbSpacing->blockSignals(was);
    }
    else
    {
        spacing = sbSpacing->value();
        const bool was = sbCopies->blockSignals(true);
        if (spacing > 0.0)
            sbCopies->setValue(int(std::min(L / spacing + 1.0, double(MaxCopies))));
        sbCopies->blockSignals(was);
    }
    // Size factor of copy k. With n = 4 and s = 2 the copies get 1.25, 1.5 and 1.75; in spacing
    // mode n is 0 and the factor is s. The values are captured by copy, so this has to follow the
    // branches that set n.
    auto growth = [n, s](int k) { return n == 0 ? s : 1.0 + std::min(1.0, double(k) / n) * (s - 1.0); };
    double F = 1.0;
    if (scaling && countMode && s != 1.0)
    {
        // Gaps grow with the copies, so they are shrunk together to fill the length again. For an
        // open path of 90 with n = 4 and s = 2, the sum is 1 + 1.25 + 1.5 = 3.75 and F is 0.8,
        // giving gaps of 24, 30 and 36.
        double sum = 1.0;
        for (int k = 1; k <= divisions - 1; ++k)
            sum += growth(k);
        F = L / (spacing * sum);
    }
    // Written as a negated comparison so that NaN is rejected too; a spacing near zero would pile
    // the copies up on one spot.
    if (!(spacing >= 0.001) || !std::isfinite(spacing))
        return;

    PathWalker walker;
    walker.Start(path);
    for (int i = 0; i < startPrimitive; ++i)
        walker.NextPrimitive();
    walker.AdvanceAlongContour(startOffset);
    Point2 A;
    Point2 D0;
    if (!walker.GetPositionAndDirection(A, D0))
        return;
    // Measured from the y axis, as is the angle of each copy below. The signs in R belong to this
    // convention, so they must change together.
    const double a0 = std::atan2(D0.x, D0.y);
    // On a closed path the start can lie anywhere, so the walk has to run on past the contour's
    // end to get round.
    walker.wrap = true;
    double step = spacing * F;
    walker.AdvanceAlongContour(float(step));
    double pos = step;
    // On a closed path of 120 with spacing 30 the limit is 105: the copy at 90 is placed, the one
    // at 120 would cover the source. On an open path the small surplus keeps rounding from
    // dropping the copy at the end.
    const double limit = closed ? L - spacing / 2.0 : L + 0.001;
    const Point2 C = shape->GetBounds().Center();
    const Point2 o(A.x - C.x, A.y - C.y);
    Project* doc = GetCurrentProject();
    ShapeCloner cloner;
    cloner.document = doc;
    for (int k = 1; pos < limit && k <= MaxCopies; ++k)
    {
        Point2 P;
        Point2 D;
        // Takes the exact end for the last copy, as many small rounded steps may stop just beside
        // it.
        if (countMode && !closed && k == divisions)
            walker.GetEndPointAndDirection(P, D);
        else
            walker.GetPositionAndDirection(P, D);
        // Copy k passes k as its increment, so the third copy gets 3.
        cloner.CloneShapes({shape}, increment ? k : 0);
        cloner.RelinkClones();
        const double a = std::atan2(D.x, D.y) - a0;
        const float c = float(std::cos(a));
        const float sn = float(std::sin(a));
        const XForm R(c, -sn, sn, c, 0.0f, 0.0f);
        for (Shape* clone : std::as_const(cloner.clones))
        {
            const bool placedByOther = clone->TestFlag(Shape::UsesLink);
            XForm xf = clone->transform;
            Point2 move(P.x - A.x, P.y - A.y);
            if (rotate && !placedByOther)
            {
                // Turns about the path's start point A rather than the origin; the shift to the
                // copy's own point P has to come last.
                xf *= XForm::FromTranslation(Point2(-A.x, -A.y));
                xf *= R;
                xf *= XForm::FromTranslation(A);
            }
            else
            {
                // The clone stays upright, but its offset from the path still turns with the path.
                // Without scaling its centre lands at P minus the turned offset, just where a
                // rotated copy's would.
                const Point2 turned = R.MapVector(o);
                move = Point2(move.x + o.x - turned.x, move.y + o.y - turned.y);
            }
            if (scaling && s != 1.0 && !placedByOther)
            {
                const double g = growth(k);
                xf *= XForm::FromTranslation(Point2(-A.x, -A.y));
                xf *= XForm::FromScale(float(g));
                xf *= XForm::FromTranslation(A);
                // The gap after a copy grows with that copy. In spacing mode, 10 mm at 150 % gives
                // a first gap of 10 and then gaps of 15.
                step = g * F * spacing;
            }
            xf *= XForm::FromTranslation(move);
            clone->SetTransform(xf);
            copies.append(clone);
            if (doc)
                doc->AppendShape(clone, true);
        }
        // These clones are now tracked in copies; the next round must not place them again.
        cloner.clones.clear();
        // The counter and the walker have to advance by the same step, or the limit would no
        // longer match the place on the path.
        pos += step;
        walker.AdvanceAlongContour(float(step));
    }
    LaserEvent::Send(LaserEvent_Repaint);
}

void CopyAlongPathDialog::UpdateEnabled()
{
    cbScaleCopies->setEnabled(rbCopies->isChecked());
    sbScale->setEnabled(rbCopies->isChecked() && cbScaleCopies->isChecked());
}

void CopyAlongPathDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The first preview is built here, so the shapes have to be set before the dialog is shown.
    UpdateEnabled();
    UpdatePreview();
}

// Cancel has no such slot: its preview stays in the project until the next SetShapes or the
// destructor removes it.
void CopyAlongPathDialog::on_CopyAlongPathDialog_accepted()
{
    Project* doc = GetCurrentProject();
    for (Shape* copy : std::as_const(copies))
    {
        if (doc && doc->ContainsShape(copy))
            doc->RemoveShape(copy, true);
    }
}

void CopyAlongPathDialog::on_rbCopies_clicked()
{
    UpdateEnabled();
    UpdatePreview();
}

void CopyAlongPathDialog::on_rbSpacing_clicked()
{
    UpdateEnabled();
    UpdatePreview();
}

void CopyAlongPathDialog::on_sbCopies_valueChanged(int)
{
    // Editing the number selects its mode. setChecked does not emit clicked, so the mode slot
    // stays silent and the two updates are called here.
    rbCopies->setChecked(true);
    UpdateEnabled();
    UpdatePreview();
}

void CopyAlongPathDialog::on_sbSpacing_valueChanged(double)
{
    rbSpacing->setChecked(true);
    UpdateEnabled();
    UpdatePreview();
}

void CopyAlongPathDialog::on_cbRotateCopies_stateChanged(int)
{
    UpdatePreview();
}

void CopyAlongPathDialog::on_cbScaleCopies_stateChanged(int state)
{
    // The check box is enabled only in count mode, so its state alone decides here.
    sbScale->setEnabled(state != Qt::Unchecked);
    UpdatePreview();
}

void CopyAlongPathDialog::on_sbScale_valueChanged(double)
{
    // While scaling is off the factor has no effect on the layout, and rebuilding the copies would
    // be wasted.
    if (cbScaleCopies->isChecked())
        UpdatePreview();
}

void CopyAlongPathDialog::on_cbIncVariableText_clicked()
{
    UpdatePreview();
}

void CopyAlongPathDialog::on_cbSelectResults_stateChanged(int state)
{
    // Only recorded, since it does not change the preview.
    selectResults = state != Qt::Unchecked;
}
