/*
 * Turns a document into text that can be compared as one plain string. Of first numbers every
 * shape, children of groups included, then describes the shapes in the same order, and ends with
 * the links, the selection if one is given, and the layer use counts. The numbers kept in ids are
 * what Ref writes wherever one shape points at another. A field takes part in the comparison only
 * if Describe or Of writes it, so a new field has to be added there.
 */
#pragma once

// A text describing everything a saved document would hold, and the layer
// use counts and selection besides, for comparing a document with itself
// after edits are undone. Shapes that refer to each other (links, arrays,
// selection) are named by their place in a depth-first walk, so two
// documents compare equal when they hold equal shapes in the same places,
// whichever objects those are.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/StarShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QCryptographicHash>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>

class DocumentSnapshot
{
public:
    static QString Of(const Project& project, const SelectionHolder* selection)
    {
        DocumentSnapshot s;
        // A separate pass, because a shape may point at one later in the walk: if text #0 follows
        // a path at #5, Ref would call that path outside were the numbers given out while
        // describing.
        s.Number(project.shapes);
        for (Shape* shape : MinListRange<Shape>(project.shapes))
            s.Describe(shape, 0);

        QStringList links;
        for (auto it = project.linkTable.cbegin(); it != project.linkTable.cend(); ++it)
            links.append(s.Ref(it.key()) + ">" + s.Ref(it.value()));
        // Keeps the table's own iteration order out of the text. The sort compares strings, so #10
        // comes before #2, which is fine as long as both snapshots sort alike.
        std::sort(links.begin(), links.end());
        s.lines.append("links " + links.join(' '));

        // Null leaves the line out altogether, so two snapshots compare only if both were given a
        // selection or neither was. The holder's order is kept: the same shapes selected in
        // another order give a different text.
        if (selection)
        {
            QStringList selected;
            for (Shape* shape : selection->Shapes())
                selected.append(s.Ref(shape));
            s.lines.append("selection " + selected.join(' '));
        }
        QStringList counts;
        // The lists are fetched without regard to project, vector entries first and then image
        // entries. Each pair is the entry's own count and that of the layer it points to, so 3/0
        // can also mean that it points to none.
        for (CutSetting* layer : CopyCutSettingList(false) + CopyCutSettingList(true))
            counts.append(QString::number(layer->refCount) + "/" +
                          QString::number(layer->layer ? layer->layer->refCount : 0));
        s.lines.append("layer uses " + counts.join(' '));
        return s.lines.join('\n');
    }

private:
    // Nine significant digits tell any two different floats apart, so an undo that is off by the
    // last bit shows. For example, 0.1f is written as 0.100000001.
    static QString F(float v) { return QString::number(double(v), 'g', 9); }
    static QString B(bool v) { return v ? "1" : "0"; }

    static QString Xf(const XForm& x)
    {
        return QStringList{F(x.m11), F(x.m12), F(x.m21), F(x.m22), F(x.dx), F(x.dy)}.join(',');
    }
    static QString Points(const QList<Point2>& points)
    {
        QStringList out;
        for (const Point2& p : points)
            out.append(F(p.x) + "," + F(p.y));
        return out.join(' ');
    }
    static QString Lists(const VertList& verts, const PrimList& prims)
    {
        QStringList v;
        for (const PathVertex& x : verts.list)
            v.append(
                QStringList{F(x.x), F(x.y), F(x.outX), F(x.outY), F(x.inX), F(x.inY), B(x.smooth)}.join(','));
        QStringList p;
        // A primitive of type 1 from 0 to 3 is written as 1:0-3.
        for (const PathPrim& x : prims.list)
            p.append(QString("%1:%2-%3").arg(x.type).arg(x.start).arg(x.end));
        return "verts " + v.join(' ') + " prims " + p.join(' ');
    }
    // Names a layer by its place, v0 for the first vector entry and i0 for the first image entry,
    // so moving a layer within its list changes the text of the shapes on it. A layer in neither
    // list is private, and two such layers read alike.
    static QString LayerName(const CutSetting* layer)
    {
        if (!layer)
            return "none";
        const int vector = CopyCutSettingList(false).indexOf(const_cast<CutSetting*>(layer));
        if (vector >= 0)
            return "v" + QString::number(vector);
        const int image = CopyCutSettingList(true).indexOf(const_cast<CutSetting*>(layer));
        return image >= 0 ? "i" + QString::number(image) : "private";
    }
    static QString ImageDigest(const QImage* image)
    {
        if (!image)
            return "none";
        // The hash covers row bytes only, so size and resolution are written beside it: a 4x1 and
        // a 1x4 image with the same 32-bit pixels would hash alike.
        QCryptographicHash hash(QCryptographicHash::Md5);
        for (int y = 0; y < image->height(); ++y)
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(image->constScanLine(y)),
                                        image->bytesPerLine()));
        return QString("%1x%2@%3,%4:%5")
            .arg(image->width())
            .arg(image->height())
            .arg(image->dotsPerMeterX())
            .arg(image->dotsPerMeterY())
            .arg(QString::fromLatin1(hash.result().toHex()));
    }

    void Number(const MinList& list)
    {
        for (Shape* shape : MinListRange<Shape>(list))
        {
            // The size is read before the insert, so numbers start at 0 and a group comes ahead of
            // its children: a group of two followed by a rectangle gives #0, #1, #2 and #3.
            ids.insert(shape, qint32(ids.size()));
            // Describe goes into groups under the same test. The two must stay in step, or a
            // described shape would have no number.
            if (shape->GetType() == ShapeType_Group)
                Number(static_cast<GroupShape*>(shape)->children);
        }
    }
    // A shape outside the document is named as such: no link may lead there.
    QString Ref(const Shape* shape) const
    {
        if (!shape)
            return "-";
        // The pointer serves only as a key and the shape is not read, so even one that has been
        // deleted can be named here.
        return ids.contains(shape) ? "#" + QString::number(ids.value(shape)) : "outside";
    }

    void Describe(Shape* shape, int depth)
    {
        // Flag bits outside this mask are dropped, so a change in them does not make two snapshots
        // differ.
        const quint8 flagMask = Shape::Selected | Shape::Locked | Shape::UsesLink | Shape::UsedByLink |
                                Shape::TabsAFlag | Shape::TabsBFlag | Shape::TabModeB;
        // The indent is two spaces per level, so a shape that moves into or out of a group changes
        // its text even if its number stays the same.
        QStringList f{QString(depth * 2, ' ') + Ref(shape),
                      shape->GetTypeName(),
                      LayerName(shape->layer),
                      QString::number(shape->cutOrder),
                      F(shape->powerScale),
                      QString::number(shape->flags & flagMask),
                      B(shape->hiddenSource),
                      Xf(shape->transform),
                      "tabs " + Points(shape->tabsA) + " / " + Points(shape->tabsB),
                      "usedBy " + Ref(shape->usedBy),
                      "array " + Ref(shape->ownerArray)};
        switch (shape->GetType())
        {
        case ShapeType_Path:
        {
            auto* p = static_cast<PathShape*>(shape);
            f << Lists(p->verts, p->prims) << "start " + QString::number(p->startVertex)
              << QString::number(p->direction);
            break;
        }
        case ShapeType_Rect:
        {
            auto* r = static_cast<RectShape*>(shape);
            f << F(r->HalfWidth) << F(r->HalfHeight) << F(r->CornerRadius);
            break;
        }
        case ShapeType_Ellipse:
        {
            auto* e = static_cast<EllipseShape*>(shape);
            f << F(e->Rx) << F(e->Ry);
            break;
        }
        case ShapeType_Polygon:
        {
            auto* p = static_cast<PolygonShape*>(shape);
            f << F(p->Rx) << F(p->Ry) << QString::number(p->Sides) << F(p->CornerRadius);
            break;
        }
        case ShapeType_Star:
        {
            auto* s = static_cast<StarShape*>(shape);
            f << F(s->Rx) << F(s->Ry) << F(s->Ratio) << F(s->Bulge) << QString::number(s->Points);
            break;
        }
        case ShapeType_DualStar:
        {
            auto* s = static_cast<DualStarShape*>(shape);
            f << F(s->Rx) << F(s->Ry) << F(s->Ratio) << F(s->Ratio2) << F(s->Bulge)
              << QString::number(s->Points);
            break;
        }
        case ShapeType_Text:
        {
            auto* t = static_cast<TextShape*>(shape);
            // The quotes make an empty string or trailing spaces visible when two texts are
            // compared.
            f << "'" + t->Str + "'" << t->font.basename << QString::number(t->font.flags) << F(t->H)
              << F(t->LS) << F(t->LnS) << QString::number(t->Ah) << QString::number(t->Av)
              << QString::number(t->Eval)
              << B(t->Italic) + B(t->Bold) + B(t->Weld) + B(t->BendDistort) + B(t->RTL) + B(t->ForceCase) +
                     B(t->SqueezeText) + B(t->IgnoreEmptyVars)
              << F(t->MaxWidth)
              << "bend " + B(t->Bend)
              // The handle follows the layout while the bend is off.
              << (t->Bend ? F(t->BendPX) + "," + F(t->BendPY) : QString())
              << QString::number(t->VariableOffset) << "path " + Ref(t->pathShape)
              << "backup " + B(t->HasBackupPath) << t->backupFontName << QString::number(t->backupFontFlags);
            // The lists follow only if a backup path exists. HasBackupPath is written on its own
            // above, so the flag and the path are compared separately.
            if (t->BackupPath)
                f << Lists(t->BackupPath->verts, t->BackupPath->prims);
            break;
        }
        case ShapeType_Bitmap:
        {
            auto* b = static_cast<BitmapShape*>(shape);
            // The pixels go in as a digest, so a changed source image shows even if the file name
            // and sizes stay the same.
            f << F(b->HalfWidth) << F(b->HalfHeight) << F(b->Width) << F(b->Height) << b->FileName
              << "mask " + Ref(b->Mask) << F(b->Contrast) << F(b->Brightness) << F(b->Gamma)
              << F(b->EnhanceAmount) << QString::number(b->EnhanceRadius)
              << QString::number(b->EnhanceDenoise) << ImageDigest(b->GetSourceImage());
            break;
        }
        case ShapeType_BarCode:
        {
            auto* c = static_cast<BarCodeShape*>(shape);
            f << QString::fromUtf8(c->Content) << QString::number(c->VariableTextEval)
              << QString::number(c->VariableOffset) << QString::number(c->BarCodeType)
              << QString::number(c->Option_1) << QString::number(c->Option_2) << QString::number(c->Option_3)
              << B(c->ShowText) + B(c->ProcessControlChars) << QString::number(c->InputMode)
              << F(c->halfWidth);
            break;
        }
        case ShapeType_VirtualArray:
        {
            // Sources keep the order GetSources gives, so reordering them counts as a change.
            QStringList sources;
            for (Shape* source : static_cast<ArrayShape*>(shape)->GetSources())
                sources.append(Ref(source));
            f << "sources " + sources.join(' ');
            break;
        }
        // Groups end up here, as does any type without a case, with the common fields alone. A new
        // shape type needs its own case before its fields are compared.
        default:
            break;
        }
        // Added before the children are described, so the entries follow the numbering.
        lines.append(f.join(" | "));
        if (shape->GetType() == ShapeType_Group)
            for (Shape* child : static_cast<GroupShape*>(shape)->Children())
                Describe(child, depth + 1);
    }

    // Keyed by address but filled afresh for each snapshot, so only a shape's place in the walk
    // reaches the text.
    QHash<const Shape*, qint32> ids;
    QStringList lines;
};
