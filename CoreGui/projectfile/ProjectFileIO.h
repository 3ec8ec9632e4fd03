#pragma once

#include "CoreGui/document/GeometryPool.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class CutSetting;
class GroupShape;
class MinList;
class Project;
class QIODevice;
class QXmlStreamAttributes;
class QXmlStreamReader;
class QXmlStreamWriter;
class Shape;
class VertexTextBatch;
class VertexTextCuts;
struct XForm;

// What the reader and writer of a document keep between their functions,
// for one read or write at a time; the document holds it (fileState).
struct ProjectFileState
{
    // --- the write in progress ---
    // Image hashes whose data the current save has written.
    QSet<QString> writtenImageHashes;
    // The vertex texts made for the write, and what runs before each shape
    // element (a write in slices lets events in there).
    VertexTextBatch* vertexTexts = nullptr;
    std::function<void()> writePause;
    // Runs once, after the file's head and before its shapes.
    std::function<void()> writeBeforeShapes;
    // Set while a thread of the pool writes the document: a list member
    // that reaches what only the window's thread may touch (a text's font,
    // a picture, an array's sources, a layer's tabs) is written inside a
    // call of this, which runs what it is given on the window's thread
    // while the writing thread waits.
    std::function<void(const std::function<void()>&)> writeOnWindow;
    // Of such a write: the layers whose shapes write no tabs whatever they
    // hold (layers that cut no lines and keep no tabs, layers that place
    // their tabs themselves), as they stood when the copy was taken.
    QSet<const CutSetting*> layersWithoutTabText;
    // A write past the XML writer fell short; the element being made.
    bool rawWriteFailed = false;
    std::string writeScratch;
    // Groups open around the shape being written; some were dissolved
    // (Project::MaxWrittenGroupDepth).
    qint32 writeGroupDepth = 0;
    bool writeFlattened = false;

    // --- the read in progress ---
    // The vertex texts cut out of a large file.
    VertexTextCuts* vertexCuts = nullptr;
    // Image data the reader could not decode, by "SourceHash"; one read.
    QHash<QString, QByteArray> undecodedImages;
    // The reader's lists by file id while geometry sharing is off.
    QMap<qint32, VertList> readerVertLists;
    QMap<qint32, PrimList> readerPrimLists;
    bool imageSharingWasOff = false;
    qint32 loadCounter = 0;
    // The input's size, when known (else what was read so far counts), and
    // what the read has made (Project::readMadePerByte).
    qint64 readInputBytes = 0;
    qint64 readMade = 0;
    bool readMadeLimitNoted = false;
    // The highest vertex index of each primitive list paths took by id in
    // this read, by its storage: a copy is checked against its own vertices
    // without walking the list again.
    QHash<const void*, qint32> readPrimReach;
    qint32 readDepth = 0;
    qint64 readShapeCount = 0;
    bool readLimitNoted = false;
    // Of a read with Project::deferGlobals: the elements that set the
    // program's own state, as XML, for ApplyDeferredGlobals.
    struct DeferredElement
    {
        enum Kind
        {
            VariableText,
            DeviceOption,
            Layer,
        };
        Kind kind = Layer;
        QByteArray xml;
        qsizetype messageAt = 0;
    };
    std::vector<DeferredElement> deferredElements;
    bool deferredLegacyTabs = false;
};

// The document's reading and writing state, made at its first use.
ProjectFileState& FileState(Project& doc);

// Reads and writes the files of a document: works on the project it is given
// and keeps nothing of its own; what a read or write carries from one call to
// the next lives in the document's ProjectFileState.
class ProjectFileIO
{
public:
    explicit ProjectFileIO(Project& project) : doc(project), state(FileState(project)) {}

    // --- shape lists (ShapeListFile.cpp) ---
    void WriteShapes(QIODevice* device, const QList<Shape*>& list);
    // Appends the shapes of a shape-list document (or of a project file) to
    // the document. False when the stream holds no such document.
    bool ReadShapes(QIODevice* device, bool takeLayerRefs);

    // --- project files (ProjectFile.cpp) ---
    // Writes the document as a project file: format 0 kwrk, 1 kwrk2. True
    // when the whole document was written; on false the device holds what
    // was written so far.
    bool Save(QIODevice* device, qint32 format, const QString& deviceName);
    // Save into the file at `path` through a temporary file that replaces
    // the old one only when the whole document was written and the device
    // reported no error; otherwise the old file stays as it was.
    bool SaveToPath(const QString& path, qint32 format, const QString& deviceName);
    // The whole document as the bytes of a project file; false when the
    // writer failed.
    bool SaveToBytes(qint32 format, const QString& deviceName, QByteArray& bytes);
    bool WriteDocument(QIODevice* device);
    // WriteDocument in two parts on one writer: the file's head (the root,
    // the thumbnail, variable text, options and layers), then its shapes
    // and the rest, into the writer's device (which may have changed
    // meanwhile). `thumbnailAt`, when given, receives where the thumbnail's
    // text starts in the device. False when the writer failed.
    // With `usedLayers`, the layers of the shapes (groups and arrays left
    // out), found while copying them, instead of a walk over them.
    bool WriteHead(QXmlStreamWriter& xml, qint64* thumbnailAt = nullptr,
                   const QSet<const CutSetting*>* usedLayers = nullptr);
    bool WriteBody(QXmlStreamWriter& xml, QIODevice* device);
    // False when the first element is not a project root; true otherwise,
    // also when reading met errors (see the document's loadMessages). An
    // empty stream opens as an empty document.
    bool Load(QIODevice* device);
    // The reader stands on the root element; reads everything inside it.
    bool ReadDocument(QXmlStreamReader& xml);
    // Of a read with deferGlobals: on the window thread, with the document
    // current, what the read left for the program's own state (layers,
    // variable text, device options, legacy tabs, layer usage), in the
    // order the file gave it.
    void ApplyDeferredGlobals();
    // Around the shapes of a project or shape-list read: the reader's tables
    // and limits start afresh, images are shared for the read; afterwards
    // links, arrays and (for projects) mirrored text outlines are resolved.
    void BeginShapeRead();
    void EndShapeRead(bool fixMirroredPaths);
    // Before a project or shape-list write: geometry shared and the pools,
    // linked shapes, stored images and arrays numbered for this write.
    void NumberForWrite();
    // "FormatVersion", "MirrorX" and "MirrorY" of a project or shape-list root.
    void ReadFormatAndMirror(const QXmlStreamAttributes& attrs);
    // The file's application version and device name, from its first element.
    void PeekHeader(QIODevice* device, QString& versionOut, QString& deviceNameOut);
    static void ReadHeaderAttributes(const QXmlStreamAttributes& attrs, QString& versionOut,
                                     QString& deviceNameOut);
    // Both versions hold exactly three dot-separated decimal numbers and
    // `version` is not below `minimum`; anything else counts as older.
    static bool VersionAtLeast(const QString& version, const QString& minimum);
    // Older files kept tabs on while their layers said nothing of them.
    static void EnableLegacyLayerTabs(const MinList& list);
    void WriteNotes(QXmlStreamWriter& xml);
    // Tells, in saveMessages, that the write dissolved groups nested too deep.
    void NoteFlattenedGroups();

    // --- shape records (ShapeRecords.cpp) ---
    void WriteShapeList(const MinList& list, qint32 form, QXmlStreamWriter& xml);
    // Where a member of a shape list stands: how many elements are open
    // around it, and whether an element of the same list came before it.
    struct ListPlace
    {
        qint32 depth;
        bool afterSibling;
    };
    // `placement`, when given, is written as the shape's "XForm" instead of
    // its own transform. With `place`, elements of some kinds go straight
    // into the device when it takes that (ProjectXml::WritesDirectly).
    // False when the shape has no element.
    bool WriteShape(Shape* shape, qint32 form, QXmlStreamWriter& xml, const QString& elementName,
                    bool shareGeometry, const XForm* placement = nullptr, const ListPlace* place = nullptr);
    // Bytes past the XML writer; a short write fails the write (rawWriteFailed).
    void WriteRaw(QIODevice* device, const char* bytes, qsizetype size);
    // The shapes inside `group`, every group in it dissolved: each written
    // where it lies in `group`.
    void WriteShapesFlattened(const GroupShape& group, qint32 form, QXmlStreamWriter& xml);
    // The reader stands on a shape element; it ends on its end element. The
    // new shape belongs to the caller; null when the element gives none.
    Shape* ReadShape(QXmlStreamReader& xml, GroupShape* parent);
    void ReadShapeChildren(QXmlStreamReader& xml, GroupShape* group);
    // True, counting them, when `count` more elements stay within the read's
    // bound; otherwise tells once that paths were skipped.
    bool MayMake(qint64 count, const QXmlStreamReader& xml);
    // Adds the reader's error with its line to the load warnings.
    void NoteReaderError(const QXmlStreamReader& xml);
    // Takes a shape the reader drops out of every reader table.
    void ForgetReadShape(Shape* shape);

private:
    Project& doc;
    ProjectFileState& state;
};
