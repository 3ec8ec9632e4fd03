// Writes the galvo lens calibration pattern with the program's own project
// writer, and the two pictures that show the same orientation figure:
//   kw_make_galvo_calibration <project.kwrk2> <figure.png> <guide.png>
// The pattern is a 100 x 100 field, y up, centre (50, 50): the centre
// cross, the figure (a flag with a dot, different under every mirroring and
// turn) in the top-right quadrant, and the four edges of the field.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace
{
// The figure in unit coordinates (0..1, y up): the flag's outline and the
// dot's centre and radius.
const QList<QPointF> kFlag = {{0.10, 0.00}, {0.30, 0.00}, {0.30, 0.45}, {0.70, 0.45}, {0.70, 0.62},
                              {0.30, 0.62}, {0.30, 0.82}, {0.85, 0.82}, {0.85, 1.00}, {0.10, 1.00}};
const QPointF kDotCentre(0.75, 0.15);
constexpr double kDotRadius = 0.13;
constexpr double kKappa = 0.5522847;
// Unit square to the pattern's design space, which the group scales by
// kFigureScale into about x 80 to 96, y 79 to 96 of the field.
constexpr float kFigureScale = 0.20116368f;
Point2 Design(const QPointF& u)
{
    return Point2(float(398.0 + 79.0 * u.x()), float(393.0 + 84.0 * u.y()));
}

PathShape* Line(Point2 a, Point2 b, CutSetting* layer)
{
    auto* path = new PathShape;
    path->layer = layer;
    path->verts.Append(PathVertex(a));
    path->verts.Append(PathVertex(b));
    path->prims.Append(PathPrim(PrimType_Line, 0, 1));
    return path;
}

// A closed outline of cubic segments; `handles` gives the two control
// points of the segment from point i to point i + 1.
PathShape* ClosedCurves(const QList<Point2>& points, const QList<std::pair<Point2, Point2>>& handles,
                        CutSetting* layer)
{
    auto* path = new PathShape;
    path->layer = layer;
    for (const Point2& p : points)
        path->verts.Append(PathVertex(p));
    const qint32 n = qint32(points.size());
    for (qint32 i = 0; i < n; ++i)
    {
        const qint32 j = (i + 1) % n;
        path->verts[i].SetOutHandle(handles.at(i).first);
        path->verts[j].SetInHandle(handles.at(i).second);
        path->prims.Append(PathPrim(PrimType_Bezier, i, j));
    }
    return path;
}

PathShape* FlagPath(CutSetting* layer)
{
    QList<Point2> points;
    QList<std::pair<Point2, Point2>> handles;
    for (qsizetype i = 0; i < kFlag.size(); ++i)
    {
        const QPointF a = kFlag.at(i);
        const QPointF b = kFlag.at((i + 1) % kFlag.size());
        points.append(Design(a));
        handles.append({Design(a + (b - a) / 3.0), Design(a + (b - a) * 2.0 / 3.0)});
    }
    return ClosedCurves(points, handles, layer);
}

PathShape* DotPath(CutSetting* layer)
{
    const QPointF c = kDotCentre;
    const double r = kDotRadius;
    const double k = kKappa * r;
    const QPointF q[4] = {c + QPointF(r, 0), c + QPointF(0, r), c + QPointF(-r, 0), c + QPointF(0, -r)};
    const QPointF out[4] = {QPointF(0, k), QPointF(-k, 0), QPointF(0, -k), QPointF(k, 0)};
    QList<Point2> points;
    QList<std::pair<Point2, Point2>> handles;
    for (int i = 0; i < 4; ++i)
    {
        const int j = (i + 1) % 4;
        points.append(Design(q[i]));
        handles.append({Design(q[i] + out[i]), Design(q[j] - out[j])});
    }
    return ClosedCurves(points, handles, layer);
}

// The same figure for the pictures: unit square to pixel rectangle, y down.
QPainterPath FigurePainterPath(const QRectF& box)
{
    auto px = [&box](const QPointF& u) {
        return QPointF(box.left() + u.x() * box.width(), box.top() + (1.0 - u.y()) * box.height());
    };
    QPainterPath path;
    path.moveTo(px(kFlag.first()));
    for (qsizetype i = 1; i < kFlag.size(); ++i)
        path.lineTo(px(kFlag.at(i)));
    path.closeSubpath();
    const QPointF c = px(kDotCentre);
    path.addEllipse(c, kDotRadius * box.width(), kDotRadius * box.height());
    return path;
}

bool WriteFigure(const QString& file)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(FigurePainterPath(QRectF(10, 8, 76, 80)), QColor(20, 20, 20));
    p.end();
    return image.save(file);
}

bool WriteGuide(const QString& file)
{
    QImage image(479, 479, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 20), 2));
    // The edges cross at the square's corners; the centre lines run through.
    p.drawLine(QPointF(15, 35), QPointF(464, 35));
    p.drawLine(QPointF(15, 444), QPointF(464, 444));
    p.drawLine(QPointF(35, 15), QPointF(35, 464));
    p.drawLine(QPointF(444, 15), QPointF(444, 464));
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.drawLine(QPointF(239, 15), QPointF(239, 464));
    p.drawLine(QPointF(15, 239), QPointF(464, 239));
    p.fillPath(FigurePainterPath(QRectF(362, 50, 66, 70)), QColor(20, 20, 20));
    p.end();
    return image.save(file);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <project.kwrk2> <figure.png> <guide.png>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InitLayerTables();
    CutSetting* layer = GetCutSetting(0);
    layer->SubLayers()[0].type = CutType_Line;

    Project project;
    auto* cross = new GroupShape;
    cross->AddChild(Line(Point2(50, 100), Point2(50, 0), layer), false);
    cross->AddChild(Line(Point2(0, 50), Point2(100, 50), layer), false);
    cross->UpdateBounds();
    project.AppendShape(cross, true);

    auto* figure = new GroupShape;
    figure->AddChild(FlagPath(layer), false);
    figure->AddChild(DotPath(layer), false);
    figure->SetTransform(XForm::FromScale(kFigureScale));
    figure->UpdateBounds();
    project.AppendShape(figure, true);

    const Point2 ends[4][2] = {{Point2(50, -50), Point2(-50, -50)},
                               {Point2(-50, -50), Point2(-50, 50)},
                               {Point2(-50, 50), Point2(50, 50)},
                               {Point2(50, 50), Point2(50, -50)}};
    for (const auto& e : ends)
    {
        PathShape* edge = Line(e[0], e[1], layer);
        edge->SetTransform(XForm::FromTranslation(Point2(50, 50)));
        project.AppendShape(edge, true);
    }
    if (!ProjectFileIO(project).SaveToPath(QString::fromLocal8Bit(argv[1]), 1, QString()))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    if (!WriteFigure(QString::fromLocal8Bit(argv[2])) || !WriteGuide(QString::fromLocal8Bit(argv[3])))
    {
        std::fprintf(stderr, "cannot write the pictures\n");
        return 1;
    }
    return 0;
}
