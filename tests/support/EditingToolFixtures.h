#pragma once

// The editing tools on a real canvas: the built-in tool table, snapping
// off unless a test turns it on, a line layer of its own, and helpers to
// read the undo history and the shapes.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/undo/UndoNode.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/tools/ToolFactory.h"
#include "support/CanvasFixtures.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <memory>

struct ToolRig : CanvasRig
{
    ToolRig()
    {
        SetToolFactory({});
        prefs.GridSnapEnabled = false;
        prefs.ObjSnapEnabled = false;
        layer = MakeLayer(QColor(150, 75, 0), 1);
        canvas->UpdateTransform();
    }
    ~ToolRig()
    {
        // The tool may still change the document: it goes while the layer
        // and the document are there.
        host.canvas = nullptr;
        delete canvas;
        canvas = nullptr;
    }

    // The frame as shown; with KW_SAVE_FRAMES naming a folder, also saved
    // there to be looked at.
    QImage Frame()
    {
        QImage frame = CanvasRig::Frame();
        const QString folder = qEnvironmentVariable("KW_SAVE_FRAMES");
        if (!folder.isEmpty())
        {
            QString name = QStringLiteral("%1_%2_%3")
                               .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                    QString::fromLatin1(QTest::currentDataTag()))
                               .arg(++savedFrames);
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("-"));
            frame.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        return frame;
    }
    template <typename T> T* Use(int number)
    {
        canvas->SetTool(number);
        return dynamic_cast<T*>(canvas->Tool());
    }
    // Adds the shape on the rig's layer (when it has none) and selects it.
    template <typename T> T* AddSelected(T* shape)
    {
        if (!shape->layer)
            shape->layer = layer.get();
        document.Add(shape);
        document.selection.List().Add(shape);
        return shape;
    }
    QStringList UndoNames() const { return GetUndoStack()->GetUndoNames(); }
    QStringList RedoNames() const { return GetUndoStack()->GetRedoNames(); }
    // Steps of the type anywhere on either list (groups not entered).
    static int StepsOfType(int type)
    {
        int count = 0;
        for (const MinList* list : {&GetUndoStack()->UndoList(), &GetUndoStack()->RedoList()})
            for (MinNode* n = list->head; n; n = n->next)
                count += static_cast<UndoNode*>(n)->GetTypeId() == type ? 1 : 0;
        return count;
    }

    std::unique_ptr<CutSetting> layer;
    int savedFrames = 0;
};

inline QImage CursorPicture(const QCursor& cursor)
{
    return cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// A black square bitmap of `size` mm centred on `centre`.
inline BitmapShape* MakeTestBitmap(const Point2& centre, float size, CutSetting* layer)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    const int dpm = int(std::lround(20.0 * 1000.0 / double(size)));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    auto* bitmap = new BitmapShape;
    bitmap->layer = layer;
    bitmap->SetImage(image, false, true, false);
    bitmap->SetTransform(XForm::FromTranslation(centre));
    return bitmap;
}

// World vertex positions of a shape's outline, in vertex order.
inline QList<Point2> WorldVertices(Shape* shape)
{
    QList<Point2> out;
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path)
        return out;
    const XForm world = shape->GetWorldTransform();
    for (qsizetype v = 0; v < path->VertexCount(); ++v)
        out.append(world.Map(path->Vertex(v).Pos()));
    return out;
}

inline bool Near(const Point2& a, const Point2& b, float tolerance = 1e-3f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

inline QString Text(const Point2& p)
{
    return QStringLiteral("(%1, %2)").arg(double(p.x), 0, 'f', 4).arg(double(p.y), 0, 'f', 4);
}

// Whether some vertex of the shape lies at the world point.
inline bool HasVertexAt(Shape* shape, const Point2& p, float tolerance = 1e-2f)
{
    for (const Point2& v : WorldVertices(shape))
        if (Near(v, p, tolerance))
            return true;
    return false;
}
