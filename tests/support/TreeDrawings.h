#pragma once

// Seeded drawings for the containment tree's tests, and the comparison of a
// built tree with the rules' one, node for node.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/ContainmentRules.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

struct TreeScene
{
    std::vector<std::unique_ptr<Shape>> owned;
    QList<Shape*> list;
    PathTree tree;

    template <typename T> T* Add(T* shape)
    {
        owned.emplace_back(shape);
        list.append(shape);
        return shape;
    }
    void Build(bool sameLayerOnly = false, bool skipFill = false, bool allowSame = true)
    {
        tree.Build(list, sameLayerOnly, skipFill, allowSame);
    }
    PathTreeNode* Node(Shape* shape) { return tree.NodeOf(shape); }
    Shape* ParentOf(Shape* shape)
    {
        const PathTreeNode* parent = Node(shape)->parent;
        return parent ? parent->shape : nullptr;
    }
};

// A square outline of `size` at (x, y) left open by a gap of 4 mm in the
// middle of its left side.
inline PathShape* MakeGappedSquare(float x, float y, float size, CutSetting* layer)
{
    const float gapLow = y + size / 2 - 2;
    const float gapHigh = y + size / 2 + 2;
    return MakePolyline({Point2(x, gapLow), Point2(x, y), Point2(x + size, y), Point2(x + size, y + size),
                         Point2(x, y + size), Point2(x, gapHigh)},
                        false, layer);
}

// A circle of radius r about the origin without its first quarter (the
// quadrant of positive x and y): an open curved outline.
inline PathShape* MakeThreeQuarterCircle(float r, CutSetting* layer)
{
    PathShape* path = MakeCircle(Point2(0, 0), r, layer);
    path->prims.list.removeFirst();
    return path;
}

// A seeded design of nested parts: chains of outlines inside each other over
// four orders of size, of every kind the tree tells apart (line-only with few
// and many vertices, curves, open outlines, both orientations), with equal
// and crossing outlines, moved shapes, fill paths, three layers, entries that
// are no paths, and shapes listed twice.
inline void FillNested(TreeScene& s, unsigned seed, int parts, std::array<CutSetting, 3>& layers)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto pick = [&](int n) { return int(unit(rng) * float(n)) % n; };
    auto polygon = [&](const Point2& c, float r, int sides, CutSetting* layer)
    {
        QList<Point2> points;
        for (int i = 0; i < sides; ++i)
        {
            const double a = 2 * M_PI * i / sides;
            points.append(Point2(float(c.x + r * std::cos(a)), float(c.y + r * std::sin(a))));
        }
        return MakePolyline(points, true, layer);
    };
    auto outline = [&](int kind, const Point2& c, float size, CutSetting* layer) -> PathShape*
    {
        const float half = size / 2;
        switch (kind)
        {
        case 0:
            return MakeSquare(c.x - half, c.y - half, size, layer);
        case 1:
            return MakeCircle(c, half, layer);
        case 2:
            return polygon(c, half, 12, layer);
        case 3:
            return MakeGappedSquare(c.x - half, c.y - half, size, layer);
        case 4:
            return MakeSquare(c.x - half, c.y - half, size, layer, true);
        default:
        {
            PathShape* arc = MakeThreeQuarterCircle(half, layer);
            arc->SetTransform(XForm::FromTranslation(c));
            return arc;
        }
        }
    };
    for (int part = 0; part < parts; ++part)
    {
        Point2 c(unit(rng) * 1000.0f, unit(rng) * 1000.0f);
        float size = std::pow(10.0f, -1.0f + 3.5f * unit(rng));
        CutSetting* layer = &layers[size_t(pick(3))];
        const int depth = 1 + pick(4);
        for (int level = 0; level < depth; ++level)
        {
            PathShape* shape = s.Add(outline(pick(6), c, size, layer));
            const float roll = unit(rng);
            if (roll < 0.08f)
                s.Add(outline(0, c, size, layer)); // an equal square
            else if (roll < 0.14f)
                s.Add(outline(0, c + Point2(size / 2, 0), size, layer)); // crossing
            else if (roll < 0.18f)
                s.list.append(shape); // listed twice
            else if (roll < 0.22f)
                shape->outputFlags = PathShape::ScanPath;
            else if (roll < 0.25f)
                s.list.append(nullptr);
            if (unit(rng) < 0.3f)
                layer = &layers[size_t(pick(3))];
            // The next one inside, touching the edge now and then.
            const float inner = size * (0.3f + 0.6f * unit(rng));
            const float room = (size - inner) / 2;
            const Point2 shift = unit(rng) < 0.15f
                                     ? Point2(-room, 0)
                                     : Point2((unit(rng) - 0.5f) * room, (unit(rng) - 0.5f) * room);
            c = c + shift;
            size = inner;
        }
    }
    s.Add(new GroupShape);
}

// A seeded drawing of `count` paths of one of five kinds, or all mixed:
// large closed scribbles that cross and overlap (some on a coarse grid of
// whole millimetres, where rays meet vertices and edges lie on each other),
// rings inside each other (some crossing their neighbours), nested parts,
// squares on a grid touching and holding each other, and open or curved
// outlines; on three layers, a few fill paths, nulls and shapes listed
// twice.
inline void FillDrawing(TreeScene& s, unsigned seed, int count, std::array<CutSetting, 3>& layers)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto pick = [&](int n) { return int(unit(rng) * float(n)) % n; };
    const int kind = int(seed % 6);
    auto layer = [&] { return &layers[size_t(pick(3))]; };
    auto scribble = [&](int points, float side, bool snapped, bool closed)
    {
        QList<Point2> p;
        const Point2 at(unit(rng) * (400.0f - side), unit(rng) * (400.0f - side));
        for (int k = 0; k < points; ++k)
        {
            Point2 q = at + Point2(unit(rng) * side, unit(rng) * side);
            if (snapped)
                q = Point2(std::round(q.x / 4.0f) * 4.0f, std::round(q.y / 4.0f) * 4.0f);
            p.append(q);
        }
        return MakePolyline(p, closed, layer());
    };
    auto ring = [&](const Point2& c, float r, int sides, float turn)
    {
        QList<Point2> p;
        for (int k = 0; k < sides; ++k)
        {
            const double a = 2 * M_PI * k / sides + turn;
            p.append(c + Point2(float(r * std::cos(a)), float(r * std::sin(a))));
        }
        return MakePolyline(p, true, layer());
    };
    auto curve = [&](float side)
    {
        // A closed path of cubics through random points.
        auto* path = new PathShape;
        path->layer = layer();
        const Point2 at(unit(rng) * (400.0f - side), unit(rng) * (400.0f - side));
        const int pieces = 2 + pick(5);
        for (int k = 0; k < pieces; ++k)
        {
            auto q = [&] { return at + Point2(unit(rng) * side, unit(rng) * side); };
            path->verts.Append(PathVertex(q(), q(), q()));
        }
        for (qint32 k = 0; k < pieces; ++k)
            path->prims.Append(PathPrim(PrimType_Bezier, k, (k + 1) % pieces));
        return path;
    };
    const Point2 middle(200.0f, 200.0f);
    const int sides = 24 + pick(48);
    for (int i = 0; s.list.size() < count; ++i)
    {
        const int use = kind == 5 ? pick(5) : kind;
        PathShape* made = nullptr;
        switch (use)
        {
        case 0:
            made = scribble(8 + pick(40), 100.0f + unit(rng) * 300.0f, unit(rng) < 0.3f, unit(rng) < 0.9f);
            break;
        case 1:
        {
            // Every few an odd one out: turned, or off the centre.
            const float r = 1.0f + 190.0f * float(i % 400) / 400.0f + 0.25f * float(i / 400);
            const float roll = unit(rng);
            made = ring(roll < 0.1f ? middle + Point2(unit(rng) * 3, 0) : middle, r, sides,
                        roll > 0.93f ? 0.05f : 0.0f);
            break;
        }
        case 2:
        {
            const qsizetype before = s.list.size();
            FillNested(s, seed * 977u + unsigned(i), 1, layers);
            s.owned.pop_back(); // its closing group entry
            s.list.removeLast();
            if (s.list.size() > count)
            {
                while (s.list.size() > count)
                    s.list.removeLast();
            }
            if (s.list.size() == before)
                made = scribble(3, 10.0f, false, true);
            break;
        }
        case 3:
        {
            const float cell = 8.0f * float(1 + pick(4));
            const float x = std::round(unit(rng) * 48.0f) * 8.0f, y = std::round(unit(rng) * 48.0f) * 8.0f;
            made = MakeSquare(x, y, cell, layer(), unit(rng) < 0.5f);
            break;
        }
        default:
            made = unit(rng) < 0.25f ? curve(20.0f + unit(rng) * 200.0f)
                                     : scribble(4 + pick(30), 50.0f + unit(rng) * 300.0f, true, false);
            break;
        }
        if (!made)
            continue;
        s.Add(made);
        const float roll = unit(rng);
        if (roll < 0.02f)
            made->outputFlags = PathShape::ScanPath;
        else if (roll < 0.03f && s.list.size() < count)
            s.list.append(made); // listed twice
        else if (roll < 0.035f && s.list.size() < count)
            s.list.append(nullptr);
    }
}
// Two layers share an index on two sub-layers; the first nests within itself.
inline void SetUpLayers(std::array<CutSetting, 3>& layers)
{
    for (int i = 0; i < 3; ++i)
        layers[size_t(i)].layer->index = 1 + i / 2; // two share an index ...
    layers[2].subLayerIndex = 1;                    // ... on two sub-layers
    layers[0].needsNesting = true;
}

// Compares the built tree with the rules' one node for node; the number of
// nodes with a parent.
inline qsizetype CompareWithRules(TreeScene& s, bool sameLayerOnly, bool skipFill, bool allowSame,
                                  bool openContainers, bool vertexOnly)
{
    const ContainmentRules::Tree expected(s.list, sameLayerOnly, skipFill, allowSame, openContainers,
                                          vertexOnly);
    QHash<const Shape*, int> listed;
    QHash<const Shape*, qsizetype> lastListed;
    for (qsizetype i = 0; i < s.list.size(); ++i)
    {
        ++listed[s.list.at(i)];
        lastListed[s.list.at(i)] = i;
    }
    qsizetype nested = 0;
    [&] { QCOMPARE(s.tree.nodes.size(), s.list.size()); }();
    for (qsizetype i = 0; i < s.list.size() && !QTest::currentTestFailed(); ++i)
    {
        [&]
        {
            const PathTreeNode* node = s.tree.nodes.at(i);
            QCOMPARE(node->index, qint32(i));
            QCOMPARE(node->parent ? qsizetype(node->parent->index) : qsizetype(-1), expected.parent.at(i));
            QList<qsizetype> children;
            for (const PathTreeNode* child : node->children)
                children.append(child->index);
            QCOMPARE(children, expected.children.at(i));
            QCOMPARE(node->depth, expected.depth.at(i));
            // A path names its last node, however the build was spread.
            if (node->path && node->shape == node->path)
                QCOMPARE(qsizetype(node->path->auxIndex), lastListed.value(node->shape));
            // A path listed twice carries the marks of its last pass.
            if (node->path && listed.value(node->shape) == 1)
                QCOMPARE(quint8(node->path->outputFlags & (PathShape::OddDepth | PathShape::Hole)),
                         expected.flags.at(i));
            nested += node->parent ? 1 : 0;
        }();
    }
    return nested;
}
