// Records of the kinds that hold other shapes: groups with their children,
// virtual arrays with their layout (the sources carry the array's id).

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace
{
// Keeps a group's children nested inside one "Children" element. Nested groups come back through
// this class for each level, so the depth count lives in the file state shared by the whole write.
class GroupRecordKind : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new GroupShape; }
    // A group without children is left out, so reading the file back does not bring it back.
    bool IsWritten(Shape& shape) const override { return static_cast<GroupShape&>(shape).ChildCount() > 0; }
    void WriteContent(ShapeWriteContext& ctx, Shape& shape) const override
    {
        Project& doc = ctx.doc;
        ProjectFileState& state = FileState(doc);
        const auto& group = static_cast<GroupShape&>(shape);
        ctx.xml.writeStartElement(QStringLiteral("Children"));
        // Counted before the test, so this group is included. Starting from 0 with a limit of 3,
        // the first two levels nest and the third takes the flattening branch.
        ++state.writeGroupDepth;
        if (state.writeGroupDepth < Project::MaxWrittenGroupDepth)
        {
            ProjectFileIO(doc).WriteShapeList(group.children, ctx.form, ctx.xml);
        }
        else
        {
            // Deeper groups would make the file unreadable for other XML
            // tools: their shapes go into this group, each where it lies.
            for (Shape* child : group.Children())
                if (child->GetType() == ShapeType_Group && static_cast<GroupShape*>(child)->ChildCount() > 0)
                    state.writeFlattened = true;
            // writeFlattened is raised above only when a direct child is a group with children,
            // since otherwise no nesting is lost here.
            ProjectFileIO(doc).WriteShapesFlattened(group, ctx.form, ctx.xml);
        }
        // Must balance the increment in both branches, or later sibling groups would be counted
        // too deep.
        --state.writeGroupDepth;
        ctx.xml.writeEndElement();
    }
    bool ReadChild(ShapeReadContext& ctx, Shape& shape, QStringView name) const override
    {
        // False leaves the reader on the element, untouched.
        if (name != u"Children")
            return false;
        ProjectFileIO(ctx.doc).ReadShapeChildren(ctx.xml, static_cast<GroupShape*>(&shape));
        return true;
    }
};

class ArrayRecordKind : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new ArrayShape; }
    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        static_cast<ArrayShape&>(shape).grid.WriteXmlAttributes(ctx.xml);
    }
    void ReadAttributes(ShapeReadContext& ctx, Shape& shape, const QXmlStreamAttributes& attrs) const override
    {
        auto& array = static_cast<ArrayShape&>(shape);
        // Without its id an array gets no sources, so its layout means nothing.
        if (attrs.hasAttribute(QStringLiteral("VArrayID")))
            array.grid.ReadAttributes(attrs);
        // A mirror state held by the project wins over the preferences; with neither, both flags
        // become false.
        const Project& doc = ctx.doc;
        if (doc.hasMirrorState)
        {
            array.layoutMirrorX = doc.mirrorX;
            array.layoutMirrorY = doc.mirrorY;
        }
        else
        {
            const AppPrefs* prefs = GetAppPrefs();
            array.layoutMirrorX = prefs && prefs->DeviceMirrorX;
            array.layoutMirrorY = prefs && prefs->DeviceMirrorY;
        }
    }
};
} // namespace

const ShapeRecordKind& GroupRecord()
{
    // Built on the first call and shared by all later ones.
    static const GroupRecordKind record;
    return record;
}

const ShapeRecordKind& ArrayRecord()
{
    static const ArrayRecordKind record;
    return record;
}
