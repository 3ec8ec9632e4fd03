#pragma once

// The kind-specific parts of "Shape" elements. The common part (type,
// layer, ids, transform, tabs) is written and read by ProjectFileIO::WriteShape
// and ProjectFileIO::ReadShape; they hand the rest to the record of the shape's kind.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <string>

class GroupShape;
class ModelShape;
class QFont;
class Project;
class QXmlStreamAttributes;
class QXmlStreamReader;
class QXmlStreamWriter;
class Shape;
struct XForm;

// Where one element is written: the document whose tables and pools number
// shapes and geometry, the form (0 kwrk, 1 kwrk2) and whether geometry may be
// shared by id.
struct ShapeWriteContext
{
    Project& doc;
    QXmlStreamWriter& xml;
    qint32 form;
    bool shareGeometry;
    // Written as the element's "XForm": the shape's transform, or where it
    // lies in the group it is written into when groups between were
    // dissolved.
    const XForm& placement;
    // Ids of the shared lists of the path being written, -1 for none.
    qint32 vertId = -1;
    qint32 primId = -1;
};

// One element being read. The kind records may keep what they learn from the
// attributes here until the element ends.
struct ShapeReadContext
{
    Project& doc;
    QXmlStreamReader& xml;
    qint32 form;
    GroupShape* parent;
    qint32 vertId = -1;
    qint32 primId = -1;
    // The path's lists already went through the document's pools.
    bool vertsPooled = false;
    bool primsPooled = false;
    // The vertices were taken from the list recorded under "VertID"; a
    // "VertList" of the element's own replaces them.
    bool vertsFromId = false;
    // The element holds more vertices than one path may have.
    bool tooManyVertices = false;
    // The element would make more than the read may (ProjectFileIO::MayMake).
    bool overBudget = false;
    // Set by a kind record: the shape is dropped after its element.
    bool drop = false;
};

// The attributes of one start tag whose names and values need no escaping
// (kind names and numbers), for the XML writer or straight into the bytes.
class TagAttributes
{
public:
    void Add(const char* name, QByteArrayView value);
    void Add(const char* name, qint64 value);
    // 6 significant digits.
    void AddFloat6(const char* name, float value);
    void WriteTo(QXmlStreamWriter& xml) const;
    // ` name="value"` each, as the XML writer writes them.
    void AppendTo(std::string& out) const;

private:
    struct Entry
    {
        const char* name;
        std::array<char, 32> value;
        int length;
    };
    std::array<Entry, 16> entries{};
    int count = 0;
};

// An element the writer writes into the bytes itself ends its lines as the
// XML writer does: a line break and four spaces for each open element.
void AppendLineStart(std::string& out, qint32 depth);

class ShapeRecordKind
{
public:
    virtual ~ShapeRecordKind() = default;

    virtual Shape* Create() const = 0;

    // False when the shape is not written at all (a group without children).
    virtual bool IsWritten(Shape& /*shape*/) const { return true; }
    // After the common attributes.
    virtual void WriteAttributes(ShapeWriteContext& /*ctx*/, Shape& /*shape*/) const {}
    // Embedded path children that come before "XForm".
    virtual void WriteLeadingChildren(ShapeWriteContext& /*ctx*/, Shape& /*shape*/) const {}
    // Geometry or children, after "XForm" and "Tabs".
    virtual void WriteContent(ShapeWriteContext& /*ctx*/, Shape& /*shape*/) const {}

    virtual void ReadAttributes(ShapeReadContext& /*ctx*/, Shape& /*shape*/,
                                const QXmlStreamAttributes& /*attrs*/) const
    {
    }
    // The reader stands on a child element the form accepts; true when the
    // record read it up to its end element, false to have it skipped.
    virtual bool ReadChild(ShapeReadContext& /*ctx*/, Shape& /*shape*/, QStringView /*name*/) const
    {
        return false;
    }
    // After the last child; false drops the shape.
    virtual bool Finish(ShapeReadContext& /*ctx*/, Shape& /*shape*/) const { return true; }

    // Writing an element straight into the bytes (ProjectFileIO::WriteShape does
    // where the device allows): true when this kind can for this element;
    // then AppendAttributes and AppendContent stand in for WriteAttributes,
    // WriteLeadingChildren and WriteContent. Content lines open at `depth`.
    virtual bool WritesDirectly(const ShapeWriteContext& /*ctx*/, Shape& /*shape*/) const { return false; }
    virtual void AppendAttributes(ShapeWriteContext& /*ctx*/, Shape& /*shape*/, TagAttributes& /*attrs*/) const {}
    virtual void AppendContent(ShapeWriteContext& /*ctx*/, Shape& /*shape*/, std::string& /*out*/,
                               qint32 /*depth*/) const
    {
    }
};

// The record of a shape kind, or null for a kind whose record this version
// does not hold: its elements are read as a load warning and skipped, and
// its shapes are written with the common part only.
const ShapeRecordKind* ShapeRecordFor(qint32 type);

// The kind a "Type" text names (empty: group; "QrCode": bar code), or -1.
qint32 ShapeTypeFromName(QStringView name);

// The records of the kinds defined in their own files.
const ShapeRecordKind& PathRecord();
const ShapeRecordKind& GroupRecord();
const ShapeRecordKind& ArrayRecord();
const ShapeRecordKind& TextRecord();
const ShapeRecordKind& BarCodeRecord();
const ShapeRecordKind& BitmapRecord();
const ShapeRecordKind& ModelRecord();

// A text's "BackupPath" child, read into the document's reading state;
// skipped for any other kind.
void ReadBackupPath(Project& doc, QXmlStreamReader& xml, Shape* shape);
// The mesh texts of a model, appended to its lists.
void ReadModelVertices(QXmlStreamReader& xml, ModelShape* model);
void ReadModelFaces(QXmlStreamReader& xml, ModelShape* model);

// The ten-value "Font" text of a system font: family, point size, pixel
// size, style hint, weight (0..99, bold 75), style, underline, strike-out,
// fixed pitch, 0.
QString FontDescription(const QFont& font);

// Shapes visited by the writer of the current save; a save-progress display
// installs a hook that is told the count before each shape written.
qint32& SaveProgressCounter();
void SetSaveProgressHook(void (*hook)(qint32 count));
