#include "dialogs/shapeops/MeasureToolDialog.h"

#include "ui_MeasureToolDialog.h"

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathWalker.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/kit/DialogPosition.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float MmPerInch = 25.4f;
constexpr float SquareMmPerSquareInch = 645.16f;
constexpr float DegreesPerRadian = 57.29578f;

bool MetricDisplay()
{
    return !GetAppGlobals().units.IsInches();
}

// Whether the shape is still part of the open document (top level or inside
// a group): an undo may have taken away the shape last measured.
bool InDocument(const Shape* shape)
{
    const Project* project = GetCurrentProject();
    if (!project || !shape)
        return false;
    for (ShapeIterator it(static_cast<Shape*>(project->shapes.head)); it.Current(); it.Next(true))
    {
        if (it.Current() == shape)
            return true;
    }
    return false;
}

QString Degrees(float degrees)
{
    return QStringLiteral("%1°").arg(QLocale().toString(double(degrees), 'f', 1));
}
} // namespace

MeasureToolDialog::MeasureToolDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::MeasureToolDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_metric = MetricDisplay();
}

MeasureToolDialog::~MeasureToolDialog() = default;

void MeasureToolDialog::SetShape(Shape* shape)
{
    m_shape = shape;
    m_mode = shape ? ModeShape : ModeNothing;
    UpdateMeasurements();
}

void MeasureToolDialog::SetSegment(Shape* shape, int segment)
{
    m_shape = shape;
    m_segment = segment;
    m_mode = ModeSegment;
    UpdateMeasurements();
}

void MeasureToolDialog::SetPoints(const Point2& a, const Point2& b)
{
    m_mode = ModePoints;
    m_a = a;
    m_b = b;
    m_shape = nullptr;
    UpdateMeasurements();
}

void MeasureToolDialog::UpdateMeasurements()
{
    if (!m_shape || m_mode == ModeNothing)
        ClearStatistics(m_mode != ModePoints);
    m_decimals = m_metric ? 2 : 4;
    if (m_shape && m_shape != m_statisticsShape)
        UpdateStatistics();
    if (m_mode == ModeSegment && m_shape)
        UpdateSegment();
    else if (m_mode == ModePoints)
        UpdatePoints();
}

void MeasureToolDialog::ClearStatistics(bool alsoSegment)
{
    for (QLabel* label : {ui->lblArea, ui->lblNodes, ui->lblLines, ui->lblCurves, ui->lblPerimeter,
                          ui->lblWidth, ui->lblHeight, ui->lblClosedOpen, ui->lblArcCenter, ui->lblArcRadius})
        label->clear();
    if (alsoSegment)
    {
        for (QLabel* label : {ui->lblStartPt, ui->lblEndPt, ui->lblLength, ui->lblDifference, ui->lblAngle})
            label->clear();
    }
    m_statisticsShape = nullptr;
}

void MeasureToolDialog::UpdateStatistics()
{
    const bool closed = m_shape->IsClosed();
    PathShape* path = m_shape->GetPath();
    float area = 0.0f;
    double perimeter = 0.0;
    float width = 0.0f;
    float height = 0.0f;
    int nodes = 0;
    int lines = 0;
    int curves = 0;
    if (path)
    {
        // The shape's matrix, through its groups.
        const XForm world = m_shape->GetWorldTransform();
        area = closed ? std::fabs(path->ComputeArea(&world)) : 0.0f;
        perimeter = path->ComputeLength(&world);
        const Rect2& bounds = m_shape->GetBounds();
        width = bounds.width;
        height = bounds.height;
        nodes = int(path->VertexCount());
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            const qint32 type = path->Prim(i).type;
            if (type == PrimType_Line)
                ++lines;
            else if (type == PrimType_Bezier)
                ++curves;
        }
    }
    ui->lblArea->setText(Area(area));
    ui->lblPerimeter->setText(Length(float(perimeter)));
    ui->lblWidth->setText(Length(width));
    ui->lblHeight->setText(Length(height));
    ui->lblNodes->setNum(nodes);
    ui->lblLines->setNum(lines);
    ui->lblCurves->setNum(curves);
    ui->lblClosedOpen->setText(closed ? tr("Closed") : tr("Open"));
    m_statisticsShape = m_shape;
}

void MeasureToolDialog::UpdateSegment()
{
    PathShape* path = m_shape->GetPath();
    if (!path || m_segment < 0 || m_segment >= path->PrimCount())
        return;
    const XForm world = m_shape->GetWorldTransform();
    const PathPrim& prim = path->Prim(m_segment);
    const PathVertex& p = path->Vertex(prim.start);
    const PathVertex& q = path->Vertex(prim.end);
    const Point2 a = world.Map(p.Pos());
    const Point2 b = world.Map(q.Pos());
    const Point2 d = b - a;
    ui->lblStartPt->setText(PointText(a));
    ui->lblEndPt->setText(PointText(b));
    ui->lblDifference->setText(PointText(d));

    if (prim.type == PrimType_Line)
    {
        const float length = d.Length();
        ui->lblLength->setText(SegmentLength(length));
        ShowLineAngle(d, length);
        ui->lblArcCenter->clear();
        ui->lblArcRadius->clear();
        return;
    }
    if (prim.type != PrimType_Bezier)
        return;

    const Point2 curve[4] = {a, world.Map(Point2(p.outX, p.outY)), world.Map(Point2(q.inX, q.inY)), b};
    const double length = PathWalker::CubicLength(curve);

    bool haveArc = false;
    Point2 centre;
    float radius = 0.0f;
    if (m_shape->GetType() == ShapeType_Ellipse)
    {
        const auto* ellipse = static_cast<const EllipseShape*>(m_shape);
        if (std::fabs(ellipse->Rx - ellipse->Ry) < 0.0001f)
        {
            float rotation = 0.0f;
            Point2 translation;
            Point2 scale;
            float shear = 0.0f;
            world.Decompose(rotation, translation, scale, shear);
            if (std::fabs(scale.x - scale.y) < 0.0001f && std::fabs(shear) < 0.0001f)
            {
                centre = translation;
                radius = scale.x * ellipse->Rx;
                haveArc = true;
            }
        }
    }
    if (!haveArc)
        haveArc = FitArcToCubic(curve[0], curve[1], curve[2], curve[3], centre, radius);

    if (haveArc)
    {
        ui->lblArcCenter->setText(PointText(centre));
        ui->lblArcRadius->setText(SegmentLength(radius));
        const Point2 u = (a - centre).Normalized();
        const Point2 v = (b - centre).Normalized();
        // Rounding can take the dot product of two unit vectors past 1 on a
        // nearly closed arc.
        const float cosine = std::clamp(u.Dot(v), -1.0f, 1.0f);
        ui->lblAngle->setText(Degrees(std::acos(cosine) * DegreesPerRadian));
    }
    else
    {
        ui->lblArcCenter->clear();
        ui->lblArcRadius->clear();
        ui->lblAngle->clear();
    }
    ui->lblLength->setText(SegmentLength(length));
}

void MeasureToolDialog::UpdatePoints()
{
    ui->lblStartPt->setText(PointText(m_a));
    ui->lblEndPt->setText(PointText(m_b));
    const Point2 d = m_b - m_a;
    const float length = d.Length();
    ui->lblLength->setText(SegmentLength(length));
    ui->lblDifference->setText(PointText(d));
    ShowLineAngle(d, length);
}

void MeasureToolDialog::ShowLineAngle(const Point2& d, float length)
{
    if (!(length > 0.001f))
    {
        ui->lblAngle->clear();
        return;
    }
    const Point2 seen = AppPrefs::ApplyAxisMirror(d);
    ui->lblAngle->setText(Degrees(std::atan2(seen.y, seen.x) * DegreesPerRadian));
}

QString MeasureToolDialog::Length(float mm) const
{
    const float v = m_metric ? mm : mm / MmPerInch;
    return (m_metric ? tr("%1 mm") : tr("%1 in")).arg(QLocale().toString(double(v), 'f', m_decimals));
}

QString MeasureToolDialog::Area(float squareMm) const
{
    const float v = m_metric ? squareMm : squareMm / SquareMmPerSquareInch;
    return (m_metric ? tr("%1 mm^2") : tr("%1 in^2")).arg(QLocale().toString(double(v), 'f', m_decimals));
}

QString MeasureToolDialog::PointText(const Point2& p) const
{
    const float x = m_metric ? p.x : p.x / MmPerInch;
    const float y = m_metric ? p.y : p.y / MmPerInch;
    const QLocale locale;
    return tr("%1x, %2y")
        .arg(locale.toString(double(x), 'f', m_decimals), locale.toString(double(y), 'f', m_decimals));
}

QString MeasureToolDialog::SegmentLength(double mm) const
{
    const double v = m_metric ? mm : mm / double(MmPerInch);
    return QStringLiteral("%1 %2").arg(QLocale().toString(v, 'f', m_decimals), UnitWord());
}

QString MeasureToolDialog::UnitWord() const
{
    return m_metric ? tr("mm") : tr("in");
}

void MeasureToolDialog::done(int result)
{
    if (m_closing)
        return;
    // Made for one use: once closing, it stays closed.
    m_closing = true;
    QDialog::done(result);
}

void MeasureToolDialog::on_MeasureToolDialog_finished(int)
{
    if (AppPrefs* prefs = GetAppPrefs())
        StoreDialogPosition(this, prefs->MeasurePosX, prefs->MeasurePosY);
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->SetTool(1);
}

void MeasureToolDialog::on_pbUnits_clicked()
{
    m_metric = !m_metric;
    m_statisticsShape = nullptr;
    // The tool tells a new shape only on its next move or release.
    if (m_shape && !InDocument(m_shape))
    {
        m_shape = nullptr;
        if (m_mode != ModePoints)
            m_mode = ModeNothing;
    }
    ui->pbUnits->setText(UnitWord());
    UpdateMeasurements();
}

void MeasureToolDialog::showEvent(QShowEvent* event)
{
    if (m_firstShow)
    {
        if (const AppPrefs* prefs = GetAppPrefs())
        {
            if (RestoreDialogPosition(this, prefs->MeasurePosX, prefs->MeasurePosY))
                qDebug() << "restoring measure window";
        }
        m_metric = MetricDisplay();
        ui->pbUnits->setText(UnitWord());
        m_firstShow = false;
    }
    QDialog::showEvent(event);
}
