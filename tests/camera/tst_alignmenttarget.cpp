#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QFile>
#include <QtTest>

#include <set>

// The built-in alignment target job, read back through the project reader:
// one group about the origin, four corner rings 180 mm apart in their
// numbered order and a centre mark, line work on layer 1, fills on layer 0.
class TestAlignmentTarget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitLayerTables(); }

    void geometryAndLayers()
    {
        QFile file(QStringLiteral(":/res/misc/alignmenttargets.kwrk"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        Project project;
        QVERIFY(project.Load(&file));
        Shape* first = project.FirstShape();
        QVERIFY(first != nullptr);
        QCOMPARE(first->GetType(), ShapeType_Group);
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
            layers.insert(path->layer->layer->index);
            const qint32 n = qint32(path->verts.Count());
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
            const QPointF c(sx / n, sy / n);
            for (qint32 i = 0; i < n; ++i)
                radius = std::max(radius, QLineF(c, QPointF(path->verts[i].x, path->verts[i].y)).length());
            if (std::abs(radius - 10.5) < 0.01)
                ringCentres.append(c);
        }
        const QList<QPointF> expected{{0, 0}, {-90, 90}, {90, 90}, {90, -90}, {-90, -90}};
        QCOMPARE(ringCentres.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(QLineF(ringCentres[i], expected[i]).length() < 1e-3,
                     qPrintable(QStringLiteral("%1, %2").arg(ringCentres[i].x()).arg(ringCentres[i].y())));
        QVERIFY(layers == (std::set<int>{0, 1}));
        QCOMPARE(GetCutSetting(0)->SubLayersConst()[0].type, CutType_Fill);
        QCOMPARE(GetCutSetting(1)->SubLayersConst()[0].type, CutType_Line);
    }
};

QTEST_MAIN(TestAlignmentTarget)
#include "tst_alignmenttarget.moc"
