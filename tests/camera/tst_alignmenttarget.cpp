/*
 * Loads the alignment job from the application's resources twice, once to check its geometry and
 * layers and once to compare it with the picture that stands for it. The first test works on the
 * raw vertices and finds the marks by vertex count and radius. The second maps the vertices to
 * world coordinates, scales them onto the dark area of the picture and samples single pixels. Each
 * test loads its own project, but the layer tables set up at the start are shared.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QFile>
#include <QImage>
#include <QLineF>
#include <QtTest>

#include <set>

// The built-in alignment target job, read back through the project reader:
// one group about the origin, four corner rings 180 mm apart in their
// numbered order and a centre mark, line work on layer 1, fills on layer 0.
class TestAlignmentTarget : public QObject
{
    Q_OBJECT

private slots:
    // Has to run before any job is loaded: GetCutSetting() takes only an index and no project, so
    // the settings checked later come from shared tables.
    void initTestCase() { InitLayerTables(); }

    void geometryAndLayers()
    {
        QFile file(QStringLiteral(":/res/misc/alignmenttargets.kwrk"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        Project project;
        QVERIFY(ProjectFileIO(project).Load(&file));
        Shape* first = project.FirstShape();
        QVERIFY(first != nullptr);
        QCOMPARE(first->GetType(), ShapeType_Group);
        // First and last being the same shape proves that the group is the only one at the top
        // level.
        QCOMPARE(first, project.LastShape());

        // Rings of radius 10.5 whose centres are the marks, in file order.
        QList<QPointF> ringCentres;
        std::set<int> layers;
        auto* group = static_cast<GroupShape*>(first);
        for (Shape* s = group->FirstChild(); s != nullptr; s = static_cast<Shape*>(s->next))
        {
            QCOMPARE(s->GetType(), ShapeType_Path);
            auto* path = static_cast<PathShape*>(s);
            QVERIFY(path->layer != nullptr && path->layer->layer != nullptr);
            // Recorded before the vertex count filter, so the layers of skipped paths count as
            // well.
            layers.insert(path->layer->layer->index);
            const qint32 n = qint32(path->verts.Count());
            // Only paths with 72 vertices are candidates for the rings.
            if (n != 72)
                continue;
            double sx = 0.0;
            double sy = 0.0;
            double radius = 0.0;
            for (qint32 i = 0; i < n; ++i)
            {
                sx += path->verts[i].x;
                sy += path->verts[i].y;
            }
            // The mean of the vertices is the ring's centre only because they are spread evenly
            // around it.
            const QPointF c(sx / n, sy / n);
            for (qint32 i = 0; i < n; ++i)
                radius = std::max(radius, QLineF(c, QPointF(path->verts[i].x, path->verts[i].y)).length());
            // Drops round paths of another size, such as the smaller ring of the centre mark.
            if (std::abs(radius - 10.5) < 0.01)
                ringCentres.append(c);
        }
        // Centre first, then clockwise from the top left with y up. The comparison goes by index,
        // so the same rings in another file order would fail.
        const QList<QPointF> expected{{0, 0}, {-90, 90}, {90, 90}, {90, -90}, {-90, -90}};
        QCOMPARE(ringCentres.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(QLineF(ringCentres[i], expected[i]).length() < 1e-3,
                     qPrintable(QStringLiteral("%1, %2").arg(ringCentres[i].x()).arg(ringCentres[i].y())));
        // Compared as whole sets, so a path on any third layer fails too.
        QVERIFY(layers == (std::set<int>{0, 1}));
        QCOMPARE(GetCutSetting(0)->SubLayersConst()[0].type, CutType_Fill);
        QCOMPARE(GetCutSetting(1)->SubLayersConst()[0].type, CutType_Line);
    }

    // The wizard's picture of the target shows what the job cuts: mapped by
    // the job's bounds onto the picture's ink, each corner mark's two filled
    // quarters are dark and the two between them light, and the centre
    // mark's two rings are drawn about a light middle.
    void pictureShowsTheJob()
    {
        QFile file(QStringLiteral(":/res/misc/alignmenttargets.kwrk"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        Project project;
        QVERIFY(ProjectFileIO(project).Load(&file));
        auto* group = static_cast<GroupShape*>(project.FirstShape());
        QVERIFY(group && group->GetType() == ShapeType_Group);

        // One path's vertices in world millimetres; the fill flag later separates the quarters
        // from the line work.
        struct Outline
        {
            QList<QPointF> points;
            bool fill = false;
        };
        QList<Outline> outlines;
        // Seeded the wrong way round so that the first vertex replaces all four limits.
        double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
        for (Shape* s = group->FirstChild(); s != nullptr; s = static_cast<Shape*>(s->next))
        {
            auto* path = static_cast<PathShape*>(s);
            // Takes in the transforms above the path, so the points and the bounds share one
            // coordinate system.
            const XForm world = path->GetWorldTransform();
            Outline o;
            o.fill = path->layer->HasFill();
            for (qint32 i = 0; i < qint32(path->verts.Count()); ++i)
            {
                const Point2 p = world.Map(path->Vertex(i).Pos());
                o.points.append(QPointF(p.x, p.y));
                left = std::min(left, double(p.x));
                right = std::max(right, double(p.x));
                bottom = std::min(bottom, double(p.y));
                top = std::max(top, double(p.y));
            }
            outlines.append(o);
        }

        const QImage picture = QImage(QStringLiteral(":/res/graphics/alignment-targets.png"))
                                   .convertToFormat(QImage::Format_RGB32);
        // Also catches a picture that failed to load, because converting a null image gives a null
        // image.
        QVERIFY(!picture.isNull());
        // Stricter than the limit of 128 used for the ink below: a grey of 110 counts as ink but
        // not as dark. The point has to lie inside the picture.
        auto dark = [&picture](QPointF at)
        { return qGray(picture.pixel(qRound(at.x()), qRound(at.y()))) < 100; };
        // Starts as a null rectangle, which united() ignores, so the first dark pixel sets the box
        // and later ones extend it.
        QRect ink;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 128)
                    ink = ink.united(QRect(x, y, 1, 1));
        QVERIFY(!ink.isEmpty());
        const double sx = ink.width() / (right - left);
        const double sy = ink.height() / (top - bottom);
        // Pixels per millimetre must agree within 3 percent both ways, or the picture is stretched
        // or its ink covers something other than the job's bounds.
        QVERIFY2(std::abs(sx - sy) < 0.03 * sx, qPrintable(QStringLiteral("%1 vs %2").arg(sx).arg(sy)));
        // y up in the job, down in the picture.
        auto toPicture = [&](QPointF mm)
        { return QPointF(ink.left() + (mm.x() - left) * sx, ink.top() + (top - mm.y()) * sy); };

        const QPointF centres[4] = {{-90, 90}, {90, 90}, {90, -90}, {-90, -90}};
        for (const QPointF& c : centres)
        {
            int quarters = 0;
            for (const Outline& o : std::as_const(outlines))
            {
                if (!o.fill)
                    continue;
                // The mean of a filled outline's points lies towards the middle of its quarter, so
                // it serves to find both the mark and the direction.
                QPointF mean;
                for (const QPointF& p : o.points)
                    mean += p;
                mean /= double(o.points.size());
                // Farther away than the ring's radius means that the fill belongs to another mark.
                if (QLineF(mean, c).length() > 10.5)
                    continue;
                ++quarters;
                const QLineF towards(c, mean);
                const QPointF along = (mean - c) / towards.length();
                // The unit vector turned by 90 degrees: (0.71, 0.71) becomes (-0.71, 0.71). For
                // two opposite quarters this points to opposite sides, so both light quarters get
                // sampled.
                const QPointF across(-along.y(), along.x());
                QVERIFY2(dark(toPicture(c + along * 4.0)),
                         qPrintable(QStringLiteral("quarter of %1, %2").arg(c.x()).arg(c.y())));
                QVERIFY2(!dark(toPicture(c + across * 4.0)),
                         qPrintable(QStringLiteral("between the quarters of %1, %2").arg(c.x()).arg(c.y())));
            }
            // Without this count, a mark with no fills would pass with no pixel sampled.
            QCOMPARE(quarters, 2);
        }
        // A unit vector at 45 degrees, so the factors below are distances from the centre in
        // millimetres: 5.5 and 10.5 fall on the two rings, 8.0 between them.
        const QPointF diagonal(std::sqrt(0.5), std::sqrt(0.5));
        QVERIFY(!dark(toPicture(QPointF(0, 0))));
        QVERIFY(dark(toPicture(diagonal * 5.5)));
        QVERIFY(!dark(toPicture(diagonal * 8.0)));
        QVERIFY(dark(toPicture(diagonal * 10.5)));
        // White paper between the marks.
        QVERIFY(!dark(toPicture(QPointF(0, 90))));
        // Halfway between the centre mark and the bottom left one.
        QVERIFY(!dark(toPicture(QPointF(-45, -45))));
    }
};

QTEST_MAIN(TestAlignmentTarget)
#include "tst_alignmenttarget.moc"
