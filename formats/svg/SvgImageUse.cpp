#include "formats/svg/SVGTranslator.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/NumberText.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/svg/SvgDocument.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <cmath>
#include <vector>

namespace
{
// The document's link table is the window thread's.
bool OnWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Every shape of a tree, depth first, groups before their children.
template <typename F> void ForEachShape(Shape* root, F&& visit)
{
    std::vector<Shape*> stack{root};
    while (!stack.empty())
    {
        Shape* s = stack.back();
        stack.pop_back();
        visit(s);
        if (s->GetType() == ShapeType_Group)
        {
            const GroupShape* g = static_cast<GroupShape*>(s);
            std::vector<Shape*> children;
            for (Shape* child : g->Children())
                children.push_back(child);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
    }
}

// The inverse of a transform the registered shape was built under; false
// when it cannot be undone.
bool InverseOf(const XForm& xf, XForm& inverse)
{
    const float det = xf.m11 * xf.m22 - xf.m21 * xf.m12;
    if (!(std::fabs(det) > 1e-12f) || !std::isfinite(det))
        return false;
    inverse = xf.Inverted();
    return true;
}
// A copy that holds a text on a path, placed: its transforms go down to its
// shapes, so that the guide lies where the copy puts it as the text layout
// walks it (through the guide's own transform) and the text, untransformed,
// takes the copy's scale in its height.
void SettleLinkedCopy(Shape* copy)
{
    std::vector<std::pair<Shape*, XForm>> stack{{copy, XForm::Identity}};
    while (!stack.empty())
    {
        const auto [s, outer] = stack.back();
        stack.pop_back();
        const XForm world = s->transform * outer;
        if (s->GetType() == ShapeType_Group)
        {
            for (Shape* child : static_cast<GroupShape*>(s)->Children())
                stack.push_back({child, world});
            s->SetTransform(XForm::Identity);
        }
        else if (s->GetType() == ShapeType_Text && s->TestFlag(Shape::UsesLink))
        {
            auto* text = static_cast<TextShape*>(s);
            text->H *= std::sqrt(std::fabs(world.m11 * world.m22 - world.m12 * world.m21));
            text->SetTransform(XForm::Identity);
            text->InvalidateContent();
        }
        else
        {
            s->SetTransform(world);
        }
    }
}
} // namespace

void SVGTranslator::ReadImage(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                              const QColor& colour)
{
    if (StyleOf(element).hidden)
        return;
    QString ref = element->Attr(u"href");
    if (ref.isEmpty())
        ref = element->Attr(u"xlink:href");
    // Only embedded data: files named by the drawing are never opened.
    if (!ref.startsWith(QLatin1String("data:")))
        return;
    const qsizetype comma = ref.indexOf(u',');
    if (comma < 0 || !QStringView(ref).left(comma).contains(QLatin1String(";base64")))
        return;
    // Characters outside the base64 alphabet (the comma too) are skipped.
    const QByteArray bytes = QByteArray::fromBase64(QStringView(ref).mid(comma).toLatin1());
    if (bytes.isEmpty() || !TakeShapes(1))
        return;
    auto* bitmap = new BitmapShape;
    // Decoding stays under the image reader's allocation limit; data that
    // does not decode gives nothing.
    if (!bitmap->LoadFromData(bytes, true))
    {
        delete bitmap;
        return;
    }
    PlaceImage(element, parentXf, parent, colour, bitmap);
}

void SVGTranslator::PlaceImage(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                               const QColor& colour, BitmapShape* bitmap)
{
    const XForm own = ParseTransform(element->Attr(u"transform"));
    const float x = NumberText::QtFloat(element->Attr(u"x"));
    const float y = NumberText::QtFloat(element->Attr(u"y"));
    float width = 0.0f, height = 0.0f, v = 0.0f;
    qint32 unit = Unit_None;
    if (ParseLength(element->Attr(u"width"), v, unit))
        width = TextLengthToUnits(v, unit);
    if (ParseLength(element->Attr(u"height"), v, unit))
        height = TextLengthToUnits(v, unit);

    // The natural size follows the image's resolution (a missing one counts
    // as 2834 dots per metre).
    const float naturalWidth = 2.0f * bitmap->HalfWidth;
    const float naturalHeight = 2.0f * bitmap->HalfHeight;
    const float sx = naturalWidth > 0.0f ? width / naturalWidth : 0.0f;
    const float sy = naturalHeight > 0.0f ? -height / naturalHeight : 0.0f;

    const AppPrefs* prefs = GetAppPrefs();
    XForm a;
    if (prefs && prefs->DeviceMirrorX)
        a.m11 = -1.0f;
    if (prefs && prefs->DeviceMirrorY)
        a.m22 = -1.0f;
    AddShapeColor(colour, bitmap);
    a.dx = bitmap->HalfWidth;
    a.dy = -bitmap->HalfHeight;
    a.Scale(sx, sy);
    a.dx += std::isfinite(x) ? x : 0.0f;
    a.dy += std::isfinite(y) ? y : 0.0f;
    bitmap->SetTransform(a * own * parentXf);
    bitmap->InvalidateGeometry();

    // An image read for a use gets no mask of its own (the copies are placed
    // by the use, and the read one is not kept), as in defs.
    const QString clip = element->Attr(u"clip-path");
    if (parent && referenceReads == 0 && clip.startsWith(QLatin1String("url(#")))
    {
        const QString id = clip.mid(5, clip.size() - 6);
        const auto found = definitions.constFind(id);
        XForm undo;
        if (found != definitions.constEnd() && found->shape && InverseOf(found->transform, undo))
        {
            SvgReference& ref = definitions[id];
            CountTree(ref);
            // A mask is a copy like a use's: it counts against their bound.
            if (TakeCopies(ref.shapeCount, masksRefused))
            {
                Shape* mask = ref.shape->Clone();
                ForEachShape(mask,
                             [](Shape* s)
                             {
                                 s->colorGroup = 0;
                                 if (s->GetType() != ShapeType_Group)
                                     s->layer =
                                         LayerTablesReady() ? GetCutSetting(LayerColorCount, false) : nullptr;
                             });
                // The clip outline lies in the image's user space.
                mask->SetTransform(mask->transform * undo * own * parentXf);
                parent->AddChild(mask, false);
                parent->InvalidateOwnGeometry();
                LinkPartners(bitmap, mask);
                mask->InvalidateGeometry();
                bitmap->RebuildPreviews();
            }
        }
    }

    if (parent)
        parent->AddChild(bitmap, false);
    else
        RegisterDefinition(element, bitmap, XForm::Identity);
}

void SVGTranslator::CountTree(SvgReference& ref) const
{
    if (ref.shapeCount >= 0)
        return;
    qint64 count = 0;
    qint32 deepest = 0;
    std::vector<std::pair<Shape*, qint32>> stack{{ref.shape, 0}};
    while (!stack.empty())
    {
        const auto [s, level] = stack.back();
        stack.pop_back();
        ++count;
        deepest = std::max(deepest, level);
        if (PartnerUsedBy(s))
            ref.links = true;
        if (s->GetType() == ShapeType_Group)
        {
            for (Shape* child : static_cast<GroupShape*>(s)->Children())
                stack.push_back({child, level + 1});
        }
    }
    ref.shapeCount = count;
    ref.depth = deepest;
}

void SVGTranslator::FileCopy(const Shape* registered, Shape* copy, const QColor& colour)
{
    std::vector<std::pair<const Shape*, Shape*>> stack{{registered, copy}};
    while (!stack.empty())
    {
        const auto [source, target] = stack.back();
        stack.pop_back();
        const qint32 group = source->GetType() == ShapeType_Group ? -1 : colorGroups.GroupOf(source);
        // A text's guide and an image's mask are drawn nowhere: no colour.
        const bool drawn = !source->TestFlag(Shape::UsedByLink);
        if (drawn && group >= 0)
        {
            const ColorGroup& g = colorGroups.groups.at(group);
            AddShapeColor(QColor(g.red, g.green, g.blue), target);
        }
        else if (drawn)
        {
            AddShapeColor(colour, target);
        }
        if (source->GetType() == ShapeType_Group && target->GetType() == ShapeType_Group)
        {
            const GroupShape* from = static_cast<const GroupShape*>(source);
            const GroupShape* to = static_cast<const GroupShape*>(target);
            Shape* t = to->FirstChild();
            for (Shape* s = from->FirstChild(); s && t;
                 s = static_cast<Shape*>(s->next), t = static_cast<Shape*>(t->next))
                stack.push_back({s, t});
        }
    }
}

void SVGTranslator::ReadUse(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                            const QColor& colour)
{
    float width = 0.0f, height = 0.0f, v = 0.0f;
    qint32 widthUnit = Unit_None, heightUnit = Unit_None, unit = Unit_None;
    const bool widthGiven = ParseLength(element->Attr(u"width").trimmed(), width, widthUnit);
    const bool heightGiven = ParseLength(element->Attr(u"height").trimmed(), height, heightUnit);
    // The offset is a translation in the element's own user space.
    Point2 offset(0.0f, 0.0f);
    if (ParseLength(element->Attr(u"x").trimmed(), v, unit))
        offset.x = TextLengthToUnits(v, unit);
    if (ParseLength(element->Attr(u"y").trimmed(), v, unit))
        offset.y = TextLengthToUnits(v, unit);
    const XForm w = ElementTransform(element, parentXf);

    // Either spelling of the reference; href wins, as for images.
    QString reference = element->Attr(u"href");
    if (reference.isEmpty())
        reference = element->Attr(u"xlink:href");
    if (reference.isEmpty())
        return;
    // Only references into this file: other files are never opened.
    const QString id = reference.startsWith(u'#') ? reference.mid(1) : QString();
    const SvgNode* target = id.isEmpty() || !document ? nullptr : document->FindId(id);
    if (!target)
    {
        ++unplacedUses;
        return;
    }
    if (openElements.contains(target))
    {
        ++unplacedUses; // it would hold a copy of itself
        return;
    }
    auto found = definitions.find(id);
    if (found == definitions.end() || !found->shape)
    {
        // Not read yet, after the use or out of the walk's reach, or read
        // in the drawing where only groups are filed.
        if (ReadReferenced(id) != Reach::Read)
        {
            ++unplacedUses;
            return;
        }
        found = definitions.find(id);
        if (found == definitions.end() || !found->shape)
            return; // the element draws nothing
    }
    SvgReference& ref = *found;
    XForm undo;
    if (!InverseOf(ref.transform, undo))
        return;

    // Width and height size only a viewport (a symbol or an svg): its view
    // box is fitted to them; anything else keeps its own size.
    XForm place = XForm::FromTranslation(offset) * w;
    if (ref.viewport)
    {
        XForm unplace;
        if (!InverseOf(ref.viewportXf, unplace))
            return;
        float vw = widthGiven ? UserLength(width, widthUnit, viewportWidth) : -1.0f;
        float vh = heightGiven ? UserLength(height, heightUnit, viewportHeight) : -1.0f;
        if ((widthGiven && !(vw > 0.0f)) || (heightGiven && !(vh > 0.0f)))
            return; // an empty viewport shows nothing
        XForm fit = ref.viewportXf;
        if (ref.symbol)
        {
            // A symbol's viewport is the use's box, 100 % of the current
            // viewport when not given.
            if (!widthGiven)
                vw = viewportWidth;
            if (!heightGiven)
                vh = viewportHeight;
            fit = ref.hasViewBox ? ViewBoxTransform(ref.viewBox, ref.aspect, 0.0f, 0.0f, vw, vh)
                                 : XForm::Identity;
        }
        else if ((widthGiven || heightGiven) && ref.hasViewBox)
        {
            // A nested svg keeps the size it has where none is given.
            fit = ViewBoxTransform(ref.viewBox, ref.aspect, ref.ownX, ref.ownY,
                                   widthGiven ? vw : ref.ownWidth, heightGiven ? vh : ref.ownHeight);
        }
        place = unplace * fit * place;
        if (!std::isfinite(place.m11) || !std::isfinite(place.m12) || !std::isfinite(place.m21) ||
            !std::isfinite(place.m22) || !std::isfinite(place.dx) || !std::isfinite(place.dy))
            return; // a view box too small for its viewport
    }

    CountTree(ref);
    if (depth + ref.depth >= MaxDepth)
    {
        if (!depthNoted && DebugLogEnabled)
            qDebug("SVG import: elements nested more than %d levels deep were skipped", MaxDepth);
        depthNoted = true;
        ++nestingRefused;
        return;
    }
    if (!TakeCopies(ref.shapeCount, usesRefused))
        return;

    Shape* copy = ref.shape->Clone();
    if (ref.links)
        RelinkCopy(ref.shape, copy);
    QColor c = colour;
    if (ref.hasColor)
        c = ref.color;

    // Back into the registered element's user space first, then placed by
    // this element.
    copy->SetTransform(copy->transform * undo * place);
    if (ref.links)
        SettleLinkedCopy(copy);

    if (copy->GetType() == ShapeType_Bitmap)
    {
        // The copy keeps the image's own box (a use's width and height size
        // only viewports), placed like any copy.
        AddShapeColor(c, copy);
        copy->InvalidateGeometry();
        if (parent)
        {
            // Only the parent's own bounds go stale: invalidating all it
            // holds at each copy made many copies side by side quadratic.
            parent->AddChild(copy, false);
            parent->InvalidateOwnGeometry();
        }
        else
        {
            RegisterDefinition(element, copy, XForm::Identity);
        }
        return;
    }
    bool none = false;
    ResolvePaint(element, c, none);
    if (clipBuilding == 0)
    {
        // Nothing shows when the use hides its copy or gives it no paint it
        // could show (a copy without colours of its own inherits the use's).
        const ComputedStyle style = StyleOf(element);
        const bool shows =
            !style.hidden && ((!style.fillNone && style.fillOpacity > 0.0f) ||
                              (!style.strokeNone && style.strokeOpacity > 0.0f && !style.strokeWidthZero));
        if (style.hidden || (!shows && !ref.hasColor))
        {
            delete copy;
            return;
        }
        FileCopy(ref.shape, copy, c);
    }
    if (parent)
    {
        parent->AddChild(copy, false);
        parent->InvalidateOwnGeometry();
    }
    else
    {
        RegisterDefinition(element, copy, XForm::Identity);
    }
}

bool SVGTranslator::TakeCopies(qint64 count, qint64& refused)
{
    if (copyShapesMade + count > copyShapeLimit)
    {
        if (!copyLimitNoted && DebugLogEnabled)
            qDebug(
                "SVG import: uses would copy more than %lld shapes from a file of this size; the rest were "
                "skipped",
                static_cast<long long>(copyShapeLimit));
        copyLimitNoted = true;
        ++refused;
        return false;
    }
    if (!TakeShapes(count))
        return false;
    copyShapesMade += count;
    return true;
}

void SVGTranslator::LinkPartners(Shape* user, Shape* used)
{
    AttachUserToPartner(user, used);
    used->usedBy = user;
    used->SetFlag(Shape::UsedByLink);
    if (!OnWindowThread())
        workerLinks.append(std::make_pair(user, used));
    else if (Project* doc = GetCurrentProject())
        doc->AddShapeLink(user, used);
}

void SVGTranslator::RelinkCopy(const Shape* registered, Shape* copy)
{
    // The copies know nothing of their partners: each user takes the copy
    // of the shape its original uses.
    QHash<const Shape*, Shape*> copyOf;
    std::vector<std::pair<const Shape*, Shape*>> users;
    std::vector<std::pair<const Shape*, Shape*>> stack{{registered, copy}};
    while (!stack.empty())
    {
        const auto [source, target] = stack.back();
        stack.pop_back();
        copyOf.insert(source, target);
        if (PartnerUsedBy(source))
            users.push_back({source, target});
        if (source->GetType() == ShapeType_Group && target->GetType() == ShapeType_Group)
        {
            Shape* t = static_cast<const GroupShape*>(target)->FirstChild();
            for (Shape* s = static_cast<const GroupShape*>(source)->FirstChild(); s && t;
                 s = static_cast<Shape*>(s->next), t = static_cast<Shape*>(t->next))
                stack.push_back({s, t});
        }
    }
    for (const auto& [source, target] : users)
    {
        if (Shape* used = copyOf.value(PartnerUsedBy(source)))
            LinkPartners(target, used);
    }
}

SVGTranslator::Reach SVGTranslator::ReadReferenced(const QString& id)
{
    const SvgNode* node = document ? document->FindId(id) : nullptr;
    if (!node || !node->isElement)
        return Reach::Missing;
    if (openElements.contains(node))
        return Reach::Cycle;
    // Each element once: one that gave nothing gives nothing again.
    if (referencesRead.contains(node))
        return Reach::Read;
    referencesRead.insert(node);
    if (!EnterNesting())
        return Reach::Read;
    // Read as a definition in its own user space (its own transform only);
    // its shapes are the use's to place and colour.
    const bool wasDefinitions = inDefinitions;
    const qint32 wasClipBuilding = clipBuilding;
    inDefinitions = true;
    clipBuilding = 0;
    ++referenceReads;
    GroupShape holder;
    ReadElement(node, XForm::Identity, &holder, QColor());
    --referenceReads;
    inDefinitions = wasDefinitions;
    clipBuilding = wasClipBuilding;
    --depth;

    if (holder.ChildCount() == 0)
        return Reach::Read; // nothing, or a symbol that filed itself
    Shape* result = holder.FirstChild();
    if (holder.ChildCount() == 1)
    {
        holder.RemoveChild(result, false);
    }
    else
    {
        // A path of several subpaths, or a shape and its clip pieces.
        auto* group = new GroupShape;
        while (Shape* child = holder.FirstChild())
        {
            holder.RemoveChild(child, false);
            group->AddChild(child, false);
        }
        result = group;
    }
    auto filed = definitions.find(id);
    if (filed != definitions.end() && filed->shape == result)
        filed->owned = true; // a group or an svg filed by its reader
    else
        RegisterDefinition(node, result, XForm::Identity);
    return Reach::Read;
}
