// The common part of "Shape" elements, the records of the small geometric
// kinds, and the table that finds a kind's record.

#include "CoreGui/projectfile/ShapeRecords.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/StarShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/NumberText.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/ProjectXml.h"
#include "CoreGui/projectfile/VertexTextCuts.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/CutSettingFields.h"
#include "CoreGui/settings/LayerTables.h"

#include <QIODevice>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <utility>

using namespace ProjectXml;

namespace
{
thread_local qint32 g_saveProgress = 0;
void (*g_saveProgressHook)(qint32) = nullptr;

// Counts in files (sides, points) beyond what any outline needs: a damaged
// file must not make one shape allocate millions of corners.
constexpr qint32 MaxFileCount = 10000;

qint32 FileCount(const QXmlStreamAttributes& attrs)
{
    return std::clamp(IntAttr(attrs, "N"), 0, MaxFileCount);
}

QString LineText(const QXmlStreamReader& xml)
{
    return QString::number(xml.lineNumber());
}

class EllipseRecord : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new EllipseShape; }
    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        auto& e = static_cast<EllipseShape&>(shape);
        ctx.xml.writeAttribute(QStringLiteral("Rx"), Float8(e.Rx));
        ctx.xml.writeAttribute(QStringLiteral("Ry"), Float8(e.Ry));
    }
    void ReadAttributes(ShapeReadContext&, Shape& shape, const QXmlStreamAttributes& attrs) const override
    {
        auto& e = static_cast<EllipseShape&>(shape);
        e.Rx = FloatAttr(attrs, "Rx");
        e.Ry = FloatAttr(attrs, "Ry");
    }
};

class RectRecord : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new RectShape; }
    // The shape keeps half sizes, the file full ones.
    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        auto& r = static_cast<RectShape&>(shape);
        ctx.xml.writeAttribute(QStringLiteral("W"), Float8(r.HalfWidth * 2.0f));
        ctx.xml.writeAttribute(QStringLiteral("H"), Float8(r.HalfHeight * 2.0f));
        ctx.xml.writeAttribute(QStringLiteral("Cr"), Float8(r.CornerRadius));
    }
    void ReadAttributes(ShapeReadContext&, Shape& shape, const QXmlStreamAttributes& attrs) const override
    {
        auto& r = static_cast<RectShape&>(shape);
        r.HalfWidth = FloatAttr(attrs, "W") * 0.5f;
        r.HalfHeight = FloatAttr(attrs, "H") * 0.5f;
        r.CornerRadius = FloatAttr(attrs, "Cr");
    }
};

class PolygonRecord : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new PolygonShape; }
    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        auto& p = static_cast<PolygonShape&>(shape);
        ctx.xml.writeAttribute(QStringLiteral("Rx"), Float8(p.Rx));
        ctx.xml.writeAttribute(QStringLiteral("Ry"), Float8(p.Ry));
        ctx.xml.writeAttribute(QStringLiteral("N"), QString::number(p.Sides));
    }
    void ReadAttributes(ShapeReadContext&, Shape& shape, const QXmlStreamAttributes& attrs) const override
    {
        auto& p = static_cast<PolygonShape&>(shape);
        p.Rx = FloatAttr(attrs, "Rx");
        p.Ry = FloatAttr(attrs, "Ry");
        p.Sides = FileCount(attrs);
    }
};

// Star and dual star share their first five attributes.
template <class S> void WriteStarAttributes(ShapeWriteContext& ctx, const S& s)
{
    ctx.xml.writeAttribute(QStringLiteral("Rx"), Float8(s.Rx));
    ctx.xml.writeAttribute(QStringLiteral("Ry"), Float8(s.Ry));
    ctx.xml.writeAttribute(QStringLiteral("N"), QString::number(s.Points));
    ctx.xml.writeAttribute(QStringLiteral("Bu"), Float8(s.Bulge));
    ctx.xml.writeAttribute(QStringLiteral("Ra"), Float8(s.Ratio));
}

template <class S> void ReadStarAttributes(const QXmlStreamAttributes& attrs, S& s)
{
    s.Rx = FloatAttr(attrs, "Rx");
    s.Ry = FloatAttr(attrs, "Ry");
    s.Points = FileCount(attrs);
    s.Bulge = FloatAttr(attrs, "Bu");
    s.Ratio = FloatAttr(attrs, "Ra");
}

class StarRecord : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new StarShape; }
    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        WriteStarAttributes(ctx, static_cast<StarShape&>(shape));
    }
    void ReadAttributes(ShapeReadContext&, Shape& shape, const QXmlStreamAttributes& attrs) const override
    {
        ReadStarAttributes(attrs, static_cast<StarShape&>(shape));
    }
};

class DualStarRecord : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new DualStarShape; }
    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        auto& s = static_cast<DualStarShape&>(shape);
        WriteStarAttributes(ctx, s);
        ctx.xml.writeAttribute(QStringLiteral("Ra2"), Float8(s.Ratio2));
    }
    void ReadAttributes(ShapeReadContext&, Shape& shape, const QXmlStreamAttributes& attrs) const override
    {
        auto& s = static_cast<DualStarShape&>(shape);
        ReadStarAttributes(attrs, s);
        s.Ratio2 = FloatAttr(attrs, "Ra2");
    }
};

// Child elements each form reads; any other is skipped with its content.
bool FormAccepts(qint32 form, QStringView name)
{
    // Both forms carry logos and meshes: the kwrk writer writes them too.
    static const QStringView common[] = {u"CutIndex", u"LayerIndex", u"XForm",    u"Tabs",    u"Children",
                                         u"BackupPath", u"LogoPath", u"XForm3d", u"Vert3List", u"FaceList"};
    static const QStringView form0[] = {u"V", u"P"};
    static const QStringView form1[] = {u"VertList", u"PrimList"};
    for (QStringView n : common)
        if (name == n)
            return true;
    if (form == 0)
    {
        for (QStringView n : form0)
            if (name == n)
                return true;
        return false;
    }
    for (QStringView n : form1)
        if (name == n)
            return true;
    return false;
}

// Indices 0..29 are colour layers, 30 and 31 the tool layers.
CutSetting* FileLayer(qint32 index, bool forImage)
{
    return GetCutSetting(CutSettingFields::FoldLayerIndex(index), forImage);
}

QByteArray TabsText(const QList<Point2>& tabs)
{
    QByteArray text;
    char number[ProjectXml::Float8Capacity];
    for (const Point2& p : tabs)
    {
        text.append(number, ProjectXml::Float8Chars(p.x, number));
        text += ',';
        text.append(number, ProjectXml::Float8Chars(p.y, number));
        text += ' ';
    }
    return text;
}
} // namespace

qint32& SaveProgressCounter()
{
    return g_saveProgress;
}

void SetSaveProgressHook(void (*hook)(qint32))
{
    g_saveProgressHook = hook;
}

qint32 ShapeTypeFromName(QStringView name)
{
    if (name.isEmpty())
        return ShapeType_Group;
    if (name == u"QrCode")
        return ShapeType_BarCode;
    for (qint32 type = ShapeType_Path; type <= ShapeType_VirtualArray; ++type)
        if (name == Shape::TypeName(type))
            return type;
    return -1;
}

const ShapeRecordKind* ShapeRecordFor(qint32 type)
{
    static const EllipseRecord ellipse;
    static const RectRecord rect;
    static const PolygonRecord polygon;
    static const StarRecord star;
    static const DualStarRecord dualStar;
    switch (type)
    {
    case ShapeType_Path:
        return &PathRecord();
    case ShapeType_Ellipse:
        return &ellipse;
    case ShapeType_Rect:
        return &rect;
    case ShapeType_Polygon:
        return &polygon;
    case ShapeType_Star:
        return &star;
    case ShapeType_DualStar:
        return &dualStar;
    case ShapeType_Group:
        return &GroupRecord();
    case ShapeType_VirtualArray:
        return &ArrayRecord();
    case ShapeType_Text:
        return &TextRecord();
    case ShapeType_BarCode:
        return &BarCodeRecord();
    case ShapeType_Bitmap:
        return &BitmapRecord();
    case ShapeType_Model:
        return &ModelRecord();
    default:
        return nullptr;
    }
}

// --- writing ---

void TagAttributes::Add(const char* name, QByteArrayView value)
{
    Entry& e = entries[size_t(count++)];
    e.name = name;
    e.length = int(qMin<qsizetype>(value.size(), qsizetype(e.value.size())));
    std::copy_n(value.data(), e.length, e.value.data());
}

void TagAttributes::Add(const char* name, qint64 value)
{
    Entry& e = entries[size_t(count++)];
    e.name = name;
    e.length = NumberText::WriteInt(value, e.value.data());
}

void TagAttributes::AddFloat6(const char* name, float value)
{
    Entry& e = entries[size_t(count++)];
    e.name = name;
    e.length = NumberText::WriteRounded(double(value), 6, e.value.data());
}

void TagAttributes::WriteTo(QXmlStreamWriter& xml) const
{
    for (int i = 0; i < count; ++i)
        xml.writeAttribute(QLatin1String(entries[size_t(i)].name),
                           QString::fromLatin1(entries[size_t(i)].value.data(), entries[size_t(i)].length));
}

void TagAttributes::AppendTo(std::string& out) const
{
    for (int i = 0; i < count; ++i)
    {
        const Entry& e = entries[size_t(i)];
        out += ' ';
        out += e.name;
        out += "=\"";
        out.append(e.value.data(), size_t(e.length));
        out += '"';
    }
}

void AppendLineStart(std::string& out, qint32 depth)
{
    out += '\n';
    out.append(size_t(depth) * 4, ' ');
}

namespace
{
// The attributes every kind's element starts with.
void CommonAttributes(const Project& doc, Shape* shape, TagAttributes& attrs)
{
    const ShapeType type = shape->GetType();
    attrs.Add("Type", Shape::TypeNameText(type));
    if (shape->layer && type != ShapeType_VirtualArray)
    {
        const LayerRecord* record = shape->GetCutSettingRecord();
        attrs.Add("CutIndex", record ? record->index : 0);
    }
    if (shape->cutOrder != 0)
        attrs.Add("CutOrder", shape->cutOrder);
    if (shape->powerScale != 1.0f)
        attrs.AddFloat6("PowerScale", shape->powerScale * 100.0f);
    if (shape->IsLocked() && !shape->parent)
        attrs.Add("Locked", "1");
    if (const qint32 id = doc.shapeIds.value(shape, -1); id >= 0)
        attrs.Add("ShapeID", id);
    if (shape->TestFlag(Shape::UsedByLink) && shape->usedBy)
        if (const qint32 id = doc.shapeIds.value(shape->usedBy, -1); id >= 0)
            attrs.Add("UsedByID", id);
    qint32 arrayId = -1;
    if (type == ShapeType_VirtualArray)
        arrayId = doc.arrayIds.value(static_cast<ArrayShape*>(shape), -1);
    else if (shape->ownerArray)
        arrayId = doc.arrayIds.value(shape->ownerArray, -1);
    if (arrayId >= 0)
        attrs.Add("VArrayID", arrayId);
    if (IsOutlineShapeType(type))
    {
        if (const PathShape* outline = shape->GetPath())
        {
            if (outline->startVertex != -1)
                attrs.Add("StartV", outline->startVertex);
            if (outline->direction != 0)
                attrs.Add("Direction", outline->direction);
        }
    }
}

QByteArray XFormText(const XForm& m)
{
    char text[6 * ProjectXml::Float8Capacity];
    int n = 0;
    for (const float value : {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy})
    {
        if (n > 0)
            text[n++] = ' ';
        n += ProjectXml::Float8Chars(value, text + n);
    }
    return QByteArray(text, n);
}

// A shape whose element a thread of the pool may write: one that reads
// only itself (and the document's own tables). Tabs placed from the layer,
// texts (laid out with fonts), pictures, bar codes, models and arrays (whose
// sources another shape's end may change) go to the window's thread.
bool WrittenOffWindow(const ProjectFileState& state, const Shape& shape)
{
    // A list of tabs the layer keeps as the user placed them is written
    // after it is fitted to the outline; no tabs, or a layer whose tabs are
    // never written, write none.
    if (shape.TestFlag(Shape::TabsAFlag) && !shape.tabsA.isEmpty() &&
        !(shape.layer && state.layersWithoutTabText.contains(shape.layer)))
        return false;
    return shape.GetType() == ShapeType_Group || IsOutlineShapeType(shape.GetType());
}

// One member of a shape list, as the list writer takes it: paths without
// primitives and arrays without sources are passed over, and the progress
// shown counts every shape visited. True when an element was written.
bool WriteListMember(ProjectFileIO& io, ProjectFileState& state, Shape* shape, qint32 form, QXmlStreamWriter& xml,
                     const XForm* placement, bool afterSibling)
{
    if (state.writeOnWindow && !WrittenOffWindow(state, *shape))
    {
        // The window's thread writes it into the same writer, this thread
        // waiting; the count of shapes goes along. Inside, it writes what
        // the member holds itself.
        const std::function<void(const std::function<void()>&)> onWindow = std::exchange(state.writeOnWindow, {});
        qint32 count = g_saveProgress;
        bool wrote = false;
        onWindow(
            [&]
            {
                g_saveProgress = count;
                wrote = WriteListMember(io, state, shape, form, xml, placement, afterSibling);
                count = g_saveProgress;
            });
        g_saveProgress = count;
        state.writeOnWindow = onWindow;
        return wrote;
    }
    const qint32 count = g_saveProgress++;
    const ShapeType type = shape->GetType();
    if (type == ShapeType_Path && static_cast<PathShape*>(shape)->PrimCount() == 0)
        return false;
    if (type == ShapeType_VirtualArray && static_cast<ArrayShape*>(shape)->sources.isEmpty())
        return false;
    if (g_saveProgressHook)
        g_saveProgressHook(count);
    // Under the root every group level adds a "Shape" and a "Children".
    const ProjectFileIO::ListPlace place{1 + 2 * state.writeGroupDepth, afterSibling};
    return io.WriteShape(shape, form, xml, QStringLiteral("Shape"), true, placement, &place);
}
} // namespace

void ProjectFileIO::WriteShapeList(const MinList& list, qint32 form, QXmlStreamWriter& xml)
{
    bool afterSibling = false;
    for (Shape* shape : MinListRange<Shape>(list))
        afterSibling =
            WriteListMember(*this, state, shape, form, xml, nullptr, afterSibling) ||
            afterSibling;
}

void ProjectFileIO::WriteShapesFlattened(const GroupShape& group, qint32 form, QXmlStreamWriter& xml)
{
    // Each level below `group`: the sibling to go on with and the placement
    // of the group being walked within `group`.
    struct Level
    {
        MinNode* resume;
        XForm placement;
    };
    QList<Level> levels;
    XForm inGroup = XForm::Identity;
    MinNode* node = group.children.head;
    bool afterSibling = false;
    while (node)
    {
        auto* shape = static_cast<Shape*>(node);
        const XForm placement = shape->transform * inGroup;
        if (shape->GetType() == ShapeType_Group)
        {
            ++g_saveProgress;
            if (MinNode* first = static_cast<GroupShape*>(shape)->children.head)
            {
                levels.append({node->next, inGroup});
                inGroup = placement;
                node = first;
                continue;
            }
        }
        else
        {
            afterSibling =
                WriteListMember(*this, state, shape, form, xml, &placement, afterSibling) ||
                afterSibling;
        }
        node = node->next;
        while (!node && !levels.isEmpty())
        {
            node = levels.last().resume;
            inGroup = levels.last().placement;
            levels.removeLast();
        }
    }
}

void ProjectFileIO::WriteRaw(QIODevice* device, const char* bytes, qsizetype size)
{
    if (device->write(bytes, size) != size)
        state.rawWriteFailed = true;
}

bool ProjectFileIO::WriteShape(Shape* shape, qint32 form, QXmlStreamWriter& xml, const QString& elementName,
                               bool shareGeometry, const XForm* placement, const ListPlace* place)
{
    const ShapeRecordKind* kind = ShapeRecordFor(shape->GetType());
    if (state.writePause)
        state.writePause();
    if (kind && !kind->IsWritten(*shape))
        return false;
    ShapeWriteContext ctx{doc, xml, form, shareGeometry, placement ? *placement : shape->transform};
    const ShapeType type = shape->GetType();

    TagAttributes attrs;
    CommonAttributes(doc, shape, attrs);
    const QByteArray xform = XFormText(ctx.placement);
    // A group's refresh would refresh everything inside it, again at every
    // level; its own list is what is written, and an empty one stays empty.
    auto tabsText = [this, shape, type]
    {
        QByteArray text;
        // Written on a thread of the pool: a shape whose tabs it would write
        // went to the window's thread.
        if (state.writeOnWindow)
            return text;
        if (shape->TestFlag(Shape::TabsAFlag) && (type != ShapeType_Group || !shape->tabsA.isEmpty()))
        {
            const QList<Point2> tabs = shape->CollectTabs(true, true);
            if (shape->TestFlag(Shape::TabsAFlag) && !tabs.isEmpty())
                text = TabsText(tabs);
        }
        return text;
    };

    QIODevice* device = xml.device();
    if (place && kind && device && elementName == u"Shape" && ProjectXml::WritesDirectly(device) &&
        kind->WritesDirectly(ctx, *shape))
    {
        // The element goes into the bytes as the XML writer would write it.
        // After a sibling the writer stands where it will stand after this
        // element, so it need not take part; the first element of a list
        // lets the writer open and close it, which closes the parent's tag.
        const qint32 depth = place->depth;
        kind->AppendAttributes(ctx, *shape, attrs);
        std::string& out = state.writeScratch;
        out.clear();
        if (place->afterSibling)
        {
            AppendLineStart(out, depth);
            out += "<Shape";
        }
        else
            xml.writeStartElement(elementName);
        attrs.AppendTo(out);
        if (place->afterSibling)
            out += '>';
        else
        {
            WriteRaw(device, out.data(), qsizetype(out.size()));
            out.clear();
            xml.writeCharacters(QString()); // ends the start tag
        }
        AppendLineStart(out, depth + 1);
        out += "<XForm>";
        out.append(xform.constData(), size_t(xform.size()));
        out += "</XForm>";
        if (const QByteArray tabs = tabsText(); !tabs.isEmpty())
        {
            AppendLineStart(out, depth + 1);
            out += "<Tabs>";
            out.append(tabs.constData(), size_t(tabs.size()));
            out += "</Tabs>";
        }
        kind->AppendContent(ctx, *shape, out, depth + 1);
        AppendLineStart(out, depth);
        if (place->afterSibling)
        {
            out += "</Shape>";
            WriteRaw(device, out.data(), qsizetype(out.size()));
        }
        else
        {
            WriteRaw(device, out.data(), qsizetype(out.size()));
            xml.writeEndElement();
        }
        out.clear();
        return true;
    }

    xml.writeStartElement(elementName);
    attrs.WriteTo(xml);
    if (kind)
    {
        kind->WriteAttributes(ctx, *shape);
        kind->WriteLeadingChildren(ctx, *shape);
    }
    xml.writeTextElement(QStringLiteral("XForm"), QString::fromLatin1(xform));
    if (const QByteArray tabs = tabsText(); !tabs.isEmpty())
        xml.writeTextElement(QStringLiteral("Tabs"), QString::fromLatin1(tabs));
    if (kind)
        kind->WriteContent(ctx, *shape);
    xml.writeEndElement();
    return true;
}

// --- reading ---

bool ProjectFileIO::MayMake(qint64 count, const QXmlStreamReader& xml)
{
    const double input = double(std::max<qint64>(state.readInputBytes, xml.characterOffset()));
    if (double(state.readMade + count) <= doc.readMadePerByte * input)
    {
        state.readMade += count;
        return true;
    }
    if (!state.readMadeLimitNoted)
        doc.loadMessages.append(
            QStringLiteral("Paths that make more vertices and primitives than a file of this size "
                           "holds were skipped (line %1)")
                .arg(xml.lineNumber()));
    state.readMadeLimitNoted = true;
    return false;
}

void ProjectFileIO::NoteReaderError(const QXmlStreamReader& xml)
{
    if (!xml.hasError())
        return;
    // Every level of the read meets the same error; it is told once.
    const QString text = xml.errorString() + QStringLiteral(" (line ") + LineText(xml) + QStringLiteral("?)");
    if (doc.loadMessages.isEmpty() || doc.loadMessages.last() != text)
        doc.loadMessages.append(text);
}

namespace
{
// The values of the attributes every kind's element may carry, found in one
// pass over the element's attributes (the first of a name, as a look-up by
// name finds it); null for those it lacks.
struct CommonValues
{
    QStringView type, cutOrder, cutIndex, layerIndex, powerScale, locked, shapeId, usedByShape, usesShape,
        arrayId, startV, direction;

    explicit CommonValues(const QXmlStreamAttributes& attrs)
    {
        const std::pair<QLatin1StringView, QStringView CommonValues::*> names[] = {
            {QLatin1StringView("Type"), &CommonValues::type},
            {QLatin1StringView("CutOrder"), &CommonValues::cutOrder},
            {QLatin1StringView("CutIndex"), &CommonValues::cutIndex},
            {QLatin1StringView("LayerIndex"), &CommonValues::layerIndex},
            {QLatin1StringView("PowerScale"), &CommonValues::powerScale},
            {QLatin1StringView("Locked"), &CommonValues::locked},
            {QLatin1StringView("ShapeID"), &CommonValues::shapeId},
            {QLatin1StringView("UsedByShape"), &CommonValues::usedByShape},
            {QLatin1StringView("UsesShape"), &CommonValues::usesShape},
            {QLatin1StringView("VArrayID"), &CommonValues::arrayId},
            {QLatin1StringView("StartV"), &CommonValues::startV},
            {QLatin1StringView("Direction"), &CommonValues::direction},
        };
        for (const QXmlStreamAttribute& attribute : attrs)
        {
            const QStringView name = attribute.qualifiedName();
            for (const auto& [known, member] : names)
            {
                if (name.size() == known.size() && name == known)
                {
                    if ((this->*member).isNull())
                        this->*member = attribute.value();
                    break;
                }
            }
        }
    }
};

bool ReadInt(QStringView value, qint32& out)
{
    if (value.isNull())
        return false;
    out = ParseInt(value);
    return true;
}
} // namespace

Shape* ProjectFileIO::ReadShape(QXmlStreamReader& xml, GroupShape* parent)
{
    const QXmlStreamAttributes attrs = xml.attributes();
    const CommonValues common(attrs);
    const QStringView typeName = common.type;
    const qint32 type = ShapeTypeFromName(typeName);
    if (type < 0)
    {
        doc.loadMessages.append(QStringLiteral("bad shape type ") + typeName.toString() +
                                QStringLiteral(" in file at line ") + LineText(xml));
        xml.skipCurrentElement();
        return nullptr;
    }
    if (state.readDepth >= Project::MaxShapeDepth)
    {
        doc.loadMessages.append(
            QStringLiteral("Shapes nested more than %1 levels deep were skipped (line %2)")
                .arg(Project::MaxShapeDepth)
                .arg(xml.lineNumber()));
        xml.skipCurrentElement();
        return nullptr;
    }
    if (state.readShapeCount >= doc.maxReadShapes)
    {
        if (!state.readLimitNoted)
            doc.loadMessages.append(
                QStringLiteral("The file holds more than %1 shapes; the rest were skipped (line %2)")
                    .arg(doc.maxReadShapes)
                    .arg(xml.lineNumber()));
        state.readLimitNoted = true;
        xml.skipCurrentElement();
        return nullptr;
    }
    const ShapeRecordKind* kind = ShapeRecordFor(type);
    if (!kind)
    {
        doc.loadMessages.append(QStringLiteral("shape type ") + typeName.toString() +
                                QStringLiteral(" is not read by this version (line ") + LineText(xml) +
                                QStringLiteral(")"));
        xml.skipCurrentElement();
        return nullptr;
    }

    Shape* shape = kind->Create();
    ++state.readShapeCount;
    // Any format but 0 reads by the rules of the compact form.
    ShapeReadContext ctx{doc, xml, doc.formatVersion == 0 ? 0 : 1, parent};
    shape->loadIndex = state.loadCounter++;
    ReadInt(common.cutOrder, shape->cutOrder);

    qint32 layerIndex = 0;
    if (!ReadInt(common.cutIndex, layerIndex))
        ReadInt(common.layerIndex, layerIndex);
    layerIndex = CutSettingFields::FoldLayerIndex(layerIndex);
    // A group the program made has no layer and is written without one; it
    // reads back the same, so that saving it again writes the same bytes.
    const bool namesLayer = !common.cutIndex.isNull() || !common.layerIndex.isNull();
    if (type != ShapeType_VirtualArray && (type != ShapeType_Group || namesLayer))
        shape->layer = FileLayer(layerIndex, type == ShapeType_Bitmap);

    if (!common.powerScale.isNull())
        shape->powerScale = ParseFloat(common.powerScale) / 100.0f;
    if (!parent)
        if (qint32 locked = 0; ReadInt(common.locked, locked))
            shape->SetFlag(Shape::Locked, locked != 0);
    if (qint32 id = 0; ReadInt(common.shapeId, id))
    {
        doc.shapeIds.insert(shape, id);
        doc.shapesById.insert(id, shape);
    }

    // Older files pair shapes by a link number; the partner may come later.
    auto legacyLink = [this, shape](qint32 linkId)
    {
        if (LinkRecordTable::Record* record = LinkRecordTable::Find(linkId))
            doc.AddShapeLink(record->shape, shape);
        else
            LinkRecordTable::Add(shape, linkId);
    };
    if (qint32 linkId = 0; ReadInt(common.usedByShape, linkId))
        legacyLink(linkId);
    if (qint32 linkId = 0; ReadInt(common.usesShape, linkId))
    {
        shape->SetFlag(Shape::UsesLink);
        legacyLink(linkId);
    }
    qint32 arrayId = -1;
    const bool hasArrayId = ReadInt(common.arrayId, arrayId);

    kind->ReadAttributes(ctx, *shape, attrs);

    // Only an element that carries them builds the outline now: a text's
    // layout waits until the text is first drawn.
    const bool hasStart = !common.startV.isNull();
    const bool hasDirection = !common.direction.isNull();
    if ((IsOutlineShapeType(type) || type == ShapeType_Text) && (hasStart || hasDirection))
    {
        qint32 value = 0;
        if (PathShape* outline = shape->GetPath())
        {
            if (ReadInt(common.startV, value))
                outline->startVertex = value;
            if (ReadInt(common.direction, value))
                outline->direction = value;
        }
    }
    if (type == ShapeType_VirtualArray)
    {
        if (hasArrayId)
            doc.arrayIds.insert(static_cast<ArrayShape*>(shape), arrayId);
    }
    else if (arrayId >= 0)
    {
        doc.arraySources[arrayId].append(shape);
    }

    while (xml.readNextStartElement())
    {
        const QStringView name = xml.name();
        if (!FormAccepts(ctx.form, name))
        {
            xml.skipCurrentElement();
        }
        else if (name == u"CutIndex" || name == u"LayerIndex")
        {
            ReadValueAttribute(xml, layerIndex);
            layerIndex = CutSettingFields::FoldLayerIndex(layerIndex);
            shape->layer = FileLayer(layerIndex, false);
            xml.skipCurrentElement();
        }
        else if (name == u"XForm")
        {
            // A text cut out before the read (its element is empty now) was
            // parsed beforehand.
            float m[6];
            const qint64 line = xml.lineNumber();
            const QString text = ElementText(xml);
            if (!(state.vertexCuts && text.isEmpty() && state.vertexCuts->TakeTransform(line, m)))
                ParseXFormText(text, m);
            const XForm placement(m[0], m[1], m[2], m[3], m[4], m[5]);
            // A group's children are marked when the group is complete
            // (below); invalidating them here for every "XForm" would walk
            // the whole subtree at every level of a deep nesting.
            if (type == ShapeType_Group)
                shape->transform = placement;
            else
                shape->SetTransform(placement);
        }
        else if (name == u"Tabs")
        {
            QList<Point2> tabs;
            ParseTabList(ElementText(xml), tabs);
            shape->SetTabs(tabs, true);
        }
        else if (!kind->ReadChild(ctx, *shape, name))
        {
            xml.skipCurrentElement();
        }
        NoteReaderError(xml);
    }
    NoteReaderError(xml);

    // A leaf whose element the file broke off is incomplete: its outline may
    // miss pieces or its place. A group keeps the children read whole.
    const bool broken = xml.hasError() && type != ShapeType_Group;
    const bool keep = kind->Finish(ctx, *shape) && !broken;
    shape->SetDirty(Shape::ClosedStale | Shape::ClosedByPositionStale | Shape::OutlineStale |
                    Shape::BoundsStale | Shape::ControlBoundsStale | Shape::InverseStale);
    // Every child of a group was marked so when it was read, tabs included;
    // walking them again at every level would make loading deep nesting cost
    // the square of its depth.
    if (type == ShapeType_Group)
        shape->PropagateChange();
    else
        shape->InvalidateGeometry();
    if (!keep)
    {
        ForgetReadShape(shape);
        delete shape;
        return nullptr;
    }
    return shape;
}

void ProjectFileIO::ReadShapeChildren(QXmlStreamReader& xml, GroupShape* group)
{
    ++state.readDepth;
    while (xml.readNextStartElement())
    {
        if (xml.name() == u"Shape")
        {
            if (Shape* child = ReadShape(xml, group))
                group->AddChild(child, false);
        }
        else
        {
            xml.skipCurrentElement();
        }
        NoteReaderError(xml);
    }
    NoteReaderError(xml);
    --state.readDepth;
}

void ProjectFileIO::ForgetReadShape(Shape* shape)
{
    if (shape->GetType() == ShapeType_Group)
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            ForgetReadShape(child);

    doc.shapeIds.remove(shape);
    doc.shapeRefs.remove(shape);
    for (auto it = doc.shapesById.begin(); it != doc.shapesById.end();)
        it = it.value() == shape ? doc.shapesById.erase(it) : std::next(it);
    if (shape->GetType() == ShapeType_VirtualArray)
        doc.arrayIds.remove(static_cast<ArrayShape*>(shape));
    for (QList<Shape*>& sources : doc.arraySources)
        sources.removeAll(shape);
    doc.linkTable.remove(shape);
    for (auto it = doc.linkTable.begin(); it != doc.linkTable.end();)
        it = it.value() == shape ? doc.linkTable.erase(it) : std::next(it);
    LinkRecordTable::Forget(shape);
    const auto* text = dynamic_cast<const TextShape*>(shape);
    const PathShape* backup = text ? text->BackupPath.get() : nullptr;
    doc.mirrorFixPaths.removeIf(
        [shape, backup](const PathShape* path)
        { return static_cast<const Shape*>(path) == shape || (backup && path == backup); });
}
