// Long random runs of the editing steps on one document: undone to the start
// the document must equal the original, redone to the end the edited one.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/StarShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/geometry/ShapeCut.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoConvertSteps.h"
#include "CoreGui/undo/UndoCreateSteps.h"
#include "CoreGui/undo/UndoImageSteps.h"
#include "CoreGui/undo/UndoPathSteps.h"
#include "CoreGui/undo/UndoPropertySteps.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "support/DocumentFixture.h"
#include "support/DocumentSnapshot.h"
#include "support/PathFixtures.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>

namespace
{
// initTestCase gives the first sub-layer of this setting the fill type, so the shapes placed on it
// are filled ones.
constexpr int FillLayer = 5;

// Each row holds one pixel of 255 - level, at column y % w, so the picture is not uniform. For
// level 120 that pixel is 135, and in an image 8 wide, row 9 has it at column 1. An 8-bit level
// never equals its own inverse, so the mark shows at every level. The width must be above zero
// because of the modulo.
QImage GreyImage(int w, int h, quint8 level)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(level);
    for (int y = 0; y < h; ++y)
        image.scanLine(y)[y % w] = quint8(255 - level);
    // 4000 dots per metre is 4 per millimetre, so a 40 pixel image measures 10 mm.
    image.setDotsPerMeterX(4000);
    image.setDotsPerMeterY(4000);
    return image;
}

TextShape* MakeText(const QString& string, float x, float y)
{
    auto* text = new TextShape;
    text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    text->H = 6.0f;
    text->layer = GetCutSetting(2);
    text->SetText(string);
    text->SetTransform(XForm::FromTranslation(Point2(x, y)));
    return text;
}

// Returns the pointer it was given with its concrete type, so the caller can go on to set radii or
// content before adding the shape.
template <class S> S* Placed(S* shape, float x, float y, int layer)
{
    shape->layer = GetCutSetting(layer);
    shape->SetTransform(XForm::FromTranslation(Point2(x, y)));
    return shape;
}

// A document with a shape of every kind the steps edit, links and an array.
void BuildDocument(DocumentFixture& doc)
{
    // release() gives up the smart pointer's ownership, otherwise the temporary would delete the
    // shape at the end of this statement.
    doc.Add(MakePath("0,0 10,0/12,2/10,-2 20,5 30,0", "L0-1 C1-2 L2-3").release())->layer = GetCutSetting(1);
    doc.Add(MakeSquare(40, 0, 10, GetCutSetting(FillLayer)));
    doc.Add(MakePath("60,0 70,0 70,10 60,10", "L0-1 L1-2 L2-3 L3-0").release())->layer = GetCutSetting(3);
    // No primitive joins vertex 2 to vertex 3, so this one path consists of two separate pieces.
    doc.Add(MakePath("0,30 10,30 10,40 20,30 30,30 30,40", "L0-1 L1-2 L3-4 L4-5").release());
    PathShape* circle = doc.Add(MakeCircle(Point2(50, 40), 8.0f, GetCutSetting(1)));
    doc.Add(MakePolyline({Point2(80, 0), Point2(90, 0), Point2(85, 8)}, true, GetCutSetting(FillLayer)));

    auto* rect = Placed(new RectShape, 10, 60, 1);
    rect->HalfWidth = 6.0f;
    rect->HalfHeight = 4.0f;
    rect->CornerRadius = 1.0f;
    doc.Add(rect);
    auto* ellipse = Placed(new EllipseShape, 30, 60, 4);
    ellipse->Rx = 5.0f;
    ellipse->Ry = 3.0f;
    doc.Add(ellipse);
    auto* polygon = Placed(new PolygonShape, 50, 60, FillLayer);
    polygon->Rx = polygon->Ry = 5.0f;
    doc.Add(polygon);
    auto* star = Placed(new StarShape, 70, 60, 1);
    star->Rx = star->Ry = 5.0f;
    doc.Add(star);
    auto* dual = Placed(new DualStarShape, 90, 60, 1);
    dual->Rx = dual->Ry = 5.0f;
    doc.Add(dual);

    doc.Add(MakeText("Ab", 0, 80));
    TextShape* serial = doc.Add(MakeText("'N'0ddd", 20, 80));
    serial->Eval = VariableText::SerialNumber;
    // This text is tied to the circle both by pathShape and by the link. ApplyPath and FreePaths
    // look at the link flags and not at pathShape.
    TextShape* bound = doc.Add(MakeText("on", 0, 0));
    bound->pathShape = circle;
    JoinShapeLink(bound, circle);
    TextShape* backup = doc.Add(MakeText("lost", 40, 80));
    // The square is handed to the text and not added to the document as a shape of its own.
    // RemoveBackup finds the text by HasBackupPath, so the flag has to be set along with the path.
    backup->BackupPath.reset(MakeSquare(40, 80, 3));
    backup->HasBackupPath = true;
    backup->backupFontName = QStringLiteral("Gone Sans");

    BitmapShape* masked = doc.Add(
        PlacedBitmap(GreyImage(40, 40, 120), XForm::FromTranslation(Point2(10, 100)), GetCutSetting(6))
            .release());
    PathShape* mask = doc.Add(MakeSquare(8, 98, 5, GetCutSetting(1)));
    JoinShapeLink(masked, mask);
    doc.Add(PlacedBitmap(GreyImage(30, 20, 60), XForm::FromTranslation(Point2(40, 100)), GetCutSetting(6))
                .release());

    auto* code = Placed(new BarCodeShape, 70, 100, 1);
    code->Content = "HELLO";
    doc.Add(code);
    // Together with the serial number text, this gives the bake step content that is computed from
    // a pattern.
    auto* dated = Placed(new BarCodeShape, 90, 100, 1);
    dated->Content = "'Y'yyyy";
    dated->VariableTextEval = VariableText::DateTime;
    doc.Add(dated);

    // The two squares become children of the group and are not added to the document themselves,
    // which gives the steps paths below the top level.
    auto* group = new GroupShape;
    group->AddChild(MakeSquare(0, 120, 5, GetCutSetting(1)), true);
    group->AddChild(MakeSquare(10, 120, 5, GetCutSetting(FillLayer)), true);
    doc.Add(group);

    auto* source = Placed(new RectShape, 60, 120, 4);
    source->HalfWidth = source->HalfHeight = 2.0f;
    doc.Add(source);
    auto* array = doc.Add(new ArrayShape);
    array->SetSources({source});
}

// Makes random edits on the fixture's document. EditOnce draws a row of kEdits and calls its
// method, which chooses a target from the document as it is now, draws the parameters and either
// pushes an undo step or calls an editing command. A method returns false if it finds no target or
// its command reports failure. All random values come from rng, so in the same build a seed
// repeats the same run.
class RandomEditor
{
public:
    RandomEditor(DocumentFixture& document, quint32 seed) : doc(document), rng(seed) {}

    // Makes one edit of a kind that has something to work on.
    QString EditOnce()
    {
        // A kind without a target costs one attempt and another is drawn. Create, Select, Bake and
        // Locks return true whatever the document holds, so 100 misses in a row are very unlikely.
        // If it happens, the empty name makes the test fail.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const int kind = Int(0, int(kEditCount) - 1);
            if ((this->*kEdits[kind].edit)())
                return QString::fromLatin1(kEdits[kind].name);
        }
        return QString();
    }

private:
    using Edit = bool (RandomEditor::*)();
    struct Entry
    {
        // Goes into the list of edits that a failed comparison prints.
        const char* name;
        Edit edit;
    };

    // Both ends are included: Int(0, 3) calls bounded(4), which gives 0 to 3, and Int(-1, 4) gives
    // -1 plus 0 to 5. hi must not be below lo, so callers make sure a container has entries before
    // they pass its size minus one.
    int Int(int lo, int hi) { return lo + int(rng.bounded(quint32(hi - lo + 1))); }
    // generateDouble stays below 1, but the conversion to float can round up to 1, so hi itself is
    // possible.
    float Real(float lo, float hi) { return lo + float(rng.generateDouble()) * (hi - lo); }
    bool Coin() { return rng.bounded(2u) == 1u; }
    template <class T> T* Pick(const QList<T*>& list)
    {
        // An empty list gives null and draws no number. Callers turn that null into a false
        // return.
        return list.isEmpty() ? nullptr : list.at(Int(0, int(list.size()) - 1));
    }
    // Returns between one and most different items, or none if the list is empty. An item drawn
    // twice is kept once, so n = 3 can still end with a single item. The order is that of the
    // draws.
    template <class T> QList<T*> Some(const QList<T*>& list, int most)
    {
        QList<T*> out;
        const int n = Int(1, most);
        for (int i = 0; i < n && !list.isEmpty(); ++i)
        {
            T* item = Pick(list);
            if (!out.contains(item))
                out.append(item);
        }
        return out;
    }
    void Push(UndoNode* step) { doc.Stack()->Push(step); }

    // The cast is unchecked: S must be the class that belongs to type, as in
    // All<RectShape>(ShapeType_Rect, false).
    template <class S> QList<S*> All(ShapeType type, bool topLevelOnly) const
    {
        QList<S*> out;
        const QList<Shape*> shapes = topLevelOnly ? doc.TopLevel() : doc.project->CollectAllShapes(true);
        for (Shape* s : shapes)
            if (s->GetType() == type)
                out.append(static_cast<S*>(s));
        return out;
    }
    // The vertex condition matters for Paths(0), which accepts a path without primitives. Its
    // callers index up to VertexCount() - 1 and need at least one vertex there.
    QList<PathShape*> Paths(qsizetype minPrims, bool topLevelOnly = false) const
    {
        QList<PathShape*> out;
        for (PathShape* p : All<PathShape>(ShapeType_Path, topLevelOnly))
            if (p->PrimCount() >= minPrims && p->VertexCount() >= 1)
                out.append(p);
        return out;
    }
    // Top-level paths nothing uses or follows.
    QList<PathShape*> FreePaths() const
    {
        // ApplyPath and ApplyCrop both choose from this list, so neither takes a path that already
        // serves another shape.
        QList<PathShape*> out;
        for (PathShape* p : Paths(1, true))
            if (!p->TestFlag(Shape::UsedByLink))
                out.append(p);
        return out;
    }
    QList<TextShape*> Texts() const { return All<TextShape>(ShapeType_Text, false); }
    // With masked set, the Mask pointer must be there too, because RemoveCrop and Flatten pass it
    // on. An image that has the link flag but no Mask is in neither list.
    QList<BitmapShape*> Bitmaps(bool masked) const
    {
        QList<BitmapShape*> out;
        for (BitmapShape* b : All<BitmapShape>(ShapeType_Bitmap, false))
            if (b->TestFlag(Shape::UsesLink) == masked && (!masked || b->Mask))
                out.append(b);
        return out;
    }

    // --- path edits ---
    bool EditVerts()
    {
        PathShape* p = Pick(Paths(0));
        if (!p)
            return false;
        // Both edits may hit the same vertex. Each starts from the vertex as it stands in the
        // path, since nothing is applied before the push, so the second does not build on the
        // first.
        QList<PathVertexEdit> edits;
        for (int k = Int(1, 2); k > 0; --k)
        {
            PathVertexEdit e;
            e.path = p;
            e.index = Int(0, int(p->VertexCount()) - 1);
            e.vertex = p->Vertex(e.index);
            e.vertex.SetPos(e.vertex.Pos() + Point2(Real(-1, 1), Real(-1, 1)));
            e.vertex.smooth = Coin();
            edits.append(e);
        }
        Push(new UndoEditVerts(edits));
        return true;
    }
    bool EditPrims()
    {
        PathShape* p = Pick(Paths(1));
        if (!p)
            return false;
        PathPrimEdit e;
        e.path = p;
        e.index = Int(0, int(p->PrimCount()) - 1);
        e.prim = p->Prim(e.index);
        // Only the type is switched. The copied primitive keeps its start and end, so the path
        // stays connected as before.
        e.prim.type = e.prim.IsBezier() ? PrimType_Line : PrimType_Bezier;
        Push(new UndoEditPrims({e}));
        return true;
    }
    bool DeleteVertex()
    {
        PathShape* p = Pick(Paths(2));
        // With two primitives and three vertices as the minimum, deleting one vertex does not
        // empty the path.
        if (!p || p->VertexCount() < 3)
            return false;
        Push(new UndoDeleteVertex(p, Int(0, int(p->VertexCount()) - 1), p->startVertex));
        return true;
    }
    bool DeletePrim()
    {
        // At least two primitives are required, so one is left after the deletion.
        PathShape* p = Pick(Paths(2));
        if (!p)
            return false;
        Push(new UndoDeletePrim(p, Int(0, int(p->PrimCount()) - 1), p->startVertex));
        return true;
    }
    bool Split()
    {
        PathShape* p = Pick(Paths(1));
        if (!p)
            return false;
        // The range 0.2 to 0.8 keeps the split away from both ends, so neither part is close to
        // zero length.
        Push(new UndoSplitPrimitive(p, Int(0, int(p->PrimCount()) - 1), Real(0.2f, 0.8f)));
        return true;
    }
    bool AddPoint()
    {
        PathShape* p = Pick(Paths(0));
        if (!p)
            return false;
        // This is the last vertex by index, which need not be an end of the drawn line.
        const Point2 last = p->Vertex(p->VertexCount() - 1).Pos();
        Push(new UndoAddLinePoint(p, PathVertex(last + Point2(Real(-5, 5), Real(-5, 5))), Int(0, 1)));
        return true;
    }
    bool Break()
    {
        PathShape* p = Pick(Paths(1));
        if (!p)
            return false;
        Push(new UndoBreakPath(p, Int(0, int(p->VertexCount()) - 1)));
        return true;
    }
    bool Close()
    {
        PathShape* p = Pick(Paths(2));
        if (!p)
            return false;
        Push(new UndoClosePath(p, Real(0.0f, 3.0f)));
        return true;
    }
    bool Reverse()
    {
        PathShape* p = Pick(Paths(1));
        if (!p)
            return false;
        Push(new UndoReversePath(p));
        return true;
    }
    bool Fillet()
    {
        PathShape* p = Pick(Paths(2));
        if (!p)
            return false;
        const qint32 a = Int(0, int(p->PrimCount()) - 1);
        // The arc is built around the corner point with a random angle and ignores the direction
        // of the edges. The step only needs a list of curve points to insert, take out and insert
        // again, not a well-fitted fillet.
        const Point2 c = p->Vertex(p->Prim(a).end).Pos();
        CurvePointList arc;
        AppendArcAsBeziers(c, 1.0f, 0.0f, Real(0.3f, 2.8f), arc);
        Push(new UndoFilletCorner(p, a, arc));
        return true;
    }
    bool RemoveFillet()
    {
        PathShape* p = Pick(Paths(3));
        if (!p)
            return false;
        const qint32 a = Int(0, int(p->PrimCount()) - 1);
        // The two indexes lie two apart, wrapping at the end: with 5 primitives, a = 4 pairs with
        // 1. With only 2 primitives both would be the same index, hence the minimum of 3 above.
        Push(new UndoRemoveFillet(p, a, (a + 2) % qint32(p->PrimCount())));
        return true;
    }
    bool FilletByCopy()
    {
        PathShape* p = Pick(Paths(2, true));
        if (!p)
            return false;
        FilletCorner corner;
        corner.target = p;
        corner.outgoing = Int(0, int(p->PrimCount()) - 1);
        // The previous index, wrapping around: with 4 primitives, outgoing 0 gives incoming 3 and
        // outgoing 2 gives 1. Adding the count before subtracting keeps the value from going
        // negative.
        corner.incoming = (corner.outgoing + qint32(p->PrimCount()) - 1) % qint32(p->PrimCount());
        corner.centre = p->Vertex(p->Prim(corner.outgoing).start).Pos() + Point2(Real(-2, 2), Real(-2, 2));
        corner.outgoingT = Real(0.1f, 0.4f);
        corner.incomingT = Real(0.6f, 0.9f);
        corner.sweep = Coin();
        corner.radius = Real(0.5f, 2.0f);
        // A corner that cannot be filleted returns false, so EditOnce draws another edit.
        return FilletCopy(corner);
    }
    bool LineCommit()
    {
        QList<PathShape*> open;
        for (PathShape* p : Paths(1, true))
            if (!p->IsClosed())
                open.append(p);
        PathShape* p = Pick(open);
        if (!p)
            return false;
        // Sets up the line tool as if the user were in the middle of drawing on this path, with
        // the present vertex count as the start of the segment and a new point near the last
        // vertex.
        LineToolState tool;
        tool.path = p;
        tool.segmentStartVertexCount = qint32(p->VertexCount());
        tool.stage = LineToolState::Drawing;
        tool.smoothPoint = Coin();
        tool.newPoint = p->Vertex(p->VertexCount() - 1).Pos() + Point2(Real(-4, 4), Real(-4, 4));
        CommitLine(tool);
        return true;
    }

    // --- whole shapes ---
    bool Convert()
    {
        QList<Shape*> candidates;
        for (Shape* s : doc.TopLevel())
        {
            const ShapeType t = s->GetType();
            // Plain paths are not excluded, so the conversion also runs on shapes that are paths
            // already.
            if (t != ShapeType_Group && t != ShapeType_VirtualArray && t != ShapeType_BarCode)
                candidates.append(s);
        }
        Shape* s = Pick(candidates);
        if (!s)
            return false;
        Push(new UndoConvertToPath(s));
        return true;
    }
    bool Create()
    {
        const Point2 centre(Real(0, 100), Real(0, 100));
        const Point2 size(Real(1, 20), Real(1, 20));
        // The range includes FillLayer, so some of the new shapes are filled.
        const int layer = Int(0, 6);
        switch (Int(0, 4))
        {
        case 0:
            Push(new UndoCreateRect(centre, size, layer, Real(0, 2)));
            break;
        case 1:
            Push(new UndoCreateEllipse(centre, size, layer));
            break;
        case 2:
            Push(new UndoCreatePolygon(centre, size, layer, Int(3, 9)));
            break;
        case 3:
            Push(new UndoCreateStar(centre, size, layer, Int(3, 9), Real(0.2f, 0.8f), Real(0, 1)));
            break;
        default:
            // The first ratio ends at 0.5 where the second begins, so the first is not the larger
            // one.
            Push(new UndoCreateDualStar(centre, size, layer, Int(3, 9), Real(0.2f, 0.5f), Real(0.5f, 0.9f),
                                        Real(0, 1)));
            break;
        }
        return true;
    }
    bool Select()
    {
        // The snapshots include the selection, so undo and redo have to restore it like any other
        // change.
        Push(new UndoChangeSelection(Some(doc.TopLevel(), 3)));
        return true;
    }
    bool CloseCommand()
    {
        // A list of PathShape pointers does not convert to a list of Shape pointers, so the items
        // are copied one by one.
        QList<Shape*> input;
        for (PathShape* p : Some(Paths(1, true), 3))
            input.append(p);
        if (input.isEmpty())
            return false;
        CloseShapesJob job;
        job.input = input;
        return CloseShapes(job, Real(0.5f, 40.0f), Coin());
    }
    bool CutCommand()
    {
        QList<Shape*> cutters;
        for (Shape* s : doc.TopLevel())
        {
            const ShapeType t = s->GetType();
            if (t == ShapeType_Path || t == ShapeType_Rect || t == ShapeType_Ellipse ||
                t == ShapeType_Polygon)
            {
                // Only a closed outline in one piece is accepted as cutter, and a shape that
                // yields no path is passed over.
                PathShape* outline = s->GetPath();
                if (outline && outline->IsClosed() && !outline->HasContourBreaks())
                    cutters.append(s);
            }
        }
        Shape* cutter = Pick(cutters);
        if (!cutter)
            return false;
        QList<Shape*> selection;
        for (Shape* s : Some(doc.TopLevel(), 2))
            if (s != cutter && s->GetType() != ShapeType_VirtualArray)
                selection.append(s);
        // This check has to come before the cutter is appended, as afterwards the list would never
        // be empty. The loop above leaves the cutter out of the picks so that it is not listed
        // twice.
        if (selection.isEmpty())
            return false;
        selection.append(cutter);
        return RunCutShapesCommand(selection, nullptr);
    }

    // --- texts ---
    bool TextProperty()
    {
        const QList<TextShape*> texts = Some(Texts(), 2);
        if (texts.isEmpty())
            return false;
        // The branches below rely on the order of the enum: apart from the font, kinds up to
        // TextProperty_LineSpacing take a float and later ones an integer. A new kind has to land
        // on the right side of that border, and the 13 here has to follow.
        const auto kind = TextPropertyKind(Int(0, 13));
        if (kind == TextProperty_Font)
            Push(new UndoChangeTextProperty(texts,
                                            KWFont::FromFamily(Coin() ? "DejaVu Serif" : "DejaVu Sans")));
        else if (kind <= TextProperty_LineSpacing)
            Push(new UndoChangeTextProperty(texts, Real(1, 12), kind));
        else
            Push(new UndoChangeTextProperty(texts, qint32(Int(0, 3)), kind));
        return true;
    }
    bool TextString()
    {
        TextShape* t = Pick(Texts());
        if (!t)
            return false;
        // The bound of Int below has to match the number of strings. The last one is a pattern in
        // the style of the serial number text.
        static const char* const strings[] = {"A", "xy", "Hi", "'N'dd"};
        Push(new UndoChangeTextString(t, QString::fromLatin1(strings[Int(0, 3)])));
        return true;
    }
    bool TextBend()
    {
        TextShape* t = Pick(Texts());
        if (!t)
            return false;
        Push(new UndoChangeTextBend(t, Coin(), Point2(Real(5, 30), Real(-10, 10))));
        return true;
    }
    bool EditText()
    {
        TextShape* t = Pick(Texts());
        if (!t)
            return false;
        // A local copy is changed while the text in the document stays untouched until the step
        // runs. Copying first means that only string, height and boldness are altered here. The
        // copy ends with this method, so the step cannot refer to it later.
        TextShape edited;
        edited.CopyFrom(*t);
        edited.SetText(t->Str + "e");
        edited.H = Real(2, 9);
        edited.Bold = !t->Bold;
        Push(new UndoEditTextShape(t, edited));
        return true;
    }
    bool ApplyPath()
    {
        QList<TextShape*> free;
        for (TextShape* t : Texts())
            if (!t->TestFlag(Shape::UsesLink))
                free.append(t);
        TextShape* t = Pick(free);
        PathShape* p = Pick(FreePaths());
        if (!t || !p)
            return false;
        Push(new UndoApplyPathToText(t, p));
        return true;
    }
    bool RemoveBackup()
    {
        QList<TextShape*> withBackup;
        for (TextShape* t : Texts())
            if (t->HasBackupPath)
                withBackup.append(t);
        TextShape* t = Pick(withBackup);
        if (!t)
            return false;
        Push(new UndoRemoveBackupPath(t));
        return true;
    }
    bool Bake()
    {
        // The picks are not filtered for variable content, so a bake may include shapes that have
        // nothing to bake. It counts as an edit all the same.
        Push(new UndoBakeVariableText(Some(doc.project->CollectAllShapes(false), 4)));
        return true;
    }

    // --- values ---
    bool ShapeProperty()
    {
        Shape* s = Pick(doc.project->CollectAllShapes(true));
        if (!s)
            return false;
        UndoPropertyValue value;
        const bool order = Coin();
        // kind has to go with the property pushed below: 1 with the cut order, 2 with the power
        // scale. Both value members are filled whichever is chosen.
        value.kind = order ? 1 : 2;
        value.intValue = Int(0, 5);
        value.floatValue = Real(10, 100);
        Push(new UndoChangeShapeProperties(s, order ? Shape::PropCutOrder : Shape::PropPowerScale, value,
                                           Coin()));
        return true;
    }
    bool Locks()
    {
        Push(new UndoChangeShapeLocks(Some(doc.TopLevel(), 3), Coin()));
        return true;
    }
    bool BarCode()
    {
        BarCodeShape* c = Pick(All<BarCodeShape>(ShapeType_BarCode, false));
        if (!c)
            return false;
        BarCodeSymbolSettings settings;
        static const qint32 types[] = {58, 20, 71};
        settings.type = types[Int(0, 2)];
        settings.option1 = Int(-1, 4);
        settings.showText = Coin();
        settings.inputMode = Int(0, 1);
        Push(new UndoChangeBarCodeSettings(c, QByteArray::number(Int(0, 999)), Int(0, 3), Int(0, 5),
                                           settings));
        return true;
    }
    bool Sides()
    {
        PolygonShape* p = Pick(All<PolygonShape>(ShapeType_Polygon, false));
        if (!p)
            return false;
        Push(new UndoChangePolygonSides(p, Int(3, 12)));
        return true;
    }
    bool Radius()
    {
        RectShape* r = Pick(All<RectShape>(ShapeType_Rect, false));
        if (!r)
            return false;
        // Half of the draws give exactly zero, a value Real would hardly ever hit. The others run
        // from -2 to 3 and so include negative radii.
        Push(new UndoChangeRectCornerRadius(r, Coin() ? 0.0f : Real(-2, 3)));
        return true;
    }

    // --- images ---
    bool ApplyCrop()
    {
        BitmapShape* b = Pick(Bitmaps(false));
        PathShape* mask = Pick(FreePaths());
        if (!b || !mask)
            return false;
        Push(new UndoApplyCropToImage(b, mask));
        return true;
    }
    bool RemoveCrop()
    {
        BitmapShape* b = Pick(Bitmaps(true));
        if (!b)
            return false;
        Push(new UndoRemoveCropFromImage(b, b->Mask));
        return true;
    }
    bool Flatten()
    {
        QList<BitmapShape*> candidates;
        // A masked image whose mask does not pass the top-level test is left out.
        for (BitmapShape* b : Bitmaps(true))
            if (doc.project->IsLinkedAtTopLevel(b->Mask))
                candidates.append(b);
        BitmapShape* b = Pick(candidates);
        if (!b)
            return false;
        Push(new UndoFlattenImageCrop(b));
        return true;
    }
    bool Replace()
    {
        BitmapShape* b = Pick(All<BitmapShape>(ShapeType_Bitmap, false));
        if (!b)
            return false;
        const bool replacing = Coin();
        // The last flag can only be true together with replacing. The combinations are false/false
        // in half of the cases and true/false and true/true in a quarter each.
        Push(new UndoReplaceBitmap(b, GreyImage(Int(8, 40), Int(8, 40), quint8(Int(0, 255))), "r.png",
                                   "Image", replacing, replacing && Coin()));
        return true;
    }

    // A new edit method is only used once it has a row here, and kEditCount follows the table by
    // itself. Adding, removing or moving rows changes which edits a seed produces, so a known
    // failing seed may then take another course.
    static constexpr Entry kEdits[] = {
        {"edit verts", &RandomEditor::EditVerts},
        {"edit prims", &RandomEditor::EditPrims},
        {"delete vertex", &RandomEditor::DeleteVertex},
        {"delete prim", &RandomEditor::DeletePrim},
        {"split", &RandomEditor::Split},
        {"add point", &RandomEditor::AddPoint},
        {"break", &RandomEditor::Break},
        {"close path", &RandomEditor::Close},
        {"reverse", &RandomEditor::Reverse},
        {"fillet", &RandomEditor::Fillet},
        {"remove fillet", &RandomEditor::RemoveFillet},
        {"fillet copy", &RandomEditor::FilletByCopy},
        {"line commit", &RandomEditor::LineCommit},
        {"convert", &RandomEditor::Convert},
        {"create", &RandomEditor::Create},
        {"select", &RandomEditor::Select},
        {"close shapes", &RandomEditor::CloseCommand},
        {"cut shapes", &RandomEditor::CutCommand},
        {"text property", &RandomEditor::TextProperty},
        {"text string", &RandomEditor::TextString},
        {"text bend", &RandomEditor::TextBend},
        {"edit text", &RandomEditor::EditText},
        {"apply path", &RandomEditor::ApplyPath},
        {"remove backup", &RandomEditor::RemoveBackup},
        {"bake", &RandomEditor::Bake},
        {"shape property", &RandomEditor::ShapeProperty},
        {"locks", &RandomEditor::Locks},
        {"bar code", &RandomEditor::BarCode},
        {"sides", &RandomEditor::Sides},
        {"radius", &RandomEditor::Radius},
        {"apply crop", &RandomEditor::ApplyCrop},
        {"remove crop", &RandomEditor::RemoveCrop},
        {"flatten", &RandomEditor::Flatten},
        {"replace image", &RandomEditor::Replace},
    };
    static constexpr qsizetype kEditCount = sizeof(kEdits) / sizeof(kEdits[0]);

    // Only a reference is held, so the fixture must outlive the editor.
    DocumentFixture& doc;
    QRandomGenerator rng;
};
} // namespace

// The first line where two snapshots differ, or an empty text.
QString FirstDifference(const QString& a, const QString& b)
{
    const QStringList x = a.split('\n');
    const QStringList y = b.split('\n');
    // Runs to the end of the longer text. value() gives an empty string past the end, so a surplus
    // line is reported against an empty one, while surplus empty lines count as equal. The line
    // number starts at zero.
    for (qsizetype i = 0; i < qMax(x.size(), y.size()); ++i)
    {
        const QString l = x.value(i);
        const QString r = y.value(i);
        if (l != r)
            return QStringLiteral("line %1:\n  %2\n  %3").arg(i).arg(l, r);
    }
    return QString();
}

class TestUndoRandomEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // InitLayerTables may return false as long as the tables are ready. This has to come
        // before the first GetCutSetting, both here and in BuildDocument.
        QVERIFY(InitLayerTables() || LayerTablesReady());
        GetCutSetting(FillLayer)->SubLayers().first().type = CutType_Fill;
        // Vertex edits of the same vertices merge: the clock stands still.
        UndoMoveShapes::SetClock([] { return 1000; });
    }
    // An empty function takes the fixed clock out again, since it is set on the class and not on
    // one document.
    void cleanupTestCase() { UndoMoveShapes::SetClock({}); }

    void undoneToTheStartRedoneToTheEnd_data();
    void undoneToTheStartRedoneToTheEnd();
};

// Qt Test calls this before the test of the same name and runs that test once per row. The row is
// named after its seed, so a single seed can be run by name.
void TestUndoRandomEdits::undoneToTheStartRedoneToTheEnd_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 10; ++seed)
        QTest::newRow(qPrintable(QString::number(seed))) << seed;
}

void TestUndoRandomEdits::undoneToTheStartRedoneToTheEnd()
{
    QFETCH(quint32, seed);
    DocumentFixture doc;
    BuildDocument(doc);
    // Taken after the document is built and before the first edit. Undoing everything leads back
    // here only if building the document leaves no steps on the stack.
    const QString original = DocumentSnapshot::Of(*doc.project, &doc.selection);

    RandomEditor editor(doc, seed);
    QStringList made;
    for (int i = 0; i < 200; ++i)
    {
        const QString edit = editor.EditOnce();
        QVERIFY2(!edit.isEmpty(), "no edit could be made");
        made.append(edit);
    }
    const QString edited = DocumentSnapshot::Of(*doc.project, &doc.selection);
    // Without a visible change, the comparisons below would pass without proving anything.
    QVERIFY(edited != original);

    // This reaches the original only if the stack still holds every step of the run, so a limit on
    // its length would have to leave room for 200 edits.
    while (doc.Stack()->CanUndo())
        doc.Stack()->Undo();
    const QString undone = FirstDifference(DocumentSnapshot::Of(*doc.project, &doc.selection), original);
    // On failure the message gives the first differing line and all edits in the order they were
    // made.
    QVERIFY2(undone.isEmpty(), qPrintable(undone + "\nafter " + made.join(", ")));

    // Nothing may be pushed between the undo loop and this one, because a new step would normally
    // discard those waiting to be redone.
    while (doc.Stack()->CanRedo())
        doc.Stack()->Redo();
    const QString redone = FirstDifference(DocumentSnapshot::Of(*doc.project, &doc.selection), edited);
    QVERIFY2(redone.isEmpty(), qPrintable(redone + "\nafter " + made.join(", ")));
}

// Supplies main and the application object. The include after it brings in the meta-object code,
// which is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestUndoRandomEdits)
#include "tst_undorandomedits.moc"
